// A callback releases the whole application set while no thread can be
// created, so its hook thread destroys the context after the callback; at
// the same moment the application thread frees that very digitizer. The
// destruction waits for the free, which must not wait for the hook thread.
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
  DigitizerSlot& slot = gAppContext.load()->digitizers[id];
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

}  // namespace
}  // namespace vortane::testing
