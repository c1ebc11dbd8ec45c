/*
 * Keeps a tree of named keys with text values in memory and converts it to and from a line-based
 * text file. Saving walks the tree and writes each key as a bracketed full path followed by its
 * name=value lines, with awkward bytes escaped. Loading reverses this and rejects the whole text
 * at the first malformed line, so a caller never gets half a tree. Lookups go through case-folded
 * names, while the stored names keep their first spelling.
 */
#include "system/key_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "base/ascii_case.h"
#include "base/atomic_write.h"
#include "base/regular_file.h"

namespace tsw {
namespace {

constexpr std::string_view kHeader = "TSW key store 1";
// As the required last line it exposes a file cut off at a line boundary, which would otherwise
// parse as a smaller store.
constexpr std::string_view kEnd = "end";
// Starts a byte written as two hex digits. Rare in the texts stored ("%1",
// backslashes and quotes are common), so those stay readable.
constexpr char kEscape = '^';
// Far beyond any association; a larger file is not one of ours.
constexpr std::uint64_t kMaxStoreBytes = 16u << 20;

// The name by which a key or value is found: letter case folded. Compared
// byte by byte as unsigned values, folded names also give the order in
// which the registry lists subkeys.
std::string Folded(std::string_view name) { return AsciiLowered(std::string(name)); }

// Where a text will stand in the file, which decides the extra characters Escape must hide from
// the parser.
enum class NameKind { KeyName, ValueName, Text };

// Appends to `out`. A backslash in a key name becomes "^5C", since a bare one separates path
// parts. In a value name "=" becomes "^3D", since the parser splits at the first one, and "[" is
// escaped because it would start a key line. Value text may hold both as they are. Bytes from 0x80
// up pass through unchanged.
void Escape(std::string_view text, NameKind kind, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == kEscape || (kind == NameKind::KeyName && c == '\\') ||
        (kind == NameKind::ValueName && (c == '=' || c == '['))) {
      out += kEscape;
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
}

// Lower-case digits are refused, as Escape writes upper-case ones.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes Escape; nothing for a bare control byte or a broken "^XX".
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    if (text[i] != kEscape) {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: in "a^3" the escape is at 1 and the size is 3, so it
    // is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// `path` arrives already escaped, so its bare backslashes are separators. The key line is written
// even when there are no values, which lets an empty key survive a save and load.
void WriteKey(const StoredKey& key, const std::string& path, std::string& out) {
  out += '[';
  out += path;
  out += "]\n";
  for (const StoredValue& value : key.values) {
    Escape(value.name, NameKind::ValueName, out);
    out += '=';
    Escape(value.text, NameKind::Text, out);
    out += '\n';
  }
  for (const auto& [folded, subkey] : key.subkeys) {
    std::string subpath = path + '\\';
    Escape(subkey->name, NameKind::KeyName, subpath);
    WriteKey(*subkey, subpath, out);
  }
}

// Whether a path names something, even one this process may not read.
bool PathIsPresent(const std::string& path) {
  struct stat info {};
  // Any error other than ENOENT, such as a folder that may not be searched, counts as present.
  return ::stat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

bool KeyNamesEqual(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many characters from `b`
  // as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// The key stays owned by the tree; the pointer is good until that key or one above it is removed.
StoredKey* StoredKey::FindSubkey(std::string_view subkeyName) const {
  const auto found = subkeys.find(Folded(subkeyName));
  return found == subkeys.end() ? nullptr : found->second.get();
}

// Asking for "Software" and then "SOFTWARE" gives the same key, still named "Software".
StoredKey& StoredKey::SubkeyOrNew(std::string_view subkeyName) {
  auto [place, created] = subkeys.try_emplace(Folded(subkeyName));
  if (created) {
    place->second = std::make_unique<StoredKey>();
    place->second->name = std::string(subkeyName);
  }
  return *place->second;
}

// Destroys everything below the subkey too; false when there was none.
bool StoredKey::RemoveSubkey(std::string_view subkeyName) { return subkeys.erase(Folded(subkeyName)) != 0; }

// The pointer leads into the `values` vector, so a later SetValue that adds a value can invalidate
// it.
const StoredValue* StoredKey::FindValue(std::string_view valueName) const {
  const auto found = valueIndex_.find(Folded(valueName));
  return found == valueIndex_.end() ? nullptr : &values[found->second];
}

// Returns whether anything changed. A new value's index is the vector's size before the push, so
// the index entry and the element match. An existing value keeps its place and the spelling of its
// name.
bool StoredKey::SetValue(std::string_view valueName, std::string_view text) {
  const auto [place, created] = valueIndex_.try_emplace(Folded(valueName), values.size());
  if (created) {
    values.push_back({std::string(valueName), std::string(text)});
    return true;
  }
  StoredValue& value = values[place->second];
  if (value.text == text) return false;
  value.text = std::string(text);
  return true;
}

// An empty path is valid and has no parts. An empty part is not, so a leading, trailing or doubled
// backslash gives nothing.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  if (path.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('\\', start);
    const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty()) return std::nullopt;
    parts.emplace_back(part);
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The top key is just a container: its subkeys become the roots of the written paths, and its own
// name and values are not written.
std::string SerializeKeyStore(const StoredKey& top) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& [folded, root] : top.subkeys) {
    std::string path;
    Escape(root->name, NameKind::KeyName, path);
    WriteKey(*root, path, out);
  }
  out += kEnd;
  out += '\n';
  return out;
}

std::optional<StoredKey> ParseKeyStore(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Each line, the last included, must end with a newline.
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 2 || lines.front() != kHeader || lines.back() != kEnd) return std::nullopt;

  StoredKey top;
  // The key that value lines belong to; null until the first key line. Subkeys are held by
  // pointer, so it stays valid as more are added.
  StoredKey* current = nullptr;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (!line.empty() && line.front() == '[') {
      if (line.size() < 3 || line.back() != ']') return std::nullopt;
      const auto parts = SplitKeyPath(line.substr(1, line.size() - 2));
      // One root plus kMaxKeyDepth levels below it. The limit also bounds the recursion when a
      // loaded tree is written again.
      if (!parts || parts->size() > 1 + kMaxKeyDepth) return std::nullopt;
      current = &top;
      // Unescaping comes after the split, so a "^5C" inside a name does not act as a separator.
      // Missing parents are created, and a repeated path continues the same key.
      for (const std::string& escaped : *parts) {
        const auto name = Unescape(escaped);
        if (!name || name->empty()) return std::nullopt;
        current = &current->SubkeyOrNew(*name);
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    // A value before any key, or a line without "=", which includes a blank one, rejects the text.
    if (current == nullptr || equals == std::string_view::npos) return std::nullopt;
    const auto name = Unescape(line.substr(0, equals));
    const auto value = Unescape(line.substr(equals + 1));
    if (!name || !value) return std::nullopt;
    // When a name occurs twice in one key, the later text wins.
    current->SetValue(*name, *value);
  }
  return top;
}

LoadedStore LoadKeyStore(const std::string& path) {
  LoadedStore store;
  FileReadResult read = ReadRegularFile(path, kMaxStoreBytes);
  if (read.status != FileReadStatus::Ok) {
    // Missing means that nothing is at the path. A file that exists but is unreadable, too large
    // or malformed is reported as Damaged, so callers can tell it from a first start.
    const bool missing = read.status == FileReadStatus::CannotOpen && !PathIsPresent(path);
    store.state = missing ? StoreState::Missing : StoreState::Damaged;
    return store;
  }
  auto parsed = ParseKeyStore(std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()));
  if (!parsed) {
    store.state = StoreState::Damaged;
    return store;
  }
  store.state = StoreState::Loaded;
  store.top = std::move(*parsed);
  return store;
}

bool SaveKeyStore(const std::string& path, const StoredKey& top) {
  if (path.empty()) return false;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // The error code is not examined; if the folder could not be made, the write below decides the
  // result.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  return WriteFileAtomically(path, SerializeKeyStore(top));
}

}  // namespace tsw
