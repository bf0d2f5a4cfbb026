#!/usr/bin/python3
"""The window's message size against messages built by Python's email package.

Each attachment is added as mail programs add a picture (Content-Type with
its name, Content-Disposition with its file name, base64, CRLF lines), and
the bytes it adds to the message are compared with what the window works
out: never less, and close. Then twenty photos' sizes make one message with
ordinary headers and a short text, which must come to no more than the
window's figure for the whole message.
"""
import os
import subprocess
import sys
from email import policy
from email.message import EmailMessage

PROBE = sys.argv[1]
# Slack the estimate may have over a real attachment: the longest boundary
# (70 against Python's ~40), room for extra part headers and folding.
MAX_SLACK = 400

CASES = [
    (0, "empty.jpg"),
    (1, "a.jpg"),
    (57, "IMG_0001.JPG"),
    (58, "IMG_0002.JPG"),
    (738919, "IMG_20240612_101500.jpg"),
    (1951349 // 20, "Ferien am Meer.jpg"),
    (120000, "été à la plage.jpg"),
    (65000, "Straße \"alt\" \\ 2.jpeg"),
    (99999, "日本の写真とても長い名前の写真ファイル二〇二四年六月十二日.jpg"),
    (300000, "a very long name " * 8 + ".jpg"),
    (12345, "émoji 📷 photo.jpg"),
]

# Twenty photos as a phone's shrunk pictures come out (bytes).
TWENTY = [97566, 101234, 88210, 143009, 120877, 66544, 99871, 84123, 110002, 93456,
          77012, 130450, 101999, 87650, 96543, 105678, 89012, 112345, 98765, 95234]


def message(attachments, text="Here are the pictures."):
    msg = EmailMessage(policy=policy.SMTP)
    msg["From"] = "Anna Beispiel <anna.beispiel@example.org>"
    msg["To"] = "Bernd Empfänger <bernd@example.net>"
    msg["Subject"] = "Pictures from the holiday"
    msg["Date"] = "Tue, 05 Jan 2027 02:00:00 +0100"
    msg["Message-ID"] = "<0123456789abcdef.0123456789@example.org>"
    msg.set_content(text)
    msg.make_mixed()
    for size, name in attachments:
        data = os.urandom(size)
        msg.add_attachment(data, maintype="image", subtype="jpeg", filename=name,
                           params={"name": name})
    return msg.as_bytes(policy=policy.SMTP)


def probe(attachments):
    lines = "".join(f"{size} {name}\n" for size, name in attachments)
    out = subprocess.run([PROBE], input=lines.encode(), capture_output=True, check=True)
    return [int(x) for x in out.stdout.split()]


def main():
    failures = 0
    base = len(message([]))
    computed = probe(CASES)
    print(f"{'file bytes':>10} {'real part':>10} {'computed':>10} {'slack':>6}  name")
    for (size, name), estimate in zip(CASES, computed):
        real = len(message([(size, name)])) - base
        slack = estimate - real
        print(f"{size:>10} {real:>10} {estimate:>10} {slack:>6}  {name}")
        if slack < 0 or slack > MAX_SLACK:
            print(f"FAIL: {name}: computed {estimate}, real {real}")
            failures += 1
    twenty = [(size, f"IMG_{i:04d}.jpg") for i, size in enumerate(TWENTY)]
    whole = probe(twenty)[-1]
    real = len(message(twenty))
    print(f"twenty photos, {sum(TWENTY)} bytes: real message {real}, computed {whole}")
    if real > whole:
        print("FAIL: the real message is larger than computed")
        failures += 1
    if whole - real > 20 * MAX_SLACK + 12000:
        print("FAIL: the computed message is far larger than the real one")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
