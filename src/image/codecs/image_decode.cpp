/*
 * Turns the bytes of a picture, or a file read whole from a path, into a still image or a list of
 * frames. The format is chosen from the leading bytes alone and the matching codec does the
 * decoding. The still and animated routes share DecodeSniffed; they part only for GIF, which the
 * animated route decodes with its frames and delays, while any other format is wrapped as a single
 * frame. The four public functions are noexcept: they turn exceptions into error results, and the
 * two that take a path hand the bytes they read to the two that take bytes.
 */
#include "image/codecs/image_decode.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <vector>

#include "base/regular_file.h"
#include "image/codecs/codec_util.h"

namespace tsw {
namespace codec {

ImageLoadResult TooLargeFailure(std::int64_t width, std::int64_t height) {
  return Failure(ImageLoadError::TooLarge,
                 "the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)");
}

ImageLoadResult OutOfMemoryFailure() {
  return Failure(ImageLoadError::TooLarge, "not enough memory to load the picture");
}

}  // namespace codec

namespace {

using codec::Bytes;
using codec::Failure;

// No picture the editor accepts needs more than this on disk; a bigger file is
// refused before it is read into memory.
constexpr std::uintmax_t kMaxFileBytes = 1024u * 1024u * 1024u;

// Jp2 is a JPEG 2000 codestream wrapped in a box container, J2k the bare codestream; one decoder
// serves both and is told which it gets.
enum class Format { Unknown, Bmp, Ico, Png, Jpeg, Jp2, J2k, Gif };

// The size test runs first, so the comparison cannot read past the end of short input.
bool StartsWith(Bytes b, std::initializer_list<std::uint8_t> prefix) {
  return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
}

// No two of these signatures can match the same bytes, so the order of the tests does not affect
// the answer. An icon header with an image count of 0 (00 00 01 00 00 00) gives Unknown.
Format Sniff(Bytes b) {
  if (StartsWith(b, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return Format::Png;
  if (StartsWith(b, {0xFF, 0xD8, 0xFF})) return Format::Jpeg;
  if (StartsWith(b, {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A})) return Format::Jp2;
  if (StartsWith(b, {0xFF, 0x4F, 0xFF, 0x51})) return Format::J2k;
  if (StartsWith(b, {'G', 'I', 'F', '8', '7', 'a'}) || StartsWith(b, {'G', 'I', 'F', '8', '9', 'a'})) return Format::Gif;
  if (StartsWith(b, {'B', 'M'})) return Format::Bmp;
  // Four bytes of mostly zeros say little, so an icon must also list an image.
  if (StartsWith(b, {0x00, 0x00, 0x01, 0x00}) && b.size() >= 6 && (b[4] | b[5]) != 0) return Format::Ico;
  return Format::Unknown;
}

ImageLoadResult DecodeSniffed(Bytes bytes) {
  if (bytes.empty()) return Failure(ImageLoadError::EmptyFile, "the file is empty");
  switch (Sniff(bytes)) {
    case Format::Bmp: return codec::DecodeBmpFile(bytes);
    case Format::Ico: return codec::DecodeIcoFile(bytes);
    case Format::Png: return codec::DecodePngFile(bytes);
    case Format::Jpeg: return codec::DecodeJpegFile(bytes);
    case Format::Jp2: return codec::DecodeJpeg2000File(bytes, true);
    case Format::J2k: return codec::DecodeJpeg2000File(bytes, false);
    case Format::Gif: {
      AnimatedImageLoadResult gif = codec::DecodeGifFile(bytes, true);
      // front() below relies on a GIF result without an error holding at least one frame.
      if (gif.error != ImageLoadError::None) return Failure(gif.error, std::move(gif.message));
      return codec::Success(std::move(gif.frames.front()));
    }
    case Format::Unknown: break;
  }
  return Failure(ImageLoadError::UnknownFormat, "not a picture format the editor can read");
}

// Keeps frames and delaysMs the same length: one entry each for a picture, none for a failure,
// whose error and message are carried over.
AnimatedImageLoadResult AnimatedFrom(ImageLoadResult&& still) {
  AnimatedImageLoadResult r;
  r.error = still.error;
  r.message = std::move(still.message);
  if (still.image) {
    r.frames.push_back(std::move(*still.image));
    r.delaysMs.push_back(0);
  }
  return r;
}

AnimatedImageLoadResult DecodeAnimatedSniffed(Bytes bytes) {
  // Empty input goes on to DecodeSniffed, which reports it as EmptyFile.
  if (!bytes.empty() && Sniff(bytes) == Format::Gif) return codec::DecodeGifFile(bytes, false);
  return AnimatedFrom(DecodeSniffed(bytes));
}

// Success is a result with error None and no image, so callers must test `error`, not `image`.
// `out` is filled only on success.
ImageLoadResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
  FileReadResult read = ReadRegularFile(path, kMaxFileBytes);
  switch (read.status) {
    case FileReadStatus::Ok: out = std::move(read.bytes); return {};
    case FileReadStatus::NotRegularFile: return Failure(ImageLoadError::CannotOpen, "not a regular file");
    case FileReadStatus::TooLarge: return Failure(ImageLoadError::TooLarge, "the file is too large");
    case FileReadStatus::CannotOpen: break;
  }
  return Failure(ImageLoadError::CannotOpen, "the file cannot be opened");
}

}  // namespace

ImageLoadResult DecodeImage(std::span<const std::uint8_t> bytes) noexcept {
  try {
    // Running out of memory is caught apart from the rest because it is reported as TooLarge, not
    // as Corrupt.
    return DecodeSniffed(bytes);
  } catch (const std::bad_alloc&) {
    return codec::OutOfMemoryFailure();
  } catch (...) {
    return Failure(ImageLoadError::Corrupt, "the picture cannot be decoded");
  }
}

ImageLoadResult LoadImageFile(const std::string& path) noexcept {
  try {
    std::vector<std::uint8_t> bytes;
    if (ImageLoadResult r = ReadWholeFile(path, bytes); r.error != ImageLoadError::None) return r;
    // DecodeImage lets no exception out, so the handlers below concern reading the file; hence
    // CannotOpen here rather than Corrupt.
    return DecodeImage(bytes);
  } catch (const std::bad_alloc&) {
    return codec::OutOfMemoryFailure();
  } catch (...) {
    return Failure(ImageLoadError::CannotOpen, "the file cannot be read");
  }
}

AnimatedImageLoadResult DecodeAnimatedImage(std::span<const std::uint8_t> bytes) noexcept {
  try {
    return DecodeAnimatedSniffed(bytes);
  } catch (const std::bad_alloc&) {
    return AnimatedFrom(codec::OutOfMemoryFailure());
  } catch (...) {
    return AnimatedFrom(Failure(ImageLoadError::Corrupt, "the picture cannot be decoded"));
  }
}

AnimatedImageLoadResult LoadAnimatedImageFile(const std::string& path) noexcept {
  try {
    std::vector<std::uint8_t> bytes;
    if (ImageLoadResult r = ReadWholeFile(path, bytes); r.error != ImageLoadError::None)
      return AnimatedFrom(std::move(r));
    return DecodeAnimatedImage(bytes);
  } catch (const std::bad_alloc&) {
    return AnimatedFrom(codec::OutOfMemoryFailure());
  } catch (...) {
    return AnimatedFrom(Failure(ImageLoadError::CannotOpen, "the file cannot be read"));
  }
}

}  // namespace tsw
