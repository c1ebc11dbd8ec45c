#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tsw {

// The INI-style text files of the program: project files, effect
// definitions, "Config.ini" and "Recent.ini". The whole file is read into an
// ordered list of groups, comments and keys; lookups find the first match,
// comparing names without regard to the case of A-Z; closing writes the whole
// list back, but only when something was changed, so an untouched file keeps
// every byte.
//
// Lookups go through indexes so that reading or writing a file with a great
// many groups (a project of many layers) stays linear in its size.
//
// One file is open at a time: opening or creating closes the open one.
class SettingsFile {
 public:
  enum class EntryKind { Group, Comment, Key };
  struct Entry {
    EntryKind kind = EntryKind::Key;
    std::string name;   // group or key name; the text of a comment
    std::string value;  // keys only, as read (trailing blanks kept)
  };

  SettingsFile() = default;
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // ReadOnly is for files that are only ever read: they are not even opened
  // for writing, and changes made to them are not stored.
  enum class Access { ReadWrite, ReadOnly };

  // Reads the file; false (and nothing open) when it cannot be read.
  bool OpenSettingsFile(const std::string& path, Access access = Access::ReadWrite);
  // Starts an empty file at `path`; false when it cannot be created. Nothing
  // is created or truncated at `path` until the file is closed, and then the
  // whole new content appears at once: a save that fails leaves no empty or
  // half written file behind.
  bool CreateSettingsFile(const std::string& path);
  // Writes the entries back when they changed. False only when a write was
  // due and failed (a read-only file is not stored, which is not a failure).
  bool CloseSettingsFile();

  bool SelectGroup(std::string_view name);
  std::string ReadValue(std::string_view key, std::string_view defaultValue) const;
  // The value as the file holds it: in a file with a UTF-8 byte order mark,
  // without ReadValue's conversion to Latin-1. For values that are UTF-8
  // whatever the file is.
  std::string ReadStoredValue(std::string_view key, std::string_view defaultValue) const;
  void WriteValue(std::string_view key, std::string_view value);
  void WriteComment(std::string_view text);
  bool ExamineKeys();
  bool NextKey();
  std::string KeyValue() const;
  void RemoveGroup(std::string_view name);

  bool isOpen() const { return open_; }
  bool changed() const { return changed_; }
  bool utf8Mode() const { return utf8Mode_; }
  // Every entry in file order.
  std::vector<Entry> entries() const;

 private:
  // The entries are held by section: sections_[0] is the ungrouped part
  // before the first group header (its header unused), every other section
  // is one group header with the entries up to the next header. New keys go
  // to the end of their section and new groups to the end of the file, so
  // writing never shifts another section.
  struct Section {
    Entry header;
    std::vector<Entry> body;
    // Case-folded key name -> its first position in body. Built at the first
    // lookup in a long section and kept up to date while keys are appended.
    mutable std::unique_ptr<std::unordered_map<std::string, std::size_t>> keyIndex;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  static constexpr std::size_t kHeader = kNone;  // an entry position meaning the section's header

  std::string ToStored(std::string_view text) const;
  std::string FromStored(std::string_view text) const;
  std::size_t FindKey(const Section& section, std::string_view storedKey) const;
  void AppendGroup(std::string name);
  void RebuildGroupIndex();
  void CreatePendingGroup();
  std::string Serialise() const;
  void Reset();

  bool open_ = false;
  bool writable_ = false;
  bool created_ = false;
  std::string path_;
  std::vector<Section> sections_ = std::vector<Section>(1);
  std::unordered_map<std::string, std::size_t> groupIndex_;  // case-folded group name -> its first section
  // The ungrouped section is section 0, and entry kHeader of section 0 also
  // stands for "before the first entry of the file".
  std::size_t currentSection_ = 0;
  std::size_t currentEntry_ = kHeader;
  std::string pendingGroup_;
  bool hasPendingGroup_ = false;
  bool changed_ = false;
  bool utf8Mode_ = false;
};

// Every numeric value in the program's files: blanks, one optional sign, "$"
// for hexadecimal or "%" for binary digits, else decimal; the digits end at
// the first other character. Accumulated in 64 bits with wrap-around.
std::int64_t ParseNumber(std::string_view text);
// The low 32 bits of ParseNumber, for the program's 32-bit fields.
std::int32_t ParseNumber32(std::string_view text);
std::string FormatNumber(std::int64_t value);

}  // namespace tsw
