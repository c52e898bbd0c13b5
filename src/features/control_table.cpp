// The control table and IMdigControl's dispatcher.
#include "features/control_table.h"


#include "api/app_context.h"
#include "base/status.h"
#include "grab/grab.h"

namespace vortane {
namespace {

using SlotField = std::atomic<int32_t> DigitizerSlot::*;
using namespace value_codes;

// An empty list means that no translation is needed, not that every value is refused: the row then
// takes the control integer as it is. A row given a list accepts only the codes in it.
constexpr ControlValues valuesOf(CodeMap codes) { return codes.empty() ? ControlValues::Any : ControlValues::Listed; }

// A DigitizerSlot setting and nothing else.
constexpr ControlRow setting(int32_t code, SlotField field, CodeMap codes = {}) {
  // The feature is only a filler here, since a slot setting's action returns without reading it.
  // The field must not be null, or the control would succeed and store nothing.
  return {code, ControlTarget::SlotSetting, valuesOf(codes), codes, FeatureId{}, field};
}
// A write or command of one camera feature.
constexpr ControlRow feature(int32_t code, ControlTarget target, FeatureId id, CodeMap codes = {}) {
  // The null field means that the slot keeps no copy of what was sent; the value goes to the
  // camera alone.
  return {code, target, valuesOf(codes), codes, id, nullptr};
}
// Any other action, with the slot field it stores afterwards.
constexpr ControlRow action(int32_t code, ControlTarget target, CodeMap codes = {}, SlotField field = nullptr) {
  // These targets each have a setter of their own in applyTarget, so the row's feature is left at
  // its default and not read.
  return {code, target, valuesOf(codes), codes, FeatureId{}, field};
}
// An action that does not use the value.
constexpr ControlRow valueUnused(int32_t code, ControlTarget target, FeatureId id = FeatureId{}) {
  // No value is refused for such a row, not even NaN. The codes stay empty because the dispatcher
  // replaces the argument with kUnusedValueArgument.
  return {code, target, ControlValues::Unused, {}, id, nullptr};
}

using T = ControlTarget;
using F = FeatureId;

// A new row goes at the place its code gives it, not at the end, or the build stops at the
// assertion below. Trigger source and trigger mode name a slot field as well as a camera action;
// the trigger condition names none, so the slot holds no copy of it.
constexpr ControlRow kControlRows[] = {
    setting(VT_CTL_GRAB_MODE, &DigitizerSlot::grabMode, kGrabMode),
    action(VT_CTL_TRIGGER_SOURCE, T::TriggerSource, kTriggerSource, &DigitizerSlot::triggerSourceCode),
    action(VT_CTL_TRIGGER_MODE, T::TriggerMode, kOnOff, &DigitizerSlot::triggerMode),
    action(VT_CTL_GRAB_TIMEOUT, T::GrabTimeout),
    setting(VT_CTL_MIRROR_X, &DigitizerSlot::mirrorX),
    setting(VT_CTL_MIRROR_Y, &DigitizerSlot::mirrorY),
    setting(VT_CTL_SHARPEN, &DigitizerSlot::sharpenStrength),
    feature(VT_CTL_BALANCE_AUTO, T::EnumFeature, F::BalanceAuto, kBalanceAuto),
    feature(VT_CTL_SETTING_300, T::IntegerFeature, F::Setting300),
    action(VT_CTL_TRIGGER_CONDITION, T::TriggerCondition, kTriggerCondition),
    feature(VT_CTL_SETTING_30C, T::IntegerFeature, F::Setting30C),
    valueUnused(VT_CTL_HALT, T::Halt),
    action(VT_CTL_MIN_FRAME_DELAY, T::MinFrameDelay),
    action(VT_CTL_IGNORE_FRAME_DELAY, T::IgnoreFrameDelay, kOnOff),
    feature(VT_CTL_SETTING_110, T::IntegerFeature, F::Setting110),
    feature(VT_CTL_SETTING_114, T::IntegerFeature, F::Setting114),
    feature(VT_CTL_TEST_IMAGE, T::EnumFeature, F::TestImage, kTestImage),
    feature(VT_CTL_SETTING_210, T::IntegerFeature, F::Setting210),
    feature(VT_CTL_EXPOSURE_MODE, T::EnumFeature, F::ExposureMode, kExposureMode),
    feature(VT_CTL_STROBE_SOURCE, T::EnumFeature, F::StrobeSource, kStrobeSource),
    feature(VT_CTL_STROBE_POLARITY, T::EnumFeature, F::StrobePolarity, kLevel),
    feature(VT_CTL_SETTING_260, T::IntegerFeature, F::Setting260),
    feature(VT_CTL_SETTING_264, T::IntegerFeature, F::Setting264),
    action(VT_CTL_RED_BALANCE, T::RedBalance),
    action(VT_CTL_BLUE_BALANCE, T::BlueBalance),
    feature(VT_CTL_SETTING_304, T::IntegerFeature, F::Setting304),
    feature(VT_CTL_USER_SET_SELECTOR, T::EnumFeature, F::UserSetSelector, kUserSetSelector),
    feature(VT_CTL_DEFAULT_USER_SET, T::EnumFeature, F::DefaultUserSet, kDefaultUserSet),
    feature(VT_CTL_SETTING_000, T::IntegerFeature, F::Setting000),
    feature(VT_CTL_LEVEL_COMMAND, T::Command, F::LevelCommand, kLevel),
    valueUnused(VT_CTL_USER_SET_COMMAND_404, T::Command, F::UserSetCommand404),
    valueUnused(VT_CTL_USER_SET_COMMAND_408, T::Command, F::UserSetCommand408),
    feature(VT_CTL_SETTING_338, T::IntegerFeature, F::Setting338),
    feature(VT_CTL_SETTING_410, T::IntegerFeature, F::Setting410),
    feature(VT_CTL_LINE_SELECTOR, T::EnumFeature, F::LineSelector, kLineSelector),
    feature(VT_CTL_LINE_DIRECTION, T::EnumFeature, F::LineDirection, kLineDirection),
    feature(VT_CTL_USER_OUTPUT_428, T::EnumFeature, F::UserOutput428, kUserOutput428),
    feature(VT_CTL_USER_OUTPUT_42C, T::EnumFeature, F::UserOutput42C, kUserOutput42C),
    feature(VT_CTL_SETTING_430, T::IntegerFeature, F::Setting430),
    feature(VT_CTL_SETTING_434, T::IntegerFeature, F::Setting434),
    action(VT_CTL_TRIGGER_PACING, T::TriggerPacing, kOnOff),
    setting(VT_CTL_TRIGGER_RATE, &DigitizerSlot::softwareTriggerRate),
    feature(VT_CTL_COLOR_INTERPOLATION, T::EnumFeature, F::ColorInterpolation, kColorInterpolation),
    setting(VT_CTL_INVERT, &DigitizerSlot::invertMode),
};

// Strictly increasing codes: the lookup can search, and no code has two rows.
static_assert(hasIncreasingCodes(kControlRows));

// The row's own work, after the value was accepted and translated.
int32_t applyTarget(AppContext& context, const ControlRow& row, DigitizerSlot& slot, int32_t argument) noexcept {
  // The manager is dereferenced before the target is known, so it must exist even for rows that
  // only touch the slot.
  CameraManager& camera = *context.cameraManager;
  const int32_t cameraIndex = slot.cameraIndex;
  switch (row.target) {
    case ControlTarget::SlotSetting:
      // The store itself is left to AppContext::control, which writes the row's field after this
      // returns.
      return status::kOk;
    case ControlTarget::TriggerPacing:
      // The argument is already translated through kOnOff: VT_ON arrives as 1 and VT_OFF as 0.
      slot.softwareTriggerPacing.store(argument != 0, std::memory_order_relaxed);
      return status::kOk;
    case ControlTarget::IntegerFeature:
      return camera.setIntegerFeature(cameraIndex, row.feature, argument);
    case ControlTarget::EnumFeature:
      return camera.setEnumFeature(cameraIndex, row.feature, argument);
    case ControlTarget::Command:
      return camera.executeCommand(cameraIndex, row.feature, argument);
    case ControlTarget::TriggerSource:
      return camera.setTriggerSource(cameraIndex, argument);
    case ControlTarget::TriggerMode:
      return camera.setTriggerMode(cameraIndex, argument);
    case ControlTarget::TriggerCondition:
      return camera.setTriggerCondition(cameraIndex, argument);
    case ControlTarget::RedBalance:
      return camera.setBalance(cameraIndex, BalanceColor::Red, argument);
    case ControlTarget::BlueBalance:
      return camera.setBalance(cameraIndex, BalanceColor::Blue, argument);
    case ControlTarget::GrabTimeout:
      // The cast is modular, so a control value of -1 reaches the setter as 4294967295.
      return camera.setGrabTimeout(cameraIndex, static_cast<uint32_t>(argument));
    case ControlTarget::MinFrameDelay:
      return camera.setMinFrameDelay(cameraIndex, static_cast<uint32_t>(argument));
    case ControlTarget::IgnoreFrameDelay:
      return camera.setIgnoreFrameDelay(cameraIndex, argument);
    case ControlTarget::Halt:
      return haltContinuousGrab(slot);
  }
  // Reached only when the row's target matches none of the cases, as each case returns. A new
  // target needs its own case above.
  return status::kInvalidArgument;
}

}  // namespace

// The array has static storage, so the span stays valid for as long as the library is loaded.
std::span<const ControlRow> controlRows() noexcept { return kControlRows; }

// The row type is spelled out because it cannot be deduced from an array where the parameter is a
// span.
const ControlRow* findControlRow(int32_t code) noexcept { return findRowByCode<ControlRow>(kControlRows, code); }

// IMdigControl after the context check, on the application's thread: the
// digitizer check, then the row of the type (-7 when there is none), the
// value check (-7 for a value the row does not accept; nothing is changed in
// either case), the row's action and the slot field it stores. Returns the
// action's status: the camera's, the frame-handoff setter's or the halt's;
// 0 for a row that only stores a field.
int32_t AppContext::control(int32_t digitizerId, int32_t controlType, double value) noexcept {
  // This comes first, so a digitizer that fails the check decides the status even when the type is
  // unknown too.
  const int32_t check = checkDigitizer(digitizerId);
  if (check != status::kOk) return check;
  const ControlRow* row = findControlRow(controlType);
  if (row == nullptr) return status::kInvalidArgument;

  // 2.9 becomes 2 and passes as a grab mode; NaN becomes 0, which a row without a list takes as an
  // ordinary 0.
  const int32_t controlValue = controlInteger(value);
  int32_t argument = controlValue;
  // The list is searched only for Listed rows. On a match the argument becomes the camera value
  // while controlValue keeps the caller's code, which is needed again for the store below.
  if (row->values == ControlValues::Listed && !row->codes.toCamera(controlValue, argument)) {
    return status::kInvalidArgument;
  }
  if (row->values == ControlValues::Unused) argument = kUnusedValueArgument;

  // The id is used as an index without another test, so this must stay after the digitizer check.
  DigitizerSlot& slot = digitizers[digitizerId];
  const int32_t result = applyTarget(*this, *row, slot, argument);
  // The field gets the caller's code, not the translated argument: for trigger mode VT_ON the
  // camera is sent 1 and triggerMode holds VT_ON. The store does not depend on the result, so the
  // field changes even when the camera reports a failure. Relaxed order is enough for a single
  // value that publishes no other data.
  if (row->field != nullptr) (slot.*(row->field)).store(controlValue, std::memory_order_relaxed);
  return result;
}

}  // namespace vortane
