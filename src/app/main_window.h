#pragma once

#include <QMainWindow>

#include <string>

#include "app/editor_controller.h"

class QLabel;
class QTabWidget;

namespace tsw {

class BackgroundPage;
class GeneralPage;
class LayersPage;

// The program's one window: it puts together the settings panel with its
// three pages, the preview, the menus and the controller that carries out
// the commands.
class MainWindow : public QMainWindow, private EditorView {
  Q_OBJECT

 public:
  explicit MainWindow(EditorEnvironment environment, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Commands.
  void ResetProject(bool askFirst) { controller_.resetProject(askFirst); }
  // Empty path: ask the question and show the chooser first.
  void OpenProject(const std::string& path) { controller_.openProject(path); }
  // Empty path: ask for one (Save project As).
  void SaveProject(const std::string& path) { controller_.saveProject(path); }
  void SaveProjectCommand() { controller_.saveProjectCommand(); }
  void ExportUserbar() { controller_.exportUserbar(); }
  void ClearRecentList() { controller_.clearRecentList(); }
  // A recent entry, counted from 1.
  void OpenRecentEntry(int position) { controller_.openRecentEntry(position); }
  void ExitCommand();
  void PreferencesCommand();
  void HelpCommand();
  void WebsiteCommand();
  void AboutCommand();

  // Copies the values that live in controls into the project, renders the
  // userbar and the preview, and shows the preview.
  void RenderUserbar() { controller_.render(); }
  void BuildMenuBar();

  bool quitConfirmed() const { return quitFlag_; }
  int renderCount() const { return controller_.renderCount(); }
  Project& project() { return controller_.project(); }
  const RenderTargets& renderTargets() const { return controller_.renderTargets(); }
  EditorEnvironment& environment() { return controller_.environment(); }

 protected:
  void closeEvent(class QCloseEvent* event) override;

 private:
  void RegisterShortcuts();

  // The view the controller works through.
  void applyControlsTo(Project& project) override;
  void showProject(const Project& project, bool firstPage) override;
  void showTitle(const std::string& title) override;
  void showPreview(const Image& preview) override;
  void rebuildMenus() override { BuildMenuBar(); }

  // The layer commands, which run the layer dialogs.
  LayerRef SelectedLayer();
  void OnMoveLayer(int dx, int dy);
  void OnAddLayer();
  void OnEditLayer();
  void OnRemoveLayer();
  void OnReorderLayer(bool towardsTop);

  EditorEnvironment& env() { return controller_.environment(); }

  EditorController controller_;
  QTabWidget* settingsPanel_ = nullptr;
  GeneralPage* generalPage_ = nullptr;
  BackgroundPage* backgroundPage_ = nullptr;
  LayersPage* layersPage_ = nullptr;
  QLabel* previewView_ = nullptr;
  bool quitFlag_ = false;
};

}  // namespace tsw
