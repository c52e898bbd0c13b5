// PNG images of frames, with every bit of the samples: 8-bit or 16-bit
// grey, or 8-bit RGB. Each row goes behind the filter that suits it best and
// the image data is deflated with zlib (linked statically into the Windows
// tool), so a camera frame takes a fraction of its own size. Samples with
// fewer significant bits than they hold carry an sBIT chunk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vortane_grab {

struct PngImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 8;   // per sample: 8 or 16
  int32_t bands = 1;  // 1 grey, 3 RGB
  // Rows top first; 16-bit samples in host byte order.
  std::span<const uint8_t> samples;
  // Bits of each sample that carry the camera's value (10 for a Mono10
  // camera's 16-bit samples), written as the sBIT chunk so that viewers
  // scale the image; 0 or `bits`: all of them, no chunk.
  int32_t significantBits = 0;
};

// The whole file. `image` is one the format holds (bits 8 or 16, bands 1 or
// 3, samples of exactly the size). Throws std::bad_alloc when zlib has no
// memory.
std::vector<uint8_t> encodePng(const PngImage& image);

}  // namespace vortane_grab
