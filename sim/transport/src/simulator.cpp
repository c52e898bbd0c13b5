// The simulator itself: its start-up configuration, the handle lookups, the
// transport layer, interfaces, devices and feature access, and the control
// operations. The data streams and the streaming threads are in
// stream_engine.cpp.
#include "simulator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim_status.h"
#include "text_copy.h"

namespace transport_sim {
namespace {

// Gives interface 0 the ID SIM-IF-0. Listing and opening both build the text here, so an ID read
// from tlGetInterfaceId can be matched again by tlOpenInterface.
std::string interfaceId(uint32_t number) { return "SIM-IF-" + std::to_string(number); }

}  // namespace

Simulator& Simulator::instance() {
  // The local static is initialised once even when several threads make the first call together;
  // the others wait until the constructor is done.
  static Simulator* const simulator = new Simulator();
  return *simulator;
}

// Runs without the state lock that replaceCameras otherwise needs, since no other thread can reach
// the object before instance() returns it.
Simulator::Simulator() { replaceCameras(startupConfig()); }

// The file named by the environment variable, else the built-in camera. A
// file that cannot be read or parsed gives no cameras and a message.
SimConfig Simulator::startupConfig() {
  const char* path = std::getenv(TSIM_CONFIG_ENV);
  // A variable that is set but empty counts as unset.
  if (path == nullptr || *path == '\0') return defaultConfig();
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // This text is what gets printed when the file does not open, because parseConfig is then never
  // called to give its own reason.
  std::string error = "cannot read the file";
  if (file) {
    if (auto config = parseConfig(text.str(), error)) return *config;
  }
  std::fprintf(stderr, "BRASKEL simulator: %s=%s: %s; no cameras\n", TSIM_CONFIG_ENV, path, error.c_str());
  SimConfig none;
  return none;
}

void Simulator::replaceCameras(const SimConfig& config) {
  // Device, features and stream records and the interfaces' device lists share ownership of the
  // old models, which can therefore outlive this list. An index of -1 marks them as removed, so it
  // has to be set before the list lets go of them. Except in the constructor, the caller holds the
  // state lock.
  for (const auto& camera : cameras_) camera->index = -1;
  cameras_.clear();
  for (const CameraConfig& camera : config.cameras) {
    // The size is taken before the model is appended, so the first camera gets 0 and the second 1.
    // Each index thus equals the position in cameras_, which withCamera relies on.
    cameras_.push_back(std::make_shared<CameraModel>(camera, static_cast<int32_t>(cameras_.size())));
  }
  interfaceCount_ = config.interfaces;
}

// Needs the state lock, as it walks the stream table. Two groups have to be woken separately:
// streaming threads share production_, while EventGetData waits on the condition of its own
// stream.
void Simulator::wakeAll() {
  production_.notify_all();
  streams_.forEach([](uint32_t, StreamRecord& stream) { stream.outputReady.notify_all(); });
}

// A handle carries its kind, so at most one of these lookups can succeed and their order does not
// matter. Buffers and events know their stream by handle only and take a second lookup, which
// gives null once that stream has left the table. Transport and interface handles belong to no
// camera and end at null.
CameraModel* Simulator::cameraOfHandleLocked(uint32_t handle) {
  if (const DeviceRecord* device = devices_.find(handle)) return device->camera.get();
  if (const DeviceRecord* device = findDeviceOfPort(handle)) return device->camera.get();
  if (const FeaturesRecord* features = features_.find(handle)) return features->camera.get();
  if (const StreamRecord* stream = streams_.find(handle)) return stream->camera.get();
  if (const BufferRecord* buffer = buffers_.find(handle)) {
    // Looks in the table directly instead of through findStream, so a stream whose closing is
    // under way still leads to its camera.
    if (const StreamRecord* stream = streams_.find(buffer->stream)) return stream->camera.get();
  }
  if (const EventRecord* event = events_.find(handle)) {
    if (const StreamRecord* stream = streams_.find(event->stream)) return stream->camera.get();
  }
  return nullptr;
}

int32_t Simulator::cameraOfHandle(uint32_t handle) {
  std::lock_guard<StateMutex> hold(lock_);
  const CameraModel* camera = cameraOfHandleLocked(handle);
  // -1 has two sources: no camera stands behind the handle, or the camera was removed and its
  // model carries index -1.
  return camera ? camera->index : -1;
}

StreamRecord* Simulator::findStream(uint32_t stream) {
  StreamRecord* record = streams_.find(stream);
  return record && !record->closing ? record : nullptr;
}

DeviceRecord* Simulator::findDeviceOfPort(uint32_t port) {
  if (!handleIsKind(port, HandleKind::Port)) return nullptr;
  // A port shares generation and slot with its device and differs in the kind bits alone: port
  // 0x80010002 stands for device 0x30010002. No port table is needed, and closing the device makes
  // its ports stale too, because the slot's generation moves on.
  return devices_.find(makeHandle(HandleKind::Device, handleGeneration(port), handleIndex(port)));
}

// ---- Transport layer and interfaces ----

int32_t Simulator::tlOpen(uint32_t* transport) {
  if (transport == nullptr) return kInvalidParameter;
  std::lock_guard<StateMutex> hold(lock_);
  const uint32_t handle = transports_.add(std::make_shared<TransportRecord>());
  if (handle == 0) return kError;
  *transport = handle;
  return kOk;
}

int32_t Simulator::tlClose(uint32_t transport) {
  std::lock_guard<StateMutex> hold(lock_);
  return transports_.remove(transport) ? kOk : kInvalidHandle;
}

int32_t Simulator::tlUpdateInterfaceList(uint32_t transport) {
  std::lock_guard<StateMutex> hold(lock_);
  return transports_.find(transport) ? kOk : kInvalidHandle;
}

int32_t Simulator::tlGetNumInterfaces(uint32_t transport, uint32_t* count) {
  std::lock_guard<StateMutex> hold(lock_);
  // The handle is judged before the other arguments, so a closed handle together with a null
  // pointer answers kInvalidHandle. The other calls that take a handle keep this order.
  if (!transports_.find(transport)) return kInvalidHandle;
  if (count == nullptr) return kInvalidParameter;
  *count = interfaceCount_;
  return kOk;
}

int32_t Simulator::tlGetInterfaceId(uint32_t transport, uint32_t index, char* id, uint32_t* size) {
  std::lock_guard<StateMutex> hold(lock_);
  if (!transports_.find(transport)) return kInvalidHandle;
  if (size == nullptr) return kInvalidParameter;
  if (index >= interfaceCount_) return kInvalidIndex;
  copyTextOut(interfaceId(index), id, size);
  return kOk;
}

int32_t Simulator::tlOpenInterface(uint32_t transport, const char* id, uint32_t* interfaceHandle) {
  std::lock_guard<StateMutex> hold(lock_);
  if (!transports_.find(transport)) return kInvalidHandle;
  if (id == nullptr || interfaceHandle == nullptr) return kInvalidParameter;
  for (uint32_t number = 0; number < interfaceCount_; ++number) {
    if (!idNames(id, interfaceId(number))) continue;
    auto record = std::make_shared<InterfaceRecord>();
    record->number = number;
    // Copies the list as it is now. A camera added later appears after ifUpdateDeviceList, and one
    // removed later stays listed with index -1 until then.
    if (number == 0) record->devices = cameras_;
    const uint32_t handle = interfaces_.add(std::move(record));
    if (handle == 0) return kError;
    *interfaceHandle = handle;
    return kOk;
  }
  return kInvalidId;
}

int32_t Simulator::ifClose(uint32_t interfaceHandle) {
  std::lock_guard<StateMutex> hold(lock_);
  // Devices opened through this interface stay open, since their records hold the camera and not
  // the interface.
  return interfaces_.remove(interfaceHandle) ? kOk : kInvalidHandle;
}

int32_t Simulator::ifUpdateDeviceList(uint32_t interfaceHandle) {
  std::lock_guard<StateMutex> hold(lock_);
  InterfaceRecord* record = interfaces_.find(interfaceHandle);
  if (!record) return kInvalidHandle;
  // Any other interface keeps its empty list and still answers kOk.
  if (record->number == 0) record->devices = cameras_;
  return kOk;
}

int32_t Simulator::ifGetNumDevices(uint32_t interfaceHandle, uint32_t* count) {
  std::lock_guard<StateMutex> hold(lock_);
  const InterfaceRecord* record = interfaces_.find(interfaceHandle);
  if (!record) return kInvalidHandle;
  if (count == nullptr) return kInvalidParameter;
  *count = static_cast<uint32_t>(record->devices.size());
  return kOk;
}

int32_t Simulator::ifGetDeviceId(uint32_t interfaceHandle, uint32_t index, char* id, uint32_t* size, int32_t& camera) {
  std::lock_guard<StateMutex> hold(lock_);
  const InterfaceRecord* record = interfaces_.find(interfaceHandle);
  if (!record) return kInvalidHandle;
  if (size == nullptr) return kInvalidParameter;
  if (index >= record->devices.size()) return kInvalidIndex;
  const CameraModel& model = *record->devices[index];
  // Set before the check below, so the caller receives -1 for a removed camera. The earlier
  // returns leave the argument untouched.
  camera = model.index;
  if (model.index < 0) return kNotAvailable;
  copyTextOut(model.deviceId, id, size);
  return kOk;
}

int32_t Simulator::ifOpenDevice(uint32_t interfaceHandle, const char* id, int32_t access, uint32_t* device,
                                int32_t& camera) {
  std::lock_guard<StateMutex> hold(lock_);
  const InterfaceRecord* record = interfaces_.find(interfaceHandle);
  if (!record) return kInvalidHandle;
  if (id == nullptr || device == nullptr || access < kAccessModeFirst || access > kAccessModeExclusive) {
    return kInvalidParameter;
  }
  // The first entry whose ID matches decides the outcome; every path after the match returns.
  for (const auto& model : record->devices) {
    if (!idNames(id, model->deviceId)) continue;
    camera = model->index;
    if (const int32_t status = reachable(*model); status != kOk) return status;
    // Compares models, so opens through other interface handles count as well. Modes 1 and 3 can
    // be open side by side, but with either one open a request for mode 4 is refused, as is any
    // request while mode 4 is open. The scan comes before the new record is added, which would
    // otherwise block itself.
    bool shut = false;
    devices_.forEach([&](uint32_t, const DeviceRecord& open) {
      shut = shut || (open.camera == model && (open.access == kAccessModeExclusive || access == kAccessModeExclusive));
    });
    if (shut) return kResourceInUse;
    auto opened = std::make_shared<DeviceRecord>();
    opened->camera = model;
    opened->access = access;
    const uint32_t handle = devices_.add(std::move(opened));
    if (handle == 0) return kError;
    *device = handle;
    return kOk;
  }
  return kInvalidId;
}

// ---- Devices and feature access ----

int32_t Simulator::devClose(uint32_t device) {
  std::lock_guard<StateMutex> hold(lock_);
  // Sharing the record keeps it and its camera usable after the removal below. The handle is
  // closed even when the answer is a failure from reachable, so closing it again gives
  // kInvalidHandle.
  const std::shared_ptr<DeviceRecord> record = devices_.share(device);
  if (!record) return kInvalidHandle;
  devices_.remove(device);
  return reachable(*record->camera);
}

int32_t Simulator::devGetPort(uint32_t device, uint32_t* port) {
  std::lock_guard<StateMutex> hold(lock_);
  const DeviceRecord* record = devices_.find(device);
  if (!record) return kInvalidHandle;
  if (port == nullptr) return kInvalidParameter;
  if (const int32_t status = reachable(*record->camera); status != kOk) return status;
  *port = makeHandle(HandleKind::Port, handleGeneration(device), handleIndex(device));
  return kOk;
}

int32_t Simulator::regOpen(uint32_t port, uint32_t* features) {
  std::lock_guard<StateMutex> hold(lock_);
  const DeviceRecord* device = findDeviceOfPort(port);
  if (!device) return kInvalidHandle;
  if (features == nullptr) return kInvalidParameter;
  if (const int32_t status = reachable(*device->camera); status != kOk) return status;
  auto record = std::make_shared<FeaturesRecord>();
  // The record holds the camera itself, so a features handle goes on working after the device it
  // came from is closed.
  record->camera = device->camera;
  const uint32_t handle = features_.add(std::move(record));
  if (handle == 0) return kError;
  *features = handle;
  return kOk;
}

int32_t Simulator::regClose(uint32_t features) {
  std::lock_guard<StateMutex> hold(lock_);
  const std::shared_ptr<FeaturesRecord> record = features_.share(features);
  if (!record) return kInvalidHandle;
  features_.remove(features);
  return reachable(*record->camera);
}

int32_t Simulator::regGetData(uint32_t features, uint32_t featureId, int32_t kind, int32_t* dataType, void* value,
                              uint32_t* size) {
  std::lock_guard<StateMutex> hold(lock_);
  const FeaturesRecord* record = features_.find(features);
  if (!record) return kInvalidHandle;
  if (const int32_t status = reachable(*record->camera); status != kOk) return status;
  return record->camera->read(featureId, kind, dataType, value, size);
}

int32_t Simulator::regSetData(uint32_t features, uint32_t featureId, int32_t kind, const void* value,
                              const uint32_t* size) {
  std::lock_guard<StateMutex> hold(lock_);
  const FeaturesRecord* record = features_.find(features);
  if (!record) return kInvalidHandle;
  if (size == nullptr) return kInvalidParameter;
  if (const int32_t status = reachable(*record->camera); status != kOk) return status;
  const int32_t status = record->camera->write(featureId, kind, value, *size);
  // A write may change the trigger settings or fire the software trigger, which streaming threads
  // have to notice. Failed writes wake nobody.
  if (status == kOk) production_.notify_all();
  return status;
}

// ---- Control ----

void Simulator::reset() {
  // Clearing the faults first releases calls held by a delay. The configuration is read before the
  // state lock is taken, so file access does not hold up other calls. Open handles stay in their
  // tables and keep pointing at the old models.
  faults_.clear();
  log_.clear();
  const SimConfig config = startupConfig();
  std::lock_guard<StateMutex> hold(lock_);
  replaceCameras(config);
  wakeAll();
}

void Simulator::load(const SimConfig& config) {
  std::lock_guard<StateMutex> hold(lock_);
  replaceCameras(config);
  wakeAll();
}

void Simulator::clearCameras() {
  std::lock_guard<StateMutex> hold(lock_);
  // Marks the models as replaceCameras does, but leaves the interface count as it was.
  for (const auto& camera : cameras_) camera->index = -1;
  cameras_.clear();
  wakeAll();
}

int32_t Simulator::addCamera(const CameraConfig& config) {
  std::lock_guard<StateMutex> hold(lock_);
  const auto index = static_cast<int32_t>(cameras_.size());
  cameras_.push_back(std::make_shared<CameraModel>(config, index));
  // No thread is woken, since no stream can be open on a camera that has just been made.
  return index;
}

void Simulator::setInterfaceCount(uint32_t count) {
  std::lock_guard<StateMutex> hold(lock_);
  // Lowering the count closes nothing: interface handles already open stay live, while higher
  // numbers can no longer be listed or opened.
  interfaceCount_ = count;
}

int32_t Simulator::cameraCount() {
  std::lock_guard<StateMutex> hold(lock_);
  return static_cast<int32_t>(cameras_.size());
}

int32_t Simulator::liveHandles(int32_t kind) {
  std::lock_guard<StateMutex> hold(lock_);
  // The order must follow the HandleKind enumerators, because the kind is used as the index: 4
  // reads the streams. All counts are taken under one hold of the lock, so the total for -1
  // describes a single moment.
  const int32_t counts[kCountedHandleKinds] = {transports_.live(), interfaces_.live(), devices_.live(),
                                               features_.live(),   streams_.live(),    buffers_.live(),
                                               events_.live()};
  if (kind == -1) {
    int32_t total = 0;
    for (int32_t count : counts) total += count;
    return total;
  }
  // Kind 7, a port, is out of range here and answers -1 like any unknown kind.
  return kind >= 0 && kind < kCountedHandleKinds ? counts[kind] : -1;
}

}  // namespace transport_sim
