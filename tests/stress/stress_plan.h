// What the stress runs: for each epoch, a plan of steps for each application
// thread and a list of acts for the callbacks of each digitizer, all drawn
// from one seed, so that an epoch's plans can be printed and run again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vortane::stress {

// splitmix64: small, fast, and the same on every build.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t bound) { return bound == 0 ? 0 : static_cast<uint32_t>(next() % bound); }
  bool percent(uint32_t chance) { return below(100) < chance; }
  template <typename T, size_t N>
  const T& pick(const T (&table)[N]) {
    return table[below(N)];
  }

 private:
  uint64_t state_;
};

// The shape of a run, fixed by the command line.
struct Shape {
  uint64_t seed = 1;
  int threads = 4;    // application threads
  int cameras = 8;    // digitizers 0 .. cameras-1; thread t owns those with d % threads == t
  int steps = 60;     // most steps of one thread in one epoch
  int acts = 96;      // acts of one digitizer's callbacks in one epoch
  bool faults = true;
};

// What an application thread does in one step.
enum class Op : uint8_t {
  Alloc,           // IMdigAlloc, then a short grab time-out
  Free,            // IMdigFree
  Grab,            // IMdigGrab into the digitizer's buffer
  GrabWait,        // IMdigGrabWait with wait type `type`
  GrabContinuous,  // IMdigGrabContinuous into the digitizer's buffer
  Halt,            // IMdigHalt
  Control,         // IMdigControl(type, value)
  Inquire,         // IMdigInquire(type), into a null result when arg is 0
  HookAdd,         // IMdigHookFunction(type, stressHook or null when arg is 0)
  HookRemove,      // IMdigHookFunction(type | remove), with the registered user data when arg is 1
  ReplaceBuffer,   // halt, then free the destination buffer and allocate another
  OutOfRange,      // a digitizer call (arg picks which) on a number outside 0..63
  TransportFault,  // TsimFailCall(function `arg`, nth `type`)
  TransportDelay,  // TsimDelayCall(function `arg`, nth `type`, `value` ms)
  CameraFault,     // TsimStopFrames, TsimResumeFrames, TsimDisconnect, TsimReconnect (arg), or a line pulse
  ImagingFault,    // IsimFailAllocations(arg, 1)
  KernelFault,     // failNextCreationsForTesting(kind arg, 1, skip type)
  Pause,           // sleep `arg` ms
};

struct Step {
  Op op = Op::Pause;
  int32_t digitizer = 0;
  int32_t type = 0;
  double value = 0;
  int32_t arg = 0;
};

// What a callback does when it runs.
enum class Act : uint8_t {
  Nothing,
  Inquire,              // on `target`
  Control,              // on `target`
  Halt,                 // IMdigHalt of `target`
  HaltAndFreeBuffer,    // of another digitizer: halt (or control 6643 when arg is 1), then free its buffer
  Restart,              // IMdigGrabContinuous of `target` into its buffer
  Grab,                 // IMdigGrab of `target` into its buffer
  Free,                 // IMdigFree of `target`
  FreeDefault,          // IMappFreeDefault
  FreeOwnThenDefault,   // IMdigFree of its own digitizer, then IMappFreeDefault
};

struct ActStep {
  Act act = Act::Nothing;
  bool own = true;  // target is the callback's own digitizer, else `other`
  int32_t other = 0;
  int32_t type = 0;
  double value = 0;
  int32_t arg = 0;
  bool threadFault = false;  // the next thread creation fails, armed just before the act
};

// How the application defaults take part at an epoch's start.
enum class Defaults : uint8_t {
  None,
  Full,         // thread 0: IMappAllocDefault with every out-argument; digitizer 0 is the set's
  Application,  // thread 0: IMappAllocDefault with the application out-argument only
  Contest,      // thread 0 the full set while thread 1 allocates digitizer 0, at once
};

struct EpochPlan {
  Defaults defaults = Defaults::None;
  // In a contest, how long thread 1 lets thread 0 go first, in
  // microseconds: the two calls meet at different points of each other.
  uint32_t contestDelayUs = 0;
  std::vector<std::vector<Step>> threads;     // per application thread
  std::vector<std::vector<ActStep>> actions;  // per digitizer
};

// The transport functions that faults and delays strike (not the close
// functions: a refused close leaves its handle with the transport layer).
// Whether IMdigControl, IMdigInquire serve a type; whether a control
// restarts the camera's acquisition.
bool controlServes(int32_t type);
bool inquireServes(int32_t type);
bool isRestartingControl(int32_t type);

// Injected transport statuses: negative and recognisable.
inline constexpr int32_t kInjectedBase = -1300;
inline constexpr int32_t kInjectedCount = 8;

EpochPlan makeEpochPlan(const Shape& shape, uint32_t epoch);
std::string describe(const Step& step);
std::string describe(const ActStep& act, int32_t digitizer);
const char* describe(Defaults defaults);

}  // namespace vortane::stress
