#include "stress/stress_plan.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "support/transport_functions.h"
#include "vortane/vortane.h"

namespace vortane::stress {

namespace {

// Types that both calls serve, and those only one of them serves.
constexpr int32_t kBothTypes[] = {
    VT_CTL_GRAB_MODE,        VT_CTL_TRIGGER_SOURCE,   VT_CTL_TRIGGER_MODE,       VT_CTL_GRAB_TIMEOUT,
    VT_CTL_MIRROR_X,         VT_CTL_MIRROR_Y,         VT_CTL_SHARPEN,            VT_CTL_BALANCE_AUTO,
    VT_CTL_SETTING_300,      VT_CTL_TRIGGER_CONDITION, VT_CTL_SETTING_30C,       VT_CTL_MIN_FRAME_DELAY,
    VT_CTL_IGNORE_FRAME_DELAY, VT_CTL_SETTING_110,    VT_CTL_SETTING_114,        VT_CTL_TEST_IMAGE,
    VT_CTL_SETTING_210,      VT_CTL_EXPOSURE_MODE,    VT_CTL_STROBE_SOURCE,      VT_CTL_STROBE_POLARITY,
    VT_CTL_SETTING_260,      VT_CTL_SETTING_264,      VT_CTL_RED_BALANCE,        VT_CTL_BLUE_BALANCE,
    VT_CTL_SETTING_304,      VT_CTL_USER_SET_SELECTOR, VT_CTL_DEFAULT_USER_SET,  VT_CTL_SETTING_000,
    VT_CTL_SETTING_338,      VT_CTL_SETTING_410,      VT_CTL_LINE_SELECTOR,      VT_CTL_LINE_DIRECTION,
    VT_CTL_USER_OUTPUT_428,  VT_CTL_USER_OUTPUT_42C,  VT_CTL_SETTING_430,        VT_CTL_SETTING_434,
    VT_CTL_TRIGGER_PACING,   VT_CTL_TRIGGER_RATE,     VT_CTL_COLOR_INTERPOLATION, VT_CTL_INVERT};
constexpr int32_t kControlOnly[] = {VT_CTL_HALT, VT_CTL_LEVEL_COMMAND, VT_CTL_USER_SET_COMMAND_404,
                                    VT_CTL_USER_SET_COMMAND_408};
constexpr int32_t kInquireOnly[] = {VT_INQ_IMAGE_KIND, VT_INQ_WIDTH,       VT_INQ_HEIGHT,      VT_INQ_FLAG_11C,
                                    VT_INQ_SETTING_128, VT_INQ_TEXT_004,   VT_INQ_MODEL_NAME,  VT_INQ_TEXT_0C4,
                                    VT_INQ_TEXT_084,   VT_INQ_TEXT_0A4,    VT_INQ_READING_420, VT_INQ_READING_424};
// Neither call serves these.
constexpr int32_t kUnknownTypes[] = {0, -1, 1, 4017, 1000029, 1000053, 999999, 0x7fffffff};

// Values: the on, off and default values, the value codes, and bad ones.
const double kValues[] = {VT_ON, VT_OFF, VT_DEFAULT, 0, 1, 2, 3, 4, 12, 13, 14, 15, 17, 20, 21, 24, 25,
                          50, 250, -5, 2000005, 2000006, 2000007, 2000008, 2000009, 2000010, 2000011,
                          2000015, 2000017, 2000019, 2000020, 2000021, 2000022, 1e12, -1e12, 0.5, -0.5,
                          std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
// Pacing rates: off, slow, fast, past 1000.
constexpr double kRates[] = {0, -3, 1, 3, 50, 1000, 2000};

}  // namespace

namespace {

template <size_t N>
bool contains(const int32_t (&table)[N], int32_t type) {
  for (int32_t entry : table) {
    if (entry == type) return true;
  }
  return false;
}

}  // namespace

bool controlServes(int32_t type) { return contains(kBothTypes, type) || contains(kControlOnly, type); }
bool inquireServes(int32_t type) { return contains(kBothTypes, type) || contains(kInquireOnly, type); }

bool isRestartingControl(int32_t type) {
  return type == VT_CTL_TRIGGER_SOURCE || type == VT_CTL_TRIGGER_MODE || type == VT_CTL_TRIGGER_CONDITION;
}

namespace {

// A control type: mostly one that the control serves, sometimes one it
// does not.
int32_t controlType(Random& random) {
  switch (random.below(10)) {
    case 0: return random.percent(50) ? random.pick(kInquireOnly) : random.pick(kUnknownTypes);
    case 1: return random.pick(kControlOnly);
    default: return random.pick(kBothTypes);
  }
}

int32_t inquireType(Random& random) {
  switch (random.below(10)) {
    case 0: return random.percent(50) ? random.pick(kControlOnly) : random.pick(kUnknownTypes);
    case 1:
    case 2: return random.pick(kInquireOnly);
    default: return random.pick(kBothTypes);
  }
}

// A value for a control type. Grab time-outs stay short, so that a camera
// that sends nothing holds a grab for a moment only.
double controlValue(Random& random, int32_t type) {
  if (type == VT_CTL_GRAB_TIMEOUT) return static_cast<double>(random.below(151));
  if (type == VT_CTL_TRIGGER_RATE) return random.pick(kRates);
  if (type == VT_CTL_MIN_FRAME_DELAY) return static_cast<double>(random.below(40));
  return random.pick(kValues);
}

int32_t hookType(Random& random) {
  constexpr int32_t kGood[] = {VT_HOOK_GRAB_START, VT_HOOK_GRAB_END, VT_HOOK_FRAME_START, VT_HOOK_FRAME_END};
  constexpr int32_t kBad[] = {0, 1, 2, 6, 12, 14, VT_HOOK_FRAME_END | 0x100, 0x7fffffff};
  return random.percent(88) ? random.pick(kGood) : random.pick(kBad);
}

Step makeStep(Random& random, const Shape& shape, const std::vector<int32_t>& owned) {
  Step step;
  step.digitizer = owned[random.below(static_cast<uint32_t>(owned.size()))];
  const uint32_t roll = random.below(shape.faults ? 100 : 90);
  if (roll < 7) {
    step.op = Op::Alloc;
    step.value = random.below(80);  // added to the shortest grab time-out
  } else if (roll < 11) {
    step.op = Op::Free;
  } else if (roll < 20) {
    step.op = Op::Grab;
  } else if (roll < 24) {
    step.op = Op::GrabWait;
    step.type = random.percent(85) ? VT_GRAB_END : static_cast<int32_t>(random.below(5));
  } else if (roll < 34) {
    step.op = Op::GrabContinuous;
  } else if (roll < 40) {
    step.op = Op::Halt;
  } else if (roll < 54) {
    step.op = Op::Control;
    step.type = controlType(random);
    step.value = controlValue(random, step.type);
  } else if (roll < 62) {
    step.op = Op::Inquire;
    step.type = inquireType(random);
    step.arg = random.percent(92) ? 1 : 0;
  } else if (roll < 70) {
    step.op = Op::HookAdd;
    step.type = hookType(random);
    step.arg = random.percent(92) ? 1 : 0;
  } else if (roll < 73) {
    step.op = Op::HookRemove;
    step.type = hookType(random);
    step.arg = random.percent(80) ? 1 : 0;
  } else if (roll < 76) {
    step.op = Op::ReplaceBuffer;
  } else if (roll < 78) {
    step.op = Op::OutOfRange;
    step.arg = static_cast<int32_t>(random.below(8));
    constexpr int32_t kNumbers[] = {-1, 64, 65, -10000, 0x7fffffff, INT32_MIN};
    step.digitizer = random.pick(kNumbers);
  } else if (roll < 90) {
    step.op = Op::Pause;
    step.arg = static_cast<int32_t>(1 + random.below(30));
  } else if (roll < 93) {
    step.op = Op::TransportFault;
    step.arg = static_cast<int32_t>(random.below(vortane::testing::kFaultableTransportFunctionCount));
    step.type = static_cast<int32_t>(1 + random.below(4));
    step.value = kInjectedBase - static_cast<int32_t>(random.below(kInjectedCount));
  } else if (roll < 94) {
    step.op = Op::TransportDelay;
    step.arg = static_cast<int32_t>(random.below(vortane::testing::kFaultableTransportFunctionCount));
    step.type = static_cast<int32_t>(1 + random.below(3));
    step.value = 1 + random.below(300);
  } else if (roll < 97) {
    step.op = Op::CameraFault;
    step.arg = static_cast<int32_t>(random.below(5));
  } else if (roll < 98) {
    step.op = Op::ImagingFault;
    step.arg = static_cast<int32_t>(random.below(4));
  } else {
    step.op = Op::KernelFault;
    step.arg = static_cast<int32_t>(random.below(3));
    step.type = static_cast<int32_t>(random.below(8));
  }
  return step;
}

ActStep makeAct(Random& random, const Shape& shape, int32_t digitizer) {
  ActStep act;
  act.own = random.percent(50);
  act.other = static_cast<int32_t>(random.below(static_cast<uint32_t>(shape.cameras)));
  if (act.other == digitizer) act.own = true;
  const uint32_t roll = random.below(1000);
  if (roll < 600) {
    act.act = Act::Nothing;
  } else if (roll < 700) {
    act.act = Act::Inquire;
    act.type = inquireType(random);
  } else if (roll < 790) {
    act.act = Act::Control;
    act.type = controlType(random);
    act.value = controlValue(random, act.type);
  } else if (roll < 860) {
    act.act = Act::Halt;
  } else if (roll < 910) {
    act.act = act.own ? Act::Halt : Act::HaltAndFreeBuffer;
    act.arg = random.percent(30) ? 1 : 0;
  } else if (roll < 955) {
    act.act = Act::Restart;
  } else if (roll < 977) {
    act.act = Act::Grab;
  } else if (roll < 990) {
    act.act = Act::Free;
  } else if (roll < 995) {
    act.act = Act::FreeDefault;
  } else {
    act.act = Act::FreeOwnThenDefault;
    act.own = true;
  }
  act.threadFault = shape.faults && act.act >= Act::Free && random.percent(40);
  return act;
}

}  // namespace

EpochPlan makeEpochPlan(const Shape& shape, uint32_t epoch) {
  Random random(shape.seed * 0x100000001B3ull + epoch);
  EpochPlan plan;
  const uint32_t roll = random.below(10);
  plan.defaults = roll < 5 ? Defaults::None : roll < 7 ? Defaults::Full : roll < 8 ? Defaults::Application
                                                                                    : Defaults::Contest;
  if (shape.threads < 2 && plan.defaults == Defaults::Contest) plan.defaults = Defaults::Full;
  constexpr uint32_t kContestDelaysUs[] = {0, 1, 2, 4, 7, 10, 15, 25, 40, 70};
  plan.contestDelayUs = random.pick(kContestDelaysUs);
  plan.threads.resize(static_cast<size_t>(shape.threads));
  for (int t = 0; t < shape.threads; ++t) {
    std::vector<int32_t> owned;
    for (int32_t d = t; d < shape.cameras; d += shape.threads) owned.push_back(d);
    if (owned.empty()) continue;
    const uint32_t count = 1 + random.below(static_cast<uint32_t>(shape.steps));
    // Most epochs begin by allocating what the thread owns, hooking it and
    // starting its grab.
    std::vector<Step>& steps = plan.threads[t];
    if (random.percent(80)) {
      for (int32_t d : owned) {
        steps.push_back(Step{Op::Alloc, d, 0, 0, 0});
        if (random.percent(30)) continue;
        constexpr int32_t kHooks[] = {VT_HOOK_GRAB_START, VT_HOOK_GRAB_END, VT_HOOK_FRAME_START, VT_HOOK_FRAME_END};
        for (int32_t type : kHooks) {
          if (random.percent(60)) steps.push_back(Step{Op::HookAdd, d, type, 0, 1});
        }
        steps.push_back(Step{Op::GrabContinuous, d, 0, 0, 0});
      }
    }
    for (uint32_t i = 0; i < count; ++i) steps.push_back(makeStep(random, shape, owned));
  }
  plan.actions.resize(static_cast<size_t>(shape.cameras));
  for (int32_t d = 0; d < shape.cameras; ++d) {
    for (int i = 0; i < shape.acts; ++i) plan.actions[d].push_back(makeAct(random, shape, d));
  }
  return plan;
}

namespace {

const char* opName(Op op) {
  static constexpr const char* kNames[] = {
      "IMdigAlloc",    "IMdigFree",    "IMdigGrab",         "IMdigGrabWait",  "IMdigGrabContinuous",
      "IMdigHalt",     "IMdigControl", "IMdigInquire",      "hook add",       "hook remove",
      "replace buffer", "out of range", "transport fault",  "transport delay", "camera fault",
      "imaging fault", "kernel fault", "pause"};
  return kNames[static_cast<int>(op)];
}

const char* actName(Act act) {
  static constexpr const char* kNames[] = {"nothing",          "IMdigInquire",     "IMdigControl",
                                           "IMdigHalt",        "halt and free its buffer", "IMdigGrabContinuous",
                                           "IMdigGrab",        "IMdigFree",        "IMappFreeDefault",
                                           "IMdigFree of its own, then IMappFreeDefault"};
  return kNames[static_cast<int>(act)];
}

}  // namespace

std::string describe(const Step& step) {
  char text[160];
  switch (step.op) {
    case Op::TransportFault:
    case Op::TransportDelay:
      std::snprintf(text, sizeof text, "%s %s #%d %g", opName(step.op), vortane::testing::kFaultableTransportFunctions[step.arg], step.type,
                    step.value);
      break;
    default:
      std::snprintf(text, sizeof text, "%s d%d type %d value %g arg %d", opName(step.op), step.digitizer, step.type,
                    step.value, step.arg);
      break;
  }
  return text;
}

std::string describe(const ActStep& act, int32_t digitizer) {
  char text[160];
  std::snprintf(text, sizeof text, "%s on d%d type %d value %g arg %d%s", actName(act.act),
                act.own ? digitizer : act.other, act.type, act.value, act.arg,
                act.threadFault ? ", next thread creation failing" : "");
  return text;
}

const char* describe(Defaults defaults) {
  static constexpr const char* kNames[] = {"none", "full set", "application only",
                                           "full set against IMdigAlloc of digitizer 0"};
  return kNames[static_cast<int>(defaults)];
}

}  // namespace vortane::stress
