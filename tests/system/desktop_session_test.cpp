// The real editor in real desktop sessions, on X11, on XWayland and natively
// on Wayland, used from the keyboard as a user would: it edits, undoes,
// copies the userbar for other programs to paste and exports it through the
// chooser; and when it fails, the crash window comes up, and a log copied
// from it stays on the clipboard after Quit, until another program takes
// the clipboard.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_session.h"
#include "storage/app_settings.h"
#include "system/crash_handler.h"

namespace tsw::test {
namespace {

using Kind = DesktopSession::Kind;
using namespace std::chrono_literals;

const std::string kMainTitle = "night-owl.tsw - Tandrel Stripewright v2.1";
const std::string kChooserTitle = "Please choose where to save the file";
const std::string kCrashTitle = "Tandrel Stripewright Error Log";
const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  switch (info.param) {
    case Kind::X11:
      return "X11";
    case Kind::XWayland:
      return "XWayland";
    case Kind::Wayland:
      break;
  }
  return "NativeWayland";
}

// The process whose command line starts with `program` and holds `argument`;
// -1 when there is none, or only its remains.
[[maybe_unused]] pid_t ProcessRunning(const std::string& program, const std::string& argument) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string commandLine = ReadWholeFile(entry.path() / "cmdline");
    if (!commandLine.starts_with(program + '\0') || commandLine.find('\0' + argument + '\0') == std::string::npos)
      continue;
    const std::string stat = ReadWholeFile(entry.path() / "stat");
    const std::size_t state = stat.rfind(") ");
    if (state != std::string::npos && stat.compare(state + 2, 1, "Z") == 0) continue;
    return static_cast<pid_t>(std::stoi(name));
  }
  return -1;
}

class DesktopSessionTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
#ifndef TSW_EDITOR_PATH
    GTEST_SKIP() << "core-only builds have no editor";
#endif
    for (const char* tool : {"xdotool", "xclip", "wl-paste", "wl-copy"})
      ASSERT_FALSE(FindProgram(tool).empty()) << tool << " is missing: scripts/setup-deps.sh installs it";
    session.Start();
    if (!session.ready()) {
      // Loudly: the session is a precondition outside the program.
      std::cerr << "\n*** NO DESKTOP SESSION, TEST SKIPPED: " << session.failure() << "\n\n";
      GTEST_SKIP() << session.failure();
    }
    // Settings exist already, so the main window is the first thing shown.
    LoadAppSettings(ChooseDataFolder(folder / "no-program/", folder / "config").DataFolder);
    std::filesystem::copy_file(std::string(TSW_EXAMPLES_DIR) + "/night-owl.tsw", project);
  }

  void TearDown() override {
    if (editor > 0) {
      ::kill(editor, SIGKILL);
      ::waitpid(editor, nullptr, 0);
    }
  }

  void StartEditor() {
#ifdef TSW_EDITOR_PATH
    std::vector<std::string> display = session.ProgramDisplay();
    display.push_back("HOME=" + folder.path().string());
    display.push_back("XDG_CONFIG_HOME=" + folder / "config");
    const int errors = ::open((folder / "editor-errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    editor = Spawn({TSW_EDITOR_PATH, project}, CleanEnvironment(display), -1, errors);
    ::close(errors);
    ASSERT_GT(editor, 0);
#endif
  }

  // The editor's exit status once it has ended; -1 while it runs.
  int EditorStatus() {
    int status = 0;
    if (::waitpid(editor, &status, WNOHANG) != editor) return -1;
    editor = -1;
    return status;
  }

  // Waits for a new window with this title, then a moment for the window
  // manager to give it the keyboard.
  bool WaitForNewWindow(const std::string& title, int before) {
    if (!WaitFor([&] { return session.TitleCount(title) > before; }, 60s)) return false;
    std::this_thread::sleep_for(700ms);
    return true;
  }

  // Copies the bar with the keys and reads it back as a program pasting
  // PNG would, until `accepted` takes it.
  std::string CopyBar(const std::function<bool(const std::string&)>& accepted) {
    std::string png;
    WaitFor(
        [&] {
          session.Keys({"ctrl+shift+c"});
          png = session.Clipboard("image/png");
          return accepted(png);
        },
        60s);
    return png;
  }

  DesktopSession session{GetParam()};
  ScratchFolder folder;
  const std::string project = folder / "night-owl.tsw";
  pid_t editor = -1;
};

TEST_P(DesktopSessionTest, EditsUndoesCopiesTheBarForOtherProgramsAndExports) {
  StartEditor();
  ASSERT_TRUE(WaitForNewWindow(kMainTitle, 0)) << "the main window did not come up";

  const std::string opened = CopyBar([](const std::string& png) { return !png.empty(); });
  ASSERT_TRUE(opened.starts_with(kPngSignature)) << "nothing pasted as image/png";

  // The inner glow off: the first control of the window's tab order.
  session.Keys({"Tab", "space"});
  const std::string edited = CopyBar([&](const std::string& png) { return !png.empty() && png != opened; });
  ASSERT_TRUE(edited.starts_with(kPngSignature) && edited != opened) << "the edit did not reach the clipboard";

  // Save userbar, typing the file's name into the chooser.
  const std::string exported = folder / "exported.png";
  session.Keys({"ctrl+e"});
  ASSERT_TRUE(WaitForNewWindow(kChooserTitle, 0)) << "no chooser";
  session.Type(exported);
  session.Keys({"Return"});
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(exported); }, 30s)) << "nothing exported";
  ASSERT_TRUE(WaitForNewWindow("OK", 0)) << "no message after the export";
  EXPECT_EQ(ReadWholeFile(exported), edited) << "the clipboard's PNG is not the exported file";

  // The message closes, and undo brings the opened bar back.
  std::string undone;
  EXPECT_TRUE(WaitFor(
      [&] {
        session.Keys({"Return", "ctrl+z", "ctrl+shift+c"});
        undone = session.Clipboard("image/png");
        return undone == opened;
      },
      60s))
      << "undo did not bring the opened bar back";

  if (GetParam() == Kind::Wayland) {
    // What needs X11 falls back without a word.
    EXPECT_EQ(ReadWholeFile(folder / "editor-errors"), "");
  }
}

TEST_P(DesktopSessionTest, TheCrashWindowComesUpAndALogCopiedFromItOutlivesIt) {
  if (!kFatalErrorHandlerAvailable)
    GTEST_SKIP() << "the sanitizer build keeps the sanitizer's own fault reports: no fatal error handler there";
#ifdef TSW_CRASH_REPORT_PATH
  StartEditor();
  ASSERT_TRUE(WaitForNewWindow(kMainTitle, 0)) << "the main window did not come up";
  const int crashWindows = session.TitleCount(kCrashTitle);
  const std::string crashed = std::to_string(editor);
  ::kill(editor, SIGSEGV);
  ASSERT_TRUE(WaitForNewWindow(kCrashTitle, crashWindows)) << "the crash window did not come up";
  const pid_t report = ProcessRunning(TSW_CRASH_REPORT_PATH, crashed);
  ASSERT_GT(report, 0);
  EXPECT_EQ(EditorStatus(), -1) << "the editor must wait for the crash window";

  // "Copy to clipboard" comes first in the window's tab order, Quit next.
  session.Keys({"Tab", "space", "Tab", "space"});

  // The editor ends at once, with 0; the log stays on the clipboard. Where
  // nothing else keeps it the report program stays, serving it. weston
  // keeps text copied in it itself: it takes the clipboard over as soon as
  // the report's window is gone, and the report program goes.
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return (status = EditorStatus()) != -1; }, 30s)) << "the editor did not end after Quit";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  if (GetParam() != Kind::Wayland) {
    EXPECT_EQ(ProcessRunning(TSW_CRASH_REPORT_PATH, crashed), report) << "the report program did not stay";
  }
  const std::string log = session.Clipboard("text/plain");
  EXPECT_TRUE(log.starts_with("Log generated on: ") && log.find("\r\nError line: ") != std::string::npos) << log;

  // Another program takes the clipboard: the report program goes.
  ChildProcess other;
  ASSERT_TRUE(session.TakeClipboard(other, "something else"));
  EXPECT_TRUE(WaitFor([&] { return session.Clipboard("text/plain") == "something else"; }, 30s));
  EXPECT_TRUE(WaitFor([&] { return ProcessRunning(TSW_CRASH_REPORT_PATH, crashed) == -1; }, 30s))
      << "the report program still runs";
#else
  GTEST_SKIP() << "core-only builds have no crash-report program";
#endif
}

INSTANTIATE_TEST_SUITE_P(Sessions, DesktopSessionTest, ::testing::Values(Kind::X11, Kind::XWayland, Kind::Wayland),
                         KindName);

}  // namespace
}  // namespace tsw::test
