// What the kernels do to finished samples on their way to the destination,
// so that mirroring and the negative ride along with a pass that writes
// every sample anyway.
#pragma once

namespace vortane::kernels {

struct StoreFinish {
  bool reverse = false;  // the samples of a step go out in reverse pixel order
  bool invert = false;   // their negative goes out
};

inline constexpr StoreFinish kPlainStore{};

}  // namespace vortane::kernels
