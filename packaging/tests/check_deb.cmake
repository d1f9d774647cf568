# Builds the .deb with CPack into a scratch folder, unpacks it with dpkg-deb, checks its
# compressed man pages and changelog, and runs the packaged converter from there on a sample,
# in both directions.
foreach(required BUILD_DIR SCRATCH PACKAGE_FILE EXPECTED SIMPLIFIED TRADITIONAL)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "check_deb.cmake needs -D${required}=...")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        string(JOIN " " shown ${ARGN})
        message(FATAL_ERROR "${shown}\nexited with ${result}\n${out}${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
run(cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${SCRATCH}")
set(deb "${SCRATCH}/${PACKAGE_FILE}")
if(NOT EXISTS "${deb}")
    file(GLOB made "${SCRATCH}/*.deb")
    message(FATAL_ERROR "cpack made no ${PACKAGE_FILE}; it made: ${made}")
endif()

# The dependencies come from the binaries, so the Qt libraries must be among them.
run(dpkg-deb --field "${deb}" Depends)
foreach(dependency IN LISTS DEPENDS)
    if(NOT out MATCHES "(^|, )${dependency}( |,|\n|$)")
        message(FATAL_ERROR "Depends lacks ${dependency}: ${out}")
    endif()
endforeach()

run(dpkg-deb --contents "${deb}")
string(REGEX MATCHALL "\\./usr/[^\n]*[^/\n]\n" listed "${out}")
string(REPLACE "\n" "" listed "${listed}")
list(TRANSFORM listed REPLACE "^\\./usr/" "")
list(SORT listed)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT listed STREQUAL expected)
    message(FATAL_ERROR "package holds\n  ${listed}\ninstead of\n  ${expected}")
endif()

set(root "${SCRATCH}/root")
run(dpkg-deb -x "${deb}" "${root}")
set(converter "${root}/usr/bin/morvelle-convert")

function(gunzip packaged output)
    execute_process(COMMAND gzip -dc "${root}/usr/${packaged}" OUTPUT_FILE "${output}"
        RESULT_VARIABLE result ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip -dc ${packaged} exited with ${result}: ${err}")
    endif()
endfunction()

# Each MAN_PAGES item is installed-path=source: the packaged page must be the source as it is
# now, compressed, not a page compressed by an earlier build.
foreach(page IN LISTS MAN_PAGES)
    string(REGEX REPLACE "=.*" "" packaged "${page}")
    string(REGEX REPLACE "^[^=]*=" "" source "${page}")
    gunzip("${packaged}" "${SCRATCH}/page")
    file(SHA256 "${SCRATCH}/page" got)
    file(SHA256 "${source}" want)
    if(NOT got STREQUAL want)
        message(FATAL_ERROR "the packaged ${packaged} is not ${source}, compressed")
    endif()
endforeach()

# Lintian does not compare the two: a new version needs its changelog entry.
run(dpkg-deb --field "${deb}" Version)
string(STRIP "${out}" package_version)
gunzip(share/doc/morvelle/changelog.gz "${SCRATCH}/changelog")
run(dpkg-parsechangelog -l "${SCRATCH}/changelog" -S Version)
string(STRIP "${out}" changelog_version)
if(NOT changelog_version STREQUAL package_version)
    message(FATAL_ERROR "the changelog's latest entry is ${changelog_version}, the package "
                        "${package_version}: add an entry to packaging/changelog")
endif()

function(expect_conversion config input expected_file)
    execute_process(COMMAND "${converter}" -c ${config} INPUT_FILE "${input}"
        RESULT_VARIABLE result OUTPUT_FILE "${SCRATCH}/out-${config}.txt" ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "packaged morvelle-convert -c ${config} exited with ${result}: ${err}")
    endif()
    file(READ "${SCRATCH}/out-${config}.txt" got HEX)
    file(READ "${expected_file}" want HEX)
    if(NOT got STREQUAL want)
        file(READ "${SCRATCH}/out-${config}.txt" got_text)
        file(READ "${expected_file}" want_text)
        message(FATAL_ERROR "packaged morvelle-convert -c ${config} gave\n${got_text}\n${got}\n"
                            "instead of\n${want_text}\n${want}")
    endif()
endfunction()
expect_conversion(s2t "${SIMPLIFIED}" "${TRADITIONAL}")
expect_conversion(t2s "${TRADITIONAL}" "${SIMPLIFIED}")
