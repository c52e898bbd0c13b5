// The digitizer's image kinds, fixed at allocation from the camera's pixel
// format, and the one table of what a frame of each kind holds: the
// kernels, the digitizer's buffers and the tool all read it.
#pragma once

#include <cstdint>

#include "vortane/vortane.h"

namespace vortane {

enum ImageKind : int32_t {
  ImageKindMono8 = VT_IMAGE_MONO8,
  ImageKindMono16 = VT_IMAGE_MONO16,
  ImageKindRgb24 = VT_IMAGE_RGB24,
  ImageKindBayer8 = VT_IMAGE_BAYER8,
};

struct ImageKindFacts {
  int32_t kind;
  int32_t pixelBytes;     // bytes of one pixel of a frame
  int32_t bands;          // samples of one pixel
  int32_t sampleBits;     // 8 or 16, in host byte order
  // The largest sample, to which sharpening clamps. The negative of an
  // 8-bit sample is sampleMaximum - v; that of a 16-bit one is
  // (sampleMaximum + 1 - v) modulo 65536, from one past the largest sample,
  // which is also the maximum setting of the kind's 16-bit buffers.
  int32_t sampleMaximum;
  bool colourBuffer;  // held in a colour buffer of the imaging library (else a 2-D buffer)
  bool spatialSteps;  // mirrored and sharpened; a Bayer mosaic is only inverted, which keeps its colours apart
};

inline constexpr ImageKindFacts kImageKindFacts[] = {
    {ImageKindMono8, 1, 1, 8, 255, false, true},
    // The 10-bit samples of a Mono10 camera.
    {ImageKindMono16, 2, 1, 16, 1023, false, true},
    {ImageKindRgb24, 3, 3, 8, 255, true, true},
    {ImageKindBayer8, 1, 1, 8, 255, true, false},
};

// The row of an image kind; null for a code that is none.
constexpr const ImageKindFacts* findImageKindFacts(int32_t kind) {
  for (const ImageKindFacts& facts : kImageKindFacts) {
    if (facts.kind == kind) return &facts;
  }
  return nullptr;
}

// One past the largest sample: what the 16-bit negative subtracts from and
// the maximum setting of a 16-bit buffer.
constexpr int32_t sampleRangeEnd(const ImageKindFacts& facts) { return facts.sampleMaximum + 1; }

// The sample maximum that the kinds whose samples have `sampleBits` share,
// or -1 when they differ or there is none: the kernels work on samples of a
// size, so kinds of one sample size share one range.
constexpr int32_t sharedSampleMaximum(int32_t sampleBits) {
  int32_t maximum = -1;
  for (const ImageKindFacts& facts : kImageKindFacts) {
    if (facts.sampleBits != sampleBits) continue;
    if (maximum >= 0 && maximum != facts.sampleMaximum) return -1;
    maximum = facts.sampleMaximum;
  }
  return maximum;
}

}  // namespace vortane
