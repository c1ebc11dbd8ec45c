#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/background_page.h"
#include "app/general_page.h"
#include "app/icon_set.h"
#include "app/image_convert.h"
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

  SettingsPanel = new QTabWidget(central);
  SettingsPanel->setObjectName("SettingsPanel");
  SettingsPanel->setGeometry(5, 5, 405, 365);
  generalPage_ = new GeneralPage(env_.catalogs);
  connect(generalPage_, &GeneralPage::changed, this, [this] { RenderUserbar(); });
  connect(generalPage_, &GeneralPage::colorClicked, this, [this](EffectKind kind) { OnEffectColor(kind); });
  connect(generalPage_, &GeneralPage::flipClicked, this,
          [this](EffectKind kind, bool vertical) { OnEffectFlip(kind, vertical); });
  connect(generalPage_, &GeneralPage::borderColorClicked, this, [this] { OnBorderColor(); });
  SettingsPanel->addTab(generalPage_, IconSet(kIconTabGeneral), tr("General"));
  backgroundPage_ = new BackgroundPage;
  connect(backgroundPage_, &BackgroundPage::changed, this, [this] { RenderUserbar(); });
  SettingsPanel->addTab(backgroundPage_, IconSet(kIconTabBackground), tr("Background"));
  SettingsPanel->addTab(BuildLayersPage(), IconSet(kIconLayers), tr("Layers"));

  PreviewFrame = new QFrame(central);
  PreviewFrame->setObjectName("PreviewFrame");
  PreviewFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  PreviewFrame->setLineWidth(1);
  PreviewFrame->setGeometry(5, 374, 405, 37);
  PreviewView = new PreviewLabel(central);
  PreviewView->setObjectName("PreviewView");
  PreviewView->setGeometry(7, 375, 401, 35);
  PreviewView->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  BuildMenuBar();
  FillLists();
  ResetProject(false);
  RegisterShortcuts();
  // The menu bar takes its height from the client area, which stays 415 x 435.
  setFixedSize(kClientWidth, kClientHeight);
}

MainWindow::~MainWindow() = default;

void MainWindow::FillLists() {
  LayerList->setHeaderLabels({tr("Layer name"), tr("Type")});
  LayerList->setColumnWidth(0, 200);
  LayerList->setColumnWidth(1, 165);
  LayerList->setFont(QFont("Tahoma", 9));
  LayerTypeCombo->addItems({tr("Text"), tr("Image")});
  const QSignalBlocker blockScale(LayerScaleBar);
  LayerScaleBar->setValue(100);
  const QSignalBlocker blockX(PositionXSpin), blockY(PositionYSpin);
  PositionXSpin->setValue(0);
  PositionYSpin->setValue(0);
}

void MainWindow::SyncControlsToProject() {
  generalPage_->applyTo(project_);
  backgroundPage_->applyTo(project_);
  // The rows of the layer list, top to bottom, are the stacking order.
  project_.LayerOrder.clear();
  for (int i = 0; i < LayerList->topLevelItemCount(); ++i)
    project_.LayerOrder.push_back(LayerList->topLevelItem(i)->data(0, Qt::UserRole).toInt());
}

void MainWindow::RenderUserbar() {
  SyncControlsToProject();
  tsw::RenderUserbar(project_, env_.catalogs, targets_);
  ++renderCount_;
  PreviewView->setPixmap(QPixmap::fromImage(ToOpaqueQImage(targets_.preview)));
}

void MainWindow::ShowProjectInControls() {
  generalPage_->show(project_);
  backgroundPage_->show(project_);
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
