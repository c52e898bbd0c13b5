// The rows of the stream statistics block and their dispatch.
#include "control/stream_statistics.h"

#include <cstring>
#include <span>

#include "base/status.h"
#include "control/control_value.h"

namespace vortane {
namespace {

static_assert(sizeof(VtStreamStatistics) == 56, "the same layout in every build");

enum class Statistic : uint8_t {
  Wide,    // the `wide` counter, as an int64
  Narrow,  // the `narrow` counter, as an int32
  All,     // every counter, as a VtStreamStatistics
  Reset,   // control only: every counter to 0
};

struct StatisticsRow {
  int32_t code;
  Statistic kind;
  uint64_t StreamCounters::*wide = nullptr;
  uint32_t StreamCounters::*narrow = nullptr;
};

constexpr StatisticsRow kStatisticsRows[] = {
    {VT_INQ_STAT_FRAMES_DELIVERED, Statistic::Wide, &StreamCounters::framesDelivered},
    {VT_INQ_STAT_FRAMES_TAKEN, Statistic::Wide, &StreamCounters::framesTaken},
    {VT_INQ_STAT_DROPPED_NO_REQUEST, Statistic::Wide, &StreamCounters::droppedNoRequest},
    {VT_INQ_STAT_DROPPED_TOO_EARLY, Statistic::Wide, &StreamCounters::droppedTooEarly},
    {VT_INQ_STAT_DROPPED_UNREADABLE, Statistic::Wide, &StreamCounters::droppedUnreadable},
    {VT_INQ_STAT_GRAB_TIMEOUTS, Statistic::Narrow, nullptr, &StreamCounters::grabTimeouts},
    {VT_INQ_STAT_STREAM_FAILURES, Statistic::Narrow, nullptr, &StreamCounters::streamFailures},
    {VT_INQ_STAT_ACQUISITION_RESTARTS, Statistic::Narrow, nullptr, &StreamCounters::acquisitionRestarts},
    {VT_INQ_STAT_ALL, Statistic::All},
    {VT_CTL_STAT_RESET, Statistic::Reset},
};
static_assert(hasIncreasingCodes(kStatisticsRows));

constexpr bool allInBlock(std::span<const StatisticsRow> rows) {
  for (const StatisticsRow& row : rows) {
    if (!isStatisticsType(row.code)) return false;
  }
  return true;
}
static_assert(allInBlock(kStatisticsRows));

VtStreamStatistics publicForm(const StreamCounters& counted) noexcept {
  return {counted.framesDelivered, counted.framesTaken,  counted.droppedNoRequest,
          counted.droppedTooEarly, counted.droppedUnreadable, counted.grabTimeouts,
          counted.streamFailures,  counted.acquisitionRestarts, 0};
}

template <typename Value>
void writeResult(void* result, const Value& value) noexcept {
  std::memcpy(result, &value, sizeof value);
}

}  // namespace

int32_t controlStatistics(const DigitizerSlot& slot, CameraManager& camera, int32_t controlType) noexcept {
  const StatisticsRow* row = findRowByCode<StatisticsRow>(kStatisticsRows, controlType);
  if (row == nullptr || row->kind != Statistic::Reset) return status::kInvalidArgument;
  return camera.resetStreamCounters(slot.cameraIndex);
}

int32_t inquireStatistics(const DigitizerSlot& slot, CameraManager& camera, int32_t inquireType,
                          void* result) noexcept {
  const StatisticsRow* row = findRowByCode<StatisticsRow>(kStatisticsRows, inquireType);
  if (result == nullptr || row == nullptr || row->kind == Statistic::Reset) return status::kInvalidArgument;
  StreamCounters counted;
  const int32_t status = camera.readStreamCounters(slot.cameraIndex, counted);
  if (status < 0) return status;
  switch (row->kind) {
    case Statistic::Wide:
      writeResult(result, static_cast<int64_t>(counted.*(row->wide)));
      break;
    case Statistic::Narrow:
      writeResult(result, static_cast<int32_t>(counted.*(row->narrow)));
      break;
    case Statistic::All:
      writeResult(result, publicForm(counted));
      break;
    case Statistic::Reset:
      break;
  }
  return status;
}

}  // namespace vortane
