// The AVX2 path: 32 bytes per step. Everything after the target pragma may
// use AVX2; it runs only where the processor has it (see transformPath).
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "imaging/frame_transforms.h"
#include "imaging/image_kind.h"
#include "imaging/scalar_lanes.h"
#include "imaging/sharpen_scale.h"
#include "imaging/transform_paths.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "imaging/transform_kernels.h"

namespace vortane {

namespace {

using kernels::EvenOdd;

__m256i loadu(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void storeu(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
__m128i loadu128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// A vector loaded once, into a register, for a step that reads it twice:
// GCC folds a load into each instruction that reads it, so the two unpacks
// of a row's bytes loaded it twice, and the 8-bit sharpening steps, bound
// by their loads and vector operations, ran 1 to 5 % slower for it. (The
// split lanes' loads, read by an AND and a shift, gain nothing from it.)
// With the eight vector registers of i386 the values go to the stack
// instead, which costs more (8 %) than loading them twice, so there it is
// a load.
__m256i loadOnce(const uint8_t* p) {
  __m256i v = loadu(p);
#if defined(__x86_64__)
  asm("" : "+x"(v));  // the value is the register's from here on: nothing to fold
#endif
  return v;
}

// Shuffle controls for the samples of each 128-bit half (16 bytes or 8
// words). `interleave` puts the packed even samples (first half of the
// half) and odd samples (second half) back into pixel order; `reverse`
// reverses samples in pixel order; `interleaveReversed` does both at once.
struct HalfShuffles {
  uint8_t interleave[32];
  uint8_t reverse[32];
  uint8_t interleaveReversed[32];
};
consteval HalfShuffles makeHalfShuffles(int sampleBytes) {
  HalfShuffles h{};
  const int samples = 16 / sampleBytes;
  // Where pixel j of a half sits once packed: even pixels first, then odd.
  const auto packedPlace = [samples](int j) { return j % 2 == 0 ? j / 2 : samples / 2 + j / 2; };
  for (int half = 0; half < 2; ++half) {
    for (int k = 0; k < samples; ++k) {
      for (int b = 0; b < sampleBytes; ++b) {
        const int to = 16 * half + k * sampleBytes + b;
        h.interleave[to] = static_cast<uint8_t>(packedPlace(k) * sampleBytes + b);
        h.reverse[to] = static_cast<uint8_t>((samples - 1 - k) * sampleBytes + b);
        h.interleaveReversed[to] = static_cast<uint8_t>(packedPlace(samples - 1 - k) * sampleBytes + b);
      }
    }
  }
  return h;
}
alignas(32) constexpr HalfShuffles kByteShuffles = makeHalfShuffles(1);
alignas(32) constexpr HalfShuffles kWordShuffles = makeHalfShuffles(2);

template <class Sample>
constexpr const HalfShuffles& halfShufflesOf() {
  return sizeof(Sample) == 1 ? kByteShuffles : kWordShuffles;
}

// Reversing 16 colour pixels (48 bytes, three vectors): control [out][in]
// picks the bytes of output vector `out` that come from input vector `in`.
// uses[out][in] says whether any byte of `out` comes from `in` (seven of
// the nine pairs do).
struct ColourReversal {
  uint8_t control[3][3][16];
  bool uses[3][3];
};
consteval ColourReversal makeColourReversal() {
  ColourReversal r{};
  for (int o = 0; o < 48; ++o) {
    const int from = 45 - 3 * (o / 3) + o % 3;
    for (int in = 0; in < 3; ++in) r.control[o / 16][in][o % 16] = from / 16 == in ? from % 16 : 0x80;
    r.uses[o / 16][from / 16] = true;
  }
  return r;
}
constexpr ColourReversal kColourReversal = makeColourReversal();

// The same controls twice over, for both 128-bit halves of a vector, each
// of which then reverses 16 pixels of its own.
struct WideColourReversal {
  uint8_t control[3][3][32];
};
consteval WideColourReversal makeWideColourReversal() {
  WideColourReversal r{};
  for (int o = 0; o < 3; ++o) {
    for (int in = 0; in < 3; ++in) {
      for (int i = 0; i < 32; ++i) r.control[o][in][i] = kColourReversal.control[o][in][i % 16];
    }
  }
  return r;
}
alignas(32) constexpr WideColourReversal kWideColourReversal = makeWideColourReversal();

// Colour pixels and their middle bands, 16 pixels (48 bytes, three
// vectors) at a time: control[in] picks the middle bands found in input
// vector `in`; spread[part] repeats each of 16 bytes three times, for part
// `part` of the 48 bytes.
struct ColourShuffles {
  uint8_t control[3][16];
  uint8_t spread[3][16];
};
consteval ColourShuffles makeColourShuffles() {
  ColourShuffles s{};
  for (int i = 0; i < 16; ++i) {
    for (int in = 0; in < 3; ++in) s.control[in][i] = (3 * i + 1) / 16 == in ? (3 * i + 1) % 16 : 0x80;
  }
  for (int o = 0; o < 48; ++o) s.spread[o / 16][o % 16] = static_cast<uint8_t>(o / 3);
  return s;
}
constexpr ColourShuffles kColourShuffles = makeColourShuffles();

// spread[part] of kColourShuffles for both 128-bit halves.
struct WideColourSpread {
  uint8_t spread[3][32];
};
consteval WideColourSpread makeWideColourSpread() {
  WideColourSpread w{};
  for (int part = 0; part < 3; ++part) {
    for (int i = 0; i < 32; ++i) w.spread[part][i] = kColourShuffles.spread[part][i % 16];
  }
  return w;
}
alignas(32) constexpr WideColourSpread kWideColourSpread = makeWideColourSpread();

// 8-bit lanes saturate at 255 and invert with an exclusive or, which is
// 255 - v: both hold only for 8-bit kinds of that range.
static_assert(kernels::kSharpenMaximum<uint8_t> == 255 && kernels::kNegativeBase<uint8_t> == 255);

// 16-bit lanes clamped to 0 .. the 16-bit sharpening ceiling.
__m256i clampToWordCeiling(__m256i v) {
  return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()),
                          _mm256_set1_epi16(kernels::kSharpenMaximum<uint16_t>));
}

// Packing the even and the odd lanes leaves each 128-bit half with its even
// samples first and its odd samples second; one shuffle puts them back into
// pixel order, or into reversed pixel order.
template <class Sample, bool Reverse = false>
__m256i inPixelOrder(__m256i packed) {
  const HalfShuffles& shuffles = halfShufflesOf<Sample>();
  return _mm256_shuffle_epi8(packed, loadu(Reverse ? shuffles.interleaveReversed : shuffles.interleave));
}

struct Avx2 {
  struct Tail : kernels::ScalarLanes {};
  typedef int16_t NarrowSum __attribute__((vector_size(32)));
  typedef int32_t WideSum __attribute__((vector_size(32)));

  template <class Sample>
  static constexpr ptrdiff_t kSamples = 32 / sizeof(Sample);
  template <int PixelBytes>
  static constexpr ptrdiff_t kMirrorPixels = PixelBytes == 3 ? 32 : 64 / PixelBytes;

  template <class Sample>
  static auto load(const uint8_t* p) {
    const __m256i v = loadu(p);
    if constexpr (sizeof(Sample) == 1) {
      return EvenOdd<NarrowSum, Avx2>{NarrowSum(_mm256_and_si256(v, _mm256_set1_epi16(0xFF))),
                                      NarrowSum(_mm256_srli_epi16(v, 8))};
    } else {
      return EvenOdd<WideSum, Avx2>{WideSum(_mm256_and_si256(v, _mm256_set1_epi32(0xFFFF))),
                                    WideSum(_mm256_srli_epi32(v, 16))};
    }
  }

  // The centre samples and kernel sums of 32 8-bit samples of rows[2],
  // whose neighbourhood rows are rows[0 .. 4], in the order of the byte
  // unpacks: each couple of taps (kernels::kCoupledTaps) interleaves its two
  // loads and multiplies them by its two weights in one multiply-add.
  using Bytes = kernels::LowHigh<NarrowSum, Avx2>;
  struct ByteStep {
    Bytes centre;
    Bytes sums;
  };
  template <bool Reverse>
  static ByteStep byteStep(const uint8_t* const* rows, ptrdiff_t at) {
    const __m256i c = loadOnce(rows[2] + at);
    const Bytes centre{NarrowSum(_mm256_unpacklo_epi8(c, _mm256_setzero_si256())),
                       NarrowSum(_mm256_unpackhi_epi8(c, _mm256_setzero_si256()))};
    return [&]<size_t... I>(std::index_sequence<I...>) {
      const auto product = [&](const kernels::KernelTap(&couple)[2]) {
        const __m256i a = loadOnce(rows[2 + couple[0].dy] + at + couple[0].dx);
        const __m256i b = loadOnce(rows[2 + couple[1].dy] + at + couple[1].dx);
        const __m256i w = _mm256_set1_epi16(static_cast<int16_t>((couple[0].weight & 0xFF) | (couple[1].weight << 8)));
        return Bytes{NarrowSum(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), w)),
                     NarrowSum(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), w))};
      };
      return ByteStep{centre,
                      (centre << kernels::kCentreShift) + (product(kernels::kCoupledTaps<Reverse>.couples[I]) + ...)};
    }
    (std::make_index_sequence<kernels::kCoupledTaps<Reverse>.count>{});
  }

  static NarrowSum scale(NarrowSum sums, SharpenScale scale) {
    const __m256i n = _mm256_abs_epi16(__m256i(sums));
    const __m256i high = _mm256_mullo_epi16(n, _mm256_set1_epi16(static_cast<int16_t>(scale.narrowHigh)));
    const __m256i low = _mm256_mulhi_epu16(n, _mm256_set1_epi16(static_cast<int16_t>(scale.narrowLow)));
    return NarrowSum(_mm256_sign_epi16(_mm256_srli_epi16(_mm256_add_epi16(high, low), 4), __m256i(sums)));
  }

  static WideSum scale(WideSum sums, SharpenScale scale) {
    const __m256i n = _mm256_abs_epi32(__m256i(sums));
    const __m256i factor = _mm256_set1_epi32(static_cast<int32_t>(scale.wide));
    // 64-bit products of the even and the odd lanes; bits 30..61 of each
    // are the quotient.
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(n, factor), 30);
    const __m256i odd = _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(n, 32), factor), 2);
    return WideSum(_mm256_sign_epi32(_mm256_blend_epi32(even, odd, 0xAA), __m256i(sums)));
  }

  template <class Sample>
  static __m256i inverted(__m256i v) {
    return sizeof(Sample) == 1 ? _mm256_xor_si256(v, _mm256_set1_epi8(-1))
                               : _mm256_sub_epi16(_mm256_set1_epi16(kernels::kNegativeBase<uint16_t>), v);
  }

  // A vector of finished samples stored as `Finish` says. Reversed, the
  // samples of each half must be reversed already, and the halves change
  // places (one shuffle of whole halves, which costs less than a shuffle of
  // 64-bit quarters or two stores of a half each).
  template <class Sample, kernels::StoreFinish Finish>
  static void storeFinished(uint8_t* p, __m256i v) {
    if constexpr (Finish.invert) v = inverted<Sample>(v);
    if constexpr (Finish.reverse) v = _mm256_permute2x128_si256(v, v, 0x01);
    storeu(p, v);
  }

  // A vector of finished samples in pixel order, stored as `Finish` says.
  template <class Sample, kernels::StoreFinish Finish>
  static void storeInPixelOrder(uint8_t* p, __m256i v) {
    if constexpr (Finish.reverse) v = _mm256_shuffle_epi8(v, loadu(halfShufflesOf<Sample>().reverse));
    storeFinished<Sample, Finish>(p, v);
  }

  // Finished samples, 8 bits (in the order of the byte unpacks) or 16 bits
  // (split into even and odd lanes), stored as `Finish` says.
  template <class Sample, kernels::StoreFinish Finish = kernels::kPlainStore>
  static void store(uint8_t* p, Bytes v) {
    storeInPixelOrder<uint8_t, Finish>(p, _mm256_packus_epi16(__m256i(v.low), __m256i(v.high)));
  }

  template <class Sample, kernels::StoreFinish Finish = kernels::kPlainStore>
  static void store(uint8_t* p, EvenOdd<WideSum, Avx2> v) {
    const __m256i packed = clampToWordCeiling(_mm256_packs_epi32(__m256i(v.even), __m256i(v.odd)));
    storeFinished<uint16_t, Finish>(p, inPixelOrder<uint16_t, Finish.reverse>(packed));
  }

  // 16-bit samples below the narrow limit, 16 to a vector as loaded, their
  // sums scaled in their own lanes (SharpenScale::wordHigh); the saturating add
  // keeps every value above the ceiling above it.
  static NarrowSum loadWords(const uint8_t* p) { return NarrowSum(loadu(p)); }
  static NarrowSum scaleWords(NarrowSum sums, SharpenScale s) {
    const __m256i v = __m256i(sums);
    const __m256i n = _mm256_abs_epi16(v);
    const __m256i high = _mm256_set1_epi16(static_cast<int16_t>(s.wordHigh));
    const __m256i productLow = _mm256_mullo_epi16(n, high);
    const __m256i productHigh = _mm256_mulhi_epu16(n, high);
    const __m256i fraction = _mm256_mulhi_epu16(n, _mm256_set1_epi16(static_cast<int16_t>(s.wordLow)));
    // (productLow + fraction) / 2, rounded down, without losing the carry.
    const __m256i halfSum = _mm256_add_epi16(_mm256_and_si256(productLow, fraction),
                                             _mm256_srli_epi16(_mm256_xor_si256(productLow, fraction), 1));
    const __m256i q = _mm256_add_epi16(_mm256_slli_epi16(productHigh, 9), _mm256_srli_epi16(halfSum, 6));
    return NarrowSum(_mm256_sign_epi16(q, v));
  }
  template <kernels::StoreFinish Finish = kernels::kPlainStore>
  static void storeWords(uint8_t* p, NarrowSum centre, NarrowSum correction) {
    storeInPixelOrder<uint16_t, Finish>(p, clampToWordCeiling(_mm256_adds_epi16(__m256i(centre), __m256i(correction))));
  }

  // 32 pixels as two halves of 16, one in each 128-bit half of the vectors:
  // each byte of up and down goes to the three bands of its pixel. Reversed,
  // each half's pixels are reversed and the second half goes out first.
  template <kernels::StoreFinish Finish = kernels::kPlainStore>
  static void correctColourPixels(const uint8_t* source, uint8_t* out, EvenOdd<NarrowSum, Avx2> q) {
    const __m256i up = inPixelOrder<uint8_t>(_mm256_packus_epi16(__m256i(q.even), __m256i(q.odd)));
    const __m256i down = inPixelOrder<uint8_t>(_mm256_packus_epi16(__m256i(-q.even), __m256i(-q.odd)));
    __m256i corrected[3];
    loadPixelRuns(source, corrected);
    for (int part = 0; part < 3; ++part) {
      const __m256i spread = loadu(kWideColourSpread.spread[part]);
      const __m256i raised = _mm256_adds_epu8(corrected[part], _mm256_shuffle_epi8(up, spread));
      corrected[part] = _mm256_subs_epu8(raised, _mm256_shuffle_epi8(down, spread));
      if constexpr (Finish.invert) corrected[part] = _mm256_xor_si256(corrected[part], _mm256_set1_epi8(-1));
    }
    if constexpr (Finish.reverse) reverseColourPixelPairs(corrected);
    storePixelRuns(out, corrected, Finish.reverse);
  }

  static void extractMiddleBands(const uint8_t* pixels, uint8_t* middle) {
    for (int half = 0; half < 2; ++half) {
      __m128i out = _mm_setzero_si128();
      for (int in = 0; in < 3; ++in) {
        out = _mm_or_si128(
            out, _mm_shuffle_epi8(loadu128(pixels + 48 * half + 16 * in), loadu128(kColourShuffles.control[in])));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(middle + 16 * half), out);
    }
  }

  template <class Sample>
  static void invert(uint8_t* p) {
    storeu(p, inverted<Sample>(loadu(p)));
  }

  // One cache line per step of copying and mirroring (32 pixels, 96 bytes,
  // for colour).
  static void copy(const uint8_t* source, uint8_t* destination) {
    for (int i = 0; i < 64; i += 32) storeu(destination + i, loadu(source + i));
  }

  template <int PixelBytes>
  static void reverse(const uint8_t* source, uint8_t* destination) {
    if constexpr (PixelBytes == 3) {
      __m256i v[3];
      loadPixelRuns(source, v);
      reverseColourPixelPairs(v);
      storePixelRuns(destination, v, true);
    } else {
      using Sample = std::conditional_t<PixelBytes == 1, uint8_t, uint16_t>;
      constexpr kernels::StoreFinish kReversed{true, false};
      for (int i = 0; i < 64; i += 32) storeInPixelOrder<Sample, kReversed>(destination + i, loadu(source + 32 - i));
    }
  }

  // Two runs of 16 colour pixels, one in each 128-bit half of v[0..2],
  // each reversed in place.
  static void reverseColourPixelPairs(__m256i* v) {
    const __m256i in[3] = {v[0], v[1], v[2]};
    for (int o = 0; o < 3; ++o) {
      __m256i out = _mm256_setzero_si256();
      for (int i = 0; i < 3; ++i) {
        if (kColourReversal.uses[o][i]) {
          out = _mm256_or_si256(out, _mm256_shuffle_epi8(in[i], loadu(kWideColourReversal.control[o][i])));
        }
      }
      v[o] = out;
    }
  }

  // 32 colour pixels (96 bytes) from `pixels` into v[0..2], pixels 0..15 in
  // the first 128-bit halves and 16..31 in the second.
  static void loadPixelRuns(const uint8_t* pixels, __m256i* v) {
    for (int part = 0; part < 3; ++part) {
      const __m256i firstHalf = _mm256_castsi128_si256(loadu128(pixels + 16 * part));
      v[part] = _mm256_inserti128_si256(firstHalf, loadu128(pixels + 48 + 16 * part), 1);
    }
  }

  // The two runs of v[0..2] into `out`, in their order or, with `swapped`,
  // the second first.
  static void storePixelRuns(uint8_t* out, const __m256i* v, bool swapped) {
    uint8_t* const first = out + (swapped ? 48 : 0);
    uint8_t* const second = out + (swapped ? 0 : 48);
    for (int part = 0; part < 3; ++part) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(first + 16 * part), _mm256_castsi256_si128(v[part]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(second + 16 * part), _mm256_extracti128_si256(v[part], 1));
    }
  }
};

}  // namespace

}  // namespace vortane

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace vortane {

// A constant table of addresses: nothing here runs AVX2 code.
const TransformPath& avx2TransformPath() noexcept {
  static constexpr TransformPath path = kernels::makeTransformPath<Avx2>("avx2");
  return path;
}

}  // namespace vortane
