// ENet's process-wide start.

#include "net/enet_link.h"

#include <enet/enet.h>

#include <cstdlib>

namespace ff::enet_link {

// Keeps the first call's result, so a failed start is never retried; success registers ENet's
// shutdown for process exit.
bool ensureStarted() {
  static const bool started = [] {
    if (enet_initialize() != 0) return false;
    std::atexit(enet_deinitialize);
    return true;
  }();
  return started;
}

}  // namespace ff::enet_link
