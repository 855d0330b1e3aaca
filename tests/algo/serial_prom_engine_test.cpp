// Serial configuration PROMs through the serial-PROM engine of the
// parallel-port models: against the chip models on a simulated programmer,
// and by the engine's registers for the clock counts.
#include "algo/serial/classic/serial_prom_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/wire_bench.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class SerialPromEngine : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        svInsertTest.Set(1);
    }
    void Part(const std::string& name, int model = 0) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        // Routines called outside an operation find the configuration that
        // the device's selection loads.
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        svBlankBeforePgm.Set(0);  // a part is programmed twice
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    static std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>(a * 7 + (a >> 8)); }
    void Fill(std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, Pattern(a));
    }
};

// A range that starts and ends inside blocks changes no cell outside it and
// reads back from its own first byte.
TEST_F(SerialPromEngine, BlocksAndWordsProgramAndReadARangeInsideBlocks) {
    for (const char* name : {"XC1765E", "37LV65"}) {
        for (int model : {0, 3}) {
            SCOPED_TRACE(std::string(name) + " on model " + std::to_string(model));
            Part(name, model);
            Range(0x101, 0x1FE);
            Fill(0x101, 0x1FE);
            SetBufByte(0x140, 0xFF);  // a blank word in the middle
            SetBufByte(0x141, 0xFF);
            SetBufByte(0x142, 0xFF);
            SetBufByte(0x143, 0xFF);
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
            EXPECT_EQ(Chip()[0x100], 0xFF);
            EXPECT_EQ(Chip()[0x101], Pattern(0x101));
            EXPECT_EQ(Chip()[0x1FE], Pattern(0x1FE));
            EXPECT_EQ(Chip()[0x1FF], 0xFF);
            for (std::uint32_t a = 0x101; a <= 0x1FE; ++a) SetBufByte(a, 0);
            ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
            EXPECT_EQ(GetBufByte(0x101), Pattern(0x101));
            EXPECT_EQ(GetBufByte(0x1FE), Pattern(0x1FE));
        }
    }
}

// The reset-polarity bit is written only when chosen; afterwards the read
// holds RESET/OE at the new inactive level and says so.
TEST_F(SerialPromEngine, ResetPolarityBitIsWrittenOnlyWhenChosen) {
    const std::pair<const char*, SvField<std::uint8_t>> cases[] = {{"XC1765E", svXc17ResetBit},
                                                                   {"37LV65", svXc17ResetBit34}};
    for (const auto& [name, bit] : cases) {
        SCOPED_TRACE(name);
        Part(name);
        Range(0, 0x3F);
        Fill(0, 0x3F);
        bit.Set(0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas(" Reset active high.(default)")) << ui.LogText();

        bit.Set(1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        bit.Set(0);
        ui.log.clear();
        for (std::uint32_t a = 0; a <= 0x3F; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas(" Reset active low.")) << ui.LogText();
        EXPECT_EQ(bit.Get(), 1);
        EXPECT_EQ(GetBufByte(0x3F), Pattern(0x3F));
    }
}

// A signature that does not match: algorithm 30 asks, algorithm 34 refuses.
TEST_F(SerialPromEngine, SignatureMismatchAsksOrRefuses) {
    Part("XC1765E");
    Range(0, 0xF);
    pg.MfgId = 0x12;
    ui.answers.assign(1, false);
    EXPECT_EQ(RdXc17xxx_30(2), -1);
    EXPECT_TRUE(ui.LogHas(" Manufacturer or Device ID Error.")) << ui.LogText();
    ui.answers.assign(1, true);
    EXPECT_EQ(RdXc17xxx_30(2), 1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());

    Part("37LV65");
    Range(0, 0xF);
    pg.DevId = 0x66;
    ui.answers.assign(1, true);
    EXPECT_EQ(RdXc17xxx_34(2), -1);
    EXPECT_FALSE(board->AnySupplyOn());
}

// The clock counter takes at most 200 clocks a write.
class SerialPromEngineTrace : public BufferBench {
protected:
    void SetUp() override {
        BufferBench::SetUp();
        ResetHwFunc();
        LptDirect = 1;
        HwFunc.WrReg = [this](int reg, int v) {
            if (reg == 8) counts.push_back(v);
        };
        HwFunc.RdReg = [this](int) { return busy; };
        HwFunc.VccOnOff = [this](int on, int) {
            if (on) ++vccUps;
        };
        CurDev.PinStyle = 1;      // DIP8
        pg.MfgId = pg.DevId = 0;  // the signature that the silent engine gives
        ChipStart = 0;
        ChipEnd = 15;
    }
    void TearDown() override {
        ResetHwFunc();
        LptDirect = 0;
        SubAlgo = 0;
        CurDev.PinStyle = 0;
        BufferBench::TearDown();
    }
    std::vector<int> counts;
    int busy = 0;
    int vccUps = 0;
};

TEST_F(SerialPromEngineTrace, SignatureLocationIsClockedInWritesOfTwoHundred) {
    struct Case {
        int sub;
        std::size_t fullWrites;
        int rest;  // 0: none
    };
    for (const Case& c : {Case{3, 328, 32}, Case{1, 23, 0}}) {
        SCOPED_TRACE(c.sub);
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        counts.clear();
        RdXc17xxx_30(2);
        // The entry clock, then the location.
        ASSERT_GT(counts.size(), c.fullWrites + 1);
        for (std::size_t i = 1; i <= c.fullWrites; ++i) ASSERT_EQ(counts[i], 200) << i;
        // The remainder, or else the first signature byte.
        EXPECT_EQ(counts[c.fullWrites + 1], c.rest ? c.rest : 8);
    }
}

// A block that does not verify gets two over-program pulses, then fails;
// one that verifies gets none.
TEST_F(SerialPromEngineTrace, BlockVerifyGivesTwoOverProgramPulsesAtMost) {
    std::vector<std::uint32_t> delays;
    HwFunc.DelayUs = [&](std::uint32_t us) { delays.push_back(us); };
    pg.Page = 4;
    pg.Tpwp = 333;
    pg.Topwp = 777;
    ChipEnd = 3;
    for (int i = 0; i < 4; ++i) Buffer8[i] = 0x12;
    for (int cell : {0x12, 0x34}) {
        SCOPED_TRACE(cell);
        HwFunc.RdReg = [cell](int reg) { return reg == 6 ? cell : 0; };
        delays.clear();
        OpState = OpStateData{};
        EXPECT_EQ(PgmXc17xxx_30(), cell == 0x12 ? 1 : -1);
        EXPECT_EQ(std::count(delays.begin(), delays.end(), 333u), 1);
        EXPECT_EQ(std::count(delays.begin(), delays.end(), 777u), cell == 0x12 ? 0 : 2);
    }
}

// On a part with the express-mode and busy pull-down bits, each chosen bit
// alone gets its long pulse, at its own location; a chosen bit that does
// not read back fails Program.
TEST_F(SerialPromEngineTrace, OnlyChosenUserBitsArePulsedAtTheirLocations) {
    std::uint64_t clocked = 0;
    std::vector<std::uint64_t> pulsedAt;
    HwFunc.WrReg = [&](int reg, int v) {
        if (reg == 3 && v == 2) clocked = 0;  // programming mode entered
        if (reg == 8) clocked += static_cast<std::uint64_t>(v);
    };
    // Past the entry clock and the four zero bytes.
    HwFunc.DelayUs = [&](std::uint32_t us) {
        if (us == 5000) pulsedAt.push_back(clocked - 1 - 32);
    };
    int ceo = 0x04;
    HwFunc.RdReg = [&](int reg) { return reg == 9 ? ceo : 0; };
    CurDev.DevFlags = 0x100;
    SubAlgo = 5;
    pg.Page = 4;
    for (int i = 0; i < 16; ++i) Buffer8[i] = 0xFF;
    struct Case {
        int reset, express, busyBit;
        std::vector<std::uint64_t> at;
    };
    const Case cases[] = {{0, 0, 0, {}}, {0, 1, 0, {0x200A0}}, {1, 0, 1, {0x20000, 0x200C0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.size());
        svXc17ResetBit.Set(static_cast<std::uint8_t>(c.reset));
        svXc17ExpressMode.Set(static_cast<std::uint8_t>(c.express));
        svXc17BusyPullDown.Set(static_cast<std::uint8_t>(c.busyBit));
        pulsedAt.clear();
        OpState = OpStateData{};
        EXPECT_EQ(PgmXc17xxx_30(), 1);
        EXPECT_EQ(pulsedAt, c.at);
    }
    ceo = 0;  // the chosen bits never read back
    OpState = OpStateData{};
    EXPECT_EQ(PgmXc17xxx_30(), -1);
    svXc17ResetBit.Set(0);
    svXc17ExpressMode.Set(0);
    svXc17BusyPullDown.Set(0);
    CurDev.DevFlags = 0;
}

TEST_F(SerialPromEngineTrace, EngineThatStaysBusyOrUnknownSettingsFail) {
    busy = 0x02;
    EXPECT_EQ(PgmXc17xxx_34(), -1);
    busy = 0;
    SubAlgo = 7;
    const int before = vccUps;
    EXPECT_EQ(PgmXc17xxx_30(), -1);
    SubAlgo = 0;
    CurDev.PinStyle = 12;  // DIP28: no programming-voltage pin
    EXPECT_EQ(RdXc17xxx_30(2), -1);
    EXPECT_EQ(vccUps, before);
}

}  // namespace
}  // namespace fennick::test
