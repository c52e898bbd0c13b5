/*
 * Wraps the imaging library's application, system and buffers in objects that free them.
 * Allocation reports failure through an id that stays 0, which the constructors turn into a
 * ToolError. Reading pixels back goes through an optional export, so callers have to be ready for
 * it to be absent.
 */
#include "imaging.h"

#include "imaging_abi.h"
#include "stand_in_exports.h"
#include "tool_error.h"

namespace vortane_grab {
namespace {

using imaging_abi::kDefault;

}  // namespace

ImagingSystem::ImagingSystem() {
  ImgAllocApplication(kDefault, &applicationId_);
  if (applicationId_ == 0) throw ToolError(kExitFailure, "the imaging library cannot allocate its application");
  ImgAllocSystem("M_DEFAULT", kDefault, kDefault, &systemId_);
  if (systemId_ == 0) {
    // A constructor that throws never gets its destructor run, so the application has to be freed
    // here.
    ImgFreeApplication(applicationId_);
    throw ToolError(kExitFailure, "the imaging library cannot allocate a system");
  }
}

// The system was allocated after the application and goes first.
ImagingSystem::~ImagingSystem() {
  ImgFreeSystem(systemId_);
  ImgFreeApplication(applicationId_);
}

ImageBuffer::ImageBuffer(int32_t systemId, const ImageKind& kind, int32_t width, int32_t height)
    : kind_(kind), width_(width), height_(height) {
  // Only three bands get the colour image attribute; a colour buffer with another band count takes
  // the plain one.
  if (kind.colourBuffer()) {
    const int64_t attribute = kind.bands() == 3 ? imaging_abi::kAttributeColorImage : imaging_abi::kAttributeImage;
    ImgAllocBufferColor(systemId, kind.bands(), width, height, kind.bits(), attribute, &id_);
  } else {
    ImgAllocBuffer2d(systemId, width, height, kind.bits(), imaging_abi::kAttributeImage, &id_);
  }
  // Checked before the settings below, which need a valid id.
  if (id_ == 0) {
    throw ToolError(kExitFailure, "the imaging library cannot allocate a " + std::to_string(width) + " x " +
                                      std::to_string(height) + " " + std::string(kind.name) + " buffer");
  }
  // The range a 16-bit buffer shows, as the library sets it on its own
  // buffers of that kind: from 0 to one past the largest sample.
  if (kind.bits() == 16) {
    ImgSetBufferSetting(id_, imaging_abi::kSettingOffset, 0.0);
    ImgSetBufferSetting(id_, imaging_abi::kSettingMaximum, vortane::sampleRangeEnd(kind.facts));
  }
}

ImageBuffer::~ImageBuffer() { ImgFreeBuffer(id_); }

size_t ImageBuffer::bytes() const {
  // Each factor is widened before multiplying, so the product is not computed in 32 bits. A 640 x
  // 480 frame with three 8-bit bands gives 921600 bytes.
  return static_cast<size_t>(width_) * static_cast<size_t>(height_) * static_cast<size_t>(kind_.bands()) *
         static_cast<size_t>(kind_.bits() / 8);
}

bool ImageBuffer::canReadBack() { return standInExports().readPixels != nullptr; }

bool ImageBuffer::readPixels(std::vector<uint8_t>& pixels) const {
  const auto read = standInExports().readPixels;
  if (read == nullptr) return false;
  pixels.resize(bytes());
  // A short read counts as a failure; the vector then still has the full size, so callers have to
  // go by the result and not by its length.
  return read(id_, pixels.data(), static_cast<uint32_t>(pixels.size())) == static_cast<int32_t>(pixels.size());
}

}  // namespace vortane_grab
