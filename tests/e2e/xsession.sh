# Shared by the end-to-end scripts: a private X server with a window manager,
# a private home, and small helpers around xdotool. Source it.

set -euo pipefail

E2E_BIN=${1:?usage: $0 <directory holding pixcinch>}
E2E_TMP=$(mktemp -d)
E2E_PIDS=()

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

E2E_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# texts [OPTIONS]: every accessible line of Pixcinch's windows, through
# Debian's own Python, the one python3-gi is built for.
texts() { /usr/bin/python3 "$E2E_HERE/accessible_texts.py" Pixcinch "$@" 2>/dev/null || true; }
# wait_text PATTERN [SECONDS]: the first accessible line matching PATTERN;
# E2E_TEXT_OPTIONS, when set, are handed to texts.
wait_text() {
    local line
    for _ in $(seq $((${2:-20} * 5))); do
        # shellcheck disable=SC2086 # the options are words
        line=$(texts ${E2E_TEXT_OPTIONS:-} | grep -m1 -E "$1" || true)
        if [ -n "$line" ]; then echo "$line"; return 0; fi
        sleep 0.2
    done
    return 1
}

fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_SHOTS:-}" ]; then shot "failure" || true; fi
    exit 1
}

# A private display (E2E_SCREEN, 1024x768 unless set); -displayfd picks a free number.
exec 5> "$E2E_TMP/display"
Xvfb -displayfd 5 -screen 0 "${E2E_SCREEN:-1024x768}x24" -nolisten tcp >/dev/null 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 50); do [ -s "$E2E_TMP/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$E2E_TMP/display")"
openbox >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 1

export HOME="$E2E_TMP/home" XDG_CONFIG_HOME="$E2E_TMP/home/.config" XDG_RUNTIME_DIR="$E2E_TMP/run"
export TMP="$E2E_TMP/tmp"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMP"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# wait_window NAME [SECONDS]: the id of the first visible window called NAME.
wait_window() {
    local id
    for _ in $(seq $((${2:-10} * 10))); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    return 1
}

# window_of PID NAME [SECONDS]: the id of the first visible window called
# NAME that the process PID shows.
window_of() {
    local id
    for _ in $(seq $((${3:-10} * 10))); do
        id=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    return 1
}

# work_file PID: the work file of the running copy PID, found through the
# lock it holds in its own work folder.
work_file() {
    local fd target
    for _ in $(seq 50); do
        for fd in /proc/"$1"/fd/*; do
            target=$(readlink "$fd" 2>/dev/null) || continue
            case $target in
                "$TMP"/pixcinch-*/copy-*/lock) echo "${target%/lock}/smaller.jpg"; return 0 ;;
            esac
        done
        sleep 0.1
    done
    return 1
}

# wait_gone NAME [SECONDS]
wait_gone() {
    for _ in $(seq $((${2:-10} * 10))); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# keys WINDOW KEY...: activates the window, then presses the keys.
keys() {
    local window=$1
    shift
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    sleep 0.3
    xdotool key --delay 150 "$@"
}

# type_text TEXT: types into whatever has the focus.
type_text() { xdotool type --delay 15 -- "$1"; }

# wait_file PATH [SECONDS]
wait_file() {
    for _ in $(seq $((${2:-10} * 10))); do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

shot() {
    [ -n "${E2E_SHOTS:-}" ] || return 0
    mkdir -p "$E2E_SHOTS"
    import -window root "$E2E_SHOTS/$1.png"
}

pixel_size() { identify -format '%wx%h' "$1"; }
