#include "app/main_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>

#include "app/background_page.h"
#include "app/general_page.h"
#include "app/layers_page.h"
#include "app/preview_label.h"
#include "storage/project_file.h"
#include "ui/icon_set.h"
#include "ui/image_convert.h"
#include "ui/text_convert.h"

namespace tsw {
namespace {

constexpr int kClientWidth = 415;
constexpr int kClientHeight = 435;

}  // namespace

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
  connect(layersPage_, &LayersPage::selectionChanged, this,
          [this] { layersPage_->showSelection(controller_.project()); });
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
  controller_.resetProject(false);
  RegisterShortcuts();
  // The menu bar takes its height from the client area, which stays 415 x 435.
  setFixedSize(kClientWidth, kClientHeight);
}

MainWindow::~MainWindow() = default;

void MainWindow::applyControlsTo(Project& project) {
  generalPage_->applyTo(project);
  backgroundPage_->applyTo(project);
  layersPage_->applyTo(project);
}

void MainWindow::showProject(const Project& project, bool firstPage) {
  if (firstPage) settingsPanel_->setCurrentIndex(0);
  generalPage_->show(project);
  backgroundPage_->show(project);
  layersPage_->show(project);
}

void MainWindow::showTitle(const std::string& title) { setWindowTitle(Ui(title)); }

void MainWindow::showPreview(const Image& preview) {
  previewView_->setPixmap(QPixmap::fromImage(ToOpaqueQImage(preview)));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!quitFlag_ &&
      env().ui->askYesNo(Utf8(tr("Please confirm")), Utf8(tr("Are you sure you want to quit Tandrel Stripewright?"))))
    quitFlag_ = true;
  if (quitFlag_)
    event->accept();
  else
    event->ignore();
}

void MainWindow::ExitCommand() { close(); }

}  // namespace tsw
