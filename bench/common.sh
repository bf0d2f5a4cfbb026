# Shared by the benchmark scripts: test pictures made losslessly from the
# photographs in PIXCINCH_PHOTOS (default: tests/data/photos in the repository) with jpegtran.

PHOTOS=${PIXCINCH_PHOTOS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/data/photos}

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "missing tool: $tool" >&2; exit 1; }
    done
}

# reference <picture> <width> <height> <out.ppm>: the quality reference, a
# Lanczos resize by ImageMagick. Its 16-bit result is exact, but writing 8
# bits truncates (6.9.11 Q16 on Debian 12): every reference came out half a
# level darker than its original, 0.50 on canon at 80 %, which then counts as
# error against every tool. Half a step of 8 bits (128 of 65535) first makes
# it round.
reference() {
    "${magick:-/usr/bin/convert}" "$1" -filter Lanczos -resize "${2}x${3}!" -evaluate add 128 -depth 8 "$4"
}

# tile <out> <tile.jpg> <columns> <rows>: a picture made of copies of one
# tile; the tile's size must be whole MCUs so every copy lands on a block edge.
tile() {
    local out=$1 piece=$2 cols=$3 rows=$4 w h
    read -r w h < <(identify -ping -format '%w %h\n' "$piece")
    jpegtran -copy none -crop "$((w * cols))x$((h * rows))+0+0" "$piece" > "$out.tmp"
    local c r
    for ((r = 0; r < rows; r++)); do
        for ((c = 0; c < cols; c++)); do
            ((r == 0 && c == 0)) && continue
            jpegtran -copy none -drop "+$((c * w))+$((r * h))" "$piece" "$out.tmp" > "$out.next"
            mv "$out.next" "$out.tmp"
        done
    done
    mv "$out.tmp" "$out"
}

# make_20mp <out>: 5472x3648 from four different 2736x1824 crops of the phone
# photo (offsets on 16-pixel MCU edges), the size of a typical camera's output.
make_20mp() {
    local out=$1 src=$PHOTOS/phone-4000x3000-orient3.jpg dir
    dir=$(dirname "$out")
    jpegtran -copy none -crop 2736x1824+0+0 "$src" > "$dir/t0.jpg"
    jpegtran -copy none -crop 2736x1824+1264+0 "$src" > "$dir/t1.jpg"
    jpegtran -copy none -crop 2736x1824+0+1168 "$src" > "$dir/t2.jpg"
    jpegtran -copy none -crop 2736x1824+1264+1168 "$src" > "$dir/t3.jpg"
    jpegtran -copy none -crop 5472x3648+0+0 "$dir/t0.jpg" > "$out.tmp"
    jpegtran -copy none -drop +2736+0 "$dir/t1.jpg" "$out.tmp" > "$out.a"
    jpegtran -copy none -drop +0+1824 "$dir/t2.jpg" "$out.a" > "$out.b"
    jpegtran -copy none -drop +2736+1824 "$dir/t3.jpg" "$out.b" > "$out"
    rm -f "$out.tmp" "$out.a" "$out.b" "$dir"/t[0-3].jpg
}

# make_phone_tiles <out> <columns> <rows>: copies of the phone photo cropped
# to 4000x2992 (whole MCUs); 3x2 gives 12000x5984, 72 megapixels.
make_phone_tiles() {
    local out=$1 dir
    dir=$(dirname "$out")
    jpegtran -copy none -crop 4000x2992+0+0 "$PHOTOS/phone-4000x3000-orient3.jpg" > "$dir/piece.jpg"
    tile "$out" "$dir/piece.jpg" "$2" "$3"
    rm -f "$dir/piece.jpg"
}

# make_foliage <out>: forest floor, as much fine detail as a photograph holds:
# a crop of the q75 forest photo, re-encoded at q96 so the encoder adds no
# softening of its own.
make_foliage() {
    jpegtran -copy none -crop 1920x1024+320+576 "$PHOTOS/olympus-2560x1600-444-q75.jpg" | djpeg |
        cjpeg -quality 96 > "$1"
}

# make_zoneplate <out> <zoneplate-tool>: a synthetic zone plate at q97, whose
# rings reach the pixel grid's limit (the tool is tools/zoneplate.cpp, built).
make_zoneplate() {
    "$2" 3200 2400 | cjpeg -quality 97 > "$1"
}

# make_sweep_pictures <folder> <zoneplate-tool>: the pictures of sweep.sh and
# quick.sh into <folder>: every photograph of the fixtures, a 20-megapixel
# one, and two with as much fine detail as a picture can hold.
make_sweep_pictures() {
    local photo
    for photo in "$PHOTOS"/*.jpg; do cp "$photo" "$1/"; done
    make_20mp "$1/photo-20mp.jpg"
    make_foliage "$1/foliage-1920x1024-q96.jpg"
    make_zoneplate "$1/zoneplate-3200x2400-q97.jpg" "$2"
}

# choose_rows <folder>: the arrays pictures (from <folder>, all of them or
# those PICTURES names) and percents (PERCENTS, or 5 to 95 in steps of 5 and
# 37, where the time goal is tightest).
choose_rows() {
    local name
    pictures=()
    if [[ -n ${PICTURES:-} ]]; then
        for name in $PICTURES; do pictures+=("$1/$name.jpg"); done
    else
        pictures=("$1"/*.jpg)
    fi
    read -r -a percents <<< "${PERCENTS:-5 10 15 20 25 30 35 37 40 45 50 55 60 65 70 75 80 85 90 95}"
}

# now: seconds since the epoch with nanoseconds, for wall times.
now() { date +%s.%N; }

# shrink_with <tool> <input> <w> <h> <percent> <output> <work-dir>: one timed
# run of editor (the program at $editor, started for its picture and the
# output's folder and driven through its keystroke channel with the whole key
# script of one run, as the main program starts and plays it),
# vips (vipsthumbnail) or magick (ImageMagick at $magick), all at quality 85.
# Prints "seconds kilobytes" (wall time, peak memory); exits on an editor error.
shrink_with() {
    local tool=$1 in=$2 w=$3 h=$4 p=$5 out=$6 work=$7 start end
    rm -f "$out"
    start=$(now)
    case $tool in
        editor)
            printf '%s\n' '%F' O "$in" '{ENTER}' '^w' '%h' "$p" '{TAB}' "$p" '{ENTER}' \
                '%F' A "${out%.jpg}" '{ENTER}' '%F' x |
                /usr/bin/time -f '%M' -o "$work/mem" "$editor" --session "$in" "$(dirname "$out")" \
                    > "$work/answers"
            if grep -q '^error' "$work/answers"; then
                echo "editor: $(grep '^error' "$work/answers" | head -1) ($in at $p %)" >&2
                exit 1
            fi
            ;;
        vips)
            /usr/bin/time -f '%M' -o "$work/mem" vipsthumbnail "$in" -s "${w}x${h}!" \
                -o "$out[Q=85]" 2> /dev/null
            ;;
        magick)
            /usr/bin/time -f '%M' -o "$work/mem" "$magick" "$in" -resize "${w}x${h}!" \
                -quality 85 "$out"
            ;;
    esac
    end=$(now)
    echo "$(echo "$end - $start" | bc -l) $(tail -1 "$work/mem")"
}
