#include "algo/parallel/parallel_bus.h"

namespace fennick {

std::unique_ptr<ParallelBus> OpenLatchBus(const BusSetup&) { return nullptr; }

}  // namespace fennick
