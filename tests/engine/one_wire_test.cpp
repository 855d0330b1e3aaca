#include "engine/bus/one_wire.h"

#include <algorithm>
#include <string>

#include "core/program_state.h"
#include "engine/algo_helpers.h"
#include "engine/wire_bench.h"
#include "hw/usb/usb_transport.h"

namespace fennick::test {
namespace {

TEST(OneWire, ABitIsAShortOrALongLowSlotLeastSignificantFirst) {
    ResetHwFunc();
    std::vector<std::uint32_t> lows;
    bool grounded = false;
    HwFunc.GndPin = [&](int, int on) { grounded = on != 0; };
    HwFunc.Delay = [&](std::uint32_t n) {
        if (grounded) lows.push_back(n);
    };
    COneWire w;
    w.WrByte(0x01);
    EXPECT_EQ(lows, (std::vector<std::uint32_t>{5, 60, 60, 60, 60, 60, 60, 60}));
    ResetHwFunc();
}

class OneWireChip : public WireBench {
protected:
    bool TraceHas(const std::string& line) const {
        return std::find(ui.trace.begin(), ui.trace.end(), line) != ui.trace.end();
    }
    void Device(const char* name, std::uint32_t size) {
        CurDevEntry.Name = name;
        CurDev.Size = size;
        CurDev.PinStyle = 987;
        pg.Vccp = 500;
        pg.Page = 8;
        pg.Tpwp = 12000;  // the copy takes 10 ms
    }
    int Program(std::uint32_t first, std::uint32_t last) {
        if (onewire.Init(1) != 1) return -1;
        int result = 1;
        for (std::uint32_t a = first; a <= last && result == 1; a += 8) {
            OpState.CurAddr = a;
            OpState.Cur = static_cast<int>(a);
            result = onewire.PgmPage();
        }
        onewire.PowerOff();
        UsbFlush();
        return result;
    }
    // The family's read: a reset, skip ROM, read memory from the first cell,
    // then the slots of each cell, decoded by the read-back routine.
    std::vector<std::uint8_t> Read(std::uint32_t first, std::uint32_t last) {
        std::vector<std::uint8_t> got;
        if (onewire.Init(2) != 1) return got;
        onewire.WrByte(0xCC);
        onewire.WrByte(0xF0);
        onewire.WrWord(static_cast<int>(first));
        for (std::uint32_t a = first; a <= last; ++a) onewire.RdByteSlots();
        if (UsbExecute() != 1) return got;
        for (std::uint32_t a = first; a <= last; ++a) {
            OpState.Cur = static_cast<int>(a);
            got.push_back(static_cast<std::uint8_t>(USB_Func.ReadFunc()));
        }
        onewire.PowerOff();
        UsbFlush();
        return got;
    }
    void TearDown() override {
        OpType = 0;
        WireBench::TearDown();
    }
};

TEST_F(OneWireChip, ProgramsRowsThroughTheScratchpadAndReadsThemBack) {
    Seat("DS2431");
    Device("DS2431", 0x88);
    for (std::uint32_t a = 0; a < 0x80; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 5 + 1);
    ASSERT_EQ(Program(0x20, 0x5F), 1) << ui.LogText() << ::testing::PrintToString(ui.trace);
    EXPECT_FALSE(prog->board().AnySupplyOn());
    for (std::uint32_t a = 0x20; a < 0x60; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << a;
    EXPECT_EQ(Chip()[0x1F], 0xFF);
    EXPECT_EQ(Chip()[0x60], 0xFF);

    const auto got = Read(0x1C, 0x63);
    ASSERT_EQ(got.size(), 0x48u);
    for (std::uint32_t a = 0x1C; a <= 0x63; ++a) EXPECT_EQ(got[a - 0x1C], Chip()[a]) << a;
    EXPECT_THAT(Errors(*prog), ::testing::IsEmpty());
}

TEST_F(OneWireChip, TheRomIdentifierAndItsCrc) {
    ui.traceVisible = true;
    Seat("DS28EC20");
    Device("DS28EC20", 2560);
    ASSERT_EQ(onewire.Init(20), 1);
    ASSERT_EQ(onewire.ReadRom(), 1);
    EXPECT_EQ(IdRd2, 0x43);
    EXPECT_EQ(onewire.RomId[7], Crc8Lsb(std::span(onewire.RomId).first(7), 0x8C, 0));
    // The identifier is dumped under its title, family code first.
    const auto title = std::find(ui.trace.begin(), ui.trace.end(), "READ ID");
    ASSERT_NE(title, ui.trace.end());
    EXPECT_TRUE(std::any_of(title, ui.trace.end(), [](const std::string& l) {
        return l.starts_with("0000 43 5E 31 0A 77 00 00");
    })) << ::testing::PrintToString(ui.trace);
    EXPECT_FALSE(TraceHas("ERROR! CRC not matched!"));
    onewire.PowerOff();
}

TEST_F(OneWireChip, TheFactoryByteVerifiesAsTheBufferHasIt) {
    Seat("DS2431");
    Device("DS2431", 0x88);
    Buffer8[133] = 0x3C;
    OpType = 3;
    const auto got = Read(0x84, 0x86);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], 0x3C);
    OpType = 2;
    EXPECT_EQ(Read(0x85, 0x85), std::vector<std::uint8_t>{0x55}) << "a read takes the part's byte";
}

TEST_F(OneWireChip, AProtectedPageNeverFinishesItsCopy) {
    ui.traceVisible = true;
    Seat("DS2431");
    Device("DS2431", 0x88);
    Chip()[0x80] = 0x55;  // page 0 write-protected
    EXPECT_EQ(Program(0x00, 0x07), -1);
    EXPECT_TRUE(TraceHas("Data:0xFF")) << ::testing::PrintToString(ui.trace);
    EXPECT_EQ(Chip()[0], 0xFF);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(OneWireChip, NoPartAnswersTheReset) {
    ui.traceVisible = true;
    Seat("DS2431");
    Device("DS2431", 0x88);
    prog->faults().emptySocket = true;
    EXPECT_EQ(onewire.Init(2), -1);
    EXPECT_TRUE(TraceHas("ERROR! Presence fail!"));
    onewire.PowerOff();
}

TEST_F(OneWireChip, APackageWithoutTheDataPinSwitchesNothing) {
    Seat("DS2431");
    Device("DS2431", 0x88);
    CurDev.PinStyle = 0;
    onewire.Pin = 5;
    UsbFlush();
    EXPECT_EQ(onewire.Init(1), -1);
    EXPECT_TRUE(ui.LogHas("ERROR! COneWire::Init Wrong package!")) << ui.LogText();
    EXPECT_EQ(UsbQueueLen, 0) << "not a pin is touched";
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

}  // namespace
}  // namespace fennick::test
