// The frame transforms written once over an instruction-set type `Isa` that
// supplies loads, stores and the few operations that need intrinsics (see
// scalar_lanes.h for the one-sample version). Each instruction set compiles
// this file in its own translation unit, AVX2 under its target pragma, so
// everything here depends on `Isa`: no instantiation is shared between them.
//
// Sharpening works on lanes of samples widened to 16 bits (8-bit samples,
// sums within ±4080) or 32 bits (16-bit samples). SIMD loads split a vector
// of samples into its even and odd samples, each widened in place, so
// results go back into pixel order without lane-crossing shuffles. An
// instruction set may instead sum the taps of 8-bit rows in the order of
// its byte unpacks (LowHigh), two taps per multiply-add.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "imaging/frame_transforms.h"
#include "imaging/image_kind.h"
#include "imaging/sharpen_scale.h"
#include "imaging/store_finish.h"
#include "imaging/transform_paths.h"

namespace vortane::kernels {

// The step bodies of the kernels and what they call are inlined into their
// loops: each loop calls its step at two places, and a step called out of
// line reloads its row pointers and constants every time (a sixth of the
// colour kernel's time).
#define VORTANE_STEP_INLINE __attribute__((always_inline))

// Prefetches the cache lines of the `Bytes` bytes from p on, one prefetch
// per line: a step that reads more than a line (a colour step of 32
// pixels, 96 bytes) would otherwise leave every third line of a row out.
inline constexpr ptrdiff_t kCacheLineBytes = 64;
template <ptrdiff_t Bytes>
inline VORTANE_STEP_INLINE void prefetchLines(const uint8_t* p) {
  for (ptrdiff_t i = 0; i < Bytes; i += kCacheLineBytes) __builtin_prefetch(p + i);
}

// The samples of one vector step in two vectors of lanes, widened:
// EvenOdd holds the even and the odd samples; LowHigh holds them in the
// order of the byte unpacks (`low`: bytes 0..7 and 16..23 of the step,
// `high`: 8..15 and 24..31), so that packing the two restores pixel order.
// kHalves names the two members, for the operations below, which act on
// each half alike.
template <class V, class Isa>
struct EvenOdd {
  V even;
  V odd;
  static constexpr std::pair kHalves{&EvenOdd::even, &EvenOdd::odd};
};
template <class V, class Isa>
struct LowHigh {
  V low;
  V high;
  static constexpr std::pair kHalves{&LowHigh::low, &LowHigh::high};
};

template <class P>
concept TwoHalves = requires {
  P::kHalves;
};

// P{f(first half), f(second half)}, f taking a pointer to the member.
template <TwoHalves P, class F>
inline VORTANE_STEP_INLINE P eachHalf(F f) {
  return P{f(P::kHalves.first), f(P::kHalves.second)};
}
template <TwoHalves P>
inline VORTANE_STEP_INLINE P operator+(P a, P b) {
  return eachHalf<P>([&](auto half) VORTANE_STEP_INLINE { return a.*half + b.*half; });
}
template <TwoHalves P>
inline VORTANE_STEP_INLINE P operator-(P a, P b) {
  return eachHalf<P>([&](auto half) VORTANE_STEP_INLINE { return a.*half - b.*half; });
}
template <TwoHalves P>
inline VORTANE_STEP_INLINE P operator<<(P a, int bits) {
  return eachHalf<P>([&](auto half) VORTANE_STEP_INLINE { return a.*half << bits; });
}

template <class Isa, class V>
inline VORTANE_STEP_INLINE V scaled(V sums, SharpenScale scale) {
  if constexpr (TwoHalves<V>) {
    return eachHalf<V>([&](auto half) VORTANE_STEP_INLINE { return Isa::scale(sums.*half, scale); });
  } else {
    return Isa::scale(sums, scale);
  }
}

// The sharpening kernel, one row per non-zero weight K(dy, dx).
struct KernelTap {
  int dy;
  int dx;
  int weight;
};
inline constexpr KernelTap kSharpenTaps[] = {
    {-2, 0, -1}, {-1, -1, -1}, {-1, 0, -2}, {-1, 1, -4}, {0, -2, -1}, {0, -1, -2},
    {0, 0, 16},  {0, 2, -1},   {1, -1, -1}, {1, 0, -2},  {2, 0, -1},
};

// The kernel sum, its weights grouped: +16 at the centre; -1 at (-2, 0),
// (-1, -1), (0, -2), (0, +2), (+1, -1), (+2, 0); -2 at (-1, 0), (0, -1),
// (+1, 0); -4 at (-1, +1). tap(dy, dx) gives the samples at that offset (all
// non-negative, so every shift below is of a non-negative value).
template <class Tap>
inline VORTANE_STEP_INLINE constexpr auto kernelSum(Tap tap) {
  using Lanes = decltype(tap(0, 0));
  const Lanes ones = (tap(-1, -1) + tap(1, -1)) + (tap(-2, 0) + tap(2, 0)) + (tap(0, -2) + tap(0, 2));
  const Lanes twos = (tap(-1, 0) + tap(1, 0)) + tap(0, -1);
  const Lanes fours = tap(-1, 1);
  return Lanes((tap(0, 0) << 4) - ones - ((twos + (fours << 1)) << 1));
}

// The grouping weighs each tap of the table, and nothing else.
consteval bool kernelSumWeighsTheTable() {
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      int weight = 0;
      for (const KernelTap& t : kSharpenTaps) weight += t.dy == dy && t.dx == dx ? t.weight : 0;
      const auto unit = [dy, dx](ptrdiff_t y, ptrdiff_t x) { return y == dy && x == dx ? 1 : 0; };
      if (kernelSum(unit) != weight) return false;
    }
  }
  return true;
}
static_assert(kernelSumWeighsTheTable());

// The weight of the centre tap, a power of two: 1 << kCentreShift.
consteval int centreShift() {
  for (const KernelTap& t : kSharpenTaps) {
    if (t.dy == 0 && t.dx == 0) return std::countr_zero(static_cast<unsigned>(t.weight));
  }
  return -1;
}
inline constexpr int kCentreShift = centreShift();
static_assert(kCentreShift > 0);

// The taps other than the centre, mirrored left to right with `reverse`,
// two by two in the order of the table, for instruction sets that multiply
// the interleaved samples of two taps by their two weights and add them.
struct TapCouples {
  KernelTap couples[std::size(kSharpenTaps) / 2][2];
  int count;
};
constexpr TapCouples coupledTaps(bool reverse) {
  TapCouples out{};
  int taken = 0;
  for (KernelTap t : kSharpenTaps) {
    if (t.dy == 0 && t.dx == 0) continue;
    if (reverse) t.dx = -t.dx;
    out.couples[taken / 2][taken % 2] = t;
    ++taken;
  }
  out.count = taken / 2;
  return out;
}
template <bool Reverse>
inline constexpr TapCouples kCoupledTaps = coupledTaps(Reverse);
static_assert(kCoupledTaps<false>.count * 2 + 1 == std::size(kSharpenTaps));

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

// As inOverlappingSteps, from `end` back to `begin`.
template <class Isa, ptrdiff_t Step, class Body>
void inOverlappingStepsBackward(ptrdiff_t begin, ptrdiff_t end, Body body) {
  if (end - begin < Step) return inSteps<Isa, Step>(begin, end, body);
  for (ptrdiff_t i = end - Step; i > begin; i -= Step) body(Isa{}, i);
  body(Isa{}, begin);
}

// The steps in the order a kernel with `Finish` stores them: forward, or
// backward so that reversed stores go out as one forward stream.
template <class Isa, ptrdiff_t Step, StoreFinish Finish, class Body>
void inFinishOrder(ptrdiff_t begin, ptrdiff_t end, Body body) {
  if constexpr (Finish.reverse) {
    inOverlappingStepsBackward<Isa, Step>(begin, end, body);
  } else {
    inOverlappingSteps<Isa, Step>(begin, end, body);
  }
}

// The five neighbourhood rows of a row (y - 2 .. y + 2), copied so that the
// steps hold them as values: read through `rows`, they would be read again
// after every store (a store of bytes may alias them).
using NeighbourRows = std::array<const uint8_t*, 5>;
inline NeighbourRows neighbourRowsOf(const uint8_t* const* rows) {
  NeighbourRows here;
  std::copy_n(rows, here.size(), here.begin());
  return here;
}

template <class T>
inline constexpr bool kIsEvenOdd = false;
template <class V, class Isa>
inline constexpr bool kIsEvenOdd<EvenOdd<V, Isa>> = true;

// The sample type of frames of `PixelBytes`-byte pixels.
template <int PixelBytes>
using SampleOf = std::conditional_t<PixelBytes == 2, uint16_t, uint8_t>;

// Sharpens samples [x, end) of one row, whose neighbourhood rows are
// rows[0 .. 4] (row y - 2 to y + 2), handing each step's centre samples and
// corrections to sink(isa, x, centre, correction). With `Finish.reverse`
// the kernel is mirrored left to right, so that the corrections are those
// of the horizontally mirrored row, and the steps run from right to left,
// so that their reversed stores go out as one forward stream. Unless
// `ahead` is null, each step prefetches its place in that row, further on.
//
// On the SIMD paths a tap at an odd column offset needs no load of its own:
// the samples one column to the left of the even lanes are the odd lanes of
// the load one column further left, and those one column to the right of the
// odd lanes are the even lanes of the load one column further right. So all
// taps of a row come from loads at even offsets, which the taps share.
// With `ByteSteps`, an instruction set that has its own step for 8-bit
// samples (byteStep, with its own lane order) runs that step instead.
template <class Isa, class Sample, StoreFinish Finish, bool ByteSteps = true, class Sink>
inline VORTANE_STEP_INLINE void sharpenSpan(const uint8_t* const* rows, const uint8_t* ahead, ptrdiff_t x,
                                            ptrdiff_t end, SharpenScale scale, Sink sink) {
  const NeighbourRows rowsHere = neighbourRowsOf(rows);
  const auto step = [=](auto isa, ptrdiff_t at) VORTANE_STEP_INLINE {
    using Lanes = decltype(isa);
    constexpr ptrdiff_t kStepBytes = Lanes::template kSamples<Sample> * ptrdiff_t{sizeof(Sample)};
    if (ahead != nullptr) prefetchLines<kStepBytes>(ahead + at * ptrdiff_t{sizeof(Sample)});
    const auto load = [&](ptrdiff_t row, ptrdiff_t dx) VORTANE_STEP_INLINE {
      return Lanes::template load<Sample>(rowsHere[row] + (at + dx) * ptrdiff_t{sizeof(Sample)});
    };
    const auto tap = [&](ptrdiff_t dy, ptrdiff_t dx) VORTANE_STEP_INLINE {
      using Taps = decltype(load(0, 0));
      if constexpr (Finish.reverse) dx = -dx;
      if constexpr (kIsEvenOdd<Taps>) {
        if (dx % 2 != 0) return Taps{load(2 + dy, dx - 1).odd, load(2 + dy, dx + 1).even};
      }
      return load(2 + dy, dx);
    };
    if constexpr (ByteSteps && sizeof(Sample) == 1 && requires { typename Lanes::ByteStep; }) {
      const auto bytes = Lanes::template byteStep<Finish.reverse>(rowsHere.data(), at);
      sink(isa, at, bytes.centre, scaled<Lanes>(bytes.sums, scale));
    } else {
      sink(isa, at, tap(0, 0), scaled<Lanes>(kernelSum(tap), scale));
    }
  };
  inFinishOrder<Isa, Isa::template kSamples<Sample>, Finish>(x, end, step);
}

// Where the `count` samples of a step at column x of a row of `width` land
// in the destination row: at x, or reversed at the mirrored columns.
template <StoreFinish Finish>
ptrdiff_t landingColumn(ptrdiff_t x, ptrdiff_t count, ptrdiff_t width) {
  return Finish.reverse ? width - x - count : x;
}

template <class Isa, class Sample, StoreFinish Finish>
inline VORTANE_STEP_INLINE void sharpenRow(const uint8_t* const* rows, const uint8_t* ahead, uint8_t* out,
                                           ptrdiff_t width, SharpenScale scale) {
  const auto store = [=](auto isa, ptrdiff_t x, auto centre, auto correction) VORTANE_STEP_INLINE {
    using Lanes = decltype(isa);
    const ptrdiff_t column = landingColumn<Finish>(x, Lanes::template kSamples<Sample>, width);
    Lanes::template store<Sample, Finish>(out + column * ptrdiff_t{sizeof(Sample)}, centre + correction);
  };
  sharpenSpan<Isa, Sample, Finish>(rows, ahead, 2, width - 2, scale, store);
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

template <class Isa, StoreFinish Finish>
void sharpenNarrowWords(const uint8_t* const* rows, const uint8_t* ahead, uint8_t* out, ptrdiff_t width,
                        SharpenScale scale) {
  const NeighbourRows rowsHere = neighbourRowsOf(rows);
  const auto step = [=](auto isa, ptrdiff_t at) VORTANE_STEP_INLINE {
    using Lanes = decltype(isa);
    prefetchLines<Lanes::template kSamples<uint16_t> * 2>(ahead + at * 2);
    const auto tap = [&](ptrdiff_t dy, ptrdiff_t dx) VORTANE_STEP_INLINE {
      return Lanes::loadWords(rowsHere[2 + dy] + (at + (Finish.reverse ? -dx : dx)) * 2);
    };
    const ptrdiff_t column = landingColumn<Finish>(at, Lanes::template kSamples<uint16_t>, width);
    Lanes::template storeWords<Finish>(out + column * 2, tap(0, 0), Lanes::scaleWords(kernelSum(tap), scale));
  };
  inFinishOrder<Isa, Isa::template kSamples<uint16_t>, Finish>(2, width - 2, step);
}

// Sharpening prefetches the source rows at least two rows and 4 KB ahead
// of the one that enters the neighbourhood: the hardware prefetchers lose
// rows that come bottom to top or are read right to left (as in the
// mirrors, see mirrorRows), and the rows read top to bottom, left to
// right, gain too (16-bit rows most: their first reader is the scan for
// samples above the narrow limit).
inline constexpr ptrdiff_t kRowPrefetchBytes = 4096;

inline ptrdiff_t prefetchRowsAhead(ptrdiff_t rowBytes) {
  return std::max<ptrdiff_t>(2, (kRowPrefetchBytes + rowBytes - 1) / rowBytes);
}

// Rows [first, end) of a frame; empty when first >= end.
struct RowSpan {
  ptrdiff_t first;
  ptrdiff_t end;
};

// The rows of `span` that sharpening writes: those within 2 .. height - 3,
// which have a whole neighbourhood.
inline RowSpan sharpenedRowsOf(ptrdiff_t height, RowSpan span) {
  return {std::max<ptrdiff_t>(span.first, 2), std::min<ptrdiff_t>(span.end, height - 2)};
}

// The sharpening of the frame whose row y is `sourceRow(y)`, row by row
// into the destination's rows of `band`; rowDone(y) after each. The
// destination's border is left as it is.
template <class Isa, class Sample, StoreFinish Finish, class SourceRow, class RowDone>
void sharpenMono(SourceRow sourceRow, uint8_t* destination, int32_t width, int32_t height, RowSpan band,
                 SharpenScale scale, RowDone rowDone) {
  const ptrdiff_t rowBytes = ptrdiff_t{width} * ptrdiff_t{sizeof(Sample)};
  const ptrdiff_t rowsAhead = prefetchRowsAhead(rowBytes);
  // Rows y - 2 .. y + 2 below the limit, one bit each (16-bit samples only).
  unsigned narrowRows = 0;
  const auto noteRow = [&](ptrdiff_t y) {
    if constexpr (sizeof(Sample) == 2) {
      narrowRows = ((narrowRows << 1) | (wordsBelowNarrowLimit(sourceRow(y), width) ? 1u : 0u)) & 0x1Fu;
    }
  };
  if (band.first >= band.end) return;
  for (ptrdiff_t y = band.first - 2; y < band.first + 2; ++y) noteRow(y);
  for (ptrdiff_t y = band.first; y < band.end; ++y) {
    noteRow(y + 2);
    const uint8_t* const rows[5] = {sourceRow(y - 2), sourceRow(y - 1), sourceRow(y), sourceRow(y + 1),
                                    sourceRow(y + 2)};
    uint8_t* const out = destination + y * rowBytes;
    const uint8_t* const ahead = sourceRow(std::min<ptrdiff_t>(y + 2 + rowsAhead, height - 1));
    if (sizeof(Sample) == 2 && narrowRows == 0x1Fu) {
      sharpenNarrowWords<Isa, Finish>(rows, ahead, out, width, scale);
    } else {
      sharpenRow<Isa, Sample, Finish>(rows, ahead, out, width, scale);
    }
    rowDone(y);
  }
}

// Colour: the middle bands of each source row are copied once into a ring
// of five rows, over a strip of the frame's columns, and the kernel runs on
// them as on a Mono8 frame; each correction then goes to the three bands of
// its pixel in the centre row. rowDone(y) once each row's first strip is
// written.
inline constexpr ptrdiff_t kColourStripPixels = 4096;

template <class Isa, StoreFinish Finish, class SourceRow, class RowDone>
void sharpenColour(SourceRow sourceRow, uint8_t* destination, int32_t width, int32_t height, RowSpan band,
                   SharpenScale scale, RowDone rowDone) {
  if (band.first >= band.end) return;
  const ptrdiff_t rowBytes = 3 * ptrdiff_t{width};
  const ptrdiff_t rowsAhead = prefetchRowsAhead(rowBytes);
  // Middle bands of five rows over a strip's pixels and two more each side.
  uint8_t ring[5][kColourStripPixels + 4];
  for (ptrdiff_t first = 2; first < width - 2; first += kColourStripPixels) {
    const ptrdiff_t count = std::min(kColourStripPixels, width - 2 - first);
    const auto extract = [&](ptrdiff_t row) {
      const uint8_t* const pixels = sourceRow(row) + 3 * (first - 2);
      const uint8_t* const ahead = sourceRow(std::min<ptrdiff_t>(row + rowsAhead, height - 1)) + 3 * (first - 2);
      uint8_t* const middle = ring[row % 5];
      inOverlappingSteps<Isa, Isa::template kSamples<uint8_t>>(0, count + 4, [&](auto isa, ptrdiff_t x) {
        using Lanes = decltype(isa);
        prefetchLines<3 * Lanes::template kSamples<uint8_t>>(ahead + 3 * x);
        Lanes::extractMiddleBands(pixels + 3 * x, middle + x);
      });
    };
    for (ptrdiff_t row = band.first - 2; row < band.first + 2; ++row) extract(row);
    for (ptrdiff_t y = band.first; y < band.end; ++y) {
      extract(y + 2);
      const uint8_t* const rows[5] = {ring[(y - 2) % 5] + 2, ring[(y - 1) % 5] + 2, ring[y % 5] + 2,
                                      ring[(y + 1) % 5] + 2, ring[(y + 2) % 5] + 2};
      const uint8_t* const centre = sourceRow(y) + 3 * first;
      uint8_t* const out = destination + y * rowBytes;
      // In the split lanes: the byte steps' interleaving costs the colour
      // kernel more than it saves, as its corrections are shuffled again.
      sharpenSpan<Isa, uint8_t, Finish, false>(
          rows, nullptr, 0, count, scale, [&](auto isa, ptrdiff_t x, auto, auto correction) VORTANE_STEP_INLINE {
            using Lanes = decltype(isa);
            const ptrdiff_t column = landingColumn<Finish>(first + x, Lanes::template kSamples<uint8_t>, width);
            Lanes::template correctColourPixels<Finish>(centre + 3 * x, out + 3 * column, correction);
          });
      if (first == 2) rowDone(y);
    }
  }
}

// The rows of `source` top to bottom, or bottom to top with `flipRows`.
inline auto sourceRows(const uint8_t* source, ptrdiff_t rowBytes, ptrdiff_t height, bool flipRows) {
  return [=](ptrdiff_t y) { return source + (flipRows ? height - 1 - y : y) * rowBytes; };
}

// The sharpening of frames of `PixelBytes`-byte pixels: Mono8, Mono16, Rgb24.
template <class Isa, int PixelBytes, StoreFinish Finish, class SourceRow, class RowDone>
void sharpenOfPixelBytes(SourceRow sourceRow, uint8_t* destination, int32_t width, int32_t height, RowSpan band,
                         SharpenScale scale, RowDone rowDone) {
  if constexpr (PixelBytes == 3) {
    sharpenColour<Isa, Finish>(sourceRow, destination, width, height, band, scale, rowDone);
  } else {
    sharpenMono<Isa, SampleOf<PixelBytes>, Finish>(sourceRow, destination, width, height, band, scale, rowDone);
  }
}

// Bytes per pixel of an image kind; 0 for unknown kinds.
inline ptrdiff_t pixelBytesOf(int32_t imageKind) {
  const ImageKindFacts* facts = findImageKindFacts(imageKind);
  return facts != nullptr ? facts->pixelBytes : 0;
}

// Whether frames of the kind are mirrored and sharpened; unknown kinds are.
inline bool hasSpatialSteps(int32_t imageKind) {
  const ImageKindFacts* facts = findImageKindFacts(imageKind);
  return facts == nullptr || facts->spatialSteps;
}

template <class Isa>
void sharpenFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                  int32_t strength) noexcept {
  strength = clampStrength(strength);
  if (strength == 0 || width <= 4 || height <= 4) return;
  const SharpenScale scale = sharpenScale(strength);
  const auto rowDone = [](ptrdiff_t) {};
  const RowSpan rows = sharpenedRowsOf(height, RowSpan{0, height});
  if (!hasSpatialSteps(imageKind)) return;
  switch (pixelBytesOf(imageKind)) {
    case 1:
      return sharpenOfPixelBytes<Isa, 1, kPlainStore>(sourceRows(source, width, height, false), destination, width,
                                                      height, rows, scale, rowDone);
    case 2:
      return sharpenOfPixelBytes<Isa, 2, kPlainStore>(sourceRows(source, 2 * ptrdiff_t{width}, height, false),
                                                      destination, width, height, rows, scale, rowDone);
    case 3:
      return sharpenOfPixelBytes<Isa, 3, kPlainStore>(sourceRows(source, 3 * ptrdiff_t{width}, height, false),
                                                      destination, width, height, rows, scale, rowDone);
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
    prefetchLines<5 * 3>(nextSource + from);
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
    prefetchLines<Lanes::template kMirrorPixels<PixelBytes> * PixelBytes>(nextSource + from);
    Lanes::template reverse<PixelBytes>(source + from, destination + x * PixelBytes);
  });
}

// Copies the `bytes` bytes of a row as they are, a cache line per step,
// prefetching the same place in `nextSource`.
template <class Isa>
void copyRow(const uint8_t* source, const uint8_t* nextSource, uint8_t* destination, ptrdiff_t bytes) {
  inOverlappingSteps<Isa, Isa::template kMirrorPixels<1>>(0, bytes, [&](auto isa, ptrdiff_t i) {
    using Lanes = decltype(isa);
    prefetchLines<Lanes::template kMirrorPixels<1>>(nextSource + i);
    Lanes::copy(source + i, destination + i);
  });
}

template <class Isa, class Sample>
void invertSamples(uint8_t* frame, ptrdiff_t count) {
  inSteps<Isa, Isa::template kSamples<Sample>>(0, count, [frame](auto isa, ptrdiff_t i) {
    decltype(isa)::template invert<Sample>(frame + i * ptrdiff_t{sizeof(Sample)});
  });
}

// One destination row: `source` as it is, or reversed with `flipColumns`,
// then turned negative with `invert` while it is still in the first-level
// cache. Prefetches the same place in `nextSource`.
template <class Isa, int PixelBytes>
void mirrorRow(const uint8_t* source, const uint8_t* nextSource, uint8_t* out, ptrdiff_t width, bool flipColumns,
               bool invert) {
  if (flipColumns) {
    reverseRow<Isa, PixelBytes>(source, nextSource, out, width);
  } else {
    copyRow<Isa>(source, nextSource, out, width * PixelBytes);
  }
  using Sample = SampleOf<PixelBytes>;
  if (invert) invertSamples<Isa, Sample>(out, width * PixelBytes / ptrdiff_t{sizeof(Sample)});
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
void mirrorRows(const uint8_t* source, uint8_t* destination, ptrdiff_t width, ptrdiff_t height, RowSpan span,
                bool flipRows, bool flipColumns, bool invert) {
  const ptrdiff_t rowBytes = width * PixelBytes;
  const ptrdiff_t rowsAhead =
      flipColumns ? std::max<ptrdiff_t>(2, (kReversedRowPrefetchBytes + rowBytes - 1) / rowBytes) : 1;
  const auto sourceRow = [&](ptrdiff_t r) { return source + (flipRows ? height - 1 - r : r) * rowBytes; };
  for (ptrdiff_t r = span.first; r < span.end; ++r) {
    mirrorRow<Isa, PixelBytes>(sourceRow(r), sourceRow(std::min(r + rowsAhead, height - 1)), destination + r * rowBytes,
                               width, flipColumns, invert);
  }
}

inline bool isMirrorCode(int32_t code) {
  return code == kMirrorVertical || code == kMirrorHorizontal || code == kMirrorBoth;
}

template <class Isa>
void mirrorKind(const uint8_t* source, uint8_t* destination, ptrdiff_t width, ptrdiff_t height, RowSpan span,
                ptrdiff_t pixelBytes, bool flipRows, bool flipColumns, bool invert) {
  if (pixelBytes == 1)
    return mirrorRows<Isa, 1>(source, destination, width, height, span, flipRows, flipColumns, invert);
  if (pixelBytes == 2)
    return mirrorRows<Isa, 2>(source, destination, width, height, span, flipRows, flipColumns, invert);
  return mirrorRows<Isa, 3>(source, destination, width, height, span, flipRows, flipColumns, invert);
}

template <class Isa>
void mirrorFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                 int32_t mirrorMode) noexcept {
  if (width <= 0 || height <= 0) return;
  if (!hasSpatialSteps(imageKind)) {
    std::memcpy(destination, source, static_cast<size_t>(ptrdiff_t{width} * height * pixelBytesOf(imageKind)));
    return;
  }
  const ptrdiff_t pixelBytes = pixelBytesOf(imageKind);
  if (pixelBytes == 0 || !isMirrorCode(mirrorMode)) return;
  mirrorKind<Isa>(source, destination, width, height, RowSpan{0, height}, pixelBytes, mirrorMode != kMirrorHorizontal,
                  mirrorMode != kMirrorVertical, false);
}

template <class Isa>
void invertFrame(uint8_t* frame, int32_t width, int32_t height, int32_t imageKind) noexcept {
  if (width <= 0 || height <= 0) return;
  const ImageKindFacts* facts = findImageKindFacts(imageKind);
  if (facts == nullptr) return;
  const ptrdiff_t samples = ptrdiff_t{width} * height * facts->bands;
  if (facts->sampleBits == 16) return invertSamples<Isa, uint16_t>(frame, samples);
  invertSamples<Isa, uint8_t>(frame, samples);
}

// The fused pass with sharpening on, over the destination rows `span`. The
// sharpening reads the mirrored frame through its row order and its
// mirrored kernel (see sharpenSpan) and stores each step reversed and
// negated as `Finish` says; the border it leaves is mirrored and negated
// with it: the first and last two rows whole, the two pixels at each end of
// the other rows as each row is done. Each `Finish` is a function of its
// own: inlined side by side into one, the four kernels' loops took their
// registers and instruction order from each other, and a change to one
// moved the others' speed by up to 7 %.
template <class Isa, int PixelBytes, StoreFinish Finish>
__attribute__((noinline)) void sharpenFused(const uint8_t* source, uint8_t* destination, ptrdiff_t width,
                                            ptrdiff_t height, RowSpan span, bool flipRows, SharpenScale scale) {
  const ptrdiff_t rowBytes = width * PixelBytes;
  const auto sourceRow = sourceRows(source, rowBytes, height, flipRows);
  const auto borderRow = [&](ptrdiff_t y) {
    mirrorRow<Isa, PixelBytes>(sourceRow(y), sourceRow(y), destination + y * rowBytes, width, Finish.reverse,
                               Finish.invert);
  };
  const auto rowEnds = [&](ptrdiff_t y) {
    using Sample = SampleOf<PixelBytes>;
    for (const ptrdiff_t x : {ptrdiff_t{0}, ptrdiff_t{1}, width - 2, width - 1}) {
      uint8_t* const to = destination + y * rowBytes + x * PixelBytes;
      std::memcpy(to, sourceRow(y) + (Finish.reverse ? width - 1 - x : x) * PixelBytes, PixelBytes);
      if constexpr (Finish.invert) {
        for (ptrdiff_t i = 0; i < PixelBytes; i += ptrdiff_t{sizeof(Sample)})
          Isa::Tail::template invert<Sample>(to + i);
      }
    }
  };
  const auto borderRowIfInSpan = [&](ptrdiff_t y) {
    if (y >= span.first && y < span.end) borderRow(y);
  };
  borderRowIfInSpan(0);
  borderRowIfInSpan(1);
  sharpenOfPixelBytes<Isa, PixelBytes, Finish>(sourceRow, destination, width, height, sharpenedRowsOf(height, span),
                                               scale, rowEnds);
  borderRowIfInSpan(height - 2);
  borderRowIfInSpan(height - 1);
}

template <class Isa, int PixelBytes>
void sharpenFusedAs(bool reverse, bool invert, const uint8_t* source, uint8_t* destination, ptrdiff_t width,
                    ptrdiff_t height, RowSpan span, bool flipRows, SharpenScale scale) {
  if (reverse && invert)
    return sharpenFused<Isa, PixelBytes, StoreFinish{true, true}>(source, destination, width, height, span, flipRows,
                                                                  scale);
  if (reverse)
    return sharpenFused<Isa, PixelBytes, StoreFinish{true, false}>(source, destination, width, height, span, flipRows,
                                                                   scale);
  if (invert)
    return sharpenFused<Isa, PixelBytes, StoreFinish{false, true}>(source, destination, width, height, span, flipRows,
                                                                   scale);
  sharpenFused<Isa, PixelBytes, kPlainStore>(source, destination, width, height, span, flipRows, scale);
}

template <class Isa>
void transformRows(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                   FrameSteps steps, int32_t firstRow, int32_t endRow) noexcept {
  const ptrdiff_t pixelBytes = pixelBytesOf(imageKind);
  if (width <= 0 || height <= 0 || pixelBytes == 0) return;
  const RowSpan span{std::max<ptrdiff_t>(firstRow, 0), std::min<ptrdiff_t>(endRow, height)};
  if (span.first >= span.end) return;
  const bool spatial = hasSpatialSteps(imageKind);
  const bool mirrors = steps.mirrorCode != kNoMirror && spatial;
  if (mirrors && !isMirrorCode(steps.mirrorCode)) return;
  const bool flipRows = mirrors && steps.mirrorCode != kMirrorHorizontal;
  const bool flipColumns = mirrors && steps.mirrorCode != kMirrorVertical;
  const int32_t strength = clampStrength(steps.sharpenStrength);
  if (strength == 0 || width <= 4 || height <= 4 || !spatial) {
    return mirrorKind<Isa>(source, destination, width, height, span, pixelBytes, flipRows, flipColumns, steps.invert);
  }
  const SharpenScale scale = sharpenScale(strength);
  if (pixelBytes == 1) {
    return sharpenFusedAs<Isa, 1>(flipColumns, steps.invert, source, destination, width, height, span, flipRows, scale);
  }
  if (pixelBytes == 2) {
    return sharpenFusedAs<Isa, 2>(flipColumns, steps.invert, source, destination, width, height, span, flipRows, scale);
  }
  sharpenFusedAs<Isa, 3>(flipColumns, steps.invert, source, destination, width, height, span, flipRows, scale);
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

// The scaling of the sums of 16-bit samples below 2048 alone.
template <class Isa>
void scaleWordSums(const int16_t* sums, int16_t* corrections, size_t count, SharpenScale scale) {
  constexpr ptrdiff_t lanes = sizeof(typename Isa::NarrowSum) / sizeof(int16_t);
  inSteps<Isa, lanes>(0, static_cast<ptrdiff_t>(count), [&](auto isa, ptrdiff_t i) {
    using Lanes = typename decltype(isa)::NarrowSum;
    Lanes v;
    std::memcpy(&v, sums + i, sizeof v);
    const Lanes q = Lanes(decltype(isa)::scaleWords(v, scale));
    std::memcpy(corrections + i, &q, sizeof q);
  });
}

template <class Isa>
constexpr TransformPath makeTransformPath(const char* name) {
  return {name,
          &sharpenFrame<Isa>,
          &mirrorFrame<Isa>,
          &invertFrame<Isa>,
          &transformRows<Isa>,
          &scaleSums<Isa, int16_t>,
          &scaleSums<Isa, int32_t>,
          &scaleWordSums<Isa>};
}

}  // namespace vortane::kernels

#undef VORTANE_STEP_INLINE
