#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/codecs/codec_util.h"

namespace tsw {
namespace codec {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Everything libpng touches lives here, in the caller's frame, so that a
// longjmp out of libpng never skips a destructor: the functions that call
// setjmp hold no C++ objects of their own, and all allocation happens
// between the two libpng phases, where no jump can land.
struct PngJob {
  Bytes bytes;
  std::size_t pos = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[160] = "";

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int colorType = 0;
  int interlace = 0;
  int channels = 0;
  std::size_t rowBytes = 0;
  std::array<Pixel, 256> palette{};
  std::vector<png_bytep> rowPointers;
};

void ReadFromMemory(png_structp png, png_bytep out, std::size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (job->bytes.size() - job->pos < count) png_error(png, "the file is cut short");
  std::memcpy(out, job->bytes.data() + job->pos, count);
  job->pos += count;
}

void OnError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "damaged PNG file: %s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool ReadHeader(PngJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_set_user_limits(job.png, kMaxImageSide, kMaxImageSide);
  // Only the pixels matter here. Text, colour profiles and every other side
  // chunk are skipped unread: libpng would otherwise inflate and keep each
  // compressed text chunk, so a tiny file could claim gigabytes.
  png_set_keep_unknown_chunks(job.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_cache_max(job.png, 16);
  png_set_chunk_malloc_max(job.png, 8 * 1024 * 1024);
  png_set_read_fn(job.png, &job, ReadFromMemory);
  png_read_info(job.png, job.info);

  int bitDepth = 0;
  png_get_IHDR(job.png, job.info, &job.width, &job.height, &bitDepth, &job.colorType, &job.interlace, nullptr,
               nullptr);
  if (bitDepth == 16) png_set_scale_16(job.png);
  if (job.colorType == PNG_COLOR_TYPE_PALETTE) {
    // Looked up by hand rather than with png_set_palette_to_rgb, which would
    // also turn tRNS into an alpha channel; the editor keeps palette files opaque.
    if (bitDepth < 8) png_set_packing(job.png);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(job.png, job.info, &entries, &count) != 0) {
      for (int i = 0; i < count && i < 256; ++i)
        job.palette[i] = Pixel{entries[i].red, entries[i].green, entries[i].blue, 255};
    }
  } else if (job.colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
    png_set_expand_gray_1_2_4_to_8(job.png);
  }
  png_set_interlace_handling(job.png);
  png_read_update_info(job.png, job.info);
  job.channels = png_get_channels(job.png, job.info);
  job.rowBytes = png_get_rowbytes(job.png, job.info);
  return png_get_bit_depth(job.png, job.info) == 8;
}

bool ReadPixels(PngJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_read_image(job.png, job.rowPointers.data());
  return true;
}

void ConvertRow(const PngJob& job, const std::uint8_t* src, Pixel* dst);

// Without interlacing, one row at a time straight into the picture: a large
// picture then costs its pixels once, not twice.
bool ReadPixelsRowByRow(PngJob& job, Image& image) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  for (png_uint_32 y = 0; y < job.height; ++y) {
    png_read_row(job.png, job.rowPointers[0], nullptr);
    ConvertRow(job, job.rowPointers[0], image.row(static_cast<int>(y)));
  }
  return true;
}

int ExpectedChannels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    case PNG_COLOR_TYPE_PALETTE: return 1;
    default: return 0;
  }
}

void ConvertRow(const PngJob& job, const std::uint8_t* src, Pixel* dst) {
  const std::size_t w = job.width;
  for (std::size_t x = 0; x < w; ++x) {
    switch (job.colorType) {
      case PNG_COLOR_TYPE_GRAY: dst[x] = Pixel{src[x], src[x], src[x], 255}; break;
      case PNG_COLOR_TYPE_GRAY_ALPHA: dst[x] = Pixel{src[2 * x], src[2 * x], src[2 * x], src[2 * x + 1]}; break;
      case PNG_COLOR_TYPE_RGB: dst[x] = Pixel{src[3 * x], src[3 * x + 1], src[3 * x + 2], 255}; break;
      case PNG_COLOR_TYPE_RGB_ALPHA:
        dst[x] = Pixel{src[4 * x], src[4 * x + 1], src[4 * x + 2], src[4 * x + 3]};
        break;
      default: dst[x] = job.palette[src[x]]; break;
    }
  }
}

// Refuses a giant picture from its IHDR before libpng is even set up, so the
// caller gets TooLarge rather than libpng's generic limit error.
bool HeaderClaimsTooLarge(Bytes b, std::int64_t& w, std::int64_t& h) {
  if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return false;
  w = Be32(b, 16);
  h = Be32(b, 20);
  return w > 0 && h > 0 && !ImageSizeAllowed(w, h);
}

}  // namespace

ImageLoadResult DecodePngFile(Bytes bytes) {
  if (bytes.size() < sizeof kPngSignature || std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0)
    return Failure(ImageLoadError::UnknownFormat, "not a PNG file");
  if (std::int64_t w = 0, h = 0; HeaderClaimsTooLarge(bytes, w, h)) return TooLargeFailure(w, h);

  PngJob job;
  job.bytes = bytes;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
  if (job.png == nullptr) return OutOfMemoryFailure();
  struct Cleanup {
    PngJob& job;
    ~Cleanup() { png_destroy_read_struct(&job.png, job.info != nullptr ? &job.info : nullptr, nullptr); }
  } cleanup{job};
  job.info = png_create_info_struct(job.png);
  if (job.info == nullptr) return OutOfMemoryFailure();

  if (!ReadHeader(job)) {
    if (job.message[0] == '\0') return Failure(ImageLoadError::Corrupt, "unsupported PNG layout");
    return Failure(ImageLoadError::Corrupt, job.message);
  }
  if (!ImageSizeAllowed(job.width, job.height)) return TooLargeFailure(job.width, job.height);
  const int channels = ExpectedChannels(job.colorType);
  if (channels == 0 || job.channels != channels || job.rowBytes != std::size_t{job.width} * channels)
    return Failure(ImageLoadError::Corrupt, "unsupported PNG layout");

  const bool alpha = job.colorType == PNG_COLOR_TYPE_GRAY_ALPHA || job.colorType == PNG_COLOR_TYPE_RGB_ALPHA;
  Image image(static_cast<int>(job.width), static_cast<int>(job.height), alpha ? 32 : 24);
  if (job.interlace == PNG_INTERLACE_NONE) {
    std::vector<std::uint8_t> row(job.rowBytes);
    job.rowPointers.assign(1, row.data());
    if (!ReadPixelsRowByRow(job, image)) return Failure(ImageLoadError::Corrupt, job.message);
    return Success(std::move(image));
  }
  // Interlaced passes revisit every row, so the whole picture is read first.
  std::vector<std::uint8_t> rows(job.rowBytes * job.height);
  job.rowPointers.resize(job.height);
  for (std::size_t y = 0; y < job.height; ++y) job.rowPointers[y] = rows.data() + y * job.rowBytes;
  if (!ReadPixels(job)) return Failure(ImageLoadError::Corrupt, job.message);
  for (int y = 0; y < image.height; ++y) ConvertRow(job, job.rowPointers[y], image.row(y));
  return Success(std::move(image));
}

}  // namespace codec

std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes) noexcept {
  try {
    return codec::DecodePngFile(bytes).image;
  } catch (...) {  // out of memory: nothing may escape into the caller
    return std::nullopt;
  }
}

}  // namespace tsw
