"""Hand-made PNG files the image tools do not write: animated PNGs, sizes
past the limits, and copies of a file damaged in one chunk."""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def ihdr(width, height, colour_type=2):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))


def rows(width, height, rgb):
    line = b"\x00" + bytes(rgb) * width
    return zlib.compress(line * height)


def fctl(sequence, width, height):
    return chunk(b"fcTL", struct.pack(">IIIIIHHBB", sequence, width, height, 0, 0, 1, 10, 0, 0))


def animated(default_is_frame):
    """Two frames of 4 x 4: red then blue. Without `default_is_frame`, the
    IDAT picture (green) comes before any frame control: a still for
    programs that do not play the animation."""
    w = h = 4
    out = SIGNATURE + ihdr(w, h) + chunk(b"acTL", struct.pack(">II", 2, 0))
    seq = 0
    if default_is_frame:
        out += fctl(seq, w, h) + chunk(b"IDAT", rows(w, h, (255, 0, 0)))
        seq += 1
    else:
        out += chunk(b"IDAT", rows(w, h, (0, 255, 0)))
        out += fctl(seq, w, h) + chunk(b"fdAT", struct.pack(">I", seq + 1) + rows(w, h, (255, 0, 0)))
        seq += 2
    out += fctl(seq, w, h) + chunk(b"fdAT", struct.pack(">I", seq + 1) + rows(w, h, (0, 0, 255)))
    return out + chunk(b"IEND", b"")


def sized(width, height):
    """A header declaring the size, one row of data: refused before the rows."""
    return SIGNATURE + ihdr(width, height) + chunk(b"IDAT", rows(1, 1, (0, 0, 0))) + chunk(b"IEND", b"")


def chunks_of(data):
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield at, length, kind
        at += 12 + length


def bad_crc(data):
    """The first IDAT's CRC changed, its data left: only the check fails."""
    for at, length, kind in chunks_of(data):
        if kind == b"IDAT":
            spot = at + 8 + length
            return data[:spot] + bytes([data[spot] ^ 0x55]) + data[spot + 1:]
    raise SystemExit("no IDAT")


def truncated(data):
    """Cut halfway through the first IDAT's data."""
    for at, length, kind in chunks_of(data):
        if kind == b"IDAT":
            return data[:at + 8 + length // 2]
    raise SystemExit("no IDAT")


if __name__ == "__main__":
    what, target = sys.argv[1], sys.argv[2]
    if what == "animated":
        made = animated(True)
    elif what == "animated-still-first":
        made = animated(False)
    elif what == "too-wide":
        made = sized(70000, 1)
    elif what == "too-many-pixels":
        made = sized(20000, 20000)
    else:
        source = open(sys.argv[3], "rb").read()
        made = bad_crc(source) if what == "bad-crc" else truncated(source)
    open(target, "wb").write(made)
