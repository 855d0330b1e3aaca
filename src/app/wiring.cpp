#include "app/wiring.h"

namespace fennick {

void WireServices() {
}

void WireCommands() {
}

}  // namespace fennick
