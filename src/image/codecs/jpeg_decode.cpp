#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "image/codecs/codec_util.h"

namespace tsw::codec {
namespace {

// A hostile progressive file can hold thousands of tiny scans and keep the
// decoder busy for minutes; real files use about ten.
constexpr int kMaxScans = 500;
constexpr long kMaxDecoderMemory = 1L << 30;

// Everything libjpeg touches lives here, in the caller's frame: the functions
// that call setjmp own no C++ objects, and all allocation happens between
// the two libjpeg phases, where no jump can land.
struct JpegJob {
  jpeg_error_mgr errors{};
  jpeg_decompress_struct cinfo{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX + 32] = "";
  Bytes bytes;
  bool adobeInvertedCmyk = false;
  std::vector<std::uint8_t> row;  // sized by the caller before the pixel phase
};

JpegJob& JobOf(j_common_ptr cinfo) { return *static_cast<JpegJob*>(cinfo->client_data); }

[[noreturn]] void Abort(j_common_ptr cinfo, const char* reason) {
  JpegJob& job = JobOf(cinfo);
  std::snprintf(job.message, sizeof job.message, "damaged JPEG file: %s", reason);
  std::longjmp(job.jump, 1);
}

[[noreturn]] void OnErrorExit(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX] = "";
  (*cinfo->err->format_message)(cinfo, text);
  Abort(cinfo, text);
}

// Warnings are never printed. Running out of data is one, though: the memory
// source then pads the file with a fake end marker and the lower part of the
// picture comes out grey, so a cut-short file is refused instead.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF) Abort(cinfo, "the file is cut short");
}

void OnOutputMessage(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    Abort(cinfo, "too many scans");
}

bool ReadHeader(JpegJob& job) {
  if (setjmp(job.jump)) return false;
  jpeg_create_decompress(&job.cinfo);
  job.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  job.cinfo.progress = &job.progress;
  jpeg_mem_src(&job.cinfo, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
  jpeg_read_header(&job.cinfo, TRUE);

  switch (job.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: job.cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: job.cinfo.out_color_space = JCS_CMYK; break;
    case JCS_UNKNOWN: job.cinfo.out_color_space = JCS_UNKNOWN; break;  // passed through as stored
    default: job.cinfo.out_color_space = JCS_RGB; break;
  }
  // Photoshop, and everything that copied it, stores CMYK inverted and says so
  // with an Adobe marker.
  job.adobeInvertedCmyk = job.cinfo.saw_Adobe_marker != 0;
  jpeg_calc_output_dimensions(&job.cinfo);
  return true;
}

bool ReadPixels(JpegJob& job, Image& image) {
  if (setjmp(job.jump)) return false;
  jpeg_start_decompress(&job.cinfo);
  const int components = job.cinfo.output_components;
  const bool plainCmyk = !job.adobeInvertedCmyk;
  while (job.cinfo.output_scanline < job.cinfo.output_height) {
    const int y = static_cast<int>(job.cinfo.output_scanline);
    JSAMPROW rows[1] = {job.row.data()};
    if (jpeg_read_scanlines(&job.cinfo, rows, 1) != 1) Abort(reinterpret_cast<j_common_ptr>(&job.cinfo), "no data");
    const std::uint8_t* src = job.row.data();
    Pixel* dst = image.row(y);
    for (int x = 0; x < image.width; ++x, src += components) {
      if (components == 1) {
        dst[x] = Pixel{src[0], src[0], src[0], 255};
      } else if (components == 3) {
        dst[x] = Pixel{src[0], src[1], src[2], 255};
      } else {
        // Each channel is the light its ink lets through, times what the black
        // ink lets through. Inverted (Adobe) samples already are light.
        auto light = [plainCmyk](std::uint8_t sample) { return plainCmyk ? 255u - sample : unsigned{sample}; };
        const unsigned k = light(src[3]);
        auto channel = [&](std::uint8_t sample) { return static_cast<std::uint8_t>((light(sample) * k + 127) / 255); };
        dst[x] = Pixel{channel(src[0]), channel(src[1]), channel(src[2]), 255};
      }
    }
  }
  return true;
}

}  // namespace

ImageLoadResult DecodeJpegFile(Bytes bytes) {
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
    return Failure(ImageLoadError::UnknownFormat, "not a JPEG file");

  JpegJob job;
  job.bytes = bytes;
  job.cinfo.err = jpeg_std_error(&job.errors);
  job.cinfo.client_data = &job;
  job.errors.error_exit = OnErrorExit;
  job.errors.emit_message = OnMessage;
  job.errors.output_message = OnOutputMessage;
  job.progress.progress_monitor = OnProgress;
  struct Cleanup {
    JpegJob& job;
    ~Cleanup() { jpeg_destroy_decompress(&job.cinfo); }
  } cleanup{job};

  if (!ReadHeader(job)) return Failure(ImageLoadError::Corrupt, job.message);
  const std::int64_t w = job.cinfo.output_width;
  const std::int64_t h = job.cinfo.output_height;
  if (!ImageSizeAllowed(w, h)) return TooLargeFailure(w, h);
  const int components = job.cinfo.output_components;
  if (components != 1 && components != 3 && !(components == 4 && job.cinfo.out_color_space == JCS_CMYK))
    return Failure(ImageLoadError::Corrupt, "unsupported JPEG colour layout");

  job.row.resize(static_cast<std::size_t>(w) * components);
  Image image(static_cast<int>(w), static_cast<int>(h), 24);
  if (!ReadPixels(job, image)) return Failure(ImageLoadError::Corrupt, job.message);
  return Success(std::move(image));
}

}  // namespace tsw::codec
