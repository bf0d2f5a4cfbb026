#!/usr/bin/env bash
# The Debian package as a user gets it: its contents, its dependencies, and its
# program unpacked into a scratch root and started in a real X server with a
# photo on its command line, as the desktop entry starts it.
#
#   e2e_package.sh <package.deb> <application id>

here=$(cd "$(dirname "$0")" && pwd)
deb=${1:?usage: $0 <package.deb> <application id>}
app_id=${2:?usage: $0 <package.deb> <application id>}
source "$here/../e2e/xsession.sh" "$(dirname "$deb")"

[ -f "$deb" ] || fail "no package at $deb"

# Computed from the linked libraries, plus what Qt loads at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libjpeg62-turbo libqt6widgets6 qt6-qpa-plugins xdg-utils; do
    grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root="$E2E_TMP/root"
dpkg -x "$deb" "$root"
for file in \
    usr/bin/pixcinch \
    usr/libexec/pixcinch/pixcinch-editor \
    "usr/share/pixcinch/Pixcinch Instructions.rtf" \
    "usr/share/applications/$app_id.desktop" \
    "usr/share/metainfo/$app_id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    "usr/share/icons/hicolor/16x16/apps/$app_id.png" \
    "usr/share/icons/hicolor/256x256/apps/$app_id.png" \
    usr/share/man/man1/pixcinch.1.gz \
    usr/share/doc/pixcinch/copyright; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
[ "$(ls "$root/usr/bin")" = pixcinch ] || fail "usr/bin holds more than pixcinch: $(ls "$root/usr/bin")"
grep -qx 'Exec=pixcinch %F' "$root/usr/share/applications/$app_id.desktop" ||
    fail "the desktop entry does not pass the photo to pixcinch"
# The file manager offers it for every picture it opens.
for type in image/jpeg image/heic image/heif image/avif image/png image/webp; do
    grep -q "^MimeType=\(.*;\)\?$type;" "$root/usr/share/applications/$app_id.desktop" ||
        fail "the desktop entry does not open $type"
done

photo="$E2E_TMP/pictures/from the desktop.jpg"
mkdir -p "$(dirname "$photo")"
cp "${PIXCINCH_PHOTOS:?}/canon-1920x1280-q98.jpg" "$photo"

# Started from another folder with a relative name, as a file manager might.
(cd "$(dirname "$photo")" && exec "$root/usr/bin/pixcinch" "$(basename "$photo")") &
app=$!
E2E_PIDS+=($app)
main=$(wait_window Pixcinch 15) || fail "the installed program showed no window"
work=$(work_file "$app") || fail "the installed program holds no work folder of its own"
wait_file "$work" 40 || fail "the installed program wrote no work file (editor not found?)"
for _ in $(seq 50); do
    [ "$(pixel_size "$work" 2>/dev/null)" = 960x640 ] && break
    sleep 0.2
done
[ "$(pixel_size "$work")" = 960x640 ] || fail "work file is $(pixel_size "$work"), not 960x640"
shot package-after-run

# The manual is found in the installed data folder: the window opens with no
# "file missing" message in front of it.
sleep 3
keys "$main" alt+h
sleep 0.5
xdotool key Return
wait_window Instructions 10 >/dev/null || fail "the Instructions window did not open (manual not found?)"
shot package-instructions
echo "the installed program shrank the photo to $(pixel_size "$work")"
