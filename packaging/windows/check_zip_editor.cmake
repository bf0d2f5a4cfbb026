# cmake -DZIP=<zip> -DFOLDER=<folder name inside> -DWINE_RUN=<scripts/wine-run.sh>
#       -DPICTURES=<tests/data> -DWORK=<empty folder> -P check_zip_editor.cmake
# The zip's editor, unpacked as a user unpacks it, finds the DLLs beside it
# and reads a HEIC, an AVIF, a PNG and a WebP: measures each, and predicts
# each at 50 %, which decodes, shrinks and encodes it, and refuses a damaged
# HEIC. A DLL missing from the zip stops it at start.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/predictions")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ZIP}" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${ZIP} cannot be unpacked")
endif()

# editor(PICTURE WANTED ARGUMENTS...): the editor's one line is WANTED, or matches it.
function(editor picture wanted)
    execute_process(
        COMMAND sh "${WINE_RUN}" "${WORK}/${FOLDER}/pixcinch-editor.exe" ${ARGN}
        OUTPUT_VARIABLE answer ERROR_VARIABLE errors RESULT_VARIABLE status)
    string(STRIP "${answer}" answer)
    list(GET ARGN 0 mode)
    if(NOT status EQUAL 0 OR NOT answer MATCHES "^${wanted}$")
        message(FATAL_ERROR
            "the zip's editor ${mode} ${picture}: status ${status}, \"${answer}\" ${errors}")
    endif()
    message(STATUS "${mode} ${picture}: ${answer}")
endfunction()

# picture|its size
foreach(entry "heif/plain.heic|96 64" "heif/plain.avif|96 64" "png-webp/plain.png|64 48"
              "png-webp/lossy.webp|8 8")
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 picture)
    list(GET fields 1 size)
    editor(${picture} "size ${size}" --measure "${PICTURES}/${picture}")
    string(REGEX REPLACE "^([0-9]+) ([0-9]+)$" "\\1" width "${size}")
    string(REGEX REPLACE "^([0-9]+) ([0-9]+)$" "\\2" height "${size}")
    math(EXPR width "${width} / 2")
    math(EXPR height "${height} / 2")
    editor(${picture} "${width} ${height} [1-9][0-9]* kept:[a-z,]+" --predict 50 "${PICTURES}/${picture}"
           "${WORK}/predictions")
endforeach()
# A damaged one is refused in the user's words, through libheif.dll's errors.
editor(heif/truncated.heic "refused damaged the HEIC picture is damaged: part of its picture data is missing"
       --measure "${PICTURES}/heif/truncated.heic")
file(REMOVE_RECURSE "${WORK}")
