// The camera manager's own operations: the transport layer and its first
// interface, counting and probing cameras, opening a camera into a slot and
// closing it again. They run on the application thread inside the
// allocation and free calls, never two at once.
#include "camera/camera_manager.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "base/status.h"
#include "base/text.h"
#include "camera/feature_io.h"
#include "camera/pixel_formats.h"
#include "platform/abi/transport_abi.h"

namespace vortane {
namespace {

constexpr uint32_t kIdCapacity = 1024;
constexpr uint32_t kProbeIdCapacity = 100;
constexpr uint32_t kFormatNameCapacity = 100;
constexpr uint32_t kModelNameCapacity = 64;
constexpr uint32_t kDeviceListTimeoutMs = 500;
constexpr int32_t kAccessExclusive = transport_abi::kAccessControl;
constexpr uint32_t kDefaultGrabTimeoutMs = 5000;

// Frame delay of a camera model: milliseconds per row of the image, or per
// pixel of it (the 32-bit product of width and height).
enum class DelayBasis { Height, Area };
struct ModelDelay {
  std::string_view code;  // characters 4 and 5 of the model name
  DelayBasis basis;
  double msPerUnit;
};
constexpr ModelDelay kModelDelays[] = {
    {"K7", DelayBasis::Height, 0.06578947368421052},  // 1 / 15.2
    {"R5", DelayBasis::Height, 0.03125},              // 1 / 32
    {"R6", DelayBasis::Height, 0.03125},              // 1 / 32
    {"P6", DelayBasis::Height, 0.04566210045662101},  // 1 / 21.9
    {"N6", DelayBasis::Area, 4.70967225390785e-05},   // 1 / 21232.9
    {"H4", DelayBasis::Height, 0.06410256410256411},  // 1 / 15.6
};

int32_t modelDelayMs(const ModelDelay& model, int32_t width, int32_t height) noexcept {
  const int32_t units = model.basis == DelayBasis::Height
                            ? height
                            : static_cast<int32_t>(static_cast<uint32_t>(width) * static_cast<uint32_t>(height));
  return static_cast<int32_t>(units * model.msPerUnit + 0.5);
}

// Which pixel formats a camera may be set to, by the format it has now.
enum class FormatPolicy { AllButMono10, Mono10Only, All };
struct FormatChange {
  std::string_view current;
  FormatPolicy policy;
};
constexpr FormatChange kFormatChanges[] = {
    {"Mono8", FormatPolicy::AllButMono10},
    {"RGB8Packed", FormatPolicy::AllButMono10},
    {"BayerBG8", FormatPolicy::AllButMono10},
    {"Mono10", FormatPolicy::Mono10Only},
    {"Mono12", FormatPolicy::All},
    {"Mono14", FormatPolicy::All},
};

bool accepts(FormatPolicy policy, std::string_view requested) noexcept {
  switch (policy) {
    case FormatPolicy::AllButMono10:
      return requested != "Mono10";
    case FormatPolicy::Mono10Only:
      return requested == "Mono10";
    case FormatPolicy::All:
      return true;
  }
  return false;
}

// Opens the device `id` names and feature access on its port. On failure
// whatever was opened is closed again by the owners (feature access first).
int32_t openDevice(uint32_t interfaceHandle, const char* id, DeviceHandle& device,
                   FeatureAccessHandle& features) noexcept {
  uint32_t handle = 0;
  int32_t status = IFOpenDevice(interfaceHandle, id, kAccessExclusive, &handle);
  device.adopt(handle);
  if (status < 0) return status;
  uint32_t port = 0;
  status = DevGetPort(device.get(), &port);
  if (status < 0) return status;
  handle = 0;
  status = RegOpen(port, &handle);
  features.adopt(handle);
  return status;
}

}  // namespace

CameraManager::~CameraManager() { shutdown(); }

// Opens the transport layer and its first interface. 0 (also at once when
// opened), or the transport layer's non-zero result. A handle obtained
// before a failure is kept for shutdown and not opened again.
int32_t CameraManager::open() noexcept {
  if (opened) return status::kOk;
  if (!transportLayer.valid()) {
    uint32_t handle = 0;
    const int32_t status = TLOpen(&handle);
    // A handle handed out is closed by shutdown, whatever the status said.
    transportLayer.adopt(handle);
    if (status != 0) return status;
  }
  if (!firstInterface.valid()) {
    const int32_t status = openFirstInterface();
    if (status != 0) return status;
  }
  opened = true;
  return status::kOk;
}

// Opens interface 0 of the transport layer into firstInterface. 0, -6 when
// there is none, or the transport layer's non-zero result.
int32_t CameraManager::openFirstInterface() noexcept {
  const uint32_t transportHandle = transportLayer.get();
  int32_t status = TLUpdateInterfaceList(transportHandle, 0);
  if (status != 0) return status;
  uint32_t count = 0;
  status = TLGetNumInterfaces(transportHandle, &count);
  if (status != 0) return status;
  if (count == 0) return status::kUnsupported;
  char id[kIdCapacity + 1] = {};  // one byte more than offered: always terminated
  uint32_t size = kIdCapacity;
  status = TLGetInterfaceID(transportHandle, 0, id, &size);
  if (status != 0) return status;
  uint32_t handle = 0;
  status = TLOpenInterface(transportHandle, id, &handle);
  firstInterface.adopt(handle);
  return status;
}

// Closes every camera, the interface and the transport layer. Always 0;
// safe to call again.
int32_t CameraManager::shutdown() noexcept {
  for (int32_t index = 0; index < kCameraSlotCount; ++index) closeCamera(index);
  firstInterface.reset();
  transportLayer.reset();
  opened = false;
  return status::kOk;
}

// Stores 1 or 0; 0 when opened, -10003 when not.
int32_t CameraManager::checkOpened(int32_t& isOpen) noexcept {
  isOpen = opened ? 1 : 0;
  return opened ? status::kOk : status::kNotInitialised;
}

// Refreshes the device list and stores the number of cameras. The
// transport layer's result; -10003 (count untouched) when not opened.
int32_t CameraManager::countCameras(uint32_t& cameraCount) noexcept {
  if (!opened) return status::kNotInitialised;
  cameraCount = 0;
  const int32_t status = IFUpdateDeviceList(firstInterface.get(), kDeviceListTimeoutMs);
  if (status < 0) return status;
  uint32_t count = 0;
  const int32_t result = IFGetNumDevices(firstInterface.get(), &count);
  cameraCount = count;
  return result;
}

// Stores the current pixel-format code of the camera at `deviceIndex`: read
// through its slot when the camera is open, else by opening the device for
// the moment. The read's result; -6 for a format none of the six; -10003
// when not opened; a transport failure. `pixelFormat` is written only on
// success.
int32_t CameraManager::probePixelFormat(int32_t deviceIndex, int32_t& pixelFormat) noexcept {
  if (!opened) return status::kNotInitialised;
  char id[kProbeIdCapacity + 1] = {};  // one byte more than offered: always terminated
  uint32_t size = kProbeIdCapacity;
  int32_t status = IFGetDeviceID(firstInterface.get(), static_cast<uint32_t>(deviceIndex), id, &size);
  if (status < 0) return status;
  for (int32_t index = 0; index < kCameraSlotCount; ++index) {
    if (slots[index].inUse && std::string_view(slots[index].deviceId) == std::string_view(id)) {
      return getPixelFormat(index, pixelFormat);
    }
  }
  DeviceHandle device;
  FeatureAccessHandle features;
  status = openDevice(firstInterface.get(), id, device, features);
  if (status < 0) return status;
  char name[kFormatNameCapacity] = {};
  uint32_t nameSize = kFormatNameCapacity;
  status = feature_io::readText(features.get(), FeatureId::PixelFormat, name, &nameSize);
  if (status < 0) return status;
  const PixelFormatInfo* format = findPixelFormat(boundedText(name, kFormatNameCapacity));
  if (format == nullptr) return status::kUnsupported;
  pixelFormat = format->code;
  return status;
}

// Opens the camera at `deviceIndex` into the lowest free slot, configures it
// and starts its acquisition; stores the slot's index in `cameraIndex`, or
// -1 on failure, when nothing is left open. 0; -10003 not opened
// (`cameraIndex` untouched); -10001 no camera on the interface; -10000 all
// slots in use; -7 pixel format not accepted; -6 a pixel-format code
// outside the six or a frame size the camera cannot have; -10004 out of
// memory or system resources; -10001 or -10002 from startAcquisition; a
// transport failure.
int32_t CameraManager::openCamera(int32_t deviceIndex, int32_t& cameraIndex, int32_t triggerMode,
                                  int32_t feature128Value, uint32_t startFlags, int32_t pixelFormat) noexcept {
  if (!opened) return status::kNotInitialised;
  cameraIndex = -1;
  uint32_t count = 0;
  int32_t status = countCameras(count);
  if (status < 0) return status;
  if (count == 0) return status::kSlotNotOpen;
  int32_t freeIndex = 0;
  while (freeIndex < kCameraSlotCount && slots[freeIndex].inUse) ++freeIndex;
  if (freeIndex == kCameraSlotCount) return status::kWrongState;

  char id[kIdCapacity + 1] = {};  // one byte more than offered: always terminated
  uint32_t size = kIdCapacity;
  status = IFGetDeviceID(firstInterface.get(), static_cast<uint32_t>(deviceIndex), id, &size);
  if (status < 0) return status;
  DeviceHandle device;
  FeatureAccessHandle features;
  status = openDevice(firstInterface.get(), id, device, features);
  if (status < 0) return status;

  CameraSlot& camera = slots[freeIndex];
  camera.inUse = true;
  copyText(camera.deviceId, sizeof camera.deviceId, id);
  camera.device = std::move(device);
  camera.featureAccess = std::move(features);
  cameraIndex = freeIndex;
  status = configureCamera(freeIndex, triggerMode, feature128Value, startFlags, pixelFormat);
  if (status < 0) {
    cameraIndex = -1;
    closeCamera(freeIndex);
    return status;
  }
  return status::kOk;
}

// Everything openCamera does once the slot holds the camera's handles; a
// failure is closed by the caller.
int32_t CameraManager::configureCamera(int32_t cameraIndex, int32_t triggerMode, int32_t feature128Value,
                                       uint32_t startFlags, int32_t pixelFormat) noexcept {
  CameraSlot& camera = slots[cameraIndex];
  if (!platform::Event::create(camera.stopEvent) || !camera.handoff.createSync()) {
    return status::kAllocationFailed;
  }
  const PixelFormatInfo* format = findPixelFormat(pixelFormat);
  if (format == nullptr) return status::kUnsupported;
  char name[sizeof camera.pixelFormatName] = {};
  copyText(name, sizeof name, format->name);
  if (!isPixelFormatAccepted(cameraIndex, name)) return status::kInvalidArgument;
  int32_t status = setPixelFormat(cameraIndex, name);
  if (status < 0) return status;
  copyText(camera.pixelFormatName, sizeof camera.pixelFormatName, name);
  status = setTriggerMode(cameraIndex, triggerMode);
  if (status < 0) return status;

  // Start-up settings, each written only where the camera reports it
  // writable.
  const struct {
    FeatureId id;
    int32_t value;
  } startup[] = {
      {FeatureId::Setting128, feature128Value},
      {FeatureId::Flag11C, static_cast<int32_t>(startFlags & 1u)},
      {FeatureId::Flag118, static_cast<int32_t>((startFlags >> 1) & 1u)},
  };
  for (const auto& setting : startup) {
    int32_t access = 0;
    status = feature_io::queryAccess(camera.featureAccess.get(), setting.id, access);
    if (status < 0) return status;
    if (!feature_io::isWritableAccess(access)) continue;
    status = setIntegerFeature(cameraIndex, setting.id, setting.value);
    if (status < 0) return status;
  }

  int32_t delayMs = 0;
  computeModelFrameDelay(cameraIndex, delayMs);
  setMinFrameDelay(cameraIndex, static_cast<uint32_t>(delayMs));
  status = getWidth(cameraIndex, camera.width);
  if (status < 0) return status;
  status = getHeight(cameraIndex, camera.height);
  if (status < 0) return status;

  // The frame size comes from the camera: checked before anything is
  // allocated from it.
  const int64_t frameSize = int64_t{camera.width} * camera.height * format->bytesPerPixel();
  if (camera.width <= 0 || camera.height <= 0 || frameSize > INT32_MAX) return status::kUnsupported;
  if (!camera.handoff.allocateFrame(static_cast<int32_t>(frameSize))) return status::kAllocationFailed;
  camera.frameSize = static_cast<int32_t>(frameSize);
  camera.handoff.setGrabTimeout(kDefaultGrabTimeoutMs);
  return startAcquisition(cameraIndex);
}

// Stops the camera and resets its slot to a free one: the handles (feature
// access first), the events, the lock and the frame buffer go with the
// record. 0, -7, -10001.
int32_t CameraManager::closeCamera(int32_t cameraIndex) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  CameraSlot& camera = slots[cameraIndex];
  stopCamera(camera, cameraIndex);
  std::destroy_at(&camera);
  std::construct_at(&camera);
  return status::kOk;
}

void CameraManager::stopCamera(CameraSlot& camera, int32_t cameraIndex) noexcept {
  stopAcquisition(cameraIndex);
  if (camera.featureAccess.valid()) {
    feature_io::executeCommand(camera.featureAccess.get(), FeatureId::AcquisitionCommand, 0);
  }
}

// The frame delay of the camera's model, from characters 4 and 5 of the
// first 8 of its model name and the image size. 0; -6 (`delayMs` untouched)
// for an unknown model; -7, -10001.
int32_t CameraManager::computeModelFrameDelay(int32_t cameraIndex, int32_t& delayMs) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  char name[kModelNameCapacity] = {};
  uint32_t size = kModelNameCapacity;
  std::string_view model;
  if (getModelName(cameraIndex, name, &size) >= 0) model = boundedText(name, kModelNameCapacity).substr(0, 8);
  const std::string_view code = model.size() > 4 ? model.substr(4, 2) : std::string_view();
  int32_t width = 0;
  int32_t height = 0;
  if (getWidth(cameraIndex, width) < 0) width = 0;
  if (getHeight(cameraIndex, height) < 0) height = 0;
  for (const ModelDelay& row : kModelDelays) {
    if (row.code == code) {
      delayMs = modelDelayMs(row, width, height);
      return status::kOk;
    }
  }
  return status::kUnsupported;
}

// Whether the camera, in the pixel format it has now, may be set to `name`.
// False when its current format cannot be read or is none of the six.
bool CameraManager::isPixelFormatAccepted(int32_t cameraIndex, const char* name) noexcept {
  if (checkSlot(cameraIndex) < 0 || name == nullptr) return false;
  char current[kFormatNameCapacity] = {};
  uint32_t size = kFormatNameCapacity;
  if (feature_io::readText(slots[cameraIndex].featureAccess.get(), FeatureId::PixelFormat, current, &size) < 0) {
    return false;
  }
  const std::string_view currentName = boundedText(current, kFormatNameCapacity);
  for (const FormatChange& change : kFormatChanges) {
    if (change.current == currentName) return accepts(change.policy, name);
  }
  return false;
}

CameraSlot* CameraManager::slot(int32_t cameraIndex) noexcept {
  return cameraIndex < 0 || cameraIndex >= kCameraSlotCount ? nullptr : &slots[cameraIndex];
}

const CameraSlot* CameraManager::slot(int32_t cameraIndex) const noexcept {
  return cameraIndex < 0 || cameraIndex >= kCameraSlotCount ? nullptr : &slots[cameraIndex];
}

int32_t CameraManager::checkSlot(int32_t cameraIndex) const noexcept {
  if (cameraIndex < 0 || cameraIndex >= kCameraSlotCount) return status::kInvalidArgument;
  return slots[cameraIndex].inUse ? status::kOk : status::kSlotNotOpen;
}

}  // namespace vortane
