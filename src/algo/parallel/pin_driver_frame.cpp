#include "algo/parallel/pin_driver_frame.h"

#include <cstdint>

#include "catalogue/current_device.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {

int PinDriverSupply(int mode) {
    OpState.VCCP = mode == 1 ? pg.Vccp / 10 : OpState.VCCV;
    return OpState.VCCP;
}

void PinDriverGroundUp() {
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
}

void PinDriverGroup(int g, std::initializer_list<int> pins) {
    auto& row = PinGroups[static_cast<std::size_t>(g)];
    row.fill(0);
    std::size_t i = 0;
    for (int p : pins)
        if (i + 1 < row.size()) row[i++] = static_cast<std::uint8_t>(p);
}

void AddPinDriverRecords(std::span<const PinDriverRecord> records) {
    for (const PinDriverRecord& d : records) {
        AlgoRecord r;
        r.ReadId = d.ReadId;
        r.Read = d.Read;
        r.Program = d.Program;
        r.Erase = d.Erase;
        AddAlgoRecord(AlgoTableId::Main, d.algo, std::move(r));
    }
}

}  // namespace fennick
