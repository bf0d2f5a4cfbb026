#!/usr/bin/env bash
# How long showing a preview holds the window's thread: the preview control
# (the real one, on Qt's offscreen platform) given the editor's rows and
# painted, RUNS (default 31) times per size, and a screenful of row
# thumbnails made into pixmaps. Columns: median and worst milliseconds.
# Exits non-zero when a median is over 16 ms (a frame at 60 Hz); the worst
# is shown, not judged, as a loaded machine takes the thread away now and then.
#
# usage: bench/preview_paint.sh [build-dir]   (default ./build)
# Needs: the built libraries, g++, pkg-config and Qt's development files.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
goal_ms=16
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
# shellcheck disable=SC2046
g++ -O2 -std=c++20 -fPIC -I "$source_dir/src" $(pkg-config --cflags Qt6Widgets) \
    -o "$work/preview_paint" "$here/tools/preview_paint.cpp" \
    -Wl,--start-group $(find "$build/src" -name '*.a') -Wl,--end-group \
    $(pkg-config --libs Qt6Widgets) -lpthread

printf '| case | median ms | worst ms |\n|---|---|---|\n'
failed=0
while IFS=$'\t' read -r what median worst; do
    printf '| %s | %s | %s |\n' "$what" "$median" "$worst"
    if (($(echo "$median > $goal_ms" | bc -l))); then failed=1; fi
done < <("$work/preview_paint" 2>/dev/null)
((failed == 0)) || { echo "a median is over $goal_ms ms" >&2; exit 1; }
