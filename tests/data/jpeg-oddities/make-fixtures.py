#!/usr/bin/env python3
"""Remakes the odd and broken JPEG fixtures in this folder (see SOURCES.md).

Needs cjpeg and djpeg (libjpeg-turbo-progs). Each fixture is one small picture,
drawn here or cut from one of ../photos, then changed byte by byte in the one
way its name says.
"""
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 64, 48


def ppm():
    # A gradient with a little pattern, so the scans are not trivially short.
    rows = bytearray()
    for y in range(H):
        for x in range(W):
            n = (x * 7 + y * 13) % 32
            rows += bytes(((x * 255 // W + n) % 256, (y * 255 // H) % 256, (x + y + n) % 256))
    return b"P6 %d %d 255\n" % (W, H) + bytes(rows)


def cjpeg(*args, picture=None):
    return subprocess.run(["cjpeg", "-quality", "85", *args], input=picture or ppm(),
                          capture_output=True, check=True).stdout


def photo_crop():
    """A W x H piece of a real photograph: ../photos/canon-1920x1280-q98.jpg
    decoded at 1/8 (240 x 160), cut at (96, 56)."""
    photo = os.path.join(HERE, "..", "photos", "canon-1920x1280-q98.jpg")
    decoded = subprocess.run(["djpeg", "-scale", "1/8", photo], capture_output=True,
                             check=True).stdout
    header, width, height, _, pixels = decoded.split(maxsplit=4)
    assert header == b"P6" and (int(width), int(height)) == (240, 160)
    rows = b"".join(pixels[((56 + y) * 240 + 96) * 3:((56 + y) * 240 + 96 + W) * 3]
                    for y in range(H))
    return b"P6 %d %d 255\n" % (W, H) + rows


def segments(jpeg):
    """(offset, marker, total length) of each segment from SOI to SOS."""
    out, at = [], 2
    while True:
        marker = jpeg[at + 1]
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        out.append((at, marker, 2 + length))
        if marker == 0xDA:
            return out
        at += 2 + length


def first(jpeg, marker):
    return next(s for s in segments(jpeg) if s[1] == marker)


def markers(jpeg, code):
    """Offsets of every marker with this code, in coded data too."""
    return [i for i in range(len(jpeg) - 1) if jpeg[i] == 0xFF and jpeg[i + 1] == code]


def data_end(jpeg, at):
    """Where the coded data of the scan whose header is at `at` ends: the first
    marker that is neither a stuffed byte nor a restart marker."""
    at += 2 + struct.unpack(">H", jpeg[at + 2:at + 4])[0]
    while not (jpeg[at] == 0xFF and jpeg[at + 1] != 0 and not 0xD0 <= jpeg[at + 1] <= 0xD7):
        at += 1
    return at


def scan_data(jpeg):
    """Offsets of the first byte after the SOS header and of the EOI marker."""
    at, _, length = first(jpeg, 0xDA)
    return at + length, len(jpeg) - 2


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


base = cjpeg()
progressive = cjpeg("-progressive")
assert base[-2:] == b"\xff\xd9"

# Opened by others: nothing a pixel depends on is missing.
write("junk-after-start-marker.jpg", base[:2] + b"\x00\x00" + base[2:])
dqt = first(base, 0xDB)
write("junk-between-segments.jpg", base[:dqt[0]] + b"JUNK" + base[dqt[0]:])
app0 = first(base, 0xE0)
assert base[app0[0] + 4:app0[0] + 9] == b"JFIF\0"
write("jfif-version-2.01.jpg", base[:app0[0] + 9] + b"\x02\x01" + base[app0[0] + 11:])
# A Photoshop segment whose length stops 8 bytes short of its end: the reader
# must skip those bytes to find the next marker.
payload = b"Photoshop 3.0\x008BIM\x04\x04\x00\x00\x00\x00\x00\x00" + b"\x20" * 8
app13 = b"\xff\xed" + struct.pack(">H", 2 + len(payload) - 8) + payload
write("photoshop-length-short.jpg", base[:2] + app13 + base[2:])
# A motion-JPEG frame: AVI1 in place of JFIF and no Huffman tables, which a
# decoder takes from the standard's tables.
avi1 = b"\xff\xe0" + struct.pack(">H", 16) + b"AVI1" + b"\x00" * 10
frame = base[:app0[0]] + avi1 + base[app0[0] + app0[2]:]
while any(s[1] == 0xC4 for s in segments(frame)):
    dht = first(frame, 0xC4)
    frame = frame[:dht[0]] + frame[dht[0] + dht[2]:]
write("motion-jpeg-no-huffman-tables.jpg", frame)
write("padding-before-end-marker.jpg", base[:-2] + b"\x00" * 16 + base[-2:])

# Refused: some pixels have no data, or wrong data.
start, end = scan_data(base)
cut = start + (end - start) * 3 // 5
write("truncated-in-scan.jpg", base[:cut])
write("truncated-then-end-marker.jpg", base[:cut] + b"\xff\xd9")
write("missing-end-marker.jpg", base[:-2])
corrupt = bytearray(base)
for i in range(start + (end - start) // 3, start + (end - start) // 3 + 24):
    corrupt[i] = (0xA5 ^ i) & 0x7F  # never 0xFF, so no marker appears
write("corrupt-scan-data.jpg", bytes(corrupt))
scans = [i for i in range(len(progressive) - 1) if progressive[i:i + 2] == b"\xff\xda"]
write("progressive-cut-between-scans.jpg", progressive[:scans[len(scans) // 2]])
write("start-marker-then-junk.jpg", b"\xff\xd8" + bytes(range(0x20, 0x7f)) * 4)

# Refused with a cause of their own.
sof = first(base, 0xC0)
write("65535x65535.jpg",
      base[:sof[0] + 5] + struct.pack(">HH", 65535, 65535) + base[sof[0] + 9:])
write("one-byte.jpg", b"\xd8")
write("empty.jpg", b"")

# Cut from a photograph: stray bytes where libjpeg has finished a scan or a
# restart interval. Every pixel decodes, so they open whatever the bytes are.
crop = photo_crop()
restarts = cjpeg("-restart", "1B", picture=crop)  # a restart marker after every MCU
rst = sorted(i for c in range(0xD0, 0xD8) for i in markers(restarts, c))
assert len(rst) == 11
padded = restarts
for at in reversed(rst):
    padded = padded[:at] + b"\x00" * 4 + padded[at:]
write("restart-intervals-padded.jpg", padded)
write("junk-after-last-scan.jpg", restarts[:-2] + b"frame 0017 end\r\n" + restarts[-2:])
layered = cjpeg("-progressive", picture=crop)
first_scan_end = data_end(layered, markers(layered, 0xDA)[0])
write("junk-between-progressive-scans.jpg",
      layered[:first_scan_end] + bytes(range(1, 40)) + layered[first_scan_end:])

# Refused: coded data that breaks off at a marker mid-file (the middle restart
# interval loses the second half of its bytes), and header faults.
mid = rst[5] + 2
lost = (rst[6] - mid) // 2
write("scan-data-runs-into-marker.jpg", restarts[:rst[6] - lost] + restarts[rst[6]:])
plain = cjpeg(picture=crop)
sof = first(plain, 0xC0)
# 0xFF00 is a coded 0xFF: eight of them are 64 one-bits, longer than any code.
hit = rst[5] + 2 + (rst[6] - rst[5]) // 2
write("huffman-code-invalid.jpg", restarts[:hit] + b"\xff\x00" * 4 + restarts[hit + 8:])
write("scan-before-frame-header.jpg",
      plain[:sof[0]] + plain[sof[0] + sof[2]:-2] + plain[sof[0]:sof[0] + sof[2]] + plain[-2:])
write("zero-width.jpg", plain[:sof[0] + 7] + b"\x00\x00" + plain[sof[0] + 9:])
write("zero-height.jpg", plain[:sof[0] + 5] + b"\x00\x00" + plain[sof[0] + 7:])
dht = first(plain, 0xC4)
write("huffman-table-overlong.jpg", plain[:dht[0] + 5] + b"\xff" + plain[dht[0] + 6:])
sof2 = first(layered, 0xC2)
write("progressive-20000x10000.jpg",
      layered[:sof2[0] + 5] + struct.pack(">HH", 10000, 20000) + layered[sof2[0] + 9:])

# Valid, but stored in more passes than the program reads: 568 scans of a
# grey picture, every AC coefficient sent alone and then refined bit by bit.
# cjpeg takes at most 100 scans a script, so each run sends the DC and eleven
# coefficients, and the runs' later scans, every one led by its own Huffman
# tables, are joined behind the first run's.
def many_scans():
    grey = b"P5 16 16 255\n" + bytes((x * 13 + y * 7) % 256 for y in range(16) for x in range(16))
    joined = b""
    for start in range(1, 64, 11):
        script = ["0: 0 0 0 0;"]
        for k in range(start, min(start + 11, 64)):
            script.append("0: %d %d 0 8;" % (k, k))
            script += ["0: %d %d %d %d;" % (k, k, a, a - 1) for a in range(8, 0, -1)]
        path = os.path.join(HERE, "scans.tmp")
        with open(path, "w") as f:
            f.write("\n".join(script) + "\n")
        try:
            run = cjpeg("-grayscale", "-scans", path, picture=grey)
        finally:
            os.remove(path)
        dc_end = data_end(run, markers(run, 0xDA)[0])
        joined = run[:-2] if not joined else joined + run[dc_end:-2]
    return joined + b"\xff\xd9"


write("progressive-568-scans.jpg", many_scans())
