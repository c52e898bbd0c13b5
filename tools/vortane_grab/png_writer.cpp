#include "png_writer.h"

#include <zlib.h>

#include <bit>
#include <cstdlib>
#include <limits>
#include <new>
#include <string_view>

namespace vortane_grab {
namespace {

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kColourGrey = 0;
constexpr uint8_t kColourRgb = 2;
// zlib's default level: on camera frames as small as its highest and as
// fast; its fastest takes half the time for files up to twice as large.
constexpr int kDeflateLevel = Z_DEFAULT_COMPRESSION;

uint8_t predictNone(uint8_t, uint8_t, uint8_t) { return 0; }
uint8_t predictLeft(uint8_t left, uint8_t, uint8_t) { return left; }
uint8_t predictAbove(uint8_t, uint8_t above, uint8_t) { return above; }
uint8_t predictAverage(uint8_t left, uint8_t above, uint8_t) { return static_cast<uint8_t>((left + above) / 2); }
uint8_t predictPaeth(uint8_t left, uint8_t above, uint8_t aboveLeft) {
  const int estimate = left + above - aboveLeft;
  const int toLeft = std::abs(estimate - left);
  const int toAbove = std::abs(estimate - above);
  const int toAboveLeft = std::abs(estimate - aboveLeft);
  if (toLeft <= toAbove && toLeft <= toAboveLeft) return left;
  return toAbove <= toAboveLeft ? above : aboveLeft;
}

// One row through one filter: `out` gets the differences from the
// prediction, which looks at the same byte of the pixel to the left, of the
// pixel above and of the one above that (0 outside the image). Returns their
// sum, each read as signed.
using Predictor = uint8_t (*)(uint8_t left, uint8_t above, uint8_t aboveLeft);
template <Predictor predict>
uint64_t filterRow(std::span<const uint8_t> row, std::span<const uint8_t> rowAbove, size_t pixelBytes,
                   uint8_t* out) {
  uint64_t sum = 0;
  for (size_t i = 0; i < row.size(); ++i) {
    const bool first = i < pixelBytes;
    const auto difference = static_cast<uint8_t>(
        row[i] - predict(first ? 0 : row[i - pixelBytes], rowAbove[i], first ? 0 : rowAbove[i - pixelBytes]));
    out[i] = difference;
    sum += std::abs(static_cast<int8_t>(difference));
  }
  return sum;
}

// The row filters, indexed by their type in the file.
using RowFilter = uint64_t (*)(std::span<const uint8_t>, std::span<const uint8_t>, size_t, uint8_t*);
constexpr RowFilter kFilters[] = {filterRow<predictNone>, filterRow<predictLeft>, filterRow<predictAbove>,
                                  filterRow<predictAverage>, filterRow<predictPaeth>};

void putBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
  putBigEndian32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  putBigEndian32(out, static_cast<uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt))));
}

// Row `y` as the file orders its bytes: 16-bit samples big-endian.
void fileOrderRow(const PngImage& image, int32_t y, std::vector<uint8_t>& row) {
  const std::span<const uint8_t> samples = image.samples.subspan(y * row.size(), row.size());
  if (image.bits == 8 || std::endian::native == std::endian::big) {
    row.assign(samples.begin(), samples.end());
    return;
  }
  for (size_t i = 0; i < row.size(); i += 2) {
    row[i] = samples[i + 1];
    row[i + 1] = samples[i];
  }
}

// Every row behind its filter type byte. Each row takes the filter whose
// differences are smallest in sum (bytes read as signed): cheap, and what
// deflate shrinks best on camera frames.
std::vector<uint8_t> filteredRows(const PngImage& image) {
  const size_t pixelBytes = static_cast<size_t>(image.bands) * (image.bits / 8);
  const size_t rowBytes = image.width * pixelBytes;
  std::vector<uint8_t> rowAbove(rowBytes, 0), row(rowBytes), candidate(rowBytes + 1), best(rowBytes + 1);
  std::vector<uint8_t> lines;
  lines.reserve((rowBytes + 1) * image.height);
  for (int32_t y = 0; y < image.height; ++y) {
    fileOrderRow(image, y, row);
    uint64_t bestSum = std::numeric_limits<uint64_t>::max();
    for (uint8_t type = 0; type < std::size(kFilters); ++type) {
      candidate[0] = type;
      const uint64_t sum = kFilters[type](row, rowAbove, pixelBytes, candidate.data() + 1);
      if (sum < bestSum) {
        bestSum = sum;
        best.swap(candidate);
      }
    }
    lines.insert(lines.end(), best.begin(), best.end());
    rowAbove.swap(row);
  }
  return lines;
}

// The zlib stream of the IDAT chunk.
std::vector<uint8_t> deflated(std::span<const uint8_t> data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  // With room for the worst case, running out of memory is the only failure.
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), kDeflateLevel) != Z_OK) {
    throw std::bad_alloc();
  }
  out.resize(size);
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
  if (image.significantBits > 0 && image.significantBits < image.bits) {
    putChunk(file, "sBIT", std::vector<uint8_t>(static_cast<size_t>(image.bands),
                                                static_cast<uint8_t>(image.significantBits)));
  }
  putChunk(file, "IDAT", deflated(filteredRows(image)));
  putChunk(file, "IEND", {});
  return file;
}

}  // namespace vortane_grab
