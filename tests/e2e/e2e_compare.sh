#!/usr/bin/env bash
# The Compare window, driven by real keys and read as a screen reader reads
# it: opened with Ctrl+K over a chosen photo, its zoom and what it shows
# change with +, 1, F and Space, it follows the main window's slider to the
# new prediction, and Escape closes it. Throughout, the window program has
# mapped none of the toolkit's image-format plugins, after a photo dropped on
# it, one picked in the open dialog and a comparison: every picture it shows
# was decoded by the editor.

here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh" "$@"
drag_source=${2:?usage: $0 <directory holding pixcinch> <drag source>}

# A session bus and the accessibility bus the program reports to.
dbus-daemon --session --fork --print-address=3 --print-pid=4 \
    3> "$E2E_TMP/bus-address" 4> "$E2E_TMP/bus-pid"
E2E_PIDS+=($(cat "$E2E_TMP/bus-pid"))
export DBUS_SESSION_BUS_ADDRESS=$(cat "$E2E_TMP/bus-address")
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
E2E_PIDS+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0

mkdir -p "$E2E_TMP/pictures"
dropped="$E2E_TMP/pictures/dropped.jpg"
picked="$E2E_TMP/pictures/picked.jpg"
cp "$PIXCINCH_PHOTOS/canon-1920x1280-q98.jpg" "$dropped"
cp "$PIXCINCH_PHOTOS/canon-1920x1280-q98.jpg" "$picked"

E2E_TEXT_OPTIONS=--extents
# expect PATTERN WHAT [SECONDS]: fails, showing the labels, unless PATTERN appears.
expect() {
    wait_text "$1" "${3:-10}" >/dev/null ||
        fail "$2; the labels: $(texts | grep -E '^label' | cut -f2 | tr '\n' '|')"
}
# no_image_plugins WHEN: the window program has mapped no image-format plugin.
no_image_plugins() {
    local maps
    maps=$(cat "/proc/$app/maps") || fail "cannot read the window program's maps $1"
    # The right process, read whole: it has the toolkit itself mapped.
    grep -q libQt6Gui <<< "$maps" || fail "the maps read $1 hold no toolkit library"
    if grep -q /imageformats/ <<< "$maps"; then
        fail "the window program mapped image-format plugins $1:" \
            "$(grep /imageformats/ <<< "$maps" | awk '{ print $6 }' | sort -u | tr '\n' ' ')"
    fi
}

# drop FILE: drags FILE from a file manager's window onto the main window,
# with the mouse.
drop() {
    local from fx fy x y
    "$drag_source" "$1" &
    E2E_PIDS+=($!)
    from=$(wait_window "Drag source" 10) || fail "the drag source did not appear"
    xdotool windowmove --sync "$from" 0 0
    eval "$(xdotool getwindowgeometry --shell "$from")"
    fx=$((X + WIDTH / 2)) fy=$((Y + HEIGHT / 2))
    eval "$(xdotool getwindowgeometry --shell "$main")"
    x=$((X + WIDTH / 2)) y=$((Y + HEIGHT / 2))
    xdotool mousemove --sync "$fx" "$fy" mousedown 1
    sleep 0.5
    for step in 1 2 3 4 5 6; do
        xdotool mousemove --sync $((fx + (x - fx) * step / 6)) $((fy + (y - fy) * step / 6))
        sleep 0.2
    done
    xdotool mouseup 1
}

"$E2E_BIN/pixcinch" &
app=$!
E2E_PIDS+=($app)
main=$(wait_window Pixcinch 15) || fail "the main window did not appear"
work=$(work_file "$app") || fail "the program holds no work folder of its own"
wait_text "^push button	&?Select File" 20 >/dev/null || fail "the window is not on the accessibility bus"
drop "$dropped"
expect "^image	dropped\.jpg as it is, 1920 × 1280	" "no preview of the dropped photo" 30
expect "^image	the shrunk picture, 960 × 640	" "no preview of the dropped photo's result" 60
no_image_plugins "after a drop"

# Picked in the open dialog, whose file list may want to show pictures too.
keys "$main" alt+s
wait_window Open >/dev/null || fail "the open dialog did not appear"
type_text "$picked"
xdotool key Return
wait_gone Open || fail "the open dialog did not close"
expect "^image	picked\.jpg as it is, 1920 × 1280	" "no preview of the picked photo" 30
expect "A run at 50% gives:" "no prediction after picking the photo" 30
wait_file "$work" 30 || fail "the first run left no work file"
no_image_plugins "after picking a photo"

# The slider takes the focus, so that it has it again when the main window
# is back in front.
keys "$main" Tab
keys "$main" ctrl+k
compare=$(window_of "$app" Compare 10) || fail "Ctrl+K opened no Compare window"
expect "^label	Result at 50%: [0-9,]+ bytes \((predicted|after Resize)\)	" \
    "the Compare window names no result at 50%" 30
expect "^label	Fit \([0-9]+%\)	" "the Compare window does not open fitted"
expect "^label	Left: the original\. Right: the result\.	" "the Compare window does not open split"

keys "$compare" 1
expect "^label	100%	" "1 did not show the result at 100%"
keys "$compare" plus
expect "^label	200%	" "+ did not zoom in from 100%"
keys "$compare" minus
expect "^label	100%	" "- did not zoom back out to 100%"
keys "$compare" f
expect "^label	Fit \([0-9]+%\)	" "F did not fit the pictures"
keys "$compare" space
expect "^label	The whole view: the original\.	" "Space did not show the original alone"
keys "$compare" space
expect "^label	The whole view: the result\.	" "a second Space did not show the result alone"
shot compare
no_image_plugins "while comparing"

# The Compare window follows the slider to its prediction.
keys "$main" Left Left Left Left Left
expect "^label	45%	" "the slider did not reach 45%"
expect "^label	Result at 45%: [0-9,]+ bytes \(predicted\)	" \
    "the Compare window did not follow the slider to 45%" 30

keys "$compare" Escape
wait_gone Compare 5 || fail "Escape did not close the Compare window"
no_image_plugins "after comparing"

kill "$app"
echo "1 passed, 0 failed"
