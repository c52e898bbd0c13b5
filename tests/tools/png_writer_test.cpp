// The tool's PNG files, read back with libpng: every sample as written, in
// each format the tool saves and through each of the five row filters; a
// camera frame takes a fraction of its size.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "png_writer.h"

namespace {

using vortane_grab::encodePng;
using vortane_grab::PngImage;

struct Decoded {
  uint32_t width = 0;
  uint32_t height = 0;
  int bits = 0;
  int colourType = -1;
  int significantBits = 0;  // of the sBIT chunk; 0 without one
  std::vector<uint8_t> samples;  // 16-bit samples in host order, as written
};

struct Reader {
  const std::vector<uint8_t>* file;
  size_t at = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
  Reader& reader = *static_cast<Reader*>(png_get_io_ptr(png));
  if (reader.at + count > reader.file->size()) png_error(png, "read past the end");
  std::memcpy(out, reader.file->data() + reader.at, count);
  reader.at += count;
}

// libpng checks the CRC of every chunk and the zlib stream's Adler-32.
bool decode(const std::vector<uint8_t>& file, Decoded& decoded) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Reader reader{&file};
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, readBytes);
  png_read_info(png, info);
  decoded.width = png_get_image_width(png, info);
  decoded.height = png_get_image_height(png, info);
  decoded.bits = png_get_bit_depth(png, info);
  decoded.colourType = png_get_color_type(png, info);
  png_color_8p significant = nullptr;
  if (png_get_sBIT(png, info, &significant) != 0) {
    decoded.significantBits = decoded.colourType == PNG_COLOR_TYPE_RGB ? significant->red : significant->gray;
  }
  if (decoded.bits == 16) png_set_swap(png);  // to little-endian, as the host writes them
  const size_t rowBytes = png_get_rowbytes(png, info);
  decoded.samples.assign(rowBytes * decoded.height, 0);
  for (uint32_t y = 0; y < decoded.height; ++y) rows.push_back(decoded.samples.data() + y * rowBytes);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The filter type of each row, from the file's inflated image data.
std::vector<uint8_t> rowFilters(const std::vector<uint8_t>& file, size_t rowBytes, size_t height) {
  std::vector<uint8_t> deflated;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length = (size_t{file[at]} << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
      deflated.insert(deflated.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
    }
    at += length + 12;
  }
  std::vector<uint8_t> lines((rowBytes + 1) * height);
  uLongf size = lines.size();
  if (uncompress(lines.data(), &size, deflated.data(), deflated.size()) != Z_OK || size != lines.size()) return {};
  std::vector<uint8_t> filters;
  for (size_t y = 0; y < height; ++y) filters.push_back(lines[y * (rowBytes + 1)]);
  return filters;
}

std::vector<uint8_t> pattern(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> samples(bytes);
  for (size_t i = 0; i < bytes; ++i) samples[i] = static_cast<uint8_t>((i * 131 + seed) ^ (i >> 7));
  return samples;
}

TEST(PngWriterTest, EverySampleReadsBackAsWritten) {
  struct Case {
    const char* what;
    int32_t width, height, bits, bands;
    int colourType;
    int32_t significantBits;  // as given; the sBIT chunk only for fewer than `bits`
    int significantRead;
  };
  const Case cases[] = {
      {"16-bit grey, a Mono10 camera's samples", 64, 48, 16, 1, PNG_COLOR_TYPE_GRAY, 10, 10},
      {"8-bit grey", 33, 7, 8, 1, PNG_COLOR_TYPE_GRAY, 8, 0},
      {"8-bit RGB, fewer significant bits", 20, 11, 8, 3, PNG_COLOR_TYPE_RGB, 6, 6},
      {"8-bit, wide", 1000, 200, 8, 1, PNG_COLOR_TYPE_GRAY, 0, 0},
      {"16-bit, wide, a Mono14 camera's samples", 640, 120, 16, 1, PNG_COLOR_TYPE_GRAY, 14, 14},
      {"one pixel, every bit significant", 1, 1, 16, 1, PNG_COLOR_TYPE_GRAY, 16, 0},
  };
  std::set<uint8_t> filtersUsed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> samples = pattern(static_cast<size_t>(c.width) * c.height * c.bands * (c.bits / 8), c.width);
    if (c.bits == 16) {
      // Both ends of the 16-bit range, and a 10-bit value with its low byte set.
      const uint16_t edges[] = {0, 0xffff, 0x03ff};
      std::memcpy(samples.data(), edges, std::min(samples.size(), sizeof edges));
    }
    const std::vector<uint8_t> file = encodePng({c.width, c.height, c.bits, c.bands, samples, c.significantBits});
    Decoded decoded;
    ASSERT_TRUE(decode(file, decoded));
    EXPECT_EQ(decoded.significantBits, c.significantRead);
    EXPECT_EQ(decoded.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(decoded.height, static_cast<uint32_t>(c.height));
    EXPECT_EQ(decoded.bits, c.bits);
    EXPECT_EQ(decoded.colourType, c.colourType);
    EXPECT_EQ(decoded.samples, samples);
    const std::vector<uint8_t> filters =
        rowFilters(file, static_cast<size_t>(c.width) * c.bands * (c.bits / 8), c.height);
    ASSERT_EQ(filters.size(), static_cast<size_t>(c.height));
    filtersUsed.insert(filters.begin(), filters.end());
  }
  // Each filter, none, sub, up, average and Paeth, has had rows to read back.
  EXPECT_EQ(filtersUsed, (std::set<uint8_t>{0, 1, 2, 3, 4}));
}

// A sensor's picture: smooth shading with two bits of noise, in 8 and in
// 16 bits (10-bit values), in half its size or less, read back exactly.
TEST(PngWriterTest, ACameraFrameTakesAFractionOfItsSize) {
  for (const int32_t bits : {8, 16}) {
    SCOPED_TRACE(bits);
    constexpr int32_t kWidth = 640, kHeight = 480;
    std::vector<uint8_t> samples(static_cast<size_t>(kWidth) * kHeight * (bits / 8));
    uint32_t noise = 1;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        noise = noise * 1103515245u + 12345u;
        const auto value = static_cast<uint16_t>((x + y) / 5 + ((noise >> 16) & 3));
        const size_t at = static_cast<size_t>(y) * kWidth + x;
        if (bits == 8) {
          samples[at] = static_cast<uint8_t>(value);
        } else {
          const uint16_t tenBits = static_cast<uint16_t>(value * 4);
          std::memcpy(&samples[at * 2], &tenBits, 2);
        }
      }
    }
    const std::vector<uint8_t> file = encodePng({kWidth, kHeight, bits, 1, samples});
    EXPECT_LE(file.size(), samples.size() / 2);
    Decoded decoded;
    ASSERT_TRUE(decode(file, decoded));
    EXPECT_EQ(decoded.samples, samples);
  }
}

TEST(PngWriterTest, ADamagedFileIsRefused) {
  const std::vector<uint8_t> samples = pattern(16 * 16, 1);
  std::vector<uint8_t> file = encodePng({16, 16, 8, 1, samples});
  const auto idat = std::search(file.begin(), file.end(), std::begin("IDAT"), std::end("IDAT") - 1);
  ASSERT_NE(idat, file.end());
  idat[6] ^= 0x40;  // inside the image data: it no longer inflates, nor matches its CRC
  Decoded decoded;
  EXPECT_FALSE(decode(file, decoded));
}

}  // namespace
