/*
 * Builds the main window and connects its pages, preview and tool windows with the controller,
 * which holds the project. A user's change travels from a page's signal to a controller call,
 * mostly followed by render; showPreview then brings a new picture to the player, the preview and
 * the open tool windows. The layer page's selected row decides which layer nearly every command is
 * for. Tool windows are made on first use, so their pointers stay null until then. The frame on
 * show and the typing session number are kept here.
 */
#include "app/main_window.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/animation_page.h"
#include "app/background_page.h"
#include "app/export_window.h"
#include "app/fit_limits.h"
#include "app/general_page.h"
#include "app/layers_page.h"
#include "app/magnifier_window.h"
#include "app/preview_label.h"
#include "app/template_data_window.h"
#include "app/text_style_window.h"
#include "dialogs/image_layer_dialog.h"
#include "dialogs/text_layer_dialog.h"
#include "storage/project_file.h"
#include "ui/icon_set.h"
#include "ui/image_convert.h"
#include "ui/text_convert.h"

namespace tsw {
namespace {

// The settings panel and the preview frame are 405 wide with 5 at each side, which makes 415. The
// preview frame ends at 374 + 37 = 411, which leaves 24 of the height for the menu bar.
constexpr int kClientWidth = 415;
constexpr int kClientHeight = 435;

}  // namespace

// The controller is handed this window before any widget exists. It may therefore not be asked for
// anything that shows a project until the pages, the preview and the timer below are made.
MainWindow::MainWindow(EditorEnvironment environment, QWidget* parent)
    : QMainWindow(parent), controller_(std::move(environment), *this) {
  setWindowTitle(Ui(ProgramTitle()));
  setWindowIcon(ApplicationIcon());
  // Fixed size: no maximise box, no sizing border.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  auto* central = new QWidget(this);
  setCentralWidget(central);

  settingsPanel_ = new QTabWidget(central);
  settingsPanel_->setObjectName("SettingsPanel");
  settingsPanel_->setGeometry(5, 5, 405, 365);
  generalPage_ = new GeneralPage(env().catalogs);
  connect(generalPage_, &GeneralPage::changed, this, [this] { controller_.render(); });
  connect(generalPage_, &GeneralPage::colorClicked, this,
          [this](EffectKind kind) { controller_.chooseEffectColor(kind); });
  connect(generalPage_, &GeneralPage::flipClicked, this,
          [this](EffectKind kind, bool vertical) { controller_.flipEffect(kind, vertical); });
  connect(generalPage_, &GeneralPage::borderColorClicked, this, [this] { controller_.chooseBorderColor(); });
  settingsPanel_->addTab(generalPage_, IconSet(kIconTabGeneral), tr("General"));
  backgroundPage_ = new BackgroundPage;
  connect(backgroundPage_, &BackgroundPage::changed, this, [this] { controller_.render(); });
  settingsPanel_->addTab(backgroundPage_, IconSet(kIconTabBackground), tr("Background"));
  layersPage_ = new LayersPage;
  // Two handlers hang on selectionChanged, and Qt runs them in the order of connection: this one
  // fills the layer controls and the text style window, the one further down passes the choice on
  // to the animation page.
  connect(layersPage_, &LayersPage::selectionChanged, this, [this] {
    layersPage_->showSelection(controller_.project());
    ShowTextStyle();
  });
  // The page reports the value only. The window adds the layer it is meant for, which is none when
  // no row is selected.
  connect(layersPage_, &LayersPage::transparencyChanged, this,
          [this](int value) { controller_.setLayerTransparency(layersPage_->selectedLayer(), value); });
  connect(layersPage_, &LayersPage::scaleChanged, this,
          [this](int value) { controller_.setLayerScale(layersPage_->selectedLayer(), value); });
  connect(layersPage_, &LayersPage::moveClicked, this, [this](int dx, int dy) { OnMoveLayer(dx, dy); });
  connect(layersPage_, &LayersPage::positionChanged, this,
          [this](bool x, int value) { controller_.setLayerPosition(layersPage_->selectedLayer(), x, value); });
  connect(layersPage_, &LayersPage::addClicked, this, [this] { OnAddLayer(); });
  connect(layersPage_, &LayersPage::editClicked, this, [this] { OnEditLayer(); });
  connect(layersPage_, &LayersPage::removeClicked, this, [this] { OnRemoveLayer(); });
  connect(layersPage_, &LayersPage::reorderClicked, this, [this](bool towardsTop) { OnReorderLayer(towardsTop); });
  connect(layersPage_, &LayersPage::textStyleClicked, this, [this] { OpenTextStyleWindow(); });
  connect(layersPage_, &LayersPage::centreClicked, this,
          [this](bool horizontally) { CentreSelectedLayer(horizontally); });
  connect(layersPage_, &LayersPage::duplicateClicked, this, [this] { OnDuplicateLayer(); });
  connect(layersPage_, &LayersPage::hideClicked, this, [this] { OnSwitchLayerHidden(); });
  settingsPanel_->addTab(layersPage_, IconSet(kIconLayers), tr("Layers"));
  animationPage_ = new AnimationPage;
  connect(animationPage_, &AnimationPage::changed, this, [this] { controller_.render(); });
  connect(animationPage_, &AnimationPage::shineColorClicked, this, [this] { ChooseShineColor(); });
  connect(animationPage_, &AnimationPage::motionChanged, this,
          [this](LayerId id, LayerMotion motion) { controller_.setLayerMotion(id, motion); });
  // One layer is chosen on both pages.
  connect(animationPage_, &AnimationPage::layerChosen, this, [this](LayerId id) { layersPage_->selectLayer(id); });
  // A choice made on the animation page comes back here as well: selectLayer emits
  // selectionChanged, which calls chooseLayer with the same id.
  connect(layersPage_, &LayersPage::selectionChanged, this, [this] {
    if (const auto id = layersPage_->selectedLayer()) animationPage_->chooseLayer(controller_.project(), *id);
  });
  settingsPanel_->addTab(animationPage_, IconSet(kIconTabAnimation), tr("Animation"));
  // The layers may have changed on the layer page meanwhile.
  connect(settingsPanel_, &QTabWidget::currentChanged, this, [this] {
    // The page is filled when it comes to the front, so layer commands need not keep it up to date
    // while it is covered.
    if (settingsPanel_->currentWidget() == animationPage_)
      animationPage_->show(controller_.project(), layersPage_->selectedLayer());
  });
  playTimer_ = new QTimer(this);
  playTimer_->setObjectName("PreviewPlayer");
  connect(playTimer_, &QTimer::timeout, this, [this] { NextFrame(); });

  auto* previewFrame = new QFrame(central);
  previewFrame->setObjectName("PreviewFrame");
  previewFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  previewFrame->setLineWidth(1);
  previewFrame->setGeometry(5, 374, 405, 37);
  previewView_ = new PreviewLabel(central);
  previewView_->setObjectName("PreviewView");
  previewView_->setGeometry(7, 375, 401, 35);
  previewView_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The drag works in userbar pixels. The preview picture has the bar at an offset, which is
  // subtracted, so the bar's top left pixel becomes 0,0.
  previewDrag_ = new LayerDrag(
      previewView_,
      [this](QPointF point) {
        return previewView_->picturePixelAt(point) - QPoint(kPreviewUserbarX, kPreviewUserbarY);
      },
      *this);

  // A slider dragged from one value to another is one edit, and so is a
  // value typed into one field while it keeps the focus.
  sliders_ = central->findChildren<QAbstractSlider*>();
  // The search above runs after the last page was added, because addTab is what puts a page under
  // `central`. Scroll bars are QAbstractSliders too and are found along with the others. The text
  // style window is made later and reports its slider releases by itself.
  for (QAbstractSlider* slider : sliders_)
    connect(slider, &QAbstractSlider::sliderReleased, this, [this] { controller_.finishEdit(); });
  // Any move of the focus starts a new session, so what is typed after it is not joined to the
  // edit before.
  connect(qApp, &QApplication::focusChanged, this, [this] { ++typingSession_; });

  BuildMenuBar();
  // Needs everything made above: showProject and showPreview use the pages, the preview and the
  // timer without checking for null.
  controller_.resetProject(false);
  RegisterShortcuts();
  // The menu bar takes its height from the client area, which stays 415 x 435.
  setFixedSize(kClientWidth, kClientHeight);
}

MainWindow::~MainWindow() {
  // The controls and the magnifier go after the controller, when the widget
  // part of the window is taken down: nothing they or the application signal
  // meanwhile (a focus change, a selection emptied) may reach the window.
  disconnect(qApp, nullptr, this, nullptr);
  // The lambdas were connected with this window as their context, so this removes them too. Tool
  // windows are children as well and are covered by the search.
  for (QObject* child : findChildren<QObject*>()) disconnect(child, nullptr, this, nullptr);
}

// Collects what the pages hold. The layer page adds only the stacking order, as its other values
// reach the controller through signals.
void MainWindow::applyControlsTo(Project& project) {
  generalPage_->applyTo(project);
  backgroundPage_->applyTo(project);
  layersPage_->applyTo(project);
  animationPage_->applyTo(project);
}

// The layer page has to come before the animation page, which is given the layer that is selected
// there by then.
void MainWindow::showProject(const Project& project, bool firstPage) {
  if (firstPage) settingsPanel_->setCurrentIndex(0);
  generalPage_->show(project);
  backgroundPage_->show(project);
  layersPage_->show(project);
  animationPage_->show(project, layersPage_->selectedLayer());
}

void MainWindow::showRestored(const Project& project, bool layersChanged, std::optional<LayerId> select) {
  generalPage_->show(project);
  backgroundPage_->show(project);
  // Filling the list anew would lose its scroll position, so it is spared when the layers stayed
  // as they were.
  if (layersChanged) layersPage_->show(project, select);
  animationPage_->show(project, layersPage_->selectedLayer());
}

std::optional<LayerId> MainWindow::selectedLayer() const { return layersPage_->selectedLayer(); }

// True while the mouse holds a layer or any slider. The magnifier's drag and the text style window
// may not have been made yet, hence the checks for null.
bool MainWindow::editInProgress() const {
  if (previewDrag_->dragging() || (magnifierDrag_ != nullptr && magnifierDrag_->dragging())) return true;
  if (textStyleWindow_ != nullptr && textStyleWindow_->sliderDown()) return true;
  return std::any_of(sliders_.begin(), sliders_.end(), [](const QAbstractSlider* s) { return s->isSliderDown(); });
}

// Gives the number of the current session while a field of this window has the focus, and 0
// otherwise. Edits with the same number other than 0 come from one stay in a field; commands that
// must stand as their own step raise the number first.
int MainWindow::typingSession() const {
  const QWidget* focus = QApplication::focusWidget();
  // A tool window is a window of its own, so typing there does not count here.
  if (focus == nullptr || focus->window() != this) return 0;
  // A spin box has the focus itself and not the line edit inside it, so both kinds are tested.
  const bool field = qobject_cast<const QLineEdit*>(focus) != nullptr || qobject_cast<const QAbstractSpinBox*>(focus);
  return field ? typingSession_ : 0;
}

void MainWindow::pickLayer(LayerId id) {
  // On the animation page the layer is chosen there, for its motion.
  if (settingsPanel_->currentWidget() != animationPage_) settingsPanel_->setCurrentWidget(layersPage_);
  // Emits selectionChanged, which also brings the layer to the animation page.
  layersPage_->selectLayer(id);
}

// Gives the layer's position and its ink box measured from that position. For a layer at 10,4 with
// ink starting at 13,6 the box starts at 3,2, and so it stays valid while the layer is dragged.
std::optional<LayerDragTarget::Placement> MainWindow::selectedLayerPlacement() {
  const std::optional<LayerId> id = layersPage_->selectedLayer();
  const ConstLayerRef layer = id ? FindLayer(std::as_const(controller_.project()), *id) : ConstLayerRef{};
  if (!layer) return std::nullopt;
  const LayerPosition at{layer.base()->PosX, layer.base()->PosY};
  InkBox ink = controller_.layerInkBox(id).value_or(InkBox{});
  ink.x -= at.x;
  ink.y -= at.y;
  return Placement{at, ink};
}

// Makes the window on first use, then opens or closes it.
void MainWindow::ToggleMagnifier() {
  if (magnifier_ == nullptr) {
    magnifier_ = new MagnifierWindow(this);
    // The window's keys work there too: undo, redo, F2 to close it again.
    magnifier_->addActions(actions());
    magnifierDrag_ = new LayerDrag(magnifier_->view(), &MagnifierView::barPixelAt, *this);
    // A new view knows no limits yet, and the text style window may already be open.
    ShowFitLimits();
  }
  if (magnifier_->isVisible()) {
    magnifier_->close();
    return;
  }
  // ShowFrame passes over a closed magnifier, so its picture may be old and is renewed before it
  // opens.
  magnifier_->showUserbar(controller_.shownUserbar(shownFrame_));
  magnifier_->open();
}

// The export window gets a function and not a project: it asks for the source when it needs one
// and so sees the state of that moment. It sends finished bytes back, and the controller saves or
// copies them.
void MainWindow::ToggleExportWindow() {
  if (exportWindow_ == nullptr) {
    exportWindow_ = new ExportWindow(this, [this] { return controller_.exportSource(); }, env().data.DataFolder);
    exportWindow_->addActions(actions());
    connect(exportWindow_, &ExportWindow::saveClicked, this,
            [this](ExportKind kind, const QByteArray& bytes) { controller_.saveExportFile(kind, bytes); });
    connect(exportWindow_, &ExportWindow::copyClicked, this,
            [this](ExportKind kind, const QByteArray& bytes) { controller_.copyExportFile(kind, bytes); });
    connect(exportWindow_, &ExportWindow::fitClicked, this,
            [this](std::size_t budget) { controller_.fitAnimation(budget); });
  }
  if (exportWindow_->isVisible()) {
    exportWindow_->close();
    return;
  }
  exportWindow_->open();
}

// Unlike the magnifier and the export window, this one does not close on a second call.
void MainWindow::OpenTextStyleWindow() {
  if (textStyleWindow_ == nullptr) {
    textStyleWindow_ = new TextStyleWindow(this);
    // The window's keys work there too: undo, redo, F2, F3.
    textStyleWindow_->addActions(actions());
    // Each change is a step of its own, also while the focus stays in a
    // field of the main window.
    connect(textStyleWindow_, &TextStyleWindow::styleChanged, this, [this](const TextStyle& style) {
      ++typingSession_;
      controller_.setTextStyle(layersPage_->selectedLayer(), style);
    });
    connect(textStyleWindow_, &TextStyleWindow::colorClicked, this, [this](bool shadow) {
      ++typingSession_;
      controller_.chooseTextStyleColor(layersPage_->selectedLayer(), shadow);
    });
    connect(textStyleWindow_, &TextStyleWindow::sliderReleased, this, [this] { controller_.finishEdit(); });
    connect(textStyleWindow_, &TextStyleWindow::centreClicked, this,
            [this](bool horizontally) { CentreSelectedLayer(horizontally); });
    connect(textStyleWindow_, &TextStyleWindow::alignClicked, this, [this](int align) { AlignSelectedText(align); });
    connect(textStyleWindow_, &TextStyleWindow::fitSwitched, this, [this](bool on) {
      ++typingSession_;
      controller_.switchTextFit(layersPage_->selectedLayer(), on);
    });
    // This signal names its own layer, so the width goes to that one even if another row is
    // selected by now.
    connect(textStyleWindow_, &TextStyleWindow::fitWidthChanged, this, [this](LayerId id, int width) {
      ++typingSession_;
      controller_.setTextMaxWidth(id, width);
    });
    // The limits are drawn only while the window is visible, so opening and closing it has to
    // redraw them.
    connect(textStyleWindow_, &TextStyleWindow::visibilityChanged, this, [this] { ShowFitLimits(); });
  }
  // The window is filled before it opens, so that it does not appear with the values of an earlier
  // layer.
  ShowTextStyle();
  textStyleWindow_->open();
}

// Called on each new selection and each new preview. A layer that is not there is passed on as an
// empty reference.
void MainWindow::ShowTextStyle() {
  if (textStyleWindow_ == nullptr) return;
  const std::optional<LayerId> id = layersPage_->selectedLayer();
  textStyleWindow_->showLayer(id ? FindLayer(std::as_const(controller_.project()), *id) : ConstLayerRef{});
  ShowFitLimits();
}

// Collects the limits of the selected text layer and gives them to both views. When the text style
// window is closed, no row is selected or the layer is an image, the list stays empty, which wipes
// the lines drawn before.
void MainWindow::ShowFitLimits() {
  std::vector<FitLimit> limits;
  if (textStyleWindow_ != nullptr && textStyleWindow_->isVisible())
    if (const std::optional<LayerId> id = layersPage_->selectedLayer())
      if (const TextLayer* text = FindLayer(std::as_const(controller_.project()), *id).text) limits = FitLimits(*text);
  // The magnifier gets its copy in bar columns. This has to happen before the loop below shifts
  // the same list for the preview.
  if (magnifier_ != nullptr) magnifier_->view()->setFitLimits(limits);
  // The preview shows the bar at an offset.
  for (FitLimit& limit : limits) limit.column += kPreviewUserbarX;
  previewView_->setFitLimits(std::move(limits), kPreviewUserbarY, kUserbarHeight);
}

void MainWindow::OpenTemplateDataWindow() {
  if (templateDataWindow_ == nullptr) {
    // The batch source is put together at each call, from the project as it is then.
    templateDataWindow_ = new TemplateDataWindow(this, *env().ui, env().data.DataFolder, [this] {
      return BatchSource{WithOwnFonts(controller_.project()), env().catalogs};
    });
    // The window's keys work there too: undo, redo, F2, F3.
    templateDataWindow_->addActions(actions());
    connect(templateDataWindow_, &TemplateDataWindow::rowChanged, this, [this] { ShowTemplateRow(); });
  }
  templateDataWindow_->open();
}

// Sets or removes the fill according to the chosen row and then redraws the frame on show. Without
// a row the null fill replaces the last one, which would otherwise stay in force.
void MainWindow::ShowTemplateRow() {
  if (templateDataWindow_ != nullptr && templateDataWindow_->selectedRow()) {
    TemplateDataWindow* window = templateDataWindow_;
    controller_.setPreviewFill([window](const Project& project) { return window->filledProject(project); });
  } else {
    controller_.setPreviewFill(nullptr);
  }
  ShowFrame();
}

// The controller returns null when there is no layer to show as moved; then neither the fields nor
// the picture are touched.
void MainWindow::CentreSelectedLayer(bool horizontally) {
  ++typingSession_;  // a step of its own, also while a field has the focus
  if (const LayerBase* layer = controller_.centreLayer(layersPage_->selectedLayer(), horizontally)) {
    // showPosition writes with the signals blocked, so the new position does not come back as an
    // edit by the user.
    layersPage_->showPosition(*layer);
    controller_.render();
  }
}

void MainWindow::AlignSelectedText(int align) {
  // Begins a new step, as for centring.
  ++typingSession_;
  if (const LayerBase* layer = controller_.alignText(layersPage_->selectedLayer(), align)) {
    layersPage_->showPosition(*layer);
    controller_.render();
  }
}

void MainWindow::showTitle(const std::string& title) { setWindowTitle(Ui(title)); }

// The picture passed in is not used: ShowFrame fetches the one for the current frame. UpdatePlayer
// has to come first, as it brings shownFrame_ back into range.
void MainWindow::showPreview(const Image&) {
  UpdatePlayer();
  ShowFrame();
  if (exportWindow_ != nullptr) exportWindow_->projectChanged();
  ShowTextStyle();
}

// Matches timer and frame number to the animation. When an animation shrinks from 12 frames to 8
// while frame 11 is on show, it goes on from frame 0.
void MainWindow::UpdatePlayer() {
  const int frames = controller_.frameCount();
  if (frames <= 1) {
    playTimer_->stop();
    shownFrame_ = 0;
  } else {
    // Edits keep the frame and the pace: the timer starts over only when
    // the delay itself changed.
    if (shownFrame_ >= frames) shownFrame_ = 0;
    const int delay = controller_.project().Animation.FrameDelay;
    // setInterval on a running timer starts its wait again. Called for every edit, it could hold
    // the animation still for as long as a slider is dragged.
    if (playTimer_->interval() != delay) playTimer_->setInterval(delay);
    if (!playTimer_->isActive()) playTimer_->start();
  }
  controller_.setShownFrame(shownFrame_);
}

// Draws the frame on show without changing which one it is. A closed magnifier costs nothing here.
void MainWindow::ShowFrame() {
  previewView_->setPixmap(QPixmap::fromImage(ToOpaqueQImage(controller_.shownPreview(shownFrame_))));
  if (magnifier_ != nullptr && magnifier_->isVisible()) magnifier_->showUserbar(controller_.shownUserbar(shownFrame_));
}

void MainWindow::NextFrame() {
  const int frames = controller_.frameCount();
  // Wraps at the end: of 8 frames, 7 is followed by 0. With one frame or none it stays at 0, which
  // also keeps the modulo from dividing by zero.
  shownFrame_ = frames > 1 ? (shownFrame_ + 1) % frames : 0;
  // The controller learns the number also when nothing is drawn, so the count goes on while the
  // window is minimised.
  controller_.setShownFrame(shownFrame_);
  // Nobody sees a minimised window: its frames wait.
  if (isMinimized() || !isVisible()) return;
  ShowFrame();
}

// Without a chosen colour nothing is changed and nothing rendered.
void MainWindow::ChooseShineColor() {
  if (const auto chosen = env().ui->chooseColor(animationPage_->shineColor())) {
    animationPage_->setShineColor(*chosen);
    controller_.render();
  }
}

std::optional<TextLayerRecord> MainWindow::runTextLayerDialog(const TextLayer* layer) {
  return RunTextLayerDialog(this, *env().ui, layer, env().fontDpi);
}

std::optional<ImageLayerRecord> MainWindow::runImageLayerDialog(const ImageLayer* layer) {
  return RunImageLayerDialog(this, *env().ui, layer);
}

// Serves the four arrow buttons; `dx` and `dy` are steps of one, and null means there is nothing
// to redraw.
void MainWindow::OnMoveLayer(int dx, int dy) {
  if (const LayerBase* layer = controller_.moveLayer(layersPage_->selectedLayer(), dx, dy)) {
    layersPage_->showPosition(*layer);
    controller_.render();
  }
}

// The new layer takes its name, type, transparency and scale from the controls as they stand, even
// if they show another layer at the time.
void MainWindow::OnAddLayer() {
  const bool text = layersPage_->textTypeChosen();
  const LayerBase* added = controller_.addLayer({ToProjectText(layersPage_->layerName()), text,
                                                 layersPage_->layerTransparency(), layersPage_->layerScale()});
  if (added == nullptr) return;
  // The row has to exist before render: the stacking order is read from the rows, so a layer
  // without one would be missing from it.
  layersPage_->appendLayer(*added, text);
  // appendLayer selects the row silently, so the controls are filled by hand.
  layersPage_->showSelection(controller_.project());
  layersPage_->showPosition(*added);
  controller_.render();
}

void MainWindow::OnEditLayer() {
  if (controller_.editLayer(layersPage_->selectedLayer())) controller_.render();
}

// The controller goes first because it needs the selected layer, which is no longer known once the
// row is gone.
void MainWindow::OnRemoveLayer() {
  if (!controller_.removeLayer(layersPage_->selectedLayer())) return;
  // The controls keep showing the removed layer until the next selection.
  layersPage_->removeSelectedRow();
  controller_.render();
}

// The order of the rows is the stacking order, so moving the row is the whole change; the project
// takes it over through applyTo. At the end of the list nothing moves and nothing is rendered.
void MainWindow::OnReorderLayer(bool towardsTop) {
  if (!layersPage_->moveSelectedRow(towardsTop)) return;
  layersPage_->showSelection(controller_.project());
  controller_.render();
}

void MainWindow::OnDuplicateLayer() {
  ++typingSession_;  // a step of its own, also while a field has the focus
  const LayerBase* copy = controller_.duplicateLayer(layersPage_->selectedLayer());
  if (copy == nullptr) return;
  // LayerBase does not tell text from image, so the copy is looked up by its id to learn its type.
  const bool text = FindLayer(std::as_const(controller_.project()), copy->Id).text != nullptr;
  layersPage_->insertLayerAfterSelected(*copy, text);
  layersPage_->showSelection(controller_.project());
  controller_.render();
}

// The row has to follow the layer, as its stored state decides whether the context menu offers to
// hide or to show.
void MainWindow::OnSwitchLayerHidden() {
  ++typingSession_;
  if (const LayerBase* layer = controller_.switchLayerHidden(layersPage_->selectedLayer())) {
    layersPage_->showHidden(*layer);
    controller_.render();
  }
}

// Asks before the window closes. Once the flag is set the question is skipped, so a second close
// event after a yes does not ask again; after a no the event is ignored and the window stays open.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (!quitFlag_ &&
      env().ui->askYesNo(Utf8(tr("Please confirm")), Utf8(tr("Are you sure you want to quit Tandrel Stripewright?"))))
    quitFlag_ = true;
  if (quitFlag_)
    event->accept();
  else
    event->ignore();
}

// Takes the same way as the close button, through closeEvent and its question.
void MainWindow::ExitCommand() { close(); }

}  // namespace tsw
