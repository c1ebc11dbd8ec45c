#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/font_match.h"

namespace tsw {

// Starting fontconfig reads and parses its whole configuration, which costs
// a short run (one picture from the command line) most of its time. The
// font names resolved once are therefore kept in a file, with what the
// answer depended on: fontconfig's version, the environment it reads, and
// the state (inode, size, times) of its configuration files and folders, of
// the font folders and of each chosen font file. As long as all of that is
// unchanged, fontconfig would choose the same file again, so the file is
// taken from the cache without starting fontconfig; when anything differs
// the cache is ignored and written anew after fontconfig has answered.
//
// The file is read as coming from anyone: only a regular file, within a
// bound, every line checked. It is replaced atomically and never grows past
// the bound. When it cannot be written, fonts are still matched, through
// fontconfig every time.

// The cache file to use from now on; an empty path (the default) keeps none.
// The folder holding it is made when the cache is first written.
void UseFontMatchCache(const std::string& file);

// The match the cache holds for the request, if it still holds.
std::optional<FontMatch> CachedFontMatch(const FontRequest& request);

// Keeps fontconfig's answer for the request. `watched` names everything
// fontconfig's answer depended on (configuration files and folders, font
// folders), read from the running fontconfig; it is used only when the
// cache is started afresh. Does nothing without a cache file.
void RememberFontMatch(const FontRequest& request, const FontMatch& match, const std::vector<std::string>& watched);

}  // namespace tsw
