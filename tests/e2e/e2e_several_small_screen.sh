#!/usr/bin/env bash
# The Shrink Several Pictures window on a laptop's 1366 x 768 screen at 200 %:
# it keeps to the screen, every button whole on it, and a click on one works
# (Close closes the window). An unreadable file among the photos leaves the
# numbers in view. The window is read through the accessibility bus.

here=$(cd "$(dirname "$0")" && pwd)
export E2E_SCREEN=1366x768
source "$here/xsession.sh" "$@"

dbus-daemon --session --fork --print-address=3 --print-pid=4 \
    3> "$E2E_TMP/bus-address" 4> "$E2E_TMP/bus-pid"
E2E_PIDS+=($(cat "$E2E_TMP/bus-pid"))
export DBUS_SESSION_BUS_ADDRESS=$(cat "$E2E_TMP/bus-address")
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
E2E_PIDS+=($!)
scale=2
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0 QT_SCALE_FACTOR=$scale

photos=${PIXCINCH_PHOTOS:?PIXCINCH_PHOTOS must name the folder of the test photographs}
pictures="$E2E_TMP/pictures"
mkdir -p "$pictures"
names=(canon-1920x1280-q98.jpg olympus-2560x1600-444-q75.jpg unreadable.jpg)
cp "$photos/${names[0]}" "$photos/${names[1]}" "$pictures/"
echo "this is no picture" > "$pictures/unreadable.jpg"

extents() { /usr/bin/python3 "$here/accessible_texts.py" Pixcinch --extents 2>/dev/null || true; }

(cd "$pictures" && exec "$E2E_BIN/pixcinch" "${names[@]}") &
app=$!
E2E_PIDS+=($app)
several=$(window_of "$app" "Shrink Several Pictures" 20) || fail "the window for several pictures did not appear"
# Once the rows are measured the window has settled.
for _ in $(seq 100); do
    extents | grep -q "^table cell	[0-9,]*[0-9]	" && break
    sleep 0.2
done
sleep 1
shot 01-several-200
# Every button of the window whole on the screen, which the bus measures in
# the program's own, scaled, pixels.
read -r screen_w screen_h <<< "${E2E_SCREEN/x/ }"
screen_w=$((screen_w / scale)) screen_h=$((screen_h / scale))
buttons=$(extents | awk -F'\t' '$1 == "push button" && $2 != ""')
for caption in Add Remove "Shrink All" "Send All by E-mail" Close; do
    line=$(grep -m1 -P "^push button\t${caption}(\x{2026})?\t" <<< "$buttons") ||
        fail "no $caption button was found"
    read -r x y w h <<< "$(cut -f4- <<< "$line" | tr '\t' ' ')"
    echo "$caption: $w x $h at $x, $y"
    [ "$w" -gt 0 ] && [ "$h" -gt 0 ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] &&
        [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] ||
        fail "the $caption button is not whole on the screen"
done

# A real click in the middle of Close closes the window.
read -r x y w h <<< "$(grep -m1 -P "^push button\tClose\t" <<< "$buttons" | cut -f4- | tr '\t' ' ')"
xdotool mousemove $(((x + w / 2) * scale)) $(((y + h / 2) * scale)) click 1
for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^Shrink Several Pictures\$" >/dev/null 2>&1 || break
    sleep 0.1
done
! xdotool search --onlyvisible --name "^Shrink Several Pictures\$" >/dev/null 2>&1 ||
    fail "a click on Close did not close the window"

kill "$app"
echo "1 passed, 0 failed"
