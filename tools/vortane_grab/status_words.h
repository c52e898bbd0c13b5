// The library reports failures only as status codes; these are their words.
#pragma once

#include <cstdint>
#include <string>

namespace vortane_grab {

// "time-out: no frame within the grab time-out" for -8; "transport layer
// error N" for a negative code of no meaning of the library's own.
std::string statusWords(int32_t status);
// The same, followed by " (status N)" for the library's own codes.
std::string statusWordsWithCode(int32_t status);
// statusWords() in parentheses, for a value the digitizer did not give.
std::string statusInParentheses(int32_t status);

}  // namespace vortane_grab
