#include "frame_timing.h"

#include <algorithm>
#include <cmath>

namespace vortane_grab {
namespace {

// The smallest sample that at least `percent` percent of the samples do not
// exceed; `sorted` is not empty.
double nearestRank(const std::vector<double>& sorted, double percent) {
  const auto rank = static_cast<size_t>(std::ceil(percent / 100.0 * static_cast<double>(sorted.size())));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::optional<Percentiles> percentiles(std::vector<double> samples) {
  if (samples.empty()) return std::nullopt;
  std::sort(samples.begin(), samples.end());
  return Percentiles{nearestRank(samples, 50), nearestRank(samples, 90), nearestRank(samples, 99)};
}

std::vector<double> intervals(std::span<const double> times) {
  std::vector<double> result;
  for (size_t i = 1; i < times.size(); ++i) result.push_back(times[i] - times[i - 1]);
  return result;
}

}  // namespace vortane_grab
