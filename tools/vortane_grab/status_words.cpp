/*
 * Turns the library's status codes into words for messages. One table search serves both forms,
 * with and without the number, and an empty result marks a code without a row, which is then
 * worded as a transport layer error. Tool errors for failed library calls use the form with the
 * number.
 */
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

// Each row needs non-empty words, because empty words mean that no row matched. The views point at
// string literals, so they stay valid for the whole run.
constexpr StatusWords kStatusWords[] = {
    {VT_STATUS_WRONG_STATE,
     "wrong digitizer state: no such camera, the digitizer is not allocated or already in use, or no camera slot "
     "is free"},
    {VT_STATUS_SLOT_NOT_OPEN, "camera slot not open, or the transport layer reports no camera"},
    {VT_STATUS_BUSY, "busy: a continuous grab or the camera's acquisition still runs"},
    {VT_STATUS_NOT_INITIALISED, "not initialised: the library has no context or no open transport layer"},
    {VT_STATUS_ALLOCATION_FAILED, "allocation failed: no memory or image buffer for the digitizer"},
    {VT_STATUS_TIMEOUT, "time-out: no frame within the grab time-out"},
    {VT_STATUS_INVALID_ARGUMENT, "invalid argument: a number or value the digitizer does not take"},
    {VT_STATUS_UNSUPPORTED,
     "unsupported value: a pixel format, camera model or setting the library does not support"},
};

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
