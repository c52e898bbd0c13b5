// The one-sample instruction set of transform_kernels.h: the scalar path,
// and the tail of every row on the SIMD paths. Written with plain integer
// arithmetic, the same formulas as the SIMD lanes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/image_kind.h"
#include "imaging/sharpen_scale.h"
#include "imaging/store_finish.h"

namespace vortane::kernels {

// The sample range of the image kinds whose samples are a `Sample`, from the
// kind table: the sharpening clamps to kSharpenMaximum; the negative is
// kNegativeBase - v, for 16-bit samples modulo 65536 from one past the
// largest sample.
template <class Sample>
inline constexpr int32_t kSharpenMaximum = sharedSampleMaximum(8 * sizeof(Sample));
template <class Sample>
inline constexpr int32_t kNegativeBase = sizeof(Sample) == 1 ? kSharpenMaximum<Sample> : kSharpenMaximum<Sample> + 1;
static_assert(kSharpenMaximum<uint8_t> > 0 && kSharpenMaximum<uint16_t> > 0,
              "the kinds of one sample size share one range");

struct ScalarLanes {
  using Tail = ScalarLanes;
  using NarrowSum = int16_t;  // kernel sums of 8-bit samples
  using WideSum = int32_t;    // kernel sums of 16-bit samples

  template <class Sample>
  static constexpr ptrdiff_t kSamples = 1;
  template <int PixelBytes>
  static constexpr ptrdiff_t kMirrorPixels = 1;

  template <class Sample>
  static auto load(const uint8_t* p) {
    Sample v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (sizeof(Sample) == 1) {
      return NarrowSum{v};
    } else {
      return WideSum{v};
    }
  }

  static NarrowSum scale(NarrowSum sum, SharpenScale scale) {
    const int32_t n = sum < 0 ? -sum : sum;
    const int32_t q = (n * scale.narrowHigh + ((n * scale.narrowLow) >> 16)) >> 4;
    return static_cast<NarrowSum>(sum < 0 ? -q : q);
  }

  static WideSum scale(WideSum sum, SharpenScale scale) {
    const uint64_t n = sum < 0 ? -static_cast<int64_t>(sum) : sum;
    const auto q = static_cast<int32_t>((n * scale.wide) >> 30);
    return sum < 0 ? -q : q;
  }

  // The negative of a sample: 255 - v, or (1024 - v) mod 65536.
  template <class Sample>
  static Sample inverted(Sample v) {
    return static_cast<Sample>(kNegativeBase<Sample> - v);
  }

  template <class Sample, StoreFinish Finish = kPlainStore>
  static void store(uint8_t* p, int32_t value) {
    auto v = static_cast<Sample>(std::clamp(value, 0, kSharpenMaximum<Sample>));
    if constexpr (Finish.invert) v = inverted(v);
    std::memcpy(p, &v, sizeof v);
  }

  // 16-bit samples below the narrow limit (see sharpenNarrowWords): one
  // sample is a lane either way.
  static WideSum loadWords(const uint8_t* p) { return load<uint16_t>(p); }
  static WideSum scaleWords(WideSum sum, SharpenScale s) {
    const auto n = static_cast<uint32_t>(sum < 0 ? -sum : sum);
    const auto q = static_cast<int32_t>((n * s.wordHigh + ((n * s.wordLow) >> 16)) >> 7);
    return sum < 0 ? -q : q;
  }
  template <StoreFinish Finish = kPlainStore>
  static void storeWords(uint8_t* p, WideSum centre, WideSum correction) {
    store<uint16_t, Finish>(p, centre + correction);
  }

  // Adds the correction to each band of a colour pixel.
  template <StoreFinish Finish = kPlainStore>
  static void correctColourPixels(const uint8_t* source, uint8_t* out, int32_t correction) {
    for (int band = 0; band < 3; ++band) store<uint8_t, Finish>(out + band, source[band] + correction);
  }

  static void extractMiddleBands(const uint8_t* pixels, uint8_t* middle) { *middle = pixels[1]; }

  template <class Sample>
  static void invert(uint8_t* p) {
    Sample v;
    std::memcpy(&v, p, sizeof v);
    v = inverted(v);
    std::memcpy(p, &v, sizeof v);
  }

  static void copy(const uint8_t* source, uint8_t* destination) { *destination = *source; }

  template <int PixelBytes>
  static void reverse(const uint8_t* source, uint8_t* destination) {
    std::memcpy(destination, source, PixelBytes);
  }
};

}  // namespace vortane::kernels
