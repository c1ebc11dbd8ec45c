#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/image.h"

namespace tsw {

// Why an image could not be loaded.
//  CannotOpen     the path could not be opened or read (missing, no permission, or
//                 not a regular file: a folder, FIFO or device)
//  EmptyFile      the file has no bytes at all
//  UnknownFormat  the bytes are not BMP, ICO, PNG, JPEG, JPEG 2000 or GIF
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
// freely, and a ".jpg" that is really a PNG must still open. A GIF gives its
// first frame, 32-bit, as large as its screen: pixels outside the frame and
// pixels of the transparent colour are transparent black.
ImageLoadResult DecodeImage(std::span<const std::uint8_t> bytes) noexcept;

// Reads the whole file in binary, then DecodeImage. The path is UTF-8.
ImageLoadResult LoadImageFile(const std::string& path) noexcept;

// The most frames an animation may have; a GIF with more is refused as TooLarge.
inline constexpr std::size_t kMaxPictureFrames = 1024;

// Every frame of an animated picture, each composed onto the logical screen as a viewer shows it
// (disposal methods 0-3 and transparency honoured), 32-bit straight alpha. A still picture of any
// other format gives one frame, exactly as DecodeImage gives it. delaysMs[i] is frame i's display
// time; GIF delays of 0 or 1 hundredths read as 100 ms, as browsers show them.
//
// Limits, each refused as TooLarge: the screen by ImageSizeAllowed; at most
// kMaxPictureFrames frames; the frames together (frames x screen area, and
// the frames' own areas added up) at most kMaxImagePixels pixels, so an
// animation never costs more memory than the largest still picture.
// Frames reaching outside the screen are clipped to it; only the first frame
// grows the screen to hold it, as browsers do for files whose screen is too
// small or 0 x 0. A GIF that is cut short or damaged after some complete
// frames gives those frames, as browsers show it; with none it is Corrupt.
// A frame whose data ends early keeps the pixels it has. A frame without a
// colour table, local or global, is damaged. Colour indices past the end of
// the table show opaque black. Disposal 4, which some encoders write for 3,
// restores too. A still picture of another format has delay 0.
struct AnimatedImageLoadResult {
  std::vector<Image> frames;
  std::vector<int> delaysMs;
  ImageLoadError error = ImageLoadError::None;
  std::string message;
};
AnimatedImageLoadResult DecodeAnimatedImage(std::span<const std::uint8_t> bytes) noexcept;
AnimatedImageLoadResult LoadAnimatedImageFile(const std::string& path) noexcept;

// Single-format decoders for bytes already known to be that format (embedded
// assets). PNG: grey+alpha and RGBA give 32 bits, every other colour type 24.
// BMP: 32-bit files give 32 bits, every other bit count 24.
std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes) noexcept;
std::optional<Image> DecodeBmp(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace tsw
