#!/bin/sh
# Remakes every picture in this folder (see SOURCES.md). Needs ImageMagick,
# webp (cwebp, img2webp), python3, gcc and liblcms2-dev.
set -eu
cd "$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
im() { convert "$@"; }

# Four quarters of 8 x 8: red, lime, blue, white.
im -size 4x4 xc:red xc:lime +append "$scratch/top.png"
im -size 4x4 xc:blue xc:white +append "$scratch/bottom.png"
im "$scratch/top.png" "$scratch/bottom.png" -append -strip "$scratch/quarters.png"

# Left half red at half alpha (128), right half transparent.
im -size 4x4 'xc:rgba(255,0,0,0.5)' 'xc:rgba(0,0,255,0)' +append -strip \
    -define png:color-type=6 alpha.png
im -size 4x4 'xc:rgb(50%,25%,75%)' -strip -depth 16 PNG48:rgb16.png
# Palette with one transparent entry (tRNS): red, blue, transparent.
im -size 2x2 xc:red xc:blue 'xc:rgba(0,255,0,0)' +append -strip PNG8:palette.png
im -size 4x4 'xc:rgba(0,0,0,0.25)' -colorspace Gray -strip -define png:color-type=4 grey-alpha.png
# The same picture, with alpha growing from left to right, plain and interlaced.
im -seed 7 -size 64x48 plasma:fractal -depth 8 \( -size 48x64 gradient:black-white -rotate 90 \) \
    -alpha off -compose CopyOpacity -composite -strip -define png:color-type=6 "$scratch/faded.png"
im "$scratch/faded.png" -interlace none plain.png
im "$scratch/faded.png" -interlace PNG interlaced.png
im -size 4x4 'xc:rgb(201,60,40)' -strip "$scratch/p3-red.png"
gcc -o "$scratch/make_p3_profile" make_p3_profile.c -llcms2
(cd "$scratch" && ./make_p3_profile)
cp "$scratch/display-p3.icc" display-p3.icc
im "$scratch/p3-red.png" -profile display-p3.icc p3-red.png
python3 png_chunks.py animated animated.png
python3 png_chunks.py animated-still-first animated-still-first.png
python3 png_chunks.py too-wide too-wide.png
python3 png_chunks.py too-many-pixels too-many-pixels.png
im -seed 3 -size 64x48 plasma:fractal -strip "$scratch/plasma.png"
python3 png_chunks.py truncated truncated-in-idat.png "$scratch/plasma.png"
python3 png_chunks.py bad-crc bad-crc.png "$scratch/plasma.png"

# Large enough that a fresh process maps its buffers (tests/codec's locked test).
im -size 3000x2000 'xc:rgba(10,120,200,0.5)' -strip -define png:color-type=6 large-flat.png
cwebp -quiet -q 80 large-flat.png -o large-flat.webp

cwebp -quiet -q 95 "$scratch/quarters.png" -o lossy.webp
# Odd sides and saturated edges: where the colour's half-resolution samples
# lie shows on them.
im -seed 5 -size 67x45 plasma:fractal -fill red -draw "rectangle 10,8 30,30" \
    -fill blue -draw "rectangle 31,8 50,30" -strip "$scratch/odd.png"
cwebp -quiet -q 90 "$scratch/odd.png" -o lossy-odd.webp
cwebp -quiet -lossless -exact alpha.png -o lossless-alpha.webp
cwebp -quiet -q 95 -alpha_q 100 alpha.png -o lossy-alpha.webp
cwebp -quiet -metadata icc p3-red.png -o p3-red.webp
im -size 4x4 xc:red "$scratch/red.png"
im -size 4x4 xc:blue "$scratch/blue.png"
img2webp -loop 0 -lossless -d 100 "$scratch/red.png" "$scratch/blue.png" -o animated.webp
cwebp -quiet -q 80 "$scratch/plasma.png" -o "$scratch/plasma.webp"
python3 - "$scratch/plasma.webp" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
# Cut halfway: the RIFF header promises more than is there.
open("truncated.webp", "wb").write(data[:len(data) // 2])
# The VP8 frame header's start code broken: the bitstream is not VP8.
at = data.index(b"VP8 ") + 8 + 3
open("corrupt.webp", "wb").write(data[:at] + b"\x00\x00\x00" + data[at + 3:])
PY
