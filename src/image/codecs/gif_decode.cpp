#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "image/codecs/codec_util.h"
#include "image/codecs/gif_lzw_decode.h"

namespace tsw::codec {
namespace {

// giflib reads the blocks of the file from the caller's bytes; it never opens
// a file by name.
struct MemoryInput {
  Bytes bytes;
  std::size_t pos = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  if (count <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), input->bytes.size() - input->pos);
  if (n > 0) std::memcpy(out, input->bytes.data() + input->pos, n);
  input->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

constexpr const char* kCutShort = "damaged GIF file: the file is cut short";
constexpr const char* kBadData = "damaged GIF file: bad picture data";
constexpr const char* kBadBlock = "damaged GIF file: unknown block";
constexpr const char* kNoColours = "damaged GIF file: a frame has no colour table";
constexpr const char* kNoPicture = "damaged GIF file: it holds no picture";
constexpr const char* kEmptyScreen = "damaged GIF file: the picture has no pixels";

constexpr Pixel kClear{0, 0, 0, 0};

AnimatedImageLoadResult AnimatedFailure(ImageLoadError error, std::string message) {
  AnimatedImageLoadResult r;
  r.error = error;
  r.message = std::move(message);
  return r;
}

AnimatedImageLoadResult OutOfMemory() {
  const ImageLoadResult r = OutOfMemoryFailure();
  return AnimatedFailure(r.error, r.message);
}

AnimatedImageLoadResult AnimatedTooLarge(std::int64_t w, std::int64_t h) {
  const ImageLoadResult r = TooLargeFailure(w, h);
  return AnimatedFailure(r.error, r.message);
}

// Like ImageSizeAllowed, but a side may be 0: a GIF's screen may be given as
// 0 x 0 and take the size of its first frame.
bool WithinLimits(std::int64_t w, std::int64_t h) {
  return w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

// What the graphic control block before a frame says about it.
struct FrameControl {
  int disposal = 0;  // 0 and 1 leave the frame, 2 clears it, 3 (and 4) restore what was under it
  int delayHundredths = 0;
  int transparentIndex = -1;
};

FrameControl ReadControl(const GifByteType* block) {
  // block[0] is the sub-block's length, at least 4 here.
  FrameControl c;
  c.disposal = (block[1] >> 2) & 0x07;
  c.delayHundredths = block[2] | (block[3] << 8);
  if (block[1] & 0x01) c.transparentIndex = block[4];
  return c;
}

int DelayMs(const FrameControl& c) {
  // Browsers show 0 and 1 hundredths as a tenth of a second.
  return c.delayHundredths <= 1 ? 100 : c.delayHundredths * 10;
}

struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Rect ClipToScreen(const GifImageDesc& d, const Image& screen) {
  Rect r;
  r.x0 = std::min(d.Left, screen.width);
  r.y0 = std::min(d.Top, screen.height);
  r.x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{d.Left} + d.Width, screen.width));
  r.y1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{d.Top} + d.Height, screen.height));
  return r;
}

std::vector<Pixel> CopyRect(const Image& image, const Rect& r) {
  std::vector<Pixel> out;
  if (r.empty()) return out;
  out.reserve(static_cast<std::size_t>(r.x1 - r.x0) * (r.y1 - r.y0));
  for (int y = r.y0; y < r.y1; ++y) out.insert(out.end(), image.row(y) + r.x0, image.row(y) + r.x1);
  return out;
}

void PasteRect(Image& image, const Rect& r, const std::vector<Pixel>& saved) {
  if (r.empty()) return;
  const std::size_t w = static_cast<std::size_t>(r.x1 - r.x0);
  for (int y = r.y0; y < r.y1; ++y)
    std::copy_n(saved.begin() + static_cast<std::ptrdiff_t>((y - r.y0) * w), w, image.row(y) + r.x0);
}

void ClearRect(Image& image, const Rect& r) {
  for (int y = r.y0; y < r.y1; ++y) std::fill(image.row(y) + r.x0, image.row(y) + r.x1, kClear);
}

// Receives the decoded colour indices of one frame, row by row (in the
// interlaced order when the frame is interlaced), and paints them onto the
// screen; the parts outside the screen and transparent pixels paint nothing.
class FramePainter {
 public:
  FramePainter(Image& screen, const GifImageDesc& d, const std::array<Pixel, 256>& palette)
      : screen_(screen), left_(d.Left), top_(d.Top), width_(d.Width), height_(d.Height),
        interlaced_(d.Interlace), palette_(palette), row_(static_cast<std::size_t>(d.Width)) {}

  bool full() const { return width_ == 0 || rowsDone_ >= height_; }

  // Takes a run of indices; false once the frame has all its pixels.
  bool operator()(const std::uint8_t* indices, std::size_t count) {
    while (count > 0 && !full()) {
      const std::size_t take = std::min(count, row_.size() - filled_);
      std::memcpy(row_.data() + filled_, indices, take);
      filled_ += take;
      indices += take;
      count -= take;
      if (filled_ == row_.size()) {
        PaintRow(filled_);
        filled_ = 0;
        ++rowsDone_;
        NextRow();
      }
    }
    return !full();
  }

  // Whether any pixel of the frame was decoded.
  bool painted() const { return rowsDone_ > 0 || filled_ > 0; }

  // The data ended before the frame was full: the row begun still shows.
  void PaintPartialRow() {
    if (!full() && filled_ > 0) PaintRow(filled_);
  }

 private:
  void PaintRow(std::size_t count) {
    const int y = top_ + y_;
    if (y_ >= height_ || y >= screen_.height || left_ >= screen_.width) return;
    const std::size_t visible = std::min(count, static_cast<std::size_t>(screen_.width - left_));
    Pixel* out = screen_.row(y) + left_;
    for (std::size_t x = 0; x < visible; ++x) {
      const Pixel& p = palette_[row_[x]];
      if (p.a != 0) out[x] = p;
    }
  }

  void NextRow() {
    if (!interlaced_) {
      ++y_;
      return;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    y_ += kStep[pass_];
    while (y_ >= height_ && pass_ < 3) y_ = kStart[++pass_];
  }

  Image& screen_;
  int left_, top_, width_, height_;
  bool interlaced_;
  const std::array<Pixel, 256>& palette_;
  std::vector<std::uint8_t> row_;
  std::size_t filled_ = 0;
  int rowsDone_ = 0;
  int y_ = 0;
  int pass_ = 0;
};

enum class FrameOutcome { Complete, Damaged, CutShort };

// Decodes the picture data that follows an image descriptor. A frame whose
// data ends early (an end code, or no more sub-blocks) is complete with what
// it has, as browsers show it; one with a bad code is damaged, and one cut
// off before its end code or last pixel is cut short.
FrameOutcome ReadFrameData(GifFileType* gif, FramePainter& painter) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return FrameOutcome::CutShort;
  if (codeSize < 0 || codeSize > 8) return FrameOutcome::Damaged;  // giflib refuses these already
  const auto lzw = std::make_unique<GifLzwDecoder>(codeSize);
  bool decoding = !painter.full();
  while (block != nullptr) {
    if (decoding) {
      const GifLzwDecoder::Status status = lzw->Feed(block + 1, block[0], painter);
      if (status == GifLzwDecoder::Status::Damaged) return FrameOutcome::Damaged;
      decoding = status == GifLzwDecoder::Status::NeedMore;
    }
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) {
      if (decoding) return FrameOutcome::CutShort;
      break;  // cut only after the frame's data said it was done
    }
  }
  painter.PaintPartialRow();
  return FrameOutcome::Complete;
}

// The limits of a GIF, counted frame by frame as the descriptors come. The
// screen takes its size at the first frame, grown to hold that frame as
// browsers do (some files give a 0 x 0 screen); later frames are clipped to
// it. Together the frames may cost no more than the largest still picture:
// as composed pictures (frames x screen) and as decoded data (their own
// areas, which may reach far outside the screen).
class FrameBudget {
 public:
  // Before reading the next image descriptor.
  AnimatedImageLoadResult AdmitAnother() const {
    if (frames_ < kMaxPictureFrames) return {};
    return AnimatedFailure(ImageLoadError::TooLarge,
                           "the animation has more than " + std::to_string(kMaxPictureFrames) + " frames");
  }

  // After reading it.
  AnimatedImageLoadResult Admit(const GifFileType& gif) {
    const GifImageDesc& d = gif.Image;
    if (frames_ == 0) {
      width_ = std::max<std::int64_t>(gif.SWidth, std::int64_t{d.Left} + d.Width);
      height_ = std::max<std::int64_t>(gif.SHeight, std::int64_t{d.Top} + d.Height);
      if (!WithinLimits(width_, height_)) return AnimatedTooLarge(width_, height_);
      if (width_ == 0 || height_ == 0) return AnimatedFailure(ImageLoadError::Corrupt, kEmptyScreen);
    }
    ++frames_;
    decodedPixels_ += std::int64_t{d.Width} * d.Height;
    if (static_cast<std::int64_t>(frames_) * width_ * height_ > kMaxImagePixels || decodedPixels_ > kMaxImagePixels)
      return AnimatedFailure(ImageLoadError::TooLarge, "the animation is too large (" + std::to_string(frames_) +
                                                           " frames of " + std::to_string(width_) + " x " +
                                                           std::to_string(height_) + " pixels)");
    return {};
  }

  int width() const { return static_cast<int>(width_); }
  int height() const { return static_cast<int>(height_); }

 private:
  std::size_t frames_ = 0;
  std::int64_t width_ = 0;
  std::int64_t height_ = 0;
  std::int64_t decodedPixels_ = 0;
};

bool SkipFrameData(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  while (block != nullptr)
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

bool SkipExtension(GifFileType* gif) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  while (block != nullptr)
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

// A first pass over the blocks, decoding nothing, so that an animation over
// the limits is refused before any frame is made. It stops quietly at damage:
// the decoding pass reports that.
AnimatedImageLoadResult CheckAnimationLimits(GifFileType* gif) {
  FrameBudget budget;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE) return {};
    if (type == EXTENSION_RECORD_TYPE) {
      if (!SkipExtension(gif)) return {};
      continue;
    }
    if (AnimatedImageLoadResult refused = budget.AdmitAnother(); refused.error != ImageLoadError::None) return refused;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return {};
    AnimatedImageLoadResult refused = budget.Admit(*gif);
    if (refused.error == ImageLoadError::TooLarge) return refused;
    if (refused.error != ImageLoadError::None) return {};
    if (!SkipFrameData(gif)) return {};
  }
}

class GifReader {
 public:
  GifReader(GifFileType* gif, bool firstFrameOnly) : gif_(gif), firstFrameOnly_(firstFrameOnly) {}

  AnimatedImageLoadResult Read() {
    if (!WithinLimits(gif_->SWidth, gif_->SHeight)) return AnimatedTooLarge(gif_->SWidth, gif_->SHeight);
    for (;;) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_, &type) == GIF_ERROR)
        return EndAtDamage(gif_->Error == D_GIF_ERR_WRONG_RECORD ? kBadBlock : kCutShort);
      if (type == TERMINATE_RECORD_TYPE) return EndAtDamage(kNoPicture);
      if (type == EXTENSION_RECORD_TYPE) {
        if (!ReadExtension()) return EndAtDamage(kCutShort);
        continue;
      }
      if (AnimatedImageLoadResult refused = budget_.AdmitAnother(); refused.error != ImageLoadError::None)
        return refused;
      if (DGifGetImageDesc(gif_) == GIF_ERROR) {
        if (gif_->Error == D_GIF_ERR_NOT_ENOUGH_MEM) return OutOfMemory();
        // giflib says "read failed" for a bad minimum code size too.
        return EndAtDamage(InputUsedUp() ? kCutShort : kBadData);
      }
      if (AnimatedImageLoadResult refused = budget_.Admit(*gif_); refused.error != ImageLoadError::None)
        return refused;
      if (result_.delaysMs.empty()) {
        // Filled once, transparent: the largest screens are a quarter gigabyte.
        screen_.width = budget_.width();
        screen_.height = budget_.height();
        screen_.depth = 32;
        screen_.pixels.assign(static_cast<std::size_t>(screen_.width) * static_cast<std::size_t>(screen_.height),
                              kClear);
      }
      const char* damage = ReadFrame();
      if (damage != nullptr) return EndAtDamage(damage);
      if (firstFrameOnly_ || endsHere_) return Finish();
    }
  }

 private:
  bool InputUsedUp() const {
    const auto* input = static_cast<const MemoryInput*>(gif_->UserData);
    return input->pos >= input->bytes.size();
  }

  // Keeps what a graphic control block says for the next frame; every other
  // extension (comments, application data, plain text) is skipped unread.
  bool ReadExtension() {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) control_ = ReadControl(block);
    while (block != nullptr)
      if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return false;
    return true;
  }

  // Reads one frame's data onto the screen and keeps the composed picture;
  // the reason it failed otherwise.
  const char* ReadFrame() {
    const GifImageDesc& d = gif_->Image;
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif_->SColorMap;
    if (map == nullptr) return kNoColours;
    const FrameControl control = control_;
    control_ = FrameControl{};

    // Indices past the end of the table show black, as browsers show them.
    std::array<Pixel, 256> palette;
    palette.fill(Pixel{0, 0, 0, 255});
    const int colours = std::clamp(map->ColorCount, 0, 256);
    for (int i = 0; i < colours; ++i) palette[i] = Pixel{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255};
    if (control.transparentIndex >= 0) palette[control.transparentIndex] = kClear;

    KeepShownFrame();
    const Rect area = ClipToScreen(d, screen_);
    std::vector<Pixel> under;
    if (control.disposal == 3 || control.disposal == 4) under = CopyRect(screen_, area);

    FramePainter painter(screen_, d, palette);
    switch (ReadFrameData(gif_, painter)) {
      case FrameOutcome::Complete: break;
      case FrameOutcome::Damaged:
        // A bad code: what came before it shows, the rest stays as it was,
        // as browsers show it; the animation ends with this frame.
        if (!painter.painted()) return kBadData;
        painter.PaintPartialRow();
        endsHere_ = true;
        break;
      case FrameOutcome::CutShort: return kCutShort;
    }
    result_.delaysMs.push_back(DelayMs(control));
    shown_ = Shown{true, control.disposal, area, std::move(under)};
    return nullptr;
  }

  // The screen holds the last complete frame until the next one begins: only
  // then is it copied and disposed of, so the last frame is never copied.
  void KeepShownFrame() {
    if (!shown_.waiting) return;
    result_.frames.push_back(screen_);
    if (shown_.disposal == 2) ClearRect(screen_, shown_.area);
    if (shown_.disposal == 3 || shown_.disposal == 4) PasteRect(screen_, shown_.area, shown_.under);
    shown_ = Shown{};
  }

  AnimatedImageLoadResult Finish() {
    if (shown_.waiting) result_.frames.push_back(std::move(screen_));
    shown_ = Shown{};
    return std::move(result_);
  }

  // Damage ends the animation: the frames complete before it are kept, as
  // browsers keep them. With none, the file is refused.
  AnimatedImageLoadResult EndAtDamage(const char* message) {
    if (result_.delaysMs.empty()) return AnimatedFailure(ImageLoadError::Corrupt, message);
    return Finish();
  }

  struct Shown {
    bool waiting = false;  // the screen shows a complete frame not yet kept
    int disposal = 0;
    Rect area;
    std::vector<Pixel> under;  // what the frame covers, for disposal 3
  };

  GifFileType* gif_;
  bool firstFrameOnly_;
  AnimatedImageLoadResult result_;
  FrameBudget budget_;
  Image screen_;
  FrameControl control_;
  Shown shown_;
  bool endsHere_ = false;  // the frame just read was damaged
};

}  // namespace

AnimatedImageLoadResult DecodeGifFile(Bytes bytes, bool firstFrameOnly) {
  if (!firstFrameOnly) {
    MemoryInput input{bytes};
    GifHandle gif(DGifOpen(&input, ReadFromMemory, nullptr));
    if (gif) {
      if (AnimatedImageLoadResult refused = CheckAnimationLimits(gif.get()); refused.error != ImageLoadError::None)
        return refused;
    }
  }
  MemoryInput input{bytes};
  int error = 0;
  GifHandle gif(DGifOpen(&input, ReadFromMemory, &error));
  if (!gif) {
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM) return OutOfMemory();
    if (error == D_GIF_ERR_NOT_GIF_FILE) return AnimatedFailure(ImageLoadError::UnknownFormat, "not a GIF file");
    return AnimatedFailure(ImageLoadError::Corrupt, kCutShort);
  }
  return GifReader(gif.get(), firstFrameOnly).Read();
}

}  // namespace tsw::codec
