# Installs the library's two parts (runtime and development) into a fresh PREFIX and checks
# that they hold exactly EXPECTED (paths relative to the prefix), besides their documents
# (which packaging_deb checks).
foreach(required BUILD_DIR PREFIX EXPECTED)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "install_library.cmake needs -D${required}=...")
    endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
foreach(component library development)
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
            --component ${component}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cmake --install --component ${component} failed (${result}):\n"
                            "${out}${err}")
    endif()
endforeach()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(FILTER installed EXCLUDE REGEX "^share/doc/")
list(SORT installed)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed "${installed}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "the library installs\n  ${installed}\ninstead of\n  ${expected}")
endif()
