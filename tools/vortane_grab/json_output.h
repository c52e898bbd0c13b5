// --json: what a command found as one JSON object on stdout, its fields in
// a fixed order (docs/vortane-grab.md lists them).
#pragma once

#include <cstdio>

#include <nlohmann/json.hpp>

namespace vortane_grab {

using Json = nlohmann::ordered_json;

inline void printJson(const Json& object) {
  std::printf("%s\n", object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(stdout);
}

}  // namespace vortane_grab
