// Hook registration, and the dispatch thread driven through its events.
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "api/context_registry.h"
#include "digitizer/hook_signals.h"
#include "platform/kernel.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

constexpr uint32_t kBoundMs = 5000;  // a deadlock fails the test instead of hanging it

// What the callbacks saw, in order.
struct Recorder {
  // The callbacks append on the dispatch thread while the test reads on its own, so both lists
  // change only under this lock.
  std::mutex mutex;
  std::vector<int32_t> types;
  std::vector<int32_t> digitizerIds;
  std::atomic<bool> onOtherThread{true};
  // Set after the call has been recorded, so a test that waited for it finds the entry in the
  // lists.
  platform::Event called;
  platform::Event release;  // a blocking callback waits for it
  // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
  // constructor.
  Recorder() {
    EXPECT_TRUE(platform::Event::create(called));
    EXPECT_TRUE(platform::Event::create(release));
  }
  void record(int32_t type, int32_t id) {
    std::lock_guard<std::mutex> guard(mutex);
    types.push_back(type);
    digitizerIds.push_back(id);
  }
  // Returns a copy, so that the caller can compare it without holding the lock.
  std::vector<int32_t> seen() {
    std::lock_guard<std::mutex> guard(mutex);
    return types;
  }
};


int32_t VT_CALL recordingHook(int32_t type, int32_t id, void* user) {
  auto* recorder = static_cast<Recorder*>(user);
  recorder->record(type, id);
  recorder->called.set();
  return 0;
}

// Keeps the dispatch thread busy until the test sets release. That gives the test a stretch in
// which it can signal or remove other hooks, knowing that none of them is dispatched yet.
int32_t VT_CALL blockingHook(int32_t type, int32_t id, void* user) {
  auto* recorder = static_cast<Recorder*>(user);
  recorder->record(type, id);
  recorder->called.set();
  EXPECT_TRUE(recorder->release.wait(kBoundMs));
  return 0;
}

// Allocates number 2 of three cameras. The id is therefore not 0, so a callback given a zero by
// mistake is noticed, and number 0 stays free for tests that need an unallocated or a second
// digitizer.
class Hooks : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    useCameras({"Mono8", "Mono8", "Mono8"});
    ASSERT_EQ(IMdigAlloc(system_, 2, 0, 0, &id_), 0);
  }
  // Waits until the dispatch thread is idle again.
  void waitIdle() {
    // Polls up to 1000 times with a pause of 1 ms. Both conditions are needed: an event that was
    // just set may not have been picked up yet while the thread still counts as idle. Event 0 is
    // left out because the hook pairs start at event 1.
    for (int i = 0; i < 1000; ++i) {
      bool pending = false;
      for (int e = 1; e < kHookEventCount; ++e) pending = pending || slot().hookEvents[e].isSet();
      if (!pending && slot().hookIdleEvent.isSet()) return;
      platform::sleepMs(1);
    }
    // FAIL returns only from this helper; the calling test goes on with its own checks.
    FAIL() << "the hook thread did not become idle";
  }
  DigitizerSlot& slot() { return digitizer(id_); }
  int32_t id_ = -1;
};

TEST_F(Hooks, RegistrationAcceptsTheFourTypesAndRemovalNeedsTheExactPair) {
  Recorder recorder;
  int other = 0;
  for (int32_t type : {VT_HOOK_GRAB_START, VT_HOOK_GRAB_END, VT_HOOK_FRAME_START, VT_HOOK_FRAME_END}) {
    EXPECT_EQ(IMdigHookFunction(id_, type, recordingHook, &recorder), 0);
    // Function and user pointer must both match: here the pointer differs, in the next call the
    // function. The check of the slot afterwards shows that neither attempt removed the hook.
    EXPECT_EQ(IMdigHookFunction(id_, type | VT_HOOK_REMOVE, recordingHook, &other), VT_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(IMdigHookFunction(id_, type | VT_HOOK_REMOVE, blockingHook, &recorder), VT_STATUS_INVALID_ARGUMENT);
    const int pair = hookPairOf(type);
    EXPECT_EQ(slot().hookFunctions[pair], &recordingHook);
    EXPECT_EQ(IMdigHookFunction(id_, type | VT_HOOK_REMOVE, recordingHook, &recorder), 0);
    EXPECT_EQ(slot().hookFunctions[pair], nullptr);
    EXPECT_EQ(slot().hookUserData[pair], nullptr);
    // Removal clears the function and the user pointer but leaves the type of the pair in place.
    EXPECT_EQ(slot().hookTypes[pair], type);
    EXPECT_EQ(IMdigHookFunction(id_, type | VT_HOOK_REMOVE, recordingHook, &recorder), VT_STATUS_INVALID_ARGUMENT);
  }
  // The last two values have 5 in their low byte and one higher bit set; they must be refused as
  // whole numbers and not cut down to 5. The removal flag does not make an unknown type acceptable
  // either.
  for (int32_t type : {0, 1, 2, 6, 7, 12, 14, 100, 5 | 0x100, 0x10000005}) {
    EXPECT_EQ(IMdigHookFunction(id_, type, recordingHook, &recorder), VT_STATUS_INVALID_ARGUMENT) << type;
    EXPECT_EQ(IMdigHookFunction(id_, type | VT_HOOK_REMOVE, recordingHook, &recorder), VT_STATUS_INVALID_ARGUMENT)
        << type;
  }
  EXPECT_EQ(IMdigHookFunction(64, VT_HOOK_FRAME_END, recordingHook, nullptr), VT_STATUS_INVALID_ARGUMENT);
  // Number 0 is in range but the fixture did not allocate it, so the status differs from that of
  // 64.
  EXPECT_EQ(IMdigHookFunction(0, VT_HOOK_FRAME_END, recordingHook, nullptr), VT_STATUS_WRONG_STATE);
}

// A second registration of the same type replaces the first without a removal in between, so one
// signal leads to one call, with the second user pointer.
TEST_F(Hooks, DispatchRunsTheLatestCallbackOnItsOwnThreadWithTheDigitizerId) {
  Recorder first;
  Recorder second;
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_END, recordingHook, &first), 0);
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_END, recordingHook, &second), 0);
  signalHook(slot(), kHookPairFrameEnd);
  ASSERT_TRUE(second.called.wait(kBoundMs));
  waitIdle();
  // The dispatch thread is idle, so a late call of the first callback can no longer follow.
  EXPECT_TRUE(first.seen().empty());
  EXPECT_EQ(second.seen(), std::vector<int32_t>{VT_HOOK_FRAME_END});
  // Read without the lock, which is possible because the thread is idle and nothing signals it any
  // more.
  EXPECT_EQ(second.digitizerIds, std::vector<int32_t>{id_});
}

// The frame end hook is signalled alone and blocks, so the order of the remaining calls depends
// only on how the thread picks among events that are all pending.
TEST_F(Hooks, PendingEventsRunLowestFirstAndAnInactivePairIsNotSignalled) {
  Recorder recorder;
  for (int32_t type : {VT_HOOK_GRAB_START, VT_HOOK_GRAB_END, VT_HOOK_FRAME_START}) {
    ASSERT_EQ(IMdigHookFunction(id_, type, recordingHook, &recorder), 0);
  }
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_END, blockingHook, &recorder), 0);
  signalHook(slot(), kHookPairFrameEnd);
  ASSERT_TRUE(recorder.called.wait(kBoundMs));
  // The thread does not count as idle while a callback is running, even with no other event
  // pending.
  EXPECT_FALSE(slot().hookIdleEvent.isSet());
  // While the callback runs, the others pile up; each event merges repeats.
  signalHook(slot(), kHookPairFrameStart);
  signalHook(slot(), kHookPairFrameStart);
  signalHook(slot(), kHookPairGrabEnd);
  signalHook(slot(), kHookPairGrabStart);
  // Four signals are waiting but only three events: the two frame starts have merged. They run as
  // grab start, grab end, frame start, the reverse of the order in which they were signalled.
  recorder.release.set();
  waitIdle();
  EXPECT_EQ(recorder.seen(),
            (std::vector<int32_t>{VT_HOOK_FRAME_END, VT_HOOK_GRAB_START, VT_HOOK_GRAB_END, VT_HOOK_FRAME_START}));

  // Registering a null function switches the pair off. A signal then leaves its event unset, so
  // the dispatch thread is not even woken.
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_GRAB_START, nullptr, nullptr), 0);
  signalHook(slot(), kHookPairGrabStart);
  EXPECT_FALSE(slot().hookEvents[1].isSet());
}

// The dispatch thread looks up the callback when it gets to the event, not when the event is
// signalled. The frame start hook holds the thread so that the removal falls in between.
TEST_F(Hooks, ACallbackRemovedAfterItsEventWasSignalledIsNotCalled) {
  Recorder blocker;
  Recorder removed;
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_START, blockingHook, &blocker), 0);
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_END, recordingHook, &removed), 0);
  signalHook(slot(), kHookPairFrameStart);
  ASSERT_TRUE(blocker.called.wait(kBoundMs));
  signalHook(slot(), kHookPairFrameEnd);
  // The removal has to return while the thread is still inside the other callback, since that one
  // is released only afterwards; waiting for the thread here would block.
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_END | VT_HOOK_REMOVE, recordingHook, &removed), 0);
  blocker.release.set();
  waitIdle();
  EXPECT_TRUE(removed.seen().empty());
}

// A callback that frees its own digitizer, or the whole application set,
// or the one and then the other while no thread can be created.
struct SelfRelease {
  platform::Event done;
  bool freeDefaults = false;
  bool digitizerFirstWithoutAThread = false;
  int32_t id = -1;
};

int32_t VT_CALL releasingHook(int32_t, int32_t id, void* user) {
  auto* self = static_cast<SelfRelease*>(user);
  self->id = id;
  if (self->digitizerFirstWithoutAThread) {
    IMdigFree(id);
    // Thread creation fails only around the release of the set; the free before it ran normally.
    // The second call with 0 disarms a fault that was not used up.
    platform::failNextCreationsForTesting(platform::ResourceKind::Thread, 1);
    IMappFreeDefault(0, 0, 0, id, 0);
    platform::failNextCreationsForTesting(platform::ResourceKind::Thread, 0);
  } else if (self->freeDefaults) {
    IMappFreeDefault(0, 0, 0, id, 0);
  } else {
    IMdigFree(id);
  }
  // The digitizer is gone for every caller at once.
  EXPECT_EQ(IMdigHalt(id), self->freeDefaults ? VT_STATUS_NOT_INITIALISED : VT_STATUS_WRONG_STATE);
  // Must stay the last use of self: the object lives on the stack of the test, which may return
  // once this is set.
  self->done.set();
  return 0;
}

TEST_F(Hooks, ACallbackMayFreeItsOwnDigitizer) {
  int32_t other = -1;
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &other), 0);
  SelfRelease self;
  ASSERT_TRUE(platform::Event::create(self.done));
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_GRAB_START, releasingHook, &self), 0);
  signalHook(slot(), kHookPairGrabStart);
  ASSERT_TRUE(self.done.wait(kBoundMs));
  // The number is free again once the hook thread has released it.
  int32_t again = -1;
  int32_t result = VT_STATUS_WRONG_STATE;
  // The slot is released only after the callback has returned, so the number may still be taken
  // for a moment. Only that status is retried; any other result ends the loop and is judged below.
  for (int i = 0; i < 2000 && result == VT_STATUS_WRONG_STATE; ++i) {
    result = IMdigAlloc(system_, 2, 0, 0, &again);
    if (result == VT_STATUS_WRONG_STATE) platform::sleepMs(1);
  }
  EXPECT_EQ(result, 0);
  // The free from inside the callback must not have affected the other digitizer.
  EXPECT_EQ(IMdigHalt(other), 0);
}

TEST_F(Hooks, ACallbackMayReleaseTheWholeApplicationSet) {
  SelfRelease self;
  self.freeDefaults = true;
  ASSERT_TRUE(platform::Event::create(self.done));
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_GRAB_START, releasingHook, &self), 0);
  signalHook(slot(), kHookPairGrabStart);
  ASSERT_TRUE(self.done.wait(kBoundMs));
  // The context is withdrawn before the callback returns, although its resources are still being
  // released.
  EXPECT_EQ(gAppContext.load(), nullptr);
  // The hook thread releases the camera after the callback; wait for it.
  for (int i = 0; i < 2000 && TsimLiveHandles(-1) != 0; ++i) platform::sleepMs(1);
  EXPECT_EQ(TsimLiveHandles(-1), 0);
}

// With no thread to destroy the context, the hook thread does it after the
// callback, and carries out the free handed to it first: the destruction
// waits for that release.
TEST_F(Hooks, ACallbackMayFreeItsDigitizerAndThenTheSetWhenNoThreadCanBeCreated) {
  // Both flags are needed: one selects the path through the callback, the other the status
  // expected from the halt at its end, which is that of a missing context.
  SelfRelease self;
  self.freeDefaults = true;
  self.digitizerFirstWithoutAThread = true;
  ASSERT_TRUE(platform::Event::create(self.done));
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_GRAB_START, releasingHook, &self), 0);
  signalHook(slot(), kHookPairGrabStart);
  ASSERT_TRUE(self.done.wait(kBoundMs));
  for (int i = 0; i < 2000 && isContextRetiring(); ++i) platform::sleepMs(1);
  if (isContextRetiring()) {
    // Every later allocation of the process would wait for it.
    ADD_FAILURE() << "the context's destruction does not end";
    // Ends the process without running destructors or the fixture's teardown, which could wait for
    // the same destruction.
    std::_Exit(1);
  }
  EXPECT_EQ(TsimLiveHandles(-1), 0);
  // An allocation must work again afterwards, in a new context and with the same number.
  int32_t again = -1;
  EXPECT_EQ(IMdigAlloc(system_, 2, 0, 0, &again), 0);
}

}  // namespace
}  // namespace vortane::testing
