# cmake -DZIP=<zip> -DFOLDER=<folder name inside> -DWINE_RUN=<scripts/wine-run.sh>
#       -DPICTURES=<tests/data/heif> -DWORK=<empty folder> -P check_zip_editor.cmake
# The zip's editor, unpacked as a user unpacks it, finds the DLLs beside it
# and reads a HEIC and an AVIF: a DLL missing from the zip stops it at start.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ZIP}" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${ZIP} cannot be unpacked")
endif()
foreach(picture plain.heic plain.avif)
    execute_process(
        COMMAND sh "${WINE_RUN}" "${WORK}/${FOLDER}/pixcinch-editor.exe" --measure
                "${PICTURES}/${picture}"
        OUTPUT_VARIABLE answer ERROR_VARIABLE errors RESULT_VARIABLE status)
    string(STRIP "${answer}" answer)
    if(NOT status EQUAL 0 OR NOT answer STREQUAL "size 96 64")
        message(FATAL_ERROR
            "the zip's editor on ${picture}: status ${status}, \"${answer}\" ${errors}")
    endif()
    message(STATUS "${picture}: ${answer}")
endforeach()
file(REMOVE_RECURSE "${WORK}")
