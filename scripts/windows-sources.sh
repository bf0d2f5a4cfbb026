#!/bin/sh
# Fetches the source a Windows release of Pixcinch publishes beside its zip
# and installer: Debian's source packages of the libraries inside libheif.dll
# and libde265.dll (libheif, libde265, and dav1d, which libheif.dll holds), at
# the versions the MinGW prefix was built from, and the script that built
# them. The LGPL 3 asks for the source of the libraries a release ships.
#   scripts/windows-sources.sh FOLDER
# needs the deb-src lines scripts/setup-windows-cross.sh adds, and only reads
# the prefix (PIXCINCH_MINGW_PREFIX, /opt/pixcinch-mingw by default).
set -eu

if [ "$#" -ne 1 ]; then
    echo "usage: $0 FOLDER" >&2
    exit 2
fi
prefix="${PIXCINCH_MINGW_PREFIX:-/opt/pixcinch-mingw}"
here="$(cd "$(dirname "$0")/.." && pwd)"
# The stamp's first word is the Debian version the prefix holds.
wanted=""
for package in libheif libde265 dav1d; do
    version="$(sed -n '1{s/ .*//;p;}' "$prefix/.$package" 2>/dev/null || true)"
    if [ -z "$version" ]; then
        echo "windows-sources: $prefix holds no $package: run scripts/setup-windows-cross.sh" >&2
        exit 1
    fi
    wanted="$wanted $package=$version"
done
mkdir -p "$1"
folder="$(cd "$1" && pwd)"
# shellcheck disable=SC2086
(cd "$folder" && apt-get source --download-only -qq $wanted)
cp "$here/scripts/setup-windows-cross.sh" "$folder/"
echo "windows-sources: in $folder:$wanted, and setup-windows-cross.sh, which built them"
