/*
 * Turns a packed image into a PNG through stb_image_write, whose function bodies the
 * implementation macro compiles into this unit. 8-bit samples are passed on directly, while 16-bit
 * ones go through a scaled copy first.
 */
#include "png_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace imaging_sim {

bool writePng(const PackedImage& image, const char* path) noexcept {
  if (path == nullptr || !image.samples) return false;
  const size_t samples = size_t(image.width) * size_t(image.height) * size_t(image.bands);
  const uint8_t* bytes = image.samples.get();
  std::unique_ptr<uint8_t[]> scaled;
  if (image.bits == 16) {
    scaled.reset(new (std::nothrow) uint8_t[samples]);
    if (!scaled) return false;
    const double maximum = image.maximumSetting > 0.0 ? image.maximumSetting : 65535.0;
    for (size_t i = 0; i < samples; ++i) {
      uint16_t value = 0;
      std::memcpy(&value, bytes + i * 2, 2);
      // With a maximum of 1024, a sample of 512 gives 127.5 and is stored as 128; one of 2000
      // gives about 498 and is held at 255 so that it fits the byte.
      scaled[i] = uint8_t(std::min(255.0, std::round(value * 255.0 / maximum)));
    }
    bytes = scaled.get();
  }
  const int rowBytes = image.width * image.bands;
  return stbi_write_png(path, image.width, image.height, image.bands, bytes, rowBytes) != 0;
}

}  // namespace imaging_sim
