#include "stream_report.h"

namespace vortane_grab {
namespace {

// Frames that a grab that keeps up may still see dropped: one before its
// first request, and those after its last.
constexpr uint64_t kEdgeDrops = 2;

std::optional<CameraFrameCounts> cameraCounts(int32_t camera) {
  const auto read = standInExports().cameraFrameCounts;
  CameraFrameCounts counts{};
  if (read == nullptr || read(camera, &counts) != 0) return std::nullopt;
  return counts;
}

std::string plural(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

StreamWatch::StreamWatch(int32_t digitizer, int32_t camera) : digitizer_(digitizer), camera_(camera) {
  IMdigControl(digitizer_, VT_CTL_STAT_RESET, 0);
  cameraAtStart_ = cameraCounts(camera_);
}

StreamReport StreamWatch::finish() const {
  StreamReport report;
  VtStreamStatistics counted{};
  if (IMdigInquire(digitizer_, VT_INQ_STAT_ALL, &counted) == VT_STATUS_OK) report.library = counted;
  const std::optional<CameraFrameCounts> atEnd = cameraCounts(camera_);
  if (cameraAtStart_ && atEnd) {
    report.camera = CameraFrameCounts{atEnd->produced - cameraAtStart_->produced,
                                      atEnd->filled - cameraAtStart_->filled,
                                      atEnd->notSent - cameraAtStart_->notSent};
  }
  return report;
}

std::string keepUpWarning(const StreamReport& report, const KeepUpAdvice& advice) {
  if (!report.library || report.library->droppedNoRequest <= kEdgeDrops) return {};
  const VtStreamStatistics& counted = *report.library;
  std::string help;
  if (advice.saving) help = "save fewer frames (a larger --every, or only the last)";
  if (advice.processing) help += std::string(help.empty() ? "" : " or ") + "switch the processing off";
  if (help.empty()) help = "lower the camera's frame rate or trigger it";
  return "the grab did not keep up: the camera delivered " + std::to_string(counted.framesDelivered) +
         " frames, the grab took " + std::to_string(counted.framesTaken) + " and " +
         std::to_string(counted.droppedNoRequest) + " came while no grab was waiting; to keep up, " + help;
}

std::vector<std::string> reportLines(const StreamReport& report) {
  std::vector<std::string> lines;
  if (report.library) {
    const VtStreamStatistics& counted = *report.library;
    std::string line = plural(counted.framesDelivered, "frame", "frames") + " from the camera: " +
                       std::to_string(counted.framesTaken) + " taken, " + std::to_string(counted.droppedNoRequest) +
                       " dropped with no grab waiting";
    if (counted.droppedTooEarly > 0) line += ", " + std::to_string(counted.droppedTooEarly) + " within the frame delay";
    if (counted.droppedUnreadable > 0) line += ", " + std::to_string(counted.droppedUnreadable) + " unreadable";
    lines.push_back(line);
    if (counted.streamFailures > 0 || counted.acquisitionRestarts > 0) {
      lines.push_back("the stream ended by itself " + plural(counted.streamFailures, "time", "times") +
                      " and was restarted " + plural(counted.acquisitionRestarts, "time", "times"));
    }
  } else {
    lines.push_back("no statistics: this VORTANE library answers none");
  }
  if (report.camera) {
    lines.push_back(plural(report.camera->filled, "buffer", "buffers") + " filled by the camera, " +
                    std::to_string(report.camera->notSent) +
                    " frames not sent for want of a queued buffer (the stand-in's own count)");
  }
  return lines;
}

Json reportJson(const StreamReport& report) {
  Json stream = nullptr;
  if (report.library) {
    const VtStreamStatistics& counted = *report.library;
    stream = {{"framesDelivered", counted.framesDelivered},
              {"framesTaken", counted.framesTaken},
              {"droppedNoRequest", counted.droppedNoRequest},
              {"droppedTooEarly", counted.droppedTooEarly},
              {"droppedUnreadable", counted.droppedUnreadable},
              {"grabWaitsTimedOut", counted.grabTimeouts},
              {"streamFailures", counted.streamFailures},
              {"acquisitionRestarts", counted.acquisitionRestarts}};
  }
  Json camera = nullptr;
  if (report.camera) {
    camera = {{"produced", report.camera->produced},
              {"filled", report.camera->filled},
              {"notSent", report.camera->notSent}};
  }
  return {{"stream", stream}, {"cameraFrames", camera}};
}

}  // namespace vortane_grab
