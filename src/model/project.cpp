/*
 * Looks up, copies, removes and resets the layers of a project, and sets their text and pictures.
 * Text and image layers live in separate collections while LayerOrder lists ids from both, so
 * removing or duplicating a layer has to change a collection and the order together. A LayerRef
 * points into those collections, so adding or removing layers can leave one obtained earlier
 * dangling.
 */
#include "model/project.h"

#include <algorithm>

#include "base/text_encoding.h"

namespace tsw {

std::string_view EffectPrefix(EffectKind kind) {
  switch (kind) {
    case EffectKind::InnerGlow: return "Glow";
    case EffectKind::Scanlines: return "Scanline";
    case EffectKind::Highlight: return "Highlight";
  }
  return {};
}

int DefaultEffectTransparency(EffectKind kind) { return kind == EffectKind::Scanlines ? 150 : 100; }

// The UTF-8 field is filled only when the code page bytes cannot carry the text, so it takes
// precedence when present.
std::string LayerText(const TextLayer& layer) {
  return layer.TextContentUtf8.empty() ? Cp1252ToUtf8(layer.TextContent) : layer.TextContentUtf8;
}

void SetLayerText(TextLayer& layer, std::string_view utf8) {
  // Bad sequences are kept as U+FFFD, so the stored text is always UTF-8.
  std::string text = UnicodeToUtf8(Utf8ToUnicode(utf8));
  layer.TextContent = Utf8ToCp1252(text);
  // Converting back shows whether code page 1252 lost anything. "é" survives and needs no second
  // copy; a Chinese character does not, so the full UTF-8 is kept too.
  if (Cp1252ToUtf8(layer.TextContent) == text)
    layer.TextContentUtf8.clear();
  else
    layer.TextContentUtf8 = std::move(text);
}

Project::Project() {
  for (EffectKind kind : kEffectKinds) effect(kind).Transparency = DefaultEffectTransparency(kind);
}

namespace {

// One search for both the changing and the looking kind of project.
template <typename Ref, typename P>
Ref Find(P& project, LayerId id) {
  // Text layers are searched first, which gives the same winner as Index when two layers share an
  // id.
  for (auto& t : project.TextLayers)
    if (t.Id == id) return {&t, nullptr};
  for (auto& i : project.ImageLayers)
    if (i.Id == id) return {nullptr, &i};
  return {};
}

template <typename Ref, typename P>
std::unordered_map<LayerId, Ref> Index(P& project) {
  std::unordered_map<LayerId, Ref> index;
  index.reserve(project.TextLayers.size() + project.ImageLayers.size());
  // try_emplace keeps the first: a text layer wins over an image layer with the same id.
  for (auto& t : project.TextLayers) index.try_emplace(t.Id, Ref{&t, nullptr});
  for (auto& i : project.ImageLayers) index.try_emplace(i.Id, Ref{nullptr, &i});
  return index;
}

}  // namespace

LayerRef FindLayer(Project& project, LayerId id) { return Find<LayerRef>(project, id); }
ConstLayerRef FindLayer(const Project& project, LayerId id) { return Find<ConstLayerRef>(project, id); }
std::unordered_map<LayerId, LayerRef> IndexLayers(Project& project) { return Index<LayerRef>(project); }
std::unordered_map<LayerId, ConstLayerRef> IndexLayers(const Project& project) {
  return Index<ConstLayerRef>(project);
}

bool RemoveLayer(Project& project, LayerId id) {
  auto& order = project.LayerOrder;
  const auto erased = [id](auto& layers) {
    return std::erase_if(layers, [id](const auto& layer) { return layer.Id == id; });
  };
  // Added rather than joined with ||, so image layers are searched even after a text layer was
  // removed.
  const std::size_t removed = erased(project.TextLayers) + erased(project.ImageLayers);
  std::erase(order, id);
  return removed > 0;
}

// The caller supplies copyId and should pass an unused one, since a lookup by a shared id finds
// only one of the layers.
LayerRef DuplicateLayer(Project& project, LayerId id, LayerId copyId, std::string name) {
  const LayerRef found = FindLayer(project, id);
  if (!found) return {};
  // Copied before the collection grows, which may move the original.
  const auto place = [&](auto layer, auto& layers) {
    layer.Id = copyId;
    layer.Name = std::move(name);
    layers.push_back(std::move(layer));
    return &layers.back();
  };
  LayerRef copy;
  if (found.text != nullptr)
    copy.text = place(*found.text, project.TextLayers);
  else
    copy.image = place(*found.image, project.ImageLayers);
  auto& order = project.LayerOrder;
  const auto at = std::find(order.begin(), order.end(), id);
  // The copy follows its original: duplicating 7 in 5, 7, 9 gives 5, 7, copy, 9. An original
  // absent from the order has no next position, so the copy goes to the end.
  order.insert(at == order.end() ? at : at + 1, copyId);
  return copy;
}

// Resets the existing object field by field; a field not named here keeps its value.
void ResetProjectValues(Project& project) {
  project.TextLayers.clear();
  project.ImageLayers.clear();
  project.LayerOrder.clear();
  project.ProjectPath.clear();
  for (EffectKind kind : kEffectKinds) {
    EffectSlot& slot = project.effect(kind);
    slot.Color = kWhite;
    slot.PendingFlipVert = 0;
    slot.PendingFlipHoriz = 0;
    slot.Enabled = 1;
    slot.EntryIndex = 0;
    slot.Transparency = DefaultEffectTransparency(kind);
  }
  project.BordersColor = kDefaultBordersColor;
  project.AddBorders = 1;
  project.GradientType = 0;
  project.FirstColorR = 0;
  project.FirstColorG = 140;
  project.FirstColorB = 0;
  project.SecondColorR = 200;
  project.SecondColorG = 250;
  project.SecondColorB = 20;
  project.Animation = {};
}

void SetLayerImage(ImageLayer& layer, std::shared_ptr<const Image> decoded,
                   std::shared_ptr<const PictureFrames> frames) {
  // Image and frames are replaced together, so frames of the previous picture do not stay beside a
  // new one.
  layer.LoadedImage = std::move(decoded);
  layer.LoadedFrames = std::move(frames);
}

void SetLayerImage(ImageLayer& layer, Image decoded) {
  SetLayerImage(layer, std::make_shared<const Image>(std::move(decoded)));
}

// The view borrows the image without sharing ownership, so it must not be used once the last owner
// has let the image go. A layer with no picture gives an empty view.
ImageView LayerPicture(const ImageLayer& layer) {
  ImageView view;
  if (!layer.LoadedImage || layer.LoadedImage->empty()) return view;
  view.image = layer.LoadedImage.get();
  view.mirrorX = layer.FlipX == 1;
  view.mirrorY = layer.FlipY == 1;
  if (layer.UseTransparency == 1) view.key = layer.TransparencyColor;
  return view;
}

}  // namespace tsw
