# cmake -DZIP=<zip> -DFOLDER=<folder name inside> -P check_zip.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP}
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${ZIP} cannot be read")
endif()
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "^$|/$")
list(SORT entries)
set(expected
    "${FOLDER}/Pixcinch Instructions.rtf" "${FOLDER}/README.txt" "${FOLDER}/Licences.txt"
    "${FOLDER}/pixcinch-editor.exe" "${FOLDER}/pixcinch.exe"
    "${FOLDER}/libheif.dll" "${FOLDER}/libde265.dll")
list(SORT expected)
if(NOT entries STREQUAL expected)
    message(FATAL_ERROR "${ZIP} holds\n  ${entries}\nnot\n  ${expected}")
endif()
message(STATUS "${ZIP}: ${entries}")
