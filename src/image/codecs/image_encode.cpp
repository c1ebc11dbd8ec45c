/*
 * Names, encodes and saves a picture in one of the export formats. WriteImageFile runs
 * EncodeImage, which picks the encoder, and then writes the bytes; an empty byte vector is the
 * failure signal between them. The extension rule is separate and has to be applied by the caller
 * beforehand.
 */
#include "image/codecs/image_encode.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "base/atomic_write.h"

namespace tsw {

std::string_view ExportExtension(ExportFormat f) {
  switch (f) {
    case ExportFormat::Png: return ".png";
    case ExportFormat::Jpeg: return ".jpg";
    case ExportFormat::Bmp: return ".bmp";
  }
  return {};
}

std::string ApplyExportExtension(const std::string& path, ExportFormat f) {
  const std::string_view ext = ExportExtension(f);
  if (ext.empty()) return path;
  if (path.size() >= ext.size()) {
    // Only the last four characters count, deliberately: "bar.jpeg" is not
    // treated as already having ".jpg", and nothing typed is ever rewritten.
    const bool same = std::equal(path.end() - static_cast<std::ptrdiff_t>(ext.size()), path.end(), ext.begin(),
                                 [](char have, char want) { return AsciiLower(have) == want; });
    if (same) return path;
  }
  return path + std::string(ext);
}

// Blends each channel with 255 by alpha, dividing with truncation: c = 100 at a = 128 gives (12800
// + 32385) / 255 = 177. Alpha 255 returns c unchanged and alpha 0 gives 255.
Pixel FlattenOntoWhite(Pixel p) {
  const auto over = [a = static_cast<unsigned>(p.a)](std::uint8_t c) {
    return static_cast<std::uint8_t>((a * c + 255u * (255u - a)) / 255u);
  };
  return Pixel{over(p.r), over(p.g), over(p.b), 255};
}

bool CanEncode(const Image& image) {
  return !image.empty() && ImageSizeAllowed(image.width, image.height) &&
         image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

std::vector<std::uint8_t> EncodeImage(const Image& image, ExportFormat f, int jpegQuality) {
  switch (f) {
    case ExportFormat::Png: return EncodePng(image);
    case ExportFormat::Jpeg: return EncodeJpegAtQuality(image, jpegQuality);
    case ExportFormat::Bmp: return EncodeBmp(image);
  }
  return {};
}

bool WriteImageFile(const Image& image, const std::string& path, ExportFormat f, int jpegQuality) {
  const std::vector<std::uint8_t> bytes = EncodeImage(image, f, jpegQuality);
  // Stopping here keeps a failed encode from replacing the file at `path` with an empty one.
  if (bytes.empty()) return false;
  return WriteFileAtomically(path, bytes);
}

}  // namespace tsw
