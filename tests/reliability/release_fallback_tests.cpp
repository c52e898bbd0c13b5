// A callback releases the whole application set while no thread can be
// created, so its hook thread destroys the context after the callback. The
// destruction waits for the calls in flight: a free of that very digitizer
// under way at the same moment, on the application thread or in another
// digitizer's callback, must not wait for the hook thread in turn.
#include <atomic>
#include <cstdlib>
#include <thread>

#include "api/context_registry.h"
#include "reliability/reliability_support.h"
#include "support/frames.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

struct Fallback {
  std::atomic<bool> armed{true};
  platform::Event entered;
  platform::Event released;
  Fallback() {
    EXPECT_TRUE(platform::Event::create(entered));
    EXPECT_TRUE(platform::Event::create(released));
  }
};

// Once: waits (bounded) until the application's free has begun, which
// stops the grab first, then releases the set with thread creation failing.
int32_t VT_CALL releaseWithoutAThread(int32_t, int32_t id, void* user) {
  auto& fallback = *static_cast<Fallback*>(user);
  if (!fallback.armed.exchange(false)) return 0;
  DigitizerSlot& slot = gAppContext.load()->digitizerForTesting(id);
  fallback.entered.set();
  EXPECT_TRUE(waitUntil([&] { return slot.grabStopEvent.isSet(); }));
  platform::failNextCreationsForTesting(platform::ResourceKind::Thread, 1);
  IMappFreeDefault(0, 0, 0, 0, 0);
  platform::failNextCreationsForTesting(platform::ResourceKind::Thread, 0);
  fallback.released.set();
  return 0;
}

class ReleaseFallback : public StandInTest {};

TEST_F(ReleaseFallback, AFreeBesideAHookThreadThatDestroysTheContextReturns) {
  useCameras({"Mono8"}, 64, 48, 500.0);
  int32_t id = -1;
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), 0);
  const int32_t buffer = allocateGrabBuffer(system_, VT_IMAGE_MONO8, 64, 48);
  Fallback fallback;
  ASSERT_EQ(IMdigHookFunction(id, VT_HOOK_FRAME_END, releaseWithoutAThread, &fallback), 0);
  ASSERT_EQ(IMdigGrabContinuous(id, buffer), 0);
  ASSERT_TRUE(fallback.entered.wait(kBoundMs));

  std::atomic<bool> freed{false};
  std::thread application([&] {
    IMdigFree(id);
    freed = true;
  });
  ASSERT_TRUE(fallback.released.wait(kBoundMs));
  if (!waitUntil([&] { return freed.load(); }) || !waitUntil([] { return !isContextRetiring(); })) {
    // The free and the destruction wait for each other: nothing of the
    // process can allocate again.
    ADD_FAILURE() << "the free or the context's destruction does not end";
    std::_Exit(1);
  }
  application.join();
  EXPECT_EQ(gAppContext.load(), nullptr);
  EXPECT_EQ(TsimLiveHandles(-1), 0);
  ImgFreeBuffer(buffer);
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), 0);
}

// Digitizer 1 paces its software triggers at one a second, so that a grab
// pass lasts a second. Digitizer 0's callback frees digitizer 1, which waits
// for that pass to end; meanwhile digitizer 1's callback releases the set
// without a thread, and its hook thread starts the destruction before the
// free hands it the digitizer's release.
struct HandedLate {
  std::atomic<bool> armed{true};
  platform::Event otherEntered;  // digitizer 1's callback runs
  platform::Event freed;         // digitizer 0's callback has returned from the free
  HandedLate() {
    EXPECT_TRUE(platform::Event::create(otherEntered));
    EXPECT_TRUE(platform::Event::create(freed));
  }
};

int32_t VT_CALL freeTheOther(int32_t, int32_t, void* user) {
  auto& late = *static_cast<HandedLate*>(user);
  if (!late.otherEntered.isSet() || !late.armed.exchange(false)) return 0;
  IMdigFree(1);
  late.freed.set();
  return 0;
}

int32_t VT_CALL releaseOnceFreed(int32_t, int32_t id, void* user) {
  auto& late = *static_cast<HandedLate*>(user);
  if (late.otherEntered.isSet()) return 0;
  DigitizerSlot& slot = gAppContext.load()->digitizerForTesting(id);
  late.otherEntered.set();
  // The free of digitizer 0's callback has stopped this grab and waits for
  // its pass.
  EXPECT_TRUE(waitUntil([&] { return slot.grabStopEvent.isSet(); }));
  platform::failNextCreationsForTesting(platform::ResourceKind::Thread, 1);
  IMappFreeDefault(0, 0, 0, 0, 0);
  platform::failNextCreationsForTesting(platform::ResourceKind::Thread, 0);
  return 0;
}

TEST_F(ReleaseFallback, AReleaseHandedToAHookThreadThatDestroysTheContextIsCarriedOut) {
  useCameras({"Mono8", "Mono8"}, 64, 48, 500.0);
  int32_t ids[2] = {-1, -1};
  int32_t buffers[2] = {0, 0};
  HandedLate late;
  for (int32_t d = 0; d < 2; ++d) {
    ASSERT_EQ(IMdigAlloc(system_, d, 0, 0, &ids[d]), 0);
    buffers[d] = allocateGrabBuffer(system_, VT_IMAGE_MONO8, 64, 48);
  }
  ASSERT_GE(IMdigControl(1, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE), 0);
  ASSERT_GE(IMdigControl(1, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  ASSERT_EQ(IMdigControl(1, VT_CTL_TRIGGER_PACING, VT_ON), 0);
  ASSERT_EQ(IMdigControl(1, VT_CTL_TRIGGER_RATE, 1), 0);
  ASSERT_EQ(IMdigHookFunction(0, VT_HOOK_FRAME_END, freeTheOther, &late), 0);
  ASSERT_EQ(IMdigHookFunction(1, VT_HOOK_FRAME_END, releaseOnceFreed, &late), 0);
  ASSERT_EQ(IMdigGrabContinuous(1, buffers[1]), 0);
  ASSERT_TRUE(late.otherEntered.wait(kBoundMs));
  ASSERT_EQ(IMdigGrabContinuous(0, buffers[0]), 0);
  ASSERT_TRUE(late.freed.wait(kBoundMs));
  if (!waitUntil([] { return !isContextRetiring(); })) {
    // The destruction waits for the release handed to its own thread.
    ADD_FAILURE() << "the context's destruction does not end";
    std::_Exit(1);
  }
  EXPECT_EQ(gAppContext.load(), nullptr);
  EXPECT_EQ(TsimLiveHandles(-1), 0);
  for (int32_t buffer : buffers) ImgFreeBuffer(buffer);
}

}  // namespace
}  // namespace vortane::testing
