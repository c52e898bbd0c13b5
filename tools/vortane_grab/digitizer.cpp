#include "digitizer.h"

#include <cstring>
#include <utility>

#include "tool_error.h"
#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

// Text inquiries write at most this many bytes, terminator included.
constexpr size_t kTextCapacity = 100;

}  // namespace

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
  if (status < 0) throw statusError("cannot open camera " + std::to_string(number), status);
  return std::move(*digitizer);
}

Digitizer::Digitizer(Digitizer&& other) noexcept : id_(std::exchange(other.id_, kNone)) {}

Digitizer::~Digitizer() {
  if (id_ != kNone) IMdigFree(id_);
}

void Digitizer::control(int32_t controlType, double value, std::string_view what) const {
  const int32_t status = IMdigControl(id_, controlType, value);
  if (status < 0) throw statusError("cannot set " + std::string(what), status);
}

int32_t Digitizer::inquire(int32_t inquireType, std::string_view what) const {
  int32_t value = 0;
  const int32_t status = tryInquire(inquireType, value);
  if (status < 0) throw statusError("cannot read " + std::string(what), status);
  return value;
}

int32_t Digitizer::tryInquire(int32_t inquireType, int32_t& value) const {
  return IMdigInquire(id_, inquireType, &value);
}

int32_t Digitizer::inquireText(int32_t inquireType, std::string& text) const {
  char buffer[kTextCapacity] = {};
  const int32_t status = IMdigInquire(id_, inquireType, buffer);
  if (status >= 0) text.assign(buffer, strnlen(buffer, sizeof buffer));
  return status;
}

}  // namespace vortane_grab
