#!/usr/bin/env bash
# Every percentage on every photograph: the editor program (driven through
# its keystroke channel, process start to exit) against vipsthumbnail at
# quality 85, paired in one run. Prints one table (median wall time of RUNS
# runs, the two tools taking turns; peak memory; bytes; SSIM of the luma
# against a Lanczos resize of the full-size original; butteraugli's 3-norm
# against the central 1024x1024 of the same resize), and the editor's bytes
# over mozjpeg's (sharp, Lanczos-3, qualities 50-95, and 100 where the
# editor's score lies beyond 95's: see reach_mozjpeg) interpolated at the
# editor's SSIM and at its butteraugli, mozjpeg's files counted with the
# metadata the editor's file carries (its colour profile; sharp writes
# none: see over_mozjpeg). It writes the table into
# docs/benchmarks.md between the sweep markers (RECORD=0 leaves the file
# alone) and exits non-zero when a row misses a goal:
#   quality  the editor's SSIM at least vipsthumbnail's minus 0.001 and its
#            butteraugli at most vipsthumbnail's plus 0.02, every row;
#   bytes    at most 0.95 of vipsthumbnail's, every row;
#   mozjpeg  at most 0.95 of mozjpeg's at equal SSIM and at equal
#            butteraugli, every row whose quality mozjpeg can make, and a
#            median of at most 0.90 for each;
#   time     at most 0.75 of vipsthumbnail's at 37 % and 50 % of the
#            20-megapixel photo, at most 1.0 everywhere else;
#   memory   at most 64 MB on the 20-megapixel photo.
# A CMYK picture's bytes are shown but not held to the goals: vipsthumbnail
# and sharp turn it into a three-channel RGB picture, the editor keeps its
# four channels (and its colour profile's meaning), so they are not the same
# picture. Butteraugli cannot rate a picture under 8 pixels wide or high; such
# rows show "-" and are held to the SSIM goals only.
#
# usage: bench/sweep.sh [build-dir]   (default ./build)
# PICTURES and PERCENTS (space-separated) narrow the sweep while working on
# it; a narrowed sweep is not recorded unless RECORD=1. The whole sweep takes
# about 45 minutes on 15 cores and over an hour on 2, most of it rating mozjpeg.
# MOZJPEG_QUALITIES narrows mozjpeg's qualities (default 50 55 ... 95).
# Needs: the built bin/pixcinch-editor, vipsthumbnail, ImageMagick, jpegtran
# and cjpeg (libjpeg-turbo-progs), butteraugli_main (libjxl-devtools),
# /usr/bin/time, bc, g++, and node with sharp installed in bench/node
# (npm ci --prefix bench/node).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
editor=$build/bin/pixcinch-editor
runs=${RUNS:-3}
if [[ -n ${PICTURES:-}${PERCENTS:-} ]]; then record=${RECORD:-0}; else record=${RECORD:-1}; fi
began=$(date +%s)
magick=/usr/bin/convert
source "$here/common.sh"
source "$here/rating.sh"
need vipsthumbnail jpegtran cjpeg djpeg identify g++ bc butteraugli_main node
[[ -d $here/node/node_modules/sharp ]] ||
    { echo "needs sharp in bench/node (npm ci --prefix bench/node)" >&2; exit 1; }
[[ -x $editor ]] || { echo "no editor program at $editor (build it first)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
[[ -x $magick ]] || { echo "needs ImageMagick at $magick" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
g++ -O2 -std=c++20 -o "$work/ssim" "$here/tools/ssim.cpp"
ssim_tool=$work/ssim
g++ -O2 -std=c++20 -o "$work/zoneplate" "$here/tools/zoneplate.cpp"
g++ -O2 -std=c++20 -o "$work/metadata_bytes" "$here/tools/metadata_bytes.cpp"

mkdir "$work/in"
make_sweep_pictures "$work/in" "$work/zoneplate"
twenty=photo-20mp
choose_rows "$work/in"

mozjpeg_qualities=(${MOZJPEG_QUALITIES:-50 55 60 65 70 75 80 85 90 95})

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
larger() { printf '%s\n' "$@" | sort -g | tail -1; }

table=$work/table
printf '%-30s %3s %7s %7s %5s %6s %6s %9s %9s %5s %7s %7s %8s %5s %5s %6s %8s %8s  %s\n' \
    picture % 'ed s' 'vips s' time 'ed MB' 'vip MB' 'ed bytes' 'vip bytes' bytes \
    'ed SSIM' 'vip SSIM' dSSIM 'ed BA' 'vipBA' dBA 'moz@SSIM' 'moz@BA' missed | tee "$table"
verdict=0
worst_ssim="" worst_time="" worst_bytes="" worst_ba="" worst_moz_ssim="" worst_moz_ba=""
moz_ssim_all=() moz_ba_all=()
# signed <number or ->: a butteraugli difference as the table shows it.
signed() { if [[ $1 == - ]]; then echo -; else printf '%+.3f' "$1"; fi; }
# larger_ratio <ratio> <current worst "value name percent">: whether a ratio
# from over_mozjpeg is worse than the worst so far ("<" ones are no ratio at
# equal quality).
larger_ratio() {
    [[ $1 == - || $1 == '<'* ]] && return 1
    [[ -z $2 ]] && return 0
    local v=${1#[<>]} worst=${2%% *}
    (($(echo "$v > ${worst#[<>]}" | bc -l)))
}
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
        reference "$work/full.ppm" "$w" "$h" "$work/ref.ppm"
        centre "$work/ref.ppm" "$work/ref-centre.ppm"
        declare -A times=([editor]="" [vips]="") mem=([editor]=0 [vips]=0) bytes ssim ba
        for ((i = 0; i < runs; i++)); do
            for tool in editor vips; do
                # A failed run's message is on standard error; stop there, not at a later
                # step that misses its output.
                read -r t m < <(shrink_with "$tool" "$picture" "$w" "$h" "$p" "$work/$tool.jpg" "$work") ||
                    { echo "$tool failed on $(basename "$picture") at $p %" >&2; exit 1; }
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
            # Both write upright pixels.
            decoded "$work/$tool.jpg" "$work/$tool.ppm"
            read -r "ssim[$tool]" "ba[$tool]" < <(rate "$work/$tool.ppm")
        done
        mozjpeg_points "$picture"
        meta=$("$work/metadata_bytes" "$work/editor.jpg")
        moz_ratios "${ssim[editor]}" "${ba[editor]}" "${bytes[editor]}" "$meta"
        if beyond_mozjpeg "$moz_ssim" "$moz_ba"; then
            add_mozjpeg_100 "$picture"
            moz_ratios "${ssim[editor]}" "${ba[editor]}" "${bytes[editor]}" "$meta"
        fi
        time_ratio=$(echo "${times[editor]} / ${times[vips]}" | bc -l)
        bytes_ratio=$(echo "${bytes[editor]} / ${bytes[vips]}" | bc -l)
        dssim=$(echo "${ssim[editor]} - ${ssim[vips]}" | bc -l)
        dba=-
        [[ ${ba[editor]} != - ]] && dba=$(echo "${ba[editor]} - ${ba[vips]}" | bc -l)
        time_goal=1.0
        [[ $name == "$twenty" && ($p == 37 || $p == 50) ]] && time_goal=0.75
        missed="" note=""
        (($(echo "$dssim < -0.001" | bc -l))) && missed+=" quality"
        [[ $dba != - ]] && (($(echo "$dba > 0.02" | bc -l))) && missed+=" butteraugli"
        if ((cmyk)); then
            note=" (CMYK: vips and sharp write RGB)"
        else
            (($(echo "$bytes_ratio > 0.95" | bc -l))) && missed+=" bytes"
            misses_mozjpeg "$moz_ssim" && missed+=" moz@SSIM"
            misses_mozjpeg "$moz_ba" && missed+=" moz@BA"
        fi
        (($(echo "$time_ratio > $time_goal" | bc -l))) && missed+=" time>$time_goal"
        [[ $name == "$twenty" ]] && ((mem[editor] > 64 * 1024)) && missed+=" memory"
        [[ -n $missed ]] && verdict=1
        printf '%-30s %3s %7.3f %7.3f %5.2f %6.1f %6.1f %9d %9d %5.3f %7.5f %7.5f %+8.5f %5.5s %5.5s %6s %8s %8s %s\n' \
            "$name" "$p" "${times[editor]}" "${times[vips]}" "$time_ratio" \
            "$(echo "${mem[editor]} / 1024" | bc -l)" "$(echo "${mem[vips]} / 1024" | bc -l)" \
            "${bytes[editor]}" "${bytes[vips]}" "$bytes_ratio" "${ssim[editor]}" "${ssim[vips]}" \
            "$dssim" "${ba[editor]}" "${ba[vips]}" "$(signed "$dba")" "$moz_ssim" "$moz_ba" "$missed$note" |
            tee -a "$table"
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
        if [[ $dba != - ]] && { [[ -z $worst_ba ]] || (($(echo "$dba > ${worst_ba%% *}" | bc -l))); }; then
            worst_ba="$dba $name $p"
        fi
        if ((!cmyk)); then
            [[ $moz_ssim != - && $moz_ssim != '<'* ]] && moz_ssim_all+=("${moz_ssim#>}")
            [[ $moz_ba != - && $moz_ba != '<'* ]] && moz_ba_all+=("${moz_ba#>}")
            larger_ratio "$moz_ssim" "$worst_moz_ssim" && worst_moz_ssim="$moz_ssim $name $p"
            larger_ratio "$moz_ba" "$worst_moz_ba" && worst_moz_ba="$moz_ba $name $p"
        fi
        unset times mem bytes ssim ba
    done
done

# The medians over mozjpeg are goals of the whole sweep, not of a row.
moz_ssim_median=$(median "${moz_ssim_all[@]:-0}")
moz_ba_median=$(median "${moz_ba_all[@]:-0}")
(($(echo "$moz_ssim_median > 0.90 || $moz_ba_median > 0.90" | bc -l))) && verdict=1
{
    echo
    read -r v n p <<< "$worst_ssim"
    printf 'worst SSIM difference: %+.5f (%s at %s %%; goal >= -0.001)\n' "$v" "$n" "$p"
    read -r _ v g n p <<< "$worst_time"
    printf 'worst time ratio:      %.2f (%s at %s %%; goal <= %s there)\n' "$v" "$n" "$p" "$g"
    read -r v n p <<< "$worst_bytes"
    printf 'worst bytes ratio:     %.3f (%s at %s %%; goal <= 0.95)\n' "$v" "$n" "$p"
    read -r v n p <<< "${worst_ba:-- - -}"
    printf 'worst butteraugli difference: %s (%s at %s %%; goal <= +0.02)\n' "$(signed "$v")" "$n" "$p"
    read -r v n p <<< "${worst_moz_ssim:-- - -}"
    printf 'worst over mozjpeg at equal SSIM:        %s (%s at %s %%; goal <= 0.95)\n' "$v" "$n" "$p"
    read -r v n p <<< "${worst_moz_ba:-- - -}"
    printf 'worst over mozjpeg at equal butteraugli: %s (%s at %s %%; goal <= 0.95)\n' "$v" "$n" "$p"
    printf 'median over mozjpeg: %.3f at equal SSIM, %.3f at equal butteraugli (goal <= 0.90)\n' \
        "$moz_ssim_median" "$moz_ba_median"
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
