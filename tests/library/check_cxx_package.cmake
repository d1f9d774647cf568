# Configures, builds and runs the program in cxx/ against the tree install_library.cmake
# installed into PREFIX, finding Morvelle with find_package alone. EXTRA_FLAGS are the
# sanitizers' flags in the sanitized tree.
foreach(required PREFIX LIBDIR SOURCE_DIR SCRATCH)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "check_cxx_package.cmake needs -D${required}=...")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        string(JOIN " " shown ${ARGN})
        message(FATAL_ERROR "${shown}\nexited with ${result}\n${out}${err}")
    endif()
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${SCRATCH}" -G Ninja
    "-DCMAKE_PREFIX_PATH=${PREFIX}" "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
run("${CMAKE_COMMAND}" --build "${SCRATCH}")
set(ENV{LD_LIBRARY_PATH} "${PREFIX}/${LIBDIR}")
run("${SCRATCH}/cxx_api_test")
