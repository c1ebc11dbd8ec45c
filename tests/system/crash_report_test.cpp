// Real failures in a real program with the fatal error handler installed, the
// crash-report program's log of them, and what the handler leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/scratch_folder.h"
#include "system/crash_handler.h"

// Starts real programs as child processes and compares what they write with what their failures
// should give. RunProgram collects a child's output, CrLfLines cuts it into log lines, and LineOf
// finds the expected line number by its mark, so edits to the crash program need no new numbers
// here. The fixture skips its tests where the handler or the report program is not built. The last
// test instead installs the handler in the test process itself, and so saves the signal actions
// first and puts them back at the end.
extern char** environ;

namespace tsw::test {
namespace {

struct Outcome {
  // The raw wait status, not an exit code. It stays -1 when the program could not be started,
  // which WIFEXITED does not take for a normal end.
  int status = -1;
  std::string out, err;
};

// Runs `arguments` with stdout and stderr in files; `withoutDisplay` leaves
// out every variable that would name a display.
Outcome RunProgram(const std::vector<std::string>& arguments, bool withoutDisplay = false) {
  // The folder must outlive the reads at the end. Files are used because the output is read only
  // after the child has ended, and a full pipe would block it before that.
  ScratchFolder scratch;
  const std::string out = scratch / "out", err = scratch / "err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  // The array only borrows the strings of `arguments`, which must stay unchanged until the spawn;
  // posix_spawn needs a null pointer at its end.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // The equals sign in each prefix keeps variables whose names merely begin alike.
    if (withoutDisplay && (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
                           entry.starts_with("QT_QPA_PLATFORM=")))
      continue;
    env.push_back(*e);
  }
  env.push_back(nullptr);
  Outcome run;
  pid_t pid = 0;
  // argv[0] is taken as a path, with no search through PATH. When the start fails there is nothing
  // to wait for and the status keeps its -1.
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), env.data()) == 0) waitpid(pid, &run.status, 0);
  posix_spawn_file_actions_destroy(&files);
  run.out = ReadFileText(out);
  run.err = ReadFileText(err);
  return run;
}

bool EndedWithZero(const Outcome& run) { return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0; }

// The lines of a text whose every line ends with CR LF; empty when one
// does not.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // A last piece without its line end voids the whole text: "a\r\nb" gives no lines, so the
    // callers' checks of the count fail.
    if (end == std::string::npos) return {};
    lines.push_back(text.substr(start, end - start));
    // Catches a lone CR or LF inside a line, as in "a\nb\r\n".
    if (lines.back().find_first_of("\r\n") != std::string::npos) return {};
    start = end + 2;
  }
  return lines;
}

// The number of the source line that holds `mark`.
unsigned LineOf(const std::string& mark) {
  std::ifstream source(TSW_CRASH_PROGRAM_SOURCE);
  std::string line;
  // The first match wins, so a mark must not occur in an earlier line. "crash: divide" is no part
  // of "crash: float-divide", which keeps those two apart.
  for (unsigned number = 1; std::getline(source, line); ++number)
    if (line.find(mark) != std::string::npos) return number;
  ADD_FAILURE() << "no line marked " << mark;
  return 0;
}

class CrashReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kFatalErrorHandlerAvailable)
      GTEST_SKIP() << "the sanitizer build keeps the sanitizer's own fault reports: no fatal error handler there";
#ifndef TSW_CRASH_REPORT_PATH
    GTEST_SKIP() << "core-only builds have no crash-report program";
#endif
  }
#ifdef TSW_CRASH_REPORT_PATH
  const std::string reporter_ = TSW_CRASH_REPORT_PATH;
#else
  // Empty, so that the test bodies still compile; SetUp skips them before they could use it.
  const std::string reporter_;
#endif
};

TEST_F(CrashReportTest, RealFailuresGiveTheirDescriptionAndOurFailingLine) {
  const struct {
    const char* failure;
    const char* description;
    // Both are inclusive, and equal where just one line is right. The overflow may strike anywhere
    // in the recursive function, so it gets a range.
    unsigned firstLine, lastLine;
  } cases[] = {
      {"divide", "Division by zero ", LineOf("crash: divide"), LineOf("crash: divide")},
      {"float-divide", "Division by zero (floating-point)", LineOf("crash: float-divide"),
       LineOf("crash: float-divide")},
      // Our statement that called into libpng, which failed in the C library.
      {"library", "Invalid memory access", LineOf("crash: library"), LineOf("crash: library")},
      {"inlined", "Invalid memory access", LineOf("crash: inlined"), LineOf("crash: inlined")},
      // The call that went too deep, or the function's own entry.
      {"overflow", "Stack overflow", LineOf("crash-range: overflow begins"), LineOf("crash-range: overflow ends")},
      // The stack ran out far inside library code: still our calling statement.
      {"deep-library", "Stack overflow", LineOf("crash: deep-library"), LineOf("crash: deep-library")},
      {"abort", "Unknown error code", LineOf("crash: abort"), LineOf("crash: abort")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure);
    const Outcome run = RunProgram({TSW_CRASH_PROGRAM_PATH, reporter_, c.failure});
    // Zero shows that the handler ended the program: its own main returns 2, 3 or 4, and an
    // unhandled signal would not count as an exit.
    EXPECT_TRUE(EndedWithZero(run)) << run.status << " " << run.err;
    const std::vector<std::string> lines = CrLfLines(run.out);
    // Must stop the test on a wrong count, since the lines are indexed below.
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Log generated on: \d{4}/\d\d/\d\d at \d\d:\d\d:\d\d)")))
        << lines[0];
    EXPECT_EQ(lines[1], "TSW version: 2.1");
    EXPECT_EQ(lines[2], "OS version: Windows_Future");
    EXPECT_EQ(lines[3], std::string("Error description: ") + c.description);
    EXPECT_EQ(lines[4], "Module name: " TSW_CRASH_PROGRAM_SOURCE);
    const std::string prefix = "Error line: ";
    ASSERT_TRUE(lines[5].starts_with(prefix)) << lines[5];
    const unsigned line = static_cast<unsigned>(std::stoul(lines[5].substr(prefix.size())));
    EXPECT_GE(line, c.firstLine);
    EXPECT_LE(line, c.lastLine);
  }
}

TEST_F(CrashReportTest, WithoutTheReportProgramTheLogGoesToStderr) {
  const Outcome run = RunProgram({TSW_CRASH_PROGRAM_PATH, "/nonexistent/tsw-crash-report", "divide"});
  EXPECT_TRUE(EndedWithZero(run)) << run.status;
  EXPECT_EQ(run.out, "");
  const std::vector<std::string> lines = CrLfLines(run.err);
  // Looser than for the report program: further lines may follow, and only the stamp and the
  // description are compared.
  ASSERT_GE(lines.size(), 6u) << run.err;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Log generated on: \d{4}/\d\d/\d\d at \d\d:\d\d:\d\d)")));
  EXPECT_EQ(lines[3], "Error description: Division by zero ");
}

TEST_F(CrashReportTest, WithoutADisplayTheReportProgramWritesTheLogToStderr) {
  const Outcome run = RunProgram({reporter_, "--pid", std::to_string(getpid()), "--code", "c0000005", "--date", "0",
                              "--time", "0", "--frames"},
                             true);
  EXPECT_TRUE(EndedWithZero(run)) << run.status;
  EXPECT_EQ(run.out, "");
  const std::vector<std::string> lines = CrLfLines(run.err);
  ASSERT_EQ(lines.size(), 6u) << run.err;
  EXPECT_EQ(lines[3], "Error description: Invalid memory access");
  EXPECT_EQ(lines[4], "Module name: ");
  EXPECT_EQ(lines[5], "Error line: 0");

  // Bad usage has its own exit status, 2, and a message, so it differs from a missing display,
  // which still ends with 0.
  const Outcome byHand = RunProgram({reporter_}, true);
  EXPECT_TRUE(WIFEXITED(byHand.status) && WEXITSTATUS(byHand.status) == 2) << byHand.status;
  EXPECT_NE(byHand.err, "");
}

// Does nothing; its address serves as a recognisable handler that the default action cannot be
// mistaken for.
void Sentinel(int) {}

TEST(FatalErrorHandler, RemovalPutsBackTheHandlersAndTheAlternateStack) {
  const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
  struct sigaction sentinel {}, before[6];
  sentinel.sa_handler = Sentinel;
  sigemptyset(&sentinel.sa_mask);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(sigaction(signals[i], &sentinel, &before[i]), 0);
  // Starts from a known state without an alternate stack, so that one found later comes from the
  // installation.
  stack_t noStack{};
  noStack.ss_flags = SS_DISABLE;
  ASSERT_EQ(sigaltstack(&noStack, nullptr), 0);

  const bool installed = InstallFatalErrorHandler({"/nonexistent/tsw-crash-report", {}, true});
  // Where the handler is unavailable, installing must return false and change nothing; the checks
  // below then expect the sentinel and no alternate stack.
  EXPECT_EQ(installed, kFatalErrorHandlerAvailable);
  stack_t stack{};
  for (const int signal : signals) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler != Sentinel, installed) << signal;
    if (installed) {
      // SA_SIGINFO passes the handler the signal's details, and SA_ONSTACK runs it on the
      // alternate stack, without which it could not run after a stack overflow.
      EXPECT_EQ(now.sa_flags & (SA_SIGINFO | SA_ONSTACK), SA_SIGINFO | SA_ONSTACK) << signal;
    }
  }
  sigaltstack(nullptr, &stack);
  EXPECT_EQ((stack.ss_flags & SS_DISABLE) == 0, installed);

  RemoveFatalErrorHandler();
  for (int i = 0; i < 6; ++i) {
    struct sigaction now {};
    // One call does both: it reads the action that removal left and puts back the one from before
    // the test.
    sigaction(signals[i], &before[i], &now);
    EXPECT_EQ(now.sa_handler, Sentinel) << signals[i];
  }
  sigaltstack(nullptr, &stack);
  EXPECT_TRUE(stack.ss_flags & SS_DISABLE);
}

}  // namespace
}  // namespace tsw::test
