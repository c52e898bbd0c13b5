/*
 * Computes sharpened, mirrored and inverted frames pixel by pixel, on tightly packed rows with no
 * padding. The image kind selects the sample type, band count and maximum, and an unsupported kind
 * leaves the output as it was. Sharpening and mirroring read one buffer and write another, which
 * must not overlap; inversion works in place. Sharpening does not write every destination byte, so
 * callers fill the destination with the source frame beforehand.
 */
#include "support/imaging/reference_transforms.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "imaging/frame_transforms.h"
#include "imaging/image_kind.h"

namespace vortane::reference {

namespace {

struct KernelWeight {
  int dy;
  int dx;
  int32_t weight;
};

// The weights add up to zero, so a flat area gets no correction. They are not symmetric: the upper
// right neighbour counts -4, the upper left -1.
constexpr KernelWeight kKernel[] = {
    {-2, 0, -1},                                         //
    {-1, -1, -1}, {-1, 0, -2}, {-1, 1, -4},              //
    {0, -2, -1},  {0, -1, -2}, {0, 0, 16},  {0, 2, -1},  //
    {1, -1, -1},  {1, 0, -2},                            //
    {2, 0, -1},
};

// Sample `band` of pixel (y, x) of a frame of `width` pixels of `bands`
// samples of type T.
template <class T>
int32_t sampleAt(const uint8_t* frame, int32_t width, int32_t bands, int32_t y, int32_t x, int32_t band) {
  T value;
  // Copied bytewise because a frame is a plain byte pointer with no promise of alignment for T.
  std::memcpy(&value, frame + ((static_cast<size_t>(y) * width + x) * bands + band) * sizeof(T), sizeof(T));
  return value;
}

template <class T>
void setSample(uint8_t* frame, int32_t width, int32_t bands, int32_t y, int32_t x, int32_t band, int32_t value) {
  const T sample = static_cast<T>(value);
  std::memcpy(frame + ((static_cast<size_t>(y) * width + x) * bands + band) * sizeof(T), &sample, sizeof(T));
}

// `bands` samples of type T per pixel; the kernel reads band `kernelBand`,
// the correction goes to every band, results are clamped to 0..`maximum`.
template <class T>
void sharpen(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t bands,
             int32_t kernelBand, int32_t maximum, float factor) {
  // The kernel reaches two pixels each way, so a border two pixels wide is never written. In a 5 x
  // 5 frame only pixel (2, 2) is.
  for (int32_t y = 2; y <= height - 3; ++y) {
    for (int32_t x = 2; x <= width - 3; ++x) {
      int32_t sum = 0;
      for (const KernelWeight& k : kKernel) {
        sum += k.weight * sampleAt<T>(source, width, bands, y + k.dy, x + k.dx, kernelBand);
      }
      // Truncation goes toward zero: with a factor of 0.5, a sum of -7 gives -3, not -4.
      const auto correction = static_cast<int32_t>(std::trunc(static_cast<double>(sum) * factor));
      for (int32_t band = 0; band < bands; ++band) {
        // A pixel of 100 among neighbours of 90 sums to 16 * 100 - 16 * 90 = 160; at factor 0.5
        // that adds 80, giving 180. A pixel of 250 with the same correction stops at 255.
        const int32_t value = sampleAt<T>(source, width, bands, y, x, band) + correction;
        setSample<T>(destination, width, bands, y, x, band, std::clamp(value, 0, maximum));
      }
    }
  }
}

int32_t bytesPerPixel(int32_t imageKind) {
  switch (imageKind) {
    case ImageKindMono8:
    case ImageKindBayer8:
      return 1;
    case ImageKindMono16:
      return 2;
    case ImageKindRgb24:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

void SharpenFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                  int32_t strength) noexcept {
  strength = std::clamp(strength, 0, 100);
  if (strength == 0 || width <= 4 || height <= 4) return;
  // The scale is given as a bit pattern to fix its exact value. The product is formed in double
  // and rounded to float once, and that rounding can decide where a correction truncates.
  const float factor = static_cast<float>(strength * static_cast<double>(std::bit_cast<float>(0x3C23D70Au)));
  switch (imageKind) {
    case ImageKindMono8:
      return sharpen<uint8_t>(source, destination, width, height, 1, 0, 255, factor);
    case ImageKindMono16:
      // Samples are 16 bits wide but clamp at 1023, the top of the 10-bit range.
      return sharpen<uint16_t>(source, destination, width, height, 1, 0, 1023, factor);
    case ImageKindRgb24:
      // Band 1 alone drives the kernel, and all three bands receive the same correction.
      return sharpen<uint8_t>(source, destination, width, height, 3, 1, 255, factor);
    default:
      return;
  }
}

void MirrorFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                 int32_t mirrorMode) noexcept {
  const int32_t pixelBytes = bytesPerPixel(imageKind);
  if (pixelBytes == 0 || width <= 0 || height <= 0) return;
  // Bayer frames are copied unflipped whatever the mode, even one the check below would reject.
  if (imageKind == ImageKindBayer8) {
    std::memcpy(destination, source, static_cast<size_t>(width) * height);
    return;
  }
  if (mirrorMode != kMirrorVertical && mirrorMode != kMirrorHorizontal && mirrorMode != kMirrorBoth) return;
  const bool flipRows = mirrorMode != kMirrorHorizontal;
  const bool flipColumns = mirrorMode != kMirrorVertical;
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      // Walks the destination and looks up each source pixel: with width 4 and columns flipped,
      // column 0 comes from column 3. Whole pixels move, so the band order within them stays.
      const int32_t fromRow = flipRows ? height - 1 - r : r;
      const int32_t fromColumn = flipColumns ? width - 1 - c : c;
      std::memcpy(destination + (static_cast<size_t>(r) * width + c) * pixelBytes,
                  source + (static_cast<size_t>(fromRow) * width + fromColumn) * pixelBytes, pixelBytes);
    }
  }
}

void InvertFrame(uint8_t* frame, int32_t width, int32_t height, int32_t imageKind) noexcept {
  if (width <= 0 || height <= 0) return;
  const size_t pixels = static_cast<size_t>(width) * height;
  switch (imageKind) {
    case ImageKindMono8:
    case ImageKindBayer8:
    case ImageKindRgb24:
      for (size_t i = 0; i < pixels * bytesPerPixel(imageKind); ++i) frame[i] = static_cast<uint8_t>(255 - frame[i]);
      return;
    case ImageKindMono16:
      for (size_t i = 0; i < pixels; ++i) {
        uint16_t v;
        std::memcpy(&v, frame + 2 * i, 2);
        v = static_cast<uint16_t>(1024 - v);
        std::memcpy(frame + 2 * i, &v, 2);
      }
      return;
    default:
      return;
  }
}

}  // namespace vortane::reference
