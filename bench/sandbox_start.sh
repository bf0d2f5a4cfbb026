#!/usr/bin/env bash
# What the editor's namespaces and private root add to each start: the
# editor started RUNS times (default 201) as the window starts it for a run
# (--session PICTURE FOLDER, standard input at its end at once, so the start,
# the lock-down and the exit alone) and for a size report (--measure on a
# 150x103 photo), taking turns with the editor of BEFORE (a build folder or
# an editor program of an older commit, without the namespaces; required),
# process start to exit, wall time in microseconds, median and mean. Prints
# the layers of both first, so the table says what was compared.
#
# usage: BEFORE=<build folder or editor> bench/sandbox_start.sh [build-dir]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
runs=${RUNS:-201}
source "$here/common.sh"
[[ -n ${BEFORE:-} ]] || { echo "BEFORE=<build folder or editor of an older commit> is needed" >&2; exit 2; }
program() { [[ -d $1 ]] && echo "$1/bin/pixcinch-editor" || echo "$1"; }
editors=("$(program "$BEFORE")" "$(program "$build")")
labels=(before tested)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
picture="$PHOTOS/cmyk-150x103-adobe.jpg"
mkdir "$work/folder"

for ((e = 0; e < 2; e++)); do
    echo "${labels[e]}: ${editors[e]}"
    env -i LC_ALL=C "${editors[e]}" --sandbox-report | sed 's/^/  /'
done
echo

# One start to exit, in microseconds.
once() {
    local start=${EPOCHREALTIME/./}
    env -i LC_ALL=C "$@" </dev/null >/dev/null 2>&1 || true
    echo $((${EPOCHREALTIME/./} - start))
}
stats() { sort -n | awk '{ v[NR] = $1; s += $1 } END { printf "%.2f %.2f\n", v[int((NR + 1) / 2)] / 1000, s / NR / 1000 }'; }

printf '%-10s %12s %12s %12s %12s %14s\n' start 'before med' 'tested med' 'before mean' 'tested mean' 'added (med)'
for mode in session measure; do
    rm -f "$work"/times*
    for ((r = 0; r < runs; r++)); do
        for ((e = 0; e < 2; e++)); do
            if [[ $mode == session ]]; then
                once "${editors[e]}" --session "$picture" "$work/folder" >> "$work/times$e"
            else
                once "${editors[e]}" --measure "$picture" >> "$work/times$e"
            fi
        done
    done
    read -r med0 mean0 < <(stats < "$work/times0")
    read -r med1 mean1 < <(stats < "$work/times1")
    printf '%-10s %9s ms %9s ms %9s ms %9s ms %11s ms\n' "--$mode" "$med0" "$med1" "$mean0" "$mean1" \
        "$(echo "$med1 - $med0" | bc)"
done
