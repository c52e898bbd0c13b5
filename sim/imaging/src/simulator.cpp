/*
 * Constructs the single Simulator in static bytes, so no destructor runs at exit.
 */
#include "simulator.h"

#include <new>

namespace imaging_sim {

Simulator& simulator() noexcept {
  alignas(Simulator) static unsigned char storage[sizeof(Simulator)];
  static Simulator* const instance = new (storage) Simulator();
  return *instance;
}

}  // namespace imaging_sim
