#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tsw {

// Project files and layer texts hold bytes of the Windows-1252 code page.
// These convert between those bytes and Unicode.
char32_t Cp1252ToUnicode(std::uint8_t byte);
std::string Cp1252ToUtf8(std::string_view bytes);
// Characters that Windows-1252 cannot hold become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// UTF-8 and Unicode characters; a byte that starts no valid sequence is read
// as U+FFFD.
std::u32string Utf8ToUnicode(std::string_view utf8);
std::string UnicodeToUtf8(std::u32string_view text);

}  // namespace tsw
