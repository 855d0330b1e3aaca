// The bus-engine transport: the parallel engine of the bus-engine models.
#include "algo/parallel/parallel_bus.h"

namespace fennick {

// The parallel engine's pin map and bus cycles are not in this build yet: the
// transport is not available, and the families say so.
std::unique_ptr<ParallelBus> OpenEngineBus(const BusSetup&) { return nullptr; }

}  // namespace fennick
