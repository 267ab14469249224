#!/usr/bin/env bash
# Builds the program and its demo data folder, then starts the game from the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRANNOC_TESTS=OFF
cmake --build build -j "$(nproc)"

# The game needs a sound output: without one its audio engine cannot start. Where there is none (no sound
# server, no ALSA or OSS playback device) it runs on OpenAL Soft's null device, silent.
has_sound_output() {
  local runtime="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}"
  [ -n "${PULSE_SERVER:-}" ] && return 0
  [ -S "$runtime/pulse/native" ] && return 0
  [ -S "$runtime/pipewire-0" ] && return 0
  compgen -G '/dev/snd/pcmC*D*p' >/dev/null && return 0
  [ -c /dev/dsp ] && return 0
  return 1
}
if [ -z "${ALSOFT_DRIVERS:-}" ] && ! has_sound_output; then
  echo "run.sh: no sound output found; the game starts silent (OpenAL Soft's null device)." >&2
  export ALSOFT_DRIVERS=null
fi

cd build
exec ./brannoc "$@"
