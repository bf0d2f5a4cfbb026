#!/usr/bin/env bash
# The clipboard both ways in the real program: a PNG put on the clipboard as
# picture data is pasted with Ctrl+V, kept byte for byte in the private work
# folder and shrunk like a picked file; Ctrl+C then offers the result as a
# file (text/uri-list), as its own JPEG bytes and as a PNG of the same size;
# a copied file (text/uri-list) pasted is opened and shrunk.
# Set E2E_SHOTS to a folder to keep screenshots.

here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh" "$@"

command -v xclip >/dev/null || fail "xclip is needed (Debian: xclip)"
data=${PIXCINCH_DATA:?PIXCINCH_DATA must name the folder of the test pictures}
png="$data/png-webp/alpha.png"

clip_out() { xclip -selection clipboard -t "$1" -o; }

"$E2E_BIN/pixcinch" &
pid=$!
E2E_PIDS+=("$pid")
main=$(window_of "$pid" Pixcinch 15) || fail "no main window"
work=$(work_file "$pid") || fail "no work folder"
folder=$(dirname "$work")

# Text is never taken for a picture, not even a path to one.
printf '%s' "$png" | xclip -selection clipboard -t UTF8_STRING -i
keys "$main" ctrl+v
window_of "$pid" Pixcinch >/dev/null
sleep 1
[ ! -e "$folder/Pasted picture.png" ] || fail "a path as text was pasted as a picture"
xdotool key Return  # the message that there is no picture
sleep 0.5

xclip -selection clipboard -t image/png -i "$png"
keys "$main" ctrl+v
wait_file "$folder/Pasted picture.png" 10 || fail "the pasted picture was not kept in the work folder"
cmp -s "$png" "$folder/Pasted picture.png" || fail "the pasted bytes were changed"
wait_file "$work" 40 || fail "the pasted picture was not shrunk"
sleep 7
[ "$(pixel_size "$work")" = "4x2" ] || fail "the pasted picture gave $(pixel_size "$work"), not 4x2"
shot pasted

keys "$main" ctrl+c
for _ in $(seq 50); do
    clip_out TARGETS 2>/dev/null | grep -qx image/png && break
    sleep 0.2
done
targets=$(clip_out TARGETS)
for wanted in text/uri-list image/jpeg image/png; do
    grep -qx "$wanted" <<<"$targets" || fail "Copy offers no $wanted (offers: $targets)"
done
[ "$(clip_out text/uri-list | tr -d '\r' | head -1)" = "file://$work" ] ||
    fail "the copied file is $(clip_out text/uri-list), not $work"
clip_out image/jpeg >"$E2E_TMP/copied.jpg"
cmp -s "$work" "$E2E_TMP/copied.jpg" || fail "the copied JPEG is not the result's bytes"
clip_out image/png >"$E2E_TMP/copied.png"
[ "$(head -c 8 "$E2E_TMP/copied.png" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] ||
    fail "the copied PNG is no PNG"
[ "$(pixel_size "$E2E_TMP/copied.png")" = "4x2" ] || fail "the copied PNG is not the result's size"
[ ! -e "$folder/clipboard.png" ] && [ ! -e "$folder/clipboard.dib" ] ||
    fail "the editor's clipboard files were left in the work folder"

# A copied file, as a file manager puts it there, is opened and shrunk.
photo="$E2E_TMP/copied photo.jpg"
cp "${PIXCINCH_PHOTOS:-$data/photos}/canon-1920x1280-q98.jpg" "$photo"
printf 'file://%s\r\n' "${photo// /%20}" | xclip -selection clipboard -t text/uri-list -i
keys "$main" ctrl+v
for _ in $(seq 60); do
    [ -f "$work" ] && [ "$(pixel_size "$work" 2>/dev/null)" = "960x640" ] && break
    sleep 1
done
[ "$(pixel_size "$work")" = "960x640" ] || fail "the copied file was not shrunk"
cmp -s "$photo" "${PIXCINCH_PHOTOS:-$data/photos}/canon-1920x1280-q98.jpg" || fail "the copied file changed"

keys "$main" ctrl+q
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "File > Exit did not end the program"
[ ! -e "$folder/Pasted picture.png" ] || fail "the pasted picture outlived the window"
echo "e2e_clipboard: a pasted PNG shrank, and its result was copied as a file, a JPEG and a PNG"
