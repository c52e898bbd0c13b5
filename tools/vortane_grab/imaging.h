// What the tool allocates in the imaging library itself: the application,
// a system, and the image buffer that the digitizer grabs into.
#pragma once

#include <cstdint>
#include <vector>

#include "image_kinds.h"

namespace vortane_grab {

// The imaging library's application and default system, freed in reverse
// order. Throws a ToolError when the library cannot allocate them.
class ImagingSystem {
 public:
  ImagingSystem();
  ~ImagingSystem();
  ImagingSystem(const ImagingSystem&) = delete;
  ImagingSystem& operator=(const ImagingSystem&) = delete;

  int32_t systemId() const { return systemId_; }

 private:
  int32_t applicationId_ = 0;
  int32_t systemId_ = 0;
};

// One buffer of a digitizer's image kind and size, the destination of its
// grabs. Throws a ToolError when the library cannot allocate it.
class ImageBuffer {
 public:
  ImageBuffer(int32_t systemId, const ImageKind& kind, int32_t width, int32_t height);
  ~ImageBuffer();
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;

  int32_t id() const { return id_; }
  const ImageKind& kind() const { return kind_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // width x height x bands x bytes per sample.
  size_t bytes() const;

  // Whether this imaging library can read a buffer back (only the stand-in
  // can, through IsimReadPixels).
  static bool canReadBack();
  // The pixels as the grab left them, packed (bands interleaved, 16-bit
  // samples in host order); false when they cannot be read. Safe beside a
  // running continuous grab into the buffer.
  bool readPixels(std::vector<uint8_t>& pixels) const;

 private:
  int32_t id_ = 0;
  const ImageKind& kind_;
  int32_t width_;
  int32_t height_;
};

}  // namespace vortane_grab
