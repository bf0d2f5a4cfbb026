#!/bin/sh
# Installs what the Windows build needs on Debian 12: MinGW-w64, Wine, wixl for
# the installer, and libjpeg-turbo and GoogleTest compiled for MinGW from
# Debian's own sources.
# Run as root (or through sudo). Safe to run again; quick once everything is built.
set -eu

prefix="${PIXCINCH_MINGW_PREFIX:-/opt/pixcinch-mingw}"
here="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$here/cmake/mingw-w64-x86_64.cmake"
packages="
    cmake make dpkg-dev nasm
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64
    wixl msitools
    googletest
"

if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive

# The source packages come from the same archive as the binary ones.
add_source_lines() {
    list=/etc/apt/sources.list.d/pixcinch-deb-src.sources
    [ -e "$list" ] && return 0
    if [ -e /etc/apt/sources.list.d/debian.sources ]; then
        sed -n '/^Types:/{s/^Types:.*/Types: deb-src/};p' /etc/apt/sources.list.d/debian.sources >"$list"
    elif [ -e /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >/etc/apt/sources.list.d/pixcinch-deb-src.list
    else
        echo "setup-windows-cross: no Debian archive configured in /etc/apt" >&2
        exit 1
    fi
}

missing=no
for tool in x86_64-w64-mingw32-g++-posix wine wineboot nasm dpkg-source; do
    command -v "$tool" >/dev/null || missing=yes
done
[ -d /usr/src/googletest ] || missing=yes
if [ "$missing" = yes ]; then
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $packages >/dev/null
fi

# Built once per source version; a stamp records what the prefix holds.
build_jpeg() {
    installed="$(cat "$prefix/.libjpeg-turbo" 2>/dev/null || true)"
    wanted="$(apt-cache showsrc libjpeg-turbo 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)"
    # jpegint.h came later: a prefix without it is built again.
    if [ -n "$installed" ] && [ -f "$prefix/include/jpegint.h" ] &&
        { [ -z "$wanted" ] || [ "$installed" = "$wanted" ]; }; then
        return 0
    fi
    add_source_lines
    apt-get update -qq
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    # apt fetches as its own unprivileged user when it may write the folder.
    chown _apt "$work" 2>/dev/null || true
    (cd "$work" && apt-get source -qq libjpeg-turbo >/dev/null)
    source_dir="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo*' | head -n 1)"
    version="$(cd "$source_dir" && dpkg-parsechangelog -S Version)"
    cmake -S "$source_dir" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF \
        -DCMAKE_CROSSCOMPILING_EMULATOR= >/dev/null
    # The static library and its headers are all the build needs (jpegint.h
    # for the entropy coder's interface).
    nice cmake --build "$work/build" -j2 --target jpeg-static >/dev/null
    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$source_dir/jpeglib.h" "$source_dir/jmorecfg.h" "$source_dir/jerror.h" \
        "$source_dir/jpegint.h" "$work/build/jconfig.h" "$prefix/include/"
    cp "$work/build/libjpeg.a" "$prefix/lib/"
    echo "$version" >"$prefix/.libjpeg-turbo"
    rm -rf "$work"
    trap - EXIT
}

build_gtest() {
    version="$(dpkg-query -W -f='${Version}' googletest)"
    [ "$(cat "$prefix/.googletest" 2>/dev/null || true)" = "$version" ] && return 0
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    cmake -S /usr/src/googletest -B "$work" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF \
        -DCMAKE_CROSSCOMPILING_EMULATOR= >/dev/null
    nice cmake --build "$work" -j2 >/dev/null
    nice cmake --install "$work" >/dev/null
    echo "$version" >"$prefix/.googletest"
    rm -rf "$work"
    trap - EXIT
}

mkdir -p "$prefix"
build_jpeg
build_gtest
