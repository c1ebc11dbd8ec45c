#include "storage/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/ascii_case.h"
#include "base/atomic_write.h"
#include "base/regular_file.h"

namespace tsw {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// The form a name takes in the lookup indexes: equal names fold alike.
std::string Folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// A section this long gets a key index; shorter ones are cheaper to walk.
constexpr std::size_t kKeyIndexFrom = 32;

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

// How a multi-byte sequence goes on after its lead byte: the number of
// further bytes and the range of the first of them (the others are always
// 80..BF). The narrow ranges after E0, ED, F0 and F4 shut out overlong forms,
// surrogates and values above U+10FFFF, so that every character has exactly
// one spelling and "C1 81" or "C0 80" cannot smuggle in an "A" or a NUL.
struct SequenceRule {
  std::size_t extra = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

std::optional<SequenceRule> RuleForLead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return SequenceRule{1};
  if (lead == 0xE0) return SequenceRule{2, 0xA0, 0xBF};
  if (lead == 0xED) return SequenceRule{2, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return SequenceRule{2};
  if (lead == 0xF0) return SequenceRule{3, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return SequenceRule{3};
  if (lead == 0xF4) return SequenceRule{3, 0x80, 0x8F};
  return std::nullopt;  // 80..C1 and F5..FF never start a character
}

// Characters U+0000-U+00FF become single bytes. Anything else, or a malformed
// sequence, makes the whole value empty; a well-formed start of a sequence
// cut off at the very end is dropped.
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
    const std::optional<SequenceRule> rule = RuleForLead(lead);
    if (!rule) return {};
    std::uint32_t c = lead & (0x3Fu >> rule->extra);
    for (std::size_t k = 1; k <= rule->extra; ++k) {
      if (i + k == utf8.size()) return out;  // cut off at the end
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      const unsigned char low = k == 1 ? rule->low : 0x80;
      const unsigned char high = k == 1 ? rule->high : 0xBF;
      if (next < low || next > high) return {};
      c = (c << 6) | (next & 0x3Fu);
    }
    if (c > 0xFF) return {};
    out += static_cast<char>(c);
    i += rule->extra + 1;
  }
  return out;
}

// Hands each entry of `text` to `emit`, in file order.
template <typename Emit>
void Parse(std::string_view text, Emit emit) {
  using Kind = SettingsFile::EntryKind;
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
      emit({Kind::Comment, std::string(line), {}});
    } else if (line.front() == '[') {
      line.remove_prefix(1);
      emit({Kind::Group, std::string(line.substr(0, line.find(']'))), {}});
    } else {
      const std::size_t eq = line.find('=');
      std::string_view name = TrimTrailingBlanks(line.substr(0, eq));
      std::string_view value;
      if (eq != std::string_view::npos) {
        value = line.substr(eq + 1);
        while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
      }
      emit({Kind::Key, std::string(name), std::string(value)});
    }
  }
}

// No file of the program comes near this; a larger one is not read at all.
constexpr std::uint64_t kMaxSettingsFileBytes = 256u * 1024 * 1024;

}  // namespace

SettingsFile::~SettingsFile() { CloseSettingsFile(); }

void SettingsFile::Reset() {
  open_ = writable_ = created_ = changed_ = utf8Mode_ = hasPendingGroup_ = false;
  path_.clear();
  sections_.clear();
  sections_.emplace_back();
  groupIndex_.clear();
  pendingGroup_.clear();
  currentSection_ = 0;
  currentEntry_ = kHeader;
}

bool SettingsFile::OpenSettingsFile(const std::string& path, Access access) {
  CloseSettingsFile();
  // A file that only reads is read normally; changes to it are not stored.
  // A file marked read-only counts as such even for the superuser, who could
  // open it for writing all the same.
  // Only a regular file is read: a FIFO would block for ever.
  const FileReadResult read = ReadRegularFile(path, kMaxSettingsFileBytes);
  if (read.status != FileReadStatus::Ok) {
    Reset();
    return false;
  }
  if (access == Access::ReadWrite) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    writable_ = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (fd >= 0) ::close(fd);
  }
  std::string_view text(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size());
  if (text.size() > 2 && text.substr(0, 3) == kBom) {
    utf8Mode_ = true;
    text.remove_prefix(3);
  }
  Parse(text, [this](Entry&& entry) {
    if (entry.kind == EntryKind::Group) AppendGroup(std::move(entry.name));
    else sections_.back().body.push_back(std::move(entry));
  });
  path_ = path;
  open_ = true;
  return true;
}

bool SettingsFile::CreateSettingsFile(const std::string& path) {
  CloseSettingsFile();
  // Only find out whether the file could be saved: creating it now would
  // leave an empty file behind if the save never completes.
  if (!CanWriteFile(path)) return false;
  path_ = path;
  open_ = writable_ = created_ = true;
  return true;
}

std::vector<SettingsFile::Entry> SettingsFile::entries() const {
  std::vector<Entry> all;
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    if (s > 0) all.push_back(sections_[s].header);
    all.insert(all.end(), sections_[s].body.begin(), sections_[s].body.end());
  }
  return all;
}

std::string SettingsFile::Serialise() const {
  std::size_t size = kBom.size() + 2;
  for (const Section& section : sections_) {
    size += section.header.name.size() + 4;
    for (const Entry& e : section.body) size += e.name.size() + e.value.size() + 5;
  }
  std::string out;
  out.reserve(size);
  if (utf8Mode_) {
    out += kBom;
    out += "\r\n";
  }
  const auto line = [&out](const Entry& e) {
    switch (e.kind) {
      case EntryKind::Group: out.append("[").append(e.name).append("]"); break;
      case EntryKind::Comment: out.append("; ").append(e.name); break;
      case EntryKind::Key: out.append(e.name).append(" = ").append(e.value); break;
    }
    out += "\r\n";
  };
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    if (s > 0) line(sections_[s].header);
    for (const Entry& e : sections_[s].body) line(e);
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

void SettingsFile::AppendGroup(std::string name) {
  // emplace keeps an earlier group of the same name: the first one wins.
  groupIndex_.emplace(Folded(name), sections_.size());
  sections_.push_back({{EntryKind::Group, std::move(name), {}}, {}, nullptr});
}

void SettingsFile::RebuildGroupIndex() {
  groupIndex_.clear();
  for (std::size_t s = 1; s < sections_.size(); ++s) groupIndex_.emplace(Folded(sections_[s].header.name), s);
}

bool SettingsFile::SelectGroup(std::string_view name) {
  if (name.empty()) {
    currentSection_ = 0;
    currentEntry_ = kHeader;
    return true;
  }
  const std::string stored = ToStored(name);
  const auto found = groupIndex_.find(Folded(stored));
  if (found != groupIndex_.end()) {
    currentSection_ = found->second;
    currentEntry_ = kHeader;
    hasPendingGroup_ = false;
    pendingGroup_.clear();
    return true;
  }
  pendingGroup_ = stored;
  hasPendingGroup_ = true;
  return false;
}

std::size_t SettingsFile::FindKey(const Section& section, std::string_view storedKey) const {
  const std::vector<Entry>& body = section.body;
  if (body.size() < kKeyIndexFrom) {
    for (std::size_t i = 0; i < body.size(); ++i)
      if (body[i].kind == EntryKind::Key && NamesEqual(body[i].name, storedKey)) return i;
    return kNone;
  }
  if (!section.keyIndex) {
    section.keyIndex = std::make_unique<std::unordered_map<std::string, std::size_t>>();
    for (std::size_t i = 0; i < body.size(); ++i)
      if (body[i].kind == EntryKind::Key) section.keyIndex->emplace(Folded(body[i].name), i);
  }
  const auto found = section.keyIndex->find(Folded(storedKey));
  return found == section.keyIndex->end() ? kNone : found->second;
}

std::string SettingsFile::ReadValue(std::string_view key, std::string_view defaultValue) const {
  if (!open_ || hasPendingGroup_) return std::string(defaultValue);
  const Section& section = sections_[currentSection_];
  const std::size_t i = FindKey(section, ToStored(key));
  if (i == kNone) return std::string(defaultValue);
  return FromStored(TrimBlanks(section.body[i].value));
}

std::string SettingsFile::ReadStoredValue(std::string_view key, std::string_view defaultValue) const {
  if (!open_ || hasPendingGroup_) return std::string(defaultValue);
  const Section& section = sections_[currentSection_];
  const std::size_t i = FindKey(section, ToStored(key));
  if (i == kNone) return std::string(defaultValue);
  return std::string(TrimBlanks(section.body[i].value));
}

void SettingsFile::CreatePendingGroup() {
  if (!hasPendingGroup_) return;
  AppendGroup(std::move(pendingGroup_));
  currentSection_ = sections_.size() - 1;
  currentEntry_ = kHeader;
  hasPendingGroup_ = false;
  pendingGroup_.clear();
}

void SettingsFile::WriteValue(std::string_view key, std::string_view value) {
  if (!open_) return;
  CreatePendingGroup();
  Section& section = sections_[currentSection_];
  std::string storedKey = ToStored(key);
  std::size_t i = FindKey(section, storedKey);
  if (i != kNone) {
    section.body[i].name = std::move(storedKey);  // same letters, so the index still holds
    section.body[i].value = ToStored(value);
  } else {
    i = section.body.size();
    if (section.keyIndex) section.keyIndex->emplace(Folded(storedKey), i);
    section.body.push_back({EntryKind::Key, std::move(storedKey), ToStored(value)});
  }
  currentEntry_ = i;
  changed_ = true;
}

void SettingsFile::WriteComment(std::string_view text) {
  if (!open_) return;
  CreatePendingGroup();
  Section& section = sections_[currentSection_];
  const std::size_t at = currentEntry_ == kHeader ? 0 : currentEntry_ + 1;
  if (at < section.body.size()) section.keyIndex.reset();  // the keys after it move up one place
  section.body.insert(section.body.begin() + static_cast<std::ptrdiff_t>(at),
                      Entry{EntryKind::Comment, ToStored(text), {}});
  currentEntry_ = at;
  changed_ = true;
}

bool SettingsFile::ExamineKeys() {
  if (!open_ || hasPendingGroup_) return false;
  currentEntry_ = kHeader;
  return true;
}

bool SettingsFile::NextKey() {
  if (!open_) return false;
  const std::vector<Entry>& body = sections_[currentSection_].body;
  std::size_t i = currentEntry_ == kHeader ? 0 : currentEntry_ + 1;
  while (i < body.size() && body[i].kind == EntryKind::Comment) ++i;
  if (i >= body.size()) return false;
  currentEntry_ = i;
  return true;
}

std::string SettingsFile::KeyValue() const {
  if (!open_ || currentEntry_ == kHeader) return {};
  const Entry& entry = sections_[currentSection_].body[currentEntry_];
  if (entry.kind != EntryKind::Key) return {};
  return FromStored(TrimBlanks(entry.value));
}

void SettingsFile::RemoveGroup(std::string_view name) {
  if (!open_) return;
  const auto found = groupIndex_.find(Folded(name));
  if (found == groupIndex_.end()) return;
  const std::size_t removed = found->second;
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(removed));
  if (currentSection_ == removed) {
    currentSection_ = 0;
    currentEntry_ = kHeader;
  } else if (currentSection_ > removed) {
    --currentSection_;
  }
  // Every later section moved, and a second group of the same name may now
  // be the first.
  RebuildGroupIndex();
  changed_ = true;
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
