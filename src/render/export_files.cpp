/*
 * Splits an export into two steps: MakeExportSource renders the project into plain images, and
 * EncodeExport turns those into the bytes of one kind. Encoding only reads the source, so one
 * source can serve several kinds.
 */
#include "render/export_files.h"

#include <algorithm>

#include "image/codecs/image_encode.h"
#include "render/animation_export.h"
#include "render/animation_frames.h"
#include "render/compositor.h"

namespace tsw {

bool IsAnimation(ExportKind kind) { return kind == ExportKind::Gif || kind == ExportKind::Apng; }

std::string_view ExportKindExtension(ExportKind kind) {
  switch (kind) {
    case ExportKind::Jpeg: return ".jpg";
    case ExportKind::Bmp: return ".bmp";
    case ExportKind::Gif: return ".gif";
    case ExportKind::Png:
    case ExportKind::SmallPng:
    // These three share the extension after the switch, so the extension alone does not tell an
    // animated PNG from a still one.
    case ExportKind::Apng: break;
  }
  return ".png";
}

ExportSource MakeExportSource(Project& project, EffectCatalogs& catalogs) {
  ExportSource source;
  RenderTargets targets;
  targets.preview = Image();  // an empty target is not drawn
  RenderUserbar(project, catalogs, targets);
  source.userbar = targets.userbar;
  // A still project leaves the frames empty, which is how EncodeExport knows to return no bytes
  // for Gif and Apng.
  if (project.Animation.animated()) {
    source.frames = RenderAnimationFrames(project, catalogs);
    source.frameDelay = project.Animation.FrameDelay;
    source.gif = GifOptionsFor(project);
  }
  return source;
}

std::vector<std::uint8_t> EncodeExport(ExportKind kind, const ExportSource& source) {
  switch (kind) {
    case ExportKind::Png: return EncodeImage(source.userbar, ExportFormat::Png);
    // MakeExportSource leaves the quality at its default, so a caller wanting another sets it on
    // the source before encoding.
    case ExportKind::Jpeg: return EncodeImage(source.userbar, ExportFormat::Jpeg, source.jpegQuality);
    case ExportKind::Bmp: return EncodeImage(source.userbar, ExportFormat::Bmp);
    case ExportKind::SmallPng: return EncodeSmallestPng(source.userbar);
    case ExportKind::Gif:
      if (source.frames.empty()) return {};
      return EncodeAnimatedGif(source.frames, source.frameDelay, source.gif);
    case ExportKind::Apng:
      if (source.frames.empty()) return {};
      return EncodeApng(source.frames, source.frameDelay);
  }
  return {};
}

}  // namespace tsw
