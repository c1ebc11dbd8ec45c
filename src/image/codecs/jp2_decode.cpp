/*
 * Decodes JPEG 2000, boxed or as a bare codestream, from memory through OpenJPEG. The claimed size
 * is first read straight from the bytes, then the library reads its header, the size and channel
 * count are checked again, and only then are the samples decoded. The library pulls its input
 * through callbacks over a MemoryStream, and Decoder frees its objects on every return path.
 * Convert finally maps each component, which may be subsampled, signed or of another bit depth,
 * onto 8-bit pixels.
 */
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "image/codecs/codec_util.h"

namespace tsw::codec {
namespace {

// ---- reading from memory -------------------------------------------------

struct MemoryStream {
  Bytes bytes;
  // The next byte to read. The callbacks keep it at or below bytes.size(), so the subtractions
  // from the size cannot wrap.
  std::uint64_t pos = 0;
};

// Gives what is left when less than `count` remains; -1 is OpenJPEG's sign for the end of the
// stream. With 10 bytes left, a request for 4096 returns 10 and the next one -1.
OPJ_SIZE_T StreamRead(void* out, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (s->pos >= s->bytes.size()) return static_cast<OPJ_SIZE_T>(-1);
  const std::uint64_t n = std::min<std::uint64_t>(count, s->bytes.size() - s->pos);
  std::memcpy(out, s->bytes.data() + s->pos, static_cast<std::size_t>(n));
  s->pos += n;
  return static_cast<OPJ_SIZE_T>(n);
}

// Returns the distance really moved. A forward skip stops at the end of the data: from 90 of 100
// bytes, a skip of 25 moves 10 and returns 10. A backward skip past the start is refused and
// leaves the position alone.
OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (count < 0) {
    if (static_cast<std::uint64_t>(-count) > s->pos) return -1;
    s->pos -= static_cast<std::uint64_t>(-count);
    return count;
  }
  const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), s->bytes.size() - s->pos);
  if (n == 0) return -1;
  s->pos += n;
  return static_cast<OPJ_OFF_T>(n);
}

// A target equal to the size is valid; the next read then reports the end.
OPJ_BOOL StreamSeek(OPJ_OFF_T target, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (target < 0 || static_cast<std::uint64_t>(target) > s->bytes.size()) return OPJ_FALSE;
  s->pos = static_cast<std::uint64_t>(target);
  return OPJ_TRUE;
}

// Swallows the library's messages; failures are noticed through return values instead.
void Quiet(const char*, void*) {}

// ---- the size, read before OpenJPEG sees the file ------------------------------

// OpenJPEG sets up every tile while reading the header, which for a hostile
// size takes long before its dimensions can be checked; the SIZ marker segment
// gives them first.
std::optional<std::uint64_t> FindCodestream(Bytes b, bool jp2Container) {
  if (!jp2Container) return 0;
  // Walks the container's top-level boxes, each starting with a big-endian 32-bit length, which
  // counts the header too, and a 32-bit type.
  std::uint64_t pos = 0;
  while (HasBytes(b, pos, 8)) {
    std::uint64_t length = Be32(b, static_cast<std::size_t>(pos));
    const std::uint32_t type = Be32(b, static_cast<std::size_t>(pos + 4));
    std::uint64_t header = 8;
    // Length 1 means the real length follows the type as 64 bits, making the header 16 bytes;
    // length 0 means the box runs to the end of the file.
    if (length == 1) {
      if (!HasBytes(b, pos, 16)) return std::nullopt;
      length = (std::uint64_t{Be32(b, static_cast<std::size_t>(pos + 8))} << 32) |
               Be32(b, static_cast<std::size_t>(pos + 12));
      header = 16;
    } else if (length == 0) {
      length = b.size() - pos;
    }
    if (type == 0x6A703263) return pos + header;  // 'jp2c'
    // Tested after the type, so the codestream is found whatever length its own box claims. For
    // other boxes, a 64-bit length of 0 would otherwise leave the walk on the same box.
    if (length < header) return std::nullopt;
    pos += length;
  }
  return std::nullopt;
}

// False also means that the size could not be found; such input goes on to OpenJPEG, which reports
// its own errors. `w` and `h` are meaningful only when the result is true.
bool SizClaimsTooLarge(Bytes b, bool jp2Container, std::int64_t& w, std::int64_t& h) {
  const std::optional<std::uint64_t> start = FindCodestream(b, jp2Container);
  if (!start || !HasBytes(b, *start, 24)) return false;
  const std::size_t siz = static_cast<std::size_t>(*start);
  if (b[siz] != 0xFF || b[siz + 1] != 0x4F || b[siz + 2] != 0xFF || b[siz + 3] != 0x51) return false;
  // The picture is the grid's extent less its offset: 1000 with offset 200 is 800 wide. In 64 bits
  // an offset beyond the extent gives a negative number instead of wrapping.
  w = std::int64_t{Be32(b, siz + 8)} - Be32(b, siz + 16);
  h = std::int64_t{Be32(b, siz + 12)} - Be32(b, siz + 20);
  return w > 0 && h > 0 && !ImageSizeAllowed(w, h);
}

// ---- owning the library's objects ------------------------------------------

struct Decoder {
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  // Filled in by opj_read_header; null until then.
  opj_image_t* image = nullptr;
  // The null tests let a decoder that was only partly opened be destroyed too.
  ~Decoder() {
    if (image != nullptr) opj_image_destroy(image);
    if (codec != nullptr) opj_destroy_codec(codec);
    if (stream != nullptr) opj_stream_destroy(stream);
  }
};

// The stream keeps a pointer to `source`, which must therefore outlive `d`.
bool OpenDecoder(Decoder& d, MemoryStream& source, bool jp2Container) {
  // The whole file is already in memory; a read buffer larger than it is waste.
  const std::size_t chunk = std::clamp<std::size_t>(source.bytes.size(), 4096, OPJ_J2K_STREAM_CHUNK_SIZE);
  d.stream = opj_stream_create(chunk, OPJ_TRUE);
  d.codec = opj_create_decompress(jp2Container ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (d.stream == nullptr || d.codec == nullptr) return false;
  // No free function is passed, since the stream does not own `source`.
  opj_stream_set_user_data(d.stream, &source, nullptr);
  opj_stream_set_user_data_length(d.stream, source.bytes.size());
  opj_stream_set_read_function(d.stream, StreamRead);
  opj_stream_set_skip_function(d.stream, StreamSkip);
  opj_stream_set_seek_function(d.stream, StreamSeek);
  opj_set_info_handler(d.codec, Quiet, nullptr);
  opj_set_warning_handler(d.codec, Quiet, nullptr);
  opj_set_error_handler(d.codec, Quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  // Strict mode: a cut-short codestream is an error, not a half-grey picture.
  return opj_setup_decoder(d.codec, &parameters) && opj_decoder_set_strict_mode(d.codec, OPJ_TRUE);
}

// ---- turning components into pixels ---------------------------------------

// Where each output pixel finds its sample in one component; subsampled
// components are stretched by repeating samples.
struct ComponentView {
  // Points into the decoded opj_image_t, so a view must not outlive that image.
  const opj_image_comp_t* comp = nullptr;
  std::vector<std::uint32_t> column;  // per output x
  std::vector<std::uint32_t> row;     // per output y

  // Signed samples are shifted to start at 0: at 8 bits, -128 becomes 0 and 127 becomes 255. The
  // clamp then keeps stray values within `prec` bits before scaling.
  std::uint8_t At(int x, int y) const {
    std::int64_t v = comp->data[static_cast<std::size_t>(row[y]) * comp->w + column[x]];
    const int prec = static_cast<int>(comp->prec);
    if (comp->sgnd) v += std::int64_t{1} << (prec - 1);
    const std::int64_t max = (std::int64_t{1} << prec) - 1;
    return ScaleToByte(static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, max)), prec);
  }
};

// Maps output positions to sample positions along one axis. With origin 1, step 2 and component
// origin 1, positions 0 to 3 give -1, 0, 0, 1, and the clamp turns the -1 into 0. `step` and
// `compSize` must not be 0, which ValidComponent ensures.
std::vector<std::uint32_t> SampleIndex(std::int64_t origin, int count, std::uint32_t step, std::uint32_t compOrigin,
                                       std::uint32_t compSize) {
  std::vector<std::uint32_t> index(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::int64_t s = (origin + i) / step - static_cast<std::int64_t>(compOrigin);
    index[i] = static_cast<std::uint32_t>(std::clamp<std::int64_t>(s, 0, std::int64_t{compSize} - 1));
  }
  return index;
}

// Must pass before a ComponentView is built: the steps are divisors, the sizes bound the clamps,
// and 1 to 31 bits keeps the shifts in At valid.
bool ValidComponent(const opj_image_comp_t& c) {
  return c.data != nullptr && c.w > 0 && c.h > 0 && c.dx > 0 && c.dy > 0 && c.prec >= 1 && c.prec <= 31;
}

std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Full-range YCbCr with chroma centred on 128, so cb = cr = 128 gives grey. Strong colours can
// leave the byte range: y = 128 with cr = 255 puts red near 306, which ToByte cuts to 255.
Pixel FromYcc(std::uint8_t y, std::uint8_t cb, std::uint8_t cr, std::uint8_t a) {
  const double u = cb - 128.0;
  const double v = cr - 128.0;
  return Pixel{ToByte(y + 1.402 * v), ToByte(y - 0.344136 * u - 0.714136 * v), ToByte(y + 1.772 * u), a};
}

// Files that say nothing about colour but store chroma at lower resolution
// than luma are luma/chroma: nobody subsamples red and blue.
bool LooksLikeYcc(const opj_image_t& img) {
  // A colour space named by the file settles the matter; the resolution test serves only files
  // that name none.
  switch (img.color_space) {
    case OPJ_CLRSPC_SYCC: return true;
    case OPJ_CLRSPC_SRGB:
    case OPJ_CLRSPC_GRAY:
    case OPJ_CLRSPC_EYCC:
    case OPJ_CLRSPC_CMYK: return false;
    default: break;  // the file does not say
  }
  const opj_image_comp_t* c = img.comps;
  return img.numcomps >= 3 && c[0].dx == 1 && c[0].dy == 1 && (c[1].dx > 1 || c[1].dy > 1 || c[2].dx > 1 || c[2].dy > 1);
}

// One component is grey, two grey and alpha, three colour, four colour and alpha. `w` and `h` must
// already have passed ImageSizeAllowed.
ImageLoadResult Convert(const opj_image_t& img, std::int64_t w, std::int64_t h) {
  const int n = static_cast<int>(img.numcomps);
  // Needed even after the caller's check, because decoding can apply a JP2 palette and so change
  // the number of components.
  if (n < 1 || n > 4) return Failure(ImageLoadError::Corrupt, "unsupported JPEG 2000 channel count");
  // Without this, the fourth channel of a CMYK picture would be taken for alpha.
  if (img.color_space == OPJ_CLRSPC_CMYK || img.color_space == OPJ_CLRSPC_EYCC)
    return Failure(ImageLoadError::Corrupt, "unsupported JPEG 2000 colour space");
  std::vector<ComponentView> views(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const opj_image_comp_t& c = img.comps[i];
    if (!ValidComponent(c)) return Failure(ImageLoadError::Corrupt, "damaged JPEG 2000 file: bad component");
    views[i].comp = &c;
    views[i].column = SampleIndex(img.x0, static_cast<int>(w), c.dx, c.x0, c.w);
    views[i].row = SampleIndex(img.y0, static_cast<int>(h), c.dy, c.y0, c.h);
  }

  const bool alpha = n == 2 || n == 4;
  const bool ycc = LooksLikeYcc(img);
  Image out(static_cast<int>(w), static_cast<int>(h), alpha ? 32 : 24);
  for (int y = 0; y < out.height; ++y) {
    Pixel* dst = out.row(y);
    for (int x = 0; x < out.width; ++x) {
      if (n <= 2) {
        const std::uint8_t g = views[0].At(x, y);
        dst[x] = Pixel{g, g, g, n == 2 ? views[1].At(x, y) : std::uint8_t{255}};
        continue;
      }
      const std::uint8_t a = n == 4 ? views[3].At(x, y) : std::uint8_t{255};
      const std::uint8_t c0 = views[0].At(x, y), c1 = views[1].At(x, y), c2 = views[2].At(x, y);
      dst[x] = ycc ? FromYcc(c0, c1, c2, a) : Pixel{c0, c1, c2, a};
    }
  }
  return Success(std::move(out));
}

}  // namespace

ImageLoadResult DecodeJpeg2000File(Bytes bytes, bool jp2Container) {
  if (std::int64_t w = 0, h = 0; SizClaimsTooLarge(bytes, jp2Container, w, h)) return TooLargeFailure(w, h);

  // Declared before `d` so that it is destroyed after the stream that points to it.
  MemoryStream source{bytes, 0};
  Decoder d;
  if (!OpenDecoder(d, source, jp2Container)) return OutOfMemoryFailure();
  if (!opj_read_header(d.stream, d.codec, &d.image) || d.image == nullptr)
    return Failure(ImageLoadError::Corrupt, "damaged JPEG 2000 file: bad header");

  // Checked before decoding: the header alone decides how much memory the
  // decoder is about to ask for.
  const std::int64_t w = std::int64_t{d.image->x1} - d.image->x0;
  const std::int64_t h = std::int64_t{d.image->y1} - d.image->y0;
  if (w <= 0 || h <= 0) return Failure(ImageLoadError::Corrupt, "damaged JPEG 2000 file: no pixels");
  if (!ImageSizeAllowed(w, h)) return TooLargeFailure(w, h);
  if (d.image->numcomps < 1 || d.image->numcomps > 4)
    return Failure(ImageLoadError::Corrupt, "unsupported JPEG 2000 channel count");

  // Both calls must succeed; a failure while finishing the codestream rejects the picture as well.
  if (!opj_decode(d.codec, d.stream, d.image) || !opj_end_decompress(d.codec, d.stream))
    return Failure(ImageLoadError::Corrupt, "damaged JPEG 2000 file: the picture data cannot be decoded");
  return Convert(*d.image, w, h);
}

}  // namespace tsw::codec
