// The tool's PNG files, read back with libpng: every sample as written, in
// each format the tool saves, and across the 64 KiB of one stored block.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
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
  if (decoded.bits == 16) png_set_swap(png);  // to little-endian, as the host writes them
  const size_t rowBytes = png_get_rowbytes(png, info);
  decoded.samples.assign(rowBytes * decoded.height, 0);
  for (uint32_t y = 0; y < decoded.height; ++y) rows.push_back(decoded.samples.data() + y * rowBytes);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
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
  };
  const Case cases[] = {
      {"16-bit grey, a Mono10 camera's samples", 64, 48, 16, 1, PNG_COLOR_TYPE_GRAY},
      {"8-bit grey", 33, 7, 8, 1, PNG_COLOR_TYPE_GRAY},
      {"8-bit RGB", 20, 11, 8, 3, PNG_COLOR_TYPE_RGB},
      {"several stored blocks, one row across a block's end", 1000, 200, 8, 1, PNG_COLOR_TYPE_GRAY},
      {"16-bit, several blocks", 640, 120, 16, 1, PNG_COLOR_TYPE_GRAY},
      {"one pixel", 1, 1, 16, 1, PNG_COLOR_TYPE_GRAY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> samples = pattern(static_cast<size_t>(c.width) * c.height * c.bands * (c.bits / 8), c.width);
    if (c.bits == 16) {
      // Both ends of the 16-bit range, and a 10-bit value with its low byte set.
      const uint16_t edges[] = {0, 0xffff, 0x03ff};
      std::memcpy(samples.data(), edges, std::min(samples.size(), sizeof edges));
    }
    const std::vector<uint8_t> file = encodePng({c.width, c.height, c.bits, c.bands, samples});
    Decoded decoded;
    ASSERT_TRUE(decode(file, decoded));
    EXPECT_EQ(decoded.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(decoded.height, static_cast<uint32_t>(c.height));
    EXPECT_EQ(decoded.bits, c.bits);
    EXPECT_EQ(decoded.colourType, c.colourType);
    EXPECT_EQ(decoded.samples, samples);
  }
}

TEST(PngWriterTest, ADamagedFileIsRefused) {
  const std::vector<uint8_t> samples = pattern(16 * 16, 1);
  std::vector<uint8_t> file = encodePng({16, 16, 8, 1, samples});
  file[file.size() / 2] ^= 0x40;  // inside the image data: its CRC no longer matches
  Decoded decoded;
  EXPECT_FALSE(decode(file, decoded));
}

}  // namespace
