#include "system/desktop_association.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/atomic_write.h"
#include "embedded_assets.h"
#include "system/xdg_folders.h"

extern char** environ;

namespace tsw {
namespace {

constexpr std::string_view kDefaultGroup = "[Default Applications]";

// The same type description and desktop entry as an installed package
// ships, so that a per-user association and a system-wide install agree.
std::string_view AssetText(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string MimePackageText() { return std::string(AssetText(assets::mime_package_xml)); }

// The files we put under the data folder, relative to it.
std::string MimePackagePath() { return std::string("mime/packages/") + kApplicationId + ".xml"; }
std::string DesktopEntryPath() { return std::string("applications/") + kDesktopEntryName; }

// The application icon, and the same picture as the icon of project files, in
// the hicolor theme: the scalable drawing and the fixed sizes that desktops
// and file managers look up first.
struct IconFile {
  std::string path;
  std::span<const unsigned char> bytes;
};

std::vector<IconFile> IconFiles() {
  const std::string mimeIcon = "application-x-tandrel-stripewright-project";
  const std::pair<const char*, std::span<const unsigned char>> sizes[] = {
      {"16x16", assets::app_icon_16_png},   {"22x22", assets::app_icon_22_png},
      {"24x24", assets::app_icon_24_png},   {"32x32", assets::app_icon_32_png},
      {"48x48", assets::app_icon_48_png},   {"64x64", assets::app_icon_64_png},
      {"128x128", assets::app_icon_128_png}, {"256x256", assets::app_icon_256_png}};
  std::vector<IconFile> files;
  for (const auto& [folder, bytes] : sizes)
    for (const std::string& name : {std::string("apps/") + kApplicationId, "mimetypes/" + mimeIcon})
      files.push_back({std::string("icons/hicolor/") + folder + "/" + name + ".png", bytes});
  for (const std::string& name : {std::string("apps/") + kApplicationId, "mimetypes/" + mimeIcon})
    files.push_back({"icons/hicolor/scalable/" + name + ".svg", assets::app_icon_svg});
  return files;
}

std::string MimeAppsPath() {
  const std::string base = PerUserConfigBase();
  return base.empty() ? std::string() : base + "/mimeapps.list";
}

bool WriteWithFolders(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return WriteFileAtomically(path, bytes);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

// A file's lines, each with its own line ending, so that lines we do not
// touch go back byte for byte.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::string_view Stripped(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsGroupHeader(std::string_view line) { return Stripped(line).starts_with('['); }

// Whether `line` sets our MIME type's default; `value` receives what it names.
bool IsOurKey(std::string_view line, std::string_view* value = nullptr) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || Stripped(line.substr(0, equals)) != kProjectMimeType) return false;
  if (value != nullptr) *value = Stripped(line.substr(equals + 1));
  return true;
}

std::string DefaultLine() { return std::string(kProjectMimeType) + "=" + kDesktopEntryName + ";\n"; }

// Sets our entry as the default in the "[Default Applications]" group,
// adding the group when the file has none.
std::string WithOurDefault(const std::string& text) {
  std::vector<std::string> lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (Stripped(lines[i]) != kDefaultGroup) continue;
    for (std::size_t j = i + 1; j < lines.size() && !IsGroupHeader(lines[j]); ++j)
      if (IsOurKey(lines[j])) {
        const bool crlf = lines[j].ends_with("\r\n");
        lines[j] = DefaultLine();
        if (crlf) lines[j].insert(lines[j].size() - 1, 1, '\r');
        std::string joined;
        for (const std::string& line : lines) joined += line;
        return joined;
      }
    if (!lines[i].ends_with('\n')) lines[i] += '\n';
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, DefaultLine());
    std::string joined;
    for (const std::string& line : lines) joined += line;
    return joined;
  }
  std::string result = text;
  if (!result.empty() && !result.ends_with('\n')) result += '\n';
  return result + std::string(kDefaultGroup) + "\n" + DefaultLine();
}

// Drops our default from the "[Default Applications]" group while it still
// names our entry; a default the user chose since then stays.
std::string WithoutOurDefault(const std::string& text) {
  std::vector<std::string> lines = SplitLines(text);
  bool inDefaults = false;
  std::string result;
  for (const std::string& line : lines) {
    if (IsGroupHeader(line)) inDefaults = Stripped(line) == kDefaultGroup;
    std::string_view value;
    if (inDefaults && IsOurKey(line, &value) &&
        (value == kDesktopEntryName || value == std::string(kDesktopEntryName) + ";"))
      continue;
    result += line;
  }
  return result;
}

bool RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return !ec;
}

// Runs a program with its arguments and waits for it; a program that is not
// installed or fails changes nothing for us.
void RunQuietly(std::vector<std::string> command) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return;
  int status = 0;
  while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
}

}  // namespace

std::string PerUserDataBase() { return XdgBaseFolder("XDG_DATA_HOME", ".local/share"); }

std::string DesktopEntryText(const std::string& programPath) {
  // A path with characters the Exec syntax reserves is one quoted argument,
  // inside which these four need a backslash; a plain path stays bare, since
  // simpler readers of desktop entries (xdg-mime among them) take the first
  // word of Exec as the program. A percent sign would start a field code.
  const bool quoted = programPath.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
  std::string exec = quoted ? "\"" : "";
  for (const char c : programPath) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
    if (c == '%') exec += '%';
    exec += c;
  }
  exec += quoted ? "\" %f" : " %f";
  // Then the whole value is a string of the desktop-entry file, with its own
  // escapes for backslashes and control characters.
  std::string value;
  for (const char c : exec) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c;
    }
  }
  // The packaged entry runs the command on the search path; this one runs
  // this very program.
  std::string entry(AssetText(assets::desktop_entry_text));
  const std::string packagedExec = "\nExec=tsw %f\n";
  const std::size_t at = entry.find(packagedExec);
  if (at != std::string::npos) entry.replace(at, packagedExec.size(), "\nExec=" + value + "\n");
  return entry;
}

bool InstallDesktopAssociation(const std::string& programPath) {
  const std::string base = PerUserDataBase();
  const std::string mimeApps = MimeAppsPath();
  if (base.empty() || mimeApps.empty() || programPath.empty()) return false;
  bool ok = WriteWithFolders(base + "/" + MimePackagePath(), MimePackageText());
  for (const IconFile& icon : IconFiles())
    ok = WriteWithFolders(base + "/" + icon.path, AssetText(icon.bytes)) && ok;
  ok = WriteWithFolders(base + "/" + DesktopEntryPath(), DesktopEntryText(programPath)) && ok;
  // A mimeapps.list that exists but cannot be read is left alone rather than
  // replaced by one holding only our line.
  std::error_code ec;
  const bool exists = std::filesystem::exists(mimeApps, ec);
  const std::optional<std::string> current = exists ? ReadWholeFile(mimeApps) : std::string();
  if (!current) return false;
  const std::string wanted = WithOurDefault(*current);
  if (!exists || wanted != *current) ok = WriteWithFolders(mimeApps, wanted) && ok;
  return ok;
}

bool RemoveDesktopAssociation() {
  const std::string base = PerUserDataBase();
  const std::string mimeApps = MimeAppsPath();
  bool ok = true;
  if (!base.empty()) {
    for (const std::string& path : {MimePackagePath(), DesktopEntryPath()}) ok = RemoveFile(base + "/" + path) && ok;
    for (const IconFile& icon : IconFiles()) ok = RemoveFile(base + "/" + icon.path) && ok;
  }
  if (mimeApps.empty()) return ok;
  const std::optional<std::string> current = ReadWholeFile(mimeApps);
  if (!current) return ok;
  const std::string wanted = WithoutOurDefault(*current);
  if (wanted == *current) return ok;
  // A file that held nothing but what we added goes as a whole.
  if (wanted == std::string(kDefaultGroup) + "\n") return RemoveFile(mimeApps) && ok;
  return WriteFileAtomically(mimeApps, wanted) && ok;
}

void RefreshDesktopDatabases() {
  const std::string base = PerUserDataBase();
  if (base.empty()) return;
  std::error_code ec;
  if (std::filesystem::is_directory(base + "/mime/packages", ec)) RunQuietly({"update-mime-database", base + "/mime"});
  if (std::filesystem::is_directory(base + "/applications", ec))
    RunQuietly({"update-desktop-database", base + "/applications"});
  // Icon themes notice new icons by the theme folder's time; a theme cache,
  // when the user has one, would hide them until it is rebuilt.
  const std::string hicolor = base + "/icons/hicolor";
  if (!std::filesystem::is_directory(hicolor, ec)) return;
  ::utimensat(AT_FDCWD, hicolor.c_str(), nullptr, 0);
  if (std::filesystem::exists(hicolor + "/icon-theme.cache", ec))
    RunQuietly({"gtk-update-icon-cache", "--quiet", "--force", "--ignore-theme-index", hicolor});
}

}  // namespace tsw
