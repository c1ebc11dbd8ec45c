#pragma once

#include <QMainWindow>
#include <QString>

#include <array>
#include <string>

#include "app/user_interaction.h"
#include "model/project.h"
#include "render/compositor.h"
#include "render/effects.h"
#include "storage/app_settings.h"
#include "system/program_launch.h"

class QLabel;
class QTabWidget;

namespace tsw {

class BackgroundPage;
class GeneralPage;
class LayersPage;

// What the editor works with for the whole run, prepared at start-up.
struct EditorEnvironment {
  std::string programFolder;  // ends in "/"
  DataFolderChoice data;
  AppSettings settings;
  RecentList recent;
  EffectCatalogs catalogs;
  int fontDpi = 96;
  UserInteraction* ui = nullptr;
  // How the Help menu and the About window start the browser and the help.
  ProgramStarter start = StartProgram;
};

// The program's one window: the settings panel with its three pages, the
// preview, the menus and every command.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(EditorEnvironment environment, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Commands.
  void ResetProject(bool askFirst);
  // Empty path: ask the question and show the chooser first.
  void OpenProject(const std::string& path);
  // Empty path: ask for one (Save project As).
  void SaveProject(const std::string& path);
  void SaveProjectCommand();
  void ExportUserbar();
  void ClearRecentList();
  // A recent entry, counted from 1.
  void OpenRecentEntry(int position);
  void ExitCommand();
  void PreferencesCommand();
  void HelpCommand();
  void WebsiteCommand();
  void AboutCommand();

  // Copies the values that live in controls into the project, renders the
  // userbar and the preview, and shows the preview.
  void RenderUserbar();
  void BuildMenuBar();

  bool quitConfirmed() const { return quitFlag_; }
  int renderCount() const { return renderCount_; }
  Project& project() { return project_; }
  const RenderTargets& renderTargets() const { return targets_; }
  EditorEnvironment& environment() { return env_; }

 protected:
  void closeEvent(class QCloseEvent* event) override;

 private:
  void RegisterShortcuts();

  // Values written by the program into the controls, without running the
  // handlers that would copy them back.
  void ShowProjectInControls();
  // The other way round: the values that live in controls into the project.
  void SyncControlsToProject();

  // Handlers.
  void OnEffectColor(EffectKind kind);
  void OnEffectFlip(EffectKind kind, bool vertical);
  void OnBorderColor();

  // Layer list operations.
  LayerRef SelectedLayer();
  void OnLayerTransparency(int value);
  void OnLayerScale(int value);
  void OnMoveLayer(int dx, int dy);
  void OnLayerPosition(bool x, int value);
  void OnAddLayer();
  void OnEditLayer();
  void OnRemoveLayer();
  void OnReorderLayer(bool towardsTop);

  bool ConfirmOpen();
  void ApplyOpenedProject(Project opened);

  QTabWidget* settingsPanel_ = nullptr;
  GeneralPage* generalPage_ = nullptr;
  BackgroundPage* backgroundPage_ = nullptr;
  LayersPage* layersPage_ = nullptr;
  QLabel* previewView_ = nullptr;
  EditorEnvironment env_;
  Project project_;
  RenderTargets targets_;
  bool quitFlag_ = false;
  int renderCount_ = 0;
};

}  // namespace tsw
