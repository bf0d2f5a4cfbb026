#!/usr/bin/env bash
# Times MeasureJpeg (the size report's proof that a picture decodes) on
# pictures of growing size, made losslessly from the phone photograph, and
# prints wall time (best of RUNS) and peak memory per size.
#
# usage: bench/measure.sh [build-dir]   (default ./build)
# Needs: the built codec library, jpegtran, identify, /usr/bin/time, g++.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
runs=${RUNS:-3}
source "$here/common.sh"
need jpegtran identify g++
library=$build/src/core/codec/libpixcinch_jpeg.a
[[ -f $library ]] || { echo "no codec library at $library (build it first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -I "$here/../src" -o "$work/codec_driver" "$here/tools/codec_driver.cpp" \
    "$library" "$build/src/platform/libpixcinch_native.a" -ljpeg -lpthread

jpegtran -copy none "$PHOTOS/phone-4000x3000-orient3.jpg" > "$work/a-12mp.jpg"
make_20mp "$work/b-20mp.jpg"
make_phone_tiles "$work/c-48mp.jpg" 2 2
make_phone_tiles "$work/d-72mp.jpg" 3 2
make_phone_tiles "$work/e-144mp.jpg" 4 3
make_phone_tiles "$work/f-239mp.jpg" 5 4
jpegtran -copy none -progressive "$work/b-20mp.jpg" > "$work/g-20mp-progressive.jpg"
jpegtran -copy none -progressive "$work/d-72mp.jpg" > "$work/h-72mp-progressive.jpg"
jpegtran -copy none -progressive "$work/e-144mp.jpg" > "$work/i-144mp-progressive.jpg"

printf '%-22s %12s %8s %10s %8s  %s\n' picture size megapixels 'file MB' 'time ms' 'peak MB / answer'
for picture in "$work"/*.jpg; do
    read -r w h < <(identify -ping -format '%w %h\n' "$picture")
    best=""
    for ((i = 0; i < runs; i++)); do
        start=$(now)
        answer=$(/usr/bin/time -f '%M' -o "$work/mem" "$work/codec_driver" measure "$picture" || true)
        end=$(now)
        t=$(echo "($end - $start) * 1000" | bc -l)
        if [[ -z $best ]] || (($(echo "$t < $best" | bc -l))); then best=$t; fi
    done
    printf '%-22s %12s %8.1f %10.1f %8.0f  %6.1f  %s\n' "$(basename "$picture" .jpg | cut -c3-)" \
        "${w}x$h" "$(echo "$w * $h / 1000000" | bc -l)" \
        "$(echo "$(stat -c %s "$picture") / 1048576" | bc -l)" "$best" \
        "$(echo "$(tail -1 "$work/mem") / 1024" | bc -l)" "$answer"
done
