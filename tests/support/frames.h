// Expected frames for grab tests: the stand-in camera's test pattern run
// through the reference transforms, and buffers to grab into.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging_sim/control.h"
#include "platform/abi/imaging_abi.h"
#include "support/imaging/reference_transforms.h"
#include "transport_sim/control.h"
#include "vortane/vortane.h"

namespace vortane::testing {

struct KindCase {
  const char* pixelFormat;
  int32_t imageKind;
  int32_t bytesPerPixel;
};

// Mono10 takes two bytes a pixel because its samples are handled as 16-bit words. expectedFrame
// sizes its buffers from bytesPerPixel, so a 64 x 48 RGB8Packed frame is 64 * 48 * 3 = 9216 bytes.
inline constexpr KindCase kKindCases[] = {
    {"Mono8", VT_IMAGE_MONO8, 1},
    {"Mono10", VT_IMAGE_MONO16, 2},
    {"RGB8Packed", VT_IMAGE_RGB24, 3},
    {"BayerBG8", VT_IMAGE_BAYER8, 1},
};

// A destination buffer of the digitizer's format.
inline int32_t allocateGrabBuffer(int32_t systemId, int32_t imageKind, int32_t width, int32_t height) {
  int32_t id = 0;
  switch (imageKind) {
    case VT_IMAGE_MONO8: ImgAllocBuffer2d(systemId, width, height, 8, 0x34, &id); break;
    case VT_IMAGE_MONO16: ImgAllocBuffer2d(systemId, width, height, 16, 0x34, &id); break;
    case VT_IMAGE_RGB24: ImgAllocBufferColor(systemId, 3, width, height, 8, 0x20034, &id); break;
    // Bayer frames come here and get a colour buffer with a single 8-bit band.
    default: ImgAllocBufferColor(systemId, 1, width, height, 8, 0x34, &id); break;
  }
  return id;
}

inline std::vector<uint8_t> readBuffer(int32_t bufferId) {
  std::vector<uint8_t> bytes(static_cast<size_t>(IsimBufferBytes(bufferId)));
  IsimReadPixels(bufferId, bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// The defaults leave a frame unprocessed. Off is -1 for the mirror because expectedFrame takes 0
// and above as a mode.
struct Processing {
  int32_t mirrorCode = -1;  // -1 off
  int32_t strength = 0;
  bool invert = false;
};

// Frame `frameNumber` of the camera, processed as a grab with `processing`
// would process it.
inline std::vector<uint8_t> expectedFrame(const KindCase& kind, int32_t width, int32_t height, uint32_t frameNumber,
                                          const Processing& processing) {
  const size_t size = static_cast<size_t>(width) * height * kind.bytesPerPixel;
  std::vector<uint8_t> raw(size), out(size), work(size);
  TsimRenderFrame(kind.pixelFormat, width, height, frameNumber, 0, raw.data(), static_cast<uint32_t>(size));
  // The reference transforms leave some bytes unwritten, such as the sharpening border, so the
  // output must already hold the frame.
  out = raw;
  if (processing.mirrorCode >= 0) {
    reference::MirrorFrame(raw.data(), out.data(), width, height, kind.imageKind, processing.mirrorCode);
  }
  if (processing.strength != 0) {
    // Sharpening reads neighbouring pixels, so it needs an untouched copy as its source. It
    // follows the mirror because the kernel is not symmetric: swapping the two steps changes the
    // result.
    work = out;
    reference::SharpenFrame(work.data(), out.data(), width, height, kind.imageKind, processing.strength);
  }
  if (processing.invert) reference::InvertFrame(out.data(), width, height, kind.imageKind);
  return out;
}

// The number of the camera frame that `actual` is, processed, or -1.
inline int64_t matchingFrameNumber(const std::vector<uint8_t>& actual, const KindCase& kind, int32_t width,
                                   int32_t height, const Processing& processing, uint32_t lastProduced) {
  // Renders and processes every candidate afresh, so the cost grows with `lastProduced`. The range
  // reaches one frame past that count, and the lowest matching number wins.
  for (uint32_t n = 0; n <= lastProduced + 1; ++n) {
    if (expectedFrame(kind, width, height, n, processing) == actual) return n;
  }
  return -1;
}

inline uint64_t framesProduced(int32_t camera) {
  // Zeroed first, so the count reads 0 if the call fills nothing in.
  TsimFrameStats stats{};
  TsimGetFrameStats(camera, &stats);
  return stats.produced;
}

}  // namespace vortane::testing
