#pragma once

#include <QByteArray>
#include <QCoreApplication>

#include <functional>
#include <optional>
#include <string>

#include "app/edit_history.h"
#include "dialogs/image_layer_dialog.h"
#include "dialogs/text_layer_dialog.h"
#include "model/effects.h"
#include "model/project.h"
#include "render/animation_fit.h"
#include "render/animation_frames.h"
#include "render/export_files.h"
#include "render/compositor.h"
#include "render/layer_hit_map.h"
#include "render/layer_ink_box.h"
#include "storage/app_settings.h"
#include "system/program_launch.h"
#include "ui/user_interaction.h"

namespace tsw {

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

// What the commands need from the window that shows the project.
class EditorView {
 public:
  virtual ~EditorView() = default;
  // The values that live in the controls into the project.
  virtual void applyControlsTo(Project& project) = 0;
  // The project's values into the controls, without running the handlers
  // that would copy them back; with `firstPage`, the first page comes to
  // the front before.
  virtual void showProject(const Project& project, bool firstPage) = 0;
  // The same after an undo or a redo: the layer page is shown again only
  // when the layers changed, with the layer `select` selected when it
  // exists; otherwise it keeps its selection and the values typed for the
  // next new layer.
  virtual void showRestored(const Project& project, bool layersChanged, std::optional<LayerId> select) = 0;
  virtual std::optional<LayerId> selectedLayer() const = 0;
  // Whether the user is in the middle of one edit made of many changes, such
  // as dragging a slider or a layer: it becomes one step of the history
  // once it ends.
  virtual bool editInProgress() const = 0;
  // While the user types into one text or number field, the same number
  // (not 0): the edits it makes become one step. 0 otherwise.
  virtual int typingSession() const = 0;
  virtual void showTitle(const std::string& title) = 0;
  virtual void showPreview(const Image& preview) = 0;
  // The menus again, after the recent list changed.
  virtual void rebuildMenus() = 0;
  // The layer dialogs, for a new layer (null) or to edit the given one;
  // none when cancelled.
  virtual std::optional<TextLayerRecord> runTextLayerDialog(const TextLayer* layer) = 0;
  virtual std::optional<ImageLayerRecord> runImageLayerDialog(const ImageLayer* layer) = 0;
};

// The editor's state and the commands that change it: the project, the
// catalogs and the render targets. It holds no controls; questions and
// choosers go through the user interaction service, and what the user sees
// through the view.
class EditorController {
  Q_DECLARE_TR_FUNCTIONS(tsw::EditorController)

 public:
  EditorController(EditorEnvironment environment, EditorView& view);

  Project& project() { return project_; }
  const RenderTargets& renderTargets() const { return targets_; }
  EditorEnvironment& environment() { return env_; }
  UserInteraction& ui() { return *env_.ui; }
  int renderCount() const { return renderCount_; }

  // Copies the values that live in controls into the project, renders the
  // userbar and the preview, shows the preview, and records the edit in the
  // history unless one is still in progress.
  void render();

  // The history: an edit that ended, undo and redo. New and Open start the
  // history afresh; saving leaves it.
  void finishEdit();
  void undo();
  void redo();
  const EditHistory& history() const { return history_; }

  // File commands.
  void resetProject(bool askFirst);
  // Empty path: ask the question and show the chooser first.
  void openProject(const std::string& path);
  // Empty path: ask for one (Save project As).
  void saveProject(const std::string& path);
  void saveProjectCommand();
  void exportUserbar();
  // The userbar, as Save userbar writes it in PNG, onto the clipboard; an
  // animated one also as Save animated userbar writes it in GIF.
  void copyUserbar();
  void clearRecentList();
  // A recent entry, counted from 1.
  void openRecentEntry(int position);

  // The effects and the border.
  void chooseEffectColor(EffectKind kind);
  void flipEffect(EffectKind kind, bool vertical);
  void chooseBorderColor();

  // The selected layer's values; `id` is none without a selection, and an
  // id the project does not have changes nothing.
  void setLayerTransparency(std::optional<LayerId> id, int value);
  void setLayerScale(std::optional<LayerId> id, int value);
  void setLayerPosition(std::optional<LayerId> id, bool x, int value);
  // Moves the layer by (dx, dy) without rendering; the moved layer, or null.
  const LayerBase* moveLayer(std::optional<LayerId> id, int dx, int dy);

  // The text style window's commands. A style or colour for a layer that is
  // not a text changes nothing; each change renders and is one step.
  void setTextStyle(std::optional<LayerId> id, const TextStyle& style);
  // Asks for the outline's or the shadow's colour.
  void chooseTextStyleColor(std::optional<LayerId> id, bool shadow);
  // The box of what the layer draws (LayerInkBox); none without such a layer.
  std::optional<InkBox> layerInkBox(std::optional<LayerId> id) const;
  // Moves the layer so that what it draws sits in the middle of the bar,
  // left to right or top to bottom, without rendering; the moved layer, or
  // null. A layer that draws nothing stays. A text that holds fields is
  // centred left to right on PosX instead (Align centre, PosX at the bar's
  // middle), so that it sits in the middle whatever each bar of a batch
  // puts in.
  const LayerBase* centreLayer(std::optional<LayerId> id, bool horizontally);
  // Gives the text the alignment `align` (kAlignLeft, kAlignCentre or
  // kAlignRight) and moves its PosX to the matching point of what it draws
  // now (the left edge, the middle, just past the right edge), so that it
  // stays where it is on the bar; without rendering. The layer, or null when
  // it is no text or already so aligned.
  const LayerBase* alignText(std::optional<LayerId> id, int align);
  // Switches fitting on, at the width the text draws now (the bar's when it
  // draws nothing), or off; renders.
  void switchTextFit(std::optional<LayerId> id, bool on);
  // The width a text with fitting switched on fits within, 1 .. kMaxFitWidth;
  // renders. A text without fitting is left alone.
  void setTextMaxWidth(std::optional<LayerId> id, int width);

  // The layer commands. None of them renders: the caller shows the change in
  // the layer list first, whose rows are the stacking order.
  struct NewLayer {
    std::string name;  // project text
    bool text = true;
    int transparency = 0;
    int scale = 100;
  };
  // Needs a name; runs the kind's dialog and adds the layer it describes,
  // with a fresh id, at 5, 3. The new layer, or null when refused or
  // cancelled.
  const LayerBase* addLayer(const NewLayer& values);
  // Runs the layer's dialog and takes its fields; false when there is no
  // such layer or the dialog was cancelled.
  bool editLayer(std::optional<LayerId> id);
  // Asks first; false when there is no such layer or the answer was No.
  bool removeLayer(std::optional<LayerId> id);
  // A copy of the layer named "NAME copy", with a fresh id, right after it
  // in the stacking order; its font or pictures are shared, not loaded
  // again. The copy, or null when there is no such layer.
  const LayerBase* duplicateLayer(std::optional<LayerId> id);
  // Hides a shown layer, shows a hidden one. The layer, or null when there
  // is no such layer.
  const LayerBase* switchLayerHidden(std::optional<LayerId> id);
  // The topmost layer that paints the bar pixel (x, y) in the last render,
  // on the frame the preview shows.
  std::optional<LayerId> layerAt(int x, int y);

  // Animation. How many frames the userbar has (1 when it is still), and
  // frame `frame` of the last render: the userbar and the preview. Each is
  // rendered when first asked for after a change, then kept.
  int frameCount() const;
  const Image& frameUserbar(int frame);
  const Image& framePreview(int frame);
  // The frame the preview shows, for finding layers under the pointer.
  void setShownFrame(int frame) { shownFrame_ = frame; }
  void setLayerMotion(std::optional<LayerId> id, const LayerMotion& motion);

  // What the preview and the magnifier show may be the project as something
  // fills it in (a row of template data), while the project keeps its own
  // fields: `fill` makes that from the project again after every render;
  // when it makes nothing, the project itself shows. Null shows the project
  // itself again. Nothing else sees the filled project.
  using PreviewFill = std::function<std::optional<Project>(const Project&)>;
  void setPreviewFill(PreviewFill fill);
  // Frame `frame` as the preview and the magnifier show it: of the filled
  // project while there is one, else frameUserbar and framePreview.
  const Image& shownUserbar(int frame);
  const Image& shownPreview(int frame);
  // Asks for a file and writes the animation as GIF or APNG.
  void exportAnimation();

  // The export window's commands. What every file is made of, from the
  // frames of the last render.
  ExportSource exportSource();
  // Asks where and writes `bytes`, a file of that kind.
  void saveExportFile(ExportKind kind, const QByteArray& bytes);
  void copyExportFile(ExportKind kind, const QByteArray& bytes);
  // Fits the animated GIF under `budget` bytes as one step of the history,
  // and says what changed.
  FitResult fitAnimation(std::size_t budget);

 private:
  LayerBase* Layer(std::optional<LayerId> id);
  bool ConfirmOpen();
  void ApplyOpenedProject(Project opened);
  const Project& Restore(const ProjectChange& change, ChangeDirection direction);

  EditorEnvironment env_;
  EditorView& view_;
  Project project_;
  RenderTargets targets_;
  int renderCount_ = 0;
  EditHistory history_;
  bool restoring_ = false;
  LayerHitMap hitMap_;
  int hitMapRender_ = -1;  // the render the hit map was made for
  int hitMapFrame_ = 0;    // and the frame
  int hitMapFill_ = 0;     // and the fill
  int shownFrame_ = 0;
  // Frames after the first, as the last render left the project; a frame
  // not rendered yet has an empty userbar.
  struct RenderedFrame {
    Image userbar, preview;
  };
  std::vector<RenderedFrame> frames_;
  int framesRender_ = -1;
  const RenderedFrame* Frame(int frame);
  // The frames of the filled project, made when first asked for after a
  // render or a new fill; none when nothing is filled in.
  PreviewFill fill_;
  std::optional<Project> filled_;
  std::vector<RenderedFrame> filledFrames_;
  int filledRender_ = -1;
  int fillCount_ = 0;  // counts the fills set
  const RenderedFrame* FilledFrame(int frame);
};

}  // namespace tsw
