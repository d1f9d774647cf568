# Installs the build tree into a fresh scratch prefix and checks that it holds exactly
# the expected files, no more and no fewer.
foreach(required BUILD_DIR PREFIX EXPECTED)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "check_install.cmake needs -D${required}=...")
    endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${out}${err}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected ${EXPECTED})
list(SORT expected)

set(missing ${expected})
list(REMOVE_ITEM missing ${installed})
set(extra ${installed})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
    string(REPLACE ";" "\n  " missing "${missing}")
    string(REPLACE ";" "\n  " extra "${extra}")
    message(FATAL_ERROR "install tree differs from the expected files\nmissing:\n  ${missing}\n"
                        "unexpected:\n  ${extra}")
endif()

foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND test -x "${PREFIX}/${program}" RESULT_VARIABLE not_executable)
    if(not_executable)
        message(FATAL_ERROR "${program} is installed but not executable")
    endif()
endforeach()

# The installed desktop entry must start an installed program and name installed icons,
# and the metadata must find its desktop entry.
if(DESKTOP_ENTRY)
    file(STRINGS "${PREFIX}/${DESKTOP_ENTRY}" exec REGEX "^Exec=")
    file(STRINGS "${PREFIX}/${DESKTOP_ENTRY}" icon REGEX "^Icon=")
    string(REGEX REPLACE "^Exec=([^ ]*).*" "\\1" exec "${exec}")
    string(REGEX REPLACE "^Icon=" "" icon "${icon}")
    if(NOT EXISTS "${PREFIX}/${BINDIR}/${exec}")
        message(FATAL_ERROR "the desktop entry starts '${exec}', which is not in ${BINDIR}/")
    endif()
    foreach(size 128x128/apps/${icon}.png 256x256/apps/${icon}.png scalable/apps/${icon}.svg)
        if(NOT EXISTS "${PREFIX}/${DATADIR}/icons/hicolor/${size}")
            message(FATAL_ERROR "the desktop entry names icon '${icon}', not installed as ${size}")
        endif()
    endforeach()
    execute_process(COMMAND appstreamcli validate-tree --no-net "${PREFIX}"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "appstreamcli validate-tree failed on the install tree:\n${out}${err}")
    endif()
endif()
