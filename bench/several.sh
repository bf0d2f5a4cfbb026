#!/usr/bin/env bash
# Several pictures at once: 20 photographs of 12 megapixels in the Shrink
# Several Pictures window (the real window on Qt's offscreen platform, the
# program's own services and editor). Measures:
#  - Shrink All at 25 %, against vipsthumbnail making the same 20 pictures
#    one after another, both in this one run, as a ratio (goal: 0.6 or less);
#  - finding a size limit's percentage, from the number typed to the slider
#    moved, with the window settled at its start percentage (goal: 10 s);
#  - every editor process's peak resident memory (goal: 64 MB).
# Prints a table and the machine's load, and exits non-zero when a goal fails.
#
# usage: bench/several.sh [build-dir]   (default ./build)
# LIMIT (default 3, in MB) and START (the slider's start, default 50) vary the search.
# Needs: the built libraries and editor, jpegtran, vipsthumbnail, /usr/bin/time,
# g++, pkg-config and Qt's development files.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
limit=${LIMIT:-3}
start=${START:-50}
source "$here/common.sh"
need jpegtran identify vipsthumbnail g++ pkg-config bc
[[ -x /usr/bin/time ]] || { echo "missing tool: /usr/bin/time" >&2; exit 1; }
[[ -x $build/bin/pixcinch-editor ]] || { echo "no editor in $build/bin (build it first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tool, beside a stand-in editor that records each real editor's peak memory.
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
mkdir -p "$work/tool"
# shellcheck disable=SC2046
g++ -O2 -std=c++20 -fPIC -I "$source_dir/src" $(pkg-config --cflags Qt6Widgets) \
    -o "$work/tool/several_bench" "$here/tools/several_bench.cpp" \
    -Wl,--start-group $(find "$build/src" -name '*.a') -Wl,--end-group \
    $(pkg-config --libs Qt6Widgets) -ljpeg -lpthread
cat > "$work/tool/pixcinch-editor" <<WRAP
#!/bin/sh
exec /usr/bin/time -f '%M %U %S' -a -o "$work/editors" "$build/bin/pixcinch-editor" "\$@"
WRAP
chmod +x "$work/tool/pixcinch-editor"

# Twenty different 12-megapixel photographs: 4000x3000 crops of a 20-megapixel
# composite of the phone photo, at offsets on MCU edges.
make_20mp "$work/20mp.jpg"
mkdir -p "$work/in"
pictures=()
for i in $(seq 0 19); do
    x=$(( (i % 5) * 288 ))
    y=$(( (i / 5) * 160 ))
    jpegtran -copy none -crop "4000x3000+$x+$y" "$work/20mp.jpg" > "$work/in/photo-$i.jpg"
    pictures+=("$work/in/photo-$i.jpg")
done

# vipsthumbnail, one picture after the other, at the same 25 %.
mkdir -p "$work/vips"
vips_start=$(now)
for picture in "${pictures[@]}"; do
    vipsthumbnail "$picture" -s "1000x750!" -o "$work/vips/$(basename "$picture")[Q=85]" 2>/dev/null
done
vips_seconds=$(echo "$(now) - $vips_start" | bc -l)

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
mkdir -p "$work/out"
QT_QPA_PLATFORM=offscreen TMP="$work" \
    "$work/tool/several_bench" "$start" "$limit" 25 "$work/out" "${pictures[@]}" > "$work/result"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

read -r _ limit_seconds found < <(grep '^limit' "$work/result")
read -r _ shrink_seconds saved < <(grep '^shrink' "$work/result")
written=$(find "$work/out" -name '*.jpg' | wc -l)
peak_kb=$(cut -d' ' -f1 "$work/editors" | sort -n | tail -1)
editors=$(wc -l < "$work/editors")
# The search's own editors (those after the first 20, which settled the
# window, and before the last 20, which shrank): their processor time over
# the cores is what the search would take on a machine with nothing else to do.
search_cpu=$(sed -n "21,$((editors - 20))p" "$work/editors" | awk '{ s += $2 + $3 } END { printf "%.2f", s }')
idle_estimate=$(echo "$search_cpu / $(nproc)" | bc -l)
ratio=$(echo "$shrink_seconds / $vips_seconds" | bc -l)

printf '%-44s %12s %10s\n' measure value goal
printf '%-44s %12.2f %10s\n' "Shrink All, 20 x 12 MP at 25 % (s)" "$shrink_seconds" ""
printf '%-44s %12.2f %10s\n' "vipsthumbnail, one after another (s)" "$vips_seconds" ""
printf '%-44s %12.2f %10s\n' "ratio" "$ratio" "<= 0.60"
printf '%-44s %12.2f %10s\n' "limit $limit MB found at $found % (s)" "$limit_seconds" "<= 10"
printf '%-44s %12.2f %10s\n' "  its editors' processor time / cores (s)" "$idle_estimate" ""
printf '%-44s %12.1f %10s\n' "peak of $editors editor processes (MB)" "$(echo "$peak_kb / 1024" | bc -l)" "<= 64"
printf '%-44s %12s\n' "pictures written" "$written"
echo "load average (1, 5, 15 min): $load_before before, $load_after after, on $(nproc) cores"

failed=0
[ "$written" -eq 20 ] || { echo "FAILED: $written pictures written, not 20"; failed=1; }
(( $(echo "$ratio <= 0.6" | bc -l) )) || { echo "FAILED: Shrink All takes $ratio of vipsthumbnail's time"; failed=1; }
(( $(echo "$limit_seconds <= 10" | bc -l) )) || { echo "FAILED: the limit took $limit_seconds s"; failed=1; }
[ "$peak_kb" -le $((64 * 1024)) ] || { echo "FAILED: an editor peaked at $peak_kb kB"; failed=1; }
exit $failed
