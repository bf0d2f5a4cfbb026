#!/usr/bin/env bash
# Times DecodeHeif (libheif with libde265 for HEIC, dav1d for AVIF) on a
# 12-megapixel phone photograph made into HEIC (whole, and in tiles as phones
# write it) and AVIF with heif-enc, and prints wall time (best of RUNS) and
# peak resident memory, outside and inside the editor's lock-down. The goal for the whole shrink of a
# 12-megapixel HEIC, decode included, is a peak of 160 MB.
#
# usage: bench/heif.sh [build-dir]   (default ./build)
# Needs: the built libraries, heif-enc (libheif-examples), /usr/bin/time,
# g++, pkg-config with libheif and lcms2, bc, python3, ImageMagick.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
runs=${RUNS:-3}
source "$here/common.sh"
need heif-enc g++ pkg-config bc python3 convert identify
sources=$build/src/core/codec/sources/libpixcinch_sources.a
[[ -f $sources ]] || { echo "no decoder library at $sources (build it first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -I "$here/../src" -o "$work/heif_driver" "$here/tools/heif_driver.cpp" \
    "$sources" "$build/src/platform/libpixcinch_sandbox.a" "$build/src/core/jpeg/libpixcinch_jpeg.a" \
    "$build/src/platform/libpixcinch_native.a" $(pkg-config --libs libheif lcms2) -lseccomp -ljpeg -lpthread

# The phone photograph is 4000 x 3000; heif-enc takes its pixels as they are
# stored (the EXIF goes along, and is not applied: see heif_source.cpp).
heif-enc -q 85 "$PHOTOS/phone-4000x3000-orient3.jpg" -o "$work/a-12mp.heic" > /dev/null
heif-enc -q 85 -A -p speed=9 "$PHOTOS/phone-4000x3000-orient3.jpg" -o "$work/b-12mp.avif" > /dev/null
# As phones store theirs: 512 x 512 tiles of a grid, which libheif decodes on
# threads of its own.
mkdir "$work/tiles"
python3 "$here/tools/heif_grid.py" "$PHOTOS/phone-4000x3000-orient3.jpg" "$work/c-12mp-grid.heic" \
    "$work/tiles"

printf '%-17s %-7s %11s %8s %8s %8s\n' picture where size 'file MB' 'time ms' 'peak MB'
for picture in "$work"/*.heic "$work"/*.avif; do
    bytes=$(stat -c %s "$picture")
    for where in open locked; do
        flag=()
        [[ $where == locked ]] && flag=(--locked)
        best="" size="" peak=0
        for ((i = 0; i < runs; i++)); do
            # The locked-down decoder runs in a child of the process started
            # (it waits outside the namespaces); time's figure covers both.
            answer=$(/usr/bin/time -f '%M' -o "$work/mem" "$work/heif_driver" "${flag[@]}" "$picture")
            read -r w h ms <<< "$answer"
            kb=$(tail -1 "$work/mem")
            size="${w}x${h}"
            [[ -z $best || $ms -lt $best ]] && best=$ms
            ((kb > peak)) && peak=$kb
        done
        printf '%-17s %-7s %11s %8.1f %8s %8d\n' "$(basename "$picture")" "$where" "$size" \
            "$(echo "$bytes / 1048576" | bc -l)" "$best" $((peak / 1024))
    done
done
