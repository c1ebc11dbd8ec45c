#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/layer_ids.h"
#include "render/font.h"
#include "render/image.h"
#include "render/image_view.h"

namespace tsw {

inline constexpr int kUserbarWidth = 350;
inline constexpr int kUserbarHeight = 19;
inline constexpr std::string_view kProgramVersion = "2.1";

// The three overlay effects, always in this order.
enum class EffectKind { InnerGlow = 0, Scanlines = 1, Highlight = 2 };
inline constexpr std::array<EffectKind, 3> kEffectKinds = {EffectKind::InnerGlow, EffectKind::Scanlines,
                                                           EffectKind::Highlight};
// The word with which project files name the slot's keys: "Glow", "Scanline", "Highlight".
std::string_view EffectPrefix(EffectKind kind);
// Transparency of the effect in a new project: 100, 150, 100.
int DefaultEffectTransparency(EffectKind kind);

inline constexpr RgbColor kWhite = 16777215;
inline constexpr RgbColor kDefaultBordersColor = 25600;  // red 0, green 100, blue 0
inline constexpr RgbColor kPureGreen = 65280;

struct EffectSlot {
  int Enabled = 1;
  // Row of the kind's entry choice; -1 or out of range means no entry.
  int EntryIndex = 0;
  RgbColor Color = kWhite;
  // A mirroring of the chosen overlay requested and not yet carried out.
  int PendingFlipVert = 0;
  int PendingFlipHoriz = 0;
  // Parity of the mirrorings requested; survives a reset.
  int FlippedVert = 0;
  int FlippedHoriz = 0;
  int Transparency = 0;
};

// The six fields every layer begins with.
struct LayerBase {
  std::string Name;
  int Transparency = 0;
  int Scale = 100;  // percent; a text layer keeps it but draws at natural size
  int PosX = 5;
  int PosY = 3;
  LayerId Id = 0;
};

struct TextLayer : LayerBase {
  std::string TextContent;  // Windows-1252 bytes
  RgbColor TextColor = 0;
  int UseInternalFont = 0;
  int UseCustomFont = 0;
  std::string CustomFontName = "Arial";
  int CustomFontSize = 8;
  int CustomFontStyle = 0;  // kFontStyleBold | kFontStyleItalic
  std::unique_ptr<Font> LoadedFont;
};

struct ImageLayer : LayerBase {
  std::string ImagePath;
  // The picture as decoded from ImagePath. Layers showing the same file share
  // one decoded picture; each sees it through its own flips and colour key
  // (LayerPicture), so a layer costs no copy of its own.
  std::shared_ptr<const Image> LoadedImage;
  int UseTransparency = 0;
  RgbColor TransparencyColor = kPureGreen;
  int FlipX = 0;
  int FlipY = 0;
};

struct Project {
  std::array<EffectSlot, 3> Effects;
  int AddBorders = 1;
  RgbColor BordersColor = kDefaultBordersColor;
  int GradientType = 0;  // 0: left to right ("Vertical"), 1: top to bottom ("Horizontal")
  int FirstColorR = 0, FirstColorG = 140, FirstColorB = 0;
  int SecondColorR = 200, SecondColorG = 250, SecondColorB = 20;
  // Stacking order: position 0 is drawn first (lowest).
  std::vector<LayerId> LayerOrder;
  std::vector<TextLayer> TextLayers;    // creation order, no meaning
  std::vector<ImageLayer> ImageLayers;  // creation order, no meaning
  std::string ProjectPath;

  Project();
  EffectSlot& effect(EffectKind kind) { return Effects[static_cast<std::size_t>(kind)]; }
  const EffectSlot& effect(EffectKind kind) const { return Effects[static_cast<std::size_t>(kind)]; }
  RgbColor firstColor() const { return MakeRgb(FirstColorR, FirstColorG, FirstColorB); }
  RgbColor secondColor() const { return MakeRgb(SecondColorR, SecondColorG, SecondColorB); }
};

// A layer found by id: at most one of the two is set.
struct LayerRef {
  TextLayer* text = nullptr;
  ImageLayer* image = nullptr;
  explicit operator bool() const { return text != nullptr || image != nullptr; }
  LayerBase* base() const { return text ? static_cast<LayerBase*>(text) : image; }
};

// Text layers are searched first, then image layers.
LayerRef FindLayer(Project& project, LayerId id);

// Every layer by id, as FindLayer would find it, for walks over LayerOrder
// that must stay linear in the number of layers. Valid until a layer is added
// or removed.
std::unordered_map<LayerId, LayerRef> IndexLayers(Project& project);

// Takes the layer out of its collection and out of LayerOrder, releasing its
// font or images. False when no layer has the id. Its id stays taken.
bool RemoveLayer(Project& project, LayerId id);

// Puts every value back to a new project's, removing all layers with their
// resources. The flip parities are kept: they describe the catalog images,
// which keep their orientation for the whole run.
void ResetProjectValues(Project& project);

// Gives an image layer the picture decoded from its file.
void SetLayerImage(ImageLayer& layer, std::shared_ptr<const Image> decoded);
void SetLayerImage(ImageLayer& layer, Image decoded);

// What the layer shows of its picture: mirrored left-right when FlipX is 1,
// then top-bottom when FlipY is 1, then keyed with TransparencyColor when
// UseTransparency is 1. Empty without a picture.
ImageView LayerPicture(const ImageLayer& layer);

}  // namespace tsw
