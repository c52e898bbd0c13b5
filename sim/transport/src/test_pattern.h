// The frames a simulated camera sends: a moving pattern of diagonal stripes
// with fine detail, spikes to the darkest and brightest value, and its frame
// number as a bar code in the first 16 samples; or a static grey ramp. Every
// row is a window into a precomputed periodic strip, so a frame costs little
// more than copying its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace transport_sim {

struct PixelLayout {
  std::string_view name;
  uint32_t bytesPerPixel;
  uint32_t samplesPerPixel;  // 3 for RGB8Packed, else 1
  uint32_t sampleBytes;      // 2 for Mono10/12/14 (little-endian), else 1
  uint32_t maxValue;         // largest sample value
  bool bayer;
};

// The layout of a pixel-format name (compared exactly), or null.
const PixelLayout* findPixelLayout(std::string_view name);
// The layout a camera streams in: its format's, or Mono8's for a name
// outside the six.
const PixelLayout& streamLayout(std::string_view name);

// Bytes of a whole frame; 0 for a width or height of 0 or less.
uint64_t frameBytes(const PixelLayout& layout, int32_t width, int32_t height);

// Writes the first min(size, frame bytes) bytes of frame `frameNumber` into
// `out` and answers how many. `scratch` is reused between calls (the ramp's
// row); it may grow.
size_t renderFrame(const PixelLayout& layout, int32_t width, int32_t height, uint32_t frameNumber, bool ramp,
                   uint8_t* out, size_t size, std::vector<uint8_t>& scratch);

// The frame number of an unprocessed moving-pattern frame (the first `size`
// bytes of one), or -1 when the bytes are not exactly such a frame.
int64_t decodeFrameNumber(const PixelLayout& layout, int32_t width, int32_t height, const uint8_t* frame, size_t size);

}  // namespace transport_sim
