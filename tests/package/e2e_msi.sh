#!/usr/bin/env bash
# The Windows installer as a user and an administrator meet it, under Wine in
# a fresh prefix: a silent install for one user, its files, shortcuts,
# "Open with" keys and uninstall entry; the installed program started the way
# Open with starts it, with a photo's path, until its run leaves the work
# file; a later version installed over it; a silent removal that leaves only
# the user's settings; and the same install and removal for all users.
#
#   e2e_msi.sh <pixcinch-VERSION-windows-x64.msi> <later version's msi> <later version>

here=$(cd "$(dirname "$0")" && pwd)
usage="usage: $0 <msi> <later version's msi> <later version>"
msi=${1:?$usage}
later_msi=${2:?$usage}
later_version=${3:?$usage}
source "$here/../e2e/xsession.sh" "$(dirname "$msi")"

version=$(basename "$msi" | sed -n 's/^pixcinch-\(.*\)-windows-x64\.msi$/\1/p')
[ -n "$version" ] || fail "$msi is not named pixcinch-VERSION-windows-x64.msi"
photos=${PIXCINCH_PHOTOS:?PIXCINCH_PHOTOS must name the folder of the test photographs}

export WINEPREFIX="$E2E_TMP/prefix" WINEARCH=win64 WINEDEBUG=-all
# No .NET or Gecko set-up, and no Linux menu entries made from the shortcuts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'wineserver -k 2>/dev/null || true; e2e_cleanup' EXIT

# How a path reads inside Wine, whose drive Z: is the root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Every Wine program takes a second or two to start, so the keys the checks
# read are listed by one: read_registry lists them into registry.txt, where
# reg_value and reg_exists look.
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall'
read_registry() {
    local key keys=(
        'HKCU\Software\Classes' 'HKLM\Software\Classes\Applications'
        "HKLM\\$uninstall_key" "HKCU\\$uninstall_key" 'HKCU\Software\Microsoft\Installer\Products')
    local queries=()
    # (Wine's reg finds no key quoted by cmd: keys with spaces cannot be listed so.)
    for key in "${keys[@]}"; do queries+=("reg query $key /s"); done
    local IFS='&'
    wine cmd /c "${queries[*]}" 2>/dev/null | tr -d '\r' >"$E2E_TMP/registry.txt" || true
}
# Keys as reg names them.
long_key() { sed 's/^HKCU\\/HKEY_CURRENT_USER\\/; s/^HKLM\\/HKEY_LOCAL_MACHINE\\/' <<<"$1"; }
# reg_value KEY NAME: the data of one value ('' for the default), or nothing.
reg_value() {
    local name=${2:-(Default)}
    awk -v key="$(long_key "$1")" -v name="    $name    REG_" '
        /^HKEY_/ { inside = ($0 == key) }
        inside && index($0, name) == 1 {
            rest = substr($0, length(name) + 1); sub(/^[A-Z_]*    ?/, "", rest)
            if (rest != "(value not set)") print rest
            exit }' "$E2E_TMP/registry.txt"
}
# has_value KEY NAME: whether the key holds the value, empty or not.
has_value() {
    awk -v key="$(long_key "$1")" -v name="    $2    REG_" '
        /^HKEY_/ { inside = ($0 == key) }
        inside && index($0, name) == 1 { found = 1; exit }
        END { exit !found }' "$E2E_TMP/registry.txt"
}
reg_exists() { grep -qxF "$(long_key "$1")" "$E2E_TMP/registry.txt"; }

# What the prefix holds: every file and folder, and every registry key, for
# comparing before and after. The registry reaches its files once wineserver
# has ended; Wine's own cache of installers is not the product's.
snapshot() {
    wineserver -w
    (cd "$WINEPREFIX/drive_c" && find . | grep -v '^\./windows/Installer' | sort) >"$E2E_TMP/$1.files"
    cat "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg" | sed -n 's/^\(\[[^]]*\]\).*/\1/p' |
        sort -u >"$E2E_TMP/$1.keys"
}
# left_over BEFORE AFTER: what AFTER has that BEFORE had not, but for the
# Windows Installer's own folders and keys that hold every product's records
# (the first install makes them; they stay, empty, as on Windows).
left_over() {
    comm -13 "$E2E_TMP/$1.files" "$E2E_TMP/$2.files" |
        grep -vx '\./users/[^/]*/AppData/Roaming/Microsoft/Installer' | sed 's/^/  file /'
    comm -13 "$E2E_TMP/$1.keys" "$E2E_TMP/$2.keys" |
        grep -vE '\\\\Installer(\\\\UserData\\\\S-[0-9-]+)?(\\\\[A-Za-z]+)?\]$' | sed 's/^/  key /'
}
# uninstall_entries: "code|name|version|publisher|size" for each entry named Pixcinch.
uninstall_entries() {
    awk '
        /^HKEY_/ { if (name == "Pixcinch") print code "|" name "|" ver "|" pub "|" size
                   n = split($0, part, "\\"); code = part[n]; name = ver = pub = size = "" }
        $1 == "DisplayName" { name = $3 }
        $1 == "DisplayVersion" { ver = $3 }
        $1 == "Publisher" { pub = substr($0, index($0, "REG_SZ") + 10) }
        $1 == "Size" { size = $3 }
        END { if (name == "Pixcinch") print code "|" name "|" ver "|" pub "|" size }' "$E2E_TMP/registry.txt"
}

started=$SECONDS
wineboot -i >/dev/null 2>&1 || fail "the Wine prefix could not be set up"
user_dir=$(compgen -G "$WINEPREFIX/drive_c/users/*/AppData/Roaming" | grep -v /Public/ | head -n1)
user_dir=${user_dir%/AppData/Roaming}
[ -n "$user_dir" ] || fail "the Wine prefix has no user folder"
c_user='C:\users\'"$(basename "$user_dir")"
settings='HKCU\Software\VB and VBA Program Settings\Pixcinch\Resize'
viewer='HKCU\Software\Classes\.jpg'
# The user's own setting from before (the run shrinks to a quarter; it
# survives all below), and the user's picture viewer, the default program for
# .jpg, which stays so.
wine reg add "$settings" /v Percent /d 25 /f >/dev/null 2>&1 &&
    wine reg add "$viewer" /ve /d Viewer.jpg /f >/dev/null 2>&1 ||
    fail "the setting and the viewer could not be written"
snapshot fresh
echo "the prefix was ready after $((SECONDS - started)) s"

# --- For one user, silently, with no administrator ---------------------------
wine msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i /qn failed with status $?"
folder="$user_dir/AppData/Local/Programs/Pixcinch"
installed=$(cd "$folder" 2>/dev/null && ls | tr '\n' '|')
[ "$installed" = "Licences.txt|Pixcinch Instructions.rtf|README.txt|libde265.dll|libheif.dll|pixcinch-editor.exe|pixcinch.exe|" ] ||
    fail "$folder holds '$installed'"
grep -q 'Settings > Apps' "$folder/README.txt" || fail "the installed README is the zip's"
exe="$c_user"'\AppData\Local\Programs\Pixcinch\pixcinch.exe'
read_registry

# Start menu and Send To: each a shortcut to the program, with the bullseye.
for lnk in "Start Menu/Programs/Pixcinch.lnk" "SendTo/Pixcinch.lnk"; do
    file="$user_dir/AppData/Roaming/Microsoft/Windows/$lnk"
    [ -f "$file" ] || fail "no shortcut $lnk"
    strings -a "$file" | grep -qxF "$exe" || fail "$lnk does not start $exe"
    icon=$(strings -a -el "$file" | grep -o '[A-Z]:.*\.ico$' | head -n1)
    [ -n "$icon" ] || fail "$lnk has no icon"
    icon_file="$WINEPREFIX/drive_c/$(printf '%s' "${icon#C:\\}" | tr '\\' /)"
    [ "$(head -c 4 "$icon_file" | od -An -tx1 | tr -d ' ')" = 00000100 ] ||
        fail "the icon $icon of $lnk is not an icon file"
done

# Open with: the application's key, the picture types listing it, no default taken.
classes='HKCU\Software\Classes'
app="$classes\\Applications\\pixcinch.exe"
command=$(reg_value "$app\\shell\\open\\command" '')
[ "$command" = "\"$exe\" \"%1\"" ] || fail "Open with runs '$command'"
[ "$(reg_value "$app" FriendlyAppName)" = Pixcinch ] || fail "Open with has no friendly name"
for type in .jpg .jpeg .jpe .jfif; do
    has_value "$app\\SupportedTypes" "$type" || fail "$type is not a supported type"
    has_value "$classes\\$type\\OpenWithProgids" Pixcinch.jpg ||
        fail "$type does not list Pixcinch among its programs"
    [ "$type" = .jpg ] || [ -z "$(reg_value "$classes\\$type" '')" ] || fail "Pixcinch took over $type"
done
[ "$(reg_value "$viewer" '')" = Viewer.jpg ] || fail "Pixcinch took .jpg over from the viewer"
[ "$(reg_value "$classes\\Pixcinch.jpg\\shell\\open\\command" '')" = "\"$exe\" \"%1\"" ] ||
    fail "the Pixcinch.jpg type does not open the program"
# The other pictures it opens, under a type of their own; their defaults, if
# Wine gave them any, stay.
for type in .heic .heif .hif .png .webp .avif; do
    has_value "$app\\SupportedTypes" "$type" || fail "$type is not a supported type"
    has_value "$classes\\$type\\OpenWithProgids" Pixcinch.picture ||
        fail "$type does not list Pixcinch among its programs"
    [ "$(reg_value "$classes\\$type" '')" != Pixcinch.picture ] || fail "Pixcinch took over $type"
done
[ "$(reg_value "$classes\\Pixcinch.picture\\shell\\open\\command" '')" = "\"$exe\" \"%1\"" ] ||
    fail "the Pixcinch.picture type does not open the program"

# Settings ▸ Apps: name, version, publisher, size, icon.
entries=$(uninstall_entries)
IFS='|' read -r code name shown_version publisher size <<<"$entries"
[ "$(wc -l <<<"$entries")" = 1 ] || fail "uninstall entries: $entries"
[ "$shown_version" = "$version" ] || fail "the uninstall entry shows version $shown_version"
[ "$publisher" = "Pixcinch developers" ] || fail "the uninstall entry's publisher is '$publisher'"
[ "${size:-0}" -gt 100 ] || fail "the uninstall entry's size is '$size'"
product_icon=$(sed -n 's/^ *ProductIcon *REG_SZ *//p' "$E2E_TMP/registry.txt")
[ -n "$product_icon" ] || fail "the uninstall entry has no icon"
[ "$(basename "$(tr '\\' / <<<"$product_icon")")" = pixcinch.ico ] ||
    fail "the uninstall entry's icon is $product_icon"
echo "installed $code $version, $size KB, after $((SECONDS - started)) s"

# --- The installed program, started as Open with starts it --------------------
mkdir -p "$E2E_TMP/pictures"
photo="$E2E_TMP/pictures/from Explorer.jpg"
cp "$photos/canon-1920x1280-q98.jpg" "$photo"
# The command with "%1" replaced by the photo, as Explorer does.
wine "$exe" "$(windows_path "$photo")" >/dev/null 2>&1 &
program=$!
E2E_PIDS+=($program)
main=$(wait_window Pixcinch 120) || fail "the installed program showed no window"
work=""
for _ in $(seq 600); do
    work=$(compgen -G "$user_dir/[Tt]emp/pixcinch-*/copy-*/smaller.jpg" | head -n1 || true)
    [ -n "$work" ] && [ "$(pixel_size "$work" 2>/dev/null)" = 480x320 ] && break
    sleep 0.1
done
[ -n "$work" ] || fail "the run of the installed program left no work file"
[ "$(pixel_size "$work")" = 480x320 ] ||
    fail "the work file is $(pixel_size "$work"), not 480x320 (the setting of 25%)"
cmp -s "$photos/canon-1920x1280-q98.jpg" "$photo" || fail "the photo changed"
shot msi-01-open-with
# File > Exit, the menu's last item, once the editor is done.
editor_running() {
    local pid
    for pid in $(pgrep -f 'pixcinch-editor\.exe' || true); do
        grep -qz "^WINEPREFIX=$WINEPREFIX\$" "/proc/$pid/environ" 2>/dev/null && return 0
    done
    return 1
}
for _ in $(seq 300); do editor_running || break; sleep 0.1; done
! editor_running || fail "the editor did not quit"
sleep 1
keys "$main" alt+f
sleep 0.5
xdotool key Up Return
for _ in $(seq 200); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$program" 2>/dev/null || fail "the installed program did not end after File > Exit"
echo "the installed program shrank the photo after $((SECONDS - started)) s"

# --- A later version over it ---------------------------------------------------
wine msiexec /i "$(windows_path "$later_msi")" /qn || fail "the upgrade failed with status $?"
read_registry
entries=$(uninstall_entries)
[ "$(wc -l <<<"$entries")" = 1 ] || fail "after the upgrade, uninstall entries: $entries"
IFS='|' read -r code name shown_version publisher size <<<"$entries"
[ "$shown_version" = "$later_version" ] || fail "after the upgrade, the entry shows $shown_version"
[ "$(compgen -G "$user_dir/AppData/Local/Programs/*/pixcinch.exe" | wc -l)" = 1 ] ||
    fail "more than one copy of the program after the upgrade"
[ -f "$folder/pixcinch.exe" ] || fail "the upgrade removed the program"
[ "$(reg_value "$app\\shell\\open\\command" '')" = "\"$exe\" \"%1\"" ] ||
    fail "the upgrade lost the Open with keys"

# --- Removed silently: nothing left but the settings ----------------------------
wine msiexec /x "$(windows_path "$later_msi")" /qn || fail "msiexec /x /qn failed with status $?"
read_registry
[ -z "$(uninstall_entries)" ] || fail "the uninstall entry stayed"
[ "$(reg_value "$viewer" '')" = Viewer.jpg ] || fail "uninstalling changed the default program of .jpg"
snapshot removed
# The setting, as the registry's file holds it.
percent=$(awk '/^\[/ { inside = ($0 ~ /^\[Software\\\\VB and VBA Program Settings\\\\Pixcinch\\\\Resize\]/) }
               inside && /^"Percent"=/ { print }' "$WINEPREFIX/user.reg")
[ "$percent" = '"Percent"="25"' ] || fail "the upgrade or the removal lost the user's setting: $percent"
rest=$(left_over fresh removed | grep -v '/Temp\b\|/temp\b\|VB and VBA Program Settings' || true)
[ -z "$rest" ] || fail "uninstalling left:
$rest"
[ -f "$photo" ] || fail "uninstalling removed the user's picture"
echo "removed after $((SECONDS - started)) s"

# --- For all users (ALLUSERS=1), removed as Settings ▸ Apps removes it -----------
wine msiexec /i "$(windows_path "$msi")" /qn ALLUSERS=1 || fail "the install for all users failed"
[ -f "$WINEPREFIX/drive_c/Program Files/Pixcinch/pixcinch.exe" ] ||
    fail "the install for all users is not in Program Files"
read_registry
[ "$(reg_value 'HKLM\Software\Classes\Applications\pixcinch.exe\shell\open\command' '')" = \
  '"C:\Program Files\Pixcinch\pixcinch.exe" "%1"' ] || fail "Open with is not registered for all users"
! reg_exists "$app" || fail "the install for all users wrote the user's Open with keys"
IFS='|' read -r code _ <<<"$(uninstall_entries)"
uninstall=$(reg_value "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code" UninstallString)
[ "$uninstall" = "MsiExec.exe /X$code" ] || fail "the uninstall entry runs '$uninstall'"
wine msiexec "/X$code" /qn || fail "$uninstall /qn failed with status $?"
snapshot machine_removed
rest=$(left_over removed machine_removed || true)
[ -z "$rest" ] || fail "uninstalling for all users left:
$rest"
echo "installed and removed for all users after $((SECONDS - started)) s"
echo "1 passed, 0 failed"
