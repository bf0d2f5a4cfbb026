# cmake -DNM=<nm> -DLICENCES=<Licences.txt> -DPROGRAMS=<exe;dll;...> -P check_licences.cmake
# Licences.txt names every library the shipped programs and DLLs hold: a
# library is known by one symbol of its own, looked up in the unstripped files.
cmake_minimum_required(VERSION 3.25)
# symbol|the library's name as Licences.txt gives it
set(libraries
    "jpeg_std_error|libjpeg-turbo"
    "png_create_read_struct|libpng"
    "inflateInit_|zlib"
    "WebPDecode|libwebp"
    "cmsOpenProfileFromMem|Little CMS"
    "heif_context_alloc|libheif"
    "de265_new_decoder|libde265"
    "dav1d_open|dav1d"
    "pthread_mutex_lock|winpthreads"
    "__gxx_personality_seh0|libstdc++"
    "_Unwind_Resume|libgcc"
    "__mingw_TLScallback|MinGW-w64 runtime")

# Each library's heading: "<name> (Debian source package <package> <version>), <where>".
file(STRINGS "${LICENCES}" headings REGEX "\\(Debian source package ")
string(JOIN "\n" headings ${headings})
set(held "")
foreach(program ${PROGRAMS})
    execute_process(COMMAND "${NM}" "${program}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${NM} cannot read ${program}")
    endif()
    foreach(entry ${libraries})
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 symbol)
        list(GET fields 1 name)
        # Its code here, or the stub that calls it in a DLL shipped beside.
        if(symbols MATCHES "[0-9a-f]+ [A-TV-Z] ${symbol}\n")
            list(APPEND held "${name}")
            string(FIND "${headings}" "${name}" at)
            if(at EQUAL -1)
                get_filename_component(file "${program}" NAME)
                message(FATAL_ERROR "${file} holds ${name} (${symbol}), which Licences.txt does not name")
            endif()
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES held)
list(LENGTH held count)
list(LENGTH libraries known)
# Every library of the list is somewhere: a symbol renamed would otherwise
# pass unseen.
if(NOT count EQUAL known)
    message(FATAL_ERROR "the programs hold only ${held} of the libraries listed here")
endif()
message(STATUS "Licences.txt names all of ${held}")
