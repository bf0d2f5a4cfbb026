#!/usr/bin/env bash
# How exactly the main window's prediction matches the run: for every
# photograph in PIXCINCH_PHOTOS and every slider percentage (5 to 95 in steps
# of 5, or PERCENTS), the editor program's --predict answer against the
# picture a run saves when the editor is driven through its keystroke channel
# as the main program plays its key script. Prints one line per photograph
# and exits non-zero when any width, height or byte count differs.
#
# usage: bench/prediction.sh [build-dir]   (default ./build)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
editor=$build/bin/pixcinch-editor
source "$here/common.sh"
need identify
[[ -x $editor ]] || { echo "no editor program at $editor (build it first)" >&2; exit 1; }
read -r -a percents <<< "${PERCENTS:-$(seq -s ' ' 5 5 95)}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scratch"

printf '%-34s %5s %7s %9s %14s %14s\n' photo runs matched "worst px" "worst bytes" "predict s"
failed=0
for photo in "$PHOTOS"/*.jpg; do
    runs=0 matched=0 worst_px=0 worst_bytes=0 seconds=0
    for p in "${percents[@]}"; do
        start=$(now)
        predicted=$("$editor" --predict "$p" "$photo" "$work/scratch")
        end=$(now)
        seconds=$(echo "$seconds + $end - $start" | bc)
        printf '%s\n' '%F' O "$photo" '{ENTER}' '^w' '%h' "$p" '{TAB}' "$p" '{ENTER}' \
            '%F' A "$work/smaller" '{ENTER}' '%F' x | "$editor" --session "$photo" "$work" > "$work/answers"
        if grep -q '^error' "$work/answers"; then
            echo "run at $p % of $photo: $(grep -m1 '^error' "$work/answers")" >&2
            exit 1
        fi
        read -r pw ph pb <<< "$predicted"
        read -r rw rh < <(identify -ping -format '%w %h\n' "$work/smaller.jpg")
        rb=$(stat -c %s "$work/smaller.jpg")
        runs=$((runs + 1))
        dpx=$(( (pw > rw ? pw - rw : rw - pw) + (ph > rh ? ph - rh : rh - ph) ))
        db=$(( pb > rb ? pb - rb : rb - pb ))
        ((dpx > worst_px)) && worst_px=$dpx
        ((db > worst_bytes)) && worst_bytes=$db
        if ((dpx == 0 && db == 0)); then matched=$((matched + 1)); fi
    done
    printf '%-34s %5d %7d %9d %14d %14.2f\n' "$(basename "$photo")" "$runs" "$matched" \
        "$worst_px" "$worst_bytes" "$seconds"
    ((matched == runs)) || failed=1
done
[[ -z $(ls -A "$work/scratch") ]] || { echo "the predictions left files behind" >&2; failed=1; }
if ((failed)); then
    echo "GOAL MISSED: every prediction equals its run"
    exit 1
fi
echo "goal met: every prediction equals its run"
