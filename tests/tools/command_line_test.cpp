// vortane-grab's command line: the options given, read through the table
// they were parsed against.
#include <gtest/gtest.h>

#include <stdexcept>

#include "command_line.h"

namespace vortane_grab {
namespace {

constexpr Option kOptions[] = {
    {"frames", 'n', "N", "frames to grab"},
    {"json", 0, "", "print JSON"},
    {"rate", 0, "R", "trigger rate"},
};

ParsedOptions parse(std::vector<const char*> args) {
  std::vector<char*> argv;
  for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
  return parseOptions(kOptions, argv);
}

TEST(ToolCommandLine, OptionsOfTheTableReadAsGivenOrNotGiven) {
  const ParsedOptions parsed = parse({"-n", "3", "--json", "--frames=5"});
  EXPECT_TRUE(parsed.has("frames"));
  EXPECT_EQ(parsed.value("frames"), "5");  // the last one given
  EXPECT_TRUE(parsed.has("json"));
  EXPECT_FALSE(parsed.has("rate"));
  EXPECT_EQ(integerOption(parsed, "rate", 7, 1, 10), 7);
}

// A name the table does not hold is the tool's own mistake, never "not
// given": every way of reading an option refuses it.
TEST(ToolCommandLine, ANameOutsideTheTableIsRefused) {
  const ParsedOptions parsed = parse({"--frames=5"});
  EXPECT_THROW((void)parsed.has("frame"), std::logic_error);
  EXPECT_THROW((void)parsed.value("Frames"), std::logic_error);
  EXPECT_THROW((void)integerOption(parsed, "rates", 1, 1, 10), std::logic_error);
  const Choice choices[] = {{"on", 1}};
  EXPECT_THROW((void)choiceOption(parsed, "jsn", choices, 0), std::logic_error);
}

}  // namespace
}  // namespace vortane_grab
