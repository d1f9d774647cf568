# Fails when a program's RUNPATH (or RPATH) names the working directory, as an empty or
# relative entry does: the loader would take libraries from wherever the program is started.
if(NOT DEFINED PROGRAMS)
    message(FATAL_ERROR "check_runpath.cmake needs -DPROGRAMS=...")
endif()

foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND readelf -d "${program}"
        RESULT_VARIABLE result OUTPUT_VARIABLE dynamic ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "readelf -d ${program} failed (${result}): ${err}")
    endif()
    string(REGEX MATCHALL "Library (runpath|rpath): \\[[^]]*\\]" paths "${dynamic}")
    foreach(path IN LISTS paths)
        string(REGEX REPLACE "^Library (runpath|rpath): \\[(.*)\\]$" "\\2" entries "${path}")
        # Each entry after a ':' and one at either end; an empty list has one empty entry.
        string(REPLACE ":" ";" entries "x${entries}x")
        foreach(entry IN LISTS entries)
            string(REGEX REPLACE "^x|x$" "" entry "${entry}")
            if(NOT entry MATCHES "^(/|\\$ORIGIN)")
                message(FATAL_ERROR
                    "${program}: \"${path}\" has the entry \"${entry}\", read from the working "
                    "directory")
            endif()
        endforeach()
    endforeach()
endforeach()
