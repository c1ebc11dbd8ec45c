/*
 * Turns a request for a family and style into a font file, answering from the cache when it can
 * and asking fontconfig otherwise. A request becomes a pattern, the pattern a match, and the match
 * a plain struct of copied strings and flags, so no fontconfig object outlives the query. A fresh
 * answer is handed to the cache together with the paths it depended on. FontPattern is the one
 * step shared with callers elsewhere, which own what it returns.
 */
#include "text/font_match.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <vector>

#include "text/font_match_cache.h"

namespace tsw {

// The tag must end the name and hold at least one character. "Fixed [misc]" has 12 characters and
// its " [" at 5, so the family is the first 5 and the foundry the 12 - 5 - 3 = 4 from position 7.
// "A []" fails the length test and stays whole, with no foundry.
FamilyName SplitFoundryTag(const std::string& name) {
  if (name.size() > 3 && name.back() == ']') {
    const auto open = name.rfind(" [");
    if (open != std::string::npos && open > 0 && open + 3 < name.size())
      return {name.substr(0, open), name.substr(open + 2, name.size() - open - 3)};
  }
  return {name, {}};
}

FcPattern* FontPattern(const FontRequest& request, const FamilyName& name, bool withFoundry,
                       std::string_view language) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  // The temporary string lives until the call ends, which is enough because fontconfig copies the
  // strings added to a pattern.
  if (!language.empty())
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(std::string(language).c_str()));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.family.c_str()));
  if (withFoundry) FcPatternAddString(pattern, FC_FOUNDRY, reinterpret_cast<const FcChar8*>(name.foundry.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (request.style & kFontStyleBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (request.style & kFontStyleItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must be made before the pattern is matched or sorted: the first applies the
  // configuration's rules, the second fills in what is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

namespace {

// A font may carry several family names, for instance in different languages, so each one is
// compared, ignoring case.
bool SameFamily(FcPattern* match, const std::string& family) {
  FcChar8* found = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &found) == FcResultMatch; ++i)
    if (found != nullptr && FcStrCmpIgnoreCase(found, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
      return true;
  return false;
}

// The match is a pattern of its own, so the request's pattern can go at once; the caller destroys
// the match.
FcPattern* FindBestMatch(const FontRequest& request, const FamilyName& name, bool withFoundry) {
  FcPattern* pattern = FontPattern(request, name, withFoundry);
  if (pattern == nullptr) return nullptr;
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

// Copies the strings before the list is closed, and closes it, so callers can pass a fontconfig
// call's result straight in.
void AddPaths(FcStrList* list, std::vector<std::string>& paths) {
  if (list == nullptr) return;
  while (FcChar8* path = FcStrListNext(list)) paths.emplace_back(reinterpret_cast<const char*>(path));
  FcStrListDone(list);
}

// Everything the running fontconfig's answers depend on: the configuration
// files it read and the folders they came from, the font folders (with the
// folders below them), and the places a user's own configuration and fonts
// would appear, present or not.
std::vector<std::string> FontconfigInputs() {
  std::vector<std::string> paths;
  AddPaths(FcConfigGetConfigFiles(nullptr), paths);
  AddPaths(FcConfigGetConfigDirs(nullptr), paths);
  AddPaths(FcConfigGetFontDirs(nullptr), paths);
  const char* home = std::getenv("HOME");
  const std::string homeFolder = home != nullptr && home[0] == '/' ? home : "";
  // A relative value counts as unset, here and for the data folder below, and the usual place
  // under the home folder is used.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string configFolder = config != nullptr && config[0] == '/' ? config : homeFolder + "/.config";
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string dataFolder = data != nullptr && data[0] == '/' ? data : homeFolder + "/.local/share";
  for (const std::string& path :
       {configFolder + "/fontconfig", configFolder + "/fontconfig/fonts.conf", configFolder + "/fontconfig/conf.d",
        dataFolder + "/fonts", homeFolder + "/.fonts.conf", homeFolder + "/.fonts.conf.d", homeFolder + "/.fonts"})
    if (path[0] == '/') paths.push_back(path);
  return paths;
}

std::optional<FontMatch> AskFontconfig(const FontRequest& request) {
  if (!FcInit()) return std::nullopt;
  const FamilyName name = SplitFoundryTag(request.family);
  // fontconfig ranks the foundry above the family, so the foundry is tried
  // first and kept only when it still gives the family asked for.
  FcPattern* match = nullptr;
  if (!name.foundry.empty()) {
    match = FindBestMatch(request, name, true);
    if (match != nullptr && !SameFamily(match, name.family)) {
      FcPatternDestroy(match);
      match = nullptr;
    }
  }
  if (match == nullptr) match = FindBestMatch(request, name, false);
  if (match == nullptr) return std::nullopt;
  std::optional<FontMatch> found;
  FcChar8* file = nullptr;
  // The file name belongs to the match, so it is copied before the match is destroyed. A match
  // without a file name gives no answer.
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
    FontMatch m;
    m.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &m.index);
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    // Demi-bold and heavier count as bold, medium does not; oblique counts as italic. A property
    // missing from the match leaves the regular or roman default set above.
    m.bold = weight >= FC_WEIGHT_DEMIBOLD;
    m.italic = slant != FC_SLANT_ROMAN;
    found = m;
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace

// The cache is asked first because a hit returns before FcInit is reached.
std::optional<FontMatch> MatchFont(const FontRequest& request) {
  if (auto known = CachedFontMatch(request)) return known;
  auto found = AskFontconfig(request);
  // A configuration or font folder that changed since fontconfig read it
  // would be recorded with the older answer: nothing is kept then.
  if (found && FcConfigUptoDate(nullptr)) RememberFontMatch(request, *found, FontconfigInputs());
  return found;
}

}  // namespace tsw
