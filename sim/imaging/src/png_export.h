// Saving a copy of a buffer's pixels as a PNG file.
#pragma once

#include <cstdint>
#include <memory>

namespace imaging_sim {

// A buffer's pixels in packed layout, taken out of the object table so that
// the file is written without holding its lock.
struct PackedImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;
  int32_t bands = 0;
  double maximumSetting = 0.0;  // the buffer's maximum setting, 0 if never set
  std::unique_ptr<uint8_t[]> samples;
};

// Writes `image` as an 8-bit PNG: grey for 1 band, RGB for 3. 16-bit samples
// are scaled to 8 bits by 255 / maximum, rounded and clamped, where the
// maximum is the buffer's maximum setting when set (1024 for Mono10 frames)
// and 65535 otherwise. False when the file cannot be written.
[[nodiscard]] bool writePng(const PackedImage& image, const char* path) noexcept;

}  // namespace imaging_sim
