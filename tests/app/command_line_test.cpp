// tsw --help and --version answer on the terminal before any window exists:
// the real program is run with no display at all.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <fstream>

#include "app/command_line.h"
#include "core/scratch_folder.h"

namespace tsw {
namespace {

// Tests the command line from two sides: the built editor runs as a child process for the options
// that print and exit, and CommandLineAnswer is called directly for arguments that must let the
// editor start. RunEditor returns exit code and output together, where -1 marks a run that did not
// end normally.
struct EditorRun {
  int exitCode = -1;
  QByteArray out;
};

EditorRun RunEditor(const QStringList& arguments, const QString& folder) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // QT_QPA_PLATFORM goes too: an inherited value such as offscreen would let a QApplication start
  // without a display and hide that one was created.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(folder);
  process.start(TSW_EDITOR_PATH, arguments);
  // This is also false when the program could not be started, so that case gives -1 and empty
  // output just like a timeout.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithoutAnyWindow) {
  test::ScratchFolder folder;
  const QString here = QString::fromStdString(folder.path().string());
  const EditorRun version = RunEditor({"--version"}, here);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "Tandrel Stripewright 2.1\n");
  for (const char* option : {"--help", "-h"}) {
    const EditorRun help = RunEditor({option}, here);
    EXPECT_EQ(help.exitCode, 0) << option;
    EXPECT_TRUE(help.out.startsWith("Usage: tsw [PROJECT]\n")) << option << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("--version")) << option;
  }
}

TEST(CommandLine, EverythingElseStartsTheEditor) {
  test::ScratchFolder folder;
  const char* const none[] = {"tsw"};
  EXPECT_FALSE(CommandLineAnswer(1, none));
  const char* const project[] = {"tsw", "night owl.tsw"};
  EXPECT_FALSE(CommandLineAnswer(2, project));
  // A project that happens to be called --help is opened like any other.
  const std::filesystem::path before = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is put back before the scratch
  // folder goes away.
  std::filesystem::current_path(folder.path());
  std::ofstream("--help") << "[Header]\r\n";
  const char* const named[] = {"tsw", "--help"};
  EXPECT_FALSE(CommandLineAnswer(2, named));
  std::filesystem::current_path(before);
  // The same arguments now count as an option, because the file is no longer in the working
  // directory.
  EXPECT_TRUE(CommandLineAnswer(2, named));
}

}  // namespace
}  // namespace tsw
