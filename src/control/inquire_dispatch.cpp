// IMdigInquire's dispatcher: answers a setting row from the digitizer and
// its camera.
#include <cstring>

#include "base/status.h"
#include "control/digitizer_settings.h"
#include "control/setting_table.h"
#include "control/stream_statistics.h"
#include "features/feature_table.h"

namespace vortane {
namespace {

// Reads the row's value (every place but text) into `value`; returns the
// read's status, 0 for the digitizer's own fields.
int32_t readValue(const SettingRow& row, const DigitizerSlot& slot, CameraManager& camera, int32_t& value) noexcept {
  const int32_t cameraIndex = slot.cameraIndex;
  switch (row.place) {
    case SettingPlace::SlotField:
      value = (slot.*(row.field)).load(std::memory_order_relaxed);
      return status::kOk;
    case SettingPlace::ImageKind:
      value = slot.imageKind;
      return status::kOk;
    case SettingPlace::TriggerPacing:
      value = slot.softwareTriggerPacing.load(std::memory_order_relaxed) ? 1 : 0;
      return status::kOk;
    case SettingPlace::IntegerFeature:
      return camera.getIntegerFeature(cameraIndex, row.feature, value);
    case SettingPlace::EnumFeature:
      return camera.getEnumFeature(cameraIndex, row.feature, value);
    case SettingPlace::RestartingFeature: {
      const FeatureRow& feature = *findFeature(row.feature);
      if ((feature.use & kUseRead) == 0) {
        value = (slot.*(row.field)).load(std::memory_order_relaxed);
        return status::kOk;
      }
      return feature.texts.empty() ? camera.getIntegerFeature(cameraIndex, row.feature, value)
                                   : camera.getEnumFeature(cameraIndex, row.feature, value);
    }
    case SettingPlace::RedBalance:
      return camera.getBalance(cameraIndex, BalanceColor::Red, value);
    case SettingPlace::BlueBalance:
      return camera.getBalance(cameraIndex, BalanceColor::Blue, value);
    case SettingPlace::GrabTimeout:
      return camera.getGrabTimeout(cameraIndex, value);
    case SettingPlace::MinFrameDelay:
      return camera.getMinFrameDelay(cameraIndex, value);
    case SettingPlace::IgnoreFrameDelay:
      return camera.getIgnoreFrameDelay(cameraIndex, value);
    case SettingPlace::TextFeature:
      break;  // answered by answerText
    case SettingPlace::Command:
    case SettingPlace::Halt:
      break;  // control only
  }
  return status::kInvalidArgument;
}

// Reads the row's value straight into the caller's int32, so that after a
// failed camera read it holds whatever the transport layer left there. The
// caller may pass memory that is not aligned for an int32: that goes through
// a local that starts with the caller's bytes and is copied back whatever the
// read answered, which leaves the caller exactly what the read left.
int32_t answerAsRead(const SettingRow& row, const DigitizerSlot& slot, CameraManager& camera, void* result) noexcept {
  if (reinterpret_cast<uintptr_t>(result) % alignof(int32_t) == 0) {
    return readValue(row, slot, camera, *static_cast<int32_t*>(result));
  }
  int32_t value;
  std::memcpy(&value, result, sizeof value);
  const int32_t status = readValue(row, slot, camera, value);
  std::memcpy(result, &value, sizeof value);
  return status;
}

// Reads the value into a local and writes its translation; a failed read
// writes nothing and is returned, a value without a code writes nothing and
// the read's status is returned all the same.
int32_t answerTranslated(const SettingRow& row, const DigitizerSlot& slot, CameraManager& camera, void* result) noexcept {
  int32_t value = 0;
  const int32_t status = readValue(row, slot, camera, value);
  if (status < 0) return status;
  int32_t code = 0;
  if (row.answer == InquireAnswer::OnWhenNonZero) {
    code = value != 0 ? VT_ON : VT_OFF;
  } else if (!row.codes.toCode(value, code)) {
    return status;
  }
  std::memcpy(result, &code, sizeof code);
  return status;
}

// Reads the text into a zero-filled buffer of kInquireTextSize bytes and
// copies it, up to its first zero byte but at most kInquireTextSize - 1
// bytes, with a terminator to the caller: text length + 1 bytes, no more. A
// failed read writes nothing.
int32_t answerText(const SettingRow& row, const DigitizerSlot& slot, CameraManager& camera, void* result) noexcept {
  char text[kInquireTextSize] = {};
  uint32_t size = kInquireTextSize;
  const int32_t status = camera.getTextFeature(slot.cameraIndex, row.feature, text, &size);
  if (status < 0) return status;
  const void* end = std::memchr(text, 0, kInquireTextSize - 1);
  const std::size_t length = end != nullptr ? static_cast<const char*>(end) - text : kInquireTextSize - 1;
  char* destination = static_cast<char*>(result);
  std::memcpy(destination, text, length);
  destination[length] = '\0';
  return status;
}

}  // namespace

int32_t inquireDigitizer(const DigitizerSlot& slot, CameraManager& camera, int32_t inquireType,
                         void* result) noexcept {
  if (result == nullptr) return status::kInvalidArgument;
  if (isStatisticsType(inquireType)) return inquireStatistics(slot, camera, inquireType, result);
  const SettingRow* row = findSettingRow(inquireType);
  if (row == nullptr || !row->servesInquire()) return status::kInvalidArgument;

  if (row->place == SettingPlace::TextFeature) return answerText(*row, slot, camera, result);
  if (row->answer == InquireAnswer::AsRead) return answerAsRead(*row, slot, camera, result);
  return answerTranslated(*row, slot, camera, result);
}

}  // namespace vortane
