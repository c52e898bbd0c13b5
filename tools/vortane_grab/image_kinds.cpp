/*
 * Joins the library's facts about each image kind to the names the tool shows, and looks rows up
 * by code or by camera pixel format.
 */
#include "image_kinds.h"

#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

using vortane::findImageKindFacts;

// ImageKind keeps a reference to the facts, so each code listed needs an entry in the library's
// table.
const ImageKind kImageKinds[] = {
    {"Mono8", "Mono8", *findImageKindFacts(VT_IMAGE_MONO8)},
    {"Mono16", "Mono10", *findImageKindFacts(VT_IMAGE_MONO16)},
    {"RGB24", "RGB8Packed", *findImageKindFacts(VT_IMAGE_RGB24)},
    {"Bayer8", "BayerBG8", *findImageKindFacts(VT_IMAGE_BAYER8)},
};

}  // namespace

const ImageKind* findImageKind(int32_t code) {
  for (const ImageKind& kind : kImageKinds) {
    if (kind.code() == code) return &kind;
  }
  return nullptr;
}

// Compares the camera's format, not the kind's name: "Mono10" matches, "Mono16" does not.
bool isTakenPixelFormat(std::string_view pixelFormat) {
  for (const ImageKind& kind : kImageKinds) {
    if (kind.pixelFormat == pixelFormat) return true;
  }
  return false;
}

}  // namespace vortane_grab
