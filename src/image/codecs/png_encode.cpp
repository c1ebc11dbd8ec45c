#include <png.h>

#include <csetjmp>
#include <new>

#include "image/codecs/image_encode.h"

namespace tsw {
namespace {

// libpng reports errors by longjmp; everything below that can be jumped over
// is plain C data, and all owning C++ objects live in EncodePng, which is
// never jumped out of.

struct PngSink {
  std::vector<std::uint8_t>* out;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    sink->out->insert(sink->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  // Raised outside the handler: an exception must not travel through libpng.
  if (failed) png_error(png, "out of memory");
}

// Without our own function libpng would fflush() the io pointer as a FILE*.
void PngFlush(png_structp) {}

[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarn(png_structp, png_const_charp) {}

bool WritePng(png_structp png, png_infop info, const Image& image, png_bytep row, PngSink* sink) {
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_write_fn(png, sink, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Unfiltered rows at maximum compression: on pictures this small the
  // adaptive filters gain next to nothing, and a fixed choice keeps the
  // exported bytes predictable.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_write_info(png, info);

  const bool alpha = image.hasAlpha();
  for (int y = 0; y < image.height; ++y) {
    const Pixel* src = image.row(y);
    for (int x = 0; x < image.width; ++x) {
      row[4 * x + 0] = src[x].r;
      row[4 * x + 1] = src[x].g;
      row[4 * x + 2] = src[x].b;
      row[4 * x + 3] = alpha ? src[x].a : 255;
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Image& image) {
  if (!CanEncode(image)) return {};
  try {
    std::vector<std::uint8_t> out;
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 4);
    out.reserve(row.size() * static_cast<std::size_t>(image.height) / 2 + 64);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
      png_destroy_write_struct(&png, nullptr);
      return {};
    }
    PngSink sink{&out};
    const bool ok = WritePng(png, info, image, row.data(), &sink);
    png_destroy_write_struct(&png, &info);
    if (!ok) return {};
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace tsw
