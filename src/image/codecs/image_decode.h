#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/image.h"

namespace tsw {

// Why an image could not be loaded.
//  CannotOpen     the path could not be opened or read (missing, no permission, or
//                 not a regular file: a folder, FIFO or device)
//  EmptyFile      the file has no bytes at all
//  UnknownFormat  the bytes are not BMP, ICO, PNG, JPEG or JPEG 2000
//  Corrupt        the format was recognised but the file is damaged, cut short, or
//                 uses a variant this program does not decode
//  TooLarge       the picture is bigger than ImageSizeAllowed() accepts, the file is
//                 absurdly big, or memory ran out while decoding it
enum class ImageLoadError { None, CannotOpen, EmptyFile, UnknownFormat, Corrupt, TooLarge };

// `image` holds a value exactly when `error` is None. `message` is a short reason
// meant for a status line or a message box; empty on success.
struct ImageLoadResult {
  std::optional<Image> image;
  ImageLoadError error = ImageLoadError::None;
  std::string message;
};

// Decides the format from the bytes, never from a file name: users rename files
// freely, and a ".jpg" that is really a PNG must still open.
ImageLoadResult DecodeImage(std::span<const std::uint8_t> bytes) noexcept;

// Reads the whole file in binary, then DecodeImage. The path is UTF-8.
ImageLoadResult LoadImageFile(const std::string& path) noexcept;

// Single-format decoders for bytes already known to be that format (embedded
// assets). PNG: grey+alpha and RGBA give 32 bits, every other colour type 24.
// BMP: 32-bit files give 32 bits, every other bit count 24.
std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes) noexcept;
std::optional<Image> DecodeBmp(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace tsw
