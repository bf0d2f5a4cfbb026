#!/usr/bin/env python3
"""Writes the HEIF fixtures of this folder (see SOURCES.md).

Needs ImageMagick's convert and Debian 12's heif-enc (libheif-examples).
The pictures are drawn here; heif-enc encodes them; a few files are then
changed box by box where heif-enc cannot write what they show (a rotation
property, a size too large, an unknown codec, an image sequence).
"""

import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


# The picture: 96 x 64, four flat quadrants (red, green / blue, yellow), so
# every turn and mirror is told apart by the corners' colours.
def draw(path, transparent=False):
    quadrants = [("#ff0000", 0, 0), ("#00ff00", 48, 0), ("#0000ff", 0, 32), ("#ffff00", 48, 32)]
    command = ["convert", "-size", "96x64", "xc:white"]
    for colour, x, y in quadrants:
        if transparent and (x, y) == (48, 32):
            colour = "#00000000"  # black, fully transparent: white once laid on white
        if transparent and (x, y) == (0, 32):
            colour = "#0000ff80"  # blue at half cover: a light blue on white
        command += ["(", "-size", "48x32", "xc:" + colour, ")", "-geometry", f"+{x}+{y}"]
        command += ["-compose", "copy", "-composite"]
    if transparent:
        command += ["-alpha", "on"]
    # Truecolour PNG always: aom's encoder aborts on heif-enc's reading of a
    # palette PNG (its chroma set-up fails an assertion).
    command += ["-define", "png:color-type=" + ("6" if transparent else "2")]
    command.append(path)
    run(*command)


# --- ISO BMFF boxes -------------------------------------------------------

def boxes(data, start, end):
    """(type, start, header length, end) of each box in data[start:end]."""
    out = []
    at = start
    while at < end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[at + 8:at + 16])[0]
            header = 16
        out.append((kind.decode(), at, header, at + size))
        at += size
    return out


def find(data, path):
    """The box at a path of types from the top ("meta/iprp/ipco")."""
    start, end = 0, len(data)
    found = None
    for kind in path.split("/"):
        full = kind in ("meta", "iloc", "ipma", "iinf", "pitm")
        match = [b for b in boxes(data, start, end) if b[0] == kind]
        found = match[0]
        start = found[1] + found[2] + (4 if full else 0)
        end = found[3]
    return found


def box(kind, payload):
    return struct.pack(">I4s", 8 + len(payload), kind.encode()) + payload


def primary_item(data):
    pitm = find(data, "meta/pitm")
    version = data[pitm[1] + 8]
    at = pitm[1] + 12
    return struct.unpack(">I" if version else ">H", data[at:at + (4 if version else 2)])[0]


def grow(data, box_start, by):
    size = struct.unpack(">I", data[box_start:box_start + 4])[0]
    return data[:box_start] + struct.pack(">I", size + by) + data[box_start + 4:]


def shift_iloc(data, by):
    """Moves every file offset in iloc by `by` bytes (the data behind the meta box moved)."""
    iloc = find(data, "meta/iloc")
    at = iloc[1] + 8
    version = data[at]
    at += 4
    offset_size, length_size = data[at] >> 4, data[at] & 15
    base_size, index_size = data[at + 1] >> 4, (data[at + 1] & 15) if version else 0
    at += 2
    count_size = 4 if version == 2 else 2
    count = int.from_bytes(data[at:at + count_size], "big")
    at += count_size
    out = bytearray(data)
    for _ in range(count):
        at += 4 if version == 2 else 2
        method = 0
        if version:
            method = int.from_bytes(data[at:at + 2], "big") & 15
            at += 2
        at += 2  # data reference index
        # A base offset, where there is one, carries the move; else each extent's.
        base = int.from_bytes(data[at:at + base_size], "big") if base_size else 0
        if method == 0 and base:
            out[at:at + base_size] = (base + by).to_bytes(base_size, "big")
        at += base_size
        extents = int.from_bytes(data[at:at + 2], "big")
        at += 2
        for _ in range(extents):
            at += index_size
            if method == 0 and not base:
                value = int.from_bytes(data[at:at + offset_size], "big")
                out[at:at + offset_size] = (value + by).to_bytes(offset_size, "big")
            at += offset_size + length_size
    return bytes(out)


def add_property(data, prop, essential=True):
    """Adds a property box to ipco and associates it with the primary item."""
    meta = find(data, "meta")
    iprp = find(data, "meta/iprp")
    ipco = find(data, "meta/iprp/ipco")
    ipma = find(data, "meta/iprp/ipma")
    index = len(boxes(data, ipco[1] + 8, ipco[3])) + 1
    item = primary_item(data)
    # The association goes on the primary item's entry in ipma.
    at = ipma[1] + 8
    version = data[at]
    flags = int.from_bytes(data[at + 1:at + 4], "big")
    at += 4
    count = struct.unpack(">I", data[at:at + 4])[0]
    at += 4
    wide_index = flags & 1
    insert_at = None
    for _ in range(count):
        id_size = 4 if version >= 1 else 2
        entry_item = int.from_bytes(data[at:at + id_size], "big")
        at += id_size
        associations = data[at]
        if entry_item == item:
            insert_at = (at, associations)
        at += 1 + associations * (2 if wide_index else 1)
    count_at, associations = insert_at
    flag = 0x80 if essential else 0
    association = (struct.pack(">H", flag << 8 | index) if wide_index
                   else bytes([flag | index]))
    end_of_entry = count_at + 1 + associations * len(association)
    # Insert from the back so earlier positions stay valid.
    data = data[:end_of_entry] + association + data[end_of_entry:]
    data = data[:count_at] + bytes([associations + 1]) + data[count_at + 1:]
    data = grow(data, ipma[1], len(association))
    data = data[:ipco[3]] + prop + data[ipco[3]:]
    added = len(prop) + len(association)
    data = grow(data, ipco[1], len(prop))
    data = grow(data, iprp[1], added)
    data = grow(data, meta[1], added)
    return shift_iloc(data, added)


def set_ispe(data, width, height):
    ipco = find(data, "meta/iprp/ipco")
    ispe = [b for b in boxes(data, ipco[1] + 8, ipco[3]) if b[0] == "ispe"][0]
    at = ispe[1] + 12
    return data[:at] + struct.pack(">II", width, height) + data[at + 8:]


def as_sequence(data):
    """An AVIF image sequence with no still picture: the ftyp of one, a movie
    box where the meta box was (empty but for its header: readers look for
    the meta box first), and the coded data."""
    ftyp = box("ftyp", b"avis" + struct.pack(">I", 0) + b"avismsf1miafMA1B")
    mdat = find(data, "mdat")
    mvhd = box("mvhd", bytes(4) + bytes(96))
    return ftyp + box("moov", mvhd) + data[mdat[1]:mdat[3]]


def full_box(kind, version, payload, flags=0):
    return box(kind, bytes([version]) + flags.to_bytes(3, "big") + payload)


def read_iloc(payload):
    """The items of an iloc box's payload (after its size and type)."""
    version = payload[0]
    sizes = (payload[4] >> 4, payload[4] & 15, payload[5] >> 4, payload[5] & 15 if version else 0)
    offset_size, length_size, base_size, index_size = sizes
    at = 6
    count_size = 4 if version == 2 else 2
    count = int.from_bytes(payload[at:at + count_size], "big")
    at += count_size
    items = []
    for _ in range(count):
        id_size = 4 if version == 2 else 2
        item = {"id": int.from_bytes(payload[at:at + id_size], "big"), "method": 0}
        at += id_size
        if version:
            item["method"] = int.from_bytes(payload[at:at + 2], "big") & 15
            at += 2
        item["reference"] = int.from_bytes(payload[at:at + 2], "big")
        item["base"] = int.from_bytes(payload[at + 2:at + 2 + base_size], "big")
        at += 2 + base_size
        extents = []
        extent_count = int.from_bytes(payload[at:at + 2], "big")
        at += 2
        for _ in range(extent_count):
            index = int.from_bytes(payload[at:at + index_size], "big")
            at += index_size
            offset = int.from_bytes(payload[at:at + offset_size], "big")
            length = int.from_bytes(payload[at + offset_size:at + offset_size + length_size], "big")
            at += offset_size + length_size
            extents.append((index, offset, length))
        item["extents"] = extents
        items.append(item)
    return version, sizes, items


def write_iloc(version, sizes, items):
    offset_size, length_size, base_size, index_size = sizes
    out = bytes([offset_size << 4 | length_size, base_size << 4 | index_size])
    out += len(items).to_bytes(4 if version == 2 else 2, "big")
    for item in items:
        out += item["id"].to_bytes(4 if version == 2 else 2, "big")
        if version:
            out += item["method"].to_bytes(2, "big")
        out += item["reference"].to_bytes(2, "big") + item["base"].to_bytes(base_size, "big")
        out += len(item["extents"]).to_bytes(2, "big")
        for index, offset, length in item["extents"]:
            out += index.to_bytes(index_size, "big") + offset.to_bytes(offset_size, "big")
            out += length.to_bytes(length_size, "big")
    return full_box("iloc", version, out)


def as_grid(data, columns, rows, tile_width, tile_height, width=0, height=0):
    """A collection of equal tiles (as heif-enc writes several pictures) made
    into one grid picture of them, row by row, as phones store their photos:
    a grid item, primary, whose data (in a second mdat at the end) gives the
    layout, referring to the tiles by dimg; the tiles stay as they are.
    The picture is `width` x `height` (the tiles' whole by default), cut from
    the tiles' top left as a phone's 4032 x 3024 is from 4096 x 3072."""
    meta = find(data, "meta")
    children = {b[0]: data[b[1]:b[3]] for b in boxes(data, meta[1] + 12, meta[3])}
    kinds = list(children)
    assert "iref" not in kinds and "idat" not in kinds  # plain tiles, as heif-enc writes 64 x 64 ones
    version, sizes, items = read_iloc(children["iloc"][8:])
    tiles = [item["id"] for item in items]
    grid = max(tiles) + 1
    children["pitm"] = full_box("pitm", 0, struct.pack(">H", grid))
    iinf = children["iinf"]
    count = struct.unpack(">H", iinf[12:14])[0]
    infe = full_box("infe", 2, struct.pack(">HH", grid, 0) + b"grid" + b"\x00")
    # The tiles are hidden (flag 1): they are parts, not pictures of their own.
    tiles_infe = bytearray(iinf[14:])
    for b in boxes(bytes(tiles_infe), 0, len(tiles_infe)):
        tiles_infe[b[1] + 11] |= 1
    children["iinf"] = full_box("iinf", 0, struct.pack(">H", count + 1) + bytes(tiles_infe) + infe)
    children["iref"] = full_box(
        "iref", 0, box("dimg", struct.pack(">HH", grid, len(tiles)) + b"".join(
            struct.pack(">H", t) for t in tiles)))
    iprp = children["iprp"]
    ipco = [b for b in boxes(iprp, 8, len(iprp)) if b[0] == "ipco"][0]
    ipma = [b for b in boxes(iprp, 8, len(iprp)) if b[0] == "ipma"][0]
    properties = iprp[ipco[1] + 8:ipco[3]]
    index = len(boxes(properties, 0, len(properties))) + 1
    width, height = width or columns * tile_width, height or rows * tile_height
    properties += full_box("ispe", 0, struct.pack(">II", width, height))
    associations = iprp[ipma[1]:ipma[3]]
    ipma_version, ipma_flags = associations[8], int.from_bytes(associations[9:12], "big")
    assert ipma_version == 0
    entries = struct.unpack(">I", associations[12:16])[0]
    association = struct.pack(">H", index) if ipma_flags & 1 else bytes([index])
    ipma_payload = (struct.pack(">I", entries + 1) + associations[16:]
                    + struct.pack(">HB", grid, 1) + association)
    children["iprp"] = box("iprp", box("ipco", properties)
                           + full_box("ipma", 0, ipma_payload, ipma_flags))
    layout = struct.pack(">BBBBHH", 0, 0, rows - 1, columns - 1, width, height)

    def assemble(shift, grid_offset):
        moved = [dict(item, base=item["base"] + shift if item["base"] else 0,
                      extents=[(i, o + shift if not item["base"] else o, n)
                               for i, o, n in item["extents"]]) for item in items]
        moved.append({"id": grid, "method": 0, "reference": 0, "base": 0,
                      "extents": [(0, grid_offset, len(layout))]})
        children["iloc"] = write_iloc(version, sizes, moved)
        order = [k for k in kinds if k != "iref"] + ["iref"]
        return full_box("meta", 0, b"".join(children[k] for k in order))

    ftyp = find(data, "ftyp")
    mdat = find(data, "mdat")
    first = assemble(0, 0)
    shift = len(first) - (meta[3] - meta[1])
    tail = data[ftyp[1]:ftyp[3]] + first + data[mdat[1]:mdat[3]]
    final = assemble(shift, len(tail) + 8)
    assert len(final) == len(first)
    return data[ftyp[1]:ftyp[3]] + final + data[mdat[1]:mdat[3]] + box("mdat", layout)


# --- the fixtures ---------------------------------------------------------

def main():
    os.chdir(HERE)
    with tempfile.TemporaryDirectory() as work:
        plain = os.path.join(work, "quadrants.png")
        deep = os.path.join(work, "quadrants-16.png")
        alpha = os.path.join(work, "quadrants-alpha.png")
        draw(plain)
        run("convert", plain, "-define", "png:color-type=2", "-define", "png:bit-depth=16", "-depth", "16", deep)
        draw(alpha, transparent=True)
        # EXIF with orientation 6 goes in through a JPEG, which heif-enc copies
        # it from (it writes no rotation property of its own).
        jpeg = os.path.join(work, "exif6.jpg")
        run("convert", plain, "-quality", "95", jpeg)
        tiff = (b"II*\x00" + struct.pack("<IH", 8, 1) + struct.pack("<HHIHH", 0x0112, 3, 1, 6, 0)
                + struct.pack("<I", 0))
        app1 = b"Exif\x00\x00" + tiff
        with open(jpeg, "rb") as f:
            coded = f.read()
        with open(jpeg, "wb") as f:
            f.write(coded[:2] + b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + coded[2:])

        run("heif-enc", "-q", "90", plain, "-o", "plain.heic")
        run("heif-enc", "-q", "90", jpeg, "-o", "exif-orientation-6.heic")
        run("heif-enc", "-q", "90", "-A", plain, "-o", "plain.avif")
        run("heif-enc", "-q", "90", alpha, "-o", "alpha.heic")
        run("heif-enc", "-q", "90", "-A", alpha, "-o", "alpha.avif")
        run("heif-enc", "-q", "90", "-b", "10", deep, "-o", "10-bit.heic")
        # Two pictures in one file: the first is the primary one.
        other = os.path.join(work, "other.png")
        run("convert", "-size", "32x32", "xc:#808080", "-define", "png:color-type=2", other)
        run("heif-enc", "-q", "90", plain, other, "-o", "collection.heic")
        # Four flat 64 x 64 tiles for a 2 x 2 grid, as a collection first (64
        # is x265's block: smaller pictures heif-enc wraps in a grid each).
        quadrants = []
        for n, colour in enumerate(["#ff0000", "#00ff00", "#0000ff", "#ffff00"]):
            quadrants.append(os.path.join(work, f"tile{n}.png"))
            run("convert", "-size", "64x64", "xc:" + colour, "-define", "png:color-type=2",
                quadrants[-1])
        run("heif-enc", "-q", "90", *quadrants, "-o", os.path.join(work, "tiles.heic"))
        with open(os.path.join(work, "tiles.heic"), "rb") as f:
            tiles = f.read()

    with open("plain.heic", "rb") as f:
        heic = f.read()
    with open("plain.avif", "rb") as f:
        avif = f.read()
    # irot angle 1: a quarter turn anticlockwise, as the format counts it.
    outputs = {
        "irot-90.heic": add_property(heic, box("irot", bytes([1]))),
        # nclx: Display P3 primaries (12), the sRGB curve (13), BT.601 matrix
        # (6), full range. heif-enc 1.15 writes no colour box for a PNG.
        "display-p3-nclx.heic": add_property(
            heic, box("colr", b"nclx" + struct.pack(">HHHB", 12, 13, 6, 0x80)), essential=False),
        # clap: the middle 48 x 32 (each fraction n/1; offsets from the centre).
        "clap-48x32.heic": add_property(heic, box("clap", struct.pack(">8I", 48, 1, 32, 1, 0, 1, 0, 1))),
        # imir 0: top and bottom trade places. The field was first called the
        # axis (0 "vertical"), read both ways by readers; the format's 2021
        # amendment made it a mode, 0 exchanging top and bottom, as phones
        # and libheif had read it.
        "imir-0.heic": add_property(heic, box("imir", bytes([0]))),
        "grid-2x2.heic": as_grid(tiles, 2, 2, 64, 64),
        "truncated.heic": heic[:len(heic) * 2 // 3],
        "ispe-20000x20000.heic": set_ispe(heic, 20000, 20000),
        "ispe-40000x100.heic": set_ispe(heic, 40000, 100),
        "ispe-200x100-coded-96x64.heic": set_ispe(heic, 200, 100),
        "unknown-codec.heic": heic.replace(b"hvc1", b"vvc1", 1),
        "sequence.avif": as_sequence(avif),
    }
    for name, data in outputs.items():
        with open(name, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
