#include "fault_plan.h"

#include <chrono>

#include "transport_sim/control.h"

namespace transport_sim {
namespace {

constexpr std::string_view kTransportFunctions[] = {
    "TLOpen",
    "TLClose",
    "TLUpdateInterfaceList",
    "TLGetNumInterfaces",
    "TLGetInterfaceID",
    "TLOpenInterface",
    "IFClose",
    "IFUpdateDeviceList",
    "IFGetNumDevices",
    "IFGetDeviceID",
    "IFOpenDevice",
    "DevClose",
    "DevGetPort",
    "DevGetNumDataStreams",
    "DevGetDataStreamID",
    "DevOpenDataStream",
    "DSClose",
    "DSAllocAndAnnounceBuffer",
    "DSQueueBuffer",
    "DSGetBufferInfo",
    "DSStartAcquisition",
    "DSStopAcquisition",
    "DSFlushQueue",
    "GCRegisterEvent",
    "GCUnregisterEvent",
    "EventGetData",
    "RegOpen",
    "RegClose",
    "RegGetData",
    "RegSetData",
};

bool takesFeature(std::string_view function) { return function == "RegGetData" || function == "RegSetData"; }

}  // namespace

bool isTransportFunction(std::string_view name) {
  for (std::string_view known : kTransportFunctions) {
    if (known == name) return true;
  }
  return false;
}

bool FaultPlan::arm(std::string_view function, uint32_t featureId, uint32_t nth, FaultKind kind, int32_t value) {
  if (nth == 0 || !isTransportFunction(function)) return false;
  const std::lock_guard<StateMutex> hold(lock_);
  faults_.push_back(
      Fault{std::string(function), takesFeature(function) ? featureId : TSIM_ANY_FEATURE, nth, kind, value});
  return true;
}

FaultActions FaultPlan::consume(std::string_view function, uint32_t featureId) {
  const std::lock_guard<StateMutex> hold(lock_);
  FaultActions actions;
  actions.clearing = clearings_;
  bool delayed = false;
  for (auto fault = faults_.begin(); fault != faults_.end();) {
    const bool matches =
        fault->function == function && (fault->featureId == TSIM_ANY_FEATURE || fault->featureId == featureId);
    if (!matches || --fault->remaining != 0) {
      ++fault;
      continue;
    }
    switch (fault->kind) {
      case FaultKind::Refuse:
        if (!actions.refusal) actions.refusal = fault->value;
        break;
      case FaultKind::Answer:
        if (!actions.answer) actions.answer = fault->value;
        break;
      case FaultKind::Delay:
        if (!delayed) actions.delayMs = static_cast<uint32_t>(fault->value);
        delayed = true;
        break;
    }
    fault = faults_.erase(fault);
  }
  return actions;
}

void FaultPlan::delay(const FaultActions& actions) {
  std::unique_lock<StateMutex> hold(lock_);
  ++delayed_;
  cleared_.wait_for(hold, std::chrono::milliseconds(actions.delayMs),
                    [&] { return clearings_ != actions.clearing; });
  --delayed_;
}

uint32_t FaultPlan::delayedCalls() {
  const std::lock_guard<StateMutex> hold(lock_);
  return delayed_;
}

void FaultPlan::clear() {
  const std::lock_guard<StateMutex> hold(lock_);
  faults_.clear();
  ++clearings_;
  cleared_.notify_all();
}

}  // namespace transport_sim
