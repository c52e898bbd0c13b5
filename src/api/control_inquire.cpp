// IMdigControl and IMdigInquire after the context check: the digitizer
// check, then the control layer's dispatch.
#include "api/app_context.h"
#include "base/status.h"
#include "control/digitizer_settings.h"

namespace vortane {
int32_t AppContext::control(int32_t digitizerId, int32_t controlType, double value) noexcept {
  const int32_t check = checkDigitizer(digitizerId);
  if (check != status::kOk) return check;
  return controlDigitizer(digitizers[digitizerId], *cameraManager, controlType, value);
}

int32_t AppContext::inquire(int32_t digitizerId, int32_t inquireType, void* result) noexcept {
  const int32_t check = checkDigitizer(digitizerId);
  if (check != status::kOk) return check;
  return inquireDigitizer(digitizers[digitizerId], *cameraManager, inquireType, result);
}

}  // namespace vortane
