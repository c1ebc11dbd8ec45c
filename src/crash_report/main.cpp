// The crash-report program. A program that failed starts it from its fatal
// error handler and waits for it; it makes the crash log from what the
// handler passed and shows it.
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crash_report/crash_window.h"
#include "crash_report/frame_locator.h"
#include "crash_report/program_windows_watch.h"
#include "system/crash_log.h"
#include "system/crash_report_request.h"
#include "system/window_platform.h"

namespace tsw {
namespace {

std::tm LocalTime(std::int64_t seconds) {
  const auto when = static_cast<std::time_t>(seconds);
  std::tm local{};
  ::localtime_r(&when, &local);
  return local;
}

std::string CrashLogOf(const CrashReportRequest& request) {
  CrashLogFacts facts;
  facts.dateReading = LocalTime(request.dateSeconds);
  facts.timeReading = LocalTime(request.timeSeconds);
  facts.code = request.code;
  facts.location = LocateOwnStatement(request.pid, request.frames, request.ownSourceFolders);
  return BuildCrashLog(facts);
}

// QApplication ends the process when it cannot reach a display; a display
// that cannot be reached here leaves the log to stderr instead.
bool DisplayReachable() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
  };
  if (set("QT_QPA_PLATFORM") || set("WAYLAND_DISPLAY")) return true;
  if (!set("DISPLAY")) return false;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

void Write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The editor's control font, where the system has it.
void UseControlFont() {
  if (!QFontDatabase::families().contains("Tahoma")) {
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
      if (QFile::exists(file)) QFontDatabase::addApplicationFont(file);
  }
  QApplication::setFont(QFont("Tahoma", 8));
}

// Shows the report until it is closed.
void ShowCrashReport(const QString& log, long crashedPid) {
  // Closing the window ends the report at once; the process itself may go
  // on after it (ServeCopiedLog), which an automatic quit, still pending
  // after the window is gone, would cut short.
  QApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, &QCoreApplication::quit);
  CrashWindow window(log);
  window.show();
  if (window.windowHandle() == nullptr || !window.isVisible()) {
    QString text = log;
    QMessageBox box(QMessageBox::Critical, CrashText(kCrashMessageTitle), text.replace(QStringLiteral("\r\n"), "\n"));
    box.exec();
    return;
  }
  // A close request for the crashed program's windows ends the report too,
  // and with it the crashed program, which waits for us.
  ProgramWindowsWatch watch(crashedPid);
  std::unique_ptr<QSocketNotifier> notifier;
  if (watch.fileDescriptor() >= 0) {
    if (watch.windowClosed()) return;
    notifier = std::make_unique<QSocketNotifier>(watch.fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&watch] {
      if (watch.windowClosed()) QApplication::quit();
    });
  }
  QApplication::exec();
}

// How long a copied log stays on offer after the report, for a desktop
// without a clipboard manager to keep it.
constexpr std::chrono::minutes kClipboardServingTime{5};

// The log copied to the clipboard lives in this process: on a desktop
// without a clipboard manager it would go with the report. So the crashed
// program is let go at once, and this process stays in the background
// until another program takes the clipboard, or for a bounded time.
void ServeCopiedLog(int releaseFd) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (releaseFd < 0 || !clipboard->ownsClipboard()) return;
  // Ended with the crashed program no longer; and holding nothing of what
  // it shared: its terminal, the pipes its starter reads to their end.
  ::prctl(PR_SET_PDEATHSIG, 0);
  ::setsid();
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, stream);
    ::close(null);
  }
  const char released = 1;
  while (::write(releaseFd, &released, 1) < 0 && errno == EINTR) {
  }
  ::close(releaseFd);

  QObject::connect(clipboard, &QClipboard::dataChanged, [clipboard] {
    if (!clipboard->ownsClipboard()) QApplication::quit();
  });
  QTimer::singleShot(kClipboardServingTime, [] { QApplication::quit(); });
  QApplication::exec();
}

}  // namespace
}  // namespace tsw

int main(int argc, char** argv) {
  const std::optional<tsw::CrashReportRequest> request =
      tsw::ParseCrashReportRequest(std::vector<std::string>(argv + 1, argv + argc));
  if (!request) {
    std::fputs("tsw-crash-report is started by Tandrel Stripewright when it fails; it is not meant to be run by "
               "hand.\n",
               stderr);
    return 2;
  }
  // Should the crashed program be ended while we run, we go with it.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The pipe to the crashed program is no business of the programs we start.
  if (request->releaseFd >= 0) ::fcntl(request->releaseFd, F_SETFD, FD_CLOEXEC);

  const std::string log = tsw::CrashLogOf(*request);
  if (request->printOnly) {
    tsw::Write(stdout, log);
    return 0;
  }
  if (!tsw::DisplayReachable()) {
    tsw::Write(stderr, log);
    return 0;
  }
  // Our options are not Qt's business; the window system is chosen as the
  // editor chooses it.
  std::string platformOption = "-platform";
  std::string platforms = tsw::PreferredWindowPlatforms(tsw::WindowSystemNamesOfEnvironment());
  std::vector<char*> qtArguments{argv[0]};
  if (!platforms.empty()) qtArguments.insert(qtArguments.end(), {platformOption.data(), platforms.data()});
  int qtArgc = static_cast<int>(qtArguments.size());
  qtArguments.push_back(nullptr);
  QApplication app(qtArgc, qtArguments.data());
  tsw::UseControlFont();
  tsw::ShowCrashReport(QString::fromStdString(log), request->pid);
  tsw::ServeCopiedLog(request->releaseFd);
  return 0;
}
