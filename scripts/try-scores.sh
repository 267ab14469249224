#!/usr/bin/env bash
# Builds the program as scripts/run.sh does, then starts the game on the demo data with the scoring service played by
# the tests' stand-in (tests/support/score_stand_in.py) on loopback over HTTPS, to try the account and score pages by
# hand. The stand-in's certificate is made here, and only this game is told to trust its authority
# (BRANNOC_CA_FILE). Everything lives in build/try-scores/: the data folder (the build's files, and an external
# pack whose settings name the stand-in), the user data folder (apart from the user's own saves), and the
# stand-in's log of the requests it answered (requests.log). The stand-in ends with the game.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRANNOC_TESTS=OFF
cmake --build build -j "$(nproc)"

work=$root/build/try-scores
datatool=$root/build/tools/datatool
settings=content/pack/HiddenObjects.External.Desktop.ini
mkdir -p "$work/user"
bash tests/support/make_certificates.sh "$work/certificates"

prefix=$(sed -n 's/^SCORE_CHECK_PREFIX = \([A-Z]*\).*/\1/p' "$settings")
coproc STAND_IN {
  exec python3 tests/support/score_stand_in.py --prefix "$prefix" --log "$work/requests.log" \
    --certificate "$work/certificates/server.pem" --key "$work/certificates/server.key"
}
trap 'kill "$STAND_IN_PID" 2>/dev/null || true' EXIT
read -r port <&"${STAND_IN[0]}"
address=https://127.0.0.1:$port/api/
echo "try-scores.sh: the scoring service's stand-in answers at $address" >&2

# The data folder: the build's files, and an external pack with the demo settings naming the stand-in and the
# string tables (the game reads its strings from the external pack alone once there is one).
rm -rf "$work/Data_full_Win32" "$work/external"
mkdir -p "$work/Data_full_Win32" "$work/external/strings"
ln -s "$root"/build/Data_full_Win32/* "$work/Data_full_Win32/"
sed "s|^WEB_SCORING_SERVER_URL = .*\r\$|WEB_SCORING_SERVER_URL = $address\r|" "$settings" \
  > "$work/external/HiddenObjects.External.Desktop.ini"
pack=$root/build/Data_full_Win32/Brannoc_full_Win32.pak
"$datatool" pack list "$pack" | cut -f2 | grep '^strings/' | while read -r name; do
  "$datatool" pack extract "$pack" "$name" > "$work/external/$name"
done
"$datatool" pack create "$work/Data_full_Win32/Brannoc_external_Win32.pak" "$work/external" > /dev/null

source scripts/sound-output.sh
choose_sound_output try-scores.sh
cd "$work"
APPDATA=$work/user BRANNOC_CA_FILE=$work/certificates/ca.pem "$root/build/brannoc" "$@"
