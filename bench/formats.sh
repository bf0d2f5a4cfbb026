#!/usr/bin/env bash
# The new input formats side by side in one run: a 12-megapixel phone HEIC
# (512 x 512 tiles in a grid, as phones store it), an 8-megapixel PNG and an
# 8-megapixel WebP, each shrunk to a JPEG at 25 % and 50 % by the editor
# (`pixcinch-editor --predict PERCENT PICTURE FOLDER`, which writes exactly
# what a run writes) and by vipsthumbnail at Q=85 to the same size, taking
# turns. Then the editor's bytes over mozjpeg's at equal butteraugli, its
# peak memory, and whether a 200-megapixel HEIC shrinks inside the editor's
# limits or is refused, and how long either takes.
#
# usage: bench/formats.sh [build-dir]   (default ./build)
# Pictures are made from the phone photograph in PIXCINCH_PHOTOS and kept in
# FORMATS_CACHE (default <build>/formats-cache: making the 200-megapixel
# HEIC takes a while). RUNS (default 5) timed runs of each tool, median;
# BIG_PERCENTS (default "25 50") the percentages of the 200-megapixel row.
# Needs: vipsthumbnail (libvips-tools, whose HEIF loader links libheif),
# heif-enc (libheif-examples), cwebp (webp), butteraugli_main
# (libjxl-devtools), ImageMagick, djpeg, /usr/bin/time, bc, g++, python3 and
# node with sharp installed in bench/node (`npm ci --prefix bench/node`).
# Exits non-zero when a goal is missed: time at most 0.8 of vipsthumbnail's
# on every row, bytes at most 0.95 of mozjpeg's at equal butteraugli on every
# row, a peak of at most 160 MB for the 12-megapixel HEIC, and the
# 200-megapixel HEIC either shrunk or refused with a message.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
runs=${RUNS:-5}
source "$here/common.sh"
source "$here/rating.sh"
magick=/usr/bin/convert
need vipsthumbnail vips heif-enc cwebp butteraugli_main djpeg identify g++ bc python3 node
editor=$build/bin/pixcinch-editor
[[ -x $editor ]] || { echo "no editor at $editor (build it first)" >&2; exit 1; }
[[ -d $here/node/node_modules/sharp ]] || { echo "run: npm ci --prefix bench/node" >&2; exit 1; }

cache=${FORMATS_CACHE:-$build/formats-cache}
mkdir -p "$cache"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -o "$work/ssim" "$here/tools/ssim.cpp"
ssim_tool=$work/ssim
mozjpeg_qualities=(${MOZJPEG_QUALITIES:-50 55 60 65 70 75 80 85 90 95})
read -r -a big_percents <<< "${BIG_PERCENTS:-25 50}"

# grid_heic <in.png> <out.heic> <x265 preset>: the picture in 512 x 512
# tiles (the last row and column filled grey past its edge) made into one
# grid picture, as phones store theirs (tests/data/heif/make-fixtures.py's
# box editor); vips cuts the tiles, as ImageMagick's resource policy would
# refuse the 200-megapixel picture.
grid_heic() {
    local in=$1 out=$2 preset=$3 tiles=$work/tiles W H cols rows
    W=$(vipsheader -f width "$in") H=$(vipsheader -f height "$in")
    cols=$(((W + 511) / 512)) rows=$(((H + 511) / 512))
    rm -rf "$tiles" && mkdir "$tiles"
    vips embed "$in" "$tiles/padded.v" 0 0 $((cols * 512)) $((rows * 512)) \
        --extend background --background "128 128 128"
    vips dzsave "$tiles/padded.v" "$tiles/t" --layout dz --tile-size 512 --overlap 0 \
        --depth one --suffix .png
    local list=() x y
    for ((y = 0; y < rows; y++)); do
        for ((x = 0; x < cols; x++)); do list+=("$tiles/t_files/0/${x}_$y.png"); done
    done
    heif-enc -q 85 -p "preset=$preset" "${list[@]}" -o "$tiles/coded.heic" > /dev/null
    python3 - "$here/../tests/data/heif/make-fixtures.py" "$tiles/coded.heic" "$out.tmp" \
        "$cols" "$rows" "$W" "$H" << 'EOF'
import importlib.util, sys
spec = importlib.util.spec_from_file_location("make_fixtures", sys.argv[1])
module = importlib.util.module_from_spec(spec)
spec.loader.exec_module(module)
cols, rows, width, height = map(int, sys.argv[4:8])
with open(sys.argv[2], "rb") as f:
    data = f.read()
grid = bytearray(module.as_grid(data, cols, rows, 512, 512, width, height))
# heif-enc lists the brands again for every picture it writes (9 KB of them
# for 768 tiles), which vips then does not know as a HEIF: a phone's short
# list, and the rest made a free box, so no offset in the file moves.
size = int.from_bytes(grid[0:4], "big")
assert grid[4:8] == b"ftyp"
short = b"ftyp" + b"heic" + bytes(4) + b"mif1heicmiaf"
grid[0:size] = (len(short) + 4).to_bytes(4, "big") + short + \
    (size - len(short) - 4).to_bytes(4, "big") + b"free" + bytes(size - len(short) - 12)
with open(sys.argv[3], "wb") as f:
    f.write(grid)
EOF
    mv "$out.tmp" "$out"
    rm -rf "$tiles"
}

# The pictures, from the phone photograph turned upright (its Exif says 180
# degrees) and without its metadata, so every tool starts from the same
# upright pixels: 4000 x 3000 is 12 megapixels; 3264 x 2448, its centre, is
# an 8-megapixel camera's size; 16320 x 12240, the photo enlarged, is a
# 200-megapixel phone's.
make_pictures() {
    local c=$cache
    [[ -f $c/upright-4000x3000.png ]] ||
        vips autorot "$PHOTOS/phone-4000x3000-orient3.jpg" "$c/upright-4000x3000.png[strip]"
    [[ -f $c/phone-12mp.heic ]] || grid_heic "$c/upright-4000x3000.png" "$c/phone-12mp.heic" medium
    [[ -f $c/photo-8mp.png ]] ||
        vips extract_area "$c/upright-4000x3000.png" "$c/photo-8mp.png[strip]" 368 276 3264 2448
    [[ -f $c/photo-8mp.webp ]] || cwebp -quiet -q 90 "$c/photo-8mp.png" -o "$c/photo-8mp.webp"
    if [[ ! -f $c/phone-200mp.heic ]]; then
        vips resize "$c/upright-4000x3000.png" "$work/big.v" 4.08 --kernel lanczos3
        # A faster preset: 768 tiles at the default take many minutes, and
        # the decoder's work is the same.
        grid_heic "$work/big.v" "$c/phone-200mp.heic" ultrafast
        rm -f "$work/big.v"
    fi
}
make_pictures

# predict <percent> <picture>: one timed `--predict`; prints "seconds
# kilobytes answer..." (the answer is "W H BYTES" or the editor's error).
predict() {
    local start end answer
    mkdir -p "$work/scratch"
    start=$(now)
    answer=$(/usr/bin/time -f '%M' -o "$work/mem" "$editor" --predict "$1" "$2" "$work/scratch") ||
        true
    end=$(now)
    echo "$(echo "$end - $start" | bc -l) $(tail -1 "$work/mem") $answer"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
larger() { (($1 > $2)) && echo "$1" || echo "$2"; }
ratio() { printf '%.3f' "$(echo "$1 / $2" | bc -l)"; }

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "load average before: $(load) on $(nproc) cores"
failed=()
printf '%-16s %4s %10s %8s %8s %6s %7s %7s %9s %9s %6s %7s %7s %s\n' picture '%' size \
    'ed s' 'vips s' ratio 'ed MB' 'vips MB' 'ed bytes' 'vips B' 'ed BA' 'vips BA' 'moz@BA' missed
for picture in "$cache/phone-12mp.heic" "$cache/photo-8mp.png" "$cache/photo-8mp.webp"; do
    name=$(basename "$picture")
    # The pixels every tool starts from, as vips decodes them.
    vips copy "$picture" "$work/full.png"
    for p in 25 50; do
        declare -A times=([editor]="" [vips]="") mem=([editor]=0 [vips]=0) bytes ba
        for ((i = 0; i < runs; i++)); do
            read -r t m w h b rest < <(predict "$p" "$picture")
            [[ $w =~ ^[0-9]+$ ]] || { echo "editor: $w $h $b $rest ($name at $p %)" >&2; exit 1; }
            times[editor]+=" $t" mem[editor]=$(larger "${mem[editor]}" "$m") bytes[editor]=$b
            read -r t m < <(shrink_with vips "$picture" "$w" "$h" "$p" "$work/vips.jpg" "$work")
            times[vips]+=" $t" mem[vips]=$(larger "${mem[vips]}" "$m")
        done
        # The editor's own pixels to rate: a whole run writes what the
        # prediction measured (bench/prediction.sh holds it to that).
        shrink_with editor "$picture" "$w" "$h" "$p" "$work/editor.jpg" "$work" > /dev/null
        if [[ $(stat -c %s "$work/editor.jpg") != "${bytes[editor]}" ]]; then
            echo "the run wrote $(stat -c %s "$work/editor.jpg") bytes, the prediction said ${bytes[editor]}" >&2
            exit 1
        fi
        bytes[vips]=$(stat -c %s "$work/vips.jpg")
        [[ $(identify -ping -format '%wx%h' "$work/vips.jpg") == "${w}x$h" ]] ||
            { echo "vipsthumbnail wrote another size ($name at $p %)" >&2; exit 1; }
        reference "$work/full.png" "$w" "$h" "$work/ref.ppm"
        centre "$work/ref.ppm" "$work/ref-centre.ppm"
        for tool in editor vips; do
            decoded "$work/$tool.jpg" "$work/$tool.ppm"
            read -r _ "ba[$tool]" < <(rate "$work/$tool.ppm")
        done
        mozjpeg_points "$work/full.png"
        moz_ratios - "${ba[editor]}" "${bytes[editor]}" 0
        if beyond_mozjpeg - "$moz_ba"; then
            add_mozjpeg_100 "$work/full.png"
            moz_ratios - "${ba[editor]}" "${bytes[editor]}" 0
        fi
        te=$(median ${times[editor]}) tv=$(median ${times[vips]})
        missed=""
        (($(echo "$te > 0.8 * $tv" | bc -l))) && missed+=" time"
        misses_mozjpeg "$moz_ba" && missed+=" moz@BA"
        if [[ $name == phone-12mp.heic && $p == 50 ]] && ((mem[editor] > 160 * 1024)); then
            missed+=" memory"
        fi
        [[ -n $missed ]] && failed+=("$name $p %:$missed")
        printf '%-16s %4s %10s %8.3f %8.3f %6s %7d %7d %9d %9d %6.3f %7.3f %7s %s\n' "$name" "$p" \
            "${w}x$h" "$te" "$tv" "$(ratio "$te" "$tv")" $((mem[editor] / 1024)) \
            $((mem[vips] / 1024)) "${bytes[editor]}" "${bytes[vips]}" "${ba[editor]}" "${ba[vips]}" \
            "$moz_ba" "${missed# }"
        unset times mem bytes ba
    done
done

# The 200-megapixel HEIC: one run of each; the editor either shrinks it
# inside its limits (4 GiB of address space) or refuses it with a message.
echo
printf '%-16s %4s %-52s %8s %7s\n' picture '%' 'editor answer' 'ed s' 'ed MB'
big=$cache/phone-200mp.heic
for p in "${big_percents[@]}"; do
    read -r te m answer < <(predict "$p" "$big")
    printf '%-16s %4s %-52s %8.2f %7d\n' "$(basename "$big")" "$p" "$answer" "$te" $((m / 1024))
    if [[ ! $answer =~ ^[0-9]+\ [0-9]+\ [0-9]+$ && ! $answer =~ ^error:\ .{8,} ]]; then
        failed+=("$(basename "$big") $p %: neither shrunk nor refused with a message")
    fi
    if [[ $answer =~ ^([0-9]+)\ ([0-9]+) ]]; then
        read -r t m < <(shrink_with vips "$big" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "$p" \
            "$work/vips.jpg" "$work")
        printf '%-16s %4s %-52s %8.2f %7d\n' "  vipsthumbnail" "$p" "same size, editor's time over it: $(ratio "$te" "$t")" "$t" $((m / 1024))
    fi
done

echo "load average after: $(load)"
if ((${#failed[@]})); then
    printf 'missed: %s\n' "${failed[@]}"
    exit 1
fi
echo "every goal met"
