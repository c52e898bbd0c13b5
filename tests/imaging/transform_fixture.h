// Frames and the implementations of the frame transforms under test: the
// reference, each instruction-set path this processor can run, and the
// public functions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/frame_transforms.h"
#include "imaging/image_kind.h"
#include "support/imaging/reference_transforms.h"
#include "support/imaging/transform_path_lookup.h"

namespace vortane::testing {

// Lets one test body drive interchangeable transforms: each table entry carries four function
// pointers with the signatures of the public functions, so callers loop over the entries and
// compare the resulting frames byte by byte. Frames are packed without row padding, and every size
// and offset follows from width, height, bands and sample bytes. The reference pair composes the
// single transforms into a whole-frame result, then cuts bands out of it.
struct Implementation {
  const char* name;
  decltype(&SharpenFrame) sharpen;
  decltype(&MirrorFrame) mirror;
  decltype(&InvertFrame) invert;
  decltype(&TransformRows) transform;
};

// Any other value, an unknown kind included, counts as one band, and below as one byte per sample.
inline int32_t bandsOf(int32_t kind) { return kind == ImageKindRgb24 ? 3 : 1; }
inline int32_t sampleBytesOf(int32_t kind) { return kind == ImageKindMono16 ? 2 : 1; }

// The reference transforms one after the other, each over the whole frame,
// as TransformFrame is defined: mirror (or copy), sharpen from a copy of
// the result, negative.
inline void referenceTransformFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                    int32_t kind, FrameSteps steps) noexcept {
  // The cast comes first so that the whole product is computed in size_t, not in 32 bits.
  const size_t bytes = static_cast<size_t>(width) * height * bandsOf(kind) * sampleBytesOf(kind);
  if (steps.mirrorCode == kNoMirror) {
    std::memcpy(destination, source, bytes);
  } else {
    reference::MirrorFrame(source, destination, width, height, kind, steps.mirrorCode);
  }
  if (steps.sharpenStrength != 0) {
    // Sharpening reads neighbours of each pixel, so it needs a source that its own writes cannot
    // change. The destination already holds the mirrored pixels, which is what the border that
    // sharpening skips must keep.
    const std::vector<uint8_t> mirrored(destination, destination + bytes);
    reference::SharpenFrame(mirrored.data(), destination, width, height, kind, steps.sharpenStrength);
  }
  if (steps.invert) reference::InvertFrame(destination, width, height, kind);
}

// The rows [firstRow, endRow) of referenceTransformFrame's result.
inline void referenceTransformRows(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                   int32_t kind, FrameSteps steps, int32_t firstRow, int32_t endRow) noexcept {
  const size_t rowBytes = static_cast<size_t>(width) * bandsOf(kind) * sampleBytesOf(kind);
  // The transform runs over a full-size copy because a band's rows can depend on source rows
  // outside it; the caller's other rows stay untouched.
  std::vector<uint8_t> whole(destination, destination + rowBytes * height);
  referenceTransformFrame(source, whole.data(), width, height, kind, steps);
  const int32_t first = std::max(firstRow, 0);
  const int32_t end = std::min(endRow, height);
  // With height 7, rows 5 to 9 copy only rows 5 and 6. Rows 9 to 12 give first 9 and end 7;
  // without the test the negative count would become a huge size_t.
  if (first < end) std::memcpy(destination + rowBytes * first, whole.data() + rowBytes * first, rowBytes * (end - first));
}

inline std::vector<Implementation> fastImplementations() {
  std::vector<Implementation> all;
  for (TransformPathId id : {TransformPathId::Scalar, TransformPathId::Sse2, TransformPathId::Avx2}) {
    // A null path is skipped, so the list varies with the processor.
    if (const TransformPath* path = transformPath(id))
      all.push_back({path->name, path->sharpen, path->mirror, path->invert, path->transform});
  }
  all.push_back({"public", &SharpenFrame, &MirrorFrame, &InvertFrame, &TransformRows});
  return all;
}

inline std::vector<Implementation> allImplementations() {
  std::vector<Implementation> all = fastImplementations();
  all.push_back({"reference", &reference::SharpenFrame, &reference::MirrorFrame, &reference::InvertFrame,
                 &referenceTransformRows});
  return all;
}

// A frame of any kind, addressed by pixel and band.
struct Frame {
  Frame(int32_t width, int32_t height, int32_t kind, int32_t fill = 0)
      : width(width),
        height(height),
        kind(kind),
        bytes(static_cast<size_t>(width) * height * bandsOf(kind) * sampleBytesOf(kind)) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        for (int32_t b = 0; b < bandsOf(kind); ++b) set(y, x, b, fill);
  }

  size_t offset(int32_t y, int32_t x, int32_t band) const {
    // In a Mono16 frame 5 wide, row 2, column 3 gives (2 × 5 + 3) × 2 = byte 26. Nothing checks
    // the bounds.
    return ((static_cast<size_t>(y) * width + x) * bandsOf(kind) + band) * sampleBytesOf(kind);
  }
  int32_t at(int32_t y, int32_t x, int32_t band = 0) const {
    if (sampleBytesOf(kind) == 1) return bytes[offset(y, x, band)];
    uint16_t v;
    std::memcpy(&v, &bytes[offset(y, x, band)], 2);
    return v;
  }
  void set(int32_t y, int32_t x, int32_t band, int32_t value) {
    if (sampleBytesOf(kind) == 1) {
      // Values outside the sample range wrap: 256 is stored as 0.
      bytes[offset(y, x, band)] = static_cast<uint8_t>(value);
    } else {
      const auto v = static_cast<uint16_t>(value);
      std::memcpy(&bytes[offset(y, x, band)], &v, 2);
    }
  }
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }

  int32_t width;
  int32_t height;
  int32_t kind;
  std::vector<uint8_t> bytes;
};

// Random bytes; 16-bit samples over their whole range or, with
// `tenBit`, 0..1023 as a Mono10 camera delivers them.
inline Frame randomFrame(int32_t width, int32_t height, int32_t kind, std::mt19937& random, bool tenBit = false) {
  Frame frame(width, height, kind);
  for (uint8_t& b : frame.bytes) b = static_cast<uint8_t>(random());
  if (tenBit && kind == ImageKindMono16) {
    // Odd bytes are the high halves of little-endian samples; keeping two bits turns 0xA7C4 into
    // 0x03C4, which is 964.
    for (size_t i = 1; i < frame.bytes.size(); i += 2) frame.bytes[i] &= 3;
  }
  return frame;
}

inline constexpr int32_t kAllKinds[] = {ImageKindMono8, ImageKindMono16, ImageKindRgb24, ImageKindBayer8};
inline constexpr int32_t kUnknownKind = 2000005;

}  // namespace vortane::testing
