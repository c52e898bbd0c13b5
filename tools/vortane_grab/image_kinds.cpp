#include "image_kinds.h"

#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

constexpr ImageKind kImageKinds[] = {
    {VT_IMAGE_MONO8, "Mono8", "Mono8", 8, 8, 1, false, true},
    {VT_IMAGE_MONO16, "Mono16", "Mono10", 16, 10, 1, false, true},
    {VT_IMAGE_RGB24, "RGB24", "RGB8Packed", 8, 8, 3, true, true},
    // A Bayer frame is only ever inverted: mirroring or sharpening the
    // mosaic would mix its colours.
    {VT_IMAGE_BAYER8, "Bayer8", "BayerBG8", 8, 8, 1, true, false},
};

}  // namespace

const ImageKind* findImageKind(int32_t code) {
  for (const ImageKind& kind : kImageKinds) {
    if (kind.code == code) return &kind;
  }
  return nullptr;
}

bool isTakenPixelFormat(std::string_view pixelFormat) {
  for (const ImageKind& kind : kImageKinds) {
    if (kind.pixelFormat == pixelFormat) return true;
  }
  return false;
}

}  // namespace vortane_grab
