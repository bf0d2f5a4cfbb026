#!/usr/bin/env python3
# Makes the photos whose details the tests follow through a shrink: a small
# JPEG carrying everything a phone or camera may write about a picture, and
# the same picture as HEIC, PNG and WebP. See SOURCES.md beside this file.

import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(*command):
    subprocess.run(command, check=True)


# --- a big-endian TIFF structure, written by hand -------------------------

ASCII, SHORT, LONG, RATIONAL, UNDEFINED, BYTE = 2, 3, 4, 5, 7, 1
SIZES = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, UNDEFINED: 1}


def text(tag, value):
    data = value.encode() + b"\0"
    return (tag, ASCII, len(data), data)


def short(tag, value):
    return (tag, SHORT, 1, struct.pack(">H", value))


def long_(tag, value):
    return (tag, LONG, 1, struct.pack(">I", value))


def rationals(tag, *pairs):
    return (tag, RATIONAL, len(pairs), b"".join(struct.pack(">II", n, d) for n, d in pairs))


def undefined(tag, data):
    return (tag, UNDEFINED, len(data), data)


def ifd_size(entries):
    return 2 + 12 * len(entries) + 4 + sum(len(e[3]) + len(e[3]) % 2 for e in entries if len(e[3]) > 4)


def write_ifd(at, entries, next_ifd):
    """The IFD at offset `at` with its long values after it."""
    entries = sorted(entries)
    head = struct.pack(">H", len(entries))
    data = b""
    data_at = at + 2 + 12 * len(entries) + 4
    for tag, kind, count, value in entries:
        if len(value) <= 4:
            head += struct.pack(">HHI", tag, kind, count) + value.ljust(4, b"\0")
        else:
            head += struct.pack(">HHII", tag, kind, count, data_at + len(data))
            data += value + b"\0" * (len(value) % 2)
    return head + struct.pack(">I", next_ifd) + data


def exif_block(thumbnail):
    """Everything that must not leave, beside the date and camera that may."""
    ifd0 = [text(0x010F, "PixTest"), text(0x0110, "Model 7"), short(0x0112, 6),
            text(0x0131, "SecretEditor 3.1"), text(0x013B, "Jane Secret"),
            text(0x8298, "Jane Secret 2024"), text(0x0132, "2024:06:02 09:00:00"),
            long_(0x8769, 0), long_(0x8825, 0)]
    maker_note = (b"SECRETMAKERNOTE" * 4100)[:61000]
    exif = [undefined(0x9000, b"0232"), text(0x9003, "2024:06:01 14:03:59"),
            text(0x9011, "+02:00"), text(0xA430, "Jane Secret"),
            text(0xA431, "SN-123456"), text(0xA435, "LSN-98765"), undefined(0x927C, maker_note)]
    gps = [(0x0000, BYTE, 4, bytes([2, 3, 0, 0])), text(0x0001, "N"),
           rationals(0x0002, (48, 1), (51, 1), (2400, 100)), text(0x0003, "E"),
           rationals(0x0004, (2, 1), (21, 1), (300, 100)), (0x0005, BYTE, 1, b"\0"),
           rationals(0x0006, (35, 1)), rationals(0x0007, (12, 1), (3, 1), (59, 1)),
           text(0x001D, "2024:06:01"), undefined(0x001C, b"ASCII\0\0\0Montmartre")]
    ifd1 = [long_(0x0201, 0), long_(0x0202, len(thumbnail)), short(0x0103, 6)]
    exif_at = 8 + ifd_size(ifd0)
    gps_at = exif_at + ifd_size(exif)
    ifd1_at = gps_at + ifd_size(gps)
    thumb_at = ifd1_at + ifd_size(ifd1)
    ifd0 = [e for e in ifd0 if e[0] not in (0x8769, 0x8825)] + [long_(0x8769, exif_at), long_(0x8825, gps_at)]
    ifd1 = [e for e in ifd1 if e[0] != 0x0201] + [long_(0x0201, thumb_at)]
    tiff = b"MM\0*" + struct.pack(">I", 8)
    tiff += write_ifd(8, ifd0, ifd1_at)
    tiff += write_ifd(exif_at, exif, 0)
    tiff += write_ifd(gps_at, gps, 0)
    tiff += write_ifd(ifd1_at, ifd1, 0)
    assert len(tiff) == thumb_at
    return b"Exif\0\0" + tiff + thumbnail


def with_app1(jpeg, payload):
    assert len(payload) + 2 <= 65535
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload + jpeg[2:]


def main():
    os.chdir(HERE)
    with tempfile.TemporaryDirectory() as work:
        # Stored 48 x 32, shown turned a quarter clockwise (orientation 6):
        # red top left, green top right, blue and yellow below, as stored.
        stored = os.path.join(work, "stored.png")
        run("convert", "-size", "24x16", "xc:red", "-size", "24x16", "xc:lime", "+append",
            "(", "-size", "24x16", "xc:blue", "-size", "24x16", "xc:yellow", "+append", ")",
            "-append", stored)
        thumb = os.path.join(work, "thumb.jpg")  # another picture altogether
        run("convert", "-size", "16x16", "xc:magenta", "-quality", "50", "-strip", thumb)
        plain = os.path.join(work, "plain.jpg")
        run("convert", stored, "-quality", "90", "-strip", plain)
        with open(thumb, "rb") as f:
            thumbnail = f.read()
        with open(plain, "rb") as f:
            coded = f.read()
        photo = "everything.jpg"
        with open(photo, "wb") as f:
            f.write(with_app1(coded, exif_block(thumbnail)))
        run("exiftool", "-q", "-overwrite_original",
            "-XMP-exif:GPSLatitude=48.8567", "-XMP-exif:GPSLongitude=2.3508",
            "-XMP-photoshop:City=Paris", "-XMP-iptcCore:Location=Montmartre",
            "-XMP-dc:Creator=Jane Secret",
            "-XMP-mwg-rs:RegionInfo={AppliedToDimensions={W=48,H=32,Unit=pixel},"
            "RegionList=[{Area={X=0.5,Y=0.5,W=0.25,H=0.25,Unit=normalized},"
            "Name=Jane Secret,Type=Face}]}",
            "-IPTC:City=Paris", "-IPTC:Sub-location=Montmartre", "-IPTC:By-line=Jane Secret",
            photo)
        # The other formats carry the same Exif block where they can.
        run("heif-enc", "-q", "90", photo, "-o", "everything.heic")
        for kind in ("png", "webp"):
            out = "everything." + kind
            run("convert", stored, "-strip", out)
            run("exiftool", "-q", "-overwrite_original", "-tagsFromFile", photo, "-EXIF:all",
                "-XMP:all", out)


if __name__ == "__main__":
    main()
