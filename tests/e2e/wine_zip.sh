# Sourced by the end-to-end tests of the Windows program: the X session, the
# zip unpacked as a user would unpack it ($E2E_BIN holds pixcinch.exe), and
# how a path reads inside Wine.
#   source wine_zip.sh <pixcinch-VERSION-windows-x64.zip> <repository>

zip=${1:?usage: $0 <pixcinch-VERSION-windows-x64.zip> <repository>}
repository=${2:?usage: $0 <pixcinch-VERSION-windows-x64.zip> <repository>}
source "$here/xsession.sh" "$zip"

mkdir -p "$E2E_TMP/unpacked"
(cd "$E2E_TMP/unpacked" && cmake -E tar xf "$zip") || fail "$zip cannot be unpacked"
E2E_BIN=$(compgen -G "$E2E_TMP/unpacked/pixcinch-*-windows-x64" | head -n1)
[ -f "$E2E_BIN/pixcinch.exe" ] || fail "the zip holds no pixcinch.exe"

photos=${PIXCINCH_PHOTOS:?PIXCINCH_PHOTOS must name the folder of the test photographs}

# How a path reads inside Wine, whose drive Z: is the root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# exit_through_file_menu WINDOW PID: File > Exit, the menu's last item, ends
# the program, and it ends well.
exit_through_file_menu() {
    keys "$1" alt+f
    sleep 0.5
    xdotool key Up Return
    for _ in $(seq 200); do
        kill -0 "$2" 2>/dev/null || break
        sleep 0.1
    done
    ! kill -0 "$2" 2>/dev/null || fail "the program did not end after File > Exit"
    wait "$2" || fail "the program ended with status $?"
}
