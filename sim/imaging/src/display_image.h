// What a display's window shows of a buffer: its pixels turned into 32-bit
// BGRX screen pixels, the name of its format, and the frame number the
// simulated camera stamped into the frame. No operating system here, so
// that the native tests check the same conversion the window uses.
#pragma once

#include <cstdint>
#include <optional>

#include "png_export.h"

namespace imaging_sim {

// "Mono8", "Mono16", "Rgb24" or "Bayer8": one band of 8 bits allocated with
// the colour call is a Bayer frame's buffer.
const char* displayFormatName(int32_t bits, int32_t bands, bool colorAllocation) noexcept;

// Writes width * height pixels, top row first, as B, G, R, 0 bytes: grey for
// one band (Bayer frames shown as grey, 16-bit samples scaled to 8 bits by
// 255 / maximum as the PNG export does), the three bands as red, green and
// blue.
void toScreenPixels(const PackedImage& image, uint8_t* out) noexcept;

// The frame number of the bar code in the first 16 samples (a nibble of the
// number and of its complement in each, at the middle of its step of the
// sample range), or nothing when the samples are no such code: a mirrored or
// inverted frame, or one that is not the simulated camera's.
std::optional<uint32_t> stampedFrameNumber(const PackedImage& image) noexcept;

}  // namespace imaging_sim
