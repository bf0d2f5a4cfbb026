#!/usr/bin/env bash
# Runs the user can trust, in the real program with real keys: the slider
# moved in the middle of a run changes nothing in that run, and two copies
# running at once each shrink and save their own picture. Set E2E_SHOTS to a
# folder to keep screenshots.

here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh" "$@"

photos=${PIXCINCH_PHOTOS:?PIXCINCH_PHOTOS must name the folder of the test photographs}
pictures="$E2E_TMP/pictures"
mkdir -p "$pictures/out"
cp "$photos/canon-1920x1280-q98.jpg" "$pictures/first.jpg"
cp "$photos/olympus-2560x1600-444-q75.jpg" "$pictures/second.jpg"

# choose PID WINDOW PATH: Select File in that copy, the path typed into its dialog.
choose() {
    keys "$2" alt+s
    window_of "$1" Open >/dev/null || fail "the open dialog did not appear"
    type_text "$3"
    xdotool key Return
    wait_gone Open || fail "the open dialog did not close"
}

# save_as PID WINDOW PATH: Save As in that copy, to a path that is free.
save_as() {
    keys "$2" alt+a
    window_of "$1" "Save As" >/dev/null || fail "the save dialog did not appear"
    type_text "$3"
    xdotool key Return
    wait_gone "Save As" || fail "the save dialog did not close"
    wait_file "$3" 10 || fail "nothing was saved as $3"
}

# shrunk WORKFILE SIZE: waits for the run to leave a picture of that size.
shrunk() {
    wait_file "$1" 40 || fail "the run left no work file $1"
    sleep 3  # the New Size column fills two seconds after the editor quits
    [ "$(pixel_size "$1")" = "$2" ] || fail "$1 is $(pixel_size "$1"), not $2"
}

"$E2E_BIN/pixcinch" &
first=$!
E2E_PIDS+=($first)
main1=$(window_of "$first" Pixcinch 15) || fail "the first copy's window did not appear"
work1=$(work_file "$first") || fail "the first copy holds no work folder"

"$E2E_BIN/pixcinch" &
second=$!
E2E_PIDS+=($second)
main2=$(window_of "$second" Pixcinch 15) || fail "the second copy's window did not appear"
work2=$(work_file "$second") || fail "the second copy holds no work folder"
[ "$work1" != "$work2" ] || fail "both copies use $work1"

# Both copies shrink at the same time. The first one's slider goes from 50
# to 95 between the run's two percentage steps (about 7 and 9 seconds in).
choose "$first" "$main1" "$pictures/first.jpg"
started=$SECONDS
choose "$second" "$main2" "$pictures/second.jpg"
sleep $((started + 8 - SECONDS))

# The editor a real run started is locked down, and holds nothing of the
# user's session in its environment.
# Where it has namespaces, the one that parses is its child inside them, and
# the one the window started only waits: both are locked.
editor=$(pgrep -P "$first" -x pixcinch-editor) || fail "no editor runs for the first copy"
inner=$(pgrep -P "$editor" -x pixcinch-editor) || true
if [ -n "$inner" ]; then
    grep -q '^NSpid:.*[[:space:]]1$' "/proc/$inner/status" || fail "the editor inside is not in its own PID namespace"
elif ! "$E2E_BIN/pixcinch-editor" --sandbox-report | grep -q '^namespaces: off'; then
    fail "the editor parses outside its namespaces"
fi
for locked in "$editor" $inner; do
    grep -q '^Seccomp:[[:space:]]*2$' "/proc/$locked/status" || fail "an editor process runs without its system-call filter"
    grep -q '^NoNewPrivs:[[:space:]]*1$' "/proc/$locked/status" || fail "an editor process may gain privileges"
    grep -q '^CapEff:[[:space:]]*0*$' "/proc/$locked/status" || fail "an editor process holds capabilities"
done
! tr '\0' '\n' <"/proc/$editor/environ" | grep -qE '^(DISPLAY|DBUS_SESSION_BUS_ADDRESS|XAUTHORITY)=' ||
    fail "the editor was handed the display or the session bus"

keys "$main1" Tab End
shot 01-slider-moved
shrunk "$work1" 960x640
shrunk "$work2" 1280x800
shot 02-both-shrunk

# Each copy saves its own picture.
save_as "$first" "$main1" "$pictures/out/from-first.jpg"
save_as "$second" "$main2" "$pictures/out/from-second.jpg"
[ "$(pixel_size "$pictures/out/from-first.jpg")" = 960x640 ] || fail "the first copy saved another picture"
[ "$(pixel_size "$pictures/out/from-second.jpg")" = 1280x800 ] || fail "the second copy saved another picture"
[ ! -e "$work1" ] && [ ! -e "$work2" ] || fail "a work file stayed after saving"
shot 03-both-saved

# The moved slider counts from the next run on: 95 % of the saved picture.
keys "$main1" alt+r
shrunk "$work1" 912x608

# A copy that is killed leaves its folder behind; the next copy to start
# removes it, and leaves the folder of the copy still running alone.
kill -9 "$first"
wait "$first" 2>/dev/null || true
"$E2E_BIN/pixcinch" &
third=$!
E2E_PIDS+=($third)
window_of "$third" Pixcinch 15 >/dev/null || fail "the third copy's window did not appear"
work3=$(work_file "$third") || fail "the third copy holds no work folder"
[ ! -e "$(dirname "$work1")" ] || fail "the killed copy's work folder was left behind"
[ -d "$(dirname "$work2")" ] || fail "the running copy's work folder was removed"
[ "$work3" != "$work2" ] || fail "the third copy took the second one's work folder"
echo "1 passed, 0 failed"
