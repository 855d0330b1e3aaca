// A simulated serial-flash part in the socket of a bus-engine model (8) or a
// bit-banged one (5), reached through the command queue and USB transport.
#pragma once

#include <gmock/gmock.h>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "engine/bus/spi.h"
#include "engine/bus/spi2.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/sequencer.h"
#include "hw/link_state.h"
#include "hw/sim_bench.h"
#include "hw/usb/usb_transport.h"
#include "sim/chips/spi_nor.h"
#include "support/temp_dir.h"

namespace fennick::test {

// A W25Q128FV-like part, an MX25-like part that enters QPI with 0x35 and
// leaves it with 0xF5, and a 32 MiB part with 4-byte addressing.
inline sim::SpiNorRow W25Q128Row() {
    sim::SpiNorRow r;
    r.size = 16u << 20;
    r.jedec = {0xEF, 0x40, 0x18};
    r.deviceId = 0x17;
    r.statusRegs = 3;
    return r;
}
inline sim::SpiNorRow Mx25Row() {
    sim::SpiNorRow r = W25Q128Row();
    r.size = 1u << 20;
    r.jedec = {0xC2, 0x20, 0x14};
    r.qpiEnter = 0x35;
    r.qpiExit = 0xF5;
    return r;
}
inline sim::SpiNorRow Big4ByteRow() {
    sim::SpiNorRow r = W25Q128Row();
    r.size = 32u << 20;
    r.jedec = {0xEF, 0x40, 0x19};
    r.addr4 = true;
    return r;
}
inline const sim::ChipModelRegistrar kW25("SPITEST-W25Q128", [] { return sim::MakeSpiNor(W25Q128Row()); });
inline const sim::ChipModelRegistrar kMx("SPITEST-MX25", [] { return sim::MakeSpiNor(Mx25Row()); });
inline const sim::ChipModelRegistrar kBig("SPITEST-BIG", [] { return sim::MakeSpiNor(Big4ByteRow()); });

inline constexpr int kDip8Row = 0;  // VCC on socket pin 28, ground on 24

// The serial transport against the simulated part, on a bus-engine model (8)
// and on a bit-banged one (5), through the command queue and USB transport.
class SpiBench : public SimBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SimBench::SetUp();
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        ResetSequencer();
        RegisterEngineServices();
        ResetSpi();
        ResetSpi2();
        for (int item : {3221, 4221, 4533}) items[item] = MakeStandIn(item, "serial flash logic", 3000);
        model = GetParam();
        prog = &Plug(model);
        port->SetImageFolder(chipDir.path());
        Select("SPITEST-W25Q128", 16u << 20);
        ASSERT_EQ(Connect(model, kConnectStartup), 1);
        ASSERT_EQ(HwFunc.DownLogic(221), 1);
        CurDev.DownNo = 221;
        pg.Vccp = 330;
        pg.Page = 256;
        OpState.VCCV = 33;
        OpState.BuffInc = 1;
        OpState.blankchar = 0xFF;
    }
    void TearDown() override {
        FreeBuffers();
        BufHooks() = {};
        SimBench::TearDown();
    }

    void Select(const std::string& name, std::uint32_t size) {
        CurDevEntry.Name = name;
        CurDev.PinStyle = kDip8Row;
        CurDev.Size = size;
        port->SelectDevice(name);
    }
    sim::SpiNorFlash& Chip() { return dynamic_cast<sim::SpiNorFlash&>(*prog->board().Sock().chip); }

    // The families' page loops over ChipStart..ChipEnd.
    int ProgramPages(std::uint32_t first, std::uint32_t count, int (*page)()) {
        OpType = 1;
        Range(first, count);
        return PgmLoopChunk(page);
    }
    int ReadPages(std::uint32_t first, std::uint32_t count, int type, int (*page)()) {
        OpType = type == 0 ? 0 : 2;
        Range(first, count);
        return RdLoopChunk8(page, type);
    }
    void Range(std::uint32_t first, std::uint32_t count) {
        ChipStart = first;
        ChipEnd = first + count - 1;
        SetBufPage(first);
        OpState.Cur = static_cast<int>(first & 0xFFFF);
    }
    void Pattern(std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t a = first; a < first + count; ++a)
            SetBufByte(a, static_cast<std::uint8_t>(a * 7 + (a >> 8)));
    }

    int model = 8;
    TempDir dir, chipDir;
    sim::UsbProgrammer* prog = nullptr;
};

}  // namespace fennick::test
