#!/usr/bin/env bash
# Every percentage on every photograph: the editor program (driven through
# its keystroke channel, process start to exit) against vipsthumbnail at
# quality 85, paired in one run. Prints one table (median wall time of RUNS
# runs, the two tools taking turns; peak memory; bytes; SSIM of the luma
# against a Lanczos resize of the full-size original), writes it into
# docs/benchmarks.md between the sweep markers (RECORD=0 leaves the file
# alone) and exits non-zero when a row misses a goal:
#   quality  the editor's SSIM at least vipsthumbnail's minus 0.001, every row;
#   bytes    at most 0.95 of vipsthumbnail's, every row;
#   time     at most 0.75 of vipsthumbnail's at 37 % and 50 % of the
#            20-megapixel photo, at most 1.0 everywhere else;
#   memory   at most 64 MB on the 20-megapixel photo.
# A CMYK picture's bytes are shown but not held to the goal: vipsthumbnail
# turns it into a three-channel RGB picture, the editor keeps its four
# channels (and its colour profile's meaning), so the two are not the same
# picture.
#
# usage: bench/sweep.sh [build-dir]   (default ./build)
# PICTURES and PERCENTS (space-separated) narrow the sweep while working on
# it; a narrowed sweep is not recorded unless RECORD=1. The whole sweep takes
# about half an hour on a quiet 2-core machine (RUNS=1: a third of that).
# Needs: the built bin/pixcinch-editor, vipsthumbnail, ImageMagick, jpegtran
# and cjpeg (libjpeg-turbo-progs), /usr/bin/time, bc, g++.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
editor=$build/bin/pixcinch-editor
runs=${RUNS:-3}
if [[ -n ${PICTURES:-}${PERCENTS:-} ]]; then record=${RECORD:-0}; else record=${RECORD:-1}; fi
began=$(date +%s)
magick=/usr/bin/convert
source "$here/common.sh"
need vipsthumbnail jpegtran cjpeg djpeg identify g++ bc
[[ -x $editor ]] || { echo "no editor program at $editor (build it first)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
[[ -x $magick ]] || { echo "needs ImageMagick at $magick" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
g++ -O2 -std=c++20 -o "$work/ssim" "$here/tools/ssim.cpp"
g++ -O2 -std=c++20 -o "$work/zoneplate" "$here/tools/zoneplate.cpp"

# The pictures: every photograph of the fixtures, a 20-megapixel one, and two
# with as much fine detail as a picture can hold (common.sh).
mkdir "$work/in"
for photo in "$PHOTOS"/*.jpg; do ln -s "$photo" "$work/in/"; done
make_20mp "$work/in/photo-20mp.jpg"
make_foliage "$work/in/foliage-1920x1024-q96.jpg"
make_zoneplate "$work/in/zoneplate-3200x2400-q97.jpg" "$work/zoneplate"
twenty=photo-20mp

if [[ -n ${PICTURES:-} ]]; then
    pictures=()
    for name in $PICTURES; do pictures+=("$work/in/$name.jpg"); done
else
    pictures=("$work"/in/*.jpg)
fi
# 5 to 95 in steps of 5, and 37, where the time goal is tightest.
percents=(${PERCENTS:-5 10 15 20 25 30 35 37 40 45 50 55 60 65 70 75 80 85 90 95})

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
larger() { printf '%s\n' "$@" | sort -g | tail -1; }

table=$work/table
printf '%-30s %3s %7s %7s %5s %6s %6s %9s %9s %5s %7s %7s %8s  %s\n' \
    picture % 'ed s' 'vips s' time 'ed MB' 'vip MB' 'ed bytes' 'vip bytes' bytes \
    'ed SSIM' 'vip SSIM' dSSIM missed | tee "$table"
verdict=0
worst_ssim="" worst_time="" worst_bytes=""
for picture in "${pictures[@]}"; do
    name=$(basename "$picture" .jpg)
    # The upright size: both tools turn the picture as its Exif says.
    "$magick" "$picture" -auto-orient -depth 8 "$work/full.ppm"
    read -r W H < <(identify -ping -format '%w %h\n' "$work/full.ppm")
    cmyk=0
    [[ $(identify -ping -format '%[colorspace]' "$picture") == CMYK ]] && cmyk=1
    for p in "${percents[@]}"; do
        w=$(((W * p + 50) / 100))
        h=$(((H * p + 50) / 100))
        ((w > 0)) || w=1
        ((h > 0)) || h=1
        "$magick" "$work/full.ppm" -filter Lanczos -resize "${w}x${h}!" -depth 8 "$work/ref.ppm"
        declare -A times=([editor]="" [vips]="") mem=([editor]=0 [vips]=0) bytes ssim
        for ((i = 0; i < runs; i++)); do
            for tool in editor vips; do
                read -r t m < <(shrink_with "$tool" "$picture" "$w" "$h" "$p" "$work/$tool.jpg" "$work")
                times[$tool]+=" $t"
                mem[$tool]=$(larger "${mem[$tool]}" "$m")
            done
        done
        for tool in editor vips; do
            times[$tool]=$(median ${times[$tool]})
            bytes[$tool]=$(stat -c %s "$work/$tool.jpg")
            read -r ow oh < <(identify -ping -format '%w %h\n' "$work/$tool.jpg")
            if [[ $tool == editor && ($ow != "$w" || $oh != "$h") ]]; then
                echo "$tool wrote ${ow}x$oh, not ${w}x$h ($name at $p %)" >&2
                exit 1
            fi
            # Both write upright pixels; djpeg is the quicker reader, but
            # writes no PPM of a CMYK picture.
            djpeg -outfile "$work/$tool.ppm" "$work/$tool.jpg" 2> /dev/null ||
                "$magick" "$work/$tool.jpg" -depth 8 "$work/$tool.ppm"
            ssim[$tool]=$("$work/ssim" "$work/ref.ppm" "$work/$tool.ppm")
        done
        time_ratio=$(echo "${times[editor]} / ${times[vips]}" | bc -l)
        bytes_ratio=$(echo "${bytes[editor]} / ${bytes[vips]}" | bc -l)
        dssim=$(echo "${ssim[editor]} - ${ssim[vips]}" | bc -l)
        time_goal=1.0
        [[ $name == "$twenty" && ($p == 37 || $p == 50) ]] && time_goal=0.75
        missed="" note=""
        (($(echo "$dssim < -0.001" | bc -l))) && missed+=" quality"
        if ((cmyk)); then
            note=" (CMYK: vips writes RGB)"
        elif (($(echo "$bytes_ratio > 0.95" | bc -l))); then
            missed+=" bytes"
        fi
        (($(echo "$time_ratio > $time_goal" | bc -l))) && missed+=" time>$time_goal"
        [[ $name == "$twenty" ]] && ((mem[editor] > 64 * 1024)) && missed+=" memory"
        [[ -n $missed ]] && verdict=1
        printf '%-30s %3s %7.3f %7.3f %5.2f %6.1f %6.1f %9d %9d %5.3f %7.5f %7.5f %+8.5f %s\n' \
            "$name" "$p" "${times[editor]}" "${times[vips]}" "$time_ratio" \
            "$(echo "${mem[editor]} / 1024" | bc -l)" "$(echo "${mem[vips]} / 1024" | bc -l)" \
            "${bytes[editor]}" "${bytes[vips]}" "$bytes_ratio" "${ssim[editor]}" "${ssim[vips]}" \
            "$dssim" "$missed$note" | tee -a "$table"
        if [[ -z $worst_ssim ]] || (($(echo "$dssim < ${worst_ssim%% *}" | bc -l))); then
            worst_ssim="$dssim $name $p"
        fi
        # Time against its own goal, so 0.70 at 37 % (goal 0.75) outranks 0.90 at 5 % (goal 1.0).
        share=$(echo "$time_ratio / $time_goal" | bc -l)
        if [[ -z $worst_time ]] || (($(echo "$share > ${worst_time%% *}" | bc -l))); then
            worst_time="$share $time_ratio $time_goal $name $p"
        fi
        if ((!cmyk)) && { [[ -z $worst_bytes ]] || (($(echo "$bytes_ratio > ${worst_bytes%% *}" | bc -l))); }; then
            worst_bytes="$bytes_ratio $name $p"
        fi
        unset times mem bytes ssim
    done
done

{
    echo
    read -r v n p <<< "$worst_ssim"
    printf 'worst SSIM difference: %+.5f (%s at %s %%; goal >= -0.001)\n' "$v" "$n" "$p"
    read -r _ v g n p <<< "$worst_time"
    printf 'worst time ratio:      %.2f (%s at %s %%; goal <= %s there)\n' "$v" "$n" "$p" "$g"
    read -r v n p <<< "$worst_bytes"
    printf 'worst bytes ratio:     %.3f (%s at %s %%; goal <= 0.95)\n' "$v" "$n" "$p"
    echo "goals: $([[ $verdict == 0 ]] && echo met || echo "MISSED (see the last column)")"
    echo "sweep took $((($(date +%s) - began + 30) / 60)) minutes"
} | tee -a "$table"

if [[ $record == 1 ]]; then
    doc=$here/../docs/benchmarks.md
    {
        sed '/<!-- sweep:begin -->/q' "$doc"
        echo '```'
        cat "$table"
        echo '```'
        sed -n '/<!-- sweep:end -->/,$p' "$doc"
    } > "$work/doc"
    if grep -q '<!-- sweep:begin -->' "$doc" && grep -q '<!-- sweep:end -->' "$doc"; then
        cp "$work/doc" "$doc"
        echo "recorded in docs/benchmarks.md"
    else
        echo "docs/benchmarks.md has no sweep markers; not recorded" >&2
    fi
fi
exit $verdict
