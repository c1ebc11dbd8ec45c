#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "image/codecs/animation_encode.h"
#include "image/codecs/image_encode.h"
#include "image/image.h"
#include "model/effects.h"
#include "model/project.h"

namespace tsw {

// Every file the editor can write of a userbar: the three still formats of
// Save userbar, the smallest PNG of the same pixels, and the two animations.
enum class ExportKind { Png, Jpeg, Bmp, SmallPng, Gif, Apng };
inline constexpr std::array<ExportKind, 6> kExportKinds = {ExportKind::Png,      ExportKind::Jpeg, ExportKind::Bmp,
                                                           ExportKind::SmallPng, ExportKind::Gif,  ExportKind::Apng};

bool IsAnimation(ExportKind kind);
// ".png", ".jpg", ".bmp", ".png", ".gif", ".png".
std::string_view ExportKindExtension(ExportKind kind);

// What the files are made of, rendered once: the still userbar, and for an
// animated one every frame with its delay and its palette's limits. Plain
// pixels, so that encoding needs neither the project nor its fonts and may
// run on any thread.
struct ExportSource {
  Image userbar;
  std::vector<Image> frames;  // empty for a still userbar
  int frameDelay = 0;
  GifOptions gif;
  int jpegQuality = kMaxJpegQuality;  // 1 .. 100
};
ExportSource MakeExportSource(Project& project, EffectCatalogs& catalogs);

// The file of that kind, exactly as the editor and tsw-render write it; empty
// when the kind needs frames that the source lacks, or the encoder fails.
std::vector<std::uint8_t> EncodeExport(ExportKind kind, const ExportSource& source);

}  // namespace tsw
