#pragma once

#include <QMainWindow>

#include <string>

#include "app/editor_controller.h"
#include "app/layer_drag.h"

class QAbstractSlider;
class QTabWidget;
class QTimer;

namespace tsw {

class AnimationPage;
class BackgroundPage;
class ExportWindow;
class GeneralPage;
class LayersPage;
class LayerDrag;
class MagnifierWindow;
class PreviewLabel;
class TemplateDataWindow;
class TextStyleWindow;

// The program's one window: it puts together the settings panel with its
// three pages, the preview, the menus and the controller that carries out
// the commands.
class MainWindow : public QMainWindow, private EditorView, private LayerDragTarget {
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
  void CopyUserbar() { controller_.copyUserbar(); }
  void ExportAnimation() { controller_.exportAnimation(); }
  void ClearRecentList() { controller_.clearRecentList(); }
  // A recent entry, counted from 1.
  void OpenRecentEntry(int position) { controller_.openRecentEntry(position); }
  void ExitCommand();
  void PreferencesCommand();
  void HelpCommand();
  void WebsiteCommand();
  void AboutCommand();
  // Opens the magnifier, or closes it when it is open.
  void ToggleMagnifier();
  // The same for the export window.
  void ToggleExportWindow();
  ExportWindow* exportWindow() const { return exportWindow_; }
  // Opens the text style window for the selected layer, or brings it to
  // the front.
  void OpenTextStyleWindow();
  TextStyleWindow* textStyleWindow() const { return textStyleWindow_; }
  // Centres the selected layer on the bar by what it draws: one step.
  void CentreSelectedLayer(bool horizontally);
  // Aligns the selected text, which keeps its place on the bar: one step.
  void AlignSelectedText(int align);
  // Opens the template data window, or brings it to the front.
  void OpenTemplateDataWindow();
  TemplateDataWindow* templateDataWindow() const { return templateDataWindow_; }

  // Copies the values that live in controls into the project, renders the
  // userbar and the preview, and shows the preview.
  void RenderUserbar() { controller_.render(); }
  void BuildMenuBar();

  bool quitConfirmed() const { return quitFlag_; }
  int renderCount() const { return controller_.renderCount(); }
  Project& project() { return controller_.project(); }
  const RenderTargets& renderTargets() const { return controller_.renderTargets(); }
  EditorEnvironment& environment() { return controller_.environment(); }
  const EditHistory& history() const { return controller_.history(); }
  // The frame of an animated userbar that the preview shows; 0 when still.
  int shownFrame() const { return shownFrame_; }

 protected:
  void closeEvent(class QCloseEvent* event) override;

 private:
  void RegisterShortcuts();
  // Plays an animated userbar in the preview and the magnifier, each frame
  // for its delay; shows the still one.
  void UpdatePlayer();
  void ShowFrame();
  void NextFrame();
  void ChooseShineColor();
  // The selected layer in the text style window, when it is made.
  void ShowTextStyle();
  // While the text style window is open, the limits of the selected text's
  // MaxWidth over the preview and the magnifier.
  void ShowFitLimits();
  // The preview and the magnifier show the project as the template data
  // window's selected row fills it in, or the project itself.
  void ShowTemplateRow();

  // The view the controller works through.
  void applyControlsTo(Project& project) override;
  void showProject(const Project& project, bool firstPage) override;
  void showRestored(const Project& project, bool layersChanged, std::optional<LayerId> select) override;
  std::optional<LayerId> selectedLayer() const override;
  bool editInProgress() const override;
  int typingSession() const override;
  void showTitle(const std::string& title) override;
  void showPreview(const Image& preview) override;
  void rebuildMenus() override { BuildMenuBar(); }

  // Placing layers with the mouse and the arrow keys, in the preview and in
  // the magnifier.
  std::optional<LayerId> layerAt(int x, int y) override { return controller_.layerAt(x, y); }
  void pickLayer(LayerId id) override;
  std::optional<Placement> selectedLayerPlacement() override;
  void moveSelectedLayer(int dx, int dy) override { OnMoveLayer(dx, dy); }
  void dragFinished() override { controller_.finishEdit(); }

  std::optional<TextLayerRecord> runTextLayerDialog(const TextLayer* layer) override;
  std::optional<ImageLayerRecord> runImageLayerDialog(const ImageLayer* layer) override;

  // The layer commands, shown in the layer list.
  void OnMoveLayer(int dx, int dy);
  void OnAddLayer();
  void OnEditLayer();
  void OnRemoveLayer();
  void OnReorderLayer(bool towardsTop);
  void OnDuplicateLayer();
  void OnSwitchLayerHidden();

  EditorEnvironment& env() { return controller_.environment(); }

  EditorController controller_;
  QTabWidget* settingsPanel_ = nullptr;
  GeneralPage* generalPage_ = nullptr;
  BackgroundPage* backgroundPage_ = nullptr;
  LayersPage* layersPage_ = nullptr;
  AnimationPage* animationPage_ = nullptr;
  QTimer* playTimer_ = nullptr;
  int shownFrame_ = 0;
  PreviewLabel* previewView_ = nullptr;
  LayerDrag* previewDrag_ = nullptr;
  MagnifierWindow* magnifier_ = nullptr;  // made when first opened
  ExportWindow* exportWindow_ = nullptr;  // made when first opened
  TextStyleWindow* textStyleWindow_ = nullptr;  // made when first opened
  TemplateDataWindow* templateDataWindow_ = nullptr;  // made when first opened
  LayerDrag* magnifierDrag_ = nullptr;
  QList<QAbstractSlider*> sliders_;  // every slider of the pages
  bool quitFlag_ = false;
  int typingSession_ = 1;  // counts the focus changes
};

}  // namespace tsw
