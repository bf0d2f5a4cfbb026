#!/usr/bin/env bash
# How long the main window's thread is held while a picture is measured:
# the real window on Qt's offscreen platform opens a 20-megapixel progressive
# photo, a 72-megapixel one and the 16-megapixel progressive fixture RUNS times; a timer ticking
# every millisecond on the window's thread finds the longest stretch it could
# not answer. Columns: the median and worst of those stretches, and the median
# time until the width showed. With BEFORE=<another build folder> (a build of
# an older commit) both builds are measured on the same pictures, one row each.
# It exits non-zero when the median stretch of the build under test is over
# 100 ms (the worst is shown, not judged: a loaded machine can take the
# thread away from any program now and then), and, with BEFORE, when a
# picture shows more than 15 ms later (median) than in the older build.
#
# usage: bench/window.sh [build-dir]   (default ./build)
# Needs: the built libraries and editor, jpegtran, g++, pkg-config and Qt's
# development files.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
runs=${RUNS:-7}
goal_ms=100
later_goal_ms=15
source "$here/common.sh"
need jpegtran identify g++ pkg-config bc

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tool against one build's own sources and libraries, beside its editor.
make_tool() {
    local tree=$1 out=$2 source
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$tree/CMakeCache.txt")
    [[ -x $tree/bin/pixcinch-editor ]] || { echo "no editor in $tree/bin (build it first)" >&2; exit 1; }
    mkdir -p "$out"
    # shellcheck disable=SC2046
    g++ -O2 -std=c++20 -fPIC -I "$source/src" $(pkg-config --cflags Qt6Widgets) \
        -o "$out/window_stall" "$here/tools/window_stall.cpp" \
        -Wl,--start-group $(find "$tree/src" -name '*.a') -Wl,--end-group \
        $(pkg-config --libs Qt6Widgets) -ljpeg -lpthread
    ln -s "$tree/bin/pixcinch-editor" "$out/pixcinch-editor"
}

make_20mp "$work/20mp.jpg"
jpegtran -copy none -progressive "$work/20mp.jpg" > "$work/20mp-progressive.jpg"
make_phone_tiles "$work/72mp.jpg" 3 2
jpegtran -copy none -progressive "$work/72mp.jpg" > "$work/72mp-progressive.jpg"
pictures=("$work/20mp-progressive.jpg" "$work/72mp-progressive.jpg"
    "$PHOTOS/photo-5312x2988-prog-q85.jpg" "$PHOTOS/canon-1920x1280-q98.jpg")

builds=("$build")
[[ -n ${BEFORE:-} ]] && builds=("$(cd "$BEFORE" && pwd)" "${builds[@]}")
for ((b = 0; b < ${#builds[@]}; b++)); do
    make_tool "${builds[b]}" "$work/tool$b"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

failed=0
later=0
before_shown=0
printf '%-28s %-8s %-10s %12s %12s %14s\n' picture build commit 'held median' 'held worst' 'shown median'
for picture in "${pictures[@]}"; do
    for ((b = 0; b < ${#builds[@]}; b++)); do
        tree=${builds[b]}
        commit=$(git -C "$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$tree/CMakeCache.txt")" \
            rev-parse --short HEAD 2>/dev/null || echo '?')
        label=$([[ $tree == "$build" ]] && echo tested || echo before)
        # Settings and the work folder of the run's own, so nothing of the
        # user's is read or touched.
        mkdir -p "$work/home$b"
        XDG_CONFIG_HOME=$work/home$b TMP=$work/home$b QT_QPA_PLATFORM=offscreen \
            "$work/tool$b/window_stall" "$picture" "$runs" > "$work/times" 2>"$work/errors" ||
            { cat "$work/errors" >&2; exit 1; }
        held=$(cut -d' ' -f1 "$work/times" | median)
        worst=$(cut -d' ' -f1 "$work/times" | sort -n | tail -1)
        shown=$(cut -d' ' -f2 "$work/times" | median)
        printf '%-28s %-8s %-10s %9.0f ms %9.0f ms %11.0f ms\n' "$(basename "$picture" .jpg)" \
            "$label" "$commit" "$held" "$worst" "$shown"
        if [[ $label == tested ]] && (($(echo "$held > $goal_ms" | bc -l))); then failed=1; fi
        if [[ $label == before ]]; then before_shown=$shown; fi
        if [[ $label == tested && -n ${BEFORE:-} ]] &&
            (($(echo "$shown - $before_shown > $later_goal_ms" | bc -l))); then later=1; fi
    done
done
echo
if ((failed)); then
    echo "goal: the window is held at most $goal_ms ms (median) while a picture is measured: MISSED"
    exit 1
fi
echo "goal: the window is held at most $goal_ms ms (median) while a picture is measured: met"
if [[ -n ${BEFORE:-} ]]; then
    if ((later)); then
        echo "goal: a picture shows at most $later_goal_ms ms (median) later than before: MISSED"
        exit 1
    fi
    echo "goal: a picture shows at most $later_goal_ms ms (median) later than before: met"
fi
