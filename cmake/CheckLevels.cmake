# Checks every #include of the code against the levels in src/levels.txt:
#
#   cmake -DROOT=<source folder> -P CheckLevels.cmake
#
# Looks at the C++ files under ROOT/src and ROOT/tools. A file belongs to the
# level named like its folder (src/<level>/... or tools/<level>/...). It may
# include, spelled "<level>/<file>.h", the headers of its own level and of the
# levels within its reach; by its bare name, a header the build generates for
# such a level, or a file in its own folder. Every other include of a level's
# header, every include that climbs with "..", and every quoted include of
# anything else is reported as
#   <file>:<line>: <level> must not include <header>
# and the check fails.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P CheckLevels.cmake")
endif()
# A folder given as "." is taken from where cmake runs.
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/Levels.cmake)
tsw_read_levels(${ROOT}/src/levels.txt)

foreach(level IN LISTS TSW_LEVELS)
  tsw_level_reach(reach_${level} ${level})
  list(APPEND reach_${level} ${level})
  foreach(header IN LISTS TSW_LEVEL_HEADERS_${level})
    set(generated_by_${header} ${level})
  endforeach()
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${ROOT}
  ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp)
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "no C++ files under ${ROOT}/src: nothing to check")
endif()
set(faults 0)
foreach(file IN LISTS files)
  if(NOT file MATCHES "^(src|tools)/([^/]+)/" OR NOT CMAKE_MATCH_2 IN_LIST TSW_LEVELS)
    message("${file}: lies in no level of src/levels.txt")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  set(level ${CMAKE_MATCH_2})
  get_filename_component(folder ${ROOT}/${file} DIRECTORY)
  file(READ ${ROOT}/${file} text)
  tsw_split_lines(lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
      continue()
    endif()
    set(quoted OFF)
    if(CMAKE_MATCH_1 STREQUAL "\"")
      set(quoted ON)
    endif()
    tsw_restore_line(header "${CMAKE_MATCH_2}")
    set(allowed ON)
    if(header MATCHES "(^|/)\\.\\.(/|$)")
      set(allowed OFF)
    elseif(header MATCHES "^([^/]+)/" AND CMAKE_MATCH_1 IN_LIST TSW_LEVELS)
      if(NOT CMAKE_MATCH_1 IN_LIST reach_${level})
        set(allowed OFF)
      endif()
    elseif(DEFINED generated_by_${header})
      if(NOT generated_by_${header} IN_LIST reach_${level})
        set(allowed OFF)
      endif()
    elseif(quoted AND (header MATCHES "/" OR NOT EXISTS ${folder}/${header}))
      set(allowed OFF)
    endif()
    if(NOT allowed)
      message("${file}:${number}: ${level} must not include ${header}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} place(s) break the levels of src/levels.txt")
endif()
message("The includes of ${count} files keep to the levels.")
