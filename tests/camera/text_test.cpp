// Bounded copy and append: never past the capacity, always terminated.
#include "base/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vortane {
namespace {

TEST(TextTest, CopyAndAppendStayWithinCapacityAndTerminate) {
  struct Case {
    const char* start;
    const char* appended;  // null: a plain copy of `start`
    size_t capacity;
    const char* expected;
  };
  // With room for 8, "Interpolation3x3" keeps 7 characters plus the zero, and "Line" leaves space
  // for only 3 of "Blue". Capacity 1 holds just the terminator; "full" already fills its 5 bytes,
  // so the append adds nothing.
  const Case cases[] = {
      {"Mono8", nullptr, 32, "Mono8"}, {"Interpolation3x3", nullptr, 8, "Interpo"},
      {"abc", nullptr, 1, ""},         {"", "Red", 100, "Red"},
      {"Line", "Blue", 8, "LineBlu"},  {"full", "x", 5, "full"},
  };
  for (const Case& c : cases) {
    char buffer[128];
    // The filler makes a stray write visible: the byte just past the capacity must still be '#'.
    std::memset(buffer, '#', sizeof buffer);
    if (c.appended == nullptr) {
      copyText(buffer, c.capacity, c.start);
    } else {
      copyText(buffer, c.capacity, c.start);
      appendText(buffer, c.capacity, c.appended);
    }
    EXPECT_STREQ(buffer, c.expected) << c.start;
    // Reads index `capacity`, so each table capacity must stay below the buffer's 128 bytes.
    EXPECT_EQ(buffer[c.capacity], '#') << "wrote past the capacity: " << c.start;
  }
}

TEST(TextTest, AppendToUnterminatedDestinationCutsIt) {
  char buffer[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  // All six bytes are taken without a zero, so 'f' gives way to the terminator and "g" finds no
  // room.
  appendText(buffer, sizeof buffer, "g");
  EXPECT_EQ(std::string(buffer), "abcde");
}

TEST(TextTest, BoundedTextStopsAtZeroOrCapacity) {
  const char unterminated[4] = {'R', 'G', 'B', '8'};
  EXPECT_EQ(boundedText(unterminated, sizeof unterminated), "RGB8");
  const char terminated[8] = "Mono8";
  EXPECT_EQ(boundedText(terminated, sizeof terminated), "Mono8");
}

}  // namespace
}  // namespace vortane
