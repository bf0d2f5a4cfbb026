#!/usr/bin/env bash
# Pictures as phones and the web make them, in the real program: a HEIC
# turned by its rotation property, a PNG with transparent areas, a WebP and an
# AVIF, each named on the command line, are shrunk by a run of the real editor into
# an upright JPEG work file, and Save As offers the picture's name with .jpg.
# Set E2E_SHOTS to a folder to keep screenshots.

here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh" "$@"

data=${PIXCINCH_DATA:?PIXCINCH_DATA must name the folder of the test pictures}
pictures="$E2E_TMP/pictures"
mkdir -p "$pictures"
cp "$data/heif/irot-90.heic" "$pictures/IMG_0001.HEIC"
cp "$data/png-webp/alpha.png" "$pictures/screenshot.png"
cp "$data/png-webp/lossy.webp" "$pictures/from the web.webp"
cp "$data/heif/plain.avif" "$pictures/banner.avif"

# run PICTURE SIZE: the program started on the picture leaves a JPEG work
# file of that size, and Save As suggests the picture's name with .jpg.
run() {
    "$E2E_BIN/pixcinch" "$1" &
    local pid=$!
    E2E_PIDS+=("$pid")
    local main work
    main=$(window_of "$pid" Pixcinch 15) || fail "no window for $1"
    work=$(work_file "$pid") || fail "no work folder for $1"
    wait_file "$work" 40 || fail "the run of $1 left no work file"
    # The file is saved at step 14 of 17; the run ends, and the New Size
    # column is filled, about four seconds later.
    sleep 7
    [ "$(head -c 2 "$work" | od -An -tx1 | tr -d ' ')" = "ffd8" ] || fail "$work is no JPEG"
    [ "$(pixel_size "$work")" = "$2" ] || fail "$1 gave $(pixel_size "$work"), not $2"
    shot "$(basename "$1")"
    keys "$main" alt+a
    window_of "$pid" "Save As" >/dev/null || { shot "no-save-dialog"; fail "the save dialog did not appear for $1"; }
    local wanted="${1%.*}.jpg"
    type_text "$wanted"
    xdotool key Return
    wait_gone "Save As" || fail "the save dialog did not close"
    wait_file "$wanted" 10 || fail "nothing was saved as $wanted"
    [ -f "$1" ] || fail "$1 is gone"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# At the default 50 %: the HEIC's 96 x 64 coded picture is 64 x 96 upright.
run "$pictures/IMG_0001.HEIC" 32x48
run "$pictures/screenshot.png" 4x2
run "$pictures/from the web.webp" 4x4
run "$pictures/banner.avif" 48x32
echo "e2e_formats: every format shrank into an upright JPEG"
