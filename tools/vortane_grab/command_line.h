// GNU-style options from a table: --long, --long=value, --long value, -s,
// -s value, -svalue and bundled short flags (-xy); "--" ends the options.
// Arguments that are not options are the command's operands.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vortane_grab {

struct Option {
  std::string_view longName;   // without the dashes
  char shortName;              // 0: none
  std::string_view valueName;  // empty: a flag without value
  std::string_view help;
};

// The options given, parsed against a table. Asking for a name that is not
// in the table throws std::logic_error: a misspelt name would otherwise read
// as an option not given.
class ParsedOptions {
 public:
  explicit ParsedOptions(std::span<const Option> table) : table_(table) {}

  bool has(std::string_view longName) const;
  // The value given last for an option that has(); empty for a flag.
  std::string_view value(std::string_view longName) const;

  // The arguments that are not options, in order.
  const std::vector<std::string_view>& operands() const { return operands_; }

  void add(std::string_view longName, std::string_view value) { given_.emplace_back(longName, value); }
  // Throws a usage error for one operand more than `maxOperands`.
  void addOperand(std::string_view operand, size_t maxOperands);

 private:
  // Throws std::logic_error for a name that is not in the table.
  void requireInTable(std::string_view longName) const;

  std::span<const Option> table_;
  std::vector<std::pair<std::string_view, std::string_view>> given_;  // views into the table and argv
  std::vector<std::string_view> operands_;                            // views into argv
};

// Throws a usage error for an unknown option, a missing value, a value given
// to a flag, and more than `maxOperands` arguments that are not options.
ParsedOptions parseOptions(std::span<const Option> options, std::span<char* const> args, size_t maxOperands = 0);

// One line per option for --help: "  -n, --frames=N    help".
std::string describeOptions(std::span<const Option> options);

// The option's value as an integer in [minimum, maximum]; `fallback` when it
// was not given. Throws a usage error for anything else.
int32_t integerOption(const ParsedOptions& parsed, std::string_view longName, int32_t fallback, int32_t minimum,
                      int32_t maximum);

struct Choice {
  std::string_view name;
  int32_t value;
};
// The value of the named choice the option was given; `fallback` when it was
// not given. Throws a usage error for a name not in `choices`.
int32_t choiceOption(const ParsedOptions& parsed, std::string_view longName, std::span<const Choice> choices,
                     int32_t fallback);

}  // namespace vortane_grab
