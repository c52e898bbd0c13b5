/*
 * Answers feature reads and writes as one camera would and decides which triggers count. The
 * feature table supplies a feature's kind and default, and values_ holds its current state at the
 * same index. write honours the access answer, while setText and setInteger skip it. Writing a
 * command runs execute, which starts or stops acquisition or offers a software trigger;
 * acceptTrigger then compares that with what the trigger features currently ask for. integerSlot
 * keeps a separate balance value per selected colour.
 */
#include "camera_model.h"

#include <cstring>

#include "sim_status.h"
#include "text_copy.h"

namespace transport_sim {
namespace {

// Data-type codes a read reports.
constexpr int32_t kTypeString = 1;
constexpr int32_t kTypeInteger = 6;

// Without a zero byte, find gives npos and the view spans the whole text. It points into `bytes`,
// so it must not outlive a change to that text.
std::string_view upToZero(const std::string& bytes) {
  const size_t end = bytes.find('\0');
  return std::string_view(bytes).substr(0, end);
}

int32_t writeInt32(int32_t number, void* value, uint32_t* size) {
  // `size` comes in as the buffer's capacity and goes out as the size needed, 4, also on refusal,
  // so the caller can retry.
  if (*size < sizeof(int32_t)) {
    *size = sizeof(int32_t);
    return kBufferTooSmall;
  }
  std::memcpy(value, &number, sizeof number);
  *size = sizeof(int32_t);
  return kOk;
}

}  // namespace

CameraModel::CameraModel(const CameraConfig& config, int32_t cameraIndex)
    : index(cameraIndex),
      deviceId(config.deviceId.value_or("SIMCAM-" + std::to_string(cameraIndex))),
      framesPerSecond(config.framesPerSecond) {
  // Order matters: table defaults come first, then the named fields, then the maps, so a map entry
  // for the width feature overrides config.width. Texts precede integers because a balance value
  // is filed under the selector colour set by then.
  for (int i = 0; i < kFeatureCount; ++i) {
    values_[i].integer = kFeatures[i].defaultInteger;
    values_[i].text = std::string(kFeatures[i].defaultText);
  }
  values_[featureIndex(feature::kText0A4)].text = "SN" + std::to_string(100000 + cameraIndex);
  values_[featureIndex(feature::kPixelFormat)].text = config.pixelFormat;
  values_[featureIndex(feature::kWidth)].integer = config.width;
  values_[featureIndex(feature::kHeight)].integer = config.height;
  if (config.model) values_[featureIndex(feature::kModelName)].text = *config.model;
  for (const auto& [id, bytes] : config.texts) setText(id, bytes);
  for (const auto& [id, number] : config.integers) setInteger(id, number);
  for (const auto& [id, answer] : config.access) setAccess(id, answer);
}

int32_t& CameraModel::integerSlot(int featureAt) {
  if (kFeatures[featureAt].id != feature::kBalanceValue) return values_[featureAt].integer;
  const std::string_view colour = textValue(feature::kBalanceSelector);
  auto found = balance_.find(colour);
  if (found == balance_.end()) {
    // A colour not used before gets its own entry, starting at the table default. A value stored
    // under "Red" therefore stays put when the selector changes to "Blue".
    found = balance_.emplace(std::string(colour), kFeatures[featureAt].defaultInteger).first;
  }
  return found->second;
}

const int32_t& CameraModel::integerSlot(int featureAt) const {
  if (kFeatures[featureAt].id != feature::kBalanceValue) return values_[featureAt].integer;
  const auto found = balance_.find(textValue(feature::kBalanceSelector));
  // A const read cannot add an entry, so an unseen colour answers the table default, the same
  // value the other overload would start from.
  return found == balance_.end() ? kFeatures[featureAt].defaultInteger : found->second;
}

int32_t CameraModel::read(uint32_t id, int32_t kind, int32_t* dataType, void* value, uint32_t* size) const {
  const int at = featureIndex(id);
  if (at < 0) return kInvalidId;
  if (size == nullptr) return kInvalidParameter;
  const FeatureKind featureKind = kFeatures[at].kind;
  // The access query comes before the kind test, so it also works for commands, which cannot be
  // read otherwise.
  if (kind == kKindAccess) {
    if (value == nullptr) return kInvalidParameter;
    return writeInt32(values_[at].access, value, size);
  }
  if (kind != static_cast<int32_t>(featureKind) || featureKind == FeatureKind::Command) return kInvalidParameter;
  if (featureKind == FeatureKind::Integer) {
    if (value == nullptr) return kInvalidParameter;
    if (dataType) *dataType = kTypeInteger;
    return writeInt32(integerSlot(at), value, size);
  }
  if (dataType) *dataType = kTypeString;
  copyTextOut(values_[at].text, static_cast<char*>(value), size);
  return kOk;
}

int32_t CameraModel::write(uint32_t id, int32_t kind, const void* value, uint32_t size) {
  const int at = featureIndex(id);
  if (at < 0) return kInvalidId;
  const FeatureKind featureKind = kFeatures[at].kind;
  if (kind != static_cast<int32_t>(featureKind)) return kInvalidParameter;
  if (value == nullptr && size > 0) return kInvalidParameter;
  if (!accessIsWritable(values_[at].access)) return kAccessDenied;
  if (featureKind == FeatureKind::String) {
    values_[at].text.assign(static_cast<const char*>(value), size);
    return kOk;
  }
  if (size < sizeof(int32_t)) return kBufferTooSmall;
  int32_t number;
  // Copying bytes avoids assuming that the caller's pointer is aligned for an int32; bytes beyond
  // the first 4 are ignored.
  std::memcpy(&number, value, sizeof number);
  if (featureKind == FeatureKind::Command) return execute(id, number);
  integerSlot(at) = number;
  return kOk;
}

// Commands. The acquisition command takes 1 (start) or 0 (stop); the
// software trigger counts when the camera waits for one; the level and user
// set commands are accepted (the call log shows them).
int32_t CameraModel::execute(uint32_t id, int32_t argument) {
  if (id == feature::kAcquisitionCommand) {
    if (argument != 0 && argument != 1) return kInvalidParameter;
    acquisitionCommand = argument == 1;
  } else if (id == feature::kSoftwareTrigger) {
    acceptTrigger(FrameTrigger::Software);
  }
  return kOk;
}

void CameraModel::fireLine() { acceptTrigger(FrameTrigger::Line); }

// A trigger counts only while the camera acquires and waits for that kind.
void CameraModel::acceptTrigger(FrameTrigger kind) {
  // A trigger that does not qualify is dropped, not saved for later.
  if (acquisitionCommand && connected && !framesStopped && trigger() == kind) ++triggers;
}

FrameTrigger CameraModel::trigger() const {
  if (values_[featureIndex(feature::kTriggerMode)].integer == 0) return FrameTrigger::FreeRun;
  const std::string_view source = textValue(feature::kTriggerSource);
  if (source == "Software") return FrameTrigger::Software;
  if (source == "Line1" || source == "TransferEnd") return FrameTrigger::Line;
  // With triggering on and another source text, neither software triggers nor line pulses count,
  // since acceptTrigger is called with Software or Line.
  return FrameTrigger::None;
}

std::string_view CameraModel::textValue(uint32_t id) const {
  const int at = featureIndex(id);
  return at >= 0 ? upToZero(values_[at].text) : std::string_view();
}

bool CameraModel::setText(uint32_t id, std::string bytes) {
  const int at = featureIndex(id);
  if (at < 0 || kFeatures[at].kind != FeatureKind::String) return false;
  values_[at].text = std::move(bytes);
  return true;
}

const std::string* CameraModel::text(uint32_t id) const {
  const int at = featureIndex(id);
  if (at < 0 || kFeatures[at].kind != FeatureKind::String) return nullptr;
  return &values_[at].text;
}

bool CameraModel::setInteger(uint32_t id, int32_t number) {
  const int at = featureIndex(id);
  if (at < 0 || kFeatures[at].kind != FeatureKind::Integer) return false;
  // For the balance value this changes the entry of the colour selected now.
  integerSlot(at) = number;
  return true;
}

bool CameraModel::integer(uint32_t id, int32_t& number) const {
  const int at = featureIndex(id);
  if (at < 0 || kFeatures[at].kind != FeatureKind::Integer) return false;
  number = integerSlot(at);
  return true;
}

bool CameraModel::setAccess(uint32_t id, int32_t access) {
  const int at = featureIndex(id);
  if (at < 0) return false;
  values_[at].access = access;
  return true;
}

}  // namespace transport_sim
