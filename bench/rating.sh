# Shared by sweep.sh and quick.sh: rating a decoded picture against a row's
# reference, and the editor's bytes over mozjpeg's at equal quality.
# They read the row from the caller's variables: $work (the folder holding
# ref.ppm, ref-centre.ppm and the mozjpeg curve), $w and $h (the row's size),
# $here (bench/), $magick (ImageMagick's convert), $ssim_tool (tools/ssim.cpp
# built) and the array mozjpeg_qualities.

# centre <in.ppm> <out.ppm>: the central 1024x1024 (or less) of a picture,
# where butteraugli looks; its cost grows with the area.
centre() {
    local w h cw ch
    read -r w h < <(identify -ping -format '%w %h\n' "$1")
    cw=$((w < 1024 ? w : 1024)) ch=$((h < 1024 ? h : 1024))
    "$magick" "$1" -crop "${cw}x$ch+$(((w - cw) / 2))+$(((h - ch) / 2))" +repage -depth 8 "$2"
}

# decoded <in.jpg> <out.ppm>: djpeg is the quicker reader, but writes no PPM
# of a CMYK picture.
decoded() { djpeg -outfile "$2" "$1" 2> /dev/null || "$magick" "$1" -depth 8 "$2"; }

# rate <picture.ppm>: "SSIM butteraugli" of a decoded picture against this
# row's reference ($work/ref.ppm, and its centre $work/ref-centre.ppm);
# butteraugli is "-" where the picture is too small for it.
rate() {
    local ssim ba=-
    ssim=$("$ssim_tool" "$work/ref.ppm" "$1")
    if ((w >= 8 && h >= 8)); then
        centre "$1" "$work/centre.ppm"
        ba=$(butteraugli_main "$work/ref-centre.ppm" "$work/centre.ppm" --pnorm 3 2> /dev/null |
            awk '/3-norm/ { print $2 }')
    fi
    echo "$ssim $ba"
}

# mozjpeg_points <picture>: one line "quality bytes SSIM butteraugli" for
# each of mozjpeg's qualities at this row's size, into $work/mozjpeg.
mozjpeg_points() {
    node "$here/node/mozjpeg.mjs" "$1" "$w" "$h" "$work/moz" "${mozjpeg_qualities[@]}"
    local q
    for q in "${mozjpeg_qualities[@]}"; do
        moz_point "$q"
    done > "$work/mozjpeg"
}

moz_point() {
    decoded "$work/moz-q$1.jpg" "$work/moz.ppm"
    echo "$1 $(stat -c %s "$work/moz-q$1.jpg") $(rate "$work/moz.ppm")"
}

# beyond_mozjpeg <ratio at SSIM> <ratio at butteraugli>: whether over_mozjpeg
# found the editor's score beyond every quality on the curve ("<") while
# quality 100 is not on it yet. Then add_mozjpeg_100 (or a kept copy of its
# point) extends the curve, so the ratio is interpolated up to there. A
# score that even quality 100 does not reach is one mozjpeg cannot make at
# this size at any bytes: sharp's resize, not the encoder, then bounds its
# quality (the zone plate at 5-30 %, whose rings sharp's shrink-on-load
# aliases).
beyond_mozjpeg() {
    [[ " ${mozjpeg_qualities[*]} " == *" 100 "* ]] && return 1
    [[ $1 == '<'* || $2 == '<'* ]]
}

# add_mozjpeg_100 <picture>: mozjpeg at quality 100 onto this row's curve.
add_mozjpeg_100() {
    node "$here/node/mozjpeg.mjs" "$1" "$w" "$h" "$work/moz" 100
    moz_point 100 >> "$work/mozjpeg"
}

# moz_ratios <SSIM> <butteraugli> <bytes> <metadata>: the editor's bytes over
# mozjpeg's at equal SSIM and at equal butteraugli, into moz_ssim and moz_ba.
moz_ratios() {
    moz_ssim=$(over_mozjpeg 3 1 "$1" "$3" "$4")
    moz_ba=$(over_mozjpeg 4 -1 "$2" "$3" "$4")
}

# over_mozjpeg <column> <sign> <score> <bytes> <metadata>: the editor's bytes
# over mozjpeg's at the editor's score, each of mozjpeg's files counted with
# the editor's metadata bytes added: sharp strips every segment, while the
# editor keeps the picture's colour profile (7 KB on the cups), which a
# comparison of encoders must not count against it (the cups at 5 % came
# out at 2.09 without it, 0.93 with it), mozjpeg's bytes interpolated linearly
# between the two qualities whose scores bracket it (column 3 SSIM, sign 1:
# higher is better; column 4 butteraugli, sign -1: lower is better). Where
# the score crosses mozjpeg's curve more than once, the fewest bytes count.
# A score better than any quality's, 100 included (see beyond_mozjpeg), is
# marked "<" and judged at the best quality's bytes: mozjpeg cannot make
# that quality here, so the editor's bytes cannot be over its bytes at equal
# quality, and the row is neither a miss nor in the medians. One worse than
# any is judged at the worst quality's bytes, marked ">" (the true ratio is
# higher). "-" where there is no score.
over_mozjpeg() {
    [[ $3 == - ]] && { echo -; return; }
    awk -v col="$1" -v sign="$2" -v s="$3" -v own="$4" -v meta="$5" '
        { n++; b[n] = $2 + meta; m[n] = sign * $col }
        END {
            s *= sign; best = 0
            for (i = 1; i < n; i++) {
                lo = m[i] < m[i + 1] ? m[i] : m[i + 1]; hi = m[i] < m[i + 1] ? m[i + 1] : m[i]
                if (s < lo || s > hi) continue
                at = m[i] == m[i + 1] ? (b[i] < b[i + 1] ? b[i] : b[i + 1]) \
                    : b[i] + (s - m[i]) / (m[i + 1] - m[i]) * (b[i + 1] - b[i])
                if (!best || at < best) best = at
            }
            if (best) { printf "%.3f\n", own / best; exit }
            top = 1; bottom = 1
            for (i = 2; i <= n; i++) { if (m[i] > m[top]) top = i; if (m[i] < m[bottom]) bottom = i }
            if (n == 1 && s == m[1]) printf "%.3f\n", own / b[1]
            else if (s > m[top]) printf "<%.3f\n", own / b[top]
            else printf ">%.3f\n", own / b[bottom]
        }' "$work/mozjpeg"
}

# misses_mozjpeg <ratio>: whether a ratio from over_mozjpeg fails the goal; a
# ">" bound cannot show it met, a "<" one is a quality mozjpeg cannot make.
misses_mozjpeg() {
    case $1 in
        - | '<'*) return 1 ;;
        '>'*) return 0 ;;
    esac
    (($(echo "$1 > 0.95" | bc -l)))
}
