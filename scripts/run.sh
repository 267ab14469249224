#!/usr/bin/env bash
# Builds the program and its demo data folder, then starts the game from the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRANNOC_TESTS=OFF
cmake --build build -j "$(nproc)"

source scripts/sound-output.sh
choose_sound_output run.sh

cd build
exec ./brannoc "$@"
