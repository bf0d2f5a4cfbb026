#!/usr/bin/env bash
# Shrinks real photographs with the editor program (driven through its
# keystroke channel, process start to exit), vipsthumbnail and ImageMagick,
# on the same files in one run, and prints one table: wall time (best of
# RUNS, and as a ratio to vipsthumbnail), peak memory, output bytes, and SSIM
# against a reference resize (ImageMagick, Lanczos, to 8-bit PPM).
#
# usage: bench/shrink.sh [build-dir]   (default ./build)
# Needs: the built bin/pixcinch-editor, vipsthumbnail (libvips-tools),
# ImageMagick, jpegtran (libjpeg-turbo-progs), /usr/bin/time (time), g++.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
editor=$build/bin/pixcinch-editor
runs=${RUNS:-3}
# The real ImageMagick, not a wrapper that may sit earlier on PATH.
magick=/usr/bin/convert
source "$here/common.sh"
need vipsthumbnail jpegtran identify g++
[[ -x $editor ]] || { echo "no editor program at $editor (build it first)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
[[ -x $magick ]] || { echo "needs ImageMagick at $magick" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -o "$work/ssim" "$here/tools/ssim.cpp"

make_20mp "$work/photo-20mp.jpg"
make_phone_tiles "$work/tiled-72mp.jpg" 3 2
pictures=("$work/photo-20mp.jpg" "$work/tiled-72mp.jpg" "$PHOTOS/photo-5312x2988-prog-q85.jpg")
percents=(5 37 50 95)

printf '%-28s %4s %-7s %8s %6s %8s %10s %6s %8s %8s\n' \
    picture % tool 'time s' '/vips' 'peak MB' bytes '/vips' SSIM 'dSSIM'
declare -A goal
for picture in "${pictures[@]}"; do
    read -r W H < <(identify -ping -format '%w %h\n' "$picture")
    name="$(basename "$picture" .jpg) (${W}x${H})"
    for p in "${percents[@]}"; do
        w=$(((W * p + 50) / 100))
        h=$(((H * p + 50) / 100))
        # ImageMagick's resource policy (256 MiB memory, 1 GiB disk cache on
        # Debian) refuses or thrashes on the 72-megapixel picture, so there
        # neither it nor the reference it makes takes part.
        tools=(vips editor)
        if ((W * H <= 40000000)); then
            tools+=(magick)
            reference "$picture" "$w" "$h" "$work/ref.ppm"
        fi
        declare -A time mem bytes ssim
        for tool in "${tools[@]}"; do
            best=""
            for ((i = 0; i < runs; i++)); do
                # A failed run's message is on standard error; stop there, not at a later
                # step that misses its output.
                read -r t m < <(shrink_with "$tool" "$picture" "$w" "$h" "$p" "$work/$tool.jpg" "$work") ||
                    { echo "$tool failed on $(basename "$picture") at $p %" >&2; exit 1; }
                if [[ -z $best ]] || (($(echo "$t < $best" | bc -l))); then best=$t; fi
                mem[$tool]=$m
            done
            time[$tool]=$best
            bytes[$tool]=$(stat -c %s "$work/$tool.jpg")
            read -r ow oh < <(identify -ping -format '%w %h\n' "$work/$tool.jpg")
            [[ $ow == "$w" && $oh == "$h" ]] || { echo "$tool wrote ${ow}x$oh, not ${w}x$h" >&2; exit 1; }
            if [[ -f $work/ref.ppm ]]; then
                "$magick" "$work/$tool.jpg" -depth 8 "$work/$tool.ppm"
                ssim[$tool]=$("$work/ssim" "$work/ref.ppm" "$work/$tool.ppm")
            fi
        done
        for tool in "${tools[@]}"; do
            if [[ -n ${ssim[$tool]:-} ]]; then
                quality_columns=$(printf '%8.5f %8.5f' "${ssim[$tool]}" \
                    "$(echo "${ssim[$tool]} - ${ssim[vips]}" | bc -l)")
            else
                quality_columns=$(printf '%8s %8s' - -)
            fi
            printf '%-28s %4s %-7s %8.3f %6.2f %8.1f %10d %6.3f %s\n' \
                "$name" "$p" "$tool" "${time[$tool]}" \
                "$(echo "${time[$tool]} / ${time[vips]}" | bc -l)" \
                "$(echo "${mem[$tool]} / 1024" | bc -l)" "${bytes[$tool]}" \
                "$(echo "${bytes[$tool]} / ${bytes[vips]}" | bc -l)" "$quality_columns"
        done
        rm -f "$work/ref.ppm"
        if [[ $picture == "$work/photo-20mp.jpg" ]]; then
            goal[$p]="$(echo "${time[editor]} / ${time[vips]}" | bc -l) $(echo "${bytes[editor]} / ${bytes[vips]}" | bc -l) $(echo "${ssim[vips]} - ${ssim[editor]}" | bc -l)"
        fi
        unset time mem bytes ssim
    done
done

# The goal on the 20-megapixel photo: at 37 and 50 %, at most 0.75 of
# vipsthumbnail's time and 0.95 of its bytes, losing at most 0.001 SSIM;
# at 5 and 95 %, no slower.
echo
verdict=0
for p in "${percents[@]}"; do
    read -r tr br sl <<< "${goal[$p]}"
    case $p in
        37 | 50) ok=$(echo "$tr <= 0.75 && $br <= 0.95 && $sl <= 0.001" | bc -l)
                 rule="time <= 0.75, bytes <= 0.95, SSIM loss <= 0.001" ;;
        *) ok=$(echo "$tr <= 1.0" | bc -l); rule="time <= 1.00" ;;
    esac
    printf 'goal 20 MP at %2s%%: time %.2f, bytes %.3f, SSIM loss %+.5f (%s): %s\n' \
        "$p" "$tr" "$br" "$sl" "$rule" "$([[ $ok == 1 ]] && echo met || echo MISSED)"
    [[ $ok == 1 ]] || verdict=1
done
exit $verdict
