// What the camera's stream did during a grab: the library's stream
// statistics (an extension of VORTANE: frames the camera delivered, taken by
// the grab, dropped and why), and, with the stand-in transport layer, the
// camera's own count of the frames it could not send for want of a queued
// buffer. The report says whether the grab kept up and what would help.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json_output.h"
#include "stand_in_exports.h"
#include "vortane/vortane.h"

namespace vortane_grab {

struct StreamReport {
  // nullopt when the library answers no statistics (an older VORTANE).
  std::optional<VtStreamStatistics> library;
  // The stand-in's counts over the grab; nullopt with another transport layer.
  std::optional<CameraFrameCounts> camera;
};

// Counts one grab: the library's counters are reset when it starts and read
// when it ends; the stand-in's are read at both ends.
class StreamWatch {
 public:
  StreamWatch(int32_t digitizer, int32_t camera);
  StreamReport finish() const;

 private:
  int32_t digitizer_;
  int32_t camera_;
  std::optional<CameraFrameCounts> cameraAtStart_;
};

// What the grab did about frames it could not keep up with: the sessions's
// saving and processing decide the advice.
struct KeepUpAdvice {
  bool saving = false;      // frames are saved during the grab (-e)
  bool processing = false;  // mirroring, sharpening or the negative is on
};

// The warning when frames were dropped with no grab waiting; empty when the
// grab kept up. A frame or two may be dropped at each end of any grab.
std::string keepUpWarning(const StreamReport& report, const KeepUpAdvice& advice);

// The summary's lines, "  stream   1100 frames from the camera: ...".
std::vector<std::string> reportLines(const StreamReport& report);
Json reportJson(const StreamReport& report);

}  // namespace vortane_grab
