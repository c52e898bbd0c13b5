/*
 * Owns the library's digitizers and turns their status codes into errors. allocate() returns the
 * status and leaves the decision to its caller; open() builds on it and throws with the reason
 * spelled out. An id belongs to one Digitizer at a time: a move leaves kNone behind, and release()
 * frees only what is not kNone. In the same way tryInquire() and inquireText() return the status,
 * while control() and inquire() throw on a negative one.
 */
#include "digitizer.h"

#include <cstring>
#include <utility>

#include "image_kinds.h"
#include "stand_in_exports.h"
#include "status_words.h"
#include "tool_error.h"
#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

// Text inquiries write at most this many bytes, terminator included.
constexpr size_t kTextCapacity = 100;

// The camera's pixel-format feature, as the transport layer holds it.
constexpr uint32_t kPixelFormatFeature = 0x120;

// The camera's pixel format when the library refused it; empty when the
// format is one it takes (the refusal is the model's) or cannot be read.
std::string refusedPixelFormat(int32_t number) {
  const auto cameraText = standInExports().cameraText;
  char format[64] = {};
  // Without the export, or when the read fails, the format is unknown and openFailureWords() falls
  // back to the plain status words.
  if (cameraText == nullptr || cameraText(number, kPixelFormatFeature, format, sizeof format) < 0) return {};
  return isTakenPixelFormat(format) ? std::string() : std::string(format);
}

}  // namespace

std::string openFailureWords(int32_t number, int32_t status) {
  if (status == VT_STATUS_UNSUPPORTED) {
    const std::string format = refusedPixelFormat(number);
    if (!format.empty()) {
      return "unsupported pixel format " + format + ": the library takes " + std::string(kTakenPixelFormats) +
             " (status " + std::to_string(status) + ")";
    }
  }
  return statusWordsWithCode(status);
}

LibraryContext::~LibraryContext() { IMappFreeDefault(0, 0, 0, 0, 0); }

int32_t Digitizer::allocate(int32_t systemId, int32_t number, std::optional<Digitizer>& out) {
  int32_t id = kNone;
  const int32_t status = IMdigAlloc(systemId, number, 0, 0, &id);
  if (status >= 0) out.emplace(Digitizer(id));
  return status;
}

Digitizer Digitizer::open(int32_t systemId, int32_t number) {
  std::optional<Digitizer> digitizer;
  const int32_t status = allocate(systemId, number, digitizer);
  if (status < 0) {
    throw ToolError(kExitFailure, "cannot open camera " + std::to_string(number) + ": " + openFailureWords(number, status));
  }
  // Not empty here, since a negative status has thrown and allocate() fills it otherwise; the move
  // hands over the id, so the local object frees nothing.
  return std::move(*digitizer);
}

Digitizer::Digitizer(Digitizer&& other) noexcept : id_(other.id_.exchange(kNone)) {}

Digitizer::~Digitizer() { release(); }

void Digitizer::release() {
  // Exchanging first makes a second call, such as the destructor after an explicit release(), find
  // kNone and free nothing.
  if (const int32_t id = id_.exchange(kNone); id != kNone) IMdigFree(id);
}

void Digitizer::control(int32_t controlType, double value, std::string_view what) const {
  const int32_t status = IMdigControl(id(), controlType, value);
  if (status < 0) throw statusError("cannot set " + std::string(what), status);
}

int32_t Digitizer::inquire(int32_t inquireType, std::string_view what) const {
  int32_t value = 0;
  const int32_t status = tryInquire(inquireType, value);
  if (status < 0) throw statusError("cannot read " + std::string(what), status);
  return value;
}

int32_t Digitizer::tryInquire(int32_t inquireType, int32_t& value) const {
  return IMdigInquire(id(), inquireType, &value);
}

int32_t Digitizer::inquireText(int32_t inquireType, std::string& text) const {
  char buffer[kTextCapacity] = {};
  const int32_t status = IMdigInquire(id(), inquireType, buffer);
  // strnlen() keeps within the buffer should the text fill all 100 bytes without a terminator.
  if (status >= 0) text.assign(buffer, strnlen(buffer, sizeof buffer));
  return status;
}

}  // namespace vortane_grab
