#!/bin/sh
# Remakes the JPEGs of this folder (see SOURCES.md): ImageMagick 6 for the
# pictures and the RGB and YCCK codings, make_cmyk_jpeg.c (built against
# libjpeg) for CMYK coded as CMYK, python3 for the byte edits.
set -eu
cd "$(dirname "$0")"
im() { convert "$@"; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
press=../../../resources/colour/coated-press-fogra39.icc
uncoated=uncoated-press-fogra29.icc
p3=../png-webp/display-p3.icc
srgb=/usr/share/color/icc/sRGB.icc  # Debian's icc-profiles-free

# Two 16 x 16 patches side by side.
patches() { im -size 16x16 "xc:$1" -size 16x16 "xc:$2" +append "$3"; }

# Display P3 values with their profile, as a phone writes them.
patches 'rgb(201,60,40)' 'rgb(255,255,255)' "$scratch/p3.png"
im "$scratch/p3.png" -strip -profile "$p3" -quality 95 -sampling-factor 1x1 p3-red.jpg

# The same turned a quarter: Exif orientation 6 added after the start marker.
python3 - p3-red.jpg p3-red-orientation-6.jpg <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
tiff = b'MM\x00\x2a\x00\x00\x00\x08' + struct.pack('>HHHIHHI', 1, 0x0112, 3, 1, 6, 0, 0)
app1 = b'Exif\x00\x00' + tiff
open(sys.argv[2], 'wb').write(data[:2] + b'\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1 + data[2:])
PY

# CMYK separated from sRGB (180, 100, 60) and (60, 120, 170).
patches 'rgb(180,100,60)' 'rgb(60,120,170)' "$scratch/rgb.png"
separate() {  # profile, output
    im "$scratch/rgb.png" -intent perceptual -black-point-compensation \
        -profile "$srgb" -profile "$1" "$2"
}
separate "$press" "$scratch/press.tif"
separate "$uncoated" "$scratch/uncoated.tif"
im "$scratch/press.tif" +profile '*' -quality 95 ycck-no-profile.jpg
im "$scratch/uncoated.tif" -quality 95 ycck-uncoated-profile.jpg
im "$scratch/press.tif" +profile '*' -depth 8 "cmyk:$scratch/press.cmyk"
gcc -o "$scratch/make_cmyk_jpeg" make_cmyk_jpeg.c -ljpeg
"$scratch/make_cmyk_jpeg" adobe 32 16 "$scratch/press.cmyk" cmyk-adobe-no-profile.jpg
"$scratch/make_cmyk_jpeg" plain 32 16 "$scratch/press.cmyk" cmyk-plain-no-profile.jpg

# Broken profiles: a chunk numbered past the count (the chunks do not check
# out, so the profile is dropped), and whole chunks holding no profile.
python3 - <<'PY'
data = bytearray(open('p3-red.jpg', 'rb').read())
at = data.find(b'ICC_PROFILE\x00') + 12
broken = bytearray(data)
broken[at] = 7  # sequence number 7 of 1
open('p3-red-icc-chunk-broken.jpg', 'wb').write(broken)
length = int.from_bytes(data[at - 14:at - 12], 'big')
body = length - 2 - 14
garbage = bytearray(data)
garbage[at + 2:at + 2 + body] = bytes((i * 37) & 255 for i in range(body))
open('p3-red-icc-garbage.jpg', 'wb').write(garbage)
PY
