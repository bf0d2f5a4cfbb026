#!/usr/bin/env bash
# What the window waits for to see a picture: the core's picture viewer over
# the built, locked-down editor (tools/preview_bench.cpp, the program's own
# runner and readers), from the start to checked pixels.
#
#   preview   a 12-megapixel JPEG (the phone photograph) and a 12-megapixel
#             HEIC as phones store it (512 x 512 tiles in a grid,
#             tools/heif_grid.py), at 400 x 300 and as a 64 x 64 thumbnail:
#             median and worst of RUNS (default 7); a HEIC of one 4000 x 3000
#             image (heif-enc's own) is shown for comparison, not held to a goal
#   session   a Compare window on the 12-megapixel JPEG: open, the result set
#             (a 12-megapixel JPEG, the slider at 100 %), 30 views of 1920 x
#             1080 (fitted, 1:1 and 2:1, panned, on both pictures): median and
#             worst; then a slider move: a 2000 x 1500 result set and shown
#             fitted, 7 times; and the session editor's peak resident memory
#             (/usr/bin/time %M) holding both, for a JPEG and a HEIC original
#   thumbnails  the Shrink Several window's row thumbnails of 20 different
#             12-megapixel JPEGs (4000 x 3000 crops of a 20-megapixel
#             composite of the phone photograph, as several.sh makes them),
#             all rows in view, at the list's 48 x 48 and at 96 x 96 (200 %),
#             through the window's own RowThumbnails (as many editors at once
#             as it and the viewer allow), the whole run pinned to two cores
#             (taskset -c 0,1): first request to the 20th checked thumbnail,
#             median and worst of THUMB_RUNS (default 5)
#
# Goals: a JPEG preview within 150 ms, a HEIC one within 800 ms; a view
# within 50 ms median and 120 ms worst; a slider move followed within 100 ms;
# at most 160 MB for the session editor; 20 thumbnails within 2 s (median) on
# two cores. Exits non-zero when one is missed.
#
# usage: bench/preview.sh [build-dir]
# Needs: the built libraries and editor, g++, heif-enc (libheif-examples),
# ImageMagick (convert), jpegtran, taskset, python3, /usr/bin/time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
runs=${RUNS:-7}
thumb_runs=${THUMB_RUNS:-5}
source "$here/common.sh"
need g++ heif-enc convert jpegtran taskset python3 bc
editor="$build/bin/pixcinch-editor"
[[ -x $editor ]] || { echo "no editor in $build/bin (build it first)" >&2; exit 1; }
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -O2 -std=c++20 -I "$source_dir/src" -o "$work/preview_bench" "$here/tools/preview_bench.cpp" \
    -Wl,--start-group $(find "$build/src" -name '*.a') -Wl,--end-group -ljpeg -lpthread

jpeg="$PHOTOS/phone-4000x3000-orient3.jpg"
mkdir "$work/tiles" "$work/results"
python3 "$here/tools/heif_grid.py" "$jpeg" "$work/grid-12mp.heic" "$work/tiles" > /dev/null
heif-enc -q 85 "$jpeg" -o "$work/single-12mp.heic" > /dev/null
convert "$jpeg" -auto-orient -quality 85 "$work/results/result.jpg"
convert "$work/results/result.jpg" -resize 50% -quality 85 "$work/results/half.jpg"

failed=0
goal() {  # goal <what> <value> <limit>
    if (($(echo "$2 > $3" | bc))); then
        echo "MISSED: $1 $2 > $3"
        failed=1
    fi
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-26s %-9s %10s %10s %8s\n' picture size 'median ms' 'worst ms' goal
for row in "$jpeg jpeg-12mp 150" "$work/grid-12mp.heic heic-grid-12mp 800" \
    "$work/single-12mp.heic heic-single-12mp -"; do
    read -r picture label limit <<< "$row"
    for size in "400 300" "64 64"; do
        read -r _ median worst < <("$work/preview_bench" preview "$editor" "$picture" $size "$runs")
        printf '%-26s %-9s %10s %10s %8s\n' "$label" "${size/ /x}" "$median" "$worst" "$limit"
        [[ $limit == - ]] || goal "$label ${size/ /x} preview" "$median" "$limit"
    done
done
echo

"$work/preview_bench" session "$editor" "$jpeg" "$work/results/result.jpg" \
    "$work/results/half.jpg" > "$work/session.txt"
read -r _ open < <(grep '^open' "$work/session.txt")
read -r _ result < <(grep '^result' "$work/session.txt")
read -r _ view_median view_worst < <(grep '^view' "$work/session.txt")
read -r _ follow_median follow_worst < <(grep '^follow' "$work/session.txt")
printf '%-40s %10s %10s %8s\n' 'compare (12 MP JPEG)' 'median ms' 'worst ms' goal
printf '%-40s %10s %10s %8s\n' 'open the session' "$open" - -
printf '%-40s %10s %10s %8s\n' 'set a 12 MP result' "$result" - -
printf '%-40s %10s %10s %8s\n' 'a 1920x1080 view, 30 pans and zooms' "$view_median" "$view_worst" '50/120'
printf '%-40s %10s %10s %8s\n' 'a slider move: 2000x1500 result shown' "$follow_median" "$follow_worst" 100
goal "view median" "$view_median" 50
goal "view worst" "$view_worst" 120
goal "slider move" "$follow_median" 100
echo

printf 'result result.jpg\nview original 0 0 4000 3000 1440 1080\nview result 0 0 4000 3000 1440 1080\n' \
    > "$work/records"
printf '%-40s %10s %8s\n' 'session editor, original + 12 MP result' 'peak MB' goal
for original in "$jpeg" "$work/grid-12mp.heic"; do
    kb=$( { /usr/bin/time -f '%M' "$editor" --view-session "$original" "$work/results" \
        < "$work/records" > /dev/null; } 2>&1 | tail -1)
    mb=$((kb / 1024))
    printf '%-40s %10s %8s\n' "$(basename "$original")" "$mb" 160
    goal "session peak $(basename "$original")" "$mb" 160
done
echo

make_20mp "$work/20mp.jpg"
mkdir "$work/several"
several=()
for i in $(seq 0 19); do
    jpegtran -copy none -crop "4000x3000+$(( (i % 5) * 288 ))+$(( (i / 5) * 160 ))" \
        "$work/20mp.jpg" > "$work/several/photo-$i.jpg"
    several+=("$work/several/photo-$i.jpg")
done
printf '%-40s %10s %10s %8s\n' '20 row thumbnails, 12 MP JPEGs, 2 cores' 'median ms' 'worst ms' goal
for side in 48 96; do
    times=()
    for _ in $(seq "$thumb_runs"); do
        read -r _ ms _ < <(taskset -c 0,1 "$work/preview_bench" thumbnails "$editor" "$side" "${several[@]}")
        times+=("$ms")
    done
    sorted=$(printf '%s\n' "${times[@]}" | sort -n)
    median=$(sed -n "$(( (thumb_runs + 1) / 2 ))p" <<< "$sorted")
    printf '%-40s %10s %10s %8s\n' "${side}x${side}" "$median" "$(tail -1 <<< "$sorted")" 2000
    goal "20 thumbnails ${side}x${side}" "$median" 2000
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $failed
