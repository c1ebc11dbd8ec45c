# Turns binary asset files into C++ byte arrays at build time, so the core
# carries its pictures inside the binary without any toolkit resource system.
#
#   tsw_embed_files(OUT_SOURCES FOLDER name1 file1 name2 file2 ...)
#
# Each name becomes `extern const std::span<const unsigned char> name;` in the
# generated header FOLDER/embedded_assets.h (namespace tsw::assets).

set(TSW_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedOne.cmake)

function(tsw_embed_files out_var gen_dir)
  file(MAKE_DIRECTORY ${gen_dir})
  set(header "#pragma once\n#include <span>\n\nnamespace tsw::assets {\n")
  set(sources)
  set(args ${ARGN})
  list(LENGTH args n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET args ${i} name)
    list(GET args ${j} file)
    set(cpp ${gen_dir}/embedded_${name}.cpp)
    add_custom_command(OUTPUT ${cpp}
      COMMAND ${CMAKE_COMMAND} -DNAME=${name} -DINPUT=${file} -DOUTPUT=${cpp} -P ${TSW_EMBED_SCRIPT}
      DEPENDS ${file} ${TSW_EMBED_SCRIPT}
      COMMENT "Embedding ${name}")
    list(APPEND sources ${cpp})
    string(APPEND header "extern const std::span<const unsigned char> ${name};\n")
  endforeach()
  string(APPEND header "}  // namespace tsw::assets\n")
  file(CONFIGURE OUTPUT ${gen_dir}/embedded_assets.h CONTENT "${header}")
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()
