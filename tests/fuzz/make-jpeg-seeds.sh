#!/bin/sh
# Writes the seed pictures of the JPEG fuzz target into corpus/jpeg/: tiny,
# odd-sized pictures in each layout the codec treats apart (baseline 4:2:0,
# 4:2:2, 4:4:4, grey, progressive, EXIF orientations), scaled down from one of
# the repository's own photographs with ImageMagick. Run it again to remake them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src="$here/../data/photos/canon-1920x1280-q98.jpg"
out="$here/corpus/jpeg"
mkdir -p "$out"
make() {  # name, size, then ImageMagick options
    name=$1 size=$2
    shift 2
    convert "$src" -strip -resize "$size!" "$@" "$out/$name"
}
make prog-61x41.jpg 61x41 -quality 85 -interlace JPEG
make baseline-420-37x23.jpg 37x23 -quality 90 -sampling-factor 2x2
make baseline-444-50x33.jpg 50x33 -quality 75 -sampling-factor 1x1
make baseline-422-40x30.jpg 40x30 -quality 85 -sampling-factor 2x1
make prog-33x27.jpg 33x27 -quality 85 -interlace JPEG -sampling-factor 2x2
make gray-17x9.jpg 17x9 -colorspace Gray -quality 80
make one-pixel.jpg 1x1 -quality 85

# An EXIF segment holding only an orientation, put right after the start marker.
orient() {  # source, orientation, result
    python3 - "$out/$1" "$2" "$out/$3" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
tiff = b'MM\x00*' + struct.pack('>I', 8) + struct.pack('>H', 1)
tiff += struct.pack('>HHIHH', 0x0112, 3, 1, int(sys.argv[2]), 0) + struct.pack('>I', 0)
body = b'Exif\x00\x00' + tiff
open(sys.argv[3], 'wb').write(data[:2] + b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body + data[2:])
PY
}
orient baseline-422-40x30.jpg 6 orient6-40x30.jpg
orient prog-33x27.jpg 3 prog-orient3-33x27.jpg
orient baseline-420-37x23.jpg 8 orient8-37x23.jpg
rm "$out/prog-33x27.jpg"
