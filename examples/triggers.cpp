// Triggers: single grabs that each fire the software trigger; a continuous
// grab whose software triggers VORTANE paces at 50 a second; and a
// continuous grab on line 1, whose pulses the stand-in transport layer
// fires here in place of the hardware.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "imaging_sim/imaging_library.h"  // the imaging library's functions
#include "transport_sim/control.h"        // TsimFireLine: a line pulse of a simulated camera
#include "vortane/vortane.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frames counted by the frame-end hook, on the digitizer's hook thread; the
// main thread waits for a number of them. It lives as long as the digitizer:
// a callback may still run just after a halt, and IMdigFree waits for it.
class FrameCounter {
 public:
  static int32_t VT_CALL onFrameEnd(int32_t, int32_t, void* userData) {
    auto* counter = static_cast<FrameCounter*>(userData);
    std::lock_guard<std::mutex> lock(counter->mutex_);
    ++counter->frames_;
    counter->changed_.notify_all();
    return 0;
  }
  // Waits until `frames` have ended in all or `limit` has passed; true when
  // they have.
  bool waitFor(int frames, Clock::duration limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return frames_ >= frames; });
  }
  int frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }

 private:
  std::mutex mutex_;  // guards frames_
  std::condition_variable changed_;
  int frames_ = 0;
};

constexpr int kFrames = 10;

// Software trigger: with trigger mode on and source Software, each IMdigGrab
// fires the trigger, then waits for the frame it produced.
bool softwareTriggeredGrabs(int32_t digitizer, int32_t buffer) {
  IMdigControl(digitizer, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE);
  IMdigControl(digitizer, VT_CTL_TRIGGER_MODE, VT_ON);
  int grabbed = 0;
  for (int i = 0; i < kFrames; ++i) grabbed += IMdigGrab(digitizer, buffer) >= 0;
  std::printf("software trigger: %d of %d single grabs\n", grabbed, kFrames);
  return grabbed == kFrames;
}

// Paced triggering: in a continuous grab the grab thread fires the software
// trigger once per pass and, with pacing on, makes each pass last 1000 / rate
// milliseconds.
bool pacedContinuousGrab(int32_t digitizer, int32_t buffer, FrameCounter& counter) {
  IMdigControl(digitizer, VT_CTL_TRIGGER_RATE, 50);  // triggers a second
  IMdigControl(digitizer, VT_CTL_TRIGGER_PACING, VT_ON);
  int before = counter.frames();
  Clock::time_point start = Clock::now();
  IMdigGrabContinuous(digitizer, buffer);
  bool enough = counter.waitFor(before + kFrames, std::chrono::seconds(10));
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  IMdigHalt(digitizer);
  IMdigControl(digitizer, VT_CTL_TRIGGER_PACING, VT_OFF);
  std::printf("paced software trigger: %s %d frames at 50 a second (%lld ms)\n", enough ? "got" : "missed", kFrames,
              static_cast<long long>(took.count()));
  return enough;
}

// Line trigger: the camera sends a frame for each pulse on line 1. A pulse
// that comes while no grab waits for a frame is lost, so pulses go on until
// enough frames have arrived.
bool lineTriggeredGrab(int32_t digitizer, int32_t buffer, int32_t camera, FrameCounter& counter) {
  IMdigControl(digitizer, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_LINE1);
  IMdigControl(digitizer, VT_CTL_TRIGGER_MODE, VT_ON);  // read when the grab starts
  int wanted = counter.frames() + kFrames;
  IMdigGrabContinuous(digitizer, buffer);
  int pulses = 0;
  for (Clock::time_point end = Clock::now() + std::chrono::seconds(10);
       counter.frames() < wanted && Clock::now() < end; ++pulses) {
    TsimFireLine(camera);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  IMdigHalt(digitizer);
  bool enough = counter.frames() >= wanted;
  std::printf("line trigger: %s %d frames (%d pulses)\n", enough ? "got" : "missed", kFrames, pulses);
  return enough;
}

}  // namespace

int main() {
  int32_t application = 0, system = 0, digitizer = -1, buffer = 0, width = 0, height = 0;
  ImgAllocApplication(0, &application);
  ImgAllocSystem("M_DEFAULT", IMG_DEFAULT, 0, &system);
  int32_t status = IMdigAlloc(system, 0, 0, 0, &digitizer);  // camera 0, a Mono8 camera
  if (status < 0) {
    std::printf("IMdigAlloc failed: status %d\n", int(status));
    return 1;
  }
  IMdigInquire(digitizer, VT_INQ_WIDTH, &width);
  IMdigInquire(digitizer, VT_INQ_HEIGHT, &height);
  ImgAllocBuffer2d(system, width, height, 8, IMG_IMAGE, &buffer);
  IMdigControl(digitizer, VT_CTL_GRAB_TIMEOUT, 1000);  // ms
  FrameCounter counter;
  IMdigHookFunction(digitizer, VT_HOOK_FRAME_END, FrameCounter::onFrameEnd, &counter);

  bool ok = softwareTriggeredGrabs(digitizer, buffer);
  ok = pacedContinuousGrab(digitizer, buffer, counter) && ok;
  ok = lineTriggeredGrab(digitizer, buffer, 0, counter) && ok;

  IMdigFree(digitizer);  // lets a running callback finish: only then may counter go
  ImgFreeBuffer(buffer);
  ImgFreeSystem(system);
  ImgFreeApplication(application);
  return ok ? 0 : 1;
}
