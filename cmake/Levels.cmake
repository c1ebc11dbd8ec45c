# The levels of the code as src/levels.txt lists them, read the same way by
# the build, which links each level's library to the levels below it, and by
# the include check (CheckLevels.cmake).
#
#   tsw_read_levels(<levels file>)
#     TSW_LEVELS                 every name, lowest first
#     TSW_LEVEL_USES_<name>      the levels it names as its own uses
#     TSW_LEVEL_HEADERS_<name>   the headers the build generates for it
#   tsw_level_reach(<out> <name>)
#     every level <name> may include: its uses, theirs, and so on

# Splits a text into its lines, keeping empty ones, so that the n-th element
# is line n. Characters that CMake lists treat specially are kept as markers;
# tsw_restore_line gives them back.
function(tsw_split_lines out text)
  string(REPLACE "\\" "<tsw-bs>" text "${text}")
  string(REPLACE ";" "<tsw-sc>" text "${text}")
  string(REPLACE "[" "<tsw-lb>" text "${text}")
  string(REPLACE "]" "<tsw-rb>" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(tsw_restore_line out line)
  string(REPLACE "<tsw-bs>" "\\" line "${line}")
  string(REPLACE "<tsw-sc>" ";" line "${line}")
  string(REPLACE "<tsw-lb>" "[" line "${line}")
  string(REPLACE "<tsw-rb>" "]" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

macro(tsw_read_levels file)
  file(READ "${file}" _tsw_text)
  tsw_split_lines(_tsw_lines "${_tsw_text}")
  set(TSW_LEVELS "")
  set(_tsw_number 0)
  foreach(_tsw_line IN LISTS _tsw_lines)
    math(EXPR _tsw_number "${_tsw_number} + 1")
    string(REGEX REPLACE "#.*" "" _tsw_line "${_tsw_line}")
    string(STRIP "${_tsw_line}" _tsw_line)
    if(_tsw_line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" _tsw_words "${_tsw_line}")
    list(POP_FRONT _tsw_words _tsw_name)
    if(NOT _tsw_name MATCHES "^[a-z][a-z0-9_-]*$" OR _tsw_name IN_LIST TSW_LEVELS)
      message(FATAL_ERROR "${file}:${_tsw_number}: '${_tsw_name}' is not a new level name")
    endif()
    set(TSW_LEVEL_USES_${_tsw_name} "")
    set(TSW_LEVEL_HEADERS_${_tsw_name} "")
    foreach(_tsw_word IN LISTS _tsw_words)
      if(_tsw_word MATCHES "\\.h$")
        list(APPEND TSW_LEVEL_HEADERS_${_tsw_name} "${_tsw_word}")
      elseif(_tsw_word IN_LIST TSW_LEVELS)
        list(APPEND TSW_LEVEL_USES_${_tsw_name} "${_tsw_word}")
      else()
        # Lowest first: a level only uses levels listed before it, so the
        # uses can never form a circle.
        message(FATAL_ERROR "${file}:${_tsw_number}: ${_tsw_name} uses '${_tsw_word}', which is not listed above it")
      endif()
    endforeach()
    list(APPEND TSW_LEVELS "${_tsw_name}")
  endforeach()
endmacro()

function(tsw_level_reach out name)
  set(reach "")
  set(pending ${TSW_LEVEL_USES_${name}})
  while(pending)
    list(POP_FRONT pending level)
    if(NOT level IN_LIST reach)
      list(APPEND reach ${level})
      list(APPEND pending ${TSW_LEVEL_USES_${level}})
    endif()
  endwhile()
  set(${out} "${reach}" PARENT_SCOPE)
endfunction()

# --- the build's side ---------------------------------------------------------
#
# Each level under src/ gets an include folder of its own in the build tree,
# holding nothing but a link named like the level to src/<level>. A library
# sees its own folder and, through the libraries it links, those of the
# levels it uses, so "<level>/<file>.h" of any other level does not compile.
# The compiler records the sources it reads through a link by the link's
# path; mapped back, the debug information and crash logs name the files
# under src/ as before.
function(tsw_prepare_level_folders)
  foreach(level IN LISTS TSW_LEVELS)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${level})
      set(folder ${CMAKE_BINARY_DIR}/levels/${level})
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${level} ${folder}/${level} SYMBOLIC)
      add_compile_options(-ffile-prefix-map=${folder}/=${CMAKE_SOURCE_DIR}/src/)
    endif()
  endforeach()
endfunction()

# The folder where the build writes a generated header: one per level, seen
# by that level and the levels above it.
function(tsw_generated_folder out header)
  foreach(level IN LISTS TSW_LEVELS)
    if(header IN_LIST TSW_LEVEL_HEADERS_${level})
      set(${out} ${CMAKE_BINARY_DIR}/generated/${level} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "No level in src/levels.txt lists the generated header ${header}")
endfunction()

# tsw_add_level(<level> [TARGET <library>] [SOURCES <file>...])
# The level's static library, tsw_<level> unless named, made of the given
# sources or of every .cpp and .h file under src/<level>. It links, PUBLIC, the
# libraries of the levels it uses, which must be made before it.
function(tsw_add_level level)
  cmake_parse_arguments(arg "" "TARGET" "SOURCES" ${ARGN})
  if(NOT level IN_LIST TSW_LEVELS)
    message(FATAL_ERROR "${level} is not a level of src/levels.txt")
  endif()
  set(target tsw_${level})
  if(arg_TARGET)
    set(target ${arg_TARGET})
  endif()
  if(NOT arg_SOURCES)
    file(GLOB_RECURSE arg_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${level}/*.cpp
      ${CMAKE_SOURCE_DIR}/src/${level}/*.h)
  endif()
  add_library(${target} STATIC ${arg_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/levels/${level})
  if(TSW_LEVEL_HEADERS_${level})
    target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/generated/${level})
  endif()
  set_property(GLOBAL PROPERTY TSW_LEVEL_TARGET_${level} ${target})
  tsw_link_level_uses(${target} ${level} PUBLIC)
endfunction()

# Links `target` to the libraries of the levels that `level` uses: a level's
# own library, or a program that is a level of its own.
function(tsw_link_level_uses target level scope)
  foreach(use IN LISTS TSW_LEVEL_USES_${level})
    get_property(library GLOBAL PROPERTY TSW_LEVEL_TARGET_${use})
    if(NOT library)
      message(FATAL_ERROR "${level} uses ${use}, whose library is not made (yet)")
    endif()
    target_link_libraries(${target} ${scope} ${library})
  endforeach()
endfunction()

# A program that is a level of its own (a folder under tools/).
function(tsw_level_program target level)
  if(NOT level IN_LIST TSW_LEVELS)
    message(FATAL_ERROR "${level} is not a level of src/levels.txt")
  endif()
  set_property(GLOBAL PROPERTY TSW_LEVEL_TARGET_${level} ${target})
  tsw_link_level_uses(${target} ${level} PRIVATE)
endfunction()

# Fails the configuration when a level's library links another level's
# library that src/levels.txt does not name among its uses.
function(tsw_check_level_links)
  set(libraries "")
  foreach(level IN LISTS TSW_LEVELS)
    get_property(library GLOBAL PROPERTY TSW_LEVEL_TARGET_${level})
    list(APPEND libraries ${library})
  endforeach()
  foreach(level IN LISTS TSW_LEVELS)
    get_property(library GLOBAL PROPERTY TSW_LEVEL_TARGET_${level})
    if(NOT library)
      continue()
    endif()
    set(allowed "")
    foreach(use IN LISTS TSW_LEVEL_USES_${level})
      get_property(used GLOBAL PROPERTY TSW_LEVEL_TARGET_${use})
      list(APPEND allowed ${used})
    endforeach()
    get_target_property(links ${library} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link IN_LIST libraries AND NOT link IN_LIST allowed)
        message(FATAL_ERROR "${library} links ${link}, but src/levels.txt does not let ${level} use it")
      endif()
    endforeach()
  endforeach()
endfunction()
