# Builds the installer from pixcinch.wxs with wixl:
#   cmake -DWIXL=<wixl> -DMSIBUILD=<msibuild> -DSOURCE=<pixcinch.wxs> -DVERSION=<x.y.z>
#         -DICON=<pixcinch.ico> -DFOLDER=<folder> -DREADME=<README.txt> -DOUTPUT=<msi>
#         -P build_msi.cmake
# FOLDER holds pixcinch.exe, pixcinch-editor.exe, the DLLs beside them, the
# manual and Licences.txt.

# Settings ▸ Apps shows the size the installer states, in kilobytes.
set(bytes 0)
foreach(file "${FOLDER}/pixcinch.exe" "${FOLDER}/pixcinch-editor.exe" "${FOLDER}/libheif.dll"
             "${FOLDER}/libde265.dll" "${FOLDER}/Pixcinch Instructions.rtf"
             "${FOLDER}/Licences.txt" "${README}")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "${file} is missing")
    endif()
    file(SIZE "${file}" size)
    math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kilobytes "(${bytes} + 1023) / 1024")

# wixl 0.101 finds no source file by an absolute path, only by one relative
# to where it runs: it runs in the root folder.
foreach(path ICON FOLDER README)
    file(RELATIVE_PATH ${path} / "${${path}}")
endforeach()
execute_process(
    COMMAND "${WIXL}" --arch x64 -D "Version=${VERSION}" -D "SizeKb=${kilobytes}"
            -D "Icon=${ICON}" -D "Folder=${FOLDER}" -D "Readme=${README}"
            -o "${OUTPUT}.part" "${SOURCE}"
    WORKING_DIRECTORY /
    RESULT_VARIABLE failed)
if(failed)
    file(REMOVE "${OUTPUT}.part")
    message(FATAL_ERROR "wixl could not build ${OUTPUT}")
endif()

# wixl 0.101 writes the registry root HKMU as 4, a root Windows Installer does
# not know; HKMU is -1 (HKCU for one user, HKLM for everyone).
execute_process(
    COMMAND "${MSIBUILD}" "${OUTPUT}.part" -q "UPDATE `Registry` SET `Root` = -1 WHERE `Root` = 4"
    RESULT_VARIABLE failed)
if(failed)
    file(REMOVE "${OUTPUT}.part")
    message(FATAL_ERROR "msibuild could not set the registry root of ${OUTPUT}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
message(STATUS "${OUTPUT}: version ${VERSION}, ${kilobytes} KB installed")
