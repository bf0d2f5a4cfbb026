#!/usr/bin/env bash
# What Copy costs the editor: `--png` (decode, then a PNG and a bitmap) on
# pictures of the sizes results come in, as the window starts it (minimal
# environment, locked down), off the event thread. Prints wall time, the
# editor's peak memory and the bytes the window then holds for the
# clipboard, best of RUNS (default 3).
#
# usage: bench/clipboard.sh [build-dir]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-./build}" && pwd)
runs=${RUNS:-3}
source "$here/common.sh"
editor="$build/bin/pixcinch-editor"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '| picture | pixels | seconds | editor peak MiB | JPEG bytes | PNG bytes | bitmap bytes |\n'
printf '|---|---:|---:|---:|---:|---:|---:|\n'
for name in canon-1920x1280-q98.jpg olympus-2560x1600-444-q75.jpg \
    phone-4000x3000-orient3.jpg photo-5312x2988-prog-q85.jpg; do
    picture="$PHOTOS/$name"
    [[ -f $picture ]] || continue
    best=""
    peak=""
    for ((r = 0; r < runs; r++)); do
        rm -f "$work/clipboard.png" "$work/clipboard.dib"
        out=$( { /usr/bin/time -f '%e %M' env -i LC_ALL=C "$editor" --png "$picture" "$work" >/dev/null; } 2>&1 | tail -1)
        read -r seconds kib <<<"$out"
        if [[ -z $best ]] || awk "BEGIN{exit !($seconds < $best)}"; then best=$seconds; peak=$kib; fi
    done
    pixels=$(identify -format '%wx%h' "$picture")
    printf '| %s | %s | %s | %d | %d | %d | %d |\n' "$name" "$pixels" "$best" $((peak / 1024)) \
        "$(stat -c %s "$picture")" "$(stat -c %s "$work/clipboard.png")" "$(stat -c %s "$work/clipboard.dib")"
done
