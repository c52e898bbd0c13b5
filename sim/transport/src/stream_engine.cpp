// The simulator's stream engine: data streams and their buffers, the
// new-buffer event, and the streaming thread that makes each run's frames.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "sim_status.h"
#include "simulator.h"
#include "text_copy.h"

namespace transport_sim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kStreamId = "Stream0";
constexpr int32_t kNewBufferEvent = 1;
constexpr uint32_t kEventRecordBytes = 8;
// Waits this long or longer never time out.
constexpr uint64_t kForeverMs = 1000ull * 60 * 60 * 24 * 365;

// DSGetBufferInfo's information codes, and the type codes it answers.
constexpr int32_t kInfoAddress = 0;
constexpr int32_t kInfoSize = 1;
constexpr int32_t kInfoUserValue = 2;
constexpr int32_t kInfoFrameNumber = 3;
constexpr int32_t kInfoTypePointer = 0;
constexpr int32_t kInfoTypeInteger = 6;

// The shortest frame period slept between frames. Timed waits are not finer
// than about a millisecond everywhere (Windows counts them in milliseconds),
// so a camera faster than 2000 frames a second would oversleep many periods:
// it yields the processor between frames instead.
constexpr Clock::duration kShortestSleptPeriod = std::chrono::microseconds(500);

Clock::duration framePeriod(double framesPerSecond) {
  const auto period = std::chrono::duration<double>(1.0 / framesPerSecond);
  if (!(period.count() < 1e9)) return std::chrono::hours(24 * 365);
  return std::max<Clock::duration>(std::chrono::duration_cast<Clock::duration>(period), Clock::duration(1));
}

template <typename Value>
int32_t answerValue(const Value& answer, int32_t typeCode, int32_t* type, void* value, uint32_t* size) {
  if (value == nullptr) {
    *size = sizeof answer;
    return kOk;
  }
  if (*size < sizeof answer) {
    *size = sizeof answer;
    return kBufferTooSmall;
  }
  std::memcpy(value, &answer, sizeof answer);
  *size = sizeof answer;
  if (type) *type = typeCode;
  return kOk;
}

}  // namespace

// ---- Device streams ----

int32_t Simulator::devGetNumDataStreams(uint32_t device, uint32_t* count) {
  std::lock_guard<StateMutex> hold(lock_);
  const DeviceRecord* record = devices_.find(device);
  if (!record) return kInvalidHandle;
  if (count == nullptr) return kInvalidParameter;
  if (const int32_t status = reachable(*record->camera); status != kOk) return status;
  *count = 1;
  return kOk;
}

int32_t Simulator::devGetDataStreamId(uint32_t device, uint32_t index, char* id, uint32_t* size) {
  std::lock_guard<StateMutex> hold(lock_);
  const DeviceRecord* record = devices_.find(device);
  if (!record) return kInvalidHandle;
  if (size == nullptr) return kInvalidParameter;
  if (const int32_t status = reachable(*record->camera); status != kOk) return status;
  if (index != 0) return kInvalidIndex;
  copyTextOut(kStreamId, id, size);
  return kOk;
}

// ---- Data streams ----

int32_t Simulator::devOpenDataStream(uint32_t device, const char* id, uint32_t* stream) {
  std::lock_guard<StateMutex> hold(lock_);
  DeviceRecord* record = devices_.find(device);
  if (!record) return kInvalidHandle;
  if (id == nullptr || stream == nullptr) return kInvalidParameter;
  if (const int32_t status = reachable(*record->camera); status != kOk) return status;
  if (!idNames(id, kStreamId)) return kInvalidId;
  if (streams_.find(record->stream)) return kResourceInUse;
  auto opened = std::make_shared<StreamRecord>();
  opened->camera = record->camera;
  opened->device = device;
  const uint32_t handle = streams_.add(std::move(opened));
  if (handle == 0) return kError;
  record->stream = handle;
  *stream = handle;
  return kOk;
}

// Stops the run and waits for its thread. The lock is released while
// joining, so the thread can finish the frame it is filling.
void Simulator::stopRun(std::unique_lock<StateMutex>& hold, StreamRecord& stream) {
  stream.started = false;
  production_.notify_all();
  std::thread thread = std::move(stream.thread);
  if (thread.joinable()) {
    hold.unlock();
    thread.join();
    hold.lock();
  }
}

int32_t Simulator::dsClose(uint32_t stream) {
  std::unique_lock<StateMutex> hold(lock_);
  const std::shared_ptr<StreamRecord> record = streams_.share(stream);
  if (!record || record->closing) return kInvalidHandle;
  record->closing = true;
  record->outputReady.notify_all();
  stopRun(hold, *record);
  for (uint32_t buffer : record->announced) buffers_.remove(buffer);
  events_.remove(record->event);
  if (DeviceRecord* device = devices_.find(record->device); device && device->stream == stream) device->stream = 0;
  streams_.remove(stream);
  return reachable(*record->camera);
}

int32_t Simulator::dsAllocAndAnnounceBuffer(uint32_t stream, uint32_t size, uint32_t userValue, uint32_t* buffer) {
  std::lock_guard<StateMutex> hold(lock_);
  StreamRecord* record = findStream(stream);
  if (!record) return kInvalidHandle;
  if (buffer == nullptr) return kInvalidParameter;
  if (const int32_t status = reachable(*record->camera); status != kOk) return status;
  auto announced = std::make_shared<BufferRecord>();
  // A buffer of 0 bytes still has an address.
  announced->memory.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]());
  if (!announced->memory) return kError;
  announced->stream = stream;
  announced->size = size;
  announced->userValue = userValue;
  const uint32_t handle = buffers_.add(std::move(announced));
  if (handle == 0) return kError;
  record->announced.push_back(handle);
  *buffer = handle;
  return kOk;
}

int32_t Simulator::dsQueueBuffer(uint32_t stream, uint32_t buffer) {
  std::lock_guard<StateMutex> hold(lock_);
  StreamRecord* record = findStream(stream);
  if (!record) return kInvalidHandle;
  BufferRecord* queued = buffers_.find(buffer);
  if (!queued || queued->stream != stream) return kInvalidHandle;
  if (const int32_t status = reachable(*record->camera); status != kOk) return status;
  if (queued->place == BufferPlace::Input || queued->place == BufferPlace::Filling) return kResourceInUse;
  if (queued->place == BufferPlace::Output) std::erase(record->output, buffer);
  queued->place = BufferPlace::Input;
  record->input.push_back(buffer);
  // A fast free-running camera waits for a buffer when it has none.
  if (record->input.size() == 1) production_.notify_all();
  return kOk;
}

int32_t Simulator::dsGetBufferInfo(uint32_t stream, uint32_t buffer, int32_t info, int32_t* type, void* value,
                                   uint32_t* size) {
  std::lock_guard<StateMutex> hold(lock_);
  const StreamRecord* record = findStream(stream);
  if (!record) return kInvalidHandle;
  const BufferRecord* queried = buffers_.find(buffer);
  if (!queried || queried->stream != stream) return kInvalidHandle;
  if (size == nullptr) return kInvalidParameter;
  if (const int32_t status = reachable(*record->camera); status != kOk) return status;
  switch (info) {
    case kInfoAddress:
      return answerValue(static_cast<void*>(queried->memory.get()), kInfoTypePointer, type, value, size);
    case kInfoSize:
      return answerValue(queried->size, kInfoTypeInteger, type, value, size);
    case kInfoUserValue:
      return answerValue(queried->userValue, kInfoTypeInteger, type, value, size);
    case kInfoFrameNumber:
      return answerValue(queried->frameNumber, kInfoTypeInteger, type, value, size);
    default:
      return kInvalidParameter;
  }
}

int32_t Simulator::dsStartAcquisition(uint32_t stream, uint64_t frameCount) {
  std::lock_guard<StateMutex> hold(lock_);
  const std::shared_ptr<StreamRecord> record = streams_.share(stream);
  if (!record || record->closing) return kInvalidHandle;
  if (const int32_t status = reachable(*record->camera); status != kOk) return status;
  if (record->started) return kResourceInUse;
  record->started = true;
  record->run += 1;
  record->frameLimit = frameCount == UINT64_MAX ? 0 : frameCount;
  record->deliveredInRun = 0;
  record->trigger = record->camera->trigger();
  record->triggersSeen = record->camera->triggers;
  try {
    record->thread = std::thread(&Simulator::streamLoop, this, record, record->run);
  } catch (const std::exception&) {
    record->started = false;
    return kError;
  }
  return kOk;
}

int32_t Simulator::dsStopAcquisition(uint32_t stream) {
  std::unique_lock<StateMutex> hold(lock_);
  const std::shared_ptr<StreamRecord> record = streams_.share(stream);
  if (!record || record->closing) return kInvalidHandle;
  stopRun(hold, *record);
  return reachable(*record->camera);
}

int32_t Simulator::dsFlushQueue(uint32_t stream, int32_t mode) {
  std::lock_guard<StateMutex> hold(lock_);
  StreamRecord* record = findStream(stream);
  if (!record) return kInvalidHandle;
  if (const int32_t status = reachable(*record->camera); status != kOk) return status;
  if (mode == 0) {
    for (uint32_t buffer : record->input) {
      buffers_.find(buffer)->place = BufferPlace::Output;
      record->output.push_back(buffer);
    }
    record->input.clear();
    record->outputReady.notify_all();
  } else if (mode == 1) {
    for (uint32_t buffer : record->output) buffers_.find(buffer)->place = BufferPlace::Caller;
    record->output.clear();
  } else {
    return kInvalidParameter;
  }
  return kOk;
}

// ---- Events ----

int32_t Simulator::gcRegisterEvent(uint32_t stream, int32_t eventType, uint32_t* event) {
  std::lock_guard<StateMutex> hold(lock_);
  StreamRecord* record = findStream(stream);
  if (!record) return kInvalidHandle;
  if (eventType != kNewBufferEvent || event == nullptr) return kInvalidParameter;
  if (const int32_t status = reachable(*record->camera); status != kOk) return status;
  if (events_.find(record->event)) return kResourceInUse;
  auto registered = std::make_shared<EventRecord>();
  registered->stream = stream;
  const uint32_t handle = events_.add(std::move(registered));
  if (handle == 0) return kError;
  record->event = handle;
  *event = handle;
  return kOk;
}

int32_t Simulator::gcUnregisterEvent(uint32_t stream, int32_t eventType) {
  std::lock_guard<StateMutex> hold(lock_);
  StreamRecord* record = findStream(stream);
  if (!record) return kInvalidHandle;
  if (eventType != kNewBufferEvent || !events_.find(record->event)) return kInvalidParameter;
  events_.remove(record->event);
  record->event = 0;
  record->outputReady.notify_all();
  return reachable(*record->camera);
}

// Waits up to the time-out for the oldest filled buffer. The wait ends early,
// failing, when the event is unregistered, the stream closed or the camera
// disconnected or removed.
int32_t Simulator::eventGetData(uint32_t event, void* data, uint32_t* size, uint64_t timeoutMs) {
  std::unique_lock<StateMutex> hold(lock_);
  const EventRecord* registered = events_.find(event);
  if (!registered) return kInvalidHandle;
  const std::shared_ptr<StreamRecord> stream = streams_.share(registered->stream);
  if (!stream || stream->closing) return kInvalidHandle;
  if (data == nullptr || size == nullptr) return kInvalidParameter;
  if (*size < kEventRecordBytes) {
    *size = kEventRecordBytes;
    return kBufferTooSmall;
  }
  const CameraModel& camera = *stream->camera;
  const auto settled = [&] {
    return !stream->output.empty() || !events_.find(event) || stream->closing || reachable(camera) != kOk;
  };
  if (timeoutMs >= kForeverMs) {
    stream->outputReady.wait(hold, settled);
  } else {
    stream->outputReady.wait_for(hold, std::chrono::milliseconds(timeoutMs), settled);
  }
  if (!events_.find(event) || stream->closing) return kAborted;
  if (const int32_t status = reachable(camera); status != kOk) return status;
  if (stream->output.empty()) return kTimeout;
  const uint32_t buffer = stream->output.front();
  stream->output.pop_front();
  BufferRecord* filled = buffers_.find(buffer);
  if (!filled) return kAborted;
  filled->place = BufferPlace::Caller;
  const uint32_t record[2] = {buffer, filled->userValue};
  std::memcpy(data, record, sizeof record);
  *size = kEventRecordBytes;
  return kOk;
}

// ---- Streaming ----

// The streaming thread of one run of a started stream. Makes frames while
// the camera's acquisition command is on and the camera is connected and not
// paused: at the frame rate, on a schedule of absolute deadlines, in free
// run; one per trigger the camera accepted since the start otherwise. Sleeps on the production
// condition between frames and ends when the run is stopped or the stream
// closed.
void Simulator::streamLoop(std::shared_ptr<StreamRecord> stream, uint64_t run) {
  std::unique_lock<StateMutex> hold(lock_);
  std::vector<uint8_t> scratch;
  bool scheduled = false;
  Clock::time_point deadline;
  while (stream->started && stream->run == run && !stream->closing) {
    CameraModel& camera = *stream->camera;
    const bool producing = reachable(camera) == kOk && !camera.framesStopped && camera.acquisitionCommand &&
                           (stream->frameLimit == 0 || stream->deliveredInRun < stream->frameLimit);
    if (!producing) {
      scheduled = false;
      production_.wait(hold);
      continue;
    }
    if (camera.trigger() != stream->trigger) {
      // Triggers accepted under the old mode do not carry over.
      stream->trigger = camera.trigger();
      stream->triggersSeen = camera.triggers;
      scheduled = false;
    }
    if (stream->trigger == FrameTrigger::FreeRun) {
      if (!(camera.framesPerSecond > 0)) {
        production_.wait(hold);
        continue;
      }
      const Clock::time_point now = Clock::now();
      const Clock::duration period = framePeriod(camera.framesPerSecond);
      if (!scheduled) {
        // Production (re)starts: the first frame one period from now.
        scheduled = true;
        deadline = now + period;
      }
      if (period < kShortestSleptPeriod && stream->input.empty()) {
        // Every frame due before a buffer is queued is lost: wait for one
        // instead of yielding through them, and count them on waking.
        production_.wait(hold);
        const Clock::time_point woken = Clock::now();
        if (woken > deadline) {
          const auto missed = static_cast<uint64_t>((woken - deadline) / period);
          camera.produced += missed;
          camera.lost += missed;
          deadline += missed * period;
        }
        continue;
      }
      if (now < deadline) {
        if (period >= kShortestSleptPeriod) {
          production_.wait_until(hold, deadline);
        } else {
          // A timed wait would oversleep many periods: give the processor
          // away and look again.
          hold.unlock();
          std::this_thread::yield();
          hold.lock();
        }
        continue;
      }
      // Falling behind by more than a frame skips ahead instead of bursting.
      deadline = std::max(deadline + period, now);
    } else {
      if (camera.triggers == stream->triggersSeen) {
        production_.wait(hold);
        continue;
      }
      ++stream->triggersSeen;
    }
    produceFrame(hold, *stream, scratch);
  }
}

// One frame: into the oldest queued buffer, rendered outside the lock, then
// onto the output queue with the event signalled; lost without a buffer.
void Simulator::produceFrame(std::unique_lock<StateMutex>& hold, StreamRecord& stream, std::vector<uint8_t>& scratch) {
  CameraModel& camera = *stream.camera;
  const uint64_t number = camera.produced++;
  if (stream.input.empty()) {
    ++camera.lost;
    return;
  }
  const uint32_t handle = stream.input.front();
  stream.input.pop_front();
  const std::shared_ptr<BufferRecord> buffer = buffers_.share(handle);
  if (!buffer) return;
  buffer->place = BufferPlace::Filling;
  const PixelLayout& layout = camera.layout();
  const int32_t width = camera.width();
  const int32_t height = camera.height();
  const bool ramp = camera.rampImage();
  const std::shared_ptr<uint8_t[]> memory = buffer->memory;
  const uint32_t size = buffer->size;
  hold.unlock();
  renderFrame(layout, width, height, static_cast<uint32_t>(number), ramp, memory.get(), size, scratch);
  hold.lock();
  if (buffers_.find(handle) != buffer.get() || buffer->place != BufferPlace::Filling) return;
  buffer->place = BufferPlace::Output;
  buffer->frameNumber = number;
  stream.output.push_back(handle);
  ++stream.deliveredInRun;
  ++camera.delivered;
  stream.outputReady.notify_all();
}

}  // namespace transport_sim
