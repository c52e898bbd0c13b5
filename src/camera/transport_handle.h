// The owner of one transport-layer handle, closed with the
// transport function it is made for when the owner goes.
#pragma once

#include <cstdint>

#include "platform/abi/transport_abi.h"

namespace vortane {

template <int32_t(TRANSPORT_CALL* Close)(uint32_t)>
class TransportHandle {
 public:
  TransportHandle() noexcept = default;
  ~TransportHandle() { reset(); }
  TransportHandle(const TransportHandle&) = delete;
  TransportHandle& operator=(const TransportHandle&) = delete;

  // Takes over a handle the transport layer has just handed out.
  void adopt(uint32_t handle) noexcept {
    reset();
    handle_ = handle;
  }
  [[nodiscard]] uint32_t get() const noexcept { return handle_; }
  // Gives the handle up without closing it.
  [[nodiscard]] uint32_t release() noexcept {
    const uint32_t handle = handle_;
    handle_ = 0;
    return handle;
  }
  void reset() noexcept {
    if (handle_ != 0) Close(handle_);
    handle_ = 0;
  }

 private:
  uint32_t handle_ = 0;
};

using DeviceHandle = TransportHandle<DevClose>;
using FeatureAccessHandle = TransportHandle<RegClose>;

}  // namespace vortane
