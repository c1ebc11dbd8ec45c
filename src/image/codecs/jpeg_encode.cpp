#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <new>

#include "image/codecs/image_encode.h"

namespace tsw {
namespace {

// As with libpng, errors arrive by longjmp: nothing with a destructor may sit
// between the setjmp in CompressJpeg and the library frames.

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
// The default prints to stderr; a GUI program has nowhere useful to show it.
void JpegQuiet(j_common_ptr) {}

// Our own destination rather than jpeg_mem_dest: when compression fails after
// its buffer has grown, jpeg_mem_dest leaves the caller's pointer on freed
// memory and the grown buffer unreachable.
struct JpegSink {
  jpeg_destination_mgr pub;
  std::vector<std::uint8_t>* out;
  JOCTET chunk[16384];
};

void SinkInit(j_compress_ptr cinfo) {
  auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
  sink->pub.next_output_byte = sink->chunk;
  sink->pub.free_in_buffer = sizeof sink->chunk;
}

bool SinkAppend(JpegSink* sink, std::size_t count) {
  try {
    sink->out->insert(sink->out->end(), sink->chunk, sink->chunk + count);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

boolean SinkFlushChunk(j_compress_ptr cinfo) {
  auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
  // Outside any C++ handler: the error path longjmps.
  if (!SinkAppend(sink, sizeof sink->chunk)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  SinkInit(cinfo);
  return TRUE;
}

void SinkTerm(j_compress_ptr cinfo) {
  auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
  if (!SinkAppend(sink, sizeof sink->chunk - sink->pub.free_in_buffer)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

// `quality` as libjpeg takes it, 0 .. 100 (0 counts as 1).
bool CompressJpeg(const Image& image, int quality, JSAMPLE* row, JpegSink* sink) {
  // Zeroed so that destroying after an early failure finds no stray pointers.
  jpeg_compress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegFail;
  err.pub.output_message = JpegQuiet;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);

  sink->pub.init_destination = SinkInit;
  sink->pub.empty_output_buffer = SinkFlushChunk;
  sink->pub.term_destination = SinkTerm;
  cinfo.dest = &sink->pub;

  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // No forced baseline: at the top setting every table entry is 1 anyway,
  // and lower settings keep libjpeg's own clamping.
  jpeg_set_quality(&cinfo, quality, FALSE);
  jpeg_start_compress(&cinfo, TRUE);

  const bool alpha = image.hasAlpha();
  while (cinfo.next_scanline < cinfo.image_height) {
    const Pixel* src = image.row(static_cast<int>(cinfo.next_scanline));
    for (int x = 0; x < image.width; ++x) {
      const Pixel p = alpha ? FlattenOntoWhite(src[x]) : src[x];
      row[3 * x + 0] = p.r;
      row[3 * x + 1] = p.g;
      row[3 * x + 2] = p.b;
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

std::vector<std::uint8_t> Compressed(const Image& image, int quality) {
  if (!CanEncode(image)) return {};
  try {
    std::vector<std::uint8_t> out;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(image.width) * 3);
    auto sink = std::make_unique<JpegSink>();
    sink->out = &out;
    if (!CompressJpeg(image, quality, row.data(), sink.get())) return {};
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality0to10) {
  return Compressed(image, std::clamp(quality0to10, 0, 10) * 10);
}

std::vector<std::uint8_t> EncodeJpegAtQuality(const Image& image, int quality) {
  return Compressed(image, std::clamp(quality, kMinJpegQuality, kMaxJpegQuality));
}

}  // namespace tsw
