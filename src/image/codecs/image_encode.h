#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"

namespace tsw {

// The value is the position of the matching filter in the save chooser, so
// the chooser's index can be cast straight to this type.
enum class ExportFormat { Png = 0, Jpeg = 1, Bmp = 2 };

// ".png", ".jpg", ".bmp"; empty for a value outside the enum.
std::string_view ExportExtension(ExportFormat f);

// Appends the format's extension unless the path already ends with it (any
// letter case). Whatever the user typed is never removed or replaced, so
// "bar.jpeg" saved as JPEG becomes "bar.jpeg.jpg".
std::string ApplyExportExtension(const std::string& path, ExportFormat f);

// Composites a straight-alpha pixel over white; the result is opaque.
// Used by the formats that cannot carry alpha.
Pixel FlattenOntoWhite(Pixel p);

// True when the encoders below accept the image: a size the program allows
// and exactly width * height pixels.
bool CanEncode(const Image& image);

// Each returns the complete file contents, or an empty vector when the image
// cannot be encoded (see CanEncode) or the codec library fails.
// A 24-bit image's alpha bytes are ignored by all three.
std::vector<std::uint8_t> EncodePng(const Image& image);                         // 8-bit RGBA
std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality0to10 = 10);  // flattened onto white
std::vector<std::uint8_t> EncodeBmp(const Image& image);                          // 24-bit, flattened onto white

// JPEG quality as libjpeg counts it: from 1, the smallest file, to 100, the
// best picture (what EncodeJpeg's top setting gives).
inline constexpr int kMinJpegQuality = 1, kMaxJpegQuality = 100;
// EncodeJpeg at that quality, clamped to 1 .. 100.
std::vector<std::uint8_t> EncodeJpegAtQuality(const Image& image, int quality);

// The same pixels as the smallest PNG this program can make: a palette of the
// fewest bits when at most 256 colours occur, else RGB without alpha (or RGBA
// when some pixel is not opaque), with the row filters and the compression
// that give the fewest bytes. Never larger than EncodePng's file; empty as
// above.
std::vector<std::uint8_t> EncodeSmallestPng(const Image& image);

// The file contents in format `f`, a JPEG at `jpegQuality` (1 .. 100); empty
// as above.
std::vector<std::uint8_t> EncodeImage(const Image& image, ExportFormat f, int jpegQuality = kMaxJpegQuality);

// Encodes and saves through WriteFileAtomically. The path is used as given:
// call ApplyExportExtension first if the extension rule should apply.
bool WriteImageFile(const Image& image, const std::string& path, ExportFormat f,
                    int jpegQuality = kMaxJpegQuality);

}  // namespace tsw
