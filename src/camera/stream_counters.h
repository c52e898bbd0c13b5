// What a camera's stream and its grabs have counted since the camera was
// opened or the counters were last reset. Every field is under the frame
// handoff's lock (frame_handoff.h): the acquisition thread counts each frame
// under the lock it takes for the frame anyway, the other events are rare.
#pragma once

#include <cstdint>

namespace vortane {

struct StreamCounters {
  // Filled buffers the acquisition thread received from the stream; each is
  // exactly one of taken or dropped for one of the three reasons below.
  uint64_t framesDelivered = 0;
  uint64_t framesTaken = 0;        // copied into the handoff's frame buffer for a request
  uint64_t droppedNoRequest = 0;   // no request was outstanding
  uint64_t droppedTooEarly = 0;    // within the frame delay after the request
  uint64_t droppedUnreadable = 0;  // the transport layer gave no address for the buffer
  uint32_t grabTimeouts = 0;       // fetches that answered -8
  // Runs of the acquisition thread that ended without a stop being asked:
  // the stream could not be set up, or a transport call failed.
  uint32_t streamFailures = 0;
  // Stops of the stream by a restarting write (it starts
  // again unless the camera refused the write).
  uint32_t acquisitionRestarts = 0;
};

}  // namespace vortane
