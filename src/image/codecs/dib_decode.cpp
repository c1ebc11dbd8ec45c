/*
 * Decodes a device-independent bitmap from a .bmp file or an icon entry. DecodeDib first has
 * ParseHeader validate the header and fill a Header with size, masks and palette, with ReadMasks
 * supplying the colour masks. It then expands run-length data through DecodeRle, or converts plain
 * rows one by one with DecodeRow. The readers do not check bounds themselves, so each block is
 * tested with HasBytes before it is read. File positions are kept in 64 bits, so sums of header
 * values do not wrap.
 */
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "image/codecs/dib.h"

namespace tsw::codec {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

constexpr std::uint32_t kCoreHeaderSize = 12;  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kOs2V2HeaderSize = 64;  // reuses compression 3 for Huffman, not bit fields

// One colour channel of a BI_BITFIELDS pixel.
class Channel {
 public:
  // Finds where the mask starts and how wide it is: 0x07E0 gives shift 5 and 6 bits. A zero mask
  // leaves bits_ at 0, which marks the channel as absent.
  explicit Channel(std::uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    bits_ = std::bit_width(mask >> shift_);
  }
  std::uint8_t Get(std::uint32_t pixel, std::uint8_t whenAbsent) const {
    if (bits_ == 0) return whenAbsent;
    // A gap in a non-contiguous mask cannot push the value past bits_ bits.
    const std::uint32_t v = (pixel & mask_) >> shift_;
    // Wider channels keep their top 8 bits, so a 10-bit 1023 becomes 255. Narrower ones are
    // scaled, so a 5-bit 16 becomes 132.
    if (bits_ > 8) return static_cast<std::uint8_t>(v >> (bits_ - 8));
    return ScaleToByte(v, bits_);
  }

 private:
  std::uint32_t mask_ = 0;
  int shift_ = 0;
  int bits_ = 0;
};

struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
  std::array<Pixel, 256> palette{};      // indices past the stored table read as black
  std::uint64_t tableEnd = 0;            // first byte after header, masks and palette
};

// ParseHeader relies on this check: afterwards a depth of 8 or less can only be 1, 4 or 8, so a
// palette index stays below 256.
bool ValidCombination(int bits, std::uint32_t compression) {
  switch (bits) {
    case 1: return compression == kBiRgb;
    case 4: return compression == kBiRgb || compression == kBiRle4;
    case 8: return compression == kBiRgb || compression == kBiRle8;
    case 24: return compression == kBiRgb;
    case 16:
    case 32: return compression == kBiRgb || compression == kBiBitfields || compression == kBiAlphaBitfields;
    default: return false;
  }
}

// Leaves tablePos where the colour table starts, moving it only when the masks stand between
// header and table: with a 40-byte header at 14, three masks move it from 54 to 66.
ImageLoadResult ReadMasks(Bytes b, std::uint64_t headerPos, std::uint32_t headerSize, Header& h,
                          std::uint64_t& tablePos) {
  if (h.compression != kBiBitfields && h.compression != kBiAlphaBitfields) {
    // 16-bit pixels without masks of their own hold 5 bits per channel, with the top bit unused.
    if (h.bitCount == 16) h.masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (h.bitCount == 32) h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    return {};
  }
  const std::size_t at = static_cast<std::size_t>(headerPos);
  if (headerSize >= 52) {
    // V2 and later headers carry the masks inside themselves.
    h.masks[0] = Le32(b, at + 40);
    h.masks[1] = Le32(b, at + 44);
    h.masks[2] = Le32(b, at + 48);
    // A 52-byte header has no alpha mask; masks[3] then stays 0 and the pixels come out opaque.
    if (headerSize >= 56) h.masks[3] = Le32(b, at + 52);
  } else {
    // A plain info header is followed by three masks, or four for BI_ALPHABITFIELDS.
    const int count = h.compression == kBiAlphaBitfields ? 4 : 3;
    if (!HasBytes(b, tablePos, 4u * count))
      return Failure(ImageLoadError::Corrupt, "the bitmap's colour masks are cut short");
    for (int i = 0; i < count; ++i) h.masks[i] = Le32(b, static_cast<std::size_t>(tablePos) + 4u * i);
    tablePos += 4u * count;
  }
  // The alpha mask is not counted, since alpha alone gives no picture.
  if (h.masks[0] == 0 && h.masks[1] == 0 && h.masks[2] == 0)
    return Failure(ImageLoadError::Corrupt, "the bitmap's colour masks are all zero");
  return {};
}

ImageLoadResult ParseHeader(Bytes b, const DibRequest& req, Header& h) {
  const std::uint64_t pos = req.headerPos;
  if (!HasBytes(b, pos, 4)) return Failure(ImageLoadError::Corrupt, "the bitmap header is cut short");
  const std::uint32_t size = Le32(b, static_cast<std::size_t>(pos));
  // Just the 12-byte header or one of at least 40 bytes is accepted, so the fixed offsets read
  // below lie inside the header once its full size has been checked.
  if (size != kCoreHeaderSize && size < kInfoHeaderSize)
    return Failure(ImageLoadError::Corrupt, "unsupported bitmap header");
  if (!HasBytes(b, pos, size)) return Failure(ImageLoadError::Corrupt, "the bitmap header is cut short");

  const std::size_t at = static_cast<std::size_t>(pos);
  std::uint32_t colorsUsed = 0;
  std::uint64_t entrySize = 4;
  if (size == kCoreHeaderSize) {
    h.width = Le16(b, at + 4);
    h.height = Le16(b, at + 6);
    h.bitCount = Le16(b, at + 10);
    entrySize = 3;
  } else {
    h.width = Le32Signed(b, at + 4);
    // Held in 64 bits, so that the lowest 32-bit value, -2147483648, can be negated.
    const std::int64_t rawHeight = Le32Signed(b, at + 8);
    h.topDown = rawHeight < 0;
    h.height = h.topDown ? -rawHeight : rawHeight;
    h.bitCount = Le16(b, at + 14);
    h.compression = Le32(b, at + 16);
    colorsUsed = Le32(b, at + 32);
  }
  // An icon entry of height 64 holds 32 rows of colour and 32 of mask. Halving comes before the
  // test for empty images, so a height of 1 is rejected.
  if (req.iconEntry) h.height /= 2;
  if (h.width <= 0 || h.height <= 0) return Failure(ImageLoadError::Corrupt, "the bitmap has no pixels");
  if (!ImageSizeAllowed(h.width, h.height)) return TooLargeFailure(h.width, h.height);

  // The 64-byte header is limited to plain and run-length data because its compression 3 has
  // another meaning. This must come before ReadMasks, which would take that header's bytes for
  // masks.
  if (!ValidCombination(h.bitCount, h.compression) ||
      (size == kOs2V2HeaderSize && h.compression != kBiRgb && h.compression != kBiRle8 &&
       h.compression != kBiRle4))
    return Failure(ImageLoadError::Corrupt, "unsupported bitmap variant (" + std::to_string(h.bitCount) +
                                                " bits, compression " + std::to_string(h.compression) + ")");
  const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
  if (rle && h.topDown) return Failure(ImageLoadError::Corrupt, "a run-length bitmap cannot be top-down");

  std::uint64_t tablePos = pos + size;
  if (ImageLoadResult r = ReadMasks(b, pos, size, h, tablePos); r.error != ImageLoadError::None) return r;

  if (h.bitCount <= 8) {
    const std::uint64_t full = std::uint64_t{1} << h.bitCount;
    // A count of 0 means a full table. A larger count than the depth can index is read only up to
    // that limit, but tableEnd still skips all of it: 300 entries at 8 bits load 256 and skip 300.
    const std::uint64_t stored = colorsUsed != 0 ? colorsUsed : full;
    const std::uint64_t used = stored < full ? stored : full;
    if (!HasBytes(b, tablePos, used * entrySize))
      return Failure(ImageLoadError::Corrupt, "the bitmap's colour table runs past the end of the file");
    for (std::uint64_t i = 0; i < used; ++i) {
      const std::size_t e = static_cast<std::size_t>(tablePos + i * entrySize);
      // Entries are stored blue, green, red. A fourth byte, if present, is ignored and the colour
      // is opaque.
      h.palette[i] = Pixel{b[e + 2], b[e + 1], b[e], 255};
    }
    h.tableEnd = tablePos + stored * entrySize;
  } else {
    // Deeper bitmaps may still carry an optional colour table that nobody needs.
    h.tableEnd = tablePos + std::uint64_t{colorsUsed} * entrySize;
  }
  return {};
}

// Converts one stored row. The caller must have checked that the row's bytes exist; anyAlpha is
// set but never cleared, so it gathers its answer over all rows.
void DecodeRow(const Header& h, const std::uint8_t* src, Pixel* dst, bool& anyAlpha) {
  const int w = static_cast<int>(h.width);
  switch (h.bitCount) {
    case 1:
    case 4:
    case 8: {
      const int bits = h.bitCount;
      const int perByte = 8 / bits;
      const int lowMask = (1 << bits) - 1;
      for (int x = 0; x < w; ++x) {
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 gives shift 4 and x = 1
        // gives shift 0.
        const int shift = (perByte - 1 - x % perByte) * bits;
        dst[x] = h.palette[(src[x / perByte] >> shift) & lowMask];
      }
      break;
    }
    case 16: {
      const Channel r(h.masks[0]), g(h.masks[1]), b(h.masks[2]);
      for (int x = 0; x < w; ++x) {
        const std::uint32_t v = static_cast<std::uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
        dst[x] = Pixel{r.Get(v, 0), g.Get(v, 0), b.Get(v, 0), 255};
      }
      break;
    }
    case 24:
      for (int x = 0; x < w; ++x) dst[x] = Pixel{src[3 * x + 2], src[3 * x + 1], src[3 * x], 255};
      break;
    case 32:
      if (h.compression == kBiRgb) {
        for (int x = 0; x < w; ++x) {
          const std::uint8_t* p = src + 4 * x;
          // The fourth byte is taken as alpha for now; DecodeDib overrides it if it is zero
          // throughout the picture.
          dst[x] = Pixel{p[2], p[1], p[0], p[3]};
          anyAlpha = anyAlpha || p[3] != 0;
        }
      } else {
        const Channel r(h.masks[0]), g(h.masks[1]), b(h.masks[2]), a(h.masks[3]);
        for (int x = 0; x < w; ++x) {
          const std::uint8_t* p = src + 4 * x;
          const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                  (static_cast<std::uint32_t>(p[2]) << 16) |
                                  (static_cast<std::uint32_t>(p[3]) << 24);
          // Without an alpha mask the pixel is opaque, while a missing colour channel reads as 0.
          dst[x] = Pixel{r.Get(v, 0), g.Get(v, 0), b.Get(v, 0), a.Get(v, 255)};
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace

DibResult DecodeDib(Bytes b, const DibRequest& request) {
  DibResult out;
  auto corrupt = [&out](const char* why) {
    out.result = Failure(ImageLoadError::Corrupt, why);
    return out;
  };
  Header h;
  out.result = ParseHeader(b, request, h);
  if (out.result.error != ImageLoadError::None) return out;

  // Without a stated position, the pixels follow the colour table directly.
  const std::uint64_t pixelPos = request.pixelPos.value_or(h.tableEnd);
  const int w = static_cast<int>(h.width);
  const int height = static_cast<int>(h.height);
  out.bitCount = h.bitCount;
  out.topDown = h.topDown;

  if (h.compression == kBiRle8 || h.compression == kBiRle4) {
    // The length of run-length data is not known in advance, so just its start is checked; subspan
    // requires an offset within the buffer. DecodeRle reports data that ends too early.
    if (pixelPos > b.size()) return corrupt("the bitmap's pixel data is missing");
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * height, 0);
    if (!DecodeRle(b.subspan(static_cast<std::size_t>(pixelPos)), h.bitCount, w, height, indices.data()))
      return corrupt("the bitmap's pixel data is cut short");
    Image image(w, height, 24);
    // Indices are single bytes and the palette has 256 entries, so none can point outside it.
    for (std::size_t i = 0; i < indices.size(); ++i) image.pixels[i] = h.palette[indices[i]];
    // DecodeRle does not tell where it stopped, so the end of the buffer stands in for the end of
    // the pixels.
    out.pixelEnd = b.size();
    out.result = Success(std::move(image));
    return out;
  }

  // Rows are padded to multiples of 4 bytes: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32
  // * 4 gives 16 bytes for 15 of data.
  const std::uint64_t stride = (static_cast<std::uint64_t>(w) * h.bitCount + 31) / 32 * 4;
  if (!HasBytes(b, pixelPos, stride * static_cast<std::uint64_t>(height)))
    return corrupt("the bitmap's pixel data is cut short");

  Image image(w, height, h.bitCount == 32 ? 32 : 24);
  bool anyAlpha = false;
  for (int r = 0; r < height; ++r) {
    const std::uint8_t* src = b.data() + pixelPos + stride * static_cast<std::uint64_t>(r);
    // Rows are stored bottom-up unless the height was negative, so stored row 0 usually becomes
    // the last image row.
    DecodeRow(h, src, image.row(h.topDown ? r : height - 1 - r), anyAlpha);
  }
  // Limited to BI_RGB, where nothing declares the fourth byte to be alpha. With bit fields the
  // alpha mask decides, and an all-zero alpha is kept.
  if (h.bitCount == 32 && h.compression == kBiRgb && !anyAlpha) {
    // Most 32-bit writers leave the fourth byte zero; showing such a picture as
    // fully transparent would help nobody.
    for (Pixel& p : image.pixels) p.a = 255;
    out.alphaAllZero = true;
  }
  out.pixelEnd = pixelPos + stride * static_cast<std::uint64_t>(height);
  out.result = Success(std::move(image));
  return out;
}

}  // namespace tsw::codec
