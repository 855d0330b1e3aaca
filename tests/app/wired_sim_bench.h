// A simulated programmer under the program's own wiring, for the dialogs
// whose buttons run a family's routines: services wired, algorithm tables
// installed, a swap file and a chip folder of its own. A test sets the
// current device, then seats it.
#pragma once

#include <gtest/gtest.h>

#include "app/wiring.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/sequencer.h"
#include "hw/hw_func.h"
#include "hw/sim_bench.h"
#include "options/option_actions.h"
#include "support/temp_dir.h"

namespace fennick::test {

class WiredSimBench : public SimBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        ResetSequencer();
        ResetOptActions();
        ClearAlgoRecords();
        WireServices();
        InstallAlgoTables();
    }
    void TearDown() override {
        FreeBuffers();
        BufHooks() = {};
        ClearAlgoRecords();
        ResetOptActions();
        SimBench::TearDown();
    }

    // Connects the model with the current device's chip in its socket; the
    // device's logic configuration is the stand-in `item`. With loadLogic the
    // logic is loaded as the Option command does before it opens a dialog.
    void Seat(int model, int logic, int item, const char* what, bool loadLogic) {
        items[item] = MakeStandIn(item, what, 3000);
        prog = &Plug(model);
        port->SetImageFolder(chipDir.path());
        port->SelectDevice(CurDevName);
        ASSERT_EQ(Connect(model, kConnectStartup), 1);
        CurDev.DownNo = static_cast<std::uint32_t>(logic);
        if (loadLogic) {
            ASSERT_EQ(HwFunc.DownLogic(logic), 1);
            InitOpState();
        }
    }

    TempDir dir, chipDir;
    sim::UsbProgrammer* prog = nullptr;
};

}  // namespace fennick::test
