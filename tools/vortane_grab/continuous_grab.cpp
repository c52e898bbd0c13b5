/*
 * Runs one continuous grab from start to finish and gathers its outcome. The hooks count the
 * frames, while the calling thread polls that count in watch() and decides when to stop: all
 * frames in, a failure, or an interrupt. The grab and its hooks are held by scoped objects, so
 * they are undone on leaving the inner block, before the times are read and the last frame is
 * saved. A failure that watch() finds is returned in the outcome, beside the frames that did come;
 * a failed start throws.
 */
#include <thread>

#include "grab_runs.h"
#include "interrupt.h"
#include "progress_line.h"
#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

// How often the main thread looks at what the hooks counted.
constexpr auto kPollPeriod = std::chrono::milliseconds(2);

// One hook of the digitizer, removed again when the object goes.
class HookRegistration {
 public:
  HookRegistration(int32_t digitizer, int32_t hookType, GrabHooks& hooks)
      : digitizer_(digitizer), hookType_(hookType), hooks_(hooks) {
    const int32_t status = IMdigHookFunction(digitizer_, hookType_, &GrabHooks::onHook, &hooks_);
    // A throw here skips this object's destructor, so only a hook registered earlier is removed
    // during unwinding.
    if (status < 0) throw statusError("cannot register a hook", status);
  }
  ~HookRegistration() { IMdigHookFunction(digitizer_, hookType_ | VT_HOOK_REMOVE, &GrabHooks::onHook, &hooks_); }
  HookRegistration(const HookRegistration&) = delete;
  HookRegistration& operator=(const HookRegistration&) = delete;

 private:
  int32_t digitizer_;
  int32_t hookType_;
  GrabHooks& hooks_;
};

// A continuous grab into the buffer, halted when the object goes.
class ContinuousGrab {
 public:
  ContinuousGrab(int32_t digitizer, int32_t buffer) : digitizer_(digitizer) {
    const int32_t status = IMdigGrabContinuous(digitizer_, buffer);
    if (status < 0) throw statusError("cannot start the continuous grab", status);
  }
  ~ContinuousGrab() { IMdigHalt(digitizer_); }
  ContinuousGrab(const ContinuousGrab&) = delete;
  ContinuousGrab& operator=(const ContinuousGrab&) = delete;

 private:
  int32_t digitizer_;
};

// Watches the hooks' count until the frames have come or the grab fails.
// A time-out is a grab time-out without a new frame-end callback.
void watch(const GrabSession& session, const GrabSettings& settings, Clock::time_point start, ProgressLine& progress,
           GrabOutcome& outcome) {
  const GrabHooks& hooks = session.hooks;
  TimeoutCount timeouts(settings.maxTimeouts);
  const auto timeout = std::chrono::milliseconds(session.timeoutMs);
  Clock::time_point lastNews = start;
  int32_t seen = 0;
  while (seen < settings.frames && !outcome.failure) {
    std::this_thread::sleep_for(kPollPeriod);
    const Clock::time_point now = Clock::now();
    if (hooks.frames() != seen) {
      seen = hooks.frames();
      lastNews = now;
      timeouts.frameArrived();
    } else if (now - lastNews >= timeout) {
      // Restarting the wait makes a long silence count once per period: with a time-out of 1000
      // ms, three silent seconds count about three times.
      lastNews = now;
      outcome.failure = timeouts.count();
    }
    // The first failure is kept: each later check is skipped once one is set.
    if (!outcome.failure && hooks.grabEnded()) {
      outcome.failure = ToolError(kExitFailure, "the continuous grab ended by itself after " + std::to_string(seen) +
                                                    " frames: the camera stopped delivering");
    }
    if (!outcome.failure) outcome.failure = session.files.failure();
    if (!outcome.failure && interrupted()) outcome.failure = interruptedError(seen);
    const Waiting waiting{session.awaited, millisecondsBetween(lastNews, now) / 1000.0, session.timeoutMs / 1000.0};
    progress.update(seen, timeouts.total(), millisecondsBetween(start, now) / 1000.0, waiting);
  }
  outcome.timeouts = timeouts.total();
}

}  // namespace

GrabOutcome grabContinuous(GrabSession& session, const GrabSettings& settings) {
  const int32_t digitizer = session.digitizer.id();
  const ImageBuffer& buffer = *session.buffer;
  GrabOutcome outcome;
  ProgressLine progress(settings.frames, settings.json);
  const Clock::time_point start = Clock::now();
  // Armed before the hooks are registered, and those before the grab starts, so that the first
  // frame finds everything ready.
  session.hooks.arm(settings.frames, settings.saveEvery, buffer, session.files, start);
  const StreamWatch stream(digitizer, session.cameraNumber);
  {
    HookRegistration frameEnd(digitizer, VT_HOOK_FRAME_END, session.hooks);
    HookRegistration grabEnd(digitizer, VT_HOOK_GRAB_END, session.hooks);
    ContinuousGrab grab(digitizer, buffer.id());
    watch(session, settings, start, progress, outcome);
    // Leaving the block then undoes it in reverse: the grab halts first, then the two hooks are
    // removed.
    session.hooks.disarm();
  }
  outcome.stream = stream.finish();
  const std::vector<double> times = session.hooks.frameTimesMs();
  outcome.frames = static_cast<int32_t>(times.size());
  // Time up to the last recorded frame, so a silent wait at the end does not count.
  outcome.seconds = times.empty() ? 0.0 : times.back() / 1000.0;
  outcome.timingMs = intervals(times);
  progress.finish(outcome.frames, outcome.timeouts, outcome.seconds);
  // After the halt the buffer holds the last frame the grab put.
  if (settings.saveEvery == 0 && outcome.frames > 0) session.files.save(buffer, outcome.frames);
  // The save above comes after watch() last asked, so ask again.
  if (!outcome.failure) outcome.failure = session.files.failure();
  return outcome;
}

}  // namespace vortane_grab
