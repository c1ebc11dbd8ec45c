# Run by CPack on the staged package tree, before the package is made: each
# program keeps its code and symbols needed to run, and its debug information
# (line tables, inlining records) moves to usr/lib/debug/.build-id/xx/yyyy.debug,
# where the crash report looks for it by the program's build id.
#   CPACK_TEMPORARY_DIRECTORY  the staged tree (set by CPack)
#   CPACK_TSW_PROGRAMS         the programs, relative to the staged tree
#   CPACK_TSW_OBJCOPY          objcopy, and CPACK_TSW_READELF readelf
foreach(program IN LISTS CPACK_TSW_PROGRAMS)
  set(file "${CPACK_TEMPORARY_DIRECTORY}/${program}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "SplitDebugInfo: ${program} is not in the package")
  endif()
  execute_process(COMMAND env LC_ALL=C ${CPACK_TSW_READELF} -n "${file}"
    OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
  if(failed OR NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "SplitDebugInfo: ${program} has no build id")
  endif()
  set(debug_dir "${CPACK_TEMPORARY_DIRECTORY}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}")
  set(debug_file "${debug_dir}/${CMAKE_MATCH_2}.debug")
  file(MAKE_DIRECTORY "${debug_dir}")
  # Compressed: the line tables stay readable to libdw at a third of the size.
  foreach(step
      "--only-keep-debug;--compress-debug-sections=zlib;${file};${debug_file}"
      "--strip-debug;--strip-unneeded;--remove-section=.comment;--remove-section=.note;${file}"
      "--add-gnu-debuglink=${debug_file};${file}")
    execute_process(COMMAND ${CPACK_TSW_OBJCOPY} ${step} RESULT_VARIABLE failed ERROR_VARIABLE error)
    if(failed)
      message(FATAL_ERROR "SplitDebugInfo: objcopy ${step}: ${error}")
    endif()
  endforeach()
  file(CHMOD "${debug_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
