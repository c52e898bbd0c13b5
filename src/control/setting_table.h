// The settings of IMdigControl and IMdigInquire: one row per type, saying
// which of the two calls it serves, where the setting lives, which values a
// control accepts and how an inquire answers. The control and the inquire
// dispatcher (control_dispatch.cpp, inquire_dispatch.cpp) apply the rows.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "digitizer/digitizer_slot.h"
#include "control/control_value.h"
#include "features/feature_ids.h"

namespace vortane {

// Which calls a row serves (flags of SettingRow::serves).
inline constexpr uint8_t kServesControl = 1;
inline constexpr uint8_t kServesInquire = 2;
inline constexpr uint8_t kServesBoth = kServesControl | kServesInquire;

// Where a setting lives: what a control changes and where an inquire reads.
// Camera accessors go to the digitizer's camera.
enum class SettingPlace : uint8_t {
  SlotField,         // the row's DigitizerSlot field and nothing else
  ImageKind,         // the digitizer's image kind
  TriggerPacing,     // softwareTriggerPacing, as the flag 1 or 0
  IntegerFeature,    // the integer accessors of `feature`
  EnumFeature,       // the enumeration accessors of `feature`, with the index
  TextFeature,       // the text getter of `feature`: a string of at most 100 bytes
  Command,           // executes `feature` with the argument
  // The restarting write of `feature` (one the feature table marks
  // Restarting), with the value or the enumeration index. Read back as the
  // enumeration `feature` where the camera reports it, else as the `field`
  // a control stored.
  RestartingFeature,
  RedBalance,        // balance accessors
  BlueBalance,
  GrabTimeout,       // frame-handoff settings: milliseconds as uint32, or the flag
  MinFrameDelay,
  IgnoreFrameDelay,
  Halt,              // halts the continuous grab
};

// Which control integers a row accepts and what it passes on.
enum class ControlValues : uint8_t {
  Any,     // every value, passed on as it is
  Listed,  // only the codes of `codes`, each passed on as its camera value
  Unused,  // every value; the row passes kUnusedValueArgument
};

// How the value an inquire reads becomes its answer.
enum class InquireAnswer : uint8_t {
  AsRead,         // read straight into the caller's variable
  Listed,         // the code of the value in `codes`; nothing for a value not listed
  OnWhenNonZero,  // VT_ON for a value other than 0, VT_OFF for 0
};

// What rows that take no value pass: the argument of their commands.
inline constexpr int32_t kUnusedValueArgument = 1;

// Bytes of a text answer, terminator included.
inline constexpr uint32_t kInquireTextSize = 100;

struct SettingRow {
  int32_t code;
  uint8_t serves;
  SettingPlace place;
  ControlValues values;
  InquireAnswer answer;
  CodeMap codes;      // for ControlValues::Listed and InquireAnswer::Listed
  FeatureId feature;  // for the camera features, commands and restarting enumerations
  // SlotField: the field itself. Otherwise the field a control sets to the
  // control integer after the place's action, whatever its result; null: none.
  std::atomic<int32_t> DigitizerSlot::* field;

  [[nodiscard]] constexpr bool servesControl() const noexcept { return (serves & kServesControl) != 0; }
  [[nodiscard]] constexpr bool servesInquire() const noexcept { return (serves & kServesInquire) != 0; }
};

// Every control and inquire type, sorted by code.
std::span<const SettingRow> settingRows() noexcept;
// The row of a type; null for a type that is neither.
const SettingRow* findSettingRow(int32_t code) noexcept;

}  // namespace vortane
