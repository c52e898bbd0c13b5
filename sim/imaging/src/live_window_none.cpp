// Builds without windows: a display stays bookkeeping only.
#include "live_window.h"

namespace imaging_sim {

std::unique_ptr<LiveWindow> LiveWindow::open(const ObjectTable&, int32_t, int32_t) noexcept { return nullptr; }

}  // namespace imaging_sim
