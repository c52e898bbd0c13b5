/*
 * Chooses the AVX2 or SSE2 kernel table on first use and forwards each frame transform through its
 * function pointers, so callers never test the processor themselves.
 */
#include "imaging/frame_transforms.h"

#include "imaging/transform_paths.h"

namespace vortane {

namespace {

bool hasAvx2() noexcept {
  // Fills the CPU data the next call reads, in case a static initialiser gets here before the
  // runtime has done so; repeating it is harmless.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace

const TransformPath& activeTransformPath() noexcept {
  // Initialised once, even when several threads arrive together; later calls reuse the choice.
  static const TransformPath& active = hasAvx2() ? avx2TransformPath() : sse2TransformPath();
  return active;
}

void SharpenFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                  int32_t strength) noexcept {
  // Strength 0 writes nothing here, whereas TransformFrame still copies the frame.
  activeTransformPath().sharpen(source, destination, width, height, imageKind, strength);
}

void MirrorFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                 int32_t mirrorMode) noexcept {
  activeTransformPath().mirror(source, destination, width, height, imageKind, mirrorMode);
}

void InvertFrame(uint8_t* frame, int32_t width, int32_t height, int32_t imageKind) noexcept {
  activeTransformPath().invert(frame, width, height, imageKind);
}

void TransformFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                    FrameSteps steps) noexcept {
  activeTransformPath().transform(source, destination, width, height, imageKind, steps, 0, height);
}

void TransformRows(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                   FrameSteps steps, int32_t firstRow, int32_t endRow) noexcept {
  // The span goes on unclamped: the kernel cuts -3..500 to 0..480 for 480 rows.
  activeTransformPath().transform(source, destination, width, height, imageKind, steps, firstRow, endRow);
}

}  // namespace vortane
