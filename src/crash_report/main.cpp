// The crash-report program. A program that failed starts it from its fatal
// error handler and waits for it; it makes the crash log from what the
// handler passed and shows it.
#include <sys/prctl.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWindow>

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

int ShowCrashReport(const QString& log, long crashedPid) {
  CrashWindow window(log);
  window.show();
  if (window.windowHandle() == nullptr || !window.isVisible()) {
    QString text = log;
    QMessageBox box(QMessageBox::Critical, CrashText(kCrashMessageTitle), text.replace(QStringLiteral("\r\n"), "\n"));
    box.exec();
    return 0;
  }
  // A close request for the crashed program's windows ends the report too,
  // and with it the crashed program, which waits for us.
  ProgramWindowsWatch watch(crashedPid);
  std::unique_ptr<QSocketNotifier> notifier;
  if (watch.fileDescriptor() >= 0) {
    if (watch.windowClosed()) return 0;
    notifier = std::make_unique<QSocketNotifier>(watch.fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&watch] {
      if (watch.windowClosed()) QApplication::quit();
    });
  }
  QApplication::exec();
  return 0;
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

  const std::string log = tsw::CrashLogOf(*request);
  if (request->printOnly) {
    tsw::Write(stdout, log);
    return 0;
  }
  if (!tsw::DisplayReachable()) {
    tsw::Write(stderr, log);
    return 0;
  }
  // Our options are not Qt's business.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  tsw::UseControlFont();
  return tsw::ShowCrashReport(QString::fromStdString(log), request->pid);
}
