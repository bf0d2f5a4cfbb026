#!/usr/bin/env bash
# The predicted result, read as a screen reader reads it: choose a photograph,
# move the slider with the keyboard, wait for the prediction beside it, then
# run Resize at that percentage and compare the prediction with the picture
# the run saved.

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

photo="$E2E_TMP/pictures/photo.jpg"
mkdir -p "$(dirname "$photo")"
cp "$PIXCINCH_PHOTOS/canon-1920x1280-q98.jpg" "$photo"

E2E_TEXT_OPTIONS=--extents
# The text of the label described as $1.
described() { texts | awk -F'\t' -v d="$1" '$3 == d { print $2; exit }'; }

"$E2E_BIN/pixcinch" &
app=$!
E2E_PIDS+=($app)
main=$(wait_window Pixcinch 15) || fail "the main window did not appear"
work=$(work_file "$app") || fail "the program holds no work folder of its own"
wait_text "^push button	&?Select File" 20 >/dev/null || fail "the window is not on the accessibility bus"

keys "$main" alt+s
wait_window Open >/dev/null || fail "the open dialog did not appear"
type_text "$photo"
xdotool key Return
wait_gone Open || fail "the open dialog did not close"
wait_text "A run at 50% gives:" 30 >/dev/null || fail "no prediction after choosing the photo"

# Tab from Select File to the slider, then ten steps down to 40 %.
wait_file "$work" 30 || fail "the first run left no work file"
sleep 6
keys "$main" Tab
for _ in $(seq 10); do xdotool key Left; done
wait_text "^label	40%	" 5 >/dev/null || fail "the slider did not reach 40%"
wait_text "A run at 40% gives:" 30 >/dev/null || fail "no prediction at 40%"
shot prediction
width=$(described "Predicted width")
height=$(described "Predicted height")
bytes=$(described "Predicted file size" | tr -cd 0-9)
[ "$width" = 768 ] && [ "$height" = 512 ] || fail "predicted ${width}x${height}, not 768x512"

# The run at that percentage saves exactly what was predicted.
keys "$main" alt+r
wait_text "^label	Done:" 40 >/dev/null || fail "the Resize run did not end"
[ "$(pixel_size "$work")" = "${width}x${height}" ] || fail "the run gave $(pixel_size "$work")"
[ "$(stat -c %s "$work")" = "$bytes" ] || fail "the run saved $(stat -c %s "$work") bytes, predicted $bytes"

kill "$app"
echo "1 passed, 0 failed"
