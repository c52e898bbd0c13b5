#include "test_pattern.h"

#include <algorithm>
#include <cstring>

namespace transport_sim {
namespace {

constexpr PixelLayout kLayouts[] = {
    {"Mono8", 1, 1, 1, 255, false},    {"Mono10", 2, 1, 2, 1023, false},    {"Mono12", 2, 1, 2, 4095, false},
    {"Mono14", 2, 1, 2, 16383, false}, {"RGB8Packed", 3, 3, 1, 255, false}, {"BayerBG8", 1, 1, 1, 255, true},
};
constexpr int kLayoutCount = static_cast<int>(sizeof(kLayouts) / sizeof(kLayouts[0]));

// The strip repeats every kPeriod pixels and holds two periods, so that a
// row starting anywhere in the first period is one or two copies.
constexpr uint32_t kPeriod = 4096;
constexpr uint32_t kStripPixels = 2 * kPeriod;
// Row y of frame f starts at pixel (6y + 4f) mod kPeriod of the strip: the
// stripes lean and move by 4 pixels a frame. Even offsets keep the Bayer
// phase of every column.
constexpr uint32_t kRowShift = 6;
constexpr uint32_t kFrameShift = 4;
// The frame number and its complement, one nibble per sample.
constexpr uint32_t kHeaderSamples = 16;

uint32_t mix(uint32_t value) {
  value ^= value >> 16;
  value *= 0x7feb352dU;
  value ^= value >> 15;
  value *= 0x846ca68bU;
  value ^= value >> 16;
  return value;
}

// One sample value of the pattern at strip pixel `i` for colour channel
// `channel`: a triangle wave of period 512 (the stripes), fine detail from a
// hash, and one pixel in 37 a spike to 0 or the maximum.
uint32_t patternValue(uint32_t i, uint32_t channel, uint32_t maxValue) {
  const uint32_t phase = (i + channel * 171) % kPeriod;
  const uint32_t t = phase % 512;
  const uint64_t triangle = (t < 256 ? t : 511 - t) * uint64_t{maxValue} / 255;
  const uint32_t hash = mix(phase * 3 + channel + 0x9e37u);
  if (hash % 37 == 0) return (hash & 0x100) ? maxValue : 0;
  const uint64_t detail = hash % (uint64_t{maxValue} + 1);
  return static_cast<uint32_t>((3 * triangle + detail) / 4);
}

void putSample(uint8_t* at, uint32_t sampleBytes, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  if (sampleBytes == 2) at[1] = static_cast<uint8_t>(value >> 8);
}

uint32_t getSample(const uint8_t* at, uint32_t sampleBytes) {
  return sampleBytes == 2 ? static_cast<uint32_t>(at[0] | (at[1] << 8)) : at[0];
}

// Channels of a Bayer BG mosaic: even rows B G B G, odd rows G R G R.
constexpr uint32_t kRed = 0, kGreen = 1, kBlue = 2;

// The two strips of a layout (the second differs only for Bayer's odd rows).
struct Strips {
  std::vector<uint8_t> even;
  std::vector<uint8_t> odd;
};

Strips buildStrips(const PixelLayout& layout) {
  Strips strips;
  const auto build = [&](std::vector<uint8_t>& strip, bool oddRow) {
    strip.resize(size_t{kStripPixels} * layout.bytesPerPixel);
    for (uint32_t i = 0; i < kStripPixels; ++i) {
      uint8_t* pixel = &strip[size_t{i} * layout.bytesPerPixel];
      if (layout.bayer) {
        const bool oddColumn = (i & 1) != 0;
        const uint32_t channel = oddRow ? (oddColumn ? kRed : kGreen) : (oddColumn ? kGreen : kBlue);
        pixel[0] = static_cast<uint8_t>(patternValue(i, channel, layout.maxValue));
      } else if (layout.samplesPerPixel == 3) {
        for (uint32_t channel = 0; channel < 3; ++channel) {
          pixel[channel] = static_cast<uint8_t>(patternValue(i, channel, layout.maxValue));
        }
      } else {
        putSample(pixel, layout.sampleBytes, patternValue(i, kGreen, layout.maxValue));
      }
    }
  };
  build(strips.even, false);
  if (layout.bayer) build(strips.odd, true);
  return strips;
}

const Strips& stripsOf(const PixelLayout& layout) {
  // Built once, on first use (thread-safe static initialisation), and never
  // freed: a streaming thread may still read them while the process exits.
  static const Strips* const all = [] {
    auto* strips = new Strips[kLayoutCount];
    for (int i = 0; i < kLayoutCount; ++i) strips[i] = buildStrips(kLayouts[i]);
    return strips;
  }();
  return all[&layout - kLayouts];
}

// Copies `count` bytes of the periodic strip starting at byte `start`.
void copyFromStrip(const std::vector<uint8_t>& strip, size_t periodBytes, size_t start, uint8_t* out, size_t count) {
  size_t position = start;
  while (count > 0) {
    const size_t chunk = std::min(count, strip.size() - position);
    std::memcpy(out, strip.data() + position, chunk);
    out += chunk;
    count -= chunk;
    position += chunk;
    if (position >= periodBytes) position -= periodBytes;
  }
}

void writeHeader(const PixelLayout& layout, uint32_t frameNumber, uint8_t* out, size_t size) {
  const uint32_t step = (layout.maxValue + 1) / 16;
  const uint64_t code = frameNumber | (uint64_t{~frameNumber} << 32);
  for (uint32_t i = 0; i < kHeaderSamples && size_t{i + 1} * layout.sampleBytes <= size; ++i) {
    const uint32_t nibble = static_cast<uint32_t>(code >> (4 * i)) & 0xF;
    putSample(out + size_t{i} * layout.sampleBytes, layout.sampleBytes, nibble * step + step / 2);
  }
}

size_t renderPattern(const PixelLayout& layout, int32_t width, uint32_t frameNumber, uint8_t* out, size_t count) {
  const Strips& strips = stripsOf(layout);
  const uint64_t rowBytes = uint64_t{static_cast<uint32_t>(width)} * layout.bytesPerPixel;
  const size_t periodBytes = size_t{kPeriod} * layout.bytesPerPixel;
  size_t done = 0;
  for (uint32_t y = 0; done < count; ++y) {
    const uint32_t offset = (kRowShift * y + kFrameShift * frameNumber) % kPeriod;
    const std::vector<uint8_t>& strip = (layout.bayer && (y & 1)) ? strips.odd : strips.even;
    const size_t bytes = static_cast<size_t>(std::min<uint64_t>(rowBytes, count - done));
    copyFromStrip(strip, periodBytes, size_t{offset} * layout.bytesPerPixel, out + done, bytes);
    done += bytes;
  }
  writeHeader(layout, frameNumber, out, count);
  return count;
}

// The ramp: every row the same, from 0 at the left to nearly the maximum.
size_t renderRamp(const PixelLayout& layout, int32_t width, uint8_t* out, size_t count, std::vector<uint8_t>& scratch) {
  const uint64_t rowBytes = uint64_t{static_cast<uint32_t>(width)} * layout.bytesPerPixel;
  const size_t firstRow = static_cast<size_t>(std::min<uint64_t>(rowBytes, count));
  scratch.resize(firstRow);
  for (size_t x = 0; x * layout.bytesPerPixel < firstRow; ++x) {
    const uint32_t value = static_cast<uint32_t>(x * (uint64_t{layout.maxValue} + 1) / static_cast<uint32_t>(width));
    for (uint32_t s = 0; s < layout.samplesPerPixel; ++s) {
      const size_t at = x * layout.bytesPerPixel + size_t{s} * layout.sampleBytes;
      if (at + layout.sampleBytes <= firstRow) putSample(&scratch[at], layout.sampleBytes, value);
    }
  }
  for (size_t done = 0; done < count;) {
    const size_t bytes = std::min(firstRow, count - done);
    std::memcpy(out + done, scratch.data(), bytes);
    done += bytes;
  }
  return count;
}

}  // namespace

const PixelLayout* findPixelLayout(std::string_view name) {
  for (const PixelLayout& layout : kLayouts) {
    if (layout.name == name) return &layout;
  }
  return nullptr;
}

const PixelLayout& streamLayout(std::string_view name) {
  const PixelLayout* layout = findPixelLayout(name);
  return layout ? *layout : kLayouts[0];
}

uint64_t frameBytes(const PixelLayout& layout, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  return uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * layout.bytesPerPixel;
}

size_t renderFrame(const PixelLayout& layout, int32_t width, int32_t height, uint32_t frameNumber, bool ramp,
                   uint8_t* out, size_t size, std::vector<uint8_t>& scratch) {
  const size_t count = static_cast<size_t>(std::min<uint64_t>(size, frameBytes(layout, width, height)));
  if (count == 0) return 0;
  return ramp ? renderRamp(layout, width, out, count, scratch) : renderPattern(layout, width, frameNumber, out, count);
}

int64_t decodeFrameNumber(const PixelLayout& layout, int32_t width, int32_t height, const uint8_t* frame, size_t size) {
  const size_t count = static_cast<size_t>(std::min<uint64_t>(size, frameBytes(layout, width, height)));
  if (frame == nullptr || count < size_t{kHeaderSamples} * layout.sampleBytes) return -1;
  const uint32_t step = (layout.maxValue + 1) / 16;
  uint64_t code = 0;
  for (uint32_t i = 0; i < kHeaderSamples; ++i) {
    const uint32_t sample = getSample(frame + size_t{i} * layout.sampleBytes, layout.sampleBytes);
    const uint32_t nibble = sample / step;
    if (nibble > 15 || sample != nibble * step + step / 2) return -1;
    code |= uint64_t{nibble} << (4 * i);
  }
  const uint32_t frameNumber = static_cast<uint32_t>(code);
  if (static_cast<uint32_t>(code >> 32) != ~frameNumber) return -1;
  // The bar code alone survives a negative; the whole frame must match.
  std::vector<uint8_t> expected(count);
  std::vector<uint8_t> scratch;
  renderFrame(layout, width, height, frameNumber, false, expected.data(), count, scratch);
  return std::memcmp(expected.data(), frame, count) == 0 ? int64_t{frameNumber} : -1;
}

}  // namespace transport_sim
