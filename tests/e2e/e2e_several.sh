#!/usr/bin/env bash
# Several pictures at once, in the real program with real keys: three photos
# on the command line open the Shrink Several Pictures window; a mail size
# limit typed finds the largest longest side whose message fits; Shrink All
# writes the three into the suggested folder at that side, the bytes the
# editor predicted, in a message (built by Python's email package) within the
# limit; Send All hands all three to a stand-in
# xdg-email in one call. The window is read through the accessibility bus.

here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh" "$@"

dbus-daemon --session --fork --print-address=3 --print-pid=4 \
    3> "$E2E_TMP/bus-address" 4> "$E2E_TMP/bus-pid"
E2E_PIDS+=($(cat "$E2E_TMP/bus-pid"))
export DBUS_SESSION_BUS_ADDRESS=$(cat "$E2E_TMP/bus-address")
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
E2E_PIDS+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0

# A stand-in mail hand-over that only writes down its arguments.
mkdir -p "$E2E_TMP/bin"
cat > "$E2E_TMP/bin/xdg-email" <<'STUB'
#!/bin/sh
for argument in "$@"; do printf '%s\n' "$argument"; done >> "$E2E_MAIL_LOG"
STUB
chmod +x "$E2E_TMP/bin/xdg-email"
export PATH="$E2E_TMP/bin:$PATH" E2E_MAIL_LOG="$E2E_TMP/mail.log"

photos=${PIXCINCH_PHOTOS:?PIXCINCH_PHOTOS must name the folder of the test photographs}
pictures="$E2E_TMP/pictures"
mkdir -p "$pictures"
names=(canon-1920x1280-q98.jpg olympus-2560x1600-444-q75.jpg sony-2560x1600-prog422-q90.jpg)
for name in "${names[@]}"; do cp "$photos/$name" "$pictures/$name"; done


(cd "$pictures" && exec "$E2E_BIN/pixcinch" "${names[@]}") &
app=$!
E2E_PIDS+=($app)
several=$(window_of "$app" "Shrink Several Pictures" 20) || fail "the window for several pictures did not appear"
wait_text "^label	3 pictures, [0-9.]+ MB, a message of [0-9.]+ MB" 60 >/dev/null ||
    fail "the total at the longest side was not worked out"
shot 01-several

# Half a megabyte, with a decimal comma: the limit of the mail message.
limit=500000
keys "$several" alt+l
type_text "0,5"
fit=$(wait_text "^label	(At a longest side of [0-9,]+ pixels|With every picture at its own size) the message comes to" 90) ||
    fail "no longest side was found for the limit"
shot 02-limit
side=$(sed -E 's/^label\tAt a longest side of ([0-9,]+) pixels.*/\1/' <<< "$fit" | tr -d ,)
echo "fitted at a longest side of $side pixels"

# Each picture's size at that side, as the window works it out.
size_at() {
    local w=$1 h=$2 side=$3 longest
    longest=$(( w > h ? w : h ))
    if [ "$longest" -le "$side" ]; then echo "$w $h"
    elif [ "$w" -ge "$h" ]; then echo "$side $(( (h * side + longest / 2) / longest ))"
    else echo "$(( (w * side + longest / 2) / longest )) $side"; fi
}
scratch="$E2E_TMP/scratch"
mkdir -p "$scratch"
promised=0
for name in "${names[@]}"; do
    read -r w h <<< "$(identify -format '%w %h' "$pictures/$name")"
    read -r tw th <<< "$(size_at "$w" "$h" "$side")"
    answer=$("$E2E_BIN/pixcinch-editor" --predict "${tw}x${th}" "$pictures/$name" "$scratch")
    [ "$(cut -d' ' -f1-2 <<< "$answer")" = "$tw $th" ] || fail "$name predicted as $answer, not ${tw}x${th}"
    promised=$((promised + $(cut -d' ' -f3 <<< "$answer")))
done

# Shrink All into the suggested folder.
keys "$several" alt+h
dialog=$(window_of "$app" "Save the Smaller Pictures in" 10) || fail "the folder dialog did not appear"
keys "$dialog" Return
out="$pictures/Smaller pictures"
for name in "${names[@]}"; do wait_file "$out/$name" 60 || fail "$name was not shrunk into $out"; done
wait_text "Open the folder\?" 20 >/dev/null ||
    fail "the window did not name the folder and offer to open it"
shot 03-shrunk
xdotool key Escape  # do not open it
wait_text "^label	3 pictures saved in" 5 >/dev/null || fail "the window did not keep the folder's name"
texts | grep -q "Open the folder" && fail "the question stayed open"

total=0
for name in "${names[@]}"; do
    total=$((total + $(stat -c %s "$out/$name")))
    read -r w h <<< "$(identify -format '%w %h' "$pictures/$name")"
    read -r sw sh <<< "$(identify -format '%w %h' "$out/$name")"
    [ "$sw $sh" = "$(size_at "$w" "$h" "$side")" ] || fail "$name became ${sw}x${sh} from ${w}x${h} at $side"
done
[ "$total" -eq "$promised" ] || fail "Shrink All wrote $total bytes, the editor predicted $promised"
# The message a real MIME library makes of them fits the limit.
message=$(/usr/bin/python3 - "$out" "${names[@]}" <<'PY'
import sys
from email import policy
from email.message import EmailMessage
msg = EmailMessage(policy=policy.SMTP)
msg["From"], msg["To"], msg["Subject"] = "a@example.org", "b@example.net", "Pictures"
msg.set_content("Here are the pictures.")
for name in sys.argv[2:]:
    with open(sys.argv[1] + "/" + name, "rb") as f:
        msg.add_attachment(f.read(), maintype="image", subtype="jpeg", filename=name,
                           params={"name": name})
print(len(msg.as_bytes(policy=policy.SMTP)))
PY
)
echo "the message of the three is $message bytes"
[ "$message" -le "$limit" ] || fail "the message of the three is $message bytes, over $limit"

# Send All: one hand-over with every picture attached.
keys "$several" alt+e
wait_file "$E2E_MAIL_LOG" 10 || fail "xdg-email was not started"
sleep 1
expected=$(for name in "${names[@]}"; do printf -- '--attach\n%s\n' "$out/$name"; done)
[ "$(cat "$E2E_MAIL_LOG")" = "$expected" ] || fail "xdg-email was given: $(cat "$E2E_MAIL_LOG")"

kill "$app"
echo "1 passed, 0 failed"
