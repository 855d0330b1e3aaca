// Two-wire configuration EEPROMs through the two-wire engine of the
// parallel-port models: against the chip models on a simulated programmer,
// and by the engine's registers where the engine itself misbehaves.
#include "algo/serial/classic/two_wire_config_prom.h"

#include <gtest/gtest.h>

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

class TwoWireConfigProm : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        svInsertTest.Set(1);
        svIdCheck.Set(1);
    }
    void Part(const std::string& name, int model = 0) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        // Routines called outside an operation find the configuration that
        // the device's selection loads.
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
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

// A range that starts and ends inside pages changes no cell outside it and
// reads back from its own first byte (not from the part's first).
TEST_F(TwoWireConfigProm, EachKindProgramsAndReadsARangeInsidePages) {
    struct Case {
        const char* name;
        std::uint32_t first, last;
    };
    const Case cases[] = {
        {"AT17C65", 0x141, 0x1C0},        // two address bytes
        {"AT17C512", 0x1F05, 0x2093},     // three address bytes
        {"AT17LV002", 0x1FF41, 0x200C2},  // from the lower die into the upper
        {"AT17LV002", 0x20010, 0x20051},  // inside the upper die from its start
        {"AT17F040", 0x12345, 0x12543},   // command byte, byte stream
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part(c.name);
        Range(c.first, c.last);
        Fill(c.first, c.last);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
        EXPECT_EQ(Chip()[c.first - 1], 0xFF);
        EXPECT_EQ(Chip()[c.first], Pattern(c.first));
        EXPECT_EQ(Chip()[c.last], Pattern(c.last));
        EXPECT_EQ(Chip()[c.last + 1], 0xFF);
        for (std::uint32_t a = c.first; a <= c.last; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = c.first; a <= c.last; a += 13) ASSERT_EQ(GetBufByte(a), Pattern(a)) << std::hex << a;
        EXPECT_EQ(GetBufByte(c.last), Pattern(c.last));
    }
}

TEST_F(TwoWireConfigProm, FlashPartErasesAndIdentifies) {
    Part("AT17F040");
    Range(0x100, 0x1FF);
    Fill(0x100, 0x1FF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x100], 0xFF);
    // The identifiers are the answer; the entry's result is not one.
    EXPECT_EQ(Id2Wire_397(), -1);
    EXPECT_EQ(IdRd, 0x001F);
    EXPECT_EQ(IdRd2, 0x0004);
}

// The polarity fuse from the settings, written by Security and sensed by
// the read: through the fuse bytes, and on the old part through its
// configuration stream (under both pull directions on model 0, by clocking
// past the array elsewhere).
TEST_F(TwoWireConfigProm, PolarityFuseIsProgrammedAndSensedByTheRead) {
    const std::pair<const char*, int> cases[] = {{"AT17C512", 0}, {"AT17C256", 0}, {"AT17C256", 3}, {"AT17C002", 0}};
    for (const auto& [name, model] : cases) {
        SCOPED_TRACE(std::string(name) + " on model " + std::to_string(model));
        Part(name, model);
        Range(0x40, 0x7F);
        Fill(0x40, 0x7F);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("RESET Polarity is Active Low!")) << ui.LogText();
        EXPECT_EQ(svAt17ResetPolarity.Get(), 0);

        svAt17ResetPolarity.Set(1);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        svAt17ResetPolarity.Set(0);
        ui.log.clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("RESET Polarity is Active High!")) << ui.LogText();
        EXPECT_EQ(svAt17ResetPolarity.Get(), 1);
        EXPECT_EQ(GetBufByte(0x40), Pattern(0x40));
    }
}

// The form's read routine gives the polarity and stores it.
TEST_F(TwoWireConfigProm, PolarityReadOfTheFormStoresIt) {
    Part("AT17LV010");
    svAt17ResetPolarity.Set(1);
    EXPECT_EQ(RdPolarity_31(), 0);
    EXPECT_EQ(svAt17ResetPolarity.Get(), 0);
    Part("AT17LV002");
    EXPECT_EQ(RdPolarity_355(), 0);
}

TEST_F(TwoWireConfigProm, IdentifierOfTheOldPartComesUnderProgrammingVoltage) {
    Part("AT17C65");
    IdRd = IdRd2 = 0;
    EXPECT_EQ(IdAt17Cxxx_31(), -1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x1E);
    EXPECT_EQ(IdRd2, 0x0A);
    EXPECT_FALSE(board->AnySupplyOn());
}

// The engine's registers on a vector that acts at once.
class TwoWireConfigEngineTrace : public BufferBench {
protected:
    void SetUp() override {
        BufferBench::SetUp();
        ResetHwFunc();
        LptDirect = 1;
        HwFunc.WrReg = [this](int reg, int v) { writes.emplace_back(reg, v); };
        HwFunc.RdReg = [this](int reg) { return reg == 9 ? status : 0xFF; };
        HwFunc.VccOnOff = [this](int on, int) {
            vccOn = on != 0;
            if (on) ++vccUps;
        };
        pg.Page = 4;
        ChipStart = 0;
        ChipEnd = 15;
    }
    void TearDown() override {
        ResetHwFunc();
        LptDirect = 0;
        SubAlgo = 0;
        CurDev.AdtNo = 0;
        BufferBench::TearDown();
    }
    std::vector<std::pair<int, int>> writes;
    int status = 0;
    bool vccOn = false;
    int vccUps = 0;
};

TEST_F(TwoWireConfigEngineTrace, AnEngineThatStaysBusyFailsAndPowersDown) {
    status = 0x02;
    SubAlgo = 1;
    EXPECT_EQ(PgmAt17Cxxx_31(), -1);
    EXPECT_FALSE(vccOn);
    EXPECT_EQ(RdAt17Cxxx_355(2), -1);
    EXPECT_FALSE(vccOn);
    EXPECT_EQ(Era2Wire_397(), -1);
    EXPECT_FALSE(vccOn);
}

TEST_F(TwoWireConfigEngineTrace, UnknownSettingsAreRefusedBeforeAnySupply) {
    SubAlgo = 3;
    EXPECT_EQ(PgmAt17Cxxx_31(), -1);
    EXPECT_EQ(SecAt17Cxxx_355(), -1);
    // The old parts' identifier needs a programming-voltage pin of the adapter.
    SubAlgo = 0;
    CurDev.AdtNo = 77;
    EXPECT_EQ(IdAt17Cxxx_31(), -1);
    EXPECT_EQ(vccUps, 0);
}

// A part that never acknowledges: the fuse write and the polarity read fail.
TEST_F(TwoWireConfigEngineTrace, FuseWriteAndPolarityReadWithoutAnAnswerFail) {
    status = 0x01;
    for (int sub : {0, 1}) {
        SubAlgo = static_cast<std::uint8_t>(sub);
        EXPECT_EQ(SecAt17Cxxx_31(), -1);
        EXPECT_FALSE(vccOn);
    }
    EXPECT_EQ(SecAt17Cxxx_355(), -1);
    EXPECT_EQ(RdPolarity_355(), -1);
    EXPECT_FALSE(vccOn);
}

}  // namespace
}  // namespace fennick::test
