#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/codecs/animation_encode.h"
#include "model/effects.h"
#include "model/project.h"

namespace tsw {

// The value is the position of the format in the save chooser.
enum class AnimationFormat { Gif = 0, Apng = 1 };

// ".gif", ".png".
std::string_view AnimationExtension(AnimationFormat format);
// Appends the extension unless the path already ends with it, in any case.
std::string ApplyAnimationExtension(const std::string& path, AnimationFormat format);

// The colours a palette must keep exact: the shown text layers' and the
// border's.
std::vector<RgbColor> ExactColors(const Project& project);

// The GIF palette's limits for the project: its colour count and the exact
// colours, on top of `options`.
GifOptions GifOptionsFor(const Project& project, GifOptions options = {});

// Every frame of the userbar, encoded; empty when the encoder fails. A
// still userbar gives a file of one frame.
std::vector<std::uint8_t> EncodeUserbarAnimation(Project& project, EffectCatalogs& catalogs, AnimationFormat format,
                                                 const GifOptions& options = {}, GifReport* report = nullptr);

}  // namespace tsw
