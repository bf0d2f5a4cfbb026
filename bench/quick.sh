#!/usr/bin/env bash
# The codec alone on the rows of sweep.sh, rated as the sweep rates them:
# 21 seconds instead of 43 minutes on 15 cores, for trying a change to the
# quantiser or the scans on every row before the whole sweep. Each row's
# reference, vipsthumbnail's figures and mozjpeg's curve (qualities 50-95,
# and 100 for where the editor's score lies beyond 95's) are made once into
# a cache folder and kept; only the codec runs again. No times and no
# memory: those need the editor program, and the sweep. Prints one line a
# row (the editor's bytes and their ratio to vipsthumbnail's, the SSIM and
# butteraugli differences to vipsthumbnail's, the ratios over mozjpeg, the
# goals missed), then the medians and counts, and exits non-zero when a row
# misses one of the sweep's goals of bytes or quality.
#
# usage: bench/quick.sh [build-dir]   (default ./build)
# QUICK_CACHE is the cache folder (default <build-dir>/quick-cache; the
# first run fills it, 5 minutes on 15 cores). PICTURES and PERCENTS
# narrow it as in sweep.sh, JOBS sets the rows rated at once (default: the
# cores). Needs what sweep.sh needs but the editor program: the built
# libpixcinch_jpeg.a instead.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
magick=/usr/bin/convert
source "$here/common.sh"
source "$here/rating.sh"
mozjpeg_qualities=(50 55 60 65 70 75 80 85 90 95)

# prepare_row <picture> <percent>: the row's reference, vipsthumbnail's
# "bytes SSIM butteraugli" and mozjpeg's curve into $work, once.
prepare_row() {
    [[ -s $work/moz-100 ]] && return 0
    "$magick" "$1" -auto-orient -depth 8 "$work/full.ppm"
    reference "$work/full.ppm" "$w" "$h" "$work/ref.ppm"
    centre "$work/ref.ppm" "$work/ref-centre.ppm"
    rm -f "$work/full.ppm"
    vipsthumbnail "$1" -s "${w}x${h}!" -o "$work/vips.jpg[Q=85]" 2> /dev/null
    decoded "$work/vips.jpg" "$work/vips.ppm"
    echo "$(stat -c %s "$work/vips.jpg") $(rate "$work/vips.ppm")" > "$work/vips"
    mozjpeg_points "$1"
    mv "$work/mozjpeg" "$work/moz-50-95"
    node "$here/node/mozjpeg.mjs" "$1" "$w" "$h" "$work/moz" 100
    moz_point 100 > "$work/moz-100.tmp"
    mv "$work/moz-100.tmp" "$work/moz-100"
    rm -f "$work"/moz-q*.jpg "$work"/*.ppm.tmp "$work/moz.ppm" "$work/vips.ppm" "$work/vips.jpg"
}

# rate_row <picture> <percent>: one line of figures for the codec on a row.
rate_row() {
    local name picture=$1 p=$2 W H bytes ssim ba meta moz_ssim moz_ba vips_bytes vips_ssim vips_ba
    name=$(basename "$picture" .jpg)
    read -r W H < "$cache/in/$name.size"
    w=$(((W * p + 50) / 100)) h=$(((H * p + 50) / 100))
    ((w > 0)) || w=1
    ((h > 0)) || h=1
    work=$cache/rows/$name-$p
    mkdir -p "$work"
    prepare_row "$picture" "$p"
    local out
    out=$(mktemp -d)
    "$cache/codec_driver" shrink "$picture" "$out/e.jpg" "$p" "$p" > /dev/null
    decoded "$out/e.jpg" "$out/e.ppm"
    bytes=$(stat -c %s "$out/e.jpg")
    meta=$("$cache/metadata_bytes" "$out/e.jpg")
    # rate() and over_mozjpeg() read the row's folder; a second copy keeps the
    # cached curve as it was made.
    local row=$work
    cp "$row/ref.ppm" "$row/ref-centre.ppm" "$out/"
    cp "$row/moz-50-95" "$out/mozjpeg"
    work=$out
    read -r ssim ba < <(rate "$out/e.ppm")
    moz_ratios "$ssim" "$ba" "$bytes" "$meta"
    if beyond_mozjpeg "$moz_ssim" "$moz_ba"; then
        cat "$row/moz-100" >> "$out/mozjpeg"
        moz_ratios "$ssim" "$ba" "$bytes" "$meta"
    fi
    read -r vips_bytes vips_ssim vips_ba < "$row/vips"
    rm -rf "$out"
    local cmyk=0 missed="" ratio dssim dba=-
    [[ -e $cache/in/$name.cmyk ]] && cmyk=1
    ratio=$(echo "$bytes / $vips_bytes" | bc -l)
    dssim=$(echo "$ssim - $vips_ssim" | bc -l)
    [[ $ba != - ]] && dba=$(echo "$ba - $vips_ba" | bc -l)
    (($(echo "$dssim < -0.001" | bc -l))) && missed+=" quality"
    [[ $dba != - ]] && (($(echo "$dba > 0.02" | bc -l))) && missed+=" butteraugli"
    if ((!cmyk)); then
        (($(echo "$ratio > 0.95" | bc -l))) && missed+=" bytes"
        misses_mozjpeg "$moz_ssim" && missed+=" moz@SSIM"
        misses_mozjpeg "$moz_ba" && missed+=" moz@BA"
    else
        moz_ssim="($moz_ssim)" moz_ba="($moz_ba)"
    fi
    printf '%-30s %3s %9d %5.3f %+8.5f %5.5s %6s %8s %8s %s\n' "$name" "$p" "$bytes" "$ratio" \
        "$dssim" "$ba" "$(signed "$dba")" "$moz_ssim" "$moz_ba" "$missed"
}
signed() { if [[ $1 == - ]]; then echo -; else printf '%+.3f' "$1"; fi; }

if [[ ${1:-} == --row ]]; then
    cache=$2 ssim_tool=$2/ssim
    rate_row "$3" "$4"
    exit 0
fi

build=$(cd "${1:-./build}" && pwd)
library=$build/src/core/codec/libpixcinch_jpeg.a
[[ -f $library ]] || { echo "no codec library at $library (build it first)" >&2; exit 1; }
need vipsthumbnail jpegtran djpeg identify g++ bc butteraugli_main node
[[ -d $here/node/node_modules/sharp ]] ||
    { echo "needs sharp in bench/node (npm ci --prefix bench/node)" >&2; exit 1; }
cache=$(mkdir -p "${QUICK_CACHE:-$build/quick-cache}" && cd "${QUICK_CACHE:-$build/quick-cache}" && pwd)

# The codec as built now; the tools and pictures once.
g++ -O2 -std=c++20 -I "$here/../src" -o "$cache/codec_driver" "$here/tools/codec_driver.cpp" \
    "$library" "$build/src/platform/libpixcinch_native.a" -ljpeg -lpthread
[[ -x $cache/ssim ]] || g++ -O2 -std=c++20 -o "$cache/ssim" "$here/tools/ssim.cpp"
[[ -x $cache/metadata_bytes ]] ||
    g++ -O2 -std=c++20 -o "$cache/metadata_bytes" "$here/tools/metadata_bytes.cpp"
if [[ ! -e $cache/in/made ]]; then
    mkdir -p "$cache/in"
    g++ -O2 -std=c++20 -o "$cache/zoneplate" "$here/tools/zoneplate.cpp"
    make_sweep_pictures "$cache/in" "$cache/zoneplate"
    for picture in "$cache"/in/*.jpg; do
        name=$(basename "$picture" .jpg)
        # The upright size, as both tools turn the picture.
        "$magick" "$picture" -auto-orient -ping -format '%w %h\n' info: > "$cache/in/$name.size"
        [[ $(identify -ping -format '%[colorspace]' "$picture") == CMYK ]] && touch "$cache/in/$name.cmyk"
    done
    touch "$cache/in/made"
fi

choose_rows "$cache/in"
table=$(mktemp)
trap 'rm -f "$table"' EXIT
printf '%-30s %3s %9s %5s %8s %5s %6s %8s %8s  %s\n' picture % 'ed bytes' bytes dSSIM \
    'ed BA' dBA 'moz@SSIM' 'moz@BA' missed
for picture in "${pictures[@]}"; do
    for p in "${percents[@]}"; do echo "$picture $p"; done
done | xargs -P "${JOBS:-$(nproc)}" -n 2 "$0" --row "$cache" | sort -k1,1 -k2,2n | tee "$table"

# The medians leave out what the sweep leaves out: rows mozjpeg cannot
# reach ("<") and the CMYK picture's (in brackets).
median_of() {
    awk -v col="$1" '$col !~ /^[(<-]/ { v = $col; sub(/^>/, "", v); print v }' "$table" |
        sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR ? v[int((NR + 1) / 2)] : 0 }'
}
median_ssim=$(median_of 8) median_ba=$(median_of 9)
missed=$(awk 'NF > 9' "$table" | wc -l)
echo
echo "median over mozjpeg: $median_ssim at equal SSIM, $median_ba at equal butteraugli (goal <= 0.90)"
echo "rows missing a goal: $missed of $(wc -l < "$table")"
echo "bytes in all: $(awk '{ s += $3 } END { print s }' "$table")"
(($(echo "$median_ssim > 0.90 || $median_ba > 0.90" | bc -l))) && missed=$((missed + 1))
((missed == 0))
