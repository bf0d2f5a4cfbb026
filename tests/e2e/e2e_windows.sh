#!/usr/bin/env bash
# The Windows program as its zip ships it, unpacked and run under Wine in its
# own Wine prefix, driven by real keys: Select File picks a photo through the
# common open dialog, the run leaves a work file of the right size, Save As
# keeps it under a new name; a PNG is saved as the JPEG Save As offers beside
# it; Help > Instructions finds the manual, and
# File > Exit ends the program. Set E2E_SHOTS to a folder to keep
# screenshots.
#   e2e_windows.sh <pixcinch-VERSION-windows-x64.zip> <repository>

here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_zip.sh" "$@"

pictures="$E2E_TMP/pictures"
mkdir -p "$pictures/out"
cp "$photos/canon-1920x1280-q98.jpg" "$pictures/first.jpg"

# wait_glob PATTERN SECONDS: the first path matching the pattern.
wait_glob() {
    local found
    for _ in $(seq $(($2 * 10))); do
        found=$(compgen -G "$1" | head -n1 || true)
        if [ -n "$found" ]; then echo "$found"; return 0; fi
        sleep 0.1
    done
    return 1
}

# Whether an editor of this run's Wine prefix is still running.
editor_running() {
    local pid
    for pid in $(pgrep -f 'pixcinch-editor\.exe' || true); do
        grep -qz "^WINEPREFIX=$E2E_TMP/" "/proc/$pid/environ" 2>/dev/null && return 0
    done
    return 1
}

# The program in a Wine prefix of its own under this run's folder, removed
# when the program ends.
TMPDIR="$E2E_TMP" "$repository/scripts/wine-run.sh" "$E2E_BIN/pixcinch.exe" &
program=$!
E2E_PIDS+=($program)

# A fresh prefix takes a while to set up before the first window shows.
started=$SECONDS
main=$(wait_window Pixcinch 180) || fail "the main window did not appear"
echo "the main window appeared after $((SECONDS - started)) s"
shot 01-started

keys "$main" alt+s
wait_window Open 30 >/dev/null || fail "the open dialog did not appear"
sleep 0.5
type_text "$(windows_path "$pictures/first.jpg")"
xdotool key Return
wait_gone Open 10 || fail "the open dialog did not close"

# The run: sixteen steps a second apart, then the New Size column.
work=$(wait_glob "$E2E_TMP/pixcinch-wine.*/drive_c/users/*/Temp/pixcinch-*/copy-*/smaller.jpg" 60) ||
    fail "the run left no work file"
# The New Size column fills two seconds after the editor quits.
for _ in $(seq 300); do editor_running || break; sleep 0.1; done
! editor_running || fail "the editor did not quit"
sleep 4
[ "$(pixel_size "$work")" = 960x640 ] || fail "the work file is $(pixel_size "$work"), not 960x640"
shot 02-shrunk

keys "$main" alt+a
wait_window "Save As" 30 >/dev/null || fail "the save dialog did not appear"
sleep 0.5
type_text "$(windows_path "$pictures/out/small.jpg")"
xdotool key Return
wait_gone "Save As" 10 || fail "the save dialog did not close"
wait_file "$pictures/out/small.jpg" 10 || fail "nothing was saved"
[ "$(pixel_size "$pictures/out/small.jpg")" = 960x640 ] || fail "the saved picture is not 960x640"
[ ! -e "$work" ] || fail "the work file stayed after saving"
cmp -s "$photos/canon-1920x1280-q98.jpg" "$pictures/first.jpg" || fail "the original picture changed"
shot 03-saved

# A screenshot: shrunk into a JPEG work file, and Save As offers the PNG's
# name with .jpg in its own folder, which Return takes.
cp "$repository/tests/data/png-webp/plain.png" "$pictures/screenshot.png"
keys "$main" alt+s
wait_window Open 30 >/dev/null || fail "the open dialog did not appear for the PNG"
sleep 0.5
type_text "$(windows_path "$pictures/screenshot.png")"
xdotool key Return
wait_gone Open 10 || fail "the open dialog did not close for the PNG"
work=$(wait_glob "$E2E_TMP/pixcinch-wine.*/drive_c/users/*/Temp/pixcinch-*/copy-*/smaller.jpg" 60) ||
    fail "the PNG's run left no work file"
for _ in $(seq 300); do editor_running || break; sleep 0.1; done
! editor_running || fail "the editor did not quit after the PNG"
sleep 4
[ "$(pixel_size "$work")" = 32x24 ] || fail "the PNG's work file is $(pixel_size "$work"), not 32x24"
keys "$main" alt+a
wait_window "Save As" 30 >/dev/null || fail "the save dialog did not appear for the PNG"
sleep 0.5
shot 04-save-png
xdotool key Return
wait_gone "Save As" 10 || fail "the save dialog did not close for the PNG"
wait_file "$pictures/screenshot.jpg" 10 || fail "Save As did not offer screenshot.jpg: $(ls "$pictures")"
[ "$(head -c 2 "$pictures/screenshot.jpg" | od -An -tx1 | tr -d ' ')" = "ffd8" ] || fail "screenshot.jpg is no JPEG"
[ "$(pixel_size "$pictures/screenshot.jpg")" = 32x24 ] || fail "screenshot.jpg is not 32x24"
cmp -s "$repository/tests/data/png-webp/plain.png" "$pictures/screenshot.png" || fail "the PNG changed"

# The manual beside the program is found: no message about it comes first.
keys "$main" alt+h
sleep 0.5
xdotool key Return
wait_window Instructions 15 >/dev/null || fail "the Instructions window did not appear"
shot 05-instructions
xdotool key Escape
wait_gone Instructions 10 || fail "Escape did not close the Instructions window"

# File > Exit, the menu's last item.
exit_through_file_menu "$main" "$program"
echo "1 passed, 0 failed"
