// The transport-layer calls that read, write, execute and query one feature
// through a feature-access handle, with the kinds, data-type codes and sizes
// the cameras expect. The only place that calls RegGetData and RegSetData.
// Each returns the transport layer's status unchanged.
#pragma once

#include <cstdint>

#include "features/feature_ids.h"

namespace vortane::feature_io {

// One RegSetData call: the value's bytes and the size that is sent.
struct FeatureWrite {
  FeatureId id;
  int32_t kind;
  int32_t dataType;
  const void* value;
  uint32_t size;
};

int32_t write(uint32_t features, const FeatureWrite& request) noexcept;
// Kind 0, size 4; `dataType` is 6 for every integer but the trigger mode.
int32_t writeInteger(uint32_t features, FeatureId id, int32_t dataType, int32_t value) noexcept;
// Kind 0, no data-type code, into the caller's variable, size 4.
int32_t readInteger(uint32_t features, FeatureId id, int32_t& value) noexcept;
// Kind 1, no data-type code, into the caller's buffer and size as given.
int32_t readText(uint32_t features, FeatureId id, char* buffer, uint32_t* size) noexcept;
// Kind 1, data-type code 1, `size` bytes of `text`.
int32_t writeText(uint32_t features, FeatureId id, const char* text, uint32_t size) noexcept;
// Kind 7, data-type code 5, a 32-bit argument of size 4.
int32_t executeCommand(uint32_t features, FeatureId id, int32_t argument) noexcept;
// Kind 2: the 32-bit access answer; writable when it is 2 or 3.
int32_t queryAccess(uint32_t features, FeatureId id, int32_t& access) noexcept;
[[nodiscard]] bool isWritableAccess(int32_t access) noexcept;

}  // namespace vortane::feature_io
