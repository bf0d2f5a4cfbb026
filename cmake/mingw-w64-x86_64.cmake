# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, tests run under Wine.
#   scripts/setup-windows-cross.sh
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: the win32 one of GCC 12 has no std::mutex or std::thread.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The libraries built for MinGW by the setup script live here: libjpeg-turbo,
# GoogleTest and the picture formats' libraries.
set(PIXCINCH_MINGW_PREFIX "/opt/pixcinch-mingw" CACHE PATH "Libraries built for MinGW-w64")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${PIXCINCH_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg_check_modules() finds those of the prefix alone, with what each needs linked statically:
#   pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)  ->  PkgConfig::HEIF
if(EXISTS "${PIXCINCH_MINGW_PREFIX}/bin/x86_64-w64-mingw32-pkg-config")
    set(PKG_CONFIG_EXECUTABLE "${PIXCINCH_MINGW_PREFIX}/bin/x86_64-w64-mingw32-pkg-config"
        CACHE FILEPATH "pkg-config of the libraries built for MinGW-w64" FORCE)
endif()

# Every program runs from a plain folder: no libgcc, libstdc++ or winpthread DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest starts each Windows test through this script (its own Wine prefix each run).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
