#!/usr/bin/env python3
"""Makes a grid HEIC as phones store their photos (512 x 512 tiles): the
picture cut into tiles with ImageMagick, the tiles encoded by heif-enc into
one file, then made into one grid picture by the fixtures' own box editor
(tests/data/heif/make-fixtures.py).

usage: heif_grid.py PICTURE OUTPUT.heic WORK-FOLDER
"""

import glob
import importlib.util
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TILE = 512


def fixtures():
    path = os.path.join(HERE, "..", "..", "tests", "data", "heif", "make-fixtures.py")
    spec = importlib.util.spec_from_file_location("make_fixtures", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main(picture, output, work):
    size = subprocess.run(["identify", "-format", "%w %h", picture], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    columns, rows = -(-width // TILE), -(-height // TILE)
    # The last row and column of tiles reach past the picture: filled grey.
    subprocess.run(["convert", picture, "-background", "gray", "-extent",
                    f"{columns * TILE}x{rows * TILE}", "-crop", f"{TILE}x{TILE}", "+repage", "-strip", "-define", "png:color-type=2",
                    os.path.join(work, "tile-%03d.png")], check=True)
    tiles = sorted(glob.glob(os.path.join(work, "tile-*.png")))
    coded = os.path.join(work, "tiles.heic")
    subprocess.run(["heif-enc", "-q", "85", *tiles, "-o", coded], check=True,
                   stdout=subprocess.DEVNULL)
    with open(coded, "rb") as f:
        data = f.read()
    with open(output, "wb") as f:
        f.write(fixtures().as_grid(data, columns, rows, TILE, TILE, width, height))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
