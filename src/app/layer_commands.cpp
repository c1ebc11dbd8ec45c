// The layer commands of the page "Layers": Add and Edit run the layer
// dialogs, Remove asks first; the layer list's context menu duplicates a
// layer and hides or shows it.
#include "app/editor_controller.h"
#include "ui/text_convert.h"

namespace tsw {
namespace {

using Icon = UserInteraction::Icon;

constexpr int kNewLayerX = 5;
constexpr int kNewLayerY = 3;

// A layer of the record's kind with the common fields of `base`, appended to
// its collection; null when the dialog was cancelled.
template <typename Layer, typename Record, typename Apply>
const Layer* AddFromRecord(std::optional<Record> record, const LayerBase& base, std::vector<Layer>& layers,
                           Apply apply) {
  if (!record) return nullptr;
  Layer layer;
  static_cast<LayerBase&>(layer) = base;
  apply(layer, std::move(*record));
  layers.push_back(std::move(layer));
  return &layers.back();
}

}  // namespace

const LayerBase* EditorController::addLayer(const NewLayer& values) {
  if (values.name.empty()) {
    env_.ui->showMessage(Utf8(tr("Information")), Utf8(tr("Please fill in the layer name first!")),
                         Icon::Information);
    return nullptr;
  }
  LayerBase base;
  base.Name = values.name;
  base.Transparency = values.transparency;
  base.Scale = values.scale;
  base.PosX = kNewLayerX;
  base.PosY = kNewLayerY;
  // The dialog runs an event loop: the layer joins the project only after it.
  if (values.text) {
    auto record = view_.runTextLayerDialog(nullptr);
    if (!record) return nullptr;
    base.Id = NewLayerId();
    return AddFromRecord(std::move(record), base, project_.TextLayers, ApplyTextLayerRecord);
  }
  auto record = view_.runImageLayerDialog(nullptr);
  if (!record) return nullptr;
  base.Id = NewLayerId();
  return AddFromRecord(std::move(record), base, project_.ImageLayers, ApplyImageLayerRecord);
}

bool EditorController::editLayer(std::optional<LayerId> id) {
  if (!id) {
    env_.ui->showMessage(Utf8(tr("Information")), Utf8(tr("Please select (click) a layer from the list first!")),
                         Icon::Information);
    return false;
  }
  const LayerRef layer = FindLayer(project_, *id);
  if (!layer) return false;
  if (layer.text) {
    auto record = view_.runTextLayerDialog(layer.text);
    if (!record) return false;
    // The dialog ran an event loop: look the layer up again.
    const LayerRef again = FindLayer(project_, *id);
    if (!again.text) return false;
    ApplyTextLayerRecord(*again.text, std::move(*record));
    return true;
  }
  auto record = view_.runImageLayerDialog(layer.image);
  if (!record) return false;
  const LayerRef again = FindLayer(project_, *id);
  if (!again.image) return false;
  ApplyImageLayerRecord(*again.image, std::move(*record));
  return true;
}

bool EditorController::removeLayer(std::optional<LayerId> id) {
  if (!id) {
    env_.ui->showMessage(Utf8(tr("Information")), Utf8(tr("Please select (click) a layer from the list first!")),
                         Icon::Information);
    return false;
  }
  if (!FindLayer(project_, *id)) return false;
  if (!env_.ui->askYesNo(Utf8(tr("Please confirm")), Utf8(tr("Are you sure you want to remove the selected layer?"))))
    return false;
  RemoveLayer(project_, *id);
  return true;
}

const LayerBase* EditorController::duplicateLayer(std::optional<LayerId> id) {
  if (!id || !FindLayer(project_, *id)) return nullptr;
  const std::string name = FindLayer(project_, *id).base()->Name;
  //: %1 is the name of the layer copied.
  const std::string copyName = ToProjectText(tr("%1 copy").arg(FromProjectText(name)));
  return DuplicateLayer(project_, *id, NewLayerId(), copyName).base();
}

const LayerBase* EditorController::switchLayerHidden(std::optional<LayerId> id) {
  LayerBase* layer = Layer(id);
  if (layer == nullptr) return nullptr;
  layer->Hidden = layer->Hidden == 1 ? 0 : 1;
  return layer;
}

}  // namespace tsw
