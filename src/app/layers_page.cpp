// Page "Layers": the layer list and the controls that place a layer.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>

#include "app/icon_set.h"
#include "app/main_window.h"
#include "app/text_convert.h"
#include "app/window_keys.h"

namespace tsw {
namespace {

QLabel* Caption(QWidget* page, const QString& text, int y) {
  auto* label = new QLabel(text, page);
  label->setGeometry(13, y, 115, 15);
  return label;
}

QPushButton* Button(QWidget* page, const char* name, int x, int y, int w, const QString& text, int icon,
                    const QString& tooltip) {
  auto* button = new QPushButton(text, page);
  button->setObjectName(name);
  button->setGeometry(x, y, w, 25);
  if (icon >= 0) {
    button->setIcon(IconSet(icon));
    button->setIconSize(QSize(16, 16));
  }
  button->setToolTip(tooltip);
  return button;
}

QSpinBox* PositionSpin(QWidget* page, const char* name, int x, int w) {
  auto* spin = new LeavesWindowKeys<QSpinBox>(page);
  spin->setObjectName(name);
  spin->setGeometry(x, 273, w, 20);
  spin->setRange(-1024, 1024);
  return spin;
}

}  // namespace

QWidget* MainWindow::BuildLayersPage() {
  auto* page = new QWidget;
  LayerList = new QTreeWidget(page);
  LayerList->setObjectName("LayerList");
  LayerList->setGeometry(13, 13, 375, 130);
  LayerList->setHeaderLabels({tr("Layer name")});
  LayerList->setRootIsDecorated(false);
  LayerList->setItemsExpandable(false);
  LayerList->setUniformRowHeights(true);
  LayerList->setSelectionMode(QAbstractItemView::SingleSelection);
  LayerList->setSelectionBehavior(QAbstractItemView::SelectRows);
  LayerList->setAllColumnsShowFocus(true);
  LayerList->header()->setSectionsMovable(false);
  // The columns keep their widths (200 and 165); a stretched last column
  // would fill the rest of the list.
  LayerList->header()->setStretchLastSection(false);
  LayerList->setIconSize(QSize(16, 16));

  Caption(page, tr("Layer name:"), 151);
  LayerNameField = new LeavesWindowKeys<QLineEdit>(page);
  LayerNameField->setObjectName("LayerNameField");
  LayerNameField->setGeometry(133, 148, 255, 20);
  Caption(page, tr("Type:"), 176);
  LayerTypeCombo = new QComboBox(page);
  LayerTypeCombo->setObjectName("LayerTypeCombo");
  LayerTypeCombo->setGeometry(133, 173, 255, 20);
  Caption(page, tr("Transparency:"), 203);
  LayerTransparencyBar = new QSlider(Qt::Horizontal, page);
  LayerTransparencyBar->setObjectName("LayerTransparencyBar");
  LayerTransparencyBar->setGeometry(133, 201, 255, 20);
  LayerTransparencyBar->setRange(0, 255);
  Caption(page, tr("Scale:"), 228);
  LayerScaleBar = new QSlider(Qt::Horizontal, page);
  LayerScaleBar->setObjectName("LayerScaleBar");
  LayerScaleBar->setGeometry(133, 226, 255, 20);
  LayerScaleBar->setRange(1, 199);
  Caption(page, tr("Layer position:"), 266);
  MoveLeftButton = Button(page, "MoveLeftButton", 133, 261, 25, {}, kIconLeft, tr("Move layer to the left"));
  MoveUpButton = Button(page, "MoveUpButton", 158, 248, 25, {}, kIconUp, tr("Move layer up"));
  MoveRightButton = Button(page, "MoveRightButton", 183, 261, 25, {}, kIconRight, tr("Move layer to the right"));
  MoveDownButton = Button(page, "MoveDownButton", 158, 273, 25, {}, kIconDown, tr("Move layer down"));
  PositionLabel = new QLabel(tr("Current position: 0,0"), page);
  PositionLabel->setObjectName("PositionLabel");
  PositionLabel->setGeometry(218, 253, 170, 15);
  PositionXSpin = PositionSpin(page, "PositionXSpin", 218, 85);
  PositionYSpin = PositionSpin(page, "PositionYSpin", 308, 80);
  AddLayerButton = Button(page, "AddLayerButton", 13, 303, 100, tr("Add"), -1, tr("Add a new layer"));
  EditLayerButton = Button(page, "EditLayerButton", 118, 303, 100, tr("Edit"), -1, tr("Edit the selected layer"));
  RemoveLayerButton =
      Button(page, "RemoveLayerButton", 223, 303, 100, tr("Remove"), -1, tr("Remove the selected layer"));
  ForegroundButton = Button(page, "ForegroundButton", 333, 303, 25, {}, kIconUp, tr("Send layer to the foreground"));
  BackgroundButton = Button(page, "BackgroundButton", 363, 303, 25, {}, kIconDown, tr("Send layer to the background"));

  connect(LayerList, &QTreeWidget::itemSelectionChanged, this, [this] { OnLayerSelection(); });
  connect(LayerList, &QTreeWidget::itemPressed, this, [this] { OnLayerSelection(); });
  connect(LayerList, &QTreeWidget::itemDoubleClicked, this, [this] { OnLayerSelection(); });
  // Every step of a drag changes the selected layer at once.
  connect(LayerTransparencyBar, &QSlider::valueChanged, this, [this] { OnLayerTransparency(); });
  connect(LayerScaleBar, &QSlider::valueChanged, this, [this] { OnLayerScale(); });
  connect(MoveLeftButton, &QPushButton::clicked, this, [this] { OnMoveLayer(-1, 0); });
  connect(MoveUpButton, &QPushButton::clicked, this, [this] { OnMoveLayer(0, -1); });
  connect(MoveRightButton, &QPushButton::clicked, this, [this] { OnMoveLayer(1, 0); });
  connect(MoveDownButton, &QPushButton::clicked, this, [this] { OnMoveLayer(0, 1); });
  // Values the program writes into the spin fields are written with their
  // signals blocked, so these run for the user's changes only.
  connect(PositionXSpin, &QSpinBox::valueChanged, this, [this] { OnPositionSpin(true); });
  connect(PositionYSpin, &QSpinBox::valueChanged, this, [this] { OnPositionSpin(false); });
  connect(AddLayerButton, &QPushButton::clicked, this, [this] { OnAddLayer(); });
  connect(EditLayerButton, &QPushButton::clicked, this, [this] { OnEditLayer(); });
  connect(RemoveLayerButton, &QPushButton::clicked, this, [this] { OnRemoveLayer(); });
  connect(ForegroundButton, &QPushButton::clicked, this, [this] { OnReorderLayer(true); });
  connect(BackgroundButton, &QPushButton::clicked, this, [this] { OnReorderLayer(false); });
  return page;
}

void MainWindow::AppendLayerRow(const LayerBase& layer, bool isText) {
  auto* item = new QTreeWidgetItem(LayerList, {FromProjectText(layer.Name), isText ? tr("Text") : tr("Image")});
  item->setIcon(0, IconSet(kIconLayers));
  item->setData(0, Qt::UserRole, layer.Id);
}

void MainWindow::SelectLayerRow(int row) {
  QTreeWidgetItem* item = LayerList->topLevelItem(row);
  if (item == nullptr) return;
  const QSignalBlocker block(LayerList);
  LayerList->setCurrentItem(item);
  item->setSelected(true);
  LayerList->scrollToItem(item);
}

}  // namespace tsw
