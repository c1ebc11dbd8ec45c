// The commands of the text style window: a text's outline, shadow and crisp
// glyphs, its alignment and the width it fits within, and centring any
// layer on the bar by what it draws.
#include "app/editor_controller.h"

#include <algorithm>
#include <climits>

#include "render/layer_ink_box.h"

// A member there is named as Qt's keyword, which is a macro here.
#pragma push_macro("slots")
#undef slots
#include "model/template_fields.h"
#pragma pop_macro("slots")

namespace tsw {
namespace {

int Clamped(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// The PosX at which the text, aligned by `align`, stays where it is drawn
// now: the left edge, the middle or just past the right edge of its ink box.
// A left-aligned text starts drawing off its PosX by the first glyph's
// bearing, its outline or its shadow: the box keeps its place, not PosX.
int AnchorFor(const TextLayer& layer, int align) {
  const InkBox box = LayerInkBox(ConstLayerRef(&layer, nullptr));
  if (box.empty()) return layer.PosX;
  switch (align) {
    case kAlignCentre: return Clamped(box.x + (box.width + 1LL) / 2);
    case kAlignRight: return Clamped(static_cast<long long>(box.x) + box.width);
    default: {
      TextLayer left = layer;  // shares the font
      left.Align = kAlignLeft;
      const InkBox leftBox = LayerInkBox(ConstLayerRef(&left, nullptr));
      if (leftBox.empty()) return layer.PosX;
      return Clamped(static_cast<long long>(box.x) - (static_cast<long long>(leftBox.x) - left.PosX));
    }
  }
}

bool HoldsFields(const TextLayer& layer) { return HasFields(ParseTemplate(LayerText(layer)).pieces); }

}  // namespace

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

const LayerBase* EditorController::alignText(std::optional<LayerId> id, int align) {
  if (!id || align < kAlignLeft || align > kAlignRight) return nullptr;
  TextLayer* layer = FindLayer(project_, *id).text;
  if (layer == nullptr || layer->Align == align) return nullptr;
  layer->PosX = AnchorFor(*layer, align);
  layer->Align = align;
  return layer;
}

void EditorController::switchTextFit(std::optional<LayerId> id, bool on) {
  if (!id) return;
  TextLayer* layer = FindLayer(project_, *id).text;
  if (layer == nullptr || (layer->MaxWidth > 0) == on) return;
  if (on) {
    const InkBox box = LayerInkBox(ConstLayerRef(layer, nullptr));
    layer->MaxWidth = std::clamp(box.empty() ? kUserbarWidth : box.width, 1, kMaxFitWidth);
  } else {
    layer->MaxWidth = 0;
  }
  render();
}

void EditorController::setTextMaxWidth(std::optional<LayerId> id, int width) {
  if (!id) return;
  TextLayer* layer = FindLayer(project_, *id).text;
  width = std::clamp(width, 1, kMaxFitWidth);
  if (layer == nullptr || layer->MaxWidth == 0 || layer->MaxWidth == width) return;
  layer->MaxWidth = width;
  render();
}

const LayerBase* EditorController::centreLayer(std::optional<LayerId> id, bool horizontally) {
  const LayerRef found = id ? FindLayer(project_, *id) : LayerRef{};
  if (!found) return nullptr;
  LayerBase* layer = found.base();
  // A text with fields says something else on each bar of a batch: its
  // middle goes to the bar's, whatever width each value draws.
  if (horizontally && found.text != nullptr && HoldsFields(*found.text)) {
    found.text->Align = kAlignCentre;
    found.text->PosX = kUserbarWidth / 2;
    return layer;
  }
  const LayerPosition centred =
      CentredPosition({layer->PosX, layer->PosY}, LayerInkBox(project_, *id), horizontally, !horizontally);
  layer->PosX = centred.x;
  layer->PosY = centred.y;
  return layer;
}

}  // namespace tsw
