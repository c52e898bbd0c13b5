// One run of a module-lifetime case, in a process of its own: loads
// VORTANE.dll as an application does, brings it into the state the argument
// names, unloads it there, waits, loads it again, uses or releases what is
// left, and unloads it for good.
//
//   module_lifetime_child idle      a digitizer allocated and idle
//   module_lifetime_child grabbing  a continuous grab with a frame-end hook
//   module_lifetime_child released  just after a frame-end callback called
//                                   IMappFreeDefault
//   module_lifetime_child exiting   a continuous grab with a frame-end hook;
//                                   the process ends after the unload,
//                                   without loading the library again
//
// Exit code 0 when every step answered as it must; a ChildFailure when one
// did not (the step is printed). A crash ends the process with its
// exception code, which module_lifetime_test tells apart from these.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "export_prototypes.h"
#include "module_lifetime_child.h"
#include "vortane/vortane.h"

namespace vortane::testing {
namespace {

// What a frame-end hook shares with the main thread.
struct HookScene {
  volatile LONG frames = 0;        // counted by the hook thread, read by main
  HANDLE frameEnded = nullptr;     // auto-reset: set after every frame
  HANDLE contextFreed = nullptr;   // manual-reset: set once IMappFreeDefault returned in the hook
  AppFreeDefaultFn freeDefault = nullptr;
  int32_t ids[5] = {};             // application, system, display, digitizer, image
};

constexpr DWORD kStepWaitMs = 10000;  // bounds each wait for the stand-in camera
constexpr DWORD kUnloadedMs = 300;    // how long the library stays unloaded

struct Exports {
  AppAllocDefaultFn allocDefault = nullptr;
  AppFreeDefaultFn freeDefault = nullptr;
  DigGrabFn grab = nullptr;
  DigGrabContinuousFn grabContinuous = nullptr;
  DigHaltFn halt = nullptr;
  DigInquireFn inquire = nullptr;
  DigHookFunctionFn hookFunction = nullptr;

  bool find(HMODULE module) {
    allocDefault = exportOf<AppAllocDefaultFn>(module, "IMappAllocDefault");
    freeDefault = exportOf<AppFreeDefaultFn>(module, "IMappFreeDefault");
    grab = exportOf<DigGrabFn>(module, "IMdigGrab");
    grabContinuous = exportOf<DigGrabContinuousFn>(module, "IMdigGrabContinuous");
    halt = exportOf<DigHaltFn>(module, "IMdigHalt");
    inquire = exportOf<DigInquireFn>(module, "IMdigInquire");
    hookFunction = exportOf<DigHookFunctionFn>(module, "IMdigHookFunction");
    return allocDefault && freeDefault && grab && grabContinuous && halt && inquire && hookFunction;
  }
};

int fail(ChildFailure failure, const char* step) {
  std::printf("module_lifetime_child: %s\n", step);
  std::fflush(stdout);
  return static_cast<int>(failure);
}

// Frame-end hook of the grabbing case. Hook thread.
int32_t VT_CALL countFrame(int32_t, int32_t, void* userData) {
  auto* scene = static_cast<HookScene*>(userData);
  InterlockedIncrement(&scene->frames);
  SetEvent(scene->frameEnded);
  return 0;
}

// Frame-end hook of the released case: releases the whole set from its
// first call, then lets the main thread unload at once. Hook thread.
int32_t VT_CALL releaseFromCallback(int32_t, int32_t, void* userData) {
  auto* scene = static_cast<HookScene*>(userData);
  if (InterlockedIncrement(&scene->frames) == 1) {
    const int32_t* ids = scene->ids;
    scene->freeDefault(ids[0], ids[1], ids[2], ids[3], ids[4]);
    SetEvent(scene->contextFreed);
  }
  return 0;
}

// Nothing of either stand-in is left once everything is released.
bool standInsHoldNothing() {
  using LiveCount = int32_t (*)(int32_t);
  HMODULE imaging = GetModuleHandleA("MIL.dll");
  HMODULE transport = GetModuleHandleA("BRASKEL.dll");
  if (imaging == nullptr || transport == nullptr) return false;
  const auto imagingLive = exportOf<LiveCount>(imaging, "IsimLiveObjects");
  const auto transportLive = exportOf<LiveCount>(transport, "TsimLiveHandles");
  return imagingLive != nullptr && transportLive != nullptr && imagingLive(-1) == 0 && transportLive(-1) == 0;
}

// The library goes once its last thread has returned, and the stand-ins it
// loaded with it: polls for that, bounded.
bool librariesUnload() {
  for (DWORD waited = 0; waited < kStepWaitMs; waited += 10) {
    if (GetModuleHandleA("VORTANE.dll") == nullptr && GetModuleHandleA("MIL.dll") == nullptr &&
        GetModuleHandleA("BRASKEL.dll") == nullptr) {
      return true;
    }
    Sleep(10);
  }
  return false;
}

int run(const char* state) {
  const bool exiting = std::strcmp(state, "exiting") == 0;
  const bool grabbing = exiting || std::strcmp(state, "grabbing") == 0;
  const bool released = std::strcmp(state, "released") == 0;
  if (!grabbing && !released && std::strcmp(state, "idle") != 0) return fail(ChildFailure::Usage, "unknown state");

  HMODULE module = LoadLibraryA("VORTANE.dll");
  Exports calls;
  if (module == nullptr || !calls.find(module)) return fail(ChildFailure::Load, "first LoadLibrary");
  static HookScene scene;  // outlives run(): an early failure leaves the hook running
  scene.frameEnded = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  scene.contextFreed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  scene.freeDefault = calls.freeDefault;
  int32_t* ids = scene.ids;
  if (calls.allocDefault(0, &ids[0], &ids[1], &ids[2], &ids[3], &ids[4]) != 0) {
    return fail(ChildFailure::Setup, "IMappAllocDefault");
  }
  if (grabbing || released) {
    const HookCallback hook = grabbing ? countFrame : releaseFromCallback;
    if (calls.hookFunction(ids[3], VT_HOOK_FRAME_END, hook, &scene) != 0 ||
        calls.grabContinuous(ids[3], ids[4]) != 0) {
      return fail(ChildFailure::Setup, "hook or continuous grab");
    }
    const HANDLE reached = grabbing ? scene.frameEnded : scene.contextFreed;
    if (WaitForSingleObject(reached, kStepWaitMs) != WAIT_OBJECT_0) return fail(ChildFailure::Setup, "first frame");
  }

  const LONG framesAtUnload = scene.frames;
  FreeLibrary(module);
  Sleep(kUnloadedMs);
  // Returning from main ends the process with the grab and its hook running.
  if (exiting) return 0;
  HMODULE again = LoadLibraryA("VORTANE.dll");
  if (again == nullptr || !calls.find(again)) return fail(ChildFailure::Load, "second LoadLibrary");

  if (released) {
    // The release the callback started ends (this call waits for it); a new
    // set is made and grabs.
    calls.freeDefault(0, 0, 0, 0, 0);
    if (calls.allocDefault(0, &ids[0], &ids[1], &ids[2], &ids[3], &ids[4]) != 0) {
      return fail(ChildFailure::Reuse, "IMappAllocDefault after the reload");
    }
  } else if (again != module) {
    return fail(ChildFailure::Reuse, "the reload mapped another module: the context is lost");
  }
  if (grabbing) {
    // The grab went on while the library was unloaded, and goes on now.
    while (scene.frames == framesAtUnload) {
      if (WaitForSingleObject(scene.frameEnded, kStepWaitMs) != WAIT_OBJECT_0) {
        return fail(ChildFailure::Reuse, "no frame after the reload");
      }
    }
    if (calls.halt(ids[3]) != 0) return fail(ChildFailure::Reuse, "IMdigHalt after the reload");
  }
  int32_t width = 0;
  if (calls.inquire(ids[3], VT_INQ_WIDTH, &width) != 0 || width <= 0 || calls.grab(ids[3], ids[4]) != 0) {
    return fail(ChildFailure::Reuse, "inquire or grab after the reload");
  }
  calls.freeDefault(ids[0], ids[1], ids[2], ids[3], ids[4]);
  if (!standInsHoldNothing()) return fail(ChildFailure::Release, "a stand-in still holds objects");
  FreeLibrary(again);
  if (!librariesUnload()) return fail(ChildFailure::Release, "a library stays loaded after the last FreeLibrary");
  CloseHandle(scene.frameEnded);
  CloseHandle(scene.contextFreed);
  return 0;
}

}  // namespace
}  // namespace vortane::testing

int main(int argc, char** argv) {
  // A crash ends the process with its exception code, without a dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetEnvironmentVariableA("MIL_SIM_LIVE_VIEW", "0");
  if (argc != 2) return static_cast<int>(vortane::testing::ChildFailure::Usage);
  return vortane::testing::run(argv[1]);
}
