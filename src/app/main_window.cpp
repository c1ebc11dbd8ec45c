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
  SettingsPanel->addTab(BuildGeneralPage(), IconSet(kIconTabGeneral), tr("General"));
  SettingsPanel->addTab(BuildBackgroundPage(), IconSet(kIconTabBackground), tr("Background"));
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
  for (EffectKind kind : kEffectKinds) {
    QComboBox* combo = EffectRows[static_cast<std::size_t>(kind)].combo;
    for (const EffectDefinition* entry : EffectChoiceOrder(kind, env_.catalogs.of(kind)))
      combo->addItem(FromProjectText(entry->Name), entry->EntryId);
  }
  GradientTypeCombo->addItems({tr("Vertical"), tr("Horizontal")});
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
  for (EffectKind kind : kEffectKinds) {
    const EffectRow& row = EffectRows[static_cast<std::size_t>(kind)];
    EffectSlot& slot = project_.effect(kind);
    slot.Enabled = row.check->isChecked() ? 1 : 0;
    slot.EntryIndex = row.combo->currentIndex();
    slot.Transparency = row.transparencyBar->value();
  }
  project_.AddBorders = BorderCheck->isChecked() ? 1 : 0;
  project_.GradientType = GradientTypeCombo->currentIndex();
  project_.FirstColorR = ColorBars[0]->value();
  project_.FirstColorG = ColorBars[1]->value();
  project_.FirstColorB = ColorBars[2]->value();
  project_.SecondColorR = ColorBars[3]->value();
  project_.SecondColorG = ColorBars[4]->value();
  project_.SecondColorB = ColorBars[5]->value();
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
  for (EffectKind kind : kEffectKinds) {
    const EffectRow& row = EffectRows[static_cast<std::size_t>(kind)];
    const EffectSlot& slot = project_.effect(kind);
    const QSignalBlocker b1(row.check), b2(row.combo), b3(row.transparencyBar);
    row.check->setChecked(slot.Enabled == 1);
    // A position the list does not have leaves it with nothing chosen.
    row.combo->setCurrentIndex(slot.EntryIndex >= 0 && slot.EntryIndex < row.combo->count() ? slot.EntryIndex : -1);
    row.transparencyBar->setValue(slot.Transparency);
    SetEffectRowEnabled(kind);
  }
  {
    const QSignalBlocker b1(BorderCheck), b2(GradientTypeCombo);
    BorderCheck->setChecked(project_.AddBorders == 1);
    SetBorderEnabled();
    GradientTypeCombo->setCurrentIndex(project_.GradientType == 0 || project_.GradientType == 1 ? project_.GradientType
                                                                                                 : -1);
  }
  const int colours[6] = {project_.FirstColorR,  project_.FirstColorG,  project_.FirstColorB,
                          project_.SecondColorR, project_.SecondColorG, project_.SecondColorB};
  for (int i = 0; i < 6; ++i) SetColorBar(i, colours[i]);
}

void MainWindow::SetColorBar(int index, int value) {
  QSlider* bar = ColorBars[static_cast<std::size_t>(index)];
  QLineEdit* field = ColorFields[static_cast<std::size_t>(index)];
  const QSignalBlocker b1(bar), b2(field);
  bar->setValue(value);
  field->setText(QString::number(bar->value()));
}

void MainWindow::SetEffectRowEnabled(EffectKind kind) {
  const EffectRow& row = EffectRows[static_cast<std::size_t>(kind)];
  const bool on = row.check->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(row.combo), static_cast<QWidget*>(row.colorButton),
                     static_cast<QWidget*>(row.flipVertButton), static_cast<QWidget*>(row.flipHorizButton),
                     static_cast<QWidget*>(row.transparencyBar)})
    w->setEnabled(on);
}

void MainWindow::SetBorderEnabled() { BorderColorButton->setEnabled(BorderCheck->isChecked()); }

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
