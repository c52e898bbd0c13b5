// Owners of transport-layer handles, each closed with the transport function
// it is made for when its owner goes or is reset. An owner holds whatever
// handle a call handed out, whatever status the call answered.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/abi/transport_abi.h"

namespace vortane {

template <auto Close>
class TransportHandle {
 public:
  TransportHandle() noexcept = default;
  ~TransportHandle() { reset(); }
  TransportHandle(TransportHandle&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
  TransportHandle& operator=(TransportHandle&& other) noexcept {
    if (this != &other) adopt(std::exchange(other.handle_, 0));
    return *this;
  }
  TransportHandle(const TransportHandle&) = delete;
  TransportHandle& operator=(const TransportHandle&) = delete;

  // Takes over a handle the transport layer has just handed out (0: none),
  // closing the one held before.
  void adopt(uint32_t handle) noexcept {
    reset();
    handle_ = handle;
  }
  [[nodiscard]] uint32_t get() const noexcept { return handle_; }
  [[nodiscard]] bool valid() const noexcept { return handle_ != 0; }
  void reset() noexcept {
    if (handle_ != 0) Close(handle_);
    handle_ = 0;
  }

 private:
  uint32_t handle_ = 0;
};

// A data stream is closed after flushing its input queue to the output queue
// and discarding the output queue; DSClose also releases the announced
// buffers and the registered event.
inline int32_t closeDataStream(uint32_t stream) noexcept {
  DSFlushQueue(stream, transport_abi::kFlushInputToOutput);
  DSFlushQueue(stream, transport_abi::kFlushDiscardOutput);
  return DSClose(stream);
}

using TransportLayerHandle = TransportHandle<TLClose>;
using InterfaceHandle = TransportHandle<IFClose>;
using DeviceHandle = TransportHandle<DevClose>;
using FeatureAccessHandle = TransportHandle<RegClose>;
using DataStreamHandle = TransportHandle<closeDataStream>;

}  // namespace vortane
