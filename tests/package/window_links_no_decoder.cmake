# cmake -DREADELF=<readelf> -DNM=<nm> -DWINDOW=<pixcinch> -P window_links_no_decoder.cmake
# The window never parses a picture: it needs none of the picture libraries,
# calls none of their functions and holds none of their code; only the editor
# does. (Qt's own libraries may load libpng for its icons: that is Qt's, not
# a picture of the user's.)
cmake_minimum_required(VERSION 3.25)
function(run out)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${ARGN} failed")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(decoders "jpeg|turbojpeg|png16|webp|webpdemux|sharpyuv|lcms2|heif|de265|dav1d")
run(dynamic "${READELF}" -d "${WINDOW}")
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${dynamic}")
foreach(line ${needed})
    if(line MATCHES "\\[lib(${decoders})\\.so")
        message(FATAL_ERROR "${WINDOW} needs lib${CMAKE_MATCH_1}: ${line}")
    endif()
endforeach()

# A function of theirs called, or their code linked in statically.
set(prefixes "jpeg_|jinit_|tj[A-Z]|png_|WebP|cms[A-Z]|_cms|heif_|de265_|dav1d_")
run(called "${NM}" -D --undefined-only "${WINDOW}")
if(called MATCHES "[ \n]U ((${prefixes})[A-Za-z0-9_]*)")
    message(FATAL_ERROR "${WINDOW} calls ${CMAKE_MATCH_1}")
endif()
run(held "${NM}" --defined-only "${WINDOW}")
if(held MATCHES "[0-9a-f]+ [A-Za-z] ((${prefixes})[A-Za-z0-9_]*)\n")
    message(FATAL_ERROR "${WINDOW} holds ${CMAKE_MATCH_1}")
endif()
list(LENGTH needed count)
message(STATUS "${WINDOW} needs ${count} libraries, none of them a picture library's")
