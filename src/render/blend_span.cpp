#include "render/blend_span.h"

#include "render/blend.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TSW_BLEND_SSE2 1
#endif
// Where the compiler can build a function for AVX2 alone, the blend takes
// eight pixels at a time on processors that have it.
#if defined(TSW_BLEND_SSE2) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TSW_BLEND_AVX2 1
#endif

namespace tsw {
namespace {

static_assert(sizeof(Pixel) == 4, "the kernels treat a pixel as four bytes r, g, b, a");

template <bool SourceAlpha, bool TargetAlpha>
inline void BlendOne(Pixel& d, const Pixel& p, unsigned opacity, RgbColor tint) {
  const unsigned s = SourceAlpha ? DivideBy255(opacity * (p.a | AlphaOf(tint))) : opacity;
  const auto r = static_cast<std::uint8_t>(p.r | RedOf(tint)), g = static_cast<std::uint8_t>(p.g | GreenOf(tint)),
             b = static_cast<std::uint8_t>(p.b | BlueOf(tint));
  if constexpr (TargetAlpha)
    BlendPixel(d, r, g, b, s);
  else
    BlendPixelOpaque(d, r, g, b, s);
}

#ifdef TSW_BLEND_SSE2
// DivideBy255 in each of eight 16-bit lanes.
inline __m128i DivideBy255x8(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Eight channels (two pixels) of c * s + d * (255 - s), divided by 255.
inline __m128i BlendHalf(__m128i c, __m128i d, __m128i s) {
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), s);
  return DivideBy255x8(_mm_add_epi16(_mm_mullo_epi16(c, s), _mm_mullo_epi16(d, inv)));
}
#endif

#ifdef TSW_BLEND_AVX2
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

__attribute__((target("avx2"))) inline __m256i DivideBy255x16(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

__attribute__((target("avx2"))) inline __m256i BlendHalf(__m256i c, __m256i d, __m256i s) {
  const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), s);
  return DivideBy255x16(_mm256_add_epi16(_mm256_mullo_epi16(c, s), _mm256_mullo_epi16(d, inv)));
}

// The SSE2 loop below, eight pixels at a time: the unpacking and packing
// work within each 128-bit half, so the pixels keep their order. Returns how
// many pixels it blended, a multiple of eight.
template <bool SourceAlpha, bool TargetAlpha>
__attribute__((target("avx2"))) int BlendEights(Pixel* target, const Pixel* source, int n, unsigned opacity,
                                                RgbColor tint) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colourTint = _mm256_set1_epi32(static_cast<int>(tint & 0xFFFFFFu));
  const __m256i alphaTint = _mm256_set1_epi32(static_cast<int>(tint & 0xFF000000u));
  const __m256i opacities = _mm256_set1_epi32(static_cast<int>(opacity));
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
    __m256i s = opacities;
    if constexpr (SourceAlpha) {
      s = DivideBy255x16(_mm256_mullo_epi16(_mm256_srli_epi32(_mm256_or_si256(src, alphaTint), 24), opacities));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(s, zero)) == -1) continue;
    }
    if constexpr (TargetAlpha) {
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(dst, opaque), opaque)) != -1) {
        for (int k = i; k < i + 8; ++k) BlendOne<SourceAlpha, true>(target[k], source[k], opacity, tint);
        continue;
      }
    }
    const __m256i spread = _mm256_or_si256(s, _mm256_or_si256(_mm256_slli_epi32(s, 8), _mm256_slli_epi32(s, 16)));
    const __m256i colour = _mm256_or_si256(src, colourTint);
    const __m256i low = BlendHalf(_mm256_unpacklo_epi8(colour, zero), _mm256_unpacklo_epi8(dst, zero),
                                  _mm256_unpacklo_epi8(spread, zero));
    const __m256i high = BlendHalf(_mm256_unpackhi_epi8(colour, zero), _mm256_unpackhi_epi8(dst, zero),
                                   _mm256_unpackhi_epi8(spread, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), _mm256_packus_epi16(low, high));
  }
  return i;
}
#endif

template <bool SourceAlpha, bool TargetAlpha>
void Blend(Pixel* target, const Pixel* source, int n, unsigned opacity, RgbColor tint) {
  int i = 0;
#ifdef TSW_BLEND_AVX2
  if (n >= 8 && HasAvx2()) i = BlendEights<SourceAlpha, TargetAlpha>(target, source, n, opacity, tint);
#endif
#ifdef TSW_BLEND_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i colourTint = _mm_set1_epi32(static_cast<int>(tint & 0xFFFFFFu));
  const __m128i alphaTint = _mm_set1_epi32(static_cast<int>(tint & 0xFF000000u));
  const __m128i opacities = _mm_set1_epi32(static_cast<int>(opacity));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 4 <= n; i += 4) {
    const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
    // One source alpha per pixel in the low byte of its 32-bit lane; the
    // products fit in the lane's low 16 bits and its high half stays 0.
    __m128i s = opacities;
    if constexpr (SourceAlpha) {
      s = DivideBy255x8(_mm_mullo_epi16(_mm_srli_epi32(_mm_or_si128(src, alphaTint), 24), opacities));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;  // all four leave the target as it is
    }
    if constexpr (TargetAlpha) {
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(dst, opaque), opaque)) != 0xFFFF) {
        for (int k = i; k < i + 4; ++k) BlendOne<SourceAlpha, true>(target[k], source[k], opacity, tint);
        continue;
      }
    }
    // Spread to the red, green and blue bytes; the alpha byte gets 0, which
    // keeps the target's alpha exactly.
    const __m128i spread = _mm_or_si128(s, _mm_or_si128(_mm_slli_epi32(s, 8), _mm_slli_epi32(s, 16)));
    const __m128i colour = _mm_or_si128(src, colourTint);
    const __m128i low =
        BlendHalf(_mm_unpacklo_epi8(colour, zero), _mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi8(spread, zero));
    const __m128i high =
        BlendHalf(_mm_unpackhi_epi8(colour, zero), _mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi8(spread, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < n; ++i) BlendOne<SourceAlpha, TargetAlpha>(target[i], source[i], opacity, tint);
}

bool SpanIsOpaque(const Pixel* pixels, int n) {
  int i = 0;
#ifdef TSW_BLEND_SSE2
  __m128i all = _mm_set1_epi32(-1);
  for (; i + 4 <= n; i += 4) all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i)));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, opaque), opaque)) != 0xFFFF) return false;
#endif
  for (; i < n; ++i)
    if (pixels[i].a != 255) return false;
  return true;
}

}  // namespace

void BlendSpan(Pixel* target, bool targetAlpha, const Pixel* source, int n, unsigned opacity, RgbColor tint,
               bool sourceAlpha) {
  BlendRect(target, n, targetAlpha, source, n, n, 1, opacity, tint, sourceAlpha);
}

void BlendRect(Pixel* target, std::ptrdiff_t targetStride, bool targetAlpha, const Pixel* source,
               std::ptrdiff_t sourceStride, int n, int h, unsigned opacity, RgbColor tint, bool sourceAlpha) {
  if (opacity == 0 || n <= 0) return;
  // An opaque target blends as one without alpha, which spares the kernel
  // a look at the target's alphas.
  bool opaque = true;
  for (int row = 0; targetAlpha && opaque && row < h; ++row) opaque = SpanIsOpaque(target + row * targetStride, n);
  if (opaque) targetAlpha = false;
  const auto blend = sourceAlpha ? (targetAlpha ? Blend<true, true> : Blend<true, false>)
                                 : (targetAlpha ? Blend<false, true> : Blend<false, false>);
  for (int row = 0; row < h; ++row) blend(target + row * targetStride, source + row * sourceStride, n, opacity, tint);
}

void CopyColourSpan(Pixel* target, const Pixel* source, int n) {
  int i = 0;
#ifdef TSW_BLEND_SSE2
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 4 <= n; i += 4) {
    const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                     _mm_or_si128(_mm_andnot_si128(alphaMask, src), _mm_and_si128(alphaMask, dst)));
  }
#endif
  for (; i < n; ++i) {
    target[i].r = source[i].r;
    target[i].g = source[i].g;
    target[i].b = source[i].b;
  }
}

}  // namespace tsw
