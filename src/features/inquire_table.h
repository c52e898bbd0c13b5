// The inquire types of IMdigInquire: one row per type, saying where the
// answer comes from and how it is translated. AppContext::inquire
// (inquire_table.cpp) is the one dispatcher that applies them.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "digitizer/digitizer_slot.h"
#include "features/control_value.h"
#include "features/feature_ids.h"

namespace vortane {

// Where an inquire row reads its value. Camera reads go to the digitizer's
// camera.
enum class InquireSource : uint8_t {
  SlotSetting,       // the row's DigitizerSlot field
  ImageKind,         // the digitizer's image kind
  TriggerPacing,     // softwareTriggerPacing, as 1 or 0
  IntegerFeature,    // integer getter of `feature`
  EnumFeature,       // enumeration getter of `feature`: the index
  RedBalance,        // balance getters
  BlueBalance,
  GrabTimeout,       // frame-handoff settings
  MinFrameDelay,
  IgnoreFrameDelay,
  TextFeature,       // text getter of `feature`: a string of at most 100 bytes
};

// How the value read becomes the answer.
enum class InquireAnswer : uint8_t {
  AsRead,         // read straight into the caller's variable
  Listed,         // the code of the value in `codes`; nothing for a value not listed
  OnWhenNonZero,  // VT_ON for a value other than 0, VT_OFF for 0
};

struct InquireRow {
  int32_t code;
  InquireSource source;
  InquireAnswer answer;
  CodeMap codes;                                 // for InquireAnswer::Listed
  FeatureId feature;                             // for feature sources
  std::atomic<int32_t> DigitizerSlot::* field;  // for InquireSource::SlotSetting
};

// Bytes of a text answer, terminator included.
inline constexpr uint32_t kInquireTextSize = 100;

// Every inquire type, sorted by code.
std::span<const InquireRow> inquireRows() noexcept;
// The row of an inquire type; null for a type that is not an inquire type.
const InquireRow* findInquireRow(int32_t code) noexcept;

}  // namespace vortane
