// A simulated Yorvane-III with a HyperBus or octal flash in the socket and the
// bus-engine logic loaded, for the protocol classes of those buses. The
// package row puts the supply on socket pins 15 and 36 and ground on 16 and
// 35, beside the engine's pins, as the chips' adapters do.
#pragma once

#include <gmock/gmock.h>

#include <map>
#include <string>

#include "buffer/device_buffer.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/op_state.h"
#include "engine/sequencer.h"
#include "hw/link_state.h"
#include "hw/sim_bench.h"
#include "hw/usb/usb_queue.h"
#include "sim/chips/octal_nor.h"
#include "support/temp_dir.h"

namespace fennick::test {

class WideBusBench : public SimBench {
protected:
    static constexpr int kPackageWithSidePins = 22;

    // Connects model 8 with the device in the socket and loads the logic.
    void Start(const std::string& device, int logic, int vcc, std::uint32_t cells) {
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        ResetSequencer();
        RegisterEngineServices();
        items[4000 + logic] = MakeStandIn(4000 + logic, "bus-engine logic", 3000);
        prog = &Plug(8);
        port->SetImageFolder(chipDir.path());
        port->SelectDevice(device);
        ASSERT_EQ(Connect(8, kConnectStartup), 1);
        ASSERT_EQ(HwFunc.DownLogic(logic), 1);
        CurDev.PinStyle = kPackageWithSidePins;
        CurDev.DataWidth = 8;
        pg.Vccp = vcc * 10;
        OpState.VCCV = vcc;
        ChipStart = 0;
        ChipEnd = cells - 1;
        ClearLinkFailure();
    }
    void TearDown() override {
        FreeBuffers();
        BufHooks() = {};
        SimBench::TearDown();
    }

    sim::ChipModel& Chip() { return *prog->board().Sock().chip; }
    std::vector<std::string> TraceErrors() { return Errors(*prog); }
    // After what is queued has gone out.
    bool AnySupplyOn() {
        UsbFlush();
        return prog->board().AnySupplyOn();
    }
    int ChipMode() {
        UsbFlush();
        return sim::OctalMode(*prog->board().Sock().chip);
    }
    // Status-read commands queued through the vector since the last call.
    int CountWrites(int reg, int value) {
        int n = 0;
        for (const auto& [r, v] : writes)
            if (r == reg && v == value) ++n;
        writes.clear();
        return n;
    }
    void RecordWrites() {
        auto inner = HwFunc.WrReg;
        HwFunc.WrReg = [this, inner](int reg, int value) {
            writes.emplace_back(reg, value);
            inner(reg, value);
        };
    }

    // Pin functions (socket pin -> code) and data-input sources (input k ->
    // socket pin) among the recorded writes, each a 112/113 pair.
    struct PinMap {
        std::map<int, int> functions, inputs;
    };
    PinMap RecordedPinMap() const {
        PinMap m;
        for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
            if (writes[i].first != busreg::kPinSelect || writes[i + 1].first != busreg::kPinFunc) continue;
            const int selected = writes[i].second, value = writes[i + 1].second;
            if (selected < busreg::kDataInput0)
                m.functions[selected + 1] = value;
            else
                m.inputs[selected - busreg::kDataInput0] = value + 1;
        }
        return m;
    }

    TempDir dir, chipDir;
    sim::UsbProgrammer* prog = nullptr;
    std::vector<std::pair<int, int>> writes;
};

}  // namespace fennick::test
