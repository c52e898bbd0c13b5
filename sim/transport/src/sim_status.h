// Status codes the simulated transport layer answers. 0 is success, -8 a
// time-out; the failures sit in a range of their own so that a test can tell
// a transport-layer failure passed on unchanged from the system's own codes.
#pragma once

#include <cstdint>

namespace transport_sim {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kTimeout = -8;
inline constexpr int32_t kError = -1001;             // out of memory, thread creation failed
inline constexpr int32_t kResourceInUse = -1004;     // already open, started, registered or queued
inline constexpr int32_t kAccessDenied = -1005;      // write to a feature whose access is not 2 or 3
inline constexpr int32_t kInvalidHandle = -1006;     // wrong, stale or closed handle, or one of another kind
inline constexpr int32_t kInvalidId = -1007;         // unknown interface, device, stream or feature identifier
inline constexpr int32_t kInvalidParameter = -1009;  // null pointer, wrong kind, unknown mode or event type
inline constexpr int32_t kDisconnected = -1010;      // the camera is disconnected
inline constexpr int32_t kAborted = -1012;           // a wait ended because its event or stream went away
inline constexpr int32_t kNotAvailable = -1014;      // the camera was removed from the configuration
inline constexpr int32_t kBufferTooSmall = -1016;    // the caller's size cannot hold the value
inline constexpr int32_t kInvalidIndex = -1017;      // list index out of range

}  // namespace transport_sim
