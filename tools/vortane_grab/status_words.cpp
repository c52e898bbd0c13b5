#include "status_words.h"

#include <string_view>

#include "tool_error.h"
#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

struct StatusWords {
  int32_t status;
  std::string_view words;
};

// The header's table, the one source of these words and of the reference's.
#define VORTANE_GRAB_STATUS_ROW(status, words) {status, words},
constexpr StatusWords kStatusWords[] = {VT_STATUS_TABLE(VORTANE_GRAB_STATUS_ROW)};
#undef VORTANE_GRAB_STATUS_ROW

// The library's own words for `status`; empty for a transport-layer code.
std::string_view libraryWords(int32_t status) {
  for (const StatusWords& row : kStatusWords) {
    if (row.status == status) return row.words;
  }
  return {};
}

}  // namespace

std::string statusWords(int32_t status) {
  const std::string_view words = libraryWords(status);
  return words.empty() ? "transport layer error " + std::to_string(status) : std::string(words);
}

std::string statusWordsWithCode(int32_t status) {
  std::string words = statusWords(status);
  // For -8 this gives "time-out: no frame within the grab time-out (status -8)"; the transport
  // layer wording already holds its number, so nothing is added.
  if (!libraryWords(status).empty()) words += " (status " + std::to_string(status) + ")";
  return words;
}

std::string statusInParentheses(int32_t status) {
  // append(), not operator+: GCC 12 warns of a false overlap in "(" + text.
  return std::string("(").append(statusWords(status)).append(")");
}

ToolError statusError(const std::string& action, int32_t status) {
  return ToolError(kExitFailure, action + ": " + statusWordsWithCode(status));
}

}  // namespace vortane_grab
