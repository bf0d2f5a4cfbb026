#!/usr/bin/env bash
# The Windows program started as Explorer's Send To starts it, with three
# pictures whose names are not in the system's code page on its command line,
# two JPEGs and a phone's HEIC: the Shrink Several Pictures window opens,
# Shrink All writes them into the suggested folder under their own names
# (the HEIC's with .jpg), byte for byte, and closing the window leaves no
# scratch folder behind. Under Wine, in Xvfb; set E2E_SHOTS
# to a folder to keep screenshots.
#   e2e_windows_names.sh <pixcinch-VERSION-windows-x64.zip> <repository>

here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_zip.sh" "$@"

pictures="$E2E_TMP/pictures"
mkdir -p "$pictures"
names=("17 Été à Paris.jpg" "写真 1.jpg")
cp "$photos/canon-1920x1280-q98.jpg" "$pictures/${names[0]}"
cp "$photos/olympus-2560x1600-444-q75.jpg" "$pictures/${names[1]}"
# Its rotation property makes its 96 x 64 coded picture 64 x 96 upright,
# within the longest side: it keeps its size and becomes a JPEG.
heic="Фото 写真.HEIC"
heic_jpeg="Фото 写真.jpg"
cp "$repository/tests/data/heif/irot-90.heic" "$pictures/$heic"

# Whether an editor of this run's Wine prefix is still running.
editor_running() {
    local pid
    for pid in $(pgrep -f 'pixcinch-editor\.exe' || true); do
        grep -qz "^WINEPREFIX=$E2E_TMP/" "/proc/$pid/environ" 2>/dev/null && return 0
    done
    return 1
}

# Wine reads its command line in the Unix locale's character set.
export LC_ALL=C.UTF-8
TMPDIR="$E2E_TMP" "$repository/scripts/wine-run.sh" "$E2E_BIN/pixcinch.exe" \
    "$(windows_path "$pictures/${names[0]}")" "$(windows_path "$pictures/${names[1]}")" \
    "$(windows_path "$pictures/$heic")" &
program=$!
E2E_PIDS+=($program)

started=$SECONDS
several=$(wait_window "Shrink Several Pictures" 180) || fail "the Shrink Several Pictures window did not appear"
echo "the window appeared after $((SECONDS - started)) s"
# Both measured and predicted: the editors have come and gone.
sleep 3
for _ in $(seq 600); do editor_running || break; sleep 0.1; done
! editor_running || fail "the predictions did not end"
sleep 1
shot 01-several

keys "$several" alt+h
dialog=$(wait_window "Save the Smaller Pictures in" 30) || fail "the folder dialog did not appear"
sleep 1
shot 02-folder
out="$pictures/Smaller pictures"
# Wine's folder dialog takes the folder typed as its answer.
type_text "$(windows_path "$out")"
keys "$dialog" Return
wait_gone "Save the Smaller Pictures in" 10 || fail "the folder dialog did not close"
for name in "${names[@]}" "$heic_jpeg"; do wait_file "$out/$name" 60 || fail "$name was not written into $out: $(ls "$out" 2>&1)"; done
expected=$(printf '%s\n' "${names[@]}" "$heic_jpeg" | LC_ALL=C sort | od -An -tx1)
written=$(cd "$out" && LC_ALL=C ls -1 | od -An -tx1)
[ "$written" = "$expected" ] || fail "the folder holds $(ls "$out"), not ${names[*]} $heic_jpeg"
for name in "${names[@]}"; do
    [ "$(pixel_size "$out/$name")" != "$(pixel_size "$pictures/$name")" ] || fail "$name was not shrunk"
done
[ "$(head -c 2 "$out/$heic_jpeg" | od -An -tx1 | tr -d ' ')" = "ffd8" ] || fail "$heic_jpeg is no JPEG"
[ "$(pixel_size "$out/$heic_jpeg")" = 64x96 ] || fail "$heic_jpeg is $(pixel_size "$out/$heic_jpeg"), not 64x96 upright"
[ "$(identify -format '%[EXIF:Orientation]' "$out/$heic_jpeg" 2>/dev/null)" = "" ] ||
    fail "$heic_jpeg carries an orientation tag"
[ -f "$pictures/$heic" ] || fail "$heic is gone"
shot 03-shrunk

# "Open the folder?": no.
wait_window Pixcinch 20 >/dev/null || fail "the window did not offer to open the folder"
sleep 0.5
xdotool key n
sleep 1
keys "$several" alt+c
wait_gone "Shrink Several Pictures" 10 || fail "Close did not close the window"
scratch=$(compgen -G "$E2E_TMP/pixcinch-wine.*/drive_c/users/*/Temp/pixcinch-*/copy-*/several-*" || true)
[ -z "$scratch" ] || fail "the window left its scratch folders: $scratch"

main=$(wait_window Pixcinch 10) || fail "the main window is not there"
exit_through_file_menu "$main" "$program"
echo "1 passed, 0 failed"
