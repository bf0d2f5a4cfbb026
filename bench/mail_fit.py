#!/usr/bin/python3
"""The mail size limit against real messages: twenty photos (the test photos,
cycled) at the largest longest side whose message, as the window counts it,
fits the limit; the message Python's email package builds of the editor's
files at that side, and at one pixel more.

  bench/mail_fit.py EDITOR MAIL_SIZE_PROBE PHOTOS [LIMIT_MB]

EDITOR is build/bin/pixcinch-editor, MAIL_SIZE_PROBE build/tests/core/mail_size_probe.
"""
import concurrent.futures
import glob
import os
import shutil
import subprocess
import sys
import tempfile
from email import policy
from email.message import EmailMessage

editor, probe, photos = sys.argv[1:4]
limit = int(float(sys.argv[4] if len(sys.argv) > 4 else "2") * 1_000_000)
work = tempfile.mkdtemp(prefix="mail-fit-")
sources = sorted(glob.glob(os.path.join(photos, "*.jpg")))
pictures = []
for i in range(20):
    path = os.path.join(work, f"IMG_{i:04d}.jpg")
    shutil.copy(sources[i % len(sources)], path)
    w, h = subprocess.check_output(["identify", "-format", "%w %h", path]).split()
    pictures.append((path, int(w), int(h)))


def size_at(w, h, side):
    longest = max(w, h)
    if longest <= side:
        return w, h
    scaled = lambda n: max(1, (n * side + longest // 2) // longest)
    return (side, scaled(h)) if w >= h else (scaled(w), side)


def predict(args):
    index, (path, w, h), side = args
    tw, th = size_at(w, h, side)
    scratch = os.path.join(work, f"scratch-{index}")
    os.makedirs(scratch, exist_ok=True)
    out = subprocess.check_output([editor, "--predict", f"{tw}x{th}", path, scratch]).split()
    return int(out[2])


cache = {}


def at(side):
    if side not in cache:
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            sizes = list(pool.map(predict, [(i, p, side) for i, p in enumerate(pictures)]))
        lines = "".join(f"{b} {os.path.basename(p[0])}\n" for b, p in zip(sizes, pictures))
        computed = int(subprocess.run([probe], input=lines.encode(), capture_output=True,
                                      check=True).stdout.split()[-1])
        cache[side] = (sizes, computed)
    return cache[side]


def real_message(side):
    msg = EmailMessage(policy=policy.SMTP)
    msg["From"], msg["To"], msg["Subject"] = "a@example.org", "b@example.net", "Pictures"
    msg.set_content("Here are the pictures.")
    for index, (path, w, h) in enumerate(pictures):
        msg.add_attachment(os.urandom(at(side)[0][index]), maintype="image", subtype="jpeg",
                           filename=os.path.basename(path), params={"name": os.path.basename(path)})
    return len(msg.as_bytes(policy=policy.SMTP))


lo, hi = 16, max(max(w, h) for _, w, h in pictures)
if at(hi)[1] <= limit:
    lo = hi
while lo < hi:  # the largest side that fits, assuming the message grows with it
    mid = (lo + hi + 1) // 2
    if at(mid)[1] <= limit:
        lo = mid
    else:
        hi = mid - 1
side = lo
print(f"limit {limit:,} bytes; twenty photos at a longest side of {side} pixels")
print(f"| longest side | pictures | message (window) | message (Python email) |")
print(f"|---|---|---|---|")
for s in (side, side + 1):
    sizes, computed = at(s)
    print(f"| {s} | {sum(sizes):,} | {computed:,} | {real_message(s):,} |")
shutil.rmtree(work)
