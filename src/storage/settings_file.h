#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsw {

// The INI-style text files of the program: project files, effect
// definitions, "Config.ini" and "Recent.ini". The whole file is read into an
// ordered list of groups, comments and keys; lookups find the first match,
// comparing names without regard to the case of A-Z; closing writes the whole
// list back, but only when something was changed, so an untouched file keeps
// every byte.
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

  // Reads the file; false (and nothing open) when it cannot be read.
  bool OpenSettingsFile(const std::string& path);
  // Starts an empty file at `path`; false when it cannot be created. The
  // file on disk is replaced when it is closed, never left half written.
  bool CreateSettingsFile(const std::string& path);
  // Writes the entries back when they changed. False only when a write was
  // due and failed (a read-only file is not stored, which is not a failure).
  bool CloseSettingsFile();

  bool SelectGroup(std::string_view name);
  std::string ReadValue(std::string_view key, std::string_view defaultValue) const;
  void WriteValue(std::string_view key, std::string_view value);
  void WriteComment(std::string_view text);
  bool ExamineKeys();
  bool NextKey();
  std::string KeyValue() const;
  void RemoveGroup(std::string_view name);

  bool isOpen() const { return open_; }
  bool changed() const { return changed_; }
  bool utf8Mode() const { return utf8Mode_; }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::string ToStored(std::string_view text) const;
  std::string FromStored(std::string_view text) const;
  std::size_t SectionStart() const;  // first index after the current group's header
  std::size_t FindKey(std::string_view storedKey) const;
  void CreatePendingGroup();
  std::string Serialise() const;
  void Reset();

  bool open_ = false;
  bool writable_ = false;
  bool created_ = false;
  std::string path_;
  std::vector<Entry> entries_;
  std::size_t currentGroup_ = kNone;
  std::size_t currentEntry_ = kNone;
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
