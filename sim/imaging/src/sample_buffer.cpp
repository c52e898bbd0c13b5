/*
 * Holds one block of 8-bit or 16-bit samples with the bands of a pixel side by side, and moves
 * pixels in and out of it. Both put methods first clip the caller's block to the buffer, then copy
 * row by row through pixel. Nothing here locks: ObjectTable holds the record's lock around these
 * calls, except for allocate, which runs before the record is shared.
 */
#include "sample_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace imaging_sim {
namespace {

// The part of a block at x, y of width x height that lies inside a buffer of
// bufferWidth x bufferHeight: where it starts in the block and in the buffer.
struct ClippedBlock {
  int32_t blockX = 0;
  int32_t blockY = 0;
  int32_t bufferX = 0;
  int32_t bufferY = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// False when nothing of the block is inside the buffer.
bool clipBlock(int32_t x, int32_t y, int32_t width, int32_t height, int32_t bufferWidth, int32_t bufferHeight,
               ClippedBlock& out) noexcept {
  if (width <= 0 || height <= 0) return false;
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  // Summed in 64 bits because x + width can pass the int32 range. For x = -2, width 5 and a buffer
  // 4 wide, left is 0 and right is 3, so 3 columns are copied from block column 2 to buffer column
  // 0.
  const int64_t right = std::min<int64_t>(int64_t{x} + width, bufferWidth);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + height, bufferHeight);
  if (left >= right || top >= bottom) return false;
  out.blockX = int32_t(left - x);
  out.blockY = int32_t(top - y);
  out.bufferX = int32_t(left);
  out.bufferY = int32_t(top);
  out.width = int32_t(right - left);
  out.height = int32_t(bottom - top);
  return true;
}

}  // namespace

bool SampleBuffer::allocate(int32_t width, int32_t height, int32_t bits, int32_t bands) noexcept {
  *this = SampleBuffer{};
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  if ((bits != 8 && bits != 16) || (bands != 1 && bands != 3)) return false;
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(bands) * (bits / 8u);
  if (bytes > kMaxBytes) return false;
  // The trailing parentheses zero the samples. The shape fields are set after this succeeds, so a
  // refused allocation leaves an empty buffer.
  samples_.reset(new (std::nothrow) uint8_t[size_t(bytes)]());
  if (!samples_) return false;
  width_ = width;
  height_ = height;
  bits_ = bits;
  bands_ = bands;
  return true;
}

uint8_t* SampleBuffer::pixel(int32_t x, int32_t y) noexcept {
  return samples_.get() + size_t(y) * rowBytes() + size_t(x) * pixelBytes();
}

const uint8_t* SampleBuffer::pixel(int32_t x, int32_t y) const noexcept {
  return const_cast<SampleBuffer*>(this)->pixel(x, y);
}

void SampleBuffer::fill(double value) noexcept {
  if (!samples_) return;
  const double maximum = bits_ == 16 ? 65535.0 : 255.0;
  // NaN is handled apart because clamp would let it through and lround has no defined result for
  // it. In an 8-bit buffer 300 becomes 255, -3 becomes 0 and 127.5 rounds to 128.
  const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, maximum);
  const auto level = uint16_t(std::lround(clamped));
  if (bits_ == 8) {
    std::memset(samples_.get(), level, totalBytes());
    return;
  }
  // One 16-bit row, then that row copied into every other row of each band.
  uint8_t* const firstRow = samples_.get();
  for (int32_t x = 0; x < width_; ++x) std::memcpy(firstRow + size_t(x) * 2, &level, 2);
  const size_t rowBytes = size_t(width_) * 2;
  // A row here is a run of width_ samples, whichever bands they belong to, which works because all
  // samples are equal. For 4 x 2 pixels in 3 bands, 6 runs of 8 bytes fill the 48 bytes.
  for (int32_t row = 1; row < height_ * bands_; ++row)
    std::memcpy(firstRow + size_t(row) * rowBytes, firstRow, rowBytes);
}

void SampleBuffer::putPlanar(int32_t x, int32_t y, int32_t width, int32_t height, const void* data) noexcept {
  ClippedBlock block;
  if (!samples_ || data == nullptr || !clipBlock(x, y, width, height, width_, height_, block)) return;
  const size_t bps = bytesPerSample();
  // The source strides come from the block as the caller gave it, not from the clipped part;
  // otherwise a block cut at an edge would be read askew.
  const size_t sourceRowBytes = size_t(width) * bps;
  const size_t sourcePlaneBytes = sourceRowBytes * size_t(height);
  const auto* source = static_cast<const uint8_t*>(data);
  for (int32_t row = 0; row < block.height; ++row) {
    const uint8_t* from = source + size_t(block.blockY + row) * sourceRowBytes + size_t(block.blockX) * bps;
    uint8_t* to = pixel(block.bufferX, block.bufferY + row);
    if (bands_ == 1) {
      std::memcpy(to, from, size_t(block.width) * bps);
      continue;
    }
    for (int32_t band = 0; band < bands_; ++band) {
      // The source holds the whole of one band before the next, while the buffer interleaves them.
      // In a 4 x 2 block of 8-bit samples put at 0, 0, band 1 of column 2 in the first row is read
      // from byte 8 + 2 = 10 and written to byte 2 * 3 + 1 = 7.
      const uint8_t* bandFrom = from + size_t(band) * sourcePlaneBytes;
      for (int32_t column = 0; column < block.width; ++column) {
        std::memcpy(to + size_t(column) * pixelBytes() + size_t(band) * bps, bandFrom + size_t(column) * bps, bps);
      }
    }
  }
}

bool SampleBuffer::putPackedRgb(int32_t x, int32_t y, int32_t width, int32_t height, const void* data) noexcept {
  if (!samples_ || bands_ != 3 || bits_ != 8) return false;
  ClippedBlock block;
  // Having nothing to copy is still success; false is kept for a buffer of the wrong shape.
  if (data == nullptr || !clipBlock(x, y, width, height, width_, height_, block)) return true;
  const size_t sourceRowBytes = size_t(width) * 3;
  const auto* source = static_cast<const uint8_t*>(data);
  for (int32_t row = 0; row < block.height; ++row) {
    const uint8_t* from = source + size_t(block.blockY + row) * sourceRowBytes + size_t(block.blockX) * 3;
    std::memcpy(pixel(block.bufferX, block.bufferY + row), from, size_t(block.width) * 3);
  }
  return true;
}

bool SampleBuffer::compatibleWith(const SampleBuffer& source) const noexcept {
  return samples_ && source.samples_ && bits_ == source.bits_ && bands_ == source.bands_;
}

void SampleBuffer::copyFrom(const SampleBuffer& source) noexcept {
  if (!compatibleWith(source) || &source == this) return;
  // Sizes may differ: the shared top left part is copied and the rest of the destination keeps its
  // pixels. Going row by row allows for the two row lengths.
  const size_t bytes = size_t(std::min(width_, source.width_)) * pixelBytes();
  const int32_t rows = std::min(height_, source.height_);
  for (int32_t row = 0; row < rows; ++row) std::memcpy(pixel(0, row), source.pixel(0, row), bytes);
}

void SampleBuffer::readPacked(uint8_t* out) const noexcept {
  if (samples_) std::memcpy(out, samples_.get(), totalBytes());
}

}  // namespace imaging_sim
