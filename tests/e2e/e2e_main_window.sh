#!/usr/bin/env bash
# The whole road of a typical picture, in the real program, with real keys:
# choose a photograph through the real file dialog, wait for the shrink run,
# save over the original answering Yes, decline to overwrite another photo
# (which changes nothing: the next run still shrinks the window's picture),
# cancel the open dialog, then leave through File > Exit. Set E2E_SHOTS to a folder to keep screenshots.

here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh" "$@"

photo="$E2E_TMP/pictures/holiday photo.jpg"
mkdir -p "$(dirname "$photo")"
if [ -f "${PIXCINCH_PHOTOS:-}/canon-1920x1280-q98.jpg" ]; then
    cp "$PIXCINCH_PHOTOS/canon-1920x1280-q98.jpg" "$photo"
else
    convert -size 1920x1280 plasma:fractal -quality 95 "$photo"
fi
other="$E2E_TMP/pictures/prog.jpg"
convert -size 1000x700 plasma:fractal -quality 90 "$other"
"$E2E_BIN/pixcinch" &
app=$!
E2E_PIDS+=($app)
main=$(wait_window Pixcinch 15) || fail "the main window did not appear"
work=$(work_file "$app") || fail "the program holds no work folder of its own"
shot 01-start

# Select File: the real open dialog, a path typed into it.
keys "$main" alt+s
dialog=$(wait_window Open) || fail "the open dialog did not appear"
type_text "$photo"
xdotool key Return
wait_gone Open || fail "the open dialog did not close"
wait_file "$work" 30 || fail "the shrink run left no work file"
sleep 6  # two more steps, then the New Size column fills two seconds after the editor quits
[ "$(pixel_size "$work")" = 960x640 ] || fail "work file is $(pixel_size "$work"), not 960x640"
shot 02-after-run
kill -0 "$app" || fail "the program ended during the run"

# Save As onto the original, answering Yes.
keys "$main" alt+a
wait_window "Save As" >/dev/null || fail "the save dialog did not appear"
type_text "$photo"
xdotool key Return
question=$(wait_window "Overwrite original") || fail "no overwrite question"
keys "$question" alt+y
wait_gone "Overwrite original" || fail "the question stayed"
sleep 1
[ "$(pixel_size "$photo")" = 960x640 ] || fail "the original was not replaced by the shrunk picture"
[ ! -e "$work" ] || fail "the work file is still there after saving"
shot 03-saved

# Resize the saved picture, then decline to overwrite another photo.
keys "$main" alt+r
wait_file "$work" 30 || fail "Resize left no work file"
sleep 6
[ "$(pixel_size "$work")" = 480x320 ] || fail "second run gave $(pixel_size "$work")"
keys "$main" alt+a
wait_window "Save As" >/dev/null || fail "the save dialog did not appear again"
type_text "$other"
xdotool key Return
question=$(wait_window "Overwrite original") || fail "no overwrite question the second time"
keys "$question" alt+n
for _ in $(seq 50); do
    [ "$(xdotool search --onlyvisible --name '^Pixcinch$' | wc -l)" -ge 2 ] && break
    sleep 0.1
done
[ "$(xdotool search --onlyvisible --name '^Pixcinch$' | wc -l)" -ge 2 ] || fail "no 'File not saved!' message"
shot 04-not-saved
xdotool key Return
sleep 0.5
[ "$(pixel_size "$other")" = 1000x700 ] || fail "declining changed the other photo"
[ -e "$work" ] || fail "declining lost the work file"

# Select File, then Cancel: carries on with the saved picture, not with the
# name that was declined.
keys "$main" alt+s
wait_window Open >/dev/null || fail "the open dialog did not appear"
xdotool key Escape
wait_gone Open || fail "the open dialog did not close on Escape"
sleep 1
[ ! -e "$work" ] || fail "the stale work file was not removed before the new run"
wait_file "$work" 30 || fail "Cancel did not start a run on the current picture"
sleep 6
[ "$(pixel_size "$work")" = 480x320 ] || fail "the run after Cancel gave $(pixel_size "$work")"

# File > Exit ends the program.
keys "$main" alt+f
sleep 0.5
xdotool key Up Return
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then fail "File > Exit did not end the program"; fi
wait "$app" || fail "the program ended with an error"
# A normal end takes the copy's work folder along.
left=$(compgen -G "$TMP/pixcinch-*/copy-*" || true)
[ -z "$left" ] || fail "the program left its work folder behind: $left"
echo "1 passed, 0 failed"
