# Builds c_api_test.c with cc and nothing but what `pkg-config --cflags --libs morvelle` says of
# the tree install_library.cmake installed into PREFIX, and runs it with the version pkg-config
# gives and the folder of its fixtures. EXTRA_FLAGS are the sanitizers' flags in the sanitized tree.
foreach(required PREFIX LIBDIR SOURCE SCRATCH)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "check_c_program.cmake needs -D${required}=...")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0)
        string(JOIN " " shown ${ARGN})
        message(FATAL_ERROR "${shown}\nexited with ${result}\n${out}${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
run(pkg-config --cflags --libs morvelle)
separate_arguments(flags UNIX_COMMAND "${out}")
run(pkg-config --modversion morvelle)
set(version "${out}")

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
run(cc -std=c11 -Wall -Wextra -Wpedantic -Werror ${extra} "${SOURCE}" ${flags} -pthread
    -o "${SCRATCH}/c_api_test")
set(ENV{LD_LIBRARY_PATH} "${PREFIX}/${LIBDIR}")
get_filename_component(fixtures "${SOURCE}" DIRECTORY)
run("${SCRATCH}/c_api_test" "${version}" "${fixtures}")
