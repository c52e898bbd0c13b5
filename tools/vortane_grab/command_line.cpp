/*
 * Splits argv into options and operands, then reads typed values out of the result. parseOptions()
 * walks the arguments once and hands each to parseLong(), parseShort() or addOperand(); the two
 * parsers share the index `next`, so that they can take the following argument as a value. An
 * option is recorded under its table name, whichever spelling was used, and has() and value() look
 * it up there. integerOption() and choiceOption() check the text only when asked for it. Only
 * views are stored, so the table and argv must outlive the ParsedOptions.
 */
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "tool_error.h"

namespace vortane_grab {
namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

template <typename Matches>
const Option* findOption(std::span<const Option> options, Matches matches) {
  const auto found = std::find_if(options.begin(), options.end(), matches);
  return found == options.end() ? nullptr : &*found;
}

bool takesValue(const Option& option) { return !option.valueName.empty(); }

// "--frames=5" or "--frames 5"; `next` is the index of the argument after.
void parseLong(std::span<const Option> options, std::span<char* const> args, size_t& next, ParsedOptions& parsed) {
  // parseOptions() has already stepped past this argument, hence next - 1.
  const std::string_view argument = args[next - 1];
  const std::string_view body = argument.substr(2);
  // Without '=' this is npos, and substr(0, npos) then takes the whole body as the name. Only the
  // first '=' splits: --out=a=b gives the name out and the value a=b.
  const size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  const Option* option = findOption(options, [&](const Option& o) { return o.longName == name; });
  if (option == nullptr) throw usageError("unknown option " + quoted("--" + std::string(name)));
  if (!takesValue(*option)) {
    if (equals != std::string_view::npos) throw usageError("option --" + std::string(name) + " takes no value");
    parsed.add(option->longName, {});
  } else if (equals != std::string_view::npos) {
    parsed.add(option->longName, body.substr(equals + 1));
  } else if (next < args.size()) {
    // The next argument is taken as it stands, even when it starts with a dash, and `next` moves
    // on so that parseOptions() does not read it again.
    parsed.add(option->longName, args[next++]);
  } else {
    throw usageError("option --" + std::string(name) + " needs a value (" + std::string(option->valueName) + ")");
  }
}

// "-n 5", "-n5", or flags bundled as "-xy".
void parseShort(std::span<const Option> options, std::span<char* const> args, size_t& next,
                ParsedOptions& parsed) {
  const std::string_view argument = args[next - 1];
  for (size_t at = 1; at < argument.size(); ++at) {
    const Option* option = findOption(options, [&](const Option& o) { return o.shortName == argument[at]; });
    if (option == nullptr) throw usageError("unknown option " + quoted(std::string("-") + argument[at]));
    if (!takesValue(*option)) {
      parsed.add(option->longName, {});
      continue;
    }
    // The first option that takes a value ends the bundle. With a flag x and an option n, -xn5
    // adds x, then n with the value 5; -xn takes the next argument instead.
    if (at + 1 < argument.size()) {
      parsed.add(option->longName, argument.substr(at + 1));
    } else if (next < args.size()) {
      parsed.add(option->longName, args[next++]);
    } else {
      throw usageError(std::string("option -") + argument[at] + " needs a value (" + std::string(option->valueName) +
                       ")");
    }
    return;
  }
}

}  // namespace

void ParsedOptions::requireInTable(std::string_view longName) const {
  if (findOption(table_, [&](const Option& o) { return o.longName == longName; }) == nullptr) {
    throw std::logic_error("no option --" + std::string(longName) + " in the command's option table");
  }
}

bool ParsedOptions::has(std::string_view longName) const {
  requireInTable(longName);
  return std::any_of(given_.begin(), given_.end(), [&](const auto& entry) { return entry.first == longName; });
}

std::string_view ParsedOptions::value(std::string_view longName) const {
  requireInTable(longName);
  // Searched from the back, so --frames=5 --frames=7 yields 7. An option not given yields an empty
  // text just as a flag does, so has() must tell the two apart.
  const auto found =
      std::find_if(given_.rbegin(), given_.rend(), [&](const auto& entry) { return entry.first == longName; });
  return found == given_.rend() ? std::string_view() : found->second;
}

void ParsedOptions::addOperand(std::string_view operand, size_t maxOperands) {
  // With maxOperands 0 the first operand is already refused.
  if (operands_.size() == maxOperands) throw usageError("unexpected argument " + quoted(operand));
  operands_.push_back(operand);
}

ParsedOptions parseOptions(std::span<const Option> options, std::span<char* const> args, size_t maxOperands) {
  ParsedOptions parsed(options);
  size_t next = 0;
  while (next < args.size()) {
    const std::string_view argument = args[next++];
    if (argument == "--") {
      for (; next < args.size(); ++next) parsed.addOperand(args[next], maxOperands);
      break;
    }
    if (argument.size() > 2 && argument.starts_with("--")) {
      parseLong(options, args, next, parsed);
    } else if (argument.size() > 1 && argument[0] == '-' && argument[1] != '-' &&
               !(maxOperands > 0 && argument[1] >= '0' && argument[1] <= '9')) {  // "-5" is a value
      parseShort(options, args, next, parsed);
    } else {
      parsed.addOperand(argument, maxOperands);
    }
  }
  return parsed;
}

std::string describeOptions(std::span<const Option> options) {
  std::vector<std::string> heads;
  size_t width = 0;
  for (const Option& option : options) {
    std::string head = option.shortName != 0 ? std::string("  -") + option.shortName + ", " : std::string("      ");
    head.append("--").append(option.longName);
    if (takesValue(option)) head.append("=").append(option.valueName);
    width = std::max(width, head.size());
    heads.push_back(std::move(head));
  }
  // A second pass, because the help column is known only once the longest head is. With a longest
  // head of 16 characters, a head of 12 is padded by 16 - 12 + 3 = 7 spaces.
  std::string text;
  for (size_t i = 0; i < heads.size(); ++i) {
    text += heads[i] + std::string(width - heads[i].size() + 3, ' ') + std::string(options[i].help) + "\n";
  }
  return text;
}

int32_t integerOption(const ParsedOptions& parsed, std::string_view longName, int32_t fallback, int32_t minimum,
                      int32_t maximum) {
  if (!parsed.has(longName)) return fallback;
  const std::string_view text = parsed.value(longName);
  int32_t number = 0;
  // from_chars() takes no leading space or plus sign and stops at the first character that does
  // not fit, so 5x leaves `end` short of the text's end and is refused; a number too large for
  // int32_t sets `error`.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < minimum ||
      number > maximum) {
    throw usageError("--" + std::string(longName) + ": " + quoted(text) + " is not a whole number from " +
                     std::to_string(minimum) + " to " + std::to_string(maximum));
  }
  return number;
}

int32_t choiceOption(const ParsedOptions& parsed, std::string_view longName, std::span<const Choice> choices,
                     int32_t fallback) {
  if (!parsed.has(longName)) return fallback;
  const std::string_view text = parsed.value(longName);
  std::string names;
  for (const Choice& choice : choices) {
    if (choice.name == text) return choice.value;
    names += (names.empty() ? "" : ", ") + std::string(choice.name);
  }
  throw usageError("--" + std::string(longName) + ": " + quoted(text) + " is not one of " + names);
}

}  // namespace vortane_grab
