// The commands of the text style window: a text's outline, shadow and crisp
// glyphs, and centring any layer on the bar by what it draws.
#include "app/editor_controller.h"
#include "render/layer_ink_box.h"

namespace tsw {

void EditorController::setTextStyle(std::optional<LayerId> id, const TextStyle& style) {
  if (!id) return;
  const LayerRef layer = FindLayer(project_, *id);
  if (layer.text == nullptr || layer.text->Style == style) return;
  layer.text->Style = style;
  render();
}

void EditorController::chooseTextStyleColor(std::optional<LayerId> id, bool shadow) {
  if (!id || FindLayer(project_, *id).text == nullptr) return;
  const TextStyle& style = FindLayer(project_, *id).text->Style;
  const auto chosen = env_.ui->chooseColor(shadow ? style.ShadowColor : style.OutlineColor);
  if (!chosen) return;
  // The chooser ran an event loop: look the layer up again.
  TextLayer* layer = FindLayer(project_, *id).text;
  if (layer == nullptr) return;
  (shadow ? layer->Style.ShadowColor : layer->Style.OutlineColor) = *chosen;
  render();
}

std::optional<InkBox> EditorController::layerInkBox(std::optional<LayerId> id) const {
  if (!id || !FindLayer(project_, *id)) return std::nullopt;
  return LayerInkBox(project_, *id);
}

const LayerBase* EditorController::centreLayer(std::optional<LayerId> id, bool horizontally) {
  LayerBase* layer = Layer(id);
  if (layer == nullptr) return nullptr;
  const LayerPosition centred =
      CentredPosition({layer->PosX, layer->PosY}, LayerInkBox(project_, *id), horizontally, !horizontally);
  layer->PosX = centred.x;
  layer->PosY = centred.y;
  return layer;
}

}  // namespace tsw
