#include "grab_runs.h"
#include "interrupt.h"
#include "progress_line.h"
#include "vortane/vortane.h"

namespace vortane_grab {

GrabOutcome grabSingle(GrabSession& session, const GrabSettings& settings) {
  const int32_t digitizer = session.digitizer.id();
  const ImageBuffer& buffer = *session.buffer;
  GrabOutcome outcome;
  outcome.timingMs.reserve(static_cast<size_t>(settings.frames));
  TimeoutCount timeouts(settings.maxTimeouts);
  ProgressLine progress(settings.frames, settings.json);
  const StreamWatch stream(digitizer, session.cameraNumber);
  const Clock::time_point start = Clock::now();
  // The first call for the frame grabbed next: a call that waited out its
  // slice is repeated, and a repeated call keeps the request outstanding.
  Clock::time_point waitingSince = start;
  while (outcome.frames < settings.frames && !outcome.failure) {
    if (interrupted()) {
      outcome.failure = interruptedError(outcome.frames);
      break;
    }
    const int32_t status = IMdigGrab(digitizer, buffer.id());
    const Clock::time_point returned = Clock::now();
    const double waitedMs = millisecondsBetween(waitingSince, returned);
    if (status == VT_STATUS_TIMEOUT) {
      if (waitedMs >= session.timeoutMs) {
        outcome.failure = timeouts.count();
        waitingSince = returned;
      }
    } else if (status < 0) {
      outcome.failure = statusError("grab failed after " + std::to_string(outcome.frames) + " frames", status);
    } else {
      timeouts.frameArrived();
      ++outcome.frames;
      outcome.seconds = millisecondsBetween(start, returned) / 1000.0;
      outcome.timingMs.push_back(waitedMs);
      if (settings.saveEvery > 0 && outcome.frames % settings.saveEvery == 0) {
        session.files.save(buffer, outcome.frames);
        outcome.failure = session.files.failure();
      }
      waitingSince = Clock::now();
    }
    const Waiting waiting{session.awaited, millisecondsBetween(waitingSince, Clock::now()) / 1000.0,
                          session.timeoutMs / 1000.0};
    progress.update(outcome.frames, timeouts.total(), millisecondsBetween(start, Clock::now()) / 1000.0, waiting);
  }
  outcome.stream = stream.finish();
  progress.finish(outcome.frames, timeouts.total(), outcome.seconds);
  outcome.timeouts = timeouts.total();
  if (settings.saveEvery == 0 && outcome.frames > 0) session.files.save(buffer, outcome.frames);
  if (!outcome.failure) outcome.failure = session.files.failure();
  return outcome;
}

}  // namespace vortane_grab
