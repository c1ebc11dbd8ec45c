/*
 * Renders the frames of a project and hands them to the GIF or APNG encoder. For a GIF it first
 * derives the palette limits from the project, including the colours that must not be
 * approximated.
 */
#include "render/animation_export.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "render/animation_frames.h"

namespace tsw {

std::string_view AnimationExtension(AnimationFormat format) {
  return format == AnimationFormat::Gif ? ".gif" : ".png";
}

std::string ApplyAnimationExtension(const std::string& path, AnimationFormat format) {
  const std::string_view extension = AnimationExtension(format);
  // The length is checked first, as the subtraction would wrap around for a shorter path. For a
  // GIF, "bar.GIF" stays as it is and "bar.png" becomes "bar.png.gif".
  const bool has = path.size() >= extension.size() &&
                   AsciiLowered(path.substr(path.size() - extension.size())) == extension;
  return has ? path : path + std::string(extension);
}

std::vector<RgbColor> ExactColors(const Project& project) {
  std::vector<RgbColor> colors;
  for (const TextLayer& text : project.TextLayers) {
    if (text.Hidden == 1) continue;  // drawn on no frame
    colors.push_back(text.TextColor & 0xFFFFFFu);
    // A system font's outline is a solid ring of its own colour.
    if (text.UseInternalFont != 1 && text.UseCustomFont == 1 && text.Style.OutlineWidth > 0)
      colors.push_back(text.Style.OutlineColor & 0xFFFFFFu);
  }
  if (project.AddBorders == 1) colors.push_back(project.BordersColor & 0xFFFFFFu);
  // Sorting brings equal colours together, which std::unique needs to remove them.
  std::sort(colors.begin(), colors.end());
  colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
  return colors;
}

GifOptions GifOptionsFor(const Project& project, GifOptions options) {
  // The stricter limit wins: 128 from the caller and 64 from the project give 64. Exact colours
  // the caller already listed are kept, and the project's follow them.
  options.maxColors = std::min(options.maxColors, std::clamp(project.Animation.Colors, kMinGifColors, kMaxGifColors));
  for (const RgbColor c : ExactColors(project)) options.exactColors.push_back(c);
  return options;
}

std::vector<std::uint8_t> EncodeUserbarAnimation(Project& project, EffectCatalogs& catalogs, AnimationFormat format,
                                                 const GifOptions& options, GifReport* report) {
  const std::vector<Image> frames = RenderAnimationFrames(project, catalogs);
  const int delay = project.Animation.FrameDelay;
  // An APNG has no use for the GIF options, and the report is left unwritten.
  if (format == AnimationFormat::Apng) return EncodeApng(frames, delay);
  return EncodeAnimatedGif(frames, delay, GifOptionsFor(project, options), report);
}

}  // namespace tsw
