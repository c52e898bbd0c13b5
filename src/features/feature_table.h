// The camera features the system uses: one row per feature with its name,
// kind, uses, the data-type code it is written with, the accessors that
// reach it and, for enumerated features, its texts by enumeration index with
// the value codes that stand for them. The accessors take every encoding from
// here, and the control and inquire dispatch every value code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "features/feature_ids.h"
#include "vortane/vortane.h"

namespace vortane {

// What the system does with a feature (flags of FeatureRow::use).
inline constexpr uint8_t kUseRead = 1;     // R: read
inline constexpr uint8_t kUseWrite = 2;    // W: written
inline constexpr uint8_t kUseExecute = 4;  // X: executed
inline constexpr uint8_t kUseQuery = 8;    // Q: access-queried at open

// Which accessors reach a feature.
enum class FeatureAccess : uint8_t {
  Generic,      // the generic accessor of its kind
  Restarting,   // written only by the restarting write, setRestartingFeature; read generically
  PixelFormat,  // only getPixelFormat and setPixelFormat
  Balance,      // only inside the balance accessors
  CameraLayer,  // only by the camera layer itself (the acquisition command)
};

// One text of an enumerated feature, the index the accessors give it, and
// the value code of the interface that stands for it: IMdigControl takes the
// code and IMdigInquire answers it. Texts that no control sets carry code 0.
struct EnumText {
  int32_t index;
  std::string_view text;
  int32_t code = 0;
};

struct FeatureRow {
  FeatureId id;
  std::string_view name;
  FeatureKind kind;
  uint8_t use;
  int32_t writeType;  // data-type code of a write; 0 for a feature never written
  FeatureAccess access;
  std::span<const EnumText> texts;  // in index order; empty unless enumerated
};

// Enumeration texts travel in a zero-filled buffer of this size.
inline constexpr uint32_t kEnumTextCapacity = 32;

namespace feature_texts {
inline constexpr EnumText kTestImage[] = {{0, "Off", 0}, {1, "GreyHorizontalRamp", VT_ON}};
inline constexpr EnumText kTriggerSource[] = {{0, "Line1", VT_VALUE_TRIGGER_LINE1},
                                              {1, "TransferEnd", VT_VALUE_TRIGGER_TRANSFER_END},
                                              {2, "Software", VT_VALUE_TRIGGER_SOFTWARE}};
inline constexpr EnumText kTriggerCondition[] = {{0, "LevelLow", VT_VALUE_LEVEL_LOW},
                                                 {1, "LevelHigh", VT_VALUE_LEVEL_HIGH},
                                                 {2, "RisingEdge", VT_VALUE_RISING_EDGE},
                                                 {3, "FallingEdge", VT_VALUE_FALLING_EDGE}};
inline constexpr EnumText kExposureMode[] = {
    {0, "Off", 0}, {1, "Timed", VT_VALUE_EXPOSURE_TIMED}, {2, "ExposureWidth", VT_VALUE_EXPOSURE_WIDTH}};
inline constexpr EnumText kStrobeSource[] = {{0, "StrobeOut", VT_VALUE_STROBE_OUT},
                                             {1, "StrobeSoftware", VT_VALUE_STROBE_SOFTWARE}};
// The strobe polarity's texts; the level command takes their indices as its
// argument.
inline constexpr EnumText kLevel[] = {{0, "LevelLow", VT_VALUE_LEVEL_LOW}, {1, "LevelHigh", VT_VALUE_LEVEL_HIGH}};
inline constexpr EnumText kBalanceAuto[] = {
    {0, "Off", 0}, {1, "Once", VT_VALUE_BALANCE_ONCE}, {2, "Continuous", VT_VALUE_BALANCE_CONTINUOUS}};
// Indexed by BalanceColor; selected by the balance accessors, not by a code.
inline constexpr EnumText kBalanceSelector[] = {{0, "Red"}, {1, "Blue"}};
inline constexpr EnumText kColorInterpolation[] = {{0, "Interpolation3x3", VT_VALUE_INTERPOLATION_3X3},
                                                   {1, "Interpolation4x4", VT_VALUE_INTERPOLATION_4X4},
                                                   {2, "Interpolation5x5", VT_VALUE_INTERPOLATION_5X5}};
// The only entry; there is no index 0.
inline constexpr EnumText kUserSetSelector[] = {{1, "UserSet1", VT_VALUE_USER_SET1}};
inline constexpr EnumText kDefaultUserSet[] = {{0, "Default", VT_DEFAULT}, {1, "UserSet1", VT_VALUE_USER_SET1}};
inline constexpr EnumText kLineSelector[] = {{0, "Line2", VT_VALUE_LINE2}, {1, "Line3", VT_VALUE_LINE3}};
inline constexpr EnumText kLineDirection[] = {{0, "Input", VT_VALUE_INPUT}, {1, "Output", VT_VALUE_OUTPUT}};
// The two user outputs share their texts but not their codes.
inline constexpr EnumText kUserOutput428[] = {{0, "UserOutput0", VT_VALUE_OUTPUT_428_0},
                                              {1, "UserOutput1", VT_VALUE_OUTPUT_428_1}};
inline constexpr EnumText kUserOutput42C[] = {{0, "UserOutput0", VT_VALUE_OUTPUT_42C_0},
                                              {1, "UserOutput1", VT_VALUE_OUTPUT_42C_1}};
}  // namespace feature_texts

namespace feature_table_detail {
inline constexpr uint8_t R = kUseRead;
inline constexpr uint8_t W = kUseWrite;
inline constexpr uint8_t X = kUseExecute;
inline constexpr uint8_t Q = kUseQuery;
inline constexpr FeatureKind kInt = FeatureKind::Integer;
inline constexpr FeatureKind kStr = FeatureKind::String;
inline constexpr FeatureKind kCmd = FeatureKind::Command;
inline constexpr FeatureAccess kGeneric = FeatureAccess::Generic;

// Sorted by identifier.
inline constexpr FeatureRow kRows[] = {
#define VT_ROW(id, kind, use, type, access, texts) \
  { FeatureId::id, "Feature" #id, kind, use, type, access, texts }
    // clang-format off
    VT_ROW(Setting000,         kInt, R | W,     6, kGeneric, {}),
    VT_ROW(Text004,            kStr, R,         0, kGeneric, {}),
    VT_ROW(ModelName,          kStr, R,         0, kGeneric, {}),
    VT_ROW(Text084,            kStr, R,         0, kGeneric, {}),
    VT_ROW(Text0A4,            kStr, R,         0, kGeneric, {}),
    VT_ROW(Text0C4,            kStr, R,         0, kGeneric, {}),
    VT_ROW(Width,              kInt, R,         0, kGeneric, {}),
    VT_ROW(Height,             kInt, R,         0, kGeneric, {}),
    VT_ROW(Setting110,         kInt, R | W,     6, kGeneric, {}),
    VT_ROW(Setting114,         kInt, R | W,     6, kGeneric, {}),
    VT_ROW(Flag118,            kInt, W | Q,     6, kGeneric, {}),
    VT_ROW(Flag11C,            kInt, R | W | Q, 6, kGeneric, {}),
    VT_ROW(PixelFormat,        kStr, R | W,     1, FeatureAccess::PixelFormat, {}),
    VT_ROW(TestImage,          kStr, R | W,     1, kGeneric, feature_texts::kTestImage),
    VT_ROW(Setting128,         kInt, R | W | Q, 6, kGeneric, {}),
    VT_ROW(AcquisitionCommand, kCmd, X,         5, FeatureAccess::CameraLayer, {}),
    VT_ROW(SoftwareTrigger,    kCmd, X,         5, kGeneric, {}),
    VT_ROW(TriggerMode,        kInt, W,         5, FeatureAccess::Restarting, {}),
    VT_ROW(TriggerSource,      kStr, R | W,     1, FeatureAccess::Restarting, feature_texts::kTriggerSource),
    VT_ROW(TriggerCondition,   kStr, R | W,     1, FeatureAccess::Restarting, feature_texts::kTriggerCondition),
    VT_ROW(Setting210,         kInt, R | W,     6, kGeneric, {}),
    VT_ROW(ExposureMode,       kStr, R | W,     1, kGeneric, feature_texts::kExposureMode),
    VT_ROW(StrobeSource,       kStr, R | W,     1, kGeneric, feature_texts::kStrobeSource),
    VT_ROW(StrobePolarity,     kStr, R | W,     1, kGeneric, feature_texts::kLevel),
    VT_ROW(Setting260,         kInt, R | W,     6, kGeneric, {}),
    VT_ROW(Setting264,         kInt, R | W,     6, kGeneric, {}),
    VT_ROW(LevelCommand,       kCmd, X,         5, kGeneric, {}),
    VT_ROW(Setting300,         kInt, R | W,     6, kGeneric, {}),
    VT_ROW(Setting304,         kInt, R | W,     6, kGeneric, {}),
    VT_ROW(Setting30C,         kInt, R | W,     6, kGeneric, {}),
    VT_ROW(BalanceAuto,        kStr, R | W,     1, kGeneric, feature_texts::kBalanceAuto),
    VT_ROW(BalanceSelector,    kStr, W,         1, FeatureAccess::Balance, feature_texts::kBalanceSelector),
    VT_ROW(BalanceValue,       kInt, R | W,     6, FeatureAccess::Balance, {}),
    VT_ROW(Setting338,         kInt, R | W,     6, kGeneric, {}),
    VT_ROW(ColorInterpolation, kStr, R | W,     1, kGeneric, feature_texts::kColorInterpolation),
    VT_ROW(UserSetSelector,    kStr, R | W,     1, kGeneric, feature_texts::kUserSetSelector),
    VT_ROW(UserSetCommand404,  kCmd, X,         5, kGeneric, {}),
    VT_ROW(UserSetCommand408,  kCmd, X,         5, kGeneric, {}),
    VT_ROW(DefaultUserSet,     kStr, R | W,     1, kGeneric, feature_texts::kDefaultUserSet),
    VT_ROW(Setting410,         kInt, R | W,     6, kGeneric, {}),
    VT_ROW(LineSelector,       kStr, R | W,     1, kGeneric, feature_texts::kLineSelector),
    VT_ROW(LineDirection,      kStr, R | W,     1, kGeneric, feature_texts::kLineDirection),
    VT_ROW(Reading420,         kInt, R,         0, kGeneric, {}),
    VT_ROW(Reading424,         kInt, R,         0, kGeneric, {}),
    VT_ROW(UserOutput428,      kStr, R | W,     1, kGeneric, feature_texts::kUserOutput428),
    VT_ROW(UserOutput42C,      kStr, R | W,     1, kGeneric, feature_texts::kUserOutput42C),
    VT_ROW(Setting430,         kInt, R | W,     6, kGeneric, {}),
    VT_ROW(Setting434,         kInt, R | W,     6, kGeneric, {}),
// clang-format on
#undef VT_ROW
};

constexpr bool identifiersAscend() {
  for (size_t i = 1; i < std::size(kRows); ++i) {
    if (kRows[i - 1].id >= kRows[i].id) return false;
  }
  return true;
}

constexpr bool textsFitTheirBuffer() {
  for (const FeatureRow& row : kRows) {
    for (const EnumText& entry : row.texts) {
      if (entry.text.empty() || entry.text.size() > kEnumTextCapacity) return false;
    }
  }
  return true;
}

// Each text of a feature has a value code of its own, so that the codes
// translate both ways; the balance selector's texts have none.
constexpr bool codesAreDistinct() {
  for (const FeatureRow& row : kRows) {
    if (row.access == FeatureAccess::Balance) continue;
    for (size_t i = 0; i < row.texts.size(); ++i) {
      for (size_t j = i + 1; j < row.texts.size(); ++j) {
        if (row.texts[i].code == row.texts[j].code) return false;
      }
    }
  }
  return true;
}

// Strings are written with code 1, commands with 5, integers with 6 except
// the trigger mode (5); features never written carry 0.
constexpr bool writeTypesFollowKinds() {
  for (const FeatureRow& row : kRows) {
    int32_t expected = 0;
    if ((row.use & (kUseWrite | kUseExecute)) != 0) {
      expected = row.kind == kStr ? 1 : row.kind == kCmd || row.id == FeatureId::TriggerMode ? 5 : 6;
    }
    if (row.writeType != expected) return false;
  }
  return true;
}
}  // namespace feature_table_detail

inline constexpr std::span<const FeatureRow> kFeatureTable = feature_table_detail::kRows;

// Ascending identifiers: each feature has one row.
static_assert(feature_table_detail::identifiersAscend());
static_assert(feature_table_detail::textsFitTheirBuffer());
static_assert(feature_table_detail::codesAreDistinct());
static_assert(feature_table_detail::writeTypesFollowKinds());

// The row of a feature, or null for an identifier outside the table.
constexpr const FeatureRow* findFeature(FeatureId id) noexcept {
  for (const FeatureRow& row : kFeatureTable) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

// The entry of an enumeration index, or null for an index the feature does
// not list.
constexpr const EnumText* findEnumIndex(const FeatureRow& row, int32_t index) noexcept {
  for (const EnumText& entry : row.texts) {
    if (entry.index == index) return &entry;
  }
  return nullptr;
}

// The text of an enumeration index, or an empty text for an index the
// feature does not list.
constexpr std::string_view enumTextOf(const FeatureRow& row, int32_t index) noexcept {
  const EnumText* entry = findEnumIndex(row, index);
  return entry != nullptr ? entry->text : std::string_view();
}

// The entry whose text equals `text` exactly (same length, same bytes), or
// null: an unknown text is never taken for any index.
constexpr const EnumText* findEnumText(const FeatureRow& row, std::string_view text) noexcept {
  for (const EnumText& entry : row.texts) {
    if (entry.text == text) return &entry;
  }
  return nullptr;
}

}  // namespace vortane
