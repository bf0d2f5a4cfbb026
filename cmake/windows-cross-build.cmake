# The Windows programs, cross-built beside the Linux ones in <build>/windows
# and tested under Wine as one test of this build. Needs what
# scripts/setup-windows-cross.sh installs; -DPIXCINCH_WINDOWS=OFF leaves it out.
set(PIXCINCH_MINGW_PREFIX "/opt/pixcinch-mingw" CACHE PATH "Libraries built for MinGW-w64")
find_program(PIXCINCH_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(PIXCINCH_WINE wine)
if(NOT PIXCINCH_MINGW_CXX OR NOT PIXCINCH_WINE OR NOT EXISTS ${PIXCINCH_MINGW_PREFIX}/lib/libjpeg.a
   OR NOT EXISTS ${PIXCINCH_MINGW_PREFIX}/include/jpegint.h
   OR NOT EXISTS ${PIXCINCH_MINGW_PREFIX}/bin/libheif.dll)
    message(WARNING "MinGW-w64, Wine or the libraries built for MinGW are missing "
                    "(scripts/setup-windows-cross.sh): the Windows programs are not built")
    return()
endif()

include(ExternalProject)
ExternalProject_Add(windows
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
        -DPIXCINCH_MINGW_PREFIX=${PIXCINCH_MINGW_PREFIX}
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
        -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
        -DPIXCINCH_BUILD_TESTS=${PIXCINCH_BUILD_TESTS}
        -DPIXCINCH_ICON=${PIXCINCH_WINDOWS_ICON}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
)
# The program's icon file is drawn by the Qt build's icon writer.
if(TARGET pixcinch_windows_icon)
    add_dependencies(windows pixcinch_windows_icon)
endif()

if(PIXCINCH_BUILD_TESTS)
    # Alone: every Wine prefix takes a core for half a minute while it boots,
    # which the timed end-to-end runs should not have to share.
    add_test(NAME windows_under_wine
        COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${CMAKE_BINARY_DIR}/windows
                --output-on-failure --no-tests=error -j2)
    set_tests_properties(windows_under_wine PROPERTIES RUN_SERIAL TRUE TIMEOUT 1200)
endif()

# The Windows program end to end under Wine, in Xvfb with a window manager.
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
if(PIXCINCH_BUILD_TESTS AND XVFB AND XDOTOOL)
    add_test(NAME e2e_windows
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/e2e_windows.sh
                ${CMAKE_BINARY_DIR}/windows/pixcinch-${PROJECT_VERSION}-windows-x64.zip
                ${PROJECT_SOURCE_DIR})
    # Alone for the same reason as the tests above; Wine's first window in a
    # fresh prefix takes its time.
    set_tests_properties(e2e_windows PROPERTIES
        ENVIRONMENT "PIXCINCH_PHOTOS=${PROJECT_SOURCE_DIR}/tests/data/photos"
        RUN_SERIAL TRUE TIMEOUT 600)
    # Send To's start with names outside the system's code page, and Shrink All.
    add_test(NAME e2e_windows_names
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/e2e_windows_names.sh
                ${CMAKE_BINARY_DIR}/windows/pixcinch-${PROJECT_VERSION}-windows-x64.zip
                ${PROJECT_SOURCE_DIR})
    set_tests_properties(e2e_windows_names PROPERTIES
        ENVIRONMENT "PIXCINCH_PHOTOS=${PROJECT_SOURCE_DIR}/tests/data/photos"
        RUN_SERIAL TRUE TIMEOUT 600)
endif()

# The installer under Wine: installed, run, upgraded and removed (needs
# Debian's wixl and msitools, which build it).
find_program(WIXL wixl)
find_program(MSIBUILD msibuild)
if(PIXCINCH_BUILD_TESTS AND XVFB AND XDOTOOL AND WIXL AND MSIBUILD)
    math(EXPR next_patch "${PROJECT_VERSION_PATCH} + 1")
    set(next "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${next_patch}")
    add_test(NAME e2e_windows_installer
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/e2e_msi.sh
                ${CMAKE_BINARY_DIR}/windows/pixcinch-${PROJECT_VERSION}-windows-x64.msi
                ${CMAKE_BINARY_DIR}/windows/packaging/windows/pixcinch-${next}-upgrade-test.msi
                ${next})
    set_tests_properties(e2e_windows_installer PROPERTIES
        ENVIRONMENT "PIXCINCH_PHOTOS=${PROJECT_SOURCE_DIR}/tests/data/photos"
        RUN_SERIAL TRUE TIMEOUT 600)
elseif(PIXCINCH_BUILD_TESTS)
    message(WARNING "Xvfb, xdotool, wixl or msibuild missing: the Windows installer is not tested")
endif()
