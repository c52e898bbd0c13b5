// The control types of IMdigControl: one row per type, saying what the type
// changes and which values it accepts. AppContext::control (control_table.cpp)
// is the one dispatcher that applies them.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "digitizer/digitizer_slot.h"
#include "features/control_value.h"
#include "features/feature_ids.h"

namespace vortane {

// What a control row changes. Camera writes go to the digitizer's camera.
enum class ControlTarget : uint8_t {
  SlotSetting,       // only the row's DigitizerSlot field
  TriggerPacing,     // softwareTriggerPacing, from the flag 1 or 0
  IntegerFeature,    // integer setter of `feature`
  EnumFeature,       // enumeration setter of `feature`, with the index
  Command,           // executes `feature` with the argument
  TriggerSource,     // restarting setters, with the index or the mode
  TriggerMode,
  TriggerCondition,
  RedBalance,        // balance setters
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

// What rows that take no value pass: the argument of their commands.
inline constexpr int32_t kUnusedValueArgument = 1;

struct ControlRow {
  int32_t code;
  ControlTarget target;
  ControlValues values;
  CodeMap codes;                                 // for ControlValues::Listed
  FeatureId feature;                             // for feature and command targets
  std::atomic<int32_t> DigitizerSlot::* field;  // set to the control integer after the target's
                                                 // action, whatever its result; null: none
};

// Every control type, sorted by code.
std::span<const ControlRow> controlRows() noexcept;
// The row of a control type; null for a type that is not a control type.
const ControlRow* findControlRow(int32_t code) noexcept;

}  // namespace vortane
