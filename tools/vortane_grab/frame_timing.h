// Timing figures of a grab. The camera's own time stamps do not reach the
// application through the digitizer calls, so the tool times what it sees:
// its IMdigGrab calls, and the arrival of its frame-end hook callbacks.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <vector>

namespace vortane_grab {

using Clock = std::chrono::steady_clock;

// Milliseconds from `from` to `to`.
double millisecondsBetween(Clock::time_point from, Clock::time_point to);

struct Percentiles {
  double p50;
  double p90;
  double p99;
};
// Nearest-rank percentiles; nullopt for no samples.
std::optional<Percentiles> percentiles(std::vector<double> samples);

// The differences of successive times: one fewer than the times.
std::vector<double> intervals(std::span<const double> times);

}  // namespace vortane_grab
