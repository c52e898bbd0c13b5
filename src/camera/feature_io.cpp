// Feature reads and writes as the transport layer takes them.
#include "camera/feature_io.h"

#include "platform/abi/transport_abi.h"

namespace vortane::feature_io {
namespace {

uint32_t raw(FeatureId id) { return static_cast<uint32_t>(id); }

}  // namespace

int32_t write(uint32_t features, const FeatureWrite& request) noexcept {
  // The transport call takes the data type and the size by address, so it gets pointers to these
  // local copies and not into the caller's const request.
  const int32_t dataType = request.dataType;
  const uint32_t size = request.size;
  return RegSetData(features, raw(request.id), request.kind, &dataType, request.value, &size);
}

int32_t writeInteger(uint32_t features, FeatureId id, int32_t dataType, int32_t value) noexcept {
  // The request points at the parameter itself, which stays alive until write has returned.
  return write(features, {id, transport_abi::kKindInteger, dataType, &value, sizeof value});
}

int32_t readInteger(uint32_t features, FeatureId id, int32_t& value) noexcept {
  // The size goes in as the capacity, 4 bytes; what comes back in it is not looked at, so callers
  // have only the status to go by.
  uint32_t size = sizeof value;
  return RegGetData(features, raw(id), transport_abi::kKindInteger, nullptr, &value, &size);
}

int32_t readText(uint32_t features, FeatureId id, char* buffer, uint32_t* size) noexcept {
  // The caller sets *size to the buffer's capacity first, as readEnumText does. No terminator is
  // added here.
  return RegGetData(features, raw(id), transport_abi::kKindString, nullptr, buffer, size);
}

int32_t writeText(uint32_t features, FeatureId id, const char* text, uint32_t size) noexcept {
  // An enumeration index without a listed text arrives as size 0 and is still sent, so the
  // transport layer decides its status.
  return write(features, {id, transport_abi::kKindString, transport_abi::kTypeString, text, size});
}

int32_t executeCommand(uint32_t features, FeatureId id, int32_t argument) noexcept {
  return write(features, {id, transport_abi::kKindCommand, transport_abi::kTypeCommand, &argument, sizeof argument});
}

int32_t queryAccess(uint32_t features, FeatureId id, int32_t& access) noexcept {
  uint32_t size = sizeof access;
  return RegGetData(features, raw(id), transport_abi::kKindAccess, nullptr, &access, &size);
}

bool isWritableAccess(int32_t access) noexcept {
  return access == transport_abi::kAccessReadWrite || access == transport_abi::kAccessWriteOnly;
}

}  // namespace vortane::feature_io
