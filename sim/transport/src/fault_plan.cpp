#include "fault_plan.h"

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

bool FaultPlan::arm(std::string_view function, uint32_t featureId, uint32_t nth, int32_t status) {
  if (nth == 0 || !isTransportFunction(function)) return false;
  const std::lock_guard<std::mutex> hold(lock_);
  faults_.push_back(Fault{std::string(function), takesFeature(function) ? featureId : TSIM_ANY_FEATURE, nth, status});
  return true;
}

std::optional<int32_t> FaultPlan::consume(std::string_view function, uint32_t featureId) {
  const std::lock_guard<std::mutex> hold(lock_);
  std::optional<int32_t> status;
  for (auto fault = faults_.begin(); fault != faults_.end();) {
    const bool matches =
        fault->function == function && (fault->featureId == TSIM_ANY_FEATURE || fault->featureId == featureId);
    if (matches && --fault->remaining == 0) {
      if (!status) status = fault->status;
      fault = faults_.erase(fault);
    } else {
      ++fault;
    }
  }
  return status;
}

void FaultPlan::clear() {
  const std::lock_guard<std::mutex> hold(lock_);
  faults_.clear();
}

}  // namespace transport_sim
