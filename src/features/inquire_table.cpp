// The inquire table and IMdigInquire's dispatcher.
#include "features/inquire_table.h"

#include <cstring>

#include "api/app_context.h"
#include "base/status.h"

namespace vortane {
namespace {

using SlotField = std::atomic<int32_t> DigitizerSlot::*;
using namespace value_codes;

// A DigitizerSlot setting, as stored.
constexpr InquireRow setting(int32_t code, SlotField field) {
  return {code, InquireSource::SlotSetting, InquireAnswer::AsRead, {}, FeatureId{}, field};
}
// A camera feature, as read or translated by its codes.
constexpr InquireRow feature(int32_t code, InquireSource source, FeatureId id, CodeMap codes = {}) {
  return {code, source, codes.empty() ? InquireAnswer::AsRead : InquireAnswer::Listed, codes, id, nullptr};
}
// A camera flag, as the on or off value.
constexpr InquireRow flag(int32_t code, FeatureId id) {
  return {code, InquireSource::IntegerFeature, InquireAnswer::OnWhenNonZero, {}, id, nullptr};
}
// Any other source, as read or translated by its codes.
constexpr InquireRow source(int32_t code, InquireSource from, CodeMap codes = {}) {
  return {code, from, codes.empty() ? InquireAnswer::AsRead : InquireAnswer::Listed, codes, FeatureId{}, nullptr};
}

using S = InquireSource;
using F = FeatureId;

constexpr InquireRow kInquireRows[] = {
    source(VT_INQ_IMAGE_KIND, S::ImageKind),
    feature(VT_INQ_WIDTH, S::IntegerFeature, F::Width),
    feature(VT_INQ_HEIGHT, S::IntegerFeature, F::Height),
    setting(VT_CTL_GRAB_MODE, &DigitizerSlot::grabMode),
    feature(VT_CTL_TRIGGER_SOURCE, S::EnumFeature, F::TriggerSource, kTriggerSource),
    setting(VT_CTL_TRIGGER_MODE, &DigitizerSlot::triggerMode),
    source(VT_CTL_GRAB_TIMEOUT, S::GrabTimeout),
    setting(VT_CTL_MIRROR_X, &DigitizerSlot::mirrorX),
    setting(VT_CTL_MIRROR_Y, &DigitizerSlot::mirrorY),
    setting(VT_CTL_SHARPEN, &DigitizerSlot::sharpenStrength),
    feature(VT_CTL_BALANCE_AUTO, S::EnumFeature, F::BalanceAuto, kBalanceAuto),
    feature(VT_CTL_SETTING_300, S::IntegerFeature, F::Setting300),
    feature(VT_CTL_TRIGGER_CONDITION, S::EnumFeature, F::TriggerCondition, kTriggerCondition),
    feature(VT_CTL_SETTING_30C, S::IntegerFeature, F::Setting30C),
    source(VT_CTL_MIN_FRAME_DELAY, S::MinFrameDelay),
    source(VT_CTL_IGNORE_FRAME_DELAY, S::IgnoreFrameDelay, kOnOff),
    feature(VT_CTL_SETTING_110, S::IntegerFeature, F::Setting110),
    feature(VT_CTL_SETTING_114, S::IntegerFeature, F::Setting114),
    flag(VT_INQ_FLAG_11C, F::Flag11C),
    feature(VT_INQ_SETTING_128, S::IntegerFeature, F::Setting128, kSetting128),
    feature(VT_CTL_TEST_IMAGE, S::EnumFeature, F::TestImage, kTestImage),
    feature(VT_CTL_SETTING_210, S::IntegerFeature, F::Setting210),
    feature(VT_CTL_EXPOSURE_MODE, S::EnumFeature, F::ExposureMode, kExposureMode),
    feature(VT_CTL_STROBE_SOURCE, S::EnumFeature, F::StrobeSource, kStrobeSource),
    feature(VT_CTL_STROBE_POLARITY, S::EnumFeature, F::StrobePolarity, kLevel),
    feature(VT_CTL_SETTING_260, S::IntegerFeature, F::Setting260),
    feature(VT_CTL_SETTING_264, S::IntegerFeature, F::Setting264),
    source(VT_CTL_RED_BALANCE, S::RedBalance),
    source(VT_CTL_BLUE_BALANCE, S::BlueBalance),
    feature(VT_CTL_SETTING_304, S::IntegerFeature, F::Setting304),
    feature(VT_CTL_USER_SET_SELECTOR, S::EnumFeature, F::UserSetSelector, kUserSetSelector),
    feature(VT_CTL_DEFAULT_USER_SET, S::EnumFeature, F::DefaultUserSet, kDefaultUserSet),
    feature(VT_CTL_SETTING_000, S::IntegerFeature, F::Setting000),
    feature(VT_INQ_TEXT_004, S::TextFeature, F::Text004),
    feature(VT_INQ_MODEL_NAME, S::TextFeature, F::ModelName),
    feature(VT_INQ_TEXT_0C4, S::TextFeature, F::Text0C4),
    feature(VT_INQ_TEXT_084, S::TextFeature, F::Text084),
    feature(VT_INQ_TEXT_0A4, S::TextFeature, F::Text0A4),
    feature(VT_CTL_SETTING_338, S::IntegerFeature, F::Setting338),
    feature(VT_CTL_SETTING_410, S::IntegerFeature, F::Setting410),
    feature(VT_CTL_LINE_SELECTOR, S::EnumFeature, F::LineSelector, kLineSelector),
    feature(VT_CTL_LINE_DIRECTION, S::EnumFeature, F::LineDirection, kLineDirection),
    feature(VT_INQ_READING_420, S::IntegerFeature, F::Reading420),
    feature(VT_INQ_READING_424, S::IntegerFeature, F::Reading424),
    feature(VT_CTL_USER_OUTPUT_428, S::EnumFeature, F::UserOutput428, kUserOutput428),
    feature(VT_CTL_USER_OUTPUT_42C, S::EnumFeature, F::UserOutput42C, kUserOutput42C),
    feature(VT_CTL_SETTING_430, S::IntegerFeature, F::Setting430),
    feature(VT_CTL_SETTING_434, S::IntegerFeature, F::Setting434),
    source(VT_CTL_TRIGGER_PACING, S::TriggerPacing, kOnOff),
    setting(VT_CTL_TRIGGER_RATE, &DigitizerSlot::softwareTriggerRate),
    feature(VT_CTL_COLOR_INTERPOLATION, S::EnumFeature, F::ColorInterpolation, kColorInterpolation),
    setting(VT_CTL_INVERT, &DigitizerSlot::invertMode),
};

// Strictly increasing codes: the lookup can search, and no code has two rows.
static_assert(hasIncreasingCodes(kInquireRows));

// Reads the row's value (every source but text) into `value`; returns the
// read's status, 0 for the digitizer's own fields.
int32_t readValue(AppContext& context, const InquireRow& row, const DigitizerSlot& slot, int32_t& value) noexcept {
  CameraManager& camera = *context.cameraManager;
  const int32_t cameraIndex = slot.cameraIndex;
  switch (row.source) {
    case InquireSource::SlotSetting:
      value = (slot.*(row.field)).load(std::memory_order_relaxed);
      return status::kOk;
    case InquireSource::ImageKind:
      value = slot.imageKind;
      return status::kOk;
    case InquireSource::TriggerPacing:
      value = slot.softwareTriggerPacing.load(std::memory_order_relaxed) ? 1 : 0;
      return status::kOk;
    case InquireSource::IntegerFeature:
      return camera.getIntegerFeature(cameraIndex, row.feature, value);
    case InquireSource::EnumFeature:
      return camera.getEnumFeature(cameraIndex, row.feature, value);
    case InquireSource::RedBalance:
      return camera.getBalance(cameraIndex, BalanceColor::Red, value);
    case InquireSource::BlueBalance:
      return camera.getBalance(cameraIndex, BalanceColor::Blue, value);
    case InquireSource::GrabTimeout:
      return camera.getGrabTimeout(cameraIndex, value);
    case InquireSource::MinFrameDelay:
      return camera.getMinFrameDelay(cameraIndex, value);
    case InquireSource::IgnoreFrameDelay:
      return camera.getIgnoreFrameDelay(cameraIndex, value);
    case InquireSource::TextFeature:
      break;  // answered by answerText
  }
  return status::kInvalidArgument;
}

// Reads the row's value straight into the caller's int32, so that after a
// failed camera read it holds whatever the transport layer left there. The
// caller may pass memory that is not aligned for an int32: that goes through
// a local that starts with the caller's bytes and is copied back whatever the
// read answered, which leaves the caller exactly what the read left.
int32_t answerAsRead(AppContext& context, const InquireRow& row, const DigitizerSlot& slot, void* result) noexcept {
  if (reinterpret_cast<uintptr_t>(result) % alignof(int32_t) == 0) {
    return readValue(context, row, slot, *static_cast<int32_t*>(result));
  }
  int32_t value;
  std::memcpy(&value, result, sizeof value);
  const int32_t status = readValue(context, row, slot, value);
  std::memcpy(result, &value, sizeof value);
  return status;
}

// Reads the value into a local and writes its translation; a failed read
// writes nothing and is returned, a value without a code writes nothing and
// the read's status is returned all the same.
int32_t answerTranslated(AppContext& context, const InquireRow& row, const DigitizerSlot& slot,
                         void* result) noexcept {
  int32_t value = 0;
  const int32_t status = readValue(context, row, slot, value);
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
int32_t answerText(AppContext& context, const InquireRow& row, const DigitizerSlot& slot, void* result) noexcept {
  char text[kInquireTextSize] = {};
  uint32_t size = kInquireTextSize;
  const int32_t status = context.cameraManager->getTextFeature(slot.cameraIndex, row.feature, text, &size);
  if (status < 0) return status;
  const void* end = std::memchr(text, 0, kInquireTextSize - 1);
  const std::size_t length = end != nullptr ? static_cast<const char*>(end) - text : kInquireTextSize - 1;
  char* destination = static_cast<char*>(result);
  std::memcpy(destination, text, length);
  destination[length] = '\0';
  return status;
}

}  // namespace

std::span<const InquireRow> inquireRows() noexcept { return kInquireRows; }

const InquireRow* findInquireRow(int32_t code) noexcept { return findRowByCode<InquireRow>(kInquireRows, code); }

// IMdigInquire after the context check, on the application's thread: the
// digitizer check, then -7 for a null result and for a type without a row
// (nothing is read or written then), then the row's answer. Returns the
// read's status, 0 for the digitizer's own fields, -6 for a camera text the
// system does not know.
int32_t AppContext::inquire(int32_t digitizerId, int32_t inquireType, void* result) noexcept {
  const int32_t check = checkDigitizer(digitizerId);
  if (check != status::kOk) return check;
  if (result == nullptr) return status::kInvalidArgument;
  const InquireRow* row = findInquireRow(inquireType);
  if (row == nullptr) return status::kInvalidArgument;

  const DigitizerSlot& slot = digitizers[digitizerId];
  if (row->source == InquireSource::TextFeature) return answerText(*this, *row, slot, result);
  if (row->answer == InquireAnswer::AsRead) return answerAsRead(*this, *row, slot, result);
  return answerTranslated(*this, *row, slot, result);
}

}  // namespace vortane
