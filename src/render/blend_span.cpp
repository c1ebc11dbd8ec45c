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

// What every kernel needs besides the pixels.
struct BlendParams {
  unsigned opacity;
  RgbColor tint;
};

template <bool SourceAlpha, bool TargetAlpha>
inline void BlendOne(Pixel& d, const Pixel& p, const BlendParams& b) {
  const unsigned s = SourceAlpha ? DivideBy255(b.opacity * (p.a | AlphaOf(b.tint))) : b.opacity;
  const auto red = static_cast<std::uint8_t>(p.r | RedOf(b.tint)),
             green = static_cast<std::uint8_t>(p.g | GreenOf(b.tint)),
             blue = static_cast<std::uint8_t>(p.b | BlueOf(b.tint));
  if constexpr (TargetAlpha)
    BlendPixel(d, red, green, blue, s);
  else
    BlendPixelOpaque(d, red, green, blue, s);
}

// The vector kernels below all go the same way for a group of pixels:
// - one source alpha per pixel in the low byte of its 32-bit lane, where the
//   product with the opacity fits in the low 16 bits and the high half
//   stays 0; a group whose alphas are all 0 leaves the target as it is;
// - a group over a target pixel that is not opaque goes pixel by pixel;
// - the alpha is spread to the red, green and blue bytes, the alpha byte
//   getting 0, which keeps the target's alpha exactly;
// - c * s + d * (255 - s) in 16-bit lanes, divided by 255, packed back.

#ifdef TSW_BLEND_SSE2
inline __m128i DivideBy255x8(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

inline __m128i BlendHalf(__m128i c, __m128i d, __m128i s) {
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), s);
  return DivideBy255x8(_mm_add_epi16(_mm_mullo_epi16(c, s), _mm_mullo_epi16(d, inv)));
}

template <bool SourceAlpha, bool TargetAlpha>
inline void BlendFour(Pixel* target, const Pixel* source, const BlendParams& b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
  const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target));
  __m128i s = _mm_set1_epi32(static_cast<int>(b.opacity));
  if constexpr (SourceAlpha) {
    const __m128i alpha = _mm_srli_epi32(_mm_or_si128(src, _mm_set1_epi32(static_cast<int>(b.tint & 0xFF000000u))), 24);
    s = DivideBy255x8(_mm_mullo_epi16(alpha, s));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) return;
  }
  if constexpr (TargetAlpha) {
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(dst, opaque), opaque)) != 0xFFFF) {
      for (int k = 0; k < 4; ++k) BlendOne<SourceAlpha, true>(target[k], source[k], b);
      return;
    }
  }
  const __m128i spread = _mm_or_si128(s, _mm_or_si128(_mm_slli_epi32(s, 8), _mm_slli_epi32(s, 16)));
  const __m128i colour = _mm_or_si128(src, _mm_set1_epi32(static_cast<int>(b.tint & 0xFFFFFFu)));
  const __m128i low =
      BlendHalf(_mm_unpacklo_epi8(colour, zero), _mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi8(spread, zero));
  const __m128i high =
      BlendHalf(_mm_unpackhi_epi8(colour, zero), _mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi8(spread, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_packus_epi16(low, high));
}
#endif

#ifdef TSW_BLEND_AVX2
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

__attribute__((target("avx2"))) inline __m256i DivideBy255x16(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

__attribute__((target("avx2"))) inline __m256i BlendHalf(__m256i c, __m256i d, __m256i s) {
  const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), s);
  return DivideBy255x16(_mm256_add_epi16(_mm256_mullo_epi16(c, s), _mm256_mullo_epi16(d, inv)));
}

// BlendFour for eight pixels at a time, over the first n - n % 8 pixels of
// each of h rows. The unpacking and packing work within each 128-bit half,
// so the pixels keep their order.
template <bool SourceAlpha, bool TargetAlpha>
__attribute__((target("avx2"))) void BlendEights(Pixel* target, std::ptrdiff_t targetStride, const Pixel* source,
                                                 std::ptrdiff_t sourceStride, int n, int h, const BlendParams& b) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colourTint = _mm256_set1_epi32(static_cast<int>(b.tint & 0xFFFFFFu));
  const __m256i alphaTint = _mm256_set1_epi32(static_cast<int>(b.tint & 0xFF000000u));
  const __m256i opacities = _mm256_set1_epi32(static_cast<int>(b.opacity));
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  for (int row = 0; row < h; ++row, target += targetStride, source += sourceStride)
    for (int i = 0; i + 8 <= n; i += 8) {
      const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
      const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
      __m256i s = opacities;
      if constexpr (SourceAlpha) {
        s = DivideBy255x16(_mm256_mullo_epi16(_mm256_srli_epi32(_mm256_or_si256(src, alphaTint), 24), opacities));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(s, zero)) == -1) continue;
      }
      if constexpr (TargetAlpha) {
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(dst, opaque), opaque)) != -1) {
          for (int k = i; k < i + 8; ++k) BlendOne<SourceAlpha, true>(target[k], source[k], b);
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
}
#endif

template <bool SourceAlpha, bool TargetAlpha>
void Blend(Pixel* target, std::ptrdiff_t targetStride, const Pixel* source, std::ptrdiff_t sourceStride, int n, int h,
           const BlendParams& b) {
  int done = 0;
#ifdef TSW_BLEND_AVX2
  if (n >= 8 && kHasAvx2) {
    BlendEights<SourceAlpha, TargetAlpha>(target, targetStride, source, sourceStride, n, h, b);
    done = n - n % 8;
  }
#endif
  if (done == n) return;
  for (int row = 0; row < h; ++row) {
    Pixel* t = target + row * targetStride;
    const Pixel* s = source + row * sourceStride;
    int i = done;
#ifdef TSW_BLEND_SSE2
    for (; i + 4 <= n; i += 4) BlendFour<SourceAlpha, TargetAlpha>(t + i, s + i, b);
#endif
    for (; i < n; ++i) BlendOne<SourceAlpha, TargetAlpha>(t[i], s[i], b);
  }
}

}  // namespace

void BlendSpan(Pixel* target, bool targetAlpha, const Pixel* source, int n, unsigned opacity, RgbColor tint,
               bool sourceAlpha) {
  BlendRect(target, n, targetAlpha, source, n, n, 1, opacity, tint, sourceAlpha);
}

void BlendRect(Pixel* target, std::ptrdiff_t targetStride, bool targetAlpha, const Pixel* source,
               std::ptrdiff_t sourceStride, int n, int h, unsigned opacity, RgbColor tint, bool sourceAlpha) {
  if (opacity == 0 || n <= 0 || h <= 0) return;
  const BlendParams b{opacity, tint};
  if (sourceAlpha)
    (targetAlpha ? Blend<true, true> : Blend<true, false>)(target, targetStride, source, sourceStride, n, h, b);
  else
    (targetAlpha ? Blend<false, true> : Blend<false, false>)(target, targetStride, source, sourceStride, n, h, b);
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
