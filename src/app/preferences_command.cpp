// Settings -> Preferences.
#include <filesystem>

#include "app/main_window.h"
#include "dialogs/preferences_dialog.h"
#include "system/registry.h"

namespace tsw {
namespace {

std::string ProgramPath() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

}  // namespace

void MainWindow::PreferencesCommand() {
  PreferencesContext context;
  context.mainWindow = this;
  context.ui = env_.ui;
  context.settings = &env_.settings;
  context.recent = &env_.recent;
  context.dataFolder = env_.data.DataFolder;
  context.programPath = ProgramPath();
  context.rebuildMenus = [this] { BuildMenuBar(); };
  context.registerFileType = RegisterFileType;
  context.unregisterFileType = UnregisterFileType;
  context.notifyAssociationsChanged = NotifyAssociationsChanged;
  RunPreferencesDialog(context);
}

}  // namespace tsw
