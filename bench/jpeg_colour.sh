#!/usr/bin/env bash
# What bringing a JPEG's colours into sRGB costs: the 12-megapixel phone
# photograph as it is (no profile: the JPEG's own DCT-scaled planes), with a
# Display P3 profile (its values read as P3, converted) and separated into
# CMYK through the press profile (YCCK-coded, as ImageMagick writes it;
# converted back through the same profile), each shrunk by the editor's
# `--predict PERCENT PICTURE FOLDER` (process start to exit; it writes what a
# run writes) at 10 %, 25 % and 50 %, RUNS (default 5) runs each, median, and
# its peak memory; beside it the JPEG codec's own shrink of the same picture
# (`tools/codec_driver.cpp`: no conversion, what every JPEG took before; a
# CMYK picture kept in CMYK), timed the same way.
#
# usage: bench/jpeg_colour.sh [build-dir]   (default ./build)
# Needs ImageMagick, /usr/bin/time and python3.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
runs=${RUNS:-5}
source "$here/common.sh"
need convert python3 g++
editor=$build/bin/pixcinch-editor
[[ -x $editor ]] || { echo "no editor at $editor (build it first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/scratch"
g++ -O2 -std=c++20 -I "$here/../src" -o "$work/codec_driver" "$here/tools/codec_driver.cpp" \
    "$build/src/core/codec/libpixcinch_jpeg.a" "$build/src/platform/libpixcinch_native.a" \
    -ljpeg -lpthread

photo=$PHOTOS/phone-4000x3000-orient3.jpg
cp "$photo" "$work/plain.jpg"
# A picture without a profile takes the first one it is given as its own.
convert "$photo" -profile "$here/../tests/data/png-webp/display-p3.icc" -quality 92 "$work/p3.jpg"
convert "$photo" -profile /usr/share/color/icc/sRGB.icc \
    -profile "$here/../resources/colour/coated-press-fogra39.icc" +profile '*' -quality 92 \
    "$work/cmyk.jpg"

# predict <percent> <picture>: "seconds peak-KB bytes" of one run.
predict() {
    local answer
    answer=$(/usr/bin/time -f '%e %M' -o "$work/time" "$editor" --predict "$1" "$2" "$work/scratch")
    read -r seconds peak < "$work/time"
    echo "$seconds $peak $(echo "$answer" | cut -d' ' -f3)"
}

# codec <percent> <picture>: the seconds of one run of the codec's own shrink.
codec() {
    /usr/bin/time -f '%e' -o "$work/time" "$work/codec_driver" shrink "$2" "$work/c.jpg" "$1" "$1" \
        > /dev/null
    cat "$work/time"
}

median() { sort -n | python3 -c 'import sys; v=[float(x) for x in sys.stdin]; print(sorted(v)[len(v)//2])'; }

printf '| picture | %% | editor s | codec alone s | peak MB | bytes |\n|---|---|---|---|---|---|\n'
for name in plain p3 cmyk; do
    for percent in 10 25 50; do
        : > "$work/times"
        : > "$work/codec-times"
        for ((i = 0; i < runs; i++)); do
            read -r s m b < <(predict "$percent" "$work/$name.jpg")
            echo "$s" >> "$work/times"
            codec "$percent" "$work/$name.jpg" >> "$work/codec-times"
        done
        printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "$percent" "$(median < "$work/times")" \
            "$(median < "$work/codec-times")" "$((m / 1024))" "$b"
    done
done
uptime
