# Packs the Debian packages with build_debs.cmake into a scratch folder, checks each one's files
# against what the build installs for it, the programs' dependencies, the compressed man pages
# and changelog, and runs what was packed from the unpacked packages: the converter on a sample
# in both directions, and the Python module.
cmake_minimum_required(VERSION 3.25)
foreach(required BUILD_DIR SCRATCH SETTINGS SYMBOLS BUILD_DEBS SIMPLIFIED TRADITIONAL)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "check_deb.cmake needs -D${required}=...")
    endif()
endforeach()
include(${SETTINGS})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        string(JOIN " " shown ${ARGN})
        message(FATAL_ERROR "${shown}\nexited with ${result}\n${out}${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
set(debs "${SCRATCH}/debs")
run("${CMAKE_COMMAND}" -DBUILD_DIR=${BUILD_DIR} -DWORK=${SCRATCH}/work -DOUT=${debs}
    -DSETTINGS=${SETTINGS} -DSYMBOLS=${SYMBOLS} -P "${BUILD_DEBS}")

set(root "${SCRATCH}/root")
foreach(package IN LISTS morvelle_debs)
    set(deb "${debs}/${package}_${version}_${MORVELLE_DEB_ARCH}.deb")
    if(NOT EXISTS "${deb}")
        message(FATAL_ERROR "no ${deb}")
    endif()
    run(dpkg-deb --contents "${deb}")
    string(REGEX MATCHALL "\\./usr/[^\n]*[^/\n]\n" listed "${out}")
    string(REPLACE "\n" "" listed "${listed}")
    string(REGEX REPLACE " -> [^;]*" "" listed "${listed}") # a symbolic link's target
    list(TRANSFORM listed REPLACE "^\\./usr/" "")
    list(SORT listed)
    set(expected ${deb_files_${package}})
    list(SORT expected)
    if(NOT listed STREQUAL expected)
        message(FATAL_ERROR "${package} holds\n  ${listed}\ninstead of\n  ${expected}")
    endif()
    run(dpkg-deb -x "${deb}" "${root}")
endforeach()

# The programs' dependencies come from the binaries, so the Qt libraries must be among them;
# the library of their own version too.
run(dpkg-deb --field "${debs}/morvelle_${version}_${MORVELLE_DEB_ARCH}.deb" Depends)
string(STRIP "${out}" depends)
string(REPLACE ", " ";" depends "${depends}")
foreach(dependency IN LISTS PROGRAM_DEPENDS)
    set(found OFF)
    foreach(item IN LISTS depends)
        string(FIND "${item} " "${dependency} " at)
        if(item STREQUAL dependency OR at EQUAL 0)
            set(found ON)
        endif()
    endforeach()
    if(NOT found)
        message(FATAL_ERROR "morvelle's Depends lacks ${dependency}: ${depends}")
    endif()
endforeach()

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
gunzip(share/doc/morvelle/changelog.gz "${SCRATCH}/changelog")
run(dpkg-parsechangelog -l "${SCRATCH}/changelog" -S Version)
string(STRIP "${out}" changelog_version)
if(NOT changelog_version STREQUAL version)
    message(FATAL_ERROR "the changelog's latest entry is ${changelog_version}, the packages "
                        "${version}: add an entry to packaging/changelog")
endif()

# The packed programs and module find the packed library by their RUNPATH alone.
function(expect_conversion config input expected_file)
    execute_process(COMMAND "${root}/usr/bin/morvelle-convert" -c ${config} INPUT_FILE "${input}"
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

if(PYTHON AND PYTHON_DIR AND "python3-morvelle" IN_LIST morvelle_debs)
    set(ENV{PYTHONPATH} "${root}/usr/${PYTHON_DIR}")
    set(ENV{PYTHONIOENCODING} "utf-8")
    file(READ "${SIMPLIFIED}" simplified)
    execute_process(
        COMMAND "${PYTHON}" -c "import morvelle, sys; print(morvelle.convert(sys.argv[1]), end='')"
            "${simplified}"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the packed Python module failed (${result}): ${err}")
    endif()
    file(READ "${TRADITIONAL}" traditional)
    if(NOT out STREQUAL traditional)
        message(FATAL_ERROR "the packed module gave\n${out}\ninstead of\n${traditional}")
    endif()
endif()
