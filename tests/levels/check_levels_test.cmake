# Runs the include check on each small tree in the folder TREES (each with an
# expected.txt) and compares its report with expected.txt: every expected line
# must be reported, the check must report no other fault, and it fails
# exactly when something is expected.
#
#   cmake -DCHECK=<CheckLevels.cmake> -DTREES=<folder> -P check_levels_test.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB trees LIST_DIRECTORIES true ${TREES}/*)
set(failures 0)
set(count 0)
foreach(tree IN LISTS trees)
  if(NOT EXISTS ${tree}/expected.txt)
    continue()
  endif()
  math(EXPR count "${count} + 1")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps long error messages; compare with every run of blanks as one.
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
  file(STRINGS ${tree}/expected.txt expected)
  foreach(line IN LISTS expected)
    string(FIND "${flat}" "${line}" at)
    if(at EQUAL -1)
      message("${tree}: not reported: ${line}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
  string(REGEX MATCHALL "(src|tools)/[^\n]*(must not include|lies in no level)[^\n]*" reported "${out}")
  foreach(line IN LISTS reported)
    if(NOT line IN_LIST expected)
      message("${tree}: reported, not expected: ${line}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
  if(expected AND rc EQUAL 0)
    message("${tree}: the check passed")
    math(EXPR failures "${failures} + 1")
  elseif(NOT expected AND NOT rc EQUAL 0)
    message("${tree}: the check failed:\n${out}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no trees in ${TREES}")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} difference(s)")
endif()
