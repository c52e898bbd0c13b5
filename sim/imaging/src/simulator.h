// The one simulated imaging library of the process.
#pragma once

#include "call_log.h"
#include "live_views.h"
#include "object_table.h"

namespace imaging_sim {

struct Simulator {
  ObjectTable objects;
  CallLog log;
  LiveViews views;  // the displays' windows
};

// Built on first use and never destroyed, so that threads still calling in
// while the process exits find it intact. Any thread.
Simulator& simulator() noexcept;

}  // namespace imaging_sim
