/*
 * Turns a buffer's snapshot into screen pixels and reads back the number coded in its first
 * samples. stampedFrameNumber tries each step that fits the sample width, decodeCode gathers 16
 * samples into 64 bits, and the two halves must then confirm each other. The functions share no
 * state and work only on the image passed in.
 */
#include "display_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace imaging_sim {
namespace {

constexpr uint32_t kStampSamples = 16;
// The steps of the bar code: the sample range over 16, for Mono8 and for
// the 10, 12 and 14 bits a 16-bit sample holds.
constexpr uint32_t kStampSteps8[] = {16};
constexpr uint32_t kStampSteps16[] = {64, 256, 1024};

// `index` counts samples, not bytes; memcpy reads the two bytes without needing them aligned.
uint32_t sampleAt(const PackedImage& image, size_t index) noexcept {
  if (image.bits != 16) return image.samples[index];
  uint16_t value = 0;
  std::memcpy(&value, image.samples.get() + index * 2, 2);
  return value;
}

// The first sample gives the lowest nibble. With step 16, sample 88 is nibble 5 because 5 * 16 + 8
// = 88, while 89 is off the middle and rejects the whole code.
std::optional<uint64_t> decodeCode(const PackedImage& image, uint32_t step) noexcept {
  uint64_t code = 0;
  for (uint32_t i = 0; i < kStampSamples; ++i) {
    const uint32_t value = sampleAt(image, i);
    const uint32_t nibble = value / step;
    if (nibble > 15 || value != nibble * step + step / 2) return std::nullopt;
    code |= uint64_t{nibble} << (4 * i);
  }
  return code;
}

}  // namespace

const char* displayFormatName(int32_t bits, int32_t bands, bool colorAllocation) noexcept {
  if (bands == 3) return "Rgb24";
  if (bits == 16) return "Mono16";
  return colorAllocation ? "Bayer8" : "Mono8";
}

void toScreenPixels(const PackedImage& image, uint8_t* out) noexcept {
  if (!image.samples) return;
  const size_t pixels = size_t(image.width) * size_t(image.height);
  const uint8_t* in = image.samples.get();
  if (image.bands == 3) {
    for (size_t i = 0; i < pixels; ++i, in += 3, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = 0;
    }
    return;
  }
  // An unset maximum is 0 and would divide by zero, so the full 16-bit range stands in. With
  // maximum 1023, sample 512 becomes 128; samples above the maximum are capped at 255 before the
  // narrowing cast.
  const double maximum = image.maximumSetting > 0.0 ? image.maximumSetting : 65535.0;
  for (size_t i = 0; i < pixels; ++i, out += 4) {
    const uint8_t grey =
        image.bits == 16 ? uint8_t(std::min(255.0, std::round(sampleAt(image, i) * 255.0 / maximum))) : in[i];
    out[0] = out[1] = out[2] = grey;
    out[3] = 0;
  }
}

std::optional<uint32_t> stampedFrameNumber(const PackedImage& image) noexcept {
  if (!image.samples || size_t(image.width) * size_t(image.height) * size_t(image.bands) < kStampSamples) {
    return std::nullopt;
  }
  const auto steps = image.bits == 16 ? std::span<const uint32_t>(kStampSteps16) : std::span<const uint32_t>(kStampSteps8);
  for (const uint32_t step : steps) {
    const std::optional<uint64_t> code = decodeCode(image, step);
    // The upper half must be the complement of the lower, so a uniform area never passes as a
    // number.
    if (code && uint32_t(*code >> 32) == ~uint32_t(*code)) return uint32_t(*code);
  }
  return std::nullopt;
}

}  // namespace imaging_sim
