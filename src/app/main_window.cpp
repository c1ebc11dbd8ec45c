#include "app/main_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>

#include "app/background_page.h"
#include "app/general_page.h"
#include "app/icon_set.h"
#include "app/image_convert.h"
#include "app/layers_page.h"
#include "app/preview_label.h"
#include "app/text_convert.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

constexpr int kClientWidth = 415;
constexpr int kClientHeight = 435;

}  // namespace

MainWindow::MainWindow(EditorEnvironment environment, QWidget* parent)
    : QMainWindow(parent), env_(std::move(environment)) {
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
  generalPage_ = new GeneralPage(env_.catalogs);
  connect(generalPage_, &GeneralPage::changed, this, [this] { RenderUserbar(); });
  connect(generalPage_, &GeneralPage::colorClicked, this, [this](EffectKind kind) { OnEffectColor(kind); });
  connect(generalPage_, &GeneralPage::flipClicked, this,
          [this](EffectKind kind, bool vertical) { OnEffectFlip(kind, vertical); });
  connect(generalPage_, &GeneralPage::borderColorClicked, this, [this] { OnBorderColor(); });
  settingsPanel_->addTab(generalPage_, IconSet(kIconTabGeneral), tr("General"));
  backgroundPage_ = new BackgroundPage;
  connect(backgroundPage_, &BackgroundPage::changed, this, [this] { RenderUserbar(); });
  settingsPanel_->addTab(backgroundPage_, IconSet(kIconTabBackground), tr("Background"));
  layersPage_ = new LayersPage;
  connect(layersPage_, &LayersPage::selectionChanged, this, [this] { layersPage_->showSelection(project_); });
  connect(layersPage_, &LayersPage::transparencyChanged, this, [this](int value) { OnLayerTransparency(value); });
  connect(layersPage_, &LayersPage::scaleChanged, this, [this](int value) { OnLayerScale(value); });
  connect(layersPage_, &LayersPage::moveClicked, this, [this](int dx, int dy) { OnMoveLayer(dx, dy); });
  connect(layersPage_, &LayersPage::positionChanged, this, [this](bool x, int value) { OnLayerPosition(x, value); });
  connect(layersPage_, &LayersPage::addClicked, this, [this] { OnAddLayer(); });
  connect(layersPage_, &LayersPage::editClicked, this, [this] { OnEditLayer(); });
  connect(layersPage_, &LayersPage::removeClicked, this, [this] { OnRemoveLayer(); });
  connect(layersPage_, &LayersPage::reorderClicked, this, [this](bool towardsTop) { OnReorderLayer(towardsTop); });
  settingsPanel_->addTab(layersPage_, IconSet(kIconLayers), tr("Layers"));

  auto* previewFrame = new QFrame(central);
  previewFrame->setObjectName("PreviewFrame");
  previewFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  previewFrame->setLineWidth(1);
  previewFrame->setGeometry(5, 374, 405, 37);
  previewView_ = new PreviewLabel(central);
  previewView_->setObjectName("PreviewView");
  previewView_->setGeometry(7, 375, 401, 35);
  previewView_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  BuildMenuBar();
  ResetProject(false);
  RegisterShortcuts();
  // The menu bar takes its height from the client area, which stays 415 x 435.
  setFixedSize(kClientWidth, kClientHeight);
}

MainWindow::~MainWindow() = default;

void MainWindow::SyncControlsToProject() {
  generalPage_->applyTo(project_);
  backgroundPage_->applyTo(project_);
  layersPage_->applyTo(project_);
}

void MainWindow::RenderUserbar() {
  SyncControlsToProject();
  tsw::RenderUserbar(project_, env_.catalogs, targets_);
  ++renderCount_;
  previewView_->setPixmap(QPixmap::fromImage(ToOpaqueQImage(targets_.preview)));
}

void MainWindow::ShowProjectInControls() {
  generalPage_->show(project_);
  backgroundPage_->show(project_);
  layersPage_->show(project_);
}

void MainWindow::OnEffectColor(EffectKind kind) {
  EffectSlot& slot = project_.effect(kind);
  if (const auto chosen = env_.ui->chooseColor(slot.Color)) {
    slot.Color = *chosen;
    RenderUserbar();
  }
}

void MainWindow::OnEffectFlip(EffectKind kind, bool vertical) {
  EffectSlot& slot = project_.effect(kind);
  if (vertical) {
    slot.PendingFlipVert = 1;
    slot.FlippedVert = slot.FlippedVert == 0 ? 1 : 0;
  } else {
    slot.PendingFlipHoriz = 1;
    slot.FlippedHoriz = slot.FlippedHoriz == 0 ? 1 : 0;
  }
  RenderUserbar();
}

void MainWindow::OnBorderColor() {
  if (const auto chosen = env_.ui->chooseColor(project_.BordersColor)) {
    project_.BordersColor = *chosen;
    RenderUserbar();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!quitFlag_ &&
      env_.ui->askYesNo(Utf8(tr("Please confirm")), Utf8(tr("Are you sure you want to quit Tandrel Stripewright?"))))
    quitFlag_ = true;
  if (quitFlag_)
    event->accept();
  else
    event->ignore();
}

void MainWindow::ExitCommand() { close(); }

}  // namespace tsw
