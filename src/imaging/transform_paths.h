// The implementations of the frame transforms, one per instruction set, and
// the choice of the one the public functions run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/frame_transforms.h"
#include "imaging/sharpen_scale.h"

namespace vortane {

struct TransformPath {
  const char* name;
  decltype(&SharpenFrame) sharpen;
  decltype(&MirrorFrame) mirror;
  decltype(&InvertFrame) invert;
  decltype(&TransformRows) transform;
  // The sharpening's scaling step alone, over arrays of kernel sums of 8-bit
  // and of 16-bit samples, so that tests can hold it to trunc(L × factor).
  void (*scaleNarrowSums)(const int16_t* sums, int16_t* corrections, size_t count, SharpenScale scale);
  void (*scaleWideSums)(const int32_t* sums, int32_t* corrections, size_t count, SharpenScale scale);
  // The same over kernel sums of 16-bit samples below 2048, in 16-bit lanes.
  void (*scaleWordSums)(const int16_t* sums, int16_t* corrections, size_t count, SharpenScale scale);
};

// The path the public functions run, chosen on first use: AVX2 when the
// processor has it, SSE2 otherwise.
const TransformPath& activeTransformPath() noexcept;

// One per translation unit, compiled for its instruction set.
const TransformPath& sse2TransformPath() noexcept;
const TransformPath& avx2TransformPath() noexcept;

}  // namespace vortane
