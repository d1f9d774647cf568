# Fails the configuration when a target other than the library links one of the core's static
# libraries itself: with the shared library beside it, the program would hold two engines (two
# of every table and cache), which AddressSanitizer reports as an ODR violation. The build tools
# that make the core's data run before the library exists and link only what they need.
set(morvelle_core_static_libraries ${morvelle_core_libraries} CACHE INTERNAL "")
set(morvelle_core_library_users libmorvelle morvelle-phrase-compile make_dictionaries
    ${morvelle_core_libraries} CACHE INTERNAL "")

function(morvelle_targets_in directory out)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        morvelle_targets_in(${subdirectory} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(morvelle_refuse_second_engine)
    morvelle_targets_in(${CMAKE_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        if(target IN_LIST morvelle_core_library_users)
            continue()
        endif()
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(linked ${target} LINK_LIBRARIES)
        foreach(library IN LISTS linked)
            if(library IN_LIST morvelle_core_static_libraries)
                message(FATAL_ERROR "${target} links ${library}, a part of the engine that "
                    "libmorvelle holds already: link morvelle_engine instead")
            endif()
        endforeach()
    endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL morvelle_refuse_second_engine)
