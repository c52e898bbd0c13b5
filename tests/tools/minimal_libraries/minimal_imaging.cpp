// An imaging library with nothing but the ordinals VORTANE imports: it hands
// out identifiers and keeps no pixels. vortane-grab must load and grab with
// it, and say that it cannot save what it cannot read back.
#include <atomic>

#include "imaging_abi.h"

namespace {

// Allocations may come from any thread of the tool or of VORTANE.
std::atomic<int32_t> lastId{0};

int32_t allocate(int32_t* id) {
  const int32_t next = lastId.fetch_add(1) + 1;
  if (id != nullptr) *id = next;
  return next;
}

}  // namespace

extern "C" {

int32_t IMAGING_CALL ImgAllocApplication(int32_t, int32_t* applicationId) { return allocate(applicationId); }
int32_t IMAGING_CALL ImgAllocSystem(const char*, int32_t, int32_t, int32_t* systemId) { return allocate(systemId); }
int32_t IMAGING_CALL ImgAllocDisplay(int32_t, int32_t, const char*, int32_t, int32_t* displayId) {
  return allocate(displayId);
}
int32_t IMAGING_CALL ImgAllocBuffer2d(int32_t, int32_t, int32_t, int32_t, int64_t, int32_t* bufferId) {
  return allocate(bufferId);
}
int32_t IMAGING_CALL ImgAllocBufferColor(int32_t, int32_t, int32_t, int32_t, int32_t, int64_t, int32_t* bufferId) {
  return allocate(bufferId);
}
void IMAGING_CALL ImgSetBufferSetting(int32_t, int64_t, double) {}
void IMAGING_CALL ImgFillBuffer(int32_t, double) {}
void IMAGING_CALL ImgSelectDisplay(int32_t, int32_t) {}
void IMAGING_CALL ImgPut2d(int32_t, int32_t, int32_t, int32_t, int32_t, const void*) {}
void IMAGING_CALL ImgPutColor2d(int32_t, int64_t, int32_t, int32_t, int32_t, int32_t, int32_t, const void*) {}
void IMAGING_CALL ImgCopyBuffer(int32_t, int32_t) {}
void IMAGING_CALL ImgFreeBuffer(int32_t) {}
void IMAGING_CALL ImgFreeDisplay(int32_t) {}
void IMAGING_CALL ImgFreeSystem(int32_t) {}
void IMAGING_CALL ImgFreeApplication(int32_t) {}
int32_t IMAGING_CALL ImgGetHookInfo(int32_t, int64_t, void*) { return 0; }

}  // extern "C"
