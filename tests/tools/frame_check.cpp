// Checks the frames vortane-grab saved: each file must be a frame of the
// stand-in camera's moving test pattern, run through the reference
// transforms with the processing given, byte for byte.
//
//   vortane_frame_check PIXEL_FORMAT WIDTH HEIGHT MIRROR STRENGTH INVERT FILE...
//
// MIRROR is the mirror code (-1 none, 0 top to bottom, 1 left to right, 3
// both), STRENGTH the sharpening strength (0 none), INVERT 1 for the
// negative. A FILE is a PNG image (16-bit samples as the frame's
// little-endian ones) or raw frame bytes. Exit status 0 when every file
// matches a frame, 1 otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/image_kind.h"
#include "support/imaging/reference_transforms.h"
#include "transport_sim/control.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Frames the camera may have made before the tool saved the file: 100
// seconds of the test cameras.
constexpr uint32_t kFramesSearched = 20000;

struct Format {
  const char* pixelFormat;
  int32_t imageKind;
  int bytesPerPixel;
};

constexpr Format kFormats[] = {
    {"Mono8", vortane::ImageKindMono8, 1},
    {"Mono10", vortane::ImageKindMono16, 2},
    {"RGB8Packed", vortane::ImageKindRgb24, 3},
    {"BayerBG8", vortane::ImageKindBayer8, 1},
};

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The file's pixels in the frame memory's layout; empty when unreadable.
std::vector<uint8_t> framePixels(const std::string& path, const Format& format, int32_t width, int32_t height) {
  std::vector<uint8_t> file = readFile(path);
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".png") != 0) return file;
  int w = 0, h = 0, channels = 0;
  const auto size = static_cast<int>(file.size());
  std::vector<uint8_t> pixels;
  if (format.bytesPerPixel == 2) {
    stbi_us* samples = stbi_load_16_from_memory(file.data(), size, &w, &h, &channels, 1);
    if (samples == nullptr) return {};
    pixels.resize(static_cast<size_t>(w) * h * 2);
    for (size_t i = 0; i < pixels.size() / 2; ++i) {
      pixels[2 * i] = static_cast<uint8_t>(samples[i]);
      pixels[2 * i + 1] = static_cast<uint8_t>(samples[i] >> 8);
    }
    stbi_image_free(samples);
  } else {
    const int bands = format.bytesPerPixel;
    stbi_uc* samples = stbi_load_from_memory(file.data(), size, &w, &h, &channels, bands);
    if (samples == nullptr) return {};
    pixels.assign(samples, samples + static_cast<size_t>(w) * h * bands);
    stbi_image_free(samples);
  }
  if (w != width || h != height) return {};
  return pixels;
}

std::vector<uint8_t> expectedFrame(const Format& format, int32_t width, int32_t height, uint32_t frameNumber,
                                   int32_t mirror, int32_t strength, bool invert) {
  const size_t size = static_cast<size_t>(width) * height * format.bytesPerPixel;
  std::vector<uint8_t> raw(size), out(size);
  TsimRenderFrame(format.pixelFormat, width, height, frameNumber, 0, raw.data(), static_cast<uint32_t>(size));
  out = raw;
  if (mirror >= 0) vortane::reference::MirrorFrame(raw.data(), out.data(), width, height, format.imageKind, mirror);
  if (strength != 0) {
    const std::vector<uint8_t> work = out;
    vortane::reference::SharpenFrame(work.data(), out.data(), width, height, format.imageKind, strength);
  }
  if (invert) vortane::reference::InvertFrame(out.data(), width, height, format.imageKind);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: %s PIXEL_FORMAT WIDTH HEIGHT MIRROR STRENGTH INVERT FILE...\n", argv[0]);
    return 2;
  }
  const Format* format = nullptr;
  for (const Format& candidate : kFormats) {
    if (std::strcmp(candidate.pixelFormat, argv[1]) == 0) format = &candidate;
  }
  if (format == nullptr) {
    std::fprintf(stderr, "unknown pixel format %s\n", argv[1]);
    return 2;
  }
  const int32_t width = std::atoi(argv[2]);
  const int32_t height = std::atoi(argv[3]);
  const int32_t mirror = std::atoi(argv[4]);
  const int32_t strength = std::atoi(argv[5]);
  const bool invert = std::atoi(argv[6]) != 0;
  int failures = 0;
  for (int i = 7; i < argc; ++i) {
    const std::vector<uint8_t> actual = framePixels(argv[i], *format, width, height);
    int64_t found = -1;
    for (uint32_t n = 0; !actual.empty() && found < 0 && n < kFramesSearched; ++n) {
      if (expectedFrame(*format, width, height, n, mirror, strength, invert) == actual) found = n;
    }
    if (found < 0) {
      std::printf("%s: no frame of the camera processed so matches it\n", argv[i]);
      ++failures;
    } else {
      std::printf("%s: frame %lld\n", argv[i], static_cast<long long>(found));
    }
  }
  return failures == 0 ? 0 : 1;
}
