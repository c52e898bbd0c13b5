#include "png_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

namespace vortane_grab {
namespace {

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kColourGrey = 0;
constexpr uint8_t kColourRgb = 2;
constexpr size_t kStoredBlockMax = 65535;  // bytes of one stored deflate block

constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

uint32_t crc32(std::span<const uint8_t> bytes) {
  uint32_t c = 0xffffffffu;
  for (const uint8_t byte : bytes) c = kCrcTable[(c ^ byte) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

uint32_t adler32(std::span<const uint8_t> bytes) {
  constexpr uint32_t kModulus = 65521;
  uint32_t a = 1, b = 0;
  for (const uint8_t byte : bytes) {
    a = (a + byte) % kModulus;
    b = (b + a) % kModulus;
  }
  return (b << 16) | a;
}

void putBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
  putBigEndian32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  putBigEndian32(out, crc32(std::span<const uint8_t>(out).subspan(typeAt)));
}

// Each row behind filter type 0 (none), 16-bit samples big-endian.
std::vector<uint8_t> scanlines(const PngImage& image) {
  const size_t rowBytes = static_cast<size_t>(image.width) * image.bands * (image.bits / 8);
  std::vector<uint8_t> lines;
  lines.reserve((rowBytes + 1) * image.height);
  for (int32_t y = 0; y < image.height; ++y) {
    lines.push_back(0);
    const std::span<const uint8_t> row = image.samples.subspan(y * rowBytes, rowBytes);
    if (image.bits == 8 || std::endian::native == std::endian::big) {
      lines.insert(lines.end(), row.begin(), row.end());
      continue;
    }
    for (size_t i = 0; i < row.size(); i += 2) {
      lines.push_back(row[i + 1]);
      lines.push_back(row[i]);
    }
  }
  return lines;
}

// A zlib stream of stored blocks: header, blocks, Adler-32 of the data.
std::vector<uint8_t> storedZlib(std::span<const uint8_t> data) {
  std::vector<uint8_t> out = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t length = std::min(kStoredBlockMax, data.size() - at);
    const bool last = at + length == data.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length));
    out.push_back(static_cast<uint8_t>(~length >> 8));
    out.insert(out.end(), data.begin() + at, data.begin() + at + length);
    at += length;
  } while (at < data.size());
  putBigEndian32(out, adler32(data));
  return out;
}

}  // namespace

std::vector<uint8_t> encodePng(const PngImage& image) {
  std::vector<uint8_t> header;
  putBigEndian32(header, static_cast<uint32_t>(image.width));
  putBigEndian32(header, static_cast<uint32_t>(image.height));
  header.push_back(static_cast<uint8_t>(image.bits));
  header.push_back(image.bands == 3 ? kColourRgb : kColourGrey);
  header.insert(header.end(), {0, 0, 0});  // deflate, adaptive filtering, no interlace

  std::vector<uint8_t> file(std::begin(kSignature), std::end(kSignature));
  putChunk(file, "IHDR", header);
  putChunk(file, "IDAT", storedZlib(scanlines(image)));
  putChunk(file, "IEND", {});
  return file;
}

}  // namespace vortane_grab
