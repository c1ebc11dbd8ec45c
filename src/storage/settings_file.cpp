#include "storage/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "storage/atomic_write.h"

namespace tsw {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimTrailingBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Bytes 128-255 become the characters U+0080-U+00FF.
std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// Characters U+0000-U+00FF become single bytes. Anything else, or a broken
// sequence, makes the whole value empty; a sequence cut off at the very end
// is dropped.
std::string Utf8ToLatin1(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    const int extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) return {};
    if (i + static_cast<std::size_t>(extra) >= utf8.size()) {
      // Incomplete at the end: drop it if what is there is well formed.
      for (std::size_t k = i + 1; k < utf8.size(); ++k)
        if ((static_cast<unsigned char>(utf8[k]) & 0xC0) != 0x80) return {};
      break;
    }
    std::uint32_t c = lead & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((cont & 0xC0) != 0x80) return {};
      c = (c << 6) | (cont & 0x3Fu);
    }
    if (c > 0xFF) return {};
    out += static_cast<char>(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::vector<SettingsFile::Entry> Parse(std::string_view text) {
  using Kind = SettingsFile::EntryKind;
  std::vector<SettingsFile::Entry> entries;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;  // a lone CR or LF ends a line; CR LF leaves an empty line behind
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty()) continue;
    if (line.front() == ';') {
      line.remove_prefix(1);
      if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      entries.push_back({Kind::Comment, std::string(line), {}});
    } else if (line.front() == '[') {
      line.remove_prefix(1);
      entries.push_back({Kind::Group, std::string(line.substr(0, line.find(']'))), {}});
    } else {
      const std::size_t eq = line.find('=');
      std::string_view name = TrimTrailingBlanks(line.substr(0, eq));
      std::string_view value;
      if (eq != std::string_view::npos) {
        value = line.substr(eq + 1);
        while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
      }
      entries.push_back({Kind::Key, std::string(name), std::string(value)});
    }
  }
  return entries;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string data;
  char buffer[65536];
  bool ok = true;
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return data;
}

}  // namespace

SettingsFile::~SettingsFile() { CloseSettingsFile(); }

void SettingsFile::Reset() {
  open_ = writable_ = created_ = changed_ = utf8Mode_ = hasPendingGroup_ = false;
  path_.clear();
  entries_.clear();
  pendingGroup_.clear();
  currentGroup_ = currentEntry_ = kNone;
}

bool SettingsFile::OpenSettingsFile(const std::string& path) {
  CloseSettingsFile();
  // A file that only reads is read normally; changes to it are not stored.
  // A file marked read-only counts as such even for the superuser, who could
  // open it for writing all the same.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct stat info {};
  writable_ = fd >= 0 && ::fstat(fd, &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  if (fd >= 0) ::close(fd);
  auto data = ReadWholeFile(path);
  if (!data) {
    Reset();
    return false;
  }
  std::string_view text(*data);
  if (text.size() > 2 && text.substr(0, 3) == kBom) {
    utf8Mode_ = true;
    text.remove_prefix(3);
  }
  entries_ = Parse(text);
  path_ = path;
  open_ = true;
  return true;
}

bool SettingsFile::CreateSettingsFile(const std::string& path) {
  CloseSettingsFile();
  // Make sure the file can be written now; its old content is replaced only
  // when the new one is complete.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  path_ = path;
  open_ = writable_ = created_ = true;
  return true;
}

std::string SettingsFile::Serialise() const {
  std::string out;
  if (utf8Mode_) {
    out += kBom;
    out += "\r\n";
  }
  for (const Entry& e : entries_) {
    switch (e.kind) {
      case EntryKind::Group: out += "[" + e.name + "]"; break;
      case EntryKind::Comment: out += "; " + e.name; break;
      case EntryKind::Key: out += e.name + " = " + e.value; break;
    }
    out += "\r\n";
  }
  return out;
}

bool SettingsFile::CloseSettingsFile() {
  if (!open_) return true;
  bool ok = true;
  if ((changed_ || created_) && writable_) ok = WriteFileAtomically(path_, std::string_view(Serialise()));
  Reset();
  return ok;
}

std::string SettingsFile::ToStored(std::string_view text) const {
  return utf8Mode_ ? Latin1ToUtf8(text) : std::string(text);
}

std::string SettingsFile::FromStored(std::string_view text) const {
  return utf8Mode_ ? Utf8ToLatin1(text) : std::string(text);
}

bool SettingsFile::SelectGroup(std::string_view name) {
  if (name.empty()) {
    currentGroup_ = currentEntry_ = kNone;
    return true;
  }
  const std::string stored = ToStored(name);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].kind == EntryKind::Group && NamesEqual(entries_[i].name, stored)) {
      currentGroup_ = currentEntry_ = i;
      hasPendingGroup_ = false;
      pendingGroup_.clear();
      return true;
    }
  }
  pendingGroup_ = stored;
  hasPendingGroup_ = true;
  return false;
}

std::size_t SettingsFile::SectionStart() const { return currentGroup_ == kNone ? 0 : currentGroup_ + 1; }

std::size_t SettingsFile::FindKey(std::string_view storedKey) const {
  for (std::size_t i = SectionStart(); i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.kind == EntryKind::Group) break;
    if (e.kind == EntryKind::Key && NamesEqual(e.name, storedKey)) return i;
  }
  return kNone;
}

std::string SettingsFile::ReadValue(std::string_view key, std::string_view defaultValue) const {
  if (!open_ || hasPendingGroup_) return std::string(defaultValue);
  const std::size_t i = FindKey(ToStored(key));
  if (i == kNone) return std::string(defaultValue);
  return FromStored(TrimBlanks(entries_[i].value));
}

void SettingsFile::CreatePendingGroup() {
  if (!hasPendingGroup_) return;
  entries_.push_back({EntryKind::Group, pendingGroup_, {}});
  currentGroup_ = currentEntry_ = entries_.size() - 1;
  hasPendingGroup_ = false;
  pendingGroup_.clear();
}

void SettingsFile::WriteValue(std::string_view key, std::string_view value) {
  if (!open_) return;
  CreatePendingGroup();
  const std::string storedKey = ToStored(key);
  std::size_t i = FindKey(storedKey);
  if (i != kNone) {
    entries_[i].name = storedKey;
    entries_[i].value = ToStored(value);
  } else {
    i = SectionStart();
    while (i < entries_.size() && entries_[i].kind != EntryKind::Group) ++i;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(i), Entry{EntryKind::Key, storedKey, ToStored(value)});
  }
  currentEntry_ = i;
  changed_ = true;
}

void SettingsFile::WriteComment(std::string_view text) {
  if (!open_) return;
  CreatePendingGroup();
  const std::size_t at = currentEntry_ == kNone ? 0 : currentEntry_ + 1;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Entry{EntryKind::Comment, ToStored(text), {}});
  if (currentGroup_ != kNone && currentGroup_ >= at) ++currentGroup_;
  currentEntry_ = at;
  changed_ = true;
}

bool SettingsFile::ExamineKeys() {
  if (!open_ || hasPendingGroup_) return false;
  currentEntry_ = currentGroup_;
  return true;
}

bool SettingsFile::NextKey() {
  if (!open_) return false;
  std::size_t i = currentEntry_ == kNone ? 0 : currentEntry_ + 1;
  while (i < entries_.size() && entries_[i].kind == EntryKind::Comment) ++i;
  if (i >= entries_.size() || entries_[i].kind == EntryKind::Group) return false;
  currentEntry_ = i;
  return true;
}

std::string SettingsFile::KeyValue() const {
  if (!open_ || currentEntry_ == kNone || entries_[currentEntry_].kind != EntryKind::Key) return {};
  return FromStored(TrimBlanks(entries_[currentEntry_].value));
}

void SettingsFile::RemoveGroup(std::string_view name) {
  if (!open_) return;
  for (std::size_t first = 0; first < entries_.size(); ++first) {
    if (entries_[first].kind != EntryKind::Group || !NamesEqual(entries_[first].name, name)) continue;
    std::size_t last = first + 1;
    while (last < entries_.size() && entries_[last].kind != EntryKind::Group) ++last;
    const auto adjust = [first, last](std::size_t& index) {
      if (index == kNone || index < first) return;
      index = index < last ? kNone : index - (last - first);
    };
    adjust(currentGroup_);
    adjust(currentEntry_);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                   entries_.begin() + static_cast<std::ptrdiff_t>(last));
    changed_ = true;
    return;
  }
}

std::int64_t ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && text[i] == '%') {
    base = 2;
    ++i;
  }
  std::uint64_t value = 0;  // unsigned: wraps on overflow without undefined behaviour
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= base) break;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  if (negative) value = ~value + 1;
  return static_cast<std::int64_t>(value);
}

std::int32_t ParseNumber32(std::string_view text) { return static_cast<std::int32_t>(ParseNumber(text)); }

std::string FormatNumber(std::int64_t value) { return std::to_string(value); }

}  // namespace tsw
