// Settings -> Preferences.
#include "app/main_window.h"
#include "dialogs/preferences_dialog.h"
#include "system/program_folder.h"
#include "system/registry.h"

namespace tsw {

// Passes pointers to the live settings and recent list, so a change made through the context
// reaches the environment without being copied back. Rebuilding the menus goes in as a callback,
// since BuildMenuBar belongs to the window.
void MainWindow::PreferencesCommand() {
  PreferencesContext context;
  context.mainWindow = this;
  context.ui = env().ui;
  context.settings = &env().settings;
  context.recent = &env().recent;
  context.dataFolder = env().data.DataFolder;
  context.programPath = ProgramPath();
  context.rebuildMenus = [this] { BuildMenuBar(); };
  context.registerFileType = RegisterFileType;
  context.unregisterFileType = UnregisterFileType;
  context.notifyAssociationsChanged = NotifyAssociationsChanged;
  RunPreferencesDialog(context);
}

}  // namespace tsw
