// Plain implementations of the frame transforms, written to read like their
// definition. The tests hold the fast paths to them.
#pragma once

#include <cstdint>

namespace vortane::reference {

void SharpenFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                  int32_t strength) noexcept;
void MirrorFrame(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageKind,
                 int32_t mirrorMode) noexcept;
void InvertFrame(uint8_t* frame, int32_t width, int32_t height, int32_t imageKind) noexcept;

}  // namespace vortane::reference
