#!/usr/bin/env bash
# What the editor's lock-down costs each start: the editor program started
# RUNS times (default 31) for one answer (--predict 50, which every build
# has) on a tiny picture (61x41: the start and the lock-down alone) and on
# the 1920x1280 fixture (the filter's cost on every system call of a real
# shrink too), process start to exit, wall time and CPU time (user + system,
# which a loaded machine disturbs less), medians. With BEFORE=<build folder
# of an older commit> both builds run, taking turns, and the differences are
# the extra time of every run, prediction and pick (CPU time is counted in
# hundredths of a second, so read its extra as 0 or 10). Also prints the layers
# active on this machine. Exits non-zero when, with BEFORE, the extra wall
# time on either picture is over 15 ms.
#
# usage: bench/sandbox.sh [build-dir]   (default ./build)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
runs=${RUNS:-31}
goal_ms=15
source "$here/common.sh"
need bc /usr/bin/time

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pictures=("$here/../tests/fuzz/corpus/jpeg/prog-61x41.jpg" "$PHOTOS/canon-1920x1280-q98.jpg")

builds=("$build")
[[ -n ${BEFORE:-} ]] && builds=("$(cd "$BEFORE" && pwd)" "${builds[@]}")

# One start to exit: "WALL CPU" in milliseconds.
once() {
    local start end
    start=$(date +%s%N)
    env -i LC_ALL=C /usr/bin/time -f '%U %S' -o "$work/time" \
        "$1/bin/pixcinch-editor" --predict 50 "$2" "$work" >/dev/null
    end=$(date +%s%N)
    awk -v wall=$(((end - start) / 1000000)) '{ printf "%d %.0f\n", wall, ($1 + $2) * 1000 }' \
        "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "layers active here (pixcinch-editor --sandbox-report):"
env -i LC_ALL=C "$build/bin/pixcinch-editor" --sandbox-report | sed 's/^/  /'
echo
failed=0
printf '%-20s %-8s %-10s %10s %10s\n' picture build commit wall cpu
for picture in "${pictures[@]}"; do
    for ((b = 0; b < ${#builds[@]}; b++)); do rm -f "$work/times$b"; done
    for ((r = 0; r < runs; r++)); do
        for ((b = 0; b < ${#builds[@]}; b++)); do
            once "${builds[b]}" "$picture" >> "$work/times$b"
        done
    done
    for ((b = 0; b < ${#builds[@]}; b++)); do
        tree=${builds[b]}
        commit=$(git -C "$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$tree/CMakeCache.txt")" \
            rev-parse --short HEAD 2>/dev/null || echo '?')
        label=$([[ $tree == "$build" ]] && echo tested || echo before)
        wall[b]=$(cut -d' ' -f1 "$work/times$b" | median)
        cpu[b]=$(cut -d' ' -f2 "$work/times$b" | median)
        printf '%-20s %-8s %-10s %7d ms %7d ms\n' "$(basename "$picture" .jpg)" "$label" \
            "$commit" "${wall[b]}" "${cpu[b]}"
    done
    if ((${#builds[@]} == 2)); then
        printf '%-20s %-19s %7d ms %7d ms\n' '' 'extra' $((wall[1] - wall[0])) $((cpu[1] - cpu[0]))
        ((wall[1] - wall[0] > goal_ms)) && failed=1
    fi
done
if ((${#builds[@]} == 2)); then
    echo
    if ((failed)); then
        echo "goal: the lock-down costs at most $goal_ms ms a start (median wall time): MISSED"
        exit 1
    fi
    echo "goal: the lock-down costs at most $goal_ms ms a start (median wall time): met"
fi
