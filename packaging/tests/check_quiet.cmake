# Runs the command given after "--" and fails unless it exits 0 and writes nothing to
# standard error (nor to standard output when QUIET_STDOUT is set): validators report
# warnings in their output while still exiting 0.
set(command "")
set(collecting OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE ${last})
    if(collecting)
        list(APPEND command "${CMAKE_ARGV${index}}")
    elseif(CMAKE_ARGV${index} STREQUAL "--")
        set(collecting ON)
    endif()
endforeach()
if(NOT command)
    message(FATAL_ERROR "check_quiet.cmake: no command after --")
endif()

execute_process(COMMAND ${command}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(JOIN " " shown ${command})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${shown}\nexited with ${result}\n${out}${err}")
endif()
if(NOT err STREQUAL "")
    message(FATAL_ERROR "${shown}\nwarned:\n${err}")
endif()
if(QUIET_STDOUT AND NOT out STREQUAL "")
    message(FATAL_ERROR "${shown}\nwarned:\n${out}")
endif()
