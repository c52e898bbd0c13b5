// The SSE2 path, the product's baseline: 16 bytes per step.
#include <emmintrin.h>

#include "imaging/scalar_lanes.h"
#include "imaging/transform_kernels.h"
#include "imaging/transform_paths.h"

namespace vortane {

namespace {

using kernels::EvenOdd;

__m128i loadu(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void storeu(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Byte i of mask[phase]: all ones where i % 3 == phase, for the 48 bytes of
// 16 colour pixels.
struct PhaseMasks {
  uint8_t mask[3][48];
};
consteval PhaseMasks makePhaseMasks() {
  PhaseMasks masks{};
  for (int phase = 0; phase < 3; ++phase) {
    for (int i = 0; i < 48; ++i) masks.mask[phase][i] = i % 3 == phase ? 0xFF : 0;
  }
  return masks;
}
constexpr PhaseMasks kPhaseMasks = makePhaseMasks();

// Bytes of a, b or c by the phase of their place in the 48 bytes, for the
// vector at `offset`: a at phase 0, b at 1, c at 2.
__m128i selectByPhase(__m128i a, __m128i b, __m128i c, int offset) {
  return _mm_or_si128(_mm_or_si128(_mm_and_si128(a, loadu(&kPhaseMasks.mask[0][offset])),
                                   _mm_and_si128(b, loadu(&kPhaseMasks.mask[1][offset]))),
                      _mm_and_si128(c, loadu(&kPhaseMasks.mask[2][offset])));
}

__m128i reverseWords(__m128i v) {
  return _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B), 0x4E);
}
__m128i reverseBytes(__m128i v) { return reverseWords(_mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8))); }

// 16 colour pixels, 48 bytes in v[0..2], to their three bands and back
// without byte shuffles. A riffle interleaves the first 24 bytes with the
// last 24, taking byte k to 2k mod 47 (byte 47 stays); four of them take
// byte 3i + band to 16 × (3i + band) mod 47 = 16 × band + i, so v[band]
// holds that band of the 16 pixels. The unriffle, even bytes first and odd
// bytes after, undoes one riffle.
void riffle(__m128i* v) {
  const __m128i a = v[0], b = v[1], c = v[2];
  v[0] = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(b, b));
  v[1] = _mm_unpacklo_epi8(_mm_unpackhi_epi64(a, a), c);
  v[2] = _mm_unpacklo_epi8(b, _mm_unpackhi_epi64(c, c));
}
void unriffle(__m128i* v) {
  const __m128i low = _mm_set1_epi16(0xFF);
  const __m128i a = v[0], b = v[1], c = v[2];
  v[0] = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
  v[1] = _mm_packus_epi16(_mm_and_si128(c, low), _mm_srli_epi16(a, 8));
  v[2] = _mm_packus_epi16(_mm_srli_epi16(b, 8), _mm_srli_epi16(c, 8));
}
void toBands(__m128i* v) {
  for (int i = 0; i < 4; ++i) riffle(v);
}
void toPixels(__m128i* v) {
  for (int i = 0; i < 4; ++i) unriffle(v);
}

// 8-bit lanes saturate at 255 and invert with an exclusive or, which is
// 255 - v: both hold only for 8-bit kinds of that range.
static_assert(kernels::kSharpenMaximum<uint8_t> == 255 && kernels::kNegativeBase<uint8_t> == 255);

// 16-bit lanes clamped to 0 .. the 16-bit sharpening ceiling.
__m128i clampToWordCeiling(__m128i v) {
  return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(kernels::kSharpenMaximum<uint16_t>));
}

// Pixel order of the even and odd lanes after a saturating pack.
__m128i interleaveBytes(__m128i packed) { return _mm_unpacklo_epi8(packed, _mm_srli_si128(packed, 8)); }

struct Sse2 {
  struct Tail : kernels::ScalarLanes {};
  typedef int16_t NarrowSum __attribute__((vector_size(16)));
  typedef int32_t WideSum __attribute__((vector_size(16)));

  template <class Sample>
  static constexpr ptrdiff_t kSamples = 16 / sizeof(Sample);
  template <int PixelBytes>
  static constexpr ptrdiff_t kMirrorPixels = PixelBytes == 3 ? 16 : 64 / PixelBytes;

  template <class Sample>
  static auto load(const uint8_t* p) {
    const __m128i v = loadu(p);
    if constexpr (sizeof(Sample) == 1) {
      return EvenOdd<NarrowSum, Sse2>{NarrowSum(_mm_and_si128(v, _mm_set1_epi16(0xFF))),
                                      NarrowSum(_mm_srli_epi16(v, 8))};
    } else {
      return EvenOdd<WideSum, Sse2>{WideSum(_mm_and_si128(v, _mm_set1_epi32(0xFFFF))), WideSum(_mm_srli_epi32(v, 16))};
    }
  }

  static NarrowSum scale(NarrowSum sums, SharpenScale scale) {
    const __m128i sign = _mm_srai_epi16(__m128i(sums), 15);
    const __m128i n = _mm_sub_epi16(_mm_xor_si128(__m128i(sums), sign), sign);
    const __m128i high = _mm_mullo_epi16(n, _mm_set1_epi16(static_cast<int16_t>(scale.narrowHigh)));
    const __m128i low = _mm_mulhi_epu16(n, _mm_set1_epi16(static_cast<int16_t>(scale.narrowLow)));
    const __m128i q = _mm_srli_epi16(_mm_add_epi16(high, low), 4);
    return NarrowSum(_mm_sub_epi16(_mm_xor_si128(q, sign), sign));
  }

  static WideSum scale(WideSum sums, SharpenScale scale) {
    const __m128i sign = _mm_srai_epi32(__m128i(sums), 31);
    const __m128i n = _mm_sub_epi32(_mm_xor_si128(__m128i(sums), sign), sign);
    const __m128i factor = _mm_set1_epi32(static_cast<int32_t>(scale.wide));
    // 64-bit products of the even and the odd lanes; bits 30..61 of each
    // are the quotient.
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(n, factor), 30);
    const __m128i odd = _mm_slli_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), factor), 2);
    const __m128i q = _mm_or_si128(even, _mm_and_si128(odd, _mm_set1_epi64x(static_cast<int64_t>(~0xFFFFFFFFull))));
    return WideSum(_mm_sub_epi32(_mm_xor_si128(q, sign), sign));
  }

  template <class Sample>
  static __m128i inverted(__m128i v) {
    return sizeof(Sample) == 1 ? _mm_xor_si128(v, _mm_set1_epi8(-1)) : _mm_sub_epi16(_mm_set1_epi16(kernels::kNegativeBase<uint16_t>), v);
  }

  // A vector of finished samples in pixel order, stored as `Finish` says.
  template <class Sample, kernels::StoreFinish Finish>
  static void storeFinished(uint8_t* p, __m128i v) {
    if constexpr (Finish.invert) v = inverted<Sample>(v);
    if constexpr (Finish.reverse) v = sizeof(Sample) == 1 ? reverseBytes(v) : reverseWords(v);
    storeu(p, v);
  }

  template <class Sample, kernels::StoreFinish Finish = kernels::kPlainStore, class Lanes>
  static void store(uint8_t* p, Lanes v) {
    if constexpr (sizeof(Sample) == 1) {
      storeFinished<Sample, Finish>(p, interleaveBytes(_mm_packus_epi16(__m128i(v.even), __m128i(v.odd))));
    } else {
      const __m128i packed = clampToWordCeiling(_mm_packs_epi32(__m128i(v.even), __m128i(v.odd)));
      storeFinished<Sample, Finish>(p, _mm_unpacklo_epi16(packed, _mm_srli_si128(packed, 8)));
    }
  }

  // 16-bit samples below the narrow limit, 8 to a vector as loaded, their
  // sums scaled in their own lanes (SharpenScale::wordHigh); the saturating
  // add keeps every value above the ceiling above it.
  static NarrowSum loadWords(const uint8_t* p) { return NarrowSum(loadu(p)); }
  static NarrowSum scaleWords(NarrowSum sums, SharpenScale s) {
    const __m128i sign = _mm_srai_epi16(__m128i(sums), 15);
    const __m128i n = _mm_sub_epi16(_mm_xor_si128(__m128i(sums), sign), sign);
    const __m128i high = _mm_set1_epi16(static_cast<int16_t>(s.wordHigh));
    const __m128i productLow = _mm_mullo_epi16(n, high);
    const __m128i productHigh = _mm_mulhi_epu16(n, high);
    const __m128i fraction = _mm_mulhi_epu16(n, _mm_set1_epi16(static_cast<int16_t>(s.wordLow)));
    // (productLow + fraction) / 2, rounded down, without losing the carry.
    const __m128i halfSum =
        _mm_add_epi16(_mm_and_si128(productLow, fraction), _mm_srli_epi16(_mm_xor_si128(productLow, fraction), 1));
    const __m128i q = _mm_add_epi16(_mm_slli_epi16(productHigh, 9), _mm_srli_epi16(halfSum, 6));
    return NarrowSum(_mm_sub_epi16(_mm_xor_si128(q, sign), sign));
  }
  template <kernels::StoreFinish Finish = kernels::kPlainStore>
  static void storeWords(uint8_t* p, NarrowSum centre, NarrowSum correction) {
    storeFinished<uint16_t, Finish>(p, clampToWordCeiling(_mm_adds_epi16(__m128i(centre), __m128i(correction))));
  }

  template <kernels::StoreFinish Finish = kernels::kPlainStore>
  static void correctColourPixels(const uint8_t* source, uint8_t* out, EvenOdd<NarrowSum, Sse2> q) {
    const __m128i up = interleaveBytes(_mm_packus_epi16(__m128i(q.even), __m128i(q.odd)));
    const __m128i down = interleaveBytes(_mm_packus_epi16(__m128i(-q.even), __m128i(-q.odd)));
    __m128i v[3] = {loadu(source), loadu(source + 16), loadu(source + 32)};
    toBands(v);
    for (__m128i& band : v) band = _mm_subs_epu8(_mm_adds_epu8(band, up), down);
    if constexpr (Finish.invert) {
      for (__m128i& band : v) band = inverted<uint8_t>(band);
    }
    toPixels(v);
    if constexpr (Finish.reverse) reverseColourPixels(v);
    for (int i = 0; i < 3; ++i) storeu(out + 16 * i, v[i]);
  }

  static void extractMiddleBands(const uint8_t* pixels, uint8_t* middle) {
    __m128i v[3] = {loadu(pixels), loadu(pixels + 16), loadu(pixels + 32)};
    toBands(v);
    storeu(middle, v[1]);
  }

  template <class Sample>
  static void invert(uint8_t* p) {
    storeu(p, inverted<Sample>(loadu(p)));
  }

  // One cache line per step of copying and mirroring (16 pixels, 48
  // bytes, for colour).
  static void copy(const uint8_t* source, uint8_t* destination) {
    for (int i = 0; i < 64; i += 16) storeu(destination + i, loadu(source + i));
  }

  // Five colour pixels reversed within one vector, which needs no bytes of
  // a neighbouring one: `source` points at the byte before the pixels, and
  // it lands in the last byte of the destination's 16. Reversing the 16
  // bytes reverses the pixels and the bytes within each; then bytes 0 and 2
  // of each pixel swap back.
  static void reverseFivePixels(const uint8_t* source, uint8_t* destination) {
    const __m128i firstBytes = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
    const __m128i r = reverseBytes(loadu(source));
    const __m128i swap = _mm_and_si128(_mm_xor_si128(r, _mm_srli_si128(r, 2)), firstBytes);
    storeu(destination, _mm_xor_si128(_mm_xor_si128(r, swap), _mm_slli_si128(swap, 2)));
  }

  template <int PixelBytes>
  static void reverse(const uint8_t* source, uint8_t* destination) {
    if constexpr (PixelBytes == 1) {
      for (int i = 0; i < 64; i += 16) storeu(destination + i, reverseBytes(loadu(source + 48 - i)));
    } else if constexpr (PixelBytes == 2) {
      for (int i = 0; i < 64; i += 16) storeu(destination + i, reverseWords(loadu(source + 48 - i)));
    } else {
      __m128i v[3] = {loadu(source), loadu(source + 16), loadu(source + 32)};
      reverseColourPixels(v);
      for (int i = 0; i < 3; ++i) storeu(destination + 16 * i, v[i]);
    }
  }

  // 16 colour pixels, 48 bytes in v[0..2], reversed in place: reversing all
  // 48 bytes reverses the pixels and the bytes within each; then bytes 0
  // and 2 of each pixel swap back.
  static void reverseColourPixels(__m128i* v) {
    const __m128i r0 = reverseBytes(v[2]);
    const __m128i r1 = reverseBytes(v[1]);
    const __m128i r2 = reverseBytes(v[0]);
    const __m128i next0 = _mm_or_si128(_mm_srli_si128(r0, 2), _mm_slli_si128(r1, 14));
    const __m128i next1 = _mm_or_si128(_mm_srli_si128(r1, 2), _mm_slli_si128(r2, 14));
    const __m128i next2 = _mm_srli_si128(r2, 2);
    const __m128i previous0 = _mm_slli_si128(r0, 2);
    const __m128i previous1 = _mm_or_si128(_mm_slli_si128(r1, 2), _mm_srli_si128(r0, 14));
    const __m128i previous2 = _mm_or_si128(_mm_slli_si128(r2, 2), _mm_srli_si128(r1, 14));
    v[0] = selectByPhase(next0, r0, previous0, 0);
    v[1] = selectByPhase(next1, r1, previous1, 16);
    v[2] = selectByPhase(next2, r2, previous2, 32);
  }
};

}  // namespace

const TransformPath& sse2TransformPath() noexcept {
  static constexpr TransformPath path = kernels::makeTransformPath<Sse2>("sse2");
  return path;
}

}  // namespace vortane
