#include "hw/link_state.h"

#include <atomic>

namespace fennick {
namespace {
std::atomic<bool> failed{false};
}

void NoteLinkFailure() { failed = true; }
bool HwLinkFailed() { return failed; }
void ClearLinkFailure() { failed = false; }

}  // namespace fennick
