#!/bin/sh
# Installs everything Pixcinch needs to build, run and test on Debian 12.
# Run as root (or through sudo). Safe to run again.
set -eu

packages="
    cmake g++ make pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libjpeg62-turbo-dev libgtest-dev libseccomp-dev
    libpng-dev libwebp-dev liblcms2-dev libheif-dev
    fonts-dejavu-core
    xdg-utils
    xvfb xauth xdotool xclip openbox imagemagick webp procps
    at-spi2-core gir1.2-atspi-2.0 python3-gi dbus
    desktop-file-utils appstream dpkg-dev file lintian
    libimage-exiftool-perl
"
# exiftool reads back what a shrunk picture keeps of its original's details
# (tests/codec/metadata_exiftool_test.cpp, which fails without it).
bench=0
if [ "${1:-}" = "--bench" ]; then
    # The benchmarks compare the editor with other tools, and rate pictures
    # with butteraugli; mozjpeg comes from npm (sharp, in bench/node).
    bench=1
    packages="$packages libvips-tools libjpeg-turbo-progs time bc libjxl-devtools"
    # heif-enc makes the 12-megapixel HEIC the decoder is timed on (and
    # tests/data/heif/make-fixtures.py's fixtures).
    packages="$packages libheif-examples"
    # The sRGB profile and the FOGRA measurements (icc-profiles-free) and the
    # profiler (argyll) the press profile and the JPEG colour fixtures are
    # made with (resources/colour/README.md, tests/data/jpeg-colour/).
    packages="$packages icc-profiles-free argyll"
    command -v npm >/dev/null 2>&1 || packages="$packages nodejs npm"
fi

if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $packages >/dev/null
if [ "$bench" = 1 ]; then
    npm ci --prefix "$(dirname "$0")/../bench/node" --no-audit --no-fund >/dev/null
fi

# The Windows programs are cross-built and tested under Wine by the same build.
"$(dirname "$0")/setup-windows-cross.sh"
