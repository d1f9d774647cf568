# Instrumented builds. Both options apply to every target of the tree, so the core is checked
# exactly as the programs and tests use it. Qt itself stays uninstrumented.

option(MORVELLE_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(MORVELLE_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(MORVELLE_SANITIZE)
    set(morvelle_sanitize_flags
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_compile_options(${morvelle_sanitize_flags})
    add_link_options(${morvelle_sanitize_flags})
endif()

if(MORVELLE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "MORVELLE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Coverage hooks everywhere; only the fuzz targets link libFuzzer's main (see fuzz/).
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
