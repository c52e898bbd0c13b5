// The one table of control and inquire types.
#include "control/setting_table.h"

#include "features/feature_table.h"

namespace vortane {
namespace {

using SlotField = std::atomic<int32_t> DigitizerSlot::*;
using P = SettingPlace;
using F = FeatureId;
using namespace value_codes;

// The value codes beside an enumeration's texts in the feature table.
constexpr CodeMap codesOf(FeatureId id) { return findFeature(id)->texts; }

// A row that serves both calls: translated through `codes` both ways when it
// has them, else passed on and answered as read.
constexpr SettingRow both(int32_t code, SettingPlace place, CodeMap codes = {}, FeatureId feature = FeatureId{},
                          SlotField field = nullptr) {
  const bool listed = !codes.empty();
  return {.code = code,
          .serves = kServesBoth,
          .place = place,
          .values = listed ? ControlValues::Listed : ControlValues::Any,
          .answer = listed ? InquireAnswer::Listed : InquireAnswer::AsRead,
          .codes = codes,
          .feature = feature,
          .field = field};
}
// A digitizer setting, stored as given and answered as stored.
constexpr SettingRow slotSetting(int32_t code, SlotField field, CodeMap codes = {}) {
  return both(code, P::SlotField, codes, FeatureId{}, field);
}
constexpr SettingRow integerFeature(int32_t code, FeatureId id) { return both(code, P::IntegerFeature, {}, id); }
// A camera enumeration, through the value codes of its texts.
constexpr SettingRow enumFeature(int32_t code, FeatureId id) { return both(code, P::EnumFeature, codesOf(id), id); }
// A camera feature the feature table marks Restarting, written by the
// restarting write: an enumeration through the value codes of its texts,
// an integer through `codes`.
constexpr SettingRow restarting(int32_t code, FeatureId id, SlotField field = nullptr, CodeMap codes = {}) {
  const FeatureRow& feature = *findFeature(id);
  return both(code, P::RestartingFeature, feature.texts.empty() ? codes : codesOf(id), id, field);
}

// The asymmetric rows, each built from a row that serves both calls.
constexpr SettingRow controlOnly(SettingRow row) {
  row.serves = kServesControl;
  return row;
}
constexpr SettingRow inquireOnly(SettingRow row) {
  row.serves = kServesInquire;
  return row;
}
// A control that takes no value.
constexpr SettingRow valueUnused(SettingRow row) {
  row.values = ControlValues::Unused;
  return row;
}
// Controlled through codes, answered with the control integer as stored.
constexpr SettingRow answeredAsStored(SettingRow row) {
  row.answer = InquireAnswer::AsRead;
  return row;
}
// A camera flag, answered as the on or off value.
constexpr SettingRow answeredOnOrOff(SettingRow row) {
  row.answer = InquireAnswer::OnWhenNonZero;
  return row;
}

constexpr SettingRow kSettingRows[] = {
    inquireOnly(both(VT_INQ_IMAGE_KIND, P::ImageKind)),
    inquireOnly(integerFeature(VT_INQ_WIDTH, F::Width)),
    inquireOnly(integerFeature(VT_INQ_HEIGHT, F::Height)),
    answeredAsStored(slotSetting(VT_CTL_GRAB_MODE, &DigitizerSlot::grabMode, kGrabMode)),
    restarting(VT_CTL_TRIGGER_SOURCE, F::TriggerSource, &DigitizerSlot::triggerSourceCode),
    answeredAsStored(restarting(VT_CTL_TRIGGER_MODE, F::TriggerMode, &DigitizerSlot::triggerMode, kOnOff)),
    both(VT_CTL_GRAB_TIMEOUT, P::GrabTimeout),
    slotSetting(VT_CTL_MIRROR_X, &DigitizerSlot::mirrorX),
    slotSetting(VT_CTL_MIRROR_Y, &DigitizerSlot::mirrorY),
    slotSetting(VT_CTL_SHARPEN, &DigitizerSlot::sharpenStrength),
    enumFeature(VT_CTL_BALANCE_AUTO, F::BalanceAuto),
    integerFeature(VT_CTL_SETTING_300, F::Setting300),
    restarting(VT_CTL_TRIGGER_CONDITION, F::TriggerCondition),
    integerFeature(VT_CTL_SETTING_30C, F::Setting30C),
    controlOnly(valueUnused(both(VT_CTL_HALT, P::Halt))),
    both(VT_CTL_MIN_FRAME_DELAY, P::MinFrameDelay),
    both(VT_CTL_IGNORE_FRAME_DELAY, P::IgnoreFrameDelay, kOnOff),
    integerFeature(VT_CTL_SETTING_110, F::Setting110),
    integerFeature(VT_CTL_SETTING_114, F::Setting114),
    inquireOnly(answeredOnOrOff(integerFeature(VT_INQ_FLAG_11C, F::Flag11C))),
    inquireOnly(both(VT_INQ_SETTING_128, P::IntegerFeature, kSetting128, F::Setting128)),
    enumFeature(VT_CTL_TEST_IMAGE, F::TestImage),
    integerFeature(VT_CTL_SETTING_210, F::Setting210),
    enumFeature(VT_CTL_EXPOSURE_MODE, F::ExposureMode),
    enumFeature(VT_CTL_STROBE_SOURCE, F::StrobeSource),
    enumFeature(VT_CTL_STROBE_POLARITY, F::StrobePolarity),
    integerFeature(VT_CTL_SETTING_260, F::Setting260),
    integerFeature(VT_CTL_SETTING_264, F::Setting264),
    both(VT_CTL_RED_BALANCE, P::RedBalance),
    both(VT_CTL_BLUE_BALANCE, P::BlueBalance),
    integerFeature(VT_CTL_SETTING_304, F::Setting304),
    enumFeature(VT_CTL_USER_SET_SELECTOR, F::UserSetSelector),
    enumFeature(VT_CTL_DEFAULT_USER_SET, F::DefaultUserSet),
    integerFeature(VT_CTL_SETTING_000, F::Setting000),
    inquireOnly(both(VT_INQ_TEXT_004, P::TextFeature, {}, F::Text004)),
    inquireOnly(both(VT_INQ_MODEL_NAME, P::TextFeature, {}, F::ModelName)),
    inquireOnly(both(VT_INQ_TEXT_0C4, P::TextFeature, {}, F::Text0C4)),
    inquireOnly(both(VT_INQ_TEXT_084, P::TextFeature, {}, F::Text084)),
    inquireOnly(both(VT_INQ_TEXT_0A4, P::TextFeature, {}, F::Text0A4)),
    // The level command's argument is the index of the strobe polarity's level.
    controlOnly(both(VT_CTL_LEVEL_COMMAND, P::Command, codesOf(F::StrobePolarity), F::LevelCommand)),
    controlOnly(valueUnused(both(VT_CTL_USER_SET_COMMAND_404, P::Command, {}, F::UserSetCommand404))),
    controlOnly(valueUnused(both(VT_CTL_USER_SET_COMMAND_408, P::Command, {}, F::UserSetCommand408))),
    integerFeature(VT_CTL_SETTING_338, F::Setting338),
    integerFeature(VT_CTL_SETTING_410, F::Setting410),
    enumFeature(VT_CTL_LINE_SELECTOR, F::LineSelector),
    enumFeature(VT_CTL_LINE_DIRECTION, F::LineDirection),
    inquireOnly(integerFeature(VT_INQ_READING_420, F::Reading420)),
    inquireOnly(integerFeature(VT_INQ_READING_424, F::Reading424)),
    enumFeature(VT_CTL_USER_OUTPUT_428, F::UserOutput428),
    enumFeature(VT_CTL_USER_OUTPUT_42C, F::UserOutput42C),
    integerFeature(VT_CTL_SETTING_430, F::Setting430),
    integerFeature(VT_CTL_SETTING_434, F::Setting434),
    both(VT_CTL_TRIGGER_PACING, P::TriggerPacing, kOnOff),
    slotSetting(VT_CTL_TRIGGER_RATE, &DigitizerSlot::softwareTriggerRate),
    enumFeature(VT_CTL_COLOR_INTERPOLATION, F::ColorInterpolation),
    slotSetting(VT_CTL_INVERT, &DigitizerSlot::invertMode),
};

// Strictly increasing codes: the lookup can search, and no code has two rows.
static_assert(hasIncreasingCodes(kSettingRows));

// A restarting row writes a feature the table marks Restarting, and one the
// camera does not report reads back the field a control stored.
constexpr bool restartingRowsFitTheirFeatures() {
  for (const SettingRow& row : kSettingRows) {
    if (row.place != P::RestartingFeature) continue;
    for (const FeatureRow& feature : kFeatureTable) {
      if (feature.id != row.feature) continue;
      if (feature.access != FeatureAccess::Restarting) return false;
      if ((feature.use & kUseRead) == 0 && row.field == nullptr) return false;
    }
  }
  return true;
}
static_assert(restartingRowsFitTheirFeatures());

}  // namespace

std::span<const SettingRow> settingRows() noexcept { return kSettingRows; }

const SettingRow* findSettingRow(int32_t code) noexcept { return findRowByCode<SettingRow>(kSettingRows, code); }

}  // namespace vortane
