#include "hw/link_state.h"

#include <atomic>

#include "hw/hw_func.h"

namespace fennick {
namespace {
std::atomic<bool> failed{false};
}

void NoteLinkFailure() {
    failed = true;
    // A programmer that stopped answering may have lost its power, and its
    // logic configuration with it: the next run loads the logic again.
    CurLogic = -1;
}
bool HwLinkFailed() { return failed; }
void ClearLinkFailure() { failed = false; }

}  // namespace fennick
