# cmake -DOBJDUMP=<objdump> -DNM=<nm> -DWINDOW=<pixcinch.exe> -P check_window_imports.cmake
# The window never parses a picture: it neither loads the picture libraries'
# DLLs nor holds any of their code; only the editor does.
cmake_minimum_required(VERSION 3.25)
function(imports program out)
    execute_process(COMMAND "${OBJDUMP}" -p "${program}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${OBJDUMP} cannot read ${program}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
    list(TRANSFORM lines REPLACE "DLL Name: " "")
    list(TRANSFORM lines TOLOWER)
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

imports("${WINDOW}" window)
foreach(dll libheif.dll libde265.dll)
    if(dll IN_LIST window)
        message(FATAL_ERROR "${WINDOW} loads ${dll}")
    endif()
endforeach()
execute_process(COMMAND "${NM}" "${WINDOW}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} cannot read ${WINDOW}")
endif()
foreach(symbol png_create_read_struct WebPDecode WebPDemuxInternal cmsOpenProfileFromMem
               heif_context_alloc de265_new_decoder dav1d_open inflateInit_)
    if(symbols MATCHES "[ \n]${symbol}\n")
        message(FATAL_ERROR "${WINDOW} holds ${symbol}")
    endif()
endforeach()

message(STATUS "${WINDOW} loads ${window} and none of the picture libraries")
