# Asks a Qt Test program for its test functions (-functions) and writes them,
# one a line, to OUT. Run after every build of the program, so that CTest knows
# a new function without cmake being run again (see angulon_qtest).
#   cmake -D PROGRAM=<test program> -D OUT=<file> -P qtest_functions.cmake

# Listing needs an application object but no screen (the end-to-end programs
# still start their own X server, which ends with them).
set(ENV{QT_QPA_PLATFORM} offscreen)
# The program exits from inside its listing; what is still allocated then is no leak.
if(DEFINED ENV{ASAN_OPTIONS})
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
else()
  set(ENV{ASAN_OPTIONS} detect_leaks=0)
endif()

execute_process(COMMAND "${PROGRAM}" -functions
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed (${status}):\n${listing}${errors}")
endif()

set(functions "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    string(APPEND functions "${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(functions STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} -functions listed no test function:\n${listing}${errors}")
endif()

# Rewritten only when the list changes.
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL functions)
  file(WRITE "${OUT}" "${functions}")
endif()
