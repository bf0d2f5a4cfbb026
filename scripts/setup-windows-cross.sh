#!/bin/sh
# Installs what the Windows build needs on Debian 12: MinGW-w64, Wine, wixl for
# the installer, and compiled for MinGW from Debian's own sources (so they carry
# Debian's security fixes): libjpeg-turbo, GoogleTest, and the picture formats'
# libraries zlib, libpng, libwebp, lcms2, dav1d, libde265 and libheif.
# The LGPL ones (libde265, libheif) become DLLs in $prefix/bin that ship beside
# the editor; the others are static. $prefix/lib/pkgconfig describes them all,
# read through $prefix/bin/x86_64-w64-mingw32-pkg-config.
# Run as root (or through sudo). Safe to run again; quick once everything is built.
set -eu

prefix="${PIXCINCH_MINGW_PREFIX:-/opt/pixcinch-mingw}"
here="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$here/cmake/mingw-w64-x86_64.cmake"
packages="
    cmake make dpkg-dev nasm meson ninja-build pkg-config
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
for tool in x86_64-w64-mingw32-g++-posix wine wineboot nasm dpkg-source meson ninja pkg-config; do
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
    sources_ready=yes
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

sources_ready=no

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

# The picture formats' libraries. Each is built once per Debian source version,
# recorded in $prefix/.<source package>; libheif's stamp also names the dav1d
# it holds, so a new dav1d relinks it.
cmake_args="-DCMAKE_TOOLCHAIN_FILE=$toolchain -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=$prefix -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_CROSSCOMPILING_EMULATOR=
    -DBUILD_TESTING=OFF -DPIXCINCH_MINGW_PREFIX=$prefix"
# The LGPL DLLs carry their C and C++ runtimes, like the programs beside them.
# Nothing of those runtimes or of the static libraries inside is exported.
dll_flags="-static -static-libgcc -static-libstdc++"
dll_flags="$dll_flags -Wl,--exclude-libs,libpthread.a:libgcc.a:libgcc_eh.a:libstdc++.a:libdav1d.a"

source_version() {
    apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

# build_from_source PACKAGE BUILDER [STAMP_EXTRA]: BUILDER runs in the unpacked
# source (work folder $work) unless the prefix holds that version already.
build_from_source() {
    package="$1"
    installed="$(cat "$prefix/.$package" 2>/dev/null || true)"
    wanted="$(source_version "$package")"
    if [ -n "$installed" ] && { [ -z "$wanted" ] || [ "$installed" = "$wanted${3:+ $3}" ]; }; then
        return 0
    fi
    if [ "$sources_ready" = no ]; then
        add_source_lines
        apt-get update -qq
        sources_ready=yes
    fi
    work="$(mktemp -d)"
    trap 'end_build "$?"' EXIT
    chown _apt "$work" 2>/dev/null || true
    (cd "$work" && apt-get source -qq "$package" >/dev/null)
    source_dir="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)"
    version="$(cd "$source_dir" && dpkg-parsechangelog -S Version)"
    started="$(date +%s)"
    # Another project's warnings are no news: the log is shown when a build fails.
    (
        cd "$source_dir"
        "$2"
    ) >"$work/build.log" 2>&1
    echo "$version${3:+ $3}" >"$prefix/.$package"
    echo "setup-windows-cross: $package $version built in $(($(date +%s) - started)) s"
    rm -rf "$work"
    trap - EXIT
}

end_build() {
    if [ "$1" -ne 0 ] && [ -f "$work/build.log" ]; then
        echo "setup-windows-cross: building $package failed; the end of its log:" >&2
        tail -n 40 "$work/build.log" >&2
    fi
    rm -rf "$work"
}

# licence FILE...: the texts a program holding the library must ship with.
licence() {
    mkdir -p "$prefix/share/licences/$package"
    cp "$@" "$prefix/share/licences/$package/"
}

# Only the libraries of this prefix, each with what it needs linked statically.
write_pkg_config() {
    mkdir -p "$prefix/bin" "$prefix/lib/pkgconfig"
    {
        echo '#!/bin/sh'
        echo "# pkg-config for the libraries compiled for MinGW-w64 in $prefix, and no others."
        echo "PKG_CONFIG_LIBDIR='$prefix/lib/pkgconfig' PKG_CONFIG_PATH= PKG_CONFIG_SYSROOT_DIR= \\"
        echo '    exec pkg-config --static "$@"'
    } >"$prefix/bin/x86_64-w64-mingw32-pkg-config"
    chmod 755 "$prefix/bin/x86_64-w64-mingw32-pkg-config"
}

zlib_build() {
    CHOST=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
        ./configure --static --prefix="$prefix"
    nice make -j2 libz.a
    make install
    licence LICENSE
}

libpng_build() {
    # shellcheck disable=SC2086
    cmake -S . -B "$work/build" $cmake_args -DPNG_SHARED=OFF -DPNG_STATIC=ON \
        -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
    nice cmake --build "$work/build" -j2
    cmake --install "$work/build"
    licence LICENSE
}

libwebp_build() {
    # shellcheck disable=SC2086
    cmake -S . -B "$work/build" $cmake_args -DBUILD_SHARED_LIBS=OFF \
        -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
        -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
        -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF \
        -DWEBP_BUILD_EXTRAS=OFF
    nice cmake --build "$work/build" -j2
    cmake --install "$work/build"
    licence COPYING PATENTS
}

lcms2_build() {
    ./configure -q --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
        --prefix="$prefix" --disable-shared --enable-static \
        --without-jpeg --without-tiff --without-zlib
    # The library alone: its command-line tools are not needed.
    nice make -j2 -C src
    make -C src install
    make -C include install
    make install-pkgconfigDATA
    licence COPYING
}

dav1d_build() {
    {
        echo '[binaries]'
        echo "c = 'x86_64-w64-mingw32-gcc-posix'"
        echo "ar = 'x86_64-w64-mingw32-ar'"
        echo "strip = 'x86_64-w64-mingw32-strip'"
        echo "windres = 'x86_64-w64-mingw32-windres'"
        echo "pkgconfig = '$prefix/bin/x86_64-w64-mingw32-pkg-config'"
        echo '[host_machine]'
        echo "system = 'windows'"
        echo "cpu_family = 'x86_64'"
        echo "cpu = 'x86_64'"
        echo "endian = 'little'"
    } >"$work/cross.ini"
    # 8-bit pictures only: the shrink reads nothing deeper.
    meson setup "$work/build" --cross-file "$work/cross.ini" --prefix="$prefix" --libdir=lib \
        --buildtype=release --default-library=static -Dbitdepths=8 -Denable_tools=false \
        -Denable_examples=false -Denable_tests=false -Denable_docs=false
    nice ninja -C "$work/build" -j2
    meson install -C "$work/build"
    licence COPYING
}

libde265_build() {
    # shellcheck disable=SC2086
    cmake -S . -B "$work/build" $cmake_args -DBUILD_SHARED_LIBS=ON \
        -DCMAKE_SHARED_LINKER_FLAGS="$dll_flags" \
        -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF
    nice cmake --build "$work/build" -j2
    cmake --install "$work/build"
    licence COPYING
}

libheif_build() {
    # Decoders built in, nothing loaded at run time, no encoders or examples.
    # shellcheck disable=SC2086
    cmake -S . -B "$work/build" $cmake_args -DBUILD_SHARED_LIBS=ON \
        -DCMAKE_SHARED_LINKER_FLAGS="$dll_flags" -DENABLE_PLUGIN_LOADING=OFF \
        -DWITH_LIBDE265=ON -DWITH_LIBDE265_PLUGIN=OFF -DWITH_DAV1D=ON -DWITH_DAV1D_PLUGIN=OFF \
        -DWITH_X265=OFF -DWITH_AOM_ENCODER=OFF -DWITH_AOM_DECODER=OFF -DWITH_SvtEnc=OFF \
        -DWITH_RAV1E=OFF -DWITH_EXAMPLES=OFF -DWITH_FUZZERS=OFF >"$work/configure.log" 2>&1 || {
        cat "$work/configure.log"
        exit 1
    }
    # Without its decoders libheif would build and read nothing.
    for decoder in libde265 Dav1d; do
        if ! grep -q "^$decoder (.* decoder): found (built-in)" "$work/configure.log"; then
            echo "setup-windows-cross: libheif found no built-in $decoder" >&2
            exit 1
        fi
    done
    nice cmake --build "$work/build" -j2
    cmake --install "$work/build"
    # libheif.dll holds dav1d and loads libde265.dll itself: who links it needs neither.
    sed -i '/^Requires.private:/d' "$prefix/lib/pkgconfig/libheif.pc"
    licence COPYING
}

build_pictures() {
    write_pkg_config
    build_from_source zlib zlib_build
    build_from_source libpng1.6 libpng_build
    build_from_source libwebp libwebp_build
    build_from_source lcms2 lcms2_build
    build_from_source dav1d dav1d_build
    build_from_source libde265 libde265_build
    build_from_source libheif libheif_build "dav1d=$(cat "$prefix/.dav1d")"
}

# The notices of what every program links in besides the picture libraries:
# libjpeg-turbo, and the MinGW-w64 runtime, its winpthreads and GCC's libgcc
# and libstdc++, all statically (the toolchain file's -static). Kept per
# version in $prefix/share/licences/<source package>, like the others.
runtime_licences() {
    jpeg="$(cat "$prefix/.libjpeg-turbo")"
    mingw="$(dpkg-query -W -f='${source:Version}' mingw-w64-x86-64-dev)"
    gcc="$(dpkg-query -W -f='${source:Version}' gcc-mingw-w64-x86-64-posix-runtime)"
    stamp="$prefix/share/licences/.runtime"
    if [ "$(cat "$stamp" 2>/dev/null || true)" = "$jpeg $mingw $gcc" ]; then
        return 0
    fi
    if [ "$sources_ready" = no ]; then
        add_source_lines
        apt-get update -qq
        sources_ready=yes
    fi
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    chown _apt "$work" 2>/dev/null || true
    (cd "$work" && apt-get source -qq --download-only "libjpeg-turbo=$jpeg" "mingw-w64=$mingw" >/dev/null)
    # Only the notices are taken out of the two archives.
    tar -xzf "$work"/libjpeg-turbo_*.orig.tar.gz -C "$work" --strip-components=1 --wildcards \
        '*/LICENSE.md' '*/README.ijg' '*/simd/nasm/jsimdext.inc'
    tar -xjf "$work"/mingw-w64_*.orig.tar.bz2 -C "$work" --strip-components=1 --wildcards \
        '*/COPYING.MinGW-w64-runtime/COPYING.MinGW-w64-runtime.txt' \
        '*/mingw-w64-libraries/winpthreads/COPYING'
    package=libjpeg-turbo
    # The SIMD extensions' zlib licence is written out in their sources only.
    sed -n '/^; Copyright 2009 Pierre Ossman/,/^; 3\. This notice/s/^; \{0,1\}//p' \
        "$work/simd/nasm/jsimdext.inc" >"$work/SIMD-zlib-licence.txt"
    grep -q 'This notice may not be removed' "$work/SIMD-zlib-licence.txt"
    licence "$work/LICENSE.md" "$work/README.ijg" "$work/SIMD-zlib-licence.txt"
    package="mingw-w64"
    cp "$work/mingw-w64-libraries/winpthreads/COPYING" "$work/COPYING.winpthreads"
    licence "$work/COPYING.MinGW-w64-runtime/COPYING.MinGW-w64-runtime.txt" "$work/COPYING.winpthreads"
    echo "$mingw" >"$prefix/.mingw-w64"
    package="gcc-mingw-w64"
    sed -n '/^GCC RUNTIME LIBRARY EXCEPTION$/,/requirements of the license of GCC\.$/p' \
        /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright >"$work/RUNTIME-EXCEPTION"
    grep -q 'Grant of Additional Permission' "$work/RUNTIME-EXCEPTION"
    licence "$work/RUNTIME-EXCEPTION"
    echo "$gcc" >"$prefix/.gcc-mingw-w64"
    echo "$jpeg $mingw $gcc" >"$stamp"
    rm -rf "$work"
    trap - EXIT
}

mkdir -p "$prefix"
build_jpeg
build_gtest
build_pictures
runtime_licences
