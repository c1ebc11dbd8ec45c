#include "render/blend_span.h"

#include "render/blend.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TSW_BLEND_SSE2 1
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
inline __m128i DivideBy255x8(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Eight channels (two pixels) of c * s + d * (255 - s), divided by 255.
inline __m128i BlendHalf(__m128i c, __m128i d, __m128i s) {
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), s);
  return DivideBy255x8(_mm_add_epi16(_mm_mullo_epi16(c, s), _mm_mullo_epi16(d, inv)));
}
#endif

template <bool SourceAlpha, bool TargetAlpha>
void Blend(Pixel* target, const Pixel* source, int n, unsigned opacity, RgbColor tint) {
  int i = 0;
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

}  // namespace

void BlendSpan(Pixel* target, bool targetAlpha, const Pixel* source, int n, unsigned opacity, RgbColor tint,
               bool sourceAlpha) {
  if (opacity == 0) return;
  if (sourceAlpha)
    targetAlpha ? Blend<true, true>(target, source, n, opacity, tint)
                : Blend<true, false>(target, source, n, opacity, tint);
  else
    targetAlpha ? Blend<false, true>(target, source, n, opacity, tint)
                : Blend<false, false>(target, source, n, opacity, tint);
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
