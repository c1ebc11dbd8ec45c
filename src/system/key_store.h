#pragma once

// The hierarchical key store behind the registry operations: a tree of keys,
// each with named text values, kept in one file per store.
//
// The file is text, one entry per line, each line ending in "\n":
//
//   TSW key store 1                       the first line, exactly
//   [HKEY_CURRENT_USER\Software\Classes]  a key, by its full path
//   =tsw.exe                              the default value of that key
//   Name=text                             a named value of that key
//   end                                   the last line, exactly
//
// Every key has a line of its own, parents before their subkeys, subkeys in
// the order of their names with letter case ignored; a key's values follow
// its line in the order they were first set. The first part of a path names
// the root the key belongs to ("HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT",
// "HKEY_LOCAL_MACHINE"). In names and texts every byte below 0x20, 0x7F and
// "^" are written as "^" and two upper-case hex digits; key names also
// escape "\", which would split them, and value names "=" and "[", so a
// value line cannot pass for a key line and the first "=" ends the name.
// Any other byte (UTF-8 included) is written as it is, so every text round
// trips: whatever a store file holds is written back as the same tree. A
// file that breaks any of these rules, lacks the "end" line or has anything
// after it is damaged as a whole.
//
// Key and value names compare with the letters A-Z equal to a-z, as the
// registry does; a name keeps the spelling it was created with.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tsw {

struct StoredValue {
  std::string name;  // empty: the key's default value
  std::string text;
};

struct StoredKey {
  std::string name;
  // In the order first set; changed only through SetValue, which keeps the
  // index of names up to date.
  std::vector<StoredValue> values;
  // By name with letter case folded, which is also the order they are
  // listed and written in.
  std::map<std::string, std::unique_ptr<StoredKey>> subkeys;

  StoredKey* FindSubkey(std::string_view subkeyName) const;
  // The subkey, created in its place when missing.
  StoredKey& SubkeyOrNew(std::string_view subkeyName);
  // Removes the subkey and everything below it; false when there is none.
  bool RemoveSubkey(std::string_view subkeyName);
  const StoredValue* FindValue(std::string_view valueName) const;
  // Sets a value; false when it already held exactly that text.
  bool SetValue(std::string_view valueName, std::string_view text);

 private:
  std::unordered_map<std::string, std::size_t> valueIndex_;  // folded name -> place in values
};

// Keys nest at most this deep below their root, as in the registry; deeper
// paths are refused, and a file that holds one is damaged.
inline constexpr std::size_t kMaxKeyDepth = 512;

// Whether two names are equal with A-Z and a-z taken as the same letters.
bool KeyNamesEqual(std::string_view a, std::string_view b);

// Splits a key path at its backslashes; nothing when a part is empty
// ("a\\b", "a\", "\a"). An empty path has no parts.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path);

// The whole tree of a store file. The top-level keys are the roots.
std::string SerializeKeyStore(const StoredKey& top);
// Nothing when the text is damaged.
std::optional<StoredKey> ParseKeyStore(std::string_view text);

enum class StoreState {
  Missing,  // no file yet: reads as empty, may be written
  Loaded,
  Damaged,  // unreadable or malformed: reads as empty, never written
};

struct LoadedStore {
  StoreState state = StoreState::Missing;
  StoredKey top;
};

LoadedStore LoadKeyStore(const std::string& path);
// Saves the tree through the safe temporary-file-and-rename path, creating
// the store's folder when it is missing.
bool SaveKeyStore(const std::string& path, const StoredKey& top);

}  // namespace tsw
