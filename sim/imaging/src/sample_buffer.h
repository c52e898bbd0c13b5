// The pixels of one imaging buffer: width x height samples of 8 or 16 bits in
// 1 or 3 bands, stored pixel by pixel (the bands of a pixel side by side, as
// a packed colour frame holds them), 16-bit samples in the host's byte order.
// No locking: the object table guards every buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace imaging_sim {

class SampleBuffer {
 public:
  // Largest width or height, and largest pixel memory, that allocate accepts.
  static constexpr int32_t kMaxSide = 1 << 16;
  static constexpr uint64_t kMaxBytes = uint64_t{1} << 30;

  // Allocates zeroed samples of the given shape. False, leaving the buffer
  // empty, for a side <= 0 or above kMaxSide, bits other than 8 and 16,
  // bands other than 1 and 3, more than kMaxBytes, or no memory.
  [[nodiscard]] bool allocate(int32_t width, int32_t height, int32_t bits, int32_t bands) noexcept;

  int32_t width() const noexcept { return width_; }
  int32_t height() const noexcept { return height_; }
  int32_t bits() const noexcept { return bits_; }
  int32_t bands() const noexcept { return bands_; }
  size_t bytesPerSample() const noexcept { return bits_ == 16 ? 2 : 1; }
  size_t pixelBytes() const noexcept { return bytesPerSample() * size_t(bands_); }
  size_t rowBytes() const noexcept { return size_t(width_) * pixelBytes(); }
  size_t totalBytes() const noexcept { return rowBytes() * size_t(height_); }

  // Sets every sample of every band to `value` rounded to the nearest
  // integer and clamped to the sample range (NaN gives 0).
  void fill(double value) noexcept;
  // Writes a width x height block of samples at x, y, clipped to the
  // buffer. `data` holds the block of each band in turn, rows of
  // width samples without gaps.
  void putPlanar(int32_t x, int32_t y, int32_t width, int32_t height, const void* data) noexcept;
  // Writes a block of packed 3-byte pixels at x, y, clipped to the buffer,
  // into the three bands. Only 3-band 8-bit buffers take it; false for others.
  bool putPackedRgb(int32_t x, int32_t y, int32_t width, int32_t height, const void* data) noexcept;
  // Whether copyFrom can copy `source` into this buffer: same bits and bands.
  bool compatibleWith(const SampleBuffer& source) const noexcept;
  // Copies the region both buffers cover (top-left aligned) from `source`.
  void copyFrom(const SampleBuffer& source) noexcept;
  // Writes all pixels, packed, into `out` (totalBytes() bytes).
  void readPacked(uint8_t* out) const noexcept;

 private:
  uint8_t* pixel(int32_t x, int32_t y) noexcept;
  const uint8_t* pixel(int32_t x, int32_t y) const noexcept;

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bits_ = 0;
  int32_t bands_ = 0;
  std::unique_ptr<uint8_t[]> samples_;
};

}  // namespace imaging_sim
