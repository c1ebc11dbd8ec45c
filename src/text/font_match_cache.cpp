/*
 * Keeps resolved font matches in one process-wide cache, backed by a text file. The first lookup
 * or store after a file is chosen loads it, and its content is accepted as a whole or not at all.
 * Watched paths are checked once, at loading, while each font file is checked again on every
 * lookup that reaches its entry. A new match is added in memory and the whole file is then
 * rewritten. The public functions take the mutex; the helpers that are given the cache rely on
 * their caller holding it.
 */
#include "text/font_match_cache.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

#include "base/atomic_write.h"
#include "base/regular_file.h"

namespace tsw {
namespace {

// Bounds of the file: far more than the font folders and names of any real
// system need. A cache that would grow past them is not written.
constexpr std::uint64_t kMaxCacheBytes = 1 << 20;
// Load refuses a file with more entries than this, so RememberFontMatch must make room before it
// adds one.
constexpr std::size_t kMaxEntries = 100;

// Load compares this text exactly, so changing it makes files with the older text be ignored. It
// has to change whenever the layout of the lines does.
constexpr std::string_view kHeader = "Tandrel Stripewright font matches 1\n";

// The environment fontconfig reads: where its configuration is, the user's
// folders it looks in, and the languages it ranks fonts by.
constexpr const char* kEnvironment[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT",
                                        "HOME",            "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                        "FC_LANG",         "LC_ALL",          "LC_CTYPE",
                                        "LANG"};

// One resolved request, keyed by style and family together. The stamp is that of the matched font
// file when the entry was made.
struct Entry {
  int style = 0;
  std::string family;
  FontMatch match;
  std::string fileStamp;
};

// A path whose state the entries depend on, and its stamp when the cache was started.
struct Watch {
  std::string path;
  std::string stamp;
};

// `loaded` means that reading was tried, not that it worked; only `valid` says that the entries
// may be used.
struct Cache {
  std::mutex mutex;
  std::string file;
  bool loaded = false;
  bool valid = false;  // the watches hold for the fontconfig of this run
  std::vector<Watch> watches;
  std::vector<Entry> entries;
};

// The cache is made on first use, which the language guarantees happens once even with several
// threads.
Cache& TheCache() {
  static Cache cache;
  return cache;
}

// Other style bits are dropped, so requests that differ only in those share an entry.
int StyleKey(const FontRequest& request) { return request.style & (kFontStyleBold | kFontStyleItalic); }

// What stat() says of a path, as text: equal texts mean an unchanged file
// or folder, as far as anyone can tell without reading it.
std::string Stamp(const std::string& path) {
  // A missing path gets a stamp too, so a configuration file that appears later counts as a
  // change. The inode catches a file replaced by another, and the change time an edit whose
  // modification time was set back.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? "absent" : "error";
  char text[200];
  std::snprintf(text, sizeof text, "%ju %ju %o %jd %jd.%09ld %jd.%09ld", static_cast<std::uintmax_t>(st.st_dev),
                static_cast<std::uintmax_t>(st.st_ino), static_cast<unsigned>(st.st_mode),
                static_cast<std::intmax_t>(st.st_size), static_cast<std::intmax_t>(st.st_mtim.tv_sec),
                st.st_mtim.tv_nsec, static_cast<std::intmax_t>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
  return text;
}

// A text that fits in one field of a line.
bool Storable(std::string_view text) {
  // The length is given because the set includes the null character, where a plain literal would
  // end. Tabs and line ends would break the file's fields and lines.
  return !text.empty() && text.find_first_of(std::string_view("\t\n\r\0", 4)) == std::string_view::npos;
}

// The start every cache of this run must have: the format, fontconfig's
// version and the environment it reads.
std::string Preamble() {
  std::string text(kHeader);
  text += "fontconfig\t" + std::to_string(FcGetVersion()) + "\n";
  // An unset variable ends after its name, while an empty one has a further tab, so the two are
  // told apart. The values need no escaping because the preamble is compared as a whole and never
  // split into fields.
  for (const char* name : kEnvironment) {
    text += "env\t";
    text += name;
    if (const char* value = std::getenv(name)) {
      text += '\t';
      text += value;
    }
    text += '\n';
  }
  return text;
}

// Empty fields are kept: "a", two tabs and "b" give three fields, the middle one empty, which Load
// then refuses. The views point into the line.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// The whole text must be the number, with both bounds allowed: "12x" fails because parsing stops
// before the x, and a value too large for an int fails as an error.
std::optional<int> Number(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

// Reads the cache file; keeps its content only when every line is whole and
// well formed and every watched path is as it was when it was written.
void Load(Cache& cache) {
  // Set before reading, so a missing or refused file is not read again on every lookup.
  cache.loaded = true;
  const FileReadResult read = ReadRegularFile(cache.file, kMaxCacheBytes);
  if (read.status != FileReadStatus::Ok) return;
  const std::string_view text(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size());
  const std::string preamble = Preamble();
  // The preamble is never empty, so a text that matches it has a last character to look at. The
  // final line end ensures that every search for one in the loop below succeeds.
  if (text.substr(0, preamble.size()) != preamble || text.back() != '\n') return;
  std::vector<Watch> watches;
  std::vector<Entry> entries;
  std::size_t start = preamble.size();
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    const std::vector<std::string_view> fields = Fields(text.substr(start, end - start));
    start = end + 1;
    for (const auto field : fields)
      if (field.empty() || field.find('\0') != std::string_view::npos) return;
    // Watches are accepted only before the first match line, the order in which Serialise writes
    // them.
    if (fields[0] == "watch" && fields.size() == 3 && entries.empty()) {
      watches.push_back({std::string(fields[1]), std::string(fields[2])});
    } else if (fields[0] == "match" && fields.size() == 8) {
      const auto style = Number(fields[1], 0, kFontStyleBold | kFontStyleItalic);
      const auto index = Number(fields[3], 0, 0x7fffffff);
      const auto bold = Number(fields[4], 0, 1);
      const auto italic = Number(fields[5], 0, 1);
      if (!style || !index || !bold || !italic || entries.size() == kMaxEntries) return;
      Entry entry;
      entry.style = *style;
      entry.family = fields[2];
      entry.match = {std::string(fields[6]), *index, *bold == 1, *italic == 1};
      entry.fileStamp = fields[7];
      entries.push_back(std::move(entry));
    } else {
      return;
    }
  }
  if (watches.empty()) return;
  for (const Watch& watch : watches)
    if (Stamp(watch.path) != watch.stamp) return;
  // The cache is filled only here, after every check, so a file refused halfway leaves nothing
  // behind.
  cache.valid = true;
  cache.watches = std::move(watches);
  cache.entries = std::move(entries);
}

// Must write the fields in the order Load reads them: a match line has eight, namely the word
// itself, style, family, index, bold, italic, file and stamp.
std::string Serialise(const Cache& cache) {
  std::string text = Preamble();
  for (const Watch& watch : cache.watches) text += "watch\t" + watch.path + "\t" + watch.stamp + "\n";
  for (const Entry& e : cache.entries)
    text += "match\t" + std::to_string(e.style) + "\t" + e.family + "\t" + std::to_string(e.match.index) + "\t" +
            (e.match.bold ? "1" : "0") + "\t" + (e.match.italic ? "1" : "0") + "\t" + e.match.file + "\t" +
            e.fileStamp + "\n";
  return text;
}

}  // namespace

void UseFontMatchCache(const std::string& file) {
  Cache& cache = TheCache();
  const std::lock_guard lock(cache.mutex);
  cache.file = file;
  cache.loaded = false;
  cache.valid = false;
  cache.watches.clear();
  cache.entries.clear();
}

std::optional<FontMatch> CachedFontMatch(const FontRequest& request) {
  Cache& cache = TheCache();
  const std::lock_guard lock(cache.mutex);
  if (cache.file.empty()) return std::nullopt;
  if (!cache.loaded) Load(cache);
  if (!cache.valid) return std::nullopt;
  // The stamp is compared last, so stat() runs only for an entry that fits the request. A changed
  // font file makes just its own entry miss.
  for (const Entry& entry : cache.entries)
    if (entry.style == StyleKey(request) && entry.family == request.family &&
        Stamp(entry.match.file) == entry.fileStamp)
      return entry.match;
  return std::nullopt;
}

void RememberFontMatch(const FontRequest& request, const FontMatch& match, const std::vector<std::string>& watched) {
  Cache& cache = TheCache();
  const std::lock_guard lock(cache.mutex);
  if (cache.file.empty() || !Storable(request.family) || !Storable(match.file)) return;
  if (!cache.loaded) Load(cache);
  // Without a usable cache the watches are taken afresh, each path once. Leaving at an unstorable
  // path keeps `valid` false, so the partial list is never used and is cleared on the next call.
  if (!cache.valid) {
    cache.watches.clear();
    cache.entries.clear();
    for (const std::string& path : watched) {
      if (!Storable(path)) return;
      if (std::none_of(cache.watches.begin(), cache.watches.end(), [&](const Watch& w) { return w.path == path; }))
        cache.watches.push_back({path, Stamp(path)});
    }
    if (cache.watches.empty()) return;
    cache.valid = true;
  }
  const int style = StyleKey(request);
  // The older answer for the same key goes first, so replacing one of 100 entries leaves 99 and
  // pushes out no other. Otherwise the entry at the front, the one added longest ago, makes room.
  std::erase_if(cache.entries, [&](const Entry& e) { return e.style == style && e.family == request.family; });
  if (cache.entries.size() >= kMaxEntries) cache.entries.erase(cache.entries.begin());
  cache.entries.push_back({style, request.family, match, Stamp(match.file)});
  const std::string text = Serialise(cache);
  // The entry stays usable in memory; only the file is left as it was.
  if (text.size() > kMaxCacheBytes) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(cache.file).parent_path(), ec);
  WriteFileAtomically(cache.file, text);
}

}  // namespace tsw
