# The picture formats' libraries as the Windows programs ship them, from what
# scripts/setup-windows-cross.sh built in PIXCINCH_MINGW_PREFIX:
#   PIXCINCH_WINDOWS_DLLS   libheif.dll and libde265.dll, copied into bin/ beside
#                           the programs and tests that load them
#   PIXCINCH_LICENCES       Licences.txt: every library inside, its version and licence
#
# libheif and libde265 are under the LGPL 3, which lets whoever has Pixcinch
# put in a build of their own: they stay DLLs beside the editor, which a user
# may replace. The other libraries' licences allow them inside the programs.
# Besides the picture libraries every program and DLL holds what the compiler
# links in statically (the toolchain file's -static): the MinGW-w64 runtime,
# winpthreads and GCC's libgcc and libstdc++; the editor also libjpeg-turbo.

# name|Debian source package|where it is|licence|licence files
set(libraries
    "libjpeg-turbo|libjpeg-turbo|inside pixcinch-editor.exe|IJG licence, BSD 3-clause licence, and for its SIMD extensions the zlib licence|LICENSE.md,README.ijg,SIMD-zlib-licence.txt"
    "libheif|libheif|libheif.dll|GNU Lesser General Public License 3|COPYING"
    "libde265|libde265|libde265.dll|GNU Lesser General Public License 3|COPYING"
    "dav1d|dav1d|inside libheif.dll|BSD 2-clause licence|COPYING"
    "libpng|libpng1.6|inside pixcinch-editor.exe|libpng licence|LICENSE"
    "zlib|zlib|inside pixcinch-editor.exe|zlib licence|LICENSE"
    "libwebp|libwebp|inside pixcinch-editor.exe|BSD 3-clause licence and patent grant|COPYING,PATENTS"
    "Little CMS|lcms2|inside pixcinch-editor.exe|MIT licence|COPYING"
    "MinGW-w64 runtime|mingw-w64|inside every program and DLL|the notices below|COPYING.MinGW-w64-runtime.txt"
    "winpthreads|mingw-w64|inside every program and DLL|MIT licence, and BSD 3-clause licence for the parts from Lockless Inc.|COPYING.winpthreads"
    "GCC runtime libraries (libgcc, libstdc++)|gcc-mingw-w64|inside every program and DLL|GNU General Public License 3 with the GCC Runtime Library Exception 3.1, which lets a program compiled by GCC carry them under terms of its own|RUNTIME-EXCEPTION")

set(PIXCINCH_WINDOWS_DLLS "")
foreach(name libheif.dll libde265.dll)
    set(dll "${PIXCINCH_MINGW_PREFIX}/bin/${name}")
    if(NOT EXISTS "${dll}")
        message(FATAL_ERROR "${dll} is missing: scripts/setup-windows-cross.sh builds it")
    endif()
    # The loader looks for them first in the program's own folder.
    configure_file("${dll}" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}" COPYONLY)
    list(APPEND PIXCINCH_WINDOWS_DLLS "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}")
endforeach()

set(text "Libraries inside Pixcinch for Windows\n=====================================\n
Pixcinch's programs hold the libraries below. libjpeg-turbo and the picture
libraries were compiled from Debian 12's source packages of the versions
named, with Debian's changes and nothing else; the MinGW-w64 runtime,
winpthreads and GCC's runtime libraries are those of Debian 12's MinGW-w64
compiler, built from the source packages named. The source of each is that
package (on Debian: apt-get source <package>=<version>).

This software is based in part on the work of the Independent JPEG Group.

libheif.dll and libde265.dll are covered by the GNU Lesser General Public
License, version 3, whose text (with the GNU General Public License it builds
on) follows below. You may replace either DLL in Pixcinch's folder with one
you built yourself from these libraries' source, changed or not, of the same
interface, and Pixcinch's editor will use yours.\n")
foreach(entry ${libraries})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 package)
    list(GET fields 2 where)
    list(GET fields 3 licence)
    list(SUBLIST fields 4 -1 files)
    string(REPLACE "," ";" files "${files}")
    set(stamp_file "${PIXCINCH_MINGW_PREFIX}/.${package}")
    if(NOT EXISTS "${stamp_file}")
        message(FATAL_ERROR "${stamp_file} is missing: run scripts/setup-windows-cross.sh again")
    endif()
    # A library built again (a Debian update) configures the build again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${stamp_file}")
    file(STRINGS "${stamp_file}" stamp LIMIT_COUNT 1)
    string(REGEX REPLACE " .*" "" version "${stamp}")
    string(APPEND text "\n\n${name} (Debian source package ${package} ${version}), ${where}\n"
                       "------------------------------------------------------------------------\n"
                       "Licence: ${licence}\n\n")
    foreach(file ${files})
        file(READ "${PIXCINCH_MINGW_PREFIX}/share/licences/${package}/${file}" licence_text)
        string(APPEND text "${licence_text}\n")
    endforeach()
endforeach()
# Read in Notepad: CR LF line ends.
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
set(PIXCINCH_LICENCES "${CMAKE_CURRENT_BINARY_DIR}/Licences.txt")
file(WRITE "${PIXCINCH_LICENCES}.part" "${text}")
file(COPY_FILE "${PIXCINCH_LICENCES}.part" "${PIXCINCH_LICENCES}" ONLY_IF_DIFFERENT)
file(REMOVE "${PIXCINCH_LICENCES}.part")
