#!/usr/bin/env bash
# The GL calls of one frame of the hidden-object scene in play, on each renderer: the program plays the
# play-through script under the virtual clock up to a frame of the first level's play, traced by apitrace, and the
# calls between the last two buffer swaps before its close are counted.
# Usage: GlCallsPerFrame.sh PROGRAM DATA_FOLDER PLAY_SCRIPT RUN_FOLDER [ignored benchmark arguments]
set -euo pipefail
program=$1 data=$2 script=$3 runs=$4
# The script's first snap in the first level after its intro is taken once its texts are read and the scene is in
# play (a stage's intro snap shows its objective's text).
frame=$(awk '/^# level/ {n++} n == 1 && $2 == "snap" && $3 !~ /_intro\.png$/ {print $1; exit}' "$script")
[ -n "$frame" ] || { echo "no level play in $script"; exit 1; }
for renderer in gl d3d8; do
  dir="$runs/gl-calls-$renderer"
  rm -rf "$dir" && mkdir -p "$dir/user" && ln -s "$data" "$dir/Data_full_Win32"
  awk -v F="$frame" '$1 ~ /^[0-9]+$/ && $1 < F' "$script" > "$dir/script.txt"
  echo "$((frame + 1)) close" >> "$dir/script.txt"
  (cd "$dir" && ALSOFT_DRIVERS=null APPDATA="$dir/user" BRANNOC_RENDERER=$renderer BRANNOC_VIRTUAL_CLOCK=1 \
    BRANNOC_EVENT_SCRIPT="$dir/script.txt" apitrace trace -o "$dir/trace" "$program" x > /dev/null 2> "$dir/stderr.txt")
  apitrace dump --color=never "$dir/trace" 2> /dev/null |
    awk '/^[0-9]+ / {calls++} /glXSwapBuffers/ {last = calls - previous; previous = calls}
         END {print last}' > "$dir/count.txt"
  echo "$renderer $(cat "$dir/count.txt")"
done | awk '{count[$1] = $2}
  END {printf "GL calls of one scene frame (frame '"$frame"' of the play-through): OpenGL %d, Direct3D 8 %d\n",
       count["gl"], count["d3d8"]}'
