// The tool's interrupt thread beside a grab. The first Ctrl-C only raises a
// flag (interrupt.h); this thread sees it within kWatchPeriod, reads the
// stream report that the summary gives while the digitizer is still there,
// and releases the digitizer. The release ends at once whatever the main
// thread waits for in the library, whatever the grab time-out: an IMdigGrab
// answers -8 and a later call -10000, and a continuous grab's pass ends
// without a frame, and with it an IMdigHalt that waits for the pass. The
// grab's buffer keeps the last frame put, so the main thread then saves it
// and prints the summary. The main thread never releases the digitizer
// while this thread runs (finish() joins it first).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "digitizer.h"
#include "stream_report.h"

namespace vortane_grab {

class ReleaseOnInterrupt {
 public:
  static constexpr auto kWatchPeriod = std::chrono::milliseconds(10);

  // Starts the thread. Until Ctrl-C or finish(), it calls `tick` (if any)
  // every kWatchPeriod: the progress line of a grab whose main thread waits
  // in IMdigGrab.
  ReleaseOnInterrupt(Digitizer& digitizer, const StreamWatch& stream, std::function<void()> tick = {});
  ~ReleaseOnInterrupt() { finish(); }
  ReleaseOnInterrupt(const ReleaseOnInterrupt&) = delete;
  ReleaseOnInterrupt& operator=(const ReleaseOnInterrupt&) = delete;

  // Ends the thread and waits for it; the stream report read before the
  // release when Ctrl-C released the digitizer, else nullopt.
  std::optional<StreamReport> finish();

 private:
  // The interrupt thread's entry: ticks until Ctrl-C, then reads the report
  // and releases the digitizer; or ends at finish().
  void run() noexcept;
  // Waits up to `period` for finish(); whether it came.
  bool finishing(std::chrono::milliseconds period);

  Digitizer& digitizer_;
  const StreamWatch& stream_;
  std::function<void()> tick_;  // called on the interrupt thread only
  std::mutex lock_;
  std::condition_variable finishAsked_;
  bool finish_ = false;  // under lock_: set by the main thread, read by the interrupt thread
  // Written by the interrupt thread before it ends, read after the join.
  std::optional<StreamReport> stopped_;
  std::thread thread_;  // last: it starts once everything above is set
};

}  // namespace vortane_grab
