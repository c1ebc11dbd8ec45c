# Script mode: writes OUTPUT, a C++ file holding INPUT's bytes as NAME.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" len)
math(EXPR size "${len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include <span>\n\nnamespace tsw::assets {\nnamespace {\nconst unsigned char kData[${size}] = {\n${bytes}\n};\n}  // namespace\nextern const std::span<const unsigned char> ${NAME};\nconst std::span<const unsigned char> ${NAME}(kData, ${size});\n}  // namespace tsw::assets\n")
