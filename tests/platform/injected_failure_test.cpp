// failNextCreationsForTesting: the next creations of one kind fail as they
// do when the system runs out of handles, and leave their owners null.
#include <gtest/gtest.h>

#include "platform/kernel.h"

namespace vortane::platform {
namespace {

uint32_t returnZero(void*) { return 0; }

// Creates one resource of `kind` into a fresh owner; whether it worked.
bool createOne(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::Event: {
      Event event;
      const bool created = Event::create(event);
      EXPECT_EQ(created, event.valid());
      return created;
    }
    case ResourceKind::Thread: {
      Thread thread;
      const bool started = Thread::start(thread, returnZero, nullptr);
      EXPECT_EQ(started, thread.valid());
      return started;
    }
    case ResourceKind::CriticalSection: {
      CriticalSection lock;
      const bool created = CriticalSection::create(lock);
      EXPECT_EQ(created, lock.valid());
      return created;
    }
  }
  return false;
}

const ResourceKind kKinds[] = {ResourceKind::Event, ResourceKind::Thread, ResourceKind::CriticalSection};

TEST(InjectedFailureTest, TheNextCreationsOfOneKindFail) {
  for (ResourceKind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    failNextCreationsForTesting(kind, 2);
    for (ResourceKind otherKind : kKinds) {
      if (otherKind != kind) {
        EXPECT_TRUE(createOne(otherKind)) << "another kind failed";
      }
    }
    EXPECT_FALSE(createOne(kind));
    EXPECT_FALSE(createOne(kind));
    EXPECT_TRUE(createOne(kind));
  }
}

TEST(InjectedFailureTest, ZeroCancelsTheFailures) {
  failNextCreationsForTesting(ResourceKind::Event, 3);
  failNextCreationsForTesting(ResourceKind::Event, 0);
  EXPECT_TRUE(createOne(ResourceKind::Event));
}

TEST(InjectedFailureTest, FailedCreationEmptiesAnExistingOwner) {
  Event event;
  ASSERT_TRUE(Event::create(event, true));
  failNextCreationsForTesting(ResourceKind::Event, 1);
  EXPECT_FALSE(Event::create(event));
  EXPECT_FALSE(event.valid());
  EXPECT_FALSE(event.isSet());
}

}  // namespace
}  // namespace vortane::platform
