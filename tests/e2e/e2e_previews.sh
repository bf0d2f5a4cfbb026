#!/usr/bin/env bash
# The previews, as a screen reader finds them and as they show: the picture
# opened from the command line appears beside its numbers, named by what it
# is, and after the run the shrunk picture, decoded by the editor from the
# work file; each box holds a picture, not one flat colour.

here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh" "$@"

# A session bus and the accessibility bus the program reports to.
dbus-daemon --session --fork --print-address=3 --print-pid=4 \
    3> "$E2E_TMP/bus-address" 4> "$E2E_TMP/bus-pid"
E2E_PIDS+=($(cat "$E2E_TMP/bus-pid"))
export DBUS_SESSION_BUS_ADDRESS=$(cat "$E2E_TMP/bus-address")
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
E2E_PIDS+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0

photo="$E2E_TMP/pictures/holiday.jpg"
mkdir -p "$(dirname "$photo")"
cp "$PIXCINCH_PHOTOS/canon-1920x1280-q98.jpg" "$photo"

E2E_TEXT_OPTIONS=--extents
# painted LINE: whether the box of an accessible line holds more than one colour.
painted() {
    local x y w h spread
    IFS=$'\t' read -r _ _ _ x y w h <<< "$1"
    [ "${w:-0}" -gt 8 ] && [ "${h:-0}" -gt 8 ] || return 1
    import -window root -crop "$((w - 4))x$((h - 4))+$((x + 2))+$((y + 2))" "$E2E_TMP/box.png"
    spread=$(convert "$E2E_TMP/box.png" -colorspace Gray -format '%[fx:standard_deviation*1000]' info:)
    [ "${spread%.*}" -gt 5 ]
}

"$E2E_BIN/pixcinch" "$photo" &
app=$!
E2E_PIDS+=($app)
main=$(wait_window Pixcinch 15) || fail "the main window did not appear"
wait_text "^push button	&?Select File" 20 >/dev/null || fail "the window is not on the accessibility bus"

original=$(wait_text "^image	holiday\.jpg as it is, 1920 × 1280	" 30) ||
    fail "no preview of the picture: $(texts | grep -E '^image' | tr '\t' ' ')"
painted "$original" || fail "the picture's preview shows no picture"

result=$(wait_text "^image	the shrunk picture, 960 × 640	" 60) ||
    fail "no preview of the shrunk picture: $(texts | grep -E '^image' | tr '\t' ' ')"
painted "$result" || fail "the shrunk picture's preview shows no picture"
shot previews

kill "$app"
echo "1 passed, 0 failed"
