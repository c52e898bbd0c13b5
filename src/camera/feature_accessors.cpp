// The typed feature accessors of CameraManager. Each runs on the calling
// thread (application, or a continuous-grab thread for the software
// trigger), takes no lock, makes the slot check before any transport call,
// and returns the transport layer's status unchanged or one of: -7 camera
// index outside 0..63, or a feature the accessor does not reach; -10001 slot
// not in use; -6 a text that is none of the feature's texts.
#include <cstring>

#include "base/status.h"
#include "base/text.h"
#include "camera/camera_manager.h"
#include "camera/feature_io.h"
#include "camera/pixel_formats.h"
#include "features/feature_table.h"
#include "platform/abi/transport_abi.h"

namespace vortane {
namespace {

using feature_io::FeatureWrite;

// An accessor family: what a feature must be for the generic accessor to
// reach it.
struct Family {
  FeatureKind kind;
  uint8_t use;
  bool enumerated;  // a string feature with listed texts
};
constexpr Family kIntegerRead{FeatureKind::Integer, kUseRead, false};
constexpr Family kIntegerWrite{FeatureKind::Integer, kUseWrite, false};
constexpr Family kEnumRead{FeatureKind::String, kUseRead, true};
constexpr Family kEnumWrite{FeatureKind::String, kUseWrite, true};
constexpr Family kTextRead{FeatureKind::String, kUseRead, false};
constexpr Family kCommand{FeatureKind::Command, kUseExecute, false};

// The row of `id` if the family reaches it, else null. Features written by
// a restarting setter are read generically.
const FeatureRow* reachedRow(FeatureId id, const Family& family) noexcept {
  const FeatureRow* row = findFeature(id);
  if (row == nullptr || row->kind != family.kind || (row->use & family.use) == 0) return nullptr;
  if (row->texts.empty() == family.enumerated) return nullptr;
  const bool reached =
      row->access == FeatureAccess::Generic || (row->access == FeatureAccess::Restarting && family.use == kUseRead);
  return reached ? row : nullptr;
}

// The one gate of the generic accessors: the slot check, then the family
// check. On success `row` and `features` are the feature's row and the
// slot's feature handle.
int32_t gate(const CameraManager& manager, int32_t cameraIndex, FeatureId id, const Family& family,
             const FeatureRow*& row, uint32_t& features) noexcept {
  if (const int32_t status = manager.checkSlot(cameraIndex); status < 0) return status;
  row = reachedRow(id, family);
  if (row == nullptr) return status::kInvalidArgument;
  features = manager.slot(cameraIndex)->featureAccess.get();
  return status::kOk;
}

// An enumeration text as it is written: a zero-filled buffer and the text's
// length without terminator (0 for an index the feature does not list).
struct EnumWrite {
  char bytes[kEnumTextCapacity] = {};
  uint32_t size = 0;
};

EnumWrite enumWriteOf(const FeatureRow& row, int32_t index) noexcept {
  EnumWrite prepared;
  const std::string_view text = enumTextOf(row, index);
  if (!text.empty()) std::memcpy(prepared.bytes, text.data(), text.size());
  prepared.size = static_cast<uint32_t>(text.size());
  return prepared;
}

// Reads a string feature into a zero-filled enumeration buffer; `text` is
// what it holds up to its first zero byte, or all of it.
int32_t readEnumText(uint32_t features, FeatureId id, char (&buffer)[kEnumTextCapacity],
                     std::string_view& text) noexcept {
  uint32_t size = kEnumTextCapacity;
  const int32_t status = feature_io::readText(features, id, buffer, &size);
  text = boundedText(buffer, kEnumTextCapacity);
  return status;
}

// Selects the colour that FeatureBalanceValue reads and writes: the name in a
// zero-filled 100-byte buffer, all 100 bytes sent.
int32_t selectBalance(uint32_t features, BalanceColor color) noexcept {
  constexpr uint32_t kSelectorCapacity = 100;
  char selector[kSelectorCapacity] = {};
  appendText(selector, kSelectorCapacity,
             enumTextOf(*findFeature(FeatureId::BalanceSelector), static_cast<int32_t>(color)));
  return feature_io::writeText(features, FeatureId::BalanceSelector, selector, kSelectorCapacity);
}

}  // namespace

int32_t CameraManager::getIntegerFeature(int32_t cameraIndex, FeatureId id, int32_t& value) noexcept {
  const FeatureRow* row = nullptr;
  uint32_t features = 0;
  if (const int32_t status = gate(*this, cameraIndex, id, kIntegerRead, row, features); status < 0) return status;
  return feature_io::readInteger(features, id, value);
}

int32_t CameraManager::setIntegerFeature(int32_t cameraIndex, FeatureId id, int32_t value) noexcept {
  const FeatureRow* row = nullptr;
  uint32_t features = 0;
  if (const int32_t status = gate(*this, cameraIndex, id, kIntegerWrite, row, features); status < 0) return status;
  return feature_io::writeInteger(features, id, row->writeType, value);
}

int32_t CameraManager::getEnumFeature(int32_t cameraIndex, FeatureId id, int32_t& index) noexcept {
  const FeatureRow* row = nullptr;
  uint32_t features = 0;
  if (const int32_t status = gate(*this, cameraIndex, id, kEnumRead, row, features); status < 0) return status;
  char buffer[kEnumTextCapacity] = {};
  std::string_view text;
  const int32_t status = readEnumText(features, id, buffer, text);
  if (status < 0) return status;
  const EnumText* entry = findEnumText(*row, text);
  if (entry == nullptr) return status::kUnsupported;
  index = entry->index;
  return status;
}

int32_t CameraManager::setEnumFeature(int32_t cameraIndex, FeatureId id, int32_t index) noexcept {
  const FeatureRow* row = nullptr;
  uint32_t features = 0;
  if (const int32_t status = gate(*this, cameraIndex, id, kEnumWrite, row, features); status < 0) return status;
  const EnumWrite prepared = enumWriteOf(*row, index);
  return feature_io::writeText(features, id, prepared.bytes, prepared.size);
}

int32_t CameraManager::getTextFeature(int32_t cameraIndex, FeatureId id, char* buffer, uint32_t* size) noexcept {
  const FeatureRow* row = nullptr;
  uint32_t features = 0;
  if (const int32_t status = gate(*this, cameraIndex, id, kTextRead, row, features); status < 0) return status;
  return feature_io::readText(features, id, buffer, size);
}

int32_t CameraManager::executeCommand(int32_t cameraIndex, FeatureId id, int32_t argument) noexcept {
  const FeatureRow* row = nullptr;
  uint32_t features = 0;
  if (const int32_t status = gate(*this, cameraIndex, id, kCommand, row, features); status < 0) return status;
  return feature_io::executeCommand(features, id, argument);
}

int32_t CameraManager::getBalance(int32_t cameraIndex, BalanceColor color, int32_t& value) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  const uint32_t features = slots[cameraIndex].featureAccess.get();
  if (const int32_t status = selectBalance(features, color); status < 0) return status;
  return feature_io::readInteger(features, FeatureId::BalanceValue, value);
}

int32_t CameraManager::setBalance(int32_t cameraIndex, BalanceColor color, int32_t value) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  const uint32_t features = slots[cameraIndex].featureAccess.get();
  if (const int32_t status = selectBalance(features, color); status < 0) return status;
  return feature_io::writeInteger(features, FeatureId::BalanceValue, findFeature(FeatureId::BalanceValue)->writeType,
                                  value);
}

int32_t CameraManager::setRestartingFeature(int32_t cameraIndex, FeatureId id, int32_t value) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  const FeatureRow* row = findFeature(id);
  if (row == nullptr || row->access != FeatureAccess::Restarting) return status::kInvalidArgument;
  if (row->kind == FeatureKind::Integer) {
    return writeRestarting(cameraIndex, {id, transport_abi::kKindInteger, row->writeType, &value, sizeof value});
  }
  const EnumWrite prepared = enumWriteOf(*row, value);
  return writeRestarting(cameraIndex, {id, transport_abi::kKindString, row->writeType, prepared.bytes, prepared.size});
}

// Without an acquisition thread (as while the camera is being opened) the
// write is made directly. Otherwise the thread is stopped, the write made,
// the thread started again and an outstanding request renewed with a new
// request time. A failed write leaves the thread stopped and its handle
// released, so later restarting writes only write.
int32_t CameraManager::writeRestarting(int32_t cameraIndex, const FeatureWrite& request) noexcept {
  CameraSlot& slot = slots[cameraIndex];
  if (!slot.threadHandle.valid()) return feature_io::write(slot.featureAccess.get(), request);
  stopAcquisition(cameraIndex);
  slot.handoff.count(&StreamCounters::acquisitionRestarts);
  const int32_t written = feature_io::write(slot.featureAccess.get(), request);
  if (written < 0) return written;
  const int32_t started = startAcquisition(cameraIndex);
  if (started < 0) return started;
  slot.handoff.renewPendingRequest();
  return started;
}

int32_t CameraManager::setPixelFormat(int32_t cameraIndex, const char* name) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  if (name == nullptr) return status::kInvalidArgument;
  return feature_io::writeText(slots[cameraIndex].featureAccess.get(), FeatureId::PixelFormat, name,
                               static_cast<uint32_t>(std::strlen(name)));
}

int32_t CameraManager::getPixelFormat(int32_t cameraIndex, int32_t& code) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  char buffer[kEnumTextCapacity] = {};
  std::string_view text;
  const int32_t status = readEnumText(slots[cameraIndex].featureAccess.get(), FeatureId::PixelFormat, buffer, text);
  if (status < 0) return status;
  const PixelFormatInfo* format = findPixelFormat(text);
  if (format == nullptr) return status::kUnsupported;
  code = format->code;
  return status;
}

}  // namespace vortane
