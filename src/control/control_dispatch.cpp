// IMdigControl's dispatcher: applies a setting row to the digitizer and its
// camera.
#include "base/status.h"
#include "control/digitizer_settings.h"
#include "control/setting_table.h"
#include "control/stream_statistics.h"
#include "grab/grab.h"

namespace vortane {
namespace {

// The row's own work, after the value was accepted and translated.
int32_t applyPlace(const SettingRow& row, DigitizerSlot& slot, CameraManager& camera, int32_t argument) noexcept {
  const int32_t cameraIndex = slot.cameraIndex;
  switch (row.place) {
    case SettingPlace::SlotField:
      return status::kOk;
    case SettingPlace::TriggerPacing:
      slot.softwareTriggerPacing.store(argument != 0, std::memory_order_relaxed);
      return status::kOk;
    case SettingPlace::IntegerFeature:
      return camera.setIntegerFeature(cameraIndex, row.feature, argument);
    case SettingPlace::EnumFeature:
      return camera.setEnumFeature(cameraIndex, row.feature, argument);
    case SettingPlace::Command:
      return camera.executeCommand(cameraIndex, row.feature, argument);
    case SettingPlace::RestartingFeature:
      return camera.setRestartingFeature(cameraIndex, row.feature, argument);
    case SettingPlace::RedBalance:
      return camera.setBalance(cameraIndex, BalanceColor::Red, argument);
    case SettingPlace::BlueBalance:
      return camera.setBalance(cameraIndex, BalanceColor::Blue, argument);
    case SettingPlace::GrabTimeout:
      return camera.setGrabTimeout(cameraIndex, static_cast<uint32_t>(argument));
    case SettingPlace::MinFrameDelay:
      return camera.setMinFrameDelay(cameraIndex, static_cast<uint32_t>(argument));
    case SettingPlace::IgnoreFrameDelay:
      return camera.setIgnoreFrameDelay(cameraIndex, argument);
    case SettingPlace::Halt:
      return haltContinuousGrab(slot);
    case SettingPlace::ImageKind:
    case SettingPlace::TextFeature:
      break;  // read only
  }
  return status::kInvalidArgument;
}

}  // namespace

int32_t controlDigitizer(DigitizerSlot& slot, CameraManager& camera, int32_t controlType, double value) noexcept {
  if (isStatisticsType(controlType)) return controlStatistics(slot, camera, controlType);
  const SettingRow* row = findSettingRow(controlType);
  if (row == nullptr || !row->servesControl()) return status::kInvalidArgument;

  const int32_t controlValue = controlInteger(value);
  int32_t argument = controlValue;
  if (row->values == ControlValues::Listed && !row->codes.toCamera(controlValue, argument)) {
    return status::kInvalidArgument;
  }
  if (row->values == ControlValues::Unused) argument = kUnusedValueArgument;

  const int32_t result = applyPlace(*row, slot, camera, argument);
  if (row->field != nullptr) (slot.*(row->field)).store(controlValue, std::memory_order_relaxed);
  return result;
}

}  // namespace vortane
