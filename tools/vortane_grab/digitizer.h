// A camera as a VORTANE digitizer, released when the object goes; and the
// library context that the first allocation creates, released at the end.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vortane_grab {

// Releases the library's process-wide context, with every digitizer still
// allocated and the transport layer, when the tool ends. Declare it before
// any Digitizer.
class LibraryContext {
 public:
  LibraryContext() = default;
  ~LibraryContext();
  LibraryContext(const LibraryContext&) = delete;
  LibraryContext& operator=(const LibraryContext&) = delete;
};

// Why digitizer `number` cannot be opened, in words with the status: names
// the camera's pixel format when the library refuses it and the stand-in
// transport layer tells which it is.
std::string openFailureWords(int32_t number, int32_t status);

class Digitizer {
 public:
  // Allocates digitizer `number` (the camera's place in the transport
  // layer's device list) on the imaging system; the library's status, and
  // the digitizer in `out` when it is not negative.
  static int32_t allocate(int32_t systemId, int32_t number, std::optional<Digitizer>& out);
  // The same, throwing "cannot open camera N: ..." on failure.
  static Digitizer open(int32_t systemId, int32_t number);

  Digitizer(Digitizer&& other) noexcept;
  Digitizer& operator=(Digitizer&&) = delete;
  ~Digitizer();

  int32_t id() const { return id_.load(); }
  // Whether the digitizer is still allocated: release() or a move ends it.
  bool held() const { return id_.load() != kNone; }
  // Releases the digitizer now, once, whichever thread calls it first. That
  // ends at once a grab waiting for a frame on it on another thread: an
  // IMdigGrab answers -8, a continuous grab's pass ends without a frame (and
  // so does an IMdigHalt waiting for it), and a later call answers -10000.
  void release();

  // Sets a control; throws "cannot set <what>: ..." when the library refuses.
  void control(int32_t controlType, double value, std::string_view what) const;
  // An integer inquiry; throws "cannot read <what>: ..." on failure.
  int32_t inquire(int32_t inquireType, std::string_view what) const;
  // A text inquiry; the library's status, and the text when not negative.
  int32_t inquireText(int32_t inquireType, std::string& text) const;
  // An integer inquiry; the library's status, and the value when not negative.
  int32_t tryInquire(int32_t inquireType, int32_t& value) const;

 private:
  explicit Digitizer(int32_t id) : id_(id) {}

  static constexpr int32_t kNone = -1;
  // Read by the owner's thread, released by it or by the tool's interrupt
  // thread (release_on_interrupt.h).
  std::atomic<int32_t> id_{kNone};
};

}  // namespace vortane_grab
