#!/usr/bin/env bash
# Installs the Debian packages the build, the demo data and the tests need (with --bench, the benchmarks' too).
# A no-op when everything is present; refreshes the package lists only when needed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  clang libclang-rt-14-dev
  # llvm-symbolizer (as /usr/bin/llvm-symbolizer-14, where clang 14's sanitizer runtimes look for it): the source
  # lines of the sanitizers' reports and of libFuzzer's coverage, which scripts/fuzz.sh checks.
  llvm-14
  libgtest-dev libgmock-dev googletest libbenchmark-dev libx11-dev
  libsdl2-dev
  libgl1-mesa-dev libglu1-mesa-dev libglew-dev libgl1-mesa-dri
  libpng-dev zlib1g-dev libjpeg62-turbo-dev libfreetype-dev lib3ds-dev libmd-dev
  libopenal-dev libopenal1
  libcurl4-openssl-dev
  libgtk-3-dev libcairo2-dev
  fonts-dejavu-core fonts-dejavu-extra
  xvfb xauth libx11-dev libxtst-dev libxdamage-dev
  # The installed tree's checks: its desktop entry and AppStream metadata are validated, and the Debian package's
  # dependencies come from dpkg-shlibdeps.
  desktop-file-utils appstream dpkg-dev
  # The certificates of the tests' loopback HTTPS servers (tests/support/make_certificates.sh).
  openssl
)

# The benchmarks also count GL calls with apitrace.
if [ "${1:-}" = "--bench" ]; then PACKAGES+=(apitrace); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Refresh the lists when they are missing or a package cannot be found.
need_update=0
if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ]; then need_update=1; fi
if [ $need_update -eq 0 ]; then
  for p in "${missing[@]}"; do
    if ! apt-cache show "$p" >/dev/null 2>&1; then need_update=1; break; fi
  done
fi
if [ $need_update -eq 1 ]; then $SUDO apt-get update -q; fi

$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
