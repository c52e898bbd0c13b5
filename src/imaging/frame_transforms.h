// Frame post-processing on the grab path: mirroring, sharpening and the
// negative. Frames are `height` rows of `width` pixels, top row first, no gap
// between rows; 1 byte per pixel for Mono8 and Bayer8, one 16-bit sample for
// Mono16, 3 bytes for Rgb24. None of them allocates or keeps state; each runs
// on the calling thread.
#pragma once

#include <cstdint>

namespace vortane {

// Mirror codes of MirrorFrame.
inline constexpr int32_t kMirrorVertical = 0;
inline constexpr int32_t kMirrorHorizontal = 1;
inline constexpr int32_t kMirrorBoth = 3;
// No mirroring, in FrameSteps.
inline constexpr int32_t kNoMirror = -1;

// Sharpens `source` into `destination` (two distinct frames) with the fixed
// 5x5 kernel scaled by `strength` 0..100 (values outside are clamped into
// it). Leaves a two-pixel border, frames of width or height 4 or less,
// strength 0 and Bayer8 (or unknown kinds) untouched. Bit-exact on every
// instruction-set path.
void SharpenFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                  int32_t strength) noexcept;

// Copies `source` into `destination` mirrored by `mirrorMode` (0 vertical,
// 1 horizontal, 3 both). Bayer8 frames are copied unchanged; unknown kinds
// and modes write nothing.
void MirrorFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                 int32_t mirrorMode) noexcept;

// Turns `frame` into its negative in place: 255 - v for 8-bit samples (every
// band), (1024 - v) mod 65536 for 16-bit samples.
void InvertFrame(uint8_t* frame, int32_t width, int32_t height, int32_t imageKind) noexcept;

// The transforms a frame goes through, in this order.
struct FrameSteps {
  int32_t mirrorCode = kNoMirror;  // a mirror code of MirrorFrame, or kNoMirror
  int32_t sharpenStrength = 0;     // as SharpenFrame's; 0: none
  bool invert = false;             // the negative of InvertFrame
};

// One pass from `source` into `destination` (two distinct frames) that
// leaves in `destination` exactly what MirrorFrame (or a copy, with
// kNoMirror), then SharpenFrame from a copy of that result, then
// InvertFrame leave: every pixel is read from the source and written once.
// Unknown kinds and unknown mirror codes (but for Bayer8 frames, which are
// never mirrored) write nothing.
void TransformFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                    FrameSteps steps) noexcept;

// The rows [firstRow, endRow) (clamped to the frame) of TransformFrame's
// result, written into the same rows of `destination` and nowhere else; the
// rows it reads of `source` are at most two beyond the span. Bands that
// cover a frame leave exactly what TransformFrame leaves, whichever thread
// runs each of them.
void TransformRows(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                   FrameSteps steps, int32_t firstRow, int32_t endRow) noexcept;

}  // namespace vortane
