#include "app/editor_startup.h"

#include <QDir>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <vector>

#include "app/accessibility.h"
#include "app/main_window.h"
#include "base/regular_file.h"
#include "storage/effect_catalogs.h"
#include "system/crash_handler.h"
#include "system/process_environment.h"
#include "system/program_folder.h"
#include "system/registry.h"
#include "system/window_platform.h"
#include "system/xdg_folders.h"
#include "ui/qt_user_interaction.h"
#include "ui/text_convert.h"
#include "ui/window_placement.h"

namespace tsw {
namespace {

void ShowSettingsMessage(UserInteraction& ui, AppSettingsLoad::Outcome outcome) {
  if (outcome == AppSettingsLoad::Outcome::ResetToDefaults)
    ui.showMessage(Utf8(QCoreApplication::translate("tsw::EditorStartup", "Information")),
                   Utf8(CoreText(kSettingsResetMessage)), UserInteraction::Icon::Information);
  else if (outcome == AppSettingsLoad::Outcome::NotCreated)
    ui.showMessage(Utf8(QCoreApplication::translate("tsw::EditorStartup", "Warning!")),
                   Utf8(CoreText(kSettingsNotCreatedMessage)), UserInteraction::Icon::Warning);
}

// The controls use Tahoma 8 pt. Debian ships a metric-compatible Tahoma
// with Wine's fonts, outside fontconfig's folders: register it when the
// system has no Tahoma of its own.
void UseControlFont() {
  if (!QFontDatabase::families().contains("Tahoma")) {
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
      if (QFile::exists(file)) QFontDatabase::addApplicationFont(file);
  }
  QApplication::setFont(QFont("Tahoma", 8));
}

// Reading the effect catalogs needs neither the toolkit nor the settings,
// and the system's font configuration, which the toolkit loads when it first
// looks for a font, is loaded the same whichever thread asks first: both are
// done on a second thread while the toolkit starts on this one.
std::future<EffectCatalogs> PrepareBesideTheToolkit(const std::string& programFolder) {
  return std::async(std::launch::async, [programFolder] {
    FcInit();
    return LoadEffectCatalogs({programFolder, UserEffectsFolder()});
  });
}

}  // namespace

std::optional<std::string> ProjectToOpenAtStart(const QStringList& arguments, const std::string& startFolder) {
  if (arguments.size() != 1) return std::nullopt;
  const std::string path = ToPath(arguments.front().trimmed());
  if (path.empty()) return std::nullopt;
  if (path.front() == '/') return path;
  // A relative path typed in a terminal means a file in the folder the
  // program was started from; the program's own folder is tried otherwise.
  const std::string fromStart = startFolder + "/" + path;
  return PathExists(fromStart) ? fromStart : path;
}

void PrepareMainWindow(MainWindow& window, const std::optional<std::string>& project, const QRect& desktop) {
  // Placed first: a message about the project must not be the first to
  // give the hidden window a native window (see PlaceBeforeCreation).
  PlaceBeforeCreation(window, StartCorner(window.environment().settings, desktop, window.size()));
  if (project) window.OpenProject(*project);
  window.RenderUserbar();
}

// Where the file choosers start the first time: the user's documents and
// pictures folders as the desktop names them, else the home folder.
static ChooserFolders::FirstChoices FirstChooserFolders() {
  const auto folder = [](QStandardPaths::StandardLocation location) {
    return ToPath(QStandardPaths::writableLocation(location));
  };
  return {folder(QStandardPaths::DocumentsLocation), folder(QStandardPaths::PicturesLocation),
          folder(QStandardPaths::HomeLocation)};
}

int RunEditor(int argc, char** argv) {
  if (!GraphicalDisplayNamed()) {
    std::fputs("Tandrel Stripewright needs a graphical display, and none was found (DISPLAY and WAYLAND_DISPLAY "
               "are not set).\nStart it from a desktop session, or render projects without a display with "
               "tsw-render.\n",
               stderr);
    return 1;
  }
  const std::string programFolder = ExecutableFolder();
  std::future<EffectCatalogs> catalogs = PrepareBesideTheToolkit(programFolder);
  // The window system goes to the toolkit as an option of its own, so that
  // the programs started from here (the browser, the help) choose theirs.
  std::string platformOption = "-platform";
  std::string platforms = PreferredWindowPlatforms(WindowSystemNamesOfEnvironment());
  std::vector<char*> toolkitArguments(argv, argv + argc);
  if (!platforms.empty()) toolkitArguments.insert(toolkitArguments.begin() + 1, {platformOption.data(), platforms.data()});
  int toolkitArgumentCount = static_cast<int>(toolkitArguments.size());
  toolkitArguments.push_back(nullptr);
  QApplication app(toolkitArgumentCount, toolkitArguments.data());
  // Desktops match the windows to the installed entry by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.tandrel.Stripewright"));
  AccessibilityBridgeGuard accessibilityGuard;
  UseControlFont();
  // From here on a fatal failure shows the crash log instead of ending the
  // program silently; the handler goes last, after the windows, when this
  // function's objects are released.
  FatalErrorHandlerScope fatalErrorHandler;
  QtUserInteraction ui;

  EditorEnvironment env;
  env.ui = &ui;
  env.programFolder = programFolder;
  env.data = ChooseDataFolder(env.programFolder, PerUserConfigBase());
  SetKeyStoreLocations(DefaultKeyStoreLocations(env.data.DataFolder));
  const AppSettingsLoad settings = LoadAppSettings(env.data.DataFolder);
  ShowSettingsMessage(ui, settings.outcome);
  env.settings = settings.settings;
  env.recent = LoadRecentList(env.data.DataFolder);
  ChooserFolders chooserFolders(env.data.DataFolder, FirstChooserFolders());
  ui.setChooserFolders(&chooserFolders);
  env.catalogs = catalogs.get();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    env.fontDpi = static_cast<int>(std::lround(screen->logicalDotsPerInch()));

  MainWindow window(std::move(env));
  ui.setParent(&window);
  EditorEnvironment& e = window.environment();

  // Relative paths from here on (the help file, image paths in projects)
  // mean files in the program's folder.
  const std::string startFolder = QDir::currentPath().toStdString();
  if (!e.programFolder.empty() && !ChangeWorkingFolder(e.programFolder)) {
    // Staying where we were started is the only sensible fallback.
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  PrepareMainWindow(window, ProjectToOpenAtStart(QApplication::arguments().mid(1), startFolder), desktop);
  window.show();
  app.exec();

  // A minimised window has no position worth keeping. Where the compositor
  // places the windows the program never learns where it put the window:
  // the stored corner stays for a desktop that honours it.
  const QPoint corner = window.isMinimized() ? QPoint(-32000, -32000) : window.frameGeometry().topLeft();
  if (WindowsGoWherePlaced())
    SaveWindowPosition(e.settings, e.data.DataFolder, corner.x(), corner.y(), desktop.width(), desktop.height());
  return 0;
}

}  // namespace tsw
