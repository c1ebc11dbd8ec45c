// The handlers of the page "Layers": selection, the controls that change the
// selected layer, Add, Edit, Remove and the two reordering buttons.
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>

#include "app/icon_set.h"
#include "app/main_window.h"
#include "app/text_convert.h"
#include "dialogs/image_layer_dialog.h"
#include "dialogs/text_layer_dialog.h"

namespace tsw {
namespace {

using Icon = UserInteraction::Icon;

constexpr int kNewLayerX = 5;
constexpr int kNewLayerY = 3;

// A new layer of the dialog's kind from the common fields and the dialog's
// record, with a fresh id; false when the dialog was cancelled.
template <typename Layer, typename Record, typename Apply>
bool AddLayerFromRecord(std::optional<Record> record, LayerBase& base, std::vector<Layer>& layers, Apply apply) {
  if (!record) return false;
  base.Id = NewLayerId();
  Layer layer;
  static_cast<LayerBase&>(layer) = base;
  apply(layer, std::move(*record));
  layers.push_back(std::move(layer));
  return true;
}

}  // namespace

LayerRef MainWindow::SelectedLayer() {
  const QList<QTreeWidgetItem*> selected = LayerList->selectedItems();
  if (selected.isEmpty()) return {};
  return FindLayer(project_, selected.front()->data(0, Qt::UserRole).toInt());
}

void MainWindow::ShowLayerPosition(const LayerBase& layer) {
  const QSignalBlocker bx(PositionXSpin), by(PositionYSpin);
  PositionXSpin->setValue(layer.PosX);
  PositionYSpin->setValue(layer.PosY);
}

void MainWindow::OnLayerSelection() {
  const QSignalBlocker b1(PositionXSpin), b2(PositionYSpin), b3(LayerNameField), b4(LayerTypeCombo),
      b5(LayerTransparencyBar), b6(LayerScaleBar);
  PositionXSpin->setValue(0);
  PositionYSpin->setValue(0);
  if (LayerList->selectedItems().isEmpty()) {
    LayerNameField->clear();
    LayerTypeCombo->setCurrentIndex(0);
    LayerTransparencyBar->setValue(0);
    LayerScaleBar->setValue(100);
    LayerScaleBar->setEnabled(true);
    return;
  }
  const LayerRef layer = SelectedLayer();
  if (!layer) return;
  const LayerBase& base = *layer.base();
  LayerNameField->setText(FromProjectText(base.Name));
  LayerTypeCombo->setCurrentIndex(layer.text ? 0 : 1);
  LayerTransparencyBar->setValue(base.Transparency);
  LayerScaleBar->setValue(base.Scale);
  PositionXSpin->setValue(base.PosX);
  PositionYSpin->setValue(base.PosY);
  LayerScaleBar->setEnabled(layer.image != nullptr);
}

void MainWindow::OnLayerTransparency() {
  if (const LayerRef layer = SelectedLayer()) {
    layer.base()->Transparency = LayerTransparencyBar->value();
    RenderUserbar();
  }
}

void MainWindow::OnLayerScale() {
  if (const LayerRef layer = SelectedLayer()) {
    layer.base()->Scale = LayerScaleBar->value();
    RenderUserbar();
  }
}

void MainWindow::OnMoveLayer(int dx, int dy) {
  const LayerRef layer = SelectedLayer();
  if (!layer) return;
  layer.base()->PosX += dx;
  layer.base()->PosY += dy;
  ShowLayerPosition(*layer.base());
  RenderUserbar();
}

void MainWindow::OnPositionSpin(bool x) {
  QSpinBox* spin = x ? PositionXSpin : PositionYSpin;
  const LayerRef layer = SelectedLayer();
  if (!layer) {
    if (LayerList->selectedItems().isEmpty()) {
      const QSignalBlocker block(spin);
      spin->setValue(0);
    }
    return;
  }
  (x ? layer.base()->PosX : layer.base()->PosY) = spin->value();
  RenderUserbar();
}

void MainWindow::OnAddLayer() {
  const std::string name = ToProjectText(LayerNameField->text());
  const bool text = LayerTypeCombo->currentIndex() != 1;
  const int transparency = LayerTransparencyBar->value(), scale = LayerScaleBar->value();
  if (name.empty()) {
    env_.ui->showMessage(Utf8(tr("Information")), Utf8(tr("Please fill in the layer name first!")), Icon::Information);
    return;
  }
  LayerBase base;
  base.Name = name;
  base.Transparency = transparency;
  base.Scale = scale;
  base.PosX = kNewLayerX;
  base.PosY = kNewLayerY;
  const bool added =
      text ? AddLayerFromRecord(RunTextLayerDialog(this, *env_.ui, nullptr, env_.fontDpi), base,
                                project_.TextLayers, ApplyTextLayerRecord)
           : AddLayerFromRecord(RunImageLayerDialog(this, *env_.ui, nullptr), base, project_.ImageLayers,
                                ApplyImageLayerRecord);
  if (!added) return;
  AppendLayerRow(base, text);
  SelectLayerRow(LayerList->topLevelItemCount() - 1);
  OnLayerSelection();
  ShowLayerPosition(base);
  RenderUserbar();
}

void MainWindow::OnEditLayer() {
  if (LayerList->selectedItems().isEmpty()) {
    env_.ui->showMessage(Utf8(tr("Information")), Utf8(tr("Please select (click) a layer from the list first!")),
                         Icon::Information);
    return;
  }
  const LayerRef layer = SelectedLayer();
  if (!layer) return;
  const LayerId id = layer.base()->Id;
  if (layer.text) {
    auto record = RunTextLayerDialog(this, *env_.ui, layer.text, env_.fontDpi);
    if (!record) return;
    // The dialog ran an event loop: look the layer up again.
    if (const LayerRef again = FindLayer(project_, id); again.text) ApplyTextLayerRecord(*again.text, std::move(*record));
  } else {
    auto record = RunImageLayerDialog(this, *env_.ui, layer.image);
    if (!record) return;
    if (const LayerRef again = FindLayer(project_, id); again.image)
      ApplyImageLayerRecord(*again.image, std::move(*record));
  }
  RenderUserbar();
}

void MainWindow::OnRemoveLayer() {
  const QList<QTreeWidgetItem*> selected = LayerList->selectedItems();
  if (selected.isEmpty()) {
    env_.ui->showMessage(Utf8(tr("Information")), Utf8(tr("Please select (click) a layer from the list first!")),
                         Icon::Information);
    return;
  }
  const LayerRef layer = SelectedLayer();
  if (!layer) return;
  if (!env_.ui->askYesNo(Utf8(tr("Please confirm")), Utf8(tr("Are you sure you want to remove the selected layer?"))))
    return;
  const LayerId id = layer.base()->Id;
  {
    // The controls keep showing the removed layer until the next selection.
    const QSignalBlocker block(LayerList);
    delete selected.front();
    LayerList->clearSelection();
    LayerList->setCurrentItem(nullptr);
  }
  RemoveLayer(project_, id);
  RenderUserbar();
}

void MainWindow::OnReorderLayer(bool towardsTop) {
  const QList<QTreeWidgetItem*> selected = LayerList->selectedItems();
  if (LayerList->topLevelItemCount() < 2 || selected.isEmpty()) return;
  const int row = LayerList->indexOfTopLevelItem(selected.front());
  const int target = towardsTop ? row - 1 : row + 1;
  if (target < 0 || target >= LayerList->topLevelItemCount()) return;
  {
    const QSignalBlocker block(LayerList);
    QTreeWidgetItem* item = LayerList->takeTopLevelItem(row);
    LayerList->insertTopLevelItem(target, item);
  }
  SelectLayerRow(target);
  OnLayerSelection();
  RenderUserbar();
}

}  // namespace tsw
