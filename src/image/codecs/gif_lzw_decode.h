#pragma once

// The LZW decompressor for the picture data of a GIF frame; not part of the
// public interface.
//
// giflib reads the GIF blocks for us, but the codes are decoded here: giflib
// wipes its whole 4096-entry table at every clear code, so a file of nothing
// but clear codes keeps it busy for seconds per megabyte. Here a clear code
// costs no more than any other code, and the work is proportional to the
// compressed bytes plus the pixels handed out (the caller stops at the
// frame's last pixel). The code width grows exactly as in giflib, so both
// read every file alike, odd minimum code sizes included.

#include <cstddef>
#include <cstdint>

namespace tsw::codec {

class GifLzwDecoder {
 public:
  enum class Status {
    NeedMore,  // every byte so far is used; give the next sub-block
    Finished,  // the end code came, or the sink wanted no more pixels
    Damaged,   // a code that names no table entry yet
  };

  static constexpr int kMaxCodeBits = 12;
  static constexpr int kTableSize = 1 << kMaxCodeBits;

  // `minCodeSize` is the byte stored before the data, 0 to 8.
  explicit GifLzwDecoder(int minCodeSize) : minCodeSize_(minCodeSize), clear_(1 << minCodeSize) {
    for (int i = 0; i < clear_; ++i) {
      suffix_[i] = first_[i] = static_cast<std::uint8_t>(i);
      length_[i] = 1;
    }
    Restart();
  }

  // Decodes one sub-block. `sink(indices, count)` gets the colour indices in
  // order, a run at a time, and returns false once the frame is full.
  template <class Sink>
  Status Feed(const std::uint8_t* data, std::size_t size, Sink& sink) {
    for (std::size_t i = 0; i < size; ++i) {
      bits_ |= std::uint32_t{data[i]} << bitCount_;
      bitCount_ += 8;
      while (bitCount_ >= width_) {
        const int code = static_cast<int>(bits_ & ((1u << width_) - 1));
        bits_ >>= width_;
        bitCount_ -= width_;
        // Widened after every code read, clear and end codes included, once
        // the count of codes since the last clear passes the current width.
        if (running_ < kTableSize + 1 && ++running_ > (1 << width_) && width_ < kMaxCodeBits) ++width_;
        const Status status = Step(code, sink);
        if (status != Status::NeedMore) return status;
      }
    }
    return Status::NeedMore;
  }

 private:
  void Restart() {
    width_ = minCodeSize_ + 1;
    running_ = clear_ + 2;
    next_ = clear_ + 2;
    previous_ = -1;
  }

  template <class Sink>
  Status Step(int code, Sink& sink) {
    if (code == clear_) {
      Restart();
      return Status::NeedMore;
    }
    if (code == clear_ + 1) return Status::Finished;
    if (previous_ < 0) {
      if (code > clear_) return Status::Damaged;  // no entry above the literals yet
    } else if (code < next_) {
      if (next_ < kTableSize) Define(first_[code]);
    } else if (code == next_ && next_ < kTableSize) {
      Define(first_[previous_]);  // the entry this very code defines
    } else {
      return Status::Damaged;
    }
    previous_ = code;
    return Emit(code, sink);
  }

  void Define(std::uint8_t suffix) {
    prefix_[next_] = static_cast<std::uint16_t>(previous_);
    suffix_[next_] = suffix;
    first_[next_] = first_[previous_];
    length_[next_] = static_cast<std::uint16_t>(length_[previous_] + 1);
    ++next_;
  }

  template <class Sink>
  Status Emit(int code, Sink& sink) {
    const int length = length_[code];
    std::uint8_t* out = string_ + length;
    for (int k = 0; k < length; ++k) {
      *--out = suffix_[code];
      code = prefix_[code];
    }
    return sink(string_, static_cast<std::size_t>(length)) ? Status::NeedMore : Status::Finished;
  }

  int minCodeSize_;
  int clear_;
  int width_ = 0;
  int running_ = 0;  // giflib's count that decides the code width
  int next_ = 0;     // the next table entry to define
  int previous_ = -1;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
  std::uint16_t prefix_[kTableSize] = {};
  std::uint8_t suffix_[kTableSize] = {};
  std::uint8_t first_[kTableSize] = {};
  std::uint16_t length_[kTableSize] = {};
  std::uint8_t string_[kTableSize] = {};
};

}  // namespace tsw::codec
