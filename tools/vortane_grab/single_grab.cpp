#include <atomic>

#include "grab_runs.h"
#include "interrupt.h"
#include "progress_line.h"
#include "release_on_interrupt.h"
#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

// Where the grab stands, written by the main thread between its IMdigGrab
// calls and shown by the interrupt thread while the main thread waits in
// one.
struct GrabProgress {
  explicit GrabProgress(Clock::time_point start) : waitingSince(start.time_since_epoch().count()) {}

  std::atomic<int32_t> frames{0};
  std::atomic<int32_t> timeouts{0};
  std::atomic<Clock::rep> waitingSince;  // when the call for the next frame was made
};

}  // namespace

GrabOutcome grabSingle(GrabSession& session, const GrabSettings& settings) {
  const ImageBuffer& buffer = *session.buffer;
  GrabOutcome outcome;
  outcome.timingMs.reserve(static_cast<size_t>(settings.frames));
  TimeoutCount timeouts(settings.maxTimeouts);
  const StreamWatch stream(session.digitizer.id(), session.cameraNumber);
  const Clock::time_point start = Clock::now();
  // Shown by the interrupt thread until it is finished, then by this one.
  ProgressLine progress(settings.frames, settings.json);
  GrabProgress shown(start);
  ReleaseOnInterrupt release(session.digitizer, stream, [&] {
    const Clock::time_point now = Clock::now();
    const Clock::time_point waitingSince{Clock::duration(shown.waitingSince.load())};
    const Waiting waiting{session.awaited, millisecondsBetween(waitingSince, now) / 1000.0,
                          session.timeoutMs / 1000.0};
    progress.update(shown.frames.load(), shown.timeouts.load(), millisecondsBetween(start, now) / 1000.0, waiting);
  });
  while (outcome.frames < settings.frames && !outcome.failure && !interrupted()) {
    const Clock::time_point called = Clock::now();
    shown.waitingSince.store(called.time_since_epoch().count());
    const int32_t status = IMdigGrab(session.digitizer.id(), buffer.id());
    const Clock::time_point returned = Clock::now();
    if (status < 0 && interrupted()) break;  // the release after Ctrl-C ended the call
    if (status == VT_STATUS_TIMEOUT) {
      outcome.failure = timeouts.count();
      shown.timeouts.store(timeouts.total());
    } else if (status < 0) {
      outcome.failure = statusError("grab failed after " + std::to_string(outcome.frames) + " frames", status);
    } else {
      timeouts.frameArrived();
      ++outcome.frames;
      shown.frames.store(outcome.frames);
      outcome.seconds = millisecondsBetween(start, returned) / 1000.0;
      outcome.timingMs.push_back(millisecondsBetween(called, returned));
      if (settings.saveEvery > 0 && outcome.frames % settings.saveEvery == 0) {
        session.files.save(buffer, outcome.frames);
        outcome.failure = session.files.failure();
      }
    }
  }
  const std::optional<StreamReport> stopped = release.finish();
  outcome.stream = stopped ? *stopped : stream.finish();
  if (!outcome.failure && outcome.frames < settings.frames) outcome.failure = interruptedError(outcome.frames);
  progress.finish(outcome.frames, timeouts.total(), outcome.seconds);
  outcome.timeouts = timeouts.total();
  if (settings.saveEvery == 0 && outcome.frames > 0) session.files.save(buffer, outcome.frames);
  if (!outcome.failure) outcome.failure = session.files.failure();
  return outcome;
}

}  // namespace vortane_grab
