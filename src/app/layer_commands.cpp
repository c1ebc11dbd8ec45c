// The commands of the page "Layers" that need the window: Add and Edit run
// the layer dialogs, Remove asks first, and the position buttons and the two
// reordering buttons show their result in the page.
#include "app/layers_page.h"
#include "app/main_window.h"
#include "dialogs/image_layer_dialog.h"
#include "dialogs/text_layer_dialog.h"
#include "ui/text_convert.h"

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
  const std::optional<LayerId> id = layersPage_->selectedLayer();
  return id ? FindLayer(controller_.project(), *id) : LayerRef{};
}

void MainWindow::OnMoveLayer(int dx, int dy) {
  if (const LayerBase* layer = controller_.moveLayer(layersPage_->selectedLayer(), dx, dy)) {
    layersPage_->showPosition(*layer);
    controller_.render();
  }
}

void MainWindow::OnAddLayer() {
  const std::string name = ToProjectText(layersPage_->layerName());
  const bool text = layersPage_->textTypeChosen();
  const int transparency = layersPage_->layerTransparency(), scale = layersPage_->layerScale();
  if (name.empty()) {
    env().ui->showMessage(Utf8(tr("Information")), Utf8(tr("Please fill in the layer name first!")), Icon::Information);
    return;
  }
  LayerBase base;
  base.Name = name;
  base.Transparency = transparency;
  base.Scale = scale;
  base.PosX = kNewLayerX;
  base.PosY = kNewLayerY;
  const bool added =
      text ? AddLayerFromRecord(RunTextLayerDialog(this, *env().ui, nullptr, env().fontDpi), base,
                                controller_.project().TextLayers, ApplyTextLayerRecord)
           : AddLayerFromRecord(RunImageLayerDialog(this, *env().ui, nullptr), base, controller_.project().ImageLayers,
                                ApplyImageLayerRecord);
  if (!added) return;
  layersPage_->appendLayer(base, text);
  layersPage_->showSelection(controller_.project());
  layersPage_->showPosition(base);
  RenderUserbar();
}

void MainWindow::OnEditLayer() {
  if (!layersPage_->selectedLayer()) {
    env().ui->showMessage(Utf8(tr("Information")), Utf8(tr("Please select (click) a layer from the list first!")),
                         Icon::Information);
    return;
  }
  const LayerRef layer = SelectedLayer();
  if (!layer) return;
  const LayerId id = layer.base()->Id;
  if (layer.text) {
    auto record = RunTextLayerDialog(this, *env().ui, layer.text, env().fontDpi);
    if (!record) return;
    // The dialog ran an event loop: look the layer up again.
    if (const LayerRef again = FindLayer(controller_.project(), id); again.text) ApplyTextLayerRecord(*again.text, std::move(*record));
  } else {
    auto record = RunImageLayerDialog(this, *env().ui, layer.image);
    if (!record) return;
    if (const LayerRef again = FindLayer(controller_.project(), id); again.image)
      ApplyImageLayerRecord(*again.image, std::move(*record));
  }
  RenderUserbar();
}

void MainWindow::OnRemoveLayer() {
  if (!layersPage_->selectedLayer()) {
    env().ui->showMessage(Utf8(tr("Information")), Utf8(tr("Please select (click) a layer from the list first!")),
                         Icon::Information);
    return;
  }
  const LayerRef layer = SelectedLayer();
  if (!layer) return;
  if (!env().ui->askYesNo(Utf8(tr("Please confirm")), Utf8(tr("Are you sure you want to remove the selected layer?"))))
    return;
  const LayerId id = layer.base()->Id;
  // The controls keep showing the removed layer until the next selection.
  layersPage_->removeSelectedRow();
  RemoveLayer(controller_.project(), id);
  RenderUserbar();
}

void MainWindow::OnReorderLayer(bool towardsTop) {
  if (!layersPage_->moveSelectedRow(towardsTop)) return;
  layersPage_->showSelection(controller_.project());
  RenderUserbar();
}

}  // namespace tsw
