// The desktop side of the project file association, checked with the real
// freedesktop tools against the scratch folders the fixture points
// XDG_DATA_HOME and XDG_CONFIG_HOME at.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "image/codecs/image_decode.h"
#include "registry_fixture.h"
#include "system/desktop_association.h"

extern char** environ;

namespace tsw::test {
namespace {

bool ToolInstalled(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

struct ToolResult {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs a tool with the test's environment plus `extraEnvironment`.
ToolResult RunTool(std::vector<std::string> argv, const std::vector<std::string>& extraEnvironment = {}) {
  std::vector<std::string> envStrings(extraEnvironment);
  for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
  std::vector<char*> env;
  for (std::string& s : envStrings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  ToolResult result;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  if (failed != 0) return result;
  int status = 0;
  while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string ExecLine(const std::string& entry) {
  const std::size_t start = entry.find("\nExec=");
  return start == std::string::npos ? std::string() : FirstLine(entry.substr(start + 1));
}

// As the Preferences dialog calls it: the program quoted once.
void Register(const std::string& programPath) {
  RegisterFileType("tsw", "Tandrel Stripewright Project", "\"" + programPath + "\"", "\"" + programPath + "\",0",
                   "tsw", "Open with TSW", "\"%1\"");
}
void Unregister() { UnregisterFileType("tsw", "tsw"); }

using DesktopAssociationTest = RegistryTest;

TEST_F(DesktopAssociationTest, DesktopEntryIsValidAndExecQuotesThePathOnlyWhenItMust) {
  if (!ToolInstalled("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
  struct Case {
    std::string path;
    std::string exec;
  };
  const Case cases[] = {
      {"/opt/tsw/bin/tsw", "Exec=/opt/tsw/bin/tsw %f"},
      {"/home/a b/Tandrel Stripewright/tsw", "Exec=\"/home/a b/Tandrel Stripewright/tsw\" %f"},
      // Inside the quotes " $ ` \ take a backslash, which the file then
      // doubles; a percent sign is doubled so it starts no field code.
      {"/tmp/we$ird \"x\" `y`\\100%/tsw", "Exec=\"/tmp/we\\\\$ird \\\\\"x\\\\\" \\\\`y\\\\`\\\\\\\\100%%/tsw\" %f"},
      {"/tmp/50%/tsw", "Exec=/tmp/50%%/tsw %f"},
  };
  const std::string entryPath = DataHome() + "/applications/com.tandrel.Stripewright.desktop";
  for (const Case& c : cases) {
    Register(c.path);
    const std::string entry = ReadFileText(entryPath);
    EXPECT_EQ(ExecLine(entry), c.exec) << c.path;
    const ToolResult check = RunTool({"desktop-file-validate", entryPath});
    EXPECT_EQ(check.exitCode, 0) << c.path << "\n" << check.output;
    EXPECT_EQ(check.output, "") << c.path;
  }
  const std::string entry = ReadFileText(entryPath);
  for (const char* line : {"Type=Application\n", "Name=Tandrel Stripewright\n", "Icon=com.tandrel.Stripewright\n",
                           "MimeType=application/x-tandrel-stripewright-project;\n", "Terminal=false\n",
                           "Categories=Graphics;2DGraphics;RasterGraphics;\n"})
    EXPECT_NE(entry.find(line), std::string::npos) << line;
}

TEST_F(DesktopAssociationTest, XdgMimeFindsOurTypeAndEntryAfterRegisterAndNeitherAfterUnregister) {
  for (const char* tool : {"xdg-mime", "gio", "update-mime-database", "update-desktop-database"})
    if (!ToolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
  // The user's own choices, which must come back byte for byte.
  const std::string before =
      "# mine\r\n[Added Associations]\nimage/png=gimp.desktop;\n\n[Default Applications]\n"
      "text/plain=org.gnome.TextEditor.desktop;\n[Removed Associations]\nx/y=z.desktop;";
  std::filesystem::create_directories(ConfigHome());
  const std::string mimeApps = ConfigHome() + "/mimeapps.list";
  WriteFileBytes(mimeApps, before);
  const std::string project = scratch_ / "x.tsw";
  WriteFileBytes(project, "[General]\r\nBackground = 1\r\n");
  // xdg-mime asks the file's type of gio, as on a GNOME desktop, only when it
  // knows it runs on one; otherwise it asks libmagic, which knows no types of
  // shared-mime-info at all. Both it and gio read XDG_DATA_HOME.
  const std::vector<std::string> gnome = {"XDG_CURRENT_DESKTOP=GNOME"};
  const auto fileType = [&] { return FirstLine(RunTool({"xdg-mime", "query", "filetype", project}, gnome).output); };
  const auto defaultEntry = [&] {
    return FirstLine(RunTool({"xdg-mime", "query", "default", kProjectMimeType}).output);
  };
  // The entry must name a program that exists for xdg-mime to accept it.
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();

  ASSERT_NE(fileType(), kProjectMimeType);
  Register(program);
  EXPECT_EQ(ReadFileText(mimeApps),
            "# mine\r\n[Added Associations]\nimage/png=gimp.desktop;\n\n[Default Applications]\n"
            "application/x-tandrel-stripewright-project=com.tandrel.Stripewright.desktop;\n"
            "text/plain=org.gnome.TextEditor.desktop;\n[Removed Associations]\nx/y=z.desktop;");
  // Before the caches exist only mimeapps.list can name the entry.
  EXPECT_EQ(defaultEntry(), "com.tandrel.Stripewright.desktop");
  NotifyAssociationsChanged();
  EXPECT_EQ(fileType(), kProjectMimeType);
  EXPECT_EQ(defaultEntry(), "com.tandrel.Stripewright.desktop");

  Unregister();
  NotifyAssociationsChanged();
  EXPECT_NE(fileType(), kProjectMimeType);
  EXPECT_NE(defaultEntry(), "com.tandrel.Stripewright.desktop");
  EXPECT_EQ(ReadFileText(mimeApps), before);
  for (const char* installed :
       {"mime/packages/com.tandrel.Stripewright.xml", "applications/com.tandrel.Stripewright.desktop",
        "icons/hicolor/scalable/apps/com.tandrel.Stripewright.svg",
        "icons/hicolor/scalable/mimetypes/application-x-tandrel-stripewright-project.svg"})
    EXPECT_FALSE(std::filesystem::exists(DataHome() + "/" + installed)) << installed;
}

TEST_F(DesktopAssociationTest, IconsComeInEveryThemeSizeAsPicturesOfThatSizeAndGoAgain) {
  Register("/opt/tsw/bin/tsw");
  const std::string hicolor = DataHome() + "/icons/hicolor/";
  std::vector<std::string> installed;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string folder = hicolor + std::to_string(size) + "x" + std::to_string(size);
    for (const char* name :
         {"/apps/com.tandrel.Stripewright.png", "/mimetypes/application-x-tandrel-stripewright-project.png"}) {
      installed.push_back(folder + name);
      const ImageLoadResult icon = LoadImageFile(folder + name);
      ASSERT_TRUE(icon.image.has_value()) << folder + name << ": " << icon.message;
      EXPECT_EQ(icon.image->width, size) << folder + name;
      EXPECT_EQ(icon.image->height, size) << folder + name;
      // A drawing on a clear ground: its corners see through, its middle does not.
      EXPECT_EQ(icon.image->pixels.front().a, 0) << folder + name;
      EXPECT_EQ(icon.image->pixels[static_cast<std::size_t>(size * size / 2 + size / 2)].a, 255) << folder + name;
    }
  }
  for (const char* name : {"scalable/apps/com.tandrel.Stripewright.svg",
                           "scalable/mimetypes/application-x-tandrel-stripewright-project.svg"}) {
    installed.push_back(hicolor + name);
    EXPECT_NE(ReadFileText(hicolor + name).find("<svg"), std::string::npos) << name;
  }
  Unregister();
  for (const std::string& path : installed) EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

TEST_F(DesktopAssociationTest, UnregisterTakesBackOnlyOurOwnDefault) {
  const std::string mimeApps = ConfigHome() + "/mimeapps.list";
  const std::string ours = "application/x-tandrel-stripewright-project=com.tandrel.Stripewright.desktop;\n";
  // No mimeapps.list before: the one made for us goes again.
  Register("/opt/tsw/bin/tsw");
  EXPECT_EQ(ReadFileText(mimeApps), "[Default Applications]\n" + ours);
  Register("/opt/tsw/bin/tsw");
  EXPECT_EQ(ReadFileText(mimeApps), "[Default Applications]\n" + ours);
  Unregister();
  EXPECT_FALSE(std::filesystem::exists(mimeApps));

  // The user chose another program for projects since: that choice stays.
  Register("/opt/tsw/bin/tsw");
  const std::string chosen = "[Default Applications]\napplication/x-tandrel-stripewright-project=other.desktop;\n";
  WriteFileBytes(mimeApps, chosen);
  Unregister();
  EXPECT_EQ(ReadFileText(mimeApps), chosen);
}

}  // namespace
}  // namespace tsw::test
