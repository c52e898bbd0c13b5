/* The public header on its own in a C translation unit. */
#include "vortane/vortane.h"

int32_t vortane_header_status_ok(void);
int32_t vortane_header_status_ok(void) { return VT_STATUS_OK; }
