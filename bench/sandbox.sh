#!/usr/bin/env bash
# What the editor's lock-down costs each start: the editor program started
# RUNS times (default 31) for one answer on a small picture (--predict 50 on
# the 1920x1280 fixture, which every build has), process start to exit, and
# the median. With BEFORE=<build folder of an older commit> both builds run
# on the same picture, taking turns, and the difference is the extra time of
# every run and every pick. Also prints the layers active on this machine.
# Exits non-zero when, with BEFORE, the extra is over 15 ms.
#
# usage: bench/sandbox.sh [build-dir]   (default ./build)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
runs=${RUNS:-31}
goal_ms=15
source "$here/common.sh"
need bc

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
picture=$PHOTOS/canon-1920x1280-q98.jpg

builds=("$build")
[[ -n ${BEFORE:-} ]] && builds=("$(cd "$BEFORE" && pwd)" "${builds[@]}")

# One start to exit, in milliseconds.
once() {
    local start end
    start=$(date +%s%N)
    env -i LC_ALL=C "$1/bin/pixcinch-editor" --predict 50 "$picture" "$work" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

for ((r = 0; r < runs; r++)); do
    for ((b = 0; b < ${#builds[@]}; b++)); do
        once "${builds[b]}" >> "$work/times$b"
    done
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] / 1000 }'; }

echo "layers active here (pixcinch-editor --sandbox-report):"
env -i LC_ALL=C "$build/bin/pixcinch-editor" --sandbox-report | sed 's/^/  /'
echo
printf '%-8s %-10s %16s\n' build commit 'start to exit'
for ((b = 0; b < ${#builds[@]}; b++)); do
    tree=${builds[b]}
    commit=$(git -C "$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$tree/CMakeCache.txt")" \
        rev-parse --short HEAD 2>/dev/null || echo '?')
    label=$([[ $tree == "$build" ]] && echo tested || echo before)
    ms[b]=$(median < "$work/times$b")
    printf '%-8s %-10s %13.1f ms\n' "$label" "$commit" "${ms[b]}"
done
if ((${#builds[@]} == 2)); then
    extra=$(echo "${ms[1]} - ${ms[0]}" | bc -l)
    printf '\nextra per start (run, prediction or pick): %.1f ms\n' "$extra"
    if (($(echo "$extra > $goal_ms" | bc -l))); then
        echo "goal: the lock-down costs at most $goal_ms ms a start: MISSED"
        exit 1
    fi
    echo "goal: the lock-down costs at most $goal_ms ms a start: met"
fi
