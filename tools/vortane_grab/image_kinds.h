// The digitizer's image kinds (inquire VT_INQ_IMAGE_KIND): their names, the
// camera pixel format each comes from, and the imaging-library buffer that
// holds one frame.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#include "imaging/image_kind.h"

namespace vortane_grab {

// The library's facts of a kind (its samples, bands, range and buffer) come
// from its kind table, beside the names the tool shows.
struct ImageKind {
  std::string_view name;         // "Mono16"
  std::string_view pixelFormat;  // the camera's pixel format: "Mono10"
  const vortane::ImageKindFacts& facts;

  int32_t code() const { return facts.kind; }             // VT_IMAGE_*
  int32_t bits() const { return facts.sampleBits; }       // per sample
  // of those, the camera's: as many as the largest sample needs
  int32_t significantBits() const { return std::bit_width(static_cast<uint32_t>(facts.sampleMaximum)); }
  int32_t bands() const { return facts.bands; }
  bool colourBuffer() const { return facts.colourBuffer; }  // allocated as a colour buffer
  bool transformed() const { return facts.spatialSteps; }   // the library mirrors and sharpens frames of this kind
};

// The row of `code`; nullptr for a code the tool does not know.
const ImageKind* findImageKind(int32_t code);

// Whether the library runs cameras of this pixel format, and those it runs.
bool isTakenPixelFormat(std::string_view pixelFormat);
inline constexpr char kTakenPixelFormats[] = "Mono8, Mono10, RGB8Packed and BayerBG8";

}  // namespace vortane_grab
