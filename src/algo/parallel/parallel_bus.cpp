#include "algo/parallel/parallel_bus.h"

#include "core/program_state.h"
#include "hw/hw_func.h"

namespace fennick {

std::unique_ptr<ParallelBus> OpenParallelBus(const BusSetup& setup) {
    if (LptDirect) return OpenLatchBus(setup);
    if (HwBusEngine) return OpenEngineBus(setup);
    if (HwModel >= 4 && HwModel <= 7) return OpenUsbRegisterBus(setup);
    return nullptr;
}

}  // namespace fennick
