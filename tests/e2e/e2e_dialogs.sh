#!/usr/bin/env bash
# The three secondary windows open from the real program's menus with their
# content, close again, and closing the main window by its border ends the
# program. Set E2E_SHOTS to a folder to keep screenshots.

here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh" "$@"

"$E2E_BIN/pixcinch" &
app=$!
E2E_PIDS+=($app)
main=$(wait_window Pixcinch 15) || fail "the main window did not appear"

# open_from_menu MENU-KEY DOWNS TITLE SHOT
open_from_menu() {
    keys "$main" "$1"
    sleep 0.5
    local i
    for ((i = 0; i < $2; i++)); do xdotool key Down; done
    xdotool key Return
    local window
    window=$(wait_window "$3") || fail "the window \"$3\" did not open"
    sleep 0.5
    shot "$4"
    keys "$window" Escape
    wait_gone "$3" || fail "the window \"$3\" did not close on Escape"
}

open_from_menu alt+c 0 Configure configure
open_from_menu alt+h 0 Instructions instructions
open_from_menu alt+h 1 "About Pixcinch" about

# No message box came up on the way: the manual was found beside the program.
[ "$(xdotool search --onlyvisible --name '^Pixcinch$' | wc -l)" -eq 1 ] || fail "an unexpected message box is open"

# Closing the window by its border ends the program.
keys "$main" alt+F4
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then fail "closing the main window did not end the program"; fi
wait "$app" || fail "the program ended with an error"
echo "1 passed, 0 failed"
