// The frame transforms written once over an instruction-set type `Isa` that
// supplies loads, stores and the few operations that need intrinsics (see
// scalar_lanes.h for the one-sample version). Each instruction set compiles
// this file in its own translation unit, AVX2 under its target pragma, so
// everything here depends on `Isa`: no instantiation is shared between them.
//
// Sharpening works on lanes of samples widened to 16 bits (8-bit samples,
// sums within ±4080) or 32 bits (16-bit samples). SIMD loads split a vector
// of samples into its even and odd samples, each widened in place, so
// results go back into pixel order without lane-crossing shuffles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "imaging/frame_transforms.h"
#include "imaging/image_kind.h"
#include "imaging/sharpen_scale.h"
#include "imaging/transform_paths.h"

namespace vortane::kernels {

// The even and the odd samples of one vector step, each in its own lanes.
template <class V, class Isa>
struct EvenOdd {
  V even;
  V odd;
};
template <class V, class Isa>
EvenOdd<V, Isa> operator+(EvenOdd<V, Isa> a, EvenOdd<V, Isa> b) {
  return {a.even + b.even, a.odd + b.odd};
}
template <class V, class Isa>
EvenOdd<V, Isa> operator-(EvenOdd<V, Isa> a, EvenOdd<V, Isa> b) {
  return {a.even - b.even, a.odd - b.odd};
}
template <class V, class Isa>
EvenOdd<V, Isa> operator<<(EvenOdd<V, Isa> a, int bits) {
  return {a.even << bits, a.odd << bits};
}

template <class Isa, class V>
V scaled(V sums, SharpenScale scale) {
  return Isa::scale(sums, scale);
}
template <class Isa, class V>
EvenOdd<V, Isa> scaled(EvenOdd<V, Isa> sums, SharpenScale scale) {
  return {Isa::scale(sums.even, scale), Isa::scale(sums.odd, scale)};
}

// The kernel sum, its weights grouped: +16 at the centre; -1 at (-2, 0),
// (-1, -1), (0, -2), (0, +2), (+1, -1), (+2, 0); -2 at (-1, 0), (0, -1),
// (+1, 0); -4 at (-1, +1). tap(dy, dx) gives the samples at that offset (all
// non-negative, so every shift below is of a non-negative value).
template <class Tap>
auto kernelSum(Tap tap) {
  using Lanes = decltype(tap(0, 0));
  const Lanes ones = tap(-2, 0) + tap(-1, -1) + tap(0, -2) + tap(0, 2) + tap(1, -1) + tap(2, 0);
  const Lanes twos = tap(-1, 0) + tap(0, -1) + tap(1, 0);
  const Lanes fours = tap(-1, 1);
  return Lanes((tap(0, 0) << 4) - ones - ((twos + (fours << 1)) << 1));
}

// Calls body(Isa{}, i) for i = begin, begin + step, ... while a whole step
// fits before `end`, then body(Isa::Tail{}, i) for each i left.
template <class Isa, ptrdiff_t Step, class Body>
void inSteps(ptrdiff_t begin, ptrdiff_t end, Body body) {
  ptrdiff_t i = begin;
  for (; i + Step <= end; i += Step) body(Isa{}, i);
  for (; i < end; ++i) body(typename Isa::Tail{}, i);
}

// As inSteps, for bodies that only write what they read from elsewhere, so
// that running one twice on the same place does no harm: the last step
// ends at `end`, overlapping the one before, and only spans shorter than a
// step go one at a time.
template <class Isa, ptrdiff_t Step, class Body>
void inOverlappingSteps(ptrdiff_t begin, ptrdiff_t end, Body body) {
  if (end - begin < Step) return inSteps<Isa, Step>(begin, end, body);
  for (ptrdiff_t i = begin; i + Step < end; i += Step) body(Isa{}, i);
  body(Isa{}, end - Step);
}

template <class T>
inline constexpr bool kIsEvenOdd = false;
template <class V, class Isa>
inline constexpr bool kIsEvenOdd<EvenOdd<V, Isa>> = true;

// Sharpens samples [x, end) of the row whose neighbourhood rows are
// rows[0..4] (row y - 2 to y + 2), handing each step's centre samples and
// corrections to sink(isa, x, centre, correction).
//
// On the SIMD paths a tap at an odd column offset needs no load of its own:
// the samples one column to the left of the even lanes are the odd lanes of
// the load one column further left, and those one column to the right of the
// odd lanes are the even lanes of the load one column further right. So all
// taps of a row come from loads at even offsets, which the taps share.
template <class Isa, class Sample, class Sink>
void sharpenSpan(const uint8_t* const* rows, ptrdiff_t x, ptrdiff_t end, SharpenScale scale, Sink sink) {
  inOverlappingSteps<Isa, Isa::template kSamples<Sample>>(x, end, [&](auto isa, ptrdiff_t at) {
    using Lanes = decltype(isa);
    const auto load = [&](ptrdiff_t dy, ptrdiff_t dx) {
      return Lanes::template load<Sample>(rows[2 + dy] + (at + dx) * ptrdiff_t{sizeof(Sample)});
    };
    const auto tap = [&](ptrdiff_t dy, ptrdiff_t dx) {
      using Taps = decltype(load(0, 0));
      if constexpr (kIsEvenOdd<Taps>) {
        if (dx % 2 != 0) return Taps{load(dy, dx - 1).odd, load(dy, dx + 1).even};
      }
      return load(dy, dx);
    };
    sink(isa, at, tap(0, 0), scaled<Lanes>(kernelSum(tap), scale));
  });
}

template <class Isa, class Sample>
void sharpenRows(const uint8_t* const* rows, uint8_t* out, ptrdiff_t width, SharpenScale scale) {
  sharpenSpan<Isa, Sample>(rows, 2, width - 2, scale, [out](auto isa, ptrdiff_t x, auto centre, auto correction) {
    decltype(isa)::template store<Sample>(out + x * ptrdiff_t{sizeof(Sample)}, centre + correction);
  });
}

// 16-bit frames carry the cameras' 10-bit samples. While every sample of
// the five rows around a row is below 2048, its kernel sums fit 16-bit lanes
// (|L| <= 16 x 2047): the kernel then runs on the samples as loaded, and
// only the sums are widened for the exact scaling. Other rows take the
// 32-bit lanes.
inline constexpr uint16_t kNarrowWordLimit = 2048;

inline bool wordsBelowNarrowLimit(const uint8_t* row, ptrdiff_t count) {
  uint16_t any = 0;  // below a power of two exactly when the OR of all is
  for (ptrdiff_t i = 0; i < count; ++i) {
    uint16_t v;
    std::memcpy(&v, row + 2 * i, sizeof v);
    any = static_cast<uint16_t>(any | v);
  }
  return any < kNarrowWordLimit;
}

template <class Isa>
void sharpenNarrowWords(const uint8_t* const* rows, uint8_t* out, ptrdiff_t width, SharpenScale scale) {
  inOverlappingSteps<Isa, Isa::template kSamples<uint16_t>>(2, width - 2, [&](auto isa, ptrdiff_t at) {
    using Lanes = decltype(isa);
    const auto tap = [&](ptrdiff_t dy, ptrdiff_t dx) { return Lanes::loadWords(rows[2 + dy] + (at + dx) * 2); };
    Lanes::storeWords(out + at * 2, tap(0, 0), Lanes::scaleWords(kernelSum(tap), scale));
  });
}

template <class Isa, class Sample>
void sharpenMono(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, SharpenScale scale) {
  const ptrdiff_t rowBytes = ptrdiff_t{width} * ptrdiff_t{sizeof(Sample)};
  const auto row = [&](ptrdiff_t y) { return source + y * rowBytes; };
  // Rows y - 2 .. y + 2 below the limit, one bit each (16-bit samples only).
  unsigned narrowRows = 0;
  const auto noteRow = [&](ptrdiff_t y) {
    if constexpr (sizeof(Sample) == 2) {
      narrowRows = ((narrowRows << 1) | (wordsBelowNarrowLimit(row(y), width) ? 1u : 0u)) & 0x1Fu;
    }
  };
  for (ptrdiff_t y = 0; y < std::min<ptrdiff_t>(4, height); ++y) noteRow(y);
  for (ptrdiff_t y = 2; y < height - 2; ++y) {
    noteRow(y + 2);
    const uint8_t* const rows[5] = {row(y - 2), row(y - 1), row(y), row(y + 1), row(y + 2)};
    uint8_t* const out = destination + y * rowBytes;
    if (sizeof(Sample) == 2 && narrowRows == 0x1Fu) {
      sharpenNarrowWords<Isa>(rows, out, width, scale);
    } else {
      sharpenRows<Isa, Sample>(rows, out, width, scale);
    }
  }
}

// Colour: the middle bands of each source row are copied once into a ring
// of five rows, over a strip of the frame's columns, and the kernel runs on
// them as on a Mono8 frame; each correction then goes to the three bands of
// its pixel in the centre row.
inline constexpr ptrdiff_t kColourStripPixels = 4096;

template <class Isa>
void sharpenColour(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, SharpenScale scale) {
  const ptrdiff_t rowBytes = 3 * ptrdiff_t{width};
  // Middle bands of five rows over a strip's pixels and two more each side.
  uint8_t ring[5][kColourStripPixels + 4];
  for (ptrdiff_t first = 2; first < width - 2; first += kColourStripPixels) {
    const ptrdiff_t count = std::min(kColourStripPixels, width - 2 - first);
    const auto extract = [&](ptrdiff_t row) {
      const uint8_t* const pixels = source + row * rowBytes + 3 * (first - 2);
      uint8_t* const middle = ring[row % 5];
      inOverlappingSteps<Isa, Isa::template kSamples<uint8_t>>(
          0, count + 4, [&](auto isa, ptrdiff_t x) { decltype(isa)::extractMiddleBands(pixels + 3 * x, middle + x); });
    };
    for (ptrdiff_t row = 0; row < 4; ++row) extract(row);
    for (ptrdiff_t y = 2; y < height - 2; ++y) {
      extract(y + 2);
      const uint8_t* const rows[5] = {ring[(y - 2) % 5] + 2, ring[(y - 1) % 5] + 2, ring[y % 5] + 2,
                                      ring[(y + 1) % 5] + 2, ring[(y + 2) % 5] + 2};
      const uint8_t* const centre = source + y * rowBytes + 3 * first;
      uint8_t* const out = destination + y * rowBytes + 3 * first;
      sharpenSpan<Isa, uint8_t>(rows, 0, count, scale, [&](auto isa, ptrdiff_t x, auto, auto correction) {
        decltype(isa)::correctColourPixels(centre + 3 * x, out + 3 * x, correction);
      });
    }
  }
}

template <class Isa>
void sharpenFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                  int32_t strength) noexcept {
  strength = clampStrength(strength);
  if (strength == 0 || width <= 4 || height <= 4) return;
  const SharpenScale scale = sharpenScale(strength);
  switch (imageKind) {
    case ImageKindMono8:
      return sharpenMono<Isa, uint8_t>(source, destination, width, height, scale);
    case ImageKindMono16:
      return sharpenMono<Isa, uint16_t>(source, destination, width, height, scale);
    case ImageKindRgb24:
      return sharpenColour<Isa>(source, destination, width, height, scale);
    default:
      return;
  }
}

// Colour rows reversed on instruction sets without a byte shuffle, five
// pixels a step (see Sse2::reverseFivePixels). A step reads the byte before
// its 15 source bytes and writes one byte past its 15 destination bytes,
// which the next step overwrites; steps run while both stay inside the row,
// and one step of the 16-pixel form, which writes only its own bytes, ends
// it.
template <class Isa>
void reverseColourRowInFives(const uint8_t* source, const uint8_t* nextSource, uint8_t* destination, ptrdiff_t width) {
  for (ptrdiff_t x = 0; x + 6 <= width; x += 5) {
    const ptrdiff_t from = 3 * (width - 5 - x) - 1;
    __builtin_prefetch(nextSource + from);
    Isa::reverseFivePixels(source + from, destination + 3 * x);
  }
  Isa::template reverse<3>(source, destination + 3 * (width - Isa::template kMirrorPixels<3>));
}

// Writes the `width` pixels of `source` into `destination` in reverse order:
// the destination forwards, the source backwards, so that mirroring both
// ways reads the frame as one backward stream and writes one forward one.
// Prefetches the same place in `nextSource`, rows further on, which
// hardware prefetchers do not see coming.
template <class Isa, int PixelBytes>
void reverseRow(const uint8_t* source, const uint8_t* nextSource, uint8_t* destination, ptrdiff_t width) {
  if constexpr (PixelBytes == 3 && requires(const uint8_t* in, uint8_t* out) { Isa::reverseFivePixels(in, out); }) {
    if (width >= Isa::template kMirrorPixels<3>)
      return reverseColourRowInFives<Isa>(source, nextSource, destination, width);
  }
  inOverlappingSteps<Isa, Isa::template kMirrorPixels<PixelBytes>>(0, width, [&](auto isa, ptrdiff_t x) {
    using Lanes = decltype(isa);
    const ptrdiff_t from = (width - x - Lanes::template kMirrorPixels<PixelBytes>)*PixelBytes;
    __builtin_prefetch(nextSource + from);
    Lanes::template reverse<PixelBytes>(source + from, destination + x * PixelBytes);
  });
}

// Copies the `bytes` bytes of a row as they are, a cache line per step,
// prefetching the same place in `nextSource`.
template <class Isa>
void copyRow(const uint8_t* source, const uint8_t* nextSource, uint8_t* destination, ptrdiff_t bytes) {
  inOverlappingSteps<Isa, Isa::template kMirrorPixels<1>>(0, bytes, [&](auto isa, ptrdiff_t i) {
    __builtin_prefetch(nextSource + i);
    decltype(isa)::copy(source + i, destination + i);
  });
}

// Destination row r from source row r, or height - 1 - r with `flipRows`,
// reversed with `flipColumns`. The destination is written as one forward
// stream (writing rows out of order costs more than reading them so).
// Reversed rows prefetch the row at least two rows and 4 KB ahead (the
// hardware prefetchers lose a stream that runs backwards a row at a time);
// rows copied as they are, in reverse order, prefetch the next one
// (without it, 16-byte steps over short rows run out of misses in flight
// at every row's start).
inline constexpr ptrdiff_t kReversedRowPrefetchBytes = 4096;

template <class Isa, int PixelBytes>
void mirrorRows(const uint8_t* source, uint8_t* destination, ptrdiff_t width, ptrdiff_t height, bool flipRows,
                bool flipColumns) {
  const ptrdiff_t rowBytes = width * PixelBytes;
  const ptrdiff_t reversedRowsAhead = std::max<ptrdiff_t>(2, (kReversedRowPrefetchBytes + rowBytes - 1) / rowBytes);
  const auto sourceRow = [&](ptrdiff_t r) { return source + (flipRows ? height - 1 - r : r) * rowBytes; };
  for (ptrdiff_t r = 0; r < height; ++r) {
    uint8_t* const out = destination + r * rowBytes;
    if (flipColumns) {
      reverseRow<Isa, PixelBytes>(sourceRow(r), sourceRow(std::min(r + reversedRowsAhead, height - 1)), out, width);
    } else {
      copyRow<Isa>(sourceRow(r), sourceRow(std::min(r + 1, height - 1)), out, rowBytes);
    }
  }
}

template <class Isa>
void mirrorFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                 int32_t mirrorMode) noexcept {
  if (width <= 0 || height <= 0) return;
  const ptrdiff_t w = width;
  const ptrdiff_t h = height;
  if (imageKind == ImageKindBayer8) {
    std::memcpy(destination, source, static_cast<size_t>(w * h));
    return;
  }
  ptrdiff_t pixelBytes = 0;
  switch (imageKind) {
    case ImageKindMono8:
      pixelBytes = 1;
      break;
    case ImageKindMono16:
      pixelBytes = 2;
      break;
    case ImageKindRgb24:
      pixelBytes = 3;
      break;
    default:
      return;
  }
  if (mirrorMode != kMirrorVertical && mirrorMode != kMirrorHorizontal && mirrorMode != kMirrorBoth) return;
  const bool flipRows = mirrorMode != kMirrorHorizontal;
  const bool flipColumns = mirrorMode != kMirrorVertical;
  if (pixelBytes == 1) return mirrorRows<Isa, 1>(source, destination, w, h, flipRows, flipColumns);
  if (pixelBytes == 2) return mirrorRows<Isa, 2>(source, destination, w, h, flipRows, flipColumns);
  return mirrorRows<Isa, 3>(source, destination, w, h, flipRows, flipColumns);
}

template <class Isa, class Sample>
void invertSamples(uint8_t* frame, ptrdiff_t count) {
  inSteps<Isa, Isa::template kSamples<Sample>>(0, count, [frame](auto isa, ptrdiff_t i) {
    decltype(isa)::template invert<Sample>(frame + i * ptrdiff_t{sizeof(Sample)});
  });
}

template <class Isa>
void invertFrame(uint8_t* frame, int32_t width, int32_t height, int32_t imageKind) noexcept {
  if (width <= 0 || height <= 0) return;
  const ptrdiff_t pixels = ptrdiff_t{width} * height;
  switch (imageKind) {
    case ImageKindMono8:
    case ImageKindBayer8:
      return invertSamples<Isa, uint8_t>(frame, pixels);
    case ImageKindRgb24:
      return invertSamples<Isa, uint8_t>(frame, 3 * pixels);
    case ImageKindMono16:
      return invertSamples<Isa, uint16_t>(frame, pixels);
    default:
      return;
  }
}

template <class Isa, class Sum>
using SumLanes = std::conditional_t<sizeof(Sum) == 2, typename Isa::NarrowSum, typename Isa::WideSum>;

// The scaling step alone over an array of sums.
template <class Isa, class Sum>
void scaleSums(const Sum* sums, Sum* corrections, size_t count, SharpenScale scale) {
  constexpr ptrdiff_t lanes = sizeof(SumLanes<Isa, Sum>) / sizeof(Sum);
  inSteps<Isa, lanes>(0, static_cast<ptrdiff_t>(count), [&](auto isa, ptrdiff_t i) {
    SumLanes<decltype(isa), Sum> v;
    std::memcpy(&v, sums + i, sizeof v);
    v = decltype(isa)::scale(v, scale);
    std::memcpy(corrections + i, &v, sizeof v);
  });
}

template <class Isa>
constexpr TransformPath makeTransformPath(const char* name) {
  return {name,
          &sharpenFrame<Isa>,
          &mirrorFrame<Isa>,
          &invertFrame<Isa>,
          &scaleSums<Isa, int16_t>,
          &scaleSums<Isa, int32_t>};
}

}  // namespace vortane::kernels
