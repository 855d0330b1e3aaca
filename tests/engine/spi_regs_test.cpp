// What the serial transports write to the programmer's registers, recorded
// from the hardware vector: lengths, times, pin layouts, socket schemes and the
// rules that decide when a frame is sent at all.
#include <gmock/gmock.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/bus/spi.h"
#include "engine/bus/spi2.h"
#include "engine/op_state.h"
#include "engine/sel_input.h"
#include "engine_fixture.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick::test {
namespace {

using Reg = std::pair<int, int>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// kDataFlash8: an 8-pin package with VCC on pin 6 and GND on 7, the wiring
// of the M45PE layout; kWlcsp8 gives no supply pins.
constexpr int kDataFlash8 = 948, kWlcsp8 = 942, kBga24 = 931;
constexpr int kDip8 = 0, kDip14 = 787, kDip20 = 4, kDip24 = 6, kSoic16 = 853, kDip32 = 13;

class SpiRegs : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetSpi();
        ResetSpi2();
        HwFunc.WrReg = [this](int r, int v) { regs.emplace_back(r, v); };
        HwFunc.Delay = [this](std::uint32_t n) { regs.emplace_back(-1, static_cast<int>(n)); };
        HwBusEngine = 1;
        HwConnected = -1;  // no programmer: fetches fail, nothing is queued for it
        ResetUsbQueue();
        CurDev.PinStyle = kDip8;
        CurDevEntry.Name = "TEST25";
    }
    // Pairs (112 value, 113 value) in the order written.
    std::vector<Reg> PinFuncs() const {
        std::vector<Reg> out;
        for (std::size_t i = 0; i + 1 < regs.size(); ++i)
            if (regs[i].first == 112 && regs[i + 1].first == 113) out.emplace_back(regs[i].second, regs[i + 1].second);
        return out;
    }
    std::vector<int> Values(int reg) const {
        std::vector<int> out;
        for (auto [r, v] : regs)
            if (r == reg) out.push_back(v);
        return out;
    }
    std::vector<Reg> regs;
};

TEST_F(SpiRegs, ReadLengthsAreEvenAndPollTimesGoLowByteFirst) {
    EXPECT_EQ(spi.RdBytes(5), -1) << "no programmer: the fetch fails";
    EXPECT_THAT(regs, ElementsAre(Reg{116, 5}, Reg{116, 0}, Reg{116, 0}, Reg{117, 0}));
    regs.clear();
    spi.RdBytes(4);
    EXPECT_THAT(Values(116), ElementsAre(3, 0, 0));
    regs.clear();
    spi.SetPollTime(10000);
    EXPECT_THAT(regs, ElementsAre(Reg{121, 0x10}, Reg{121, 0x27}, Reg{121, 0}, Reg{121, 0}));
}

TEST_F(SpiRegs, PinLayoutsFollowPackageModeAndName) {
    struct Case {
        int package;
        const char* name;
        int quad;
        std::vector<Reg> want;
    };
    const std::vector<Case> cases = {
        // SO 22 feeds data input 0; SCK 26, SI 25, CS 21, HOLD 27, WP 23.
        {kDip8, "TEST25", 0, {{21, 4}, {48, 21}, {25, 3}, {24, 5}, {20, 6}, {26, 1}, {22, 1}}},
        {kDataFlash8, "M45PE16-25AA640", 0, {{27, 4}, {48, 27}, {21, 3}, {20, 5}, {23, 6}, {22, 1}, {24, 1}}},
        // On a package with VCC on pin 8 the M45PE layout would put the
        // supply on SO and drive chip select into ground: the plain layout.
        {kDip8, "M45PE80", 0, {{21, 4}, {48, 21}, {25, 3}, {24, 5}, {20, 6}, {26, 1}, {22, 1}}},
        {kDip8,
         "M45PE16",
         1,
         {{24, 7}, {48, 24}, {21, 8}, {49, 21}, {22, 9}, {50, 22}, {26, 10}, {51, 26}, {25, 3}, {20, 6}}},
        {kDip14,
         "TEST25",
         1,
         {{48, 254}, {49, 254}, {50, 254}, {51, 254}, {25, 3}, {24, 5}, {17, 6}, {29, 1}, {22, 1}}},
        {kBga24, "AT25256A", 0, {{17, 4}, {48, 17}, {25, 3}, {24, 5}, {16, 6}, {30, 1}, {22, 1}}},
        // The AT25 name layout has SO where this package has VCC.
        {kSoic16, "AT25256A", 0, {{23, 4}, {48, 23}, {31, 3}, {30, 5}, {22, 6}, {16, 1}, {18, 1}, {24, 1}}},
        {kDip20, "AT25256", 0, {{16, 4}, {48, 16}, {27, 3}, {26, 5}, {15, 6}, {31, 1}, {20, 1}}},
        {kBga24,
         "TEST25",
         1,
         {{30, 7}, {48, 30}, {23, 8}, {49, 23}, {24, 9}, {50, 24}, {16, 10}, {51, 16}, {31, 3}, {22, 6}, {18, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        regs.clear();
        CurDev.PinStyle = c.package;
        CurDevEntry.Name = c.name;
        ASSERT_EQ(spi.SetPinMap(c.quad), 1);
        EXPECT_EQ(PinFuncs(), c.want);
        EXPECT_EQ(regs.back(), (Reg{114, c.quad}));
    }
}

TEST_F(SpiRegs, APackageWithoutLayoutWritesNothingAndPowersNothing) {
    int supplies = 0;
    HwFunc.VccOnOff = [&](int, int) { ++supplies; };
    HwFunc.GndOnOff = [&](int) { ++supplies; };
    CurDev.PinStyle = kDip32;
    EXPECT_EQ(spi.Init(1), -1);
    EXPECT_THAT(regs, IsEmpty());
    EXPECT_EQ(supplies, 0);
    EXPECT_TRUE(ui.LogHas("No pin assignment for the serial flash (package 13, 32 pins, logic 0, adapter 0)."))
        << ui.LogText();
    EXPECT_EQ(spi2.Init(1), -1);
    EXPECT_EQ(supplies, 0);
}

TEST_F(SpiRegs, BitBangedSchemesByLogicPackageAndName) {
    HwBusEngine = 0;
    struct Case {
        unsigned downNo;
        int package;
        const char* name;
        unsigned adapter;
        int quad;
        int scheme;  // -1 refused
        int mask;
    };
    const Case cases[] = {
        {221, kDip8, "TEST25", 0, 0, 0, 1},      {221, kDataFlash8, "M45PE80", 0, 0, 2, 1},
        {221, kWlcsp8, "25AA640A", 0, 0, 3, 1},  {221, kDip8, "M45PE80", 74, 0, 4, 1},
        // The name schemes only where the package's supplies fit them.
        {221, kDip8, "M45PE80", 0, 0, 0, 1},     {221, kDip8, "25AA640A", 0, 0, 0, 1},
        {221, kSoic16, "TEST25", 0, 0, 1, 0x80}, {221, kSoic16, "MX25L3237D", 0, 0, 5, 1},
        {225, kDip8, "TEST25", 0, 0, 0, 1},      {225, kDip24, "TEST25", 0, 0, 5, 1},
        {221, kDip8, "TEST25", 0, 1, 6, 1},      {221, kSoic16, "TEST25", 0, 1, -1, 1},
        {224, kDip8, "TEST25", 0, 0, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.downNo << " " << c.name << " quad " << c.quad);
        regs.clear();
        SchNo = 99;
        CurDev.DownNo = c.downNo;
        CurDev.PinStyle = c.package;
        CurDev.AdtNo = c.adapter;
        CurDevEntry.Name = c.name;
        EXPECT_EQ(spi.SetPinMap(c.quad), c.scheme < 0 ? -1 : 1);
        if (c.scheme < 0) {
            EXPECT_THAT(regs, IsEmpty());
            continue;
        }
        EXPECT_EQ(SchNo, c.scheme);
        EXPECT_EQ(spi.DataInMask, c.mask);
        EXPECT_THAT(regs, ElementsAre(Reg{14, c.scheme}));
    }
}

TEST_F(SpiRegs, ReadBlockAndProgressStepBySizeAndProgrammer) {
    for (int engine : {1, 0}) {
        HwBusEngine = static_cast<std::uint8_t>(engine);
        CurDev.DownNo = 221;
        CurDev.Size = 4096;
        ASSERT_EQ(spi.Init(2), 1);
        EXPECT_EQ(OpState.Page, 4096);
        CurDev.Size = 24 * 1024;
        spi.Init(2);
        EXPECT_EQ(OpState.Page, engine ? 0x8000 : 0x4000);
        CurDev.Size = 64;
        spi.Init(2);
        EXPECT_EQ(OpState.AddrMod, 1u) << "a device below 128 bytes still gets a progress step";
        CurDev.Size = 0x200000;
        spi.Init(2);
        EXPECT_EQ(OpState.AddrMod, 4096u);
        pg.Vccp = 330;
        pg.Page = 256;
        spi.Init(1);
        EXPECT_EQ(OpState.VCCP, 33);
        EXPECT_EQ(OpState.Page, 256);
        CurDev.AdtNo = 522;
        spi.Init(2);
        EXPECT_EQ(OpState.VCCP, 33) << "a 1.8 V adapter gets 3.3 V";
        CurDev.AdtNo = 0;
    }
}

TEST_F(SpiRegs, BitBangedReadsOfQuadPartsGoInLargerBlocks) {
    HwBusEngine = 0;
    CurDev.DownNo = 221;
    CurDev.Size = 1u << 20;
    struct Case {
        unsigned algo;
        const char* name;
        int page;
    };
    const Case cases[] = {
        {0, "TEST25", 0x4000},
        {435, "TEST25", 0x10000},
        {0, "TEST25 Quad_I/O", 0x10000},
        {0, "TEST25 (Quad I/O)", 0x10000},
    };
    for (const auto& c : cases) {
        CurDev.Algo = c.algo;
        CurDevEntry.Name = c.name;
        ASSERT_EQ(spi.Init(2), 1);
        EXPECT_EQ(OpState.Page, c.page) << c.algo << " " << c.name;
    }
}

TEST_F(SpiRegs, Algorithm527DelaysAroundChipSelectAndEveryBit) {
    HwBusEngine = 0;
    CurDev.Algo = 527;
    spi.BitDelay = 1;
    spi.WrCmd(0x06);
    std::vector<Reg> want = {{-1, 1}, {3, 0xFC}};
    for (int bit = 7; bit >= 0; --bit) {
        want.push_back({1, (0x06 >> bit) & 1});
        want.push_back({-1, 1});
    }
    want.push_back({-1, 1});
    want.push_back({3, 0xFD});
    EXPECT_EQ(regs, want);
}

TEST_F(SpiRegs, FramesThatAreNotSent) {
    // A bit-banged program wait shorter than one status read reads nothing.
    HwBusEngine = 0;
    spi.Tpwp = 999;
    EXPECT_EQ(spi.WaitWip(), 1);
    EXPECT_THAT(regs, IsEmpty());

    // 0xC5 once per 16 MB region.
    HwBusEngine = 1;
    OpState.CurAddr = 0x1000100;
    spi.WrExtAddr();
    OpState.CurAddr = 0x1FFFF00;
    spi.WrExtAddr();
    EXPECT_THAT(Values(119), ElementsAre(0xC5));
    EXPECT_THAT(Values(118), ElementsAre(0x06, 0x01));

    // Outside 4-bit mode the QPI 0x0B read does nothing.
    regs.clear();
    CmpBuf[0] = 0x5A;
    EXPECT_EQ(spi.RdPageQpi0B(), 1);
    EXPECT_THAT(regs, IsEmpty());
    EXPECT_EQ(CmpBuf[0], 0x5A);

    // Byte-by-byte program: one frame for the one byte that is not 0xFF.
    regs.clear();
    OpState.Page = 16;
    OpState.Cur = 0;
    OpState.CurAddr = 0x100;
    std::fill_n(Buffer8, 16, 0xFF);
    Buffer8[9] = 0x12;
    EXPECT_EQ(spi.PgmPageByByte(), 1);
    EXPECT_THAT(Values(119), ElementsAre(0x02, 0x00, 0x01, 0x09));
    EXPECT_THAT(Values(118), ElementsAre(0x06, 0x12));
}

TEST_F(SpiRegs, PageProgramsTakeTheirBytesAtTheBufferStep) {
    OpState.Page = 4;
    OpState.Cur = 1;
    OpState.BuffInc = 2;
    OpState.CurAddr = 0;
    for (int i = 0; i < 16; ++i) Buffer8[i] = static_cast<std::uint8_t>(i);
    spi.PgmPageCmd(0x02);
    EXPECT_THAT(Values(118), ElementsAre(0x06, 7));
    EXPECT_THAT(Values(119), ElementsAre(0x02, 0, 0, 0, 1, 3, 5));
}

TEST_F(SpiRegs, StatusBitsAndNames) {
    struct Case {
        std::uint8_t value, mask;
        int op, n;
        std::uint8_t want;
    };
    const Case cases[] = {
        {0x00, 0xFF, 1, 0, 0x80}, {0x80, 0xFF, 0, 0, 0x00}, {0x01, 0xFF, 2, 7, 0x00},
        {0x00, 0x7F, 1, 0, 0x00}, {0x04, 0xFF, 5, 5, 0x04},
    };
    for (const auto& c : cases) {
        std::uint8_t v = c.value;
        CSpi::EditSrBit(v, c.mask, c.op, c.n);
        EXPECT_EQ(v, c.want) << int(c.value) << " op " << c.op << " bit " << c.n;
    }
    const std::array<std::string_view, 8> names{"SRP0", "SEC", "TB", "BP2", "BP1", "BP0", "WEL", "BUSY-LONGER"};
    SrNameTable table{};
    CSpi::SetSrBitNames(table, names);
    EXPECT_STREQ(table[0].data(), "SRP0");
    EXPECT_STREQ(table[7].data(), "BUSY-LONG") << "nine characters and the terminator";
}

TEST_F(SpiRegs, ProtectionSelectionIsStoredComparedAndKeptWhole) {
    selin = CSelInput{};
    svPtStr.Set("");
    EXPECT_EQ(spi.PPBVfy(0, "PPB", 64), 1) << "nothing selected is blank";
    selin.Select(3, true);
    selin.Select(4, true);
    selin.Select(9, true);
    EXPECT_EQ(spi.PPBVfy(0, "PPB", 64), -1);
    EXPECT_TRUE(ui.LogHas("Error! : \"PPB\" not blank."));
    EXPECT_EQ(spi.PPBVfy(2, "PPB", 64), 1);
    EXPECT_EQ(svPtStr.Get(), "3-4,9");
    EXPECT_EQ(spi.PPBVfy(3, "PPB", 64), 1);
    selin.Select(10, true);
    EXPECT_EQ(spi.PPBVfy(3, "PPB", 64), -1);
    EXPECT_TRUE(ui.LogHas("Error! : \"PPB\" not verified."));
    // Every other sector: far longer than the field; refused, not cut.
    for (int i = 0; i < 200; i += 2) selin.Select(i, true);
    EXPECT_EQ(spi.PPBVfy(2, "PPB", 200), -1);
    EXPECT_EQ(svPtStr.Get(), "3-4,9") << "the stored text stays";
}

TEST_F(SpiRegs, MultiLineModesAndReadPhases) {
    spi2.SetModeRdWr(0xA9);
    EXPECT_EQ(spi2.iModeRd, kMode114);
    EXPECT_EQ(spi2.iDivClkRd, 1);
    EXPECT_EQ(spi2.iModeWr, kMode144);
    EXPECT_EQ(spi2.iDivClkWr, 0);
    spi2.SetModeRdWr(0);
    EXPECT_EQ(spi2.iModeRd, kMode114);
    EXPECT_EQ(spi2.iModeWr, kMode144);
    EXPECT_EQ(spi2.iDivClkRd, 0);

    struct Cmds {
        int mode, addrSize, rd, dummy, pgm;
    };
    const Cmds table[] = {
        {kMode112, 3, 0x3B, 2, 0x02}, {kMode114, 3, 0x6B, 4, 0x32}, {kMode122, 3, 0xBB, 1, 0x02},
        {kMode144, 3, 0xEB, 3, 0x02}, {kMode444, 4, 0xEC, 3, 0x12}, {kMode888, 3, 0x03, 0, 0x02},
        {kMode114, 4, 0x6C, 4, 0x34}, {kMode111, 4, 0x13, 0, 0x12},
    };
    for (const auto& c : table) {
        spi2.AddrSize = static_cast<std::uint8_t>(c.addrSize);
        spi2.SetRdPgmCmd(c.mode);
        EXPECT_EQ(spi2.RdCmd, c.rd) << std::hex << c.mode;
        EXPECT_EQ(spi2.RdDummy, c.dummy) << std::hex << c.mode;
        EXPECT_EQ(spi2.PgmCmd, c.pgm) << std::hex << c.mode;
    }

    spi2.iMode = kMode111;
    regs.clear();
    EXPECT_EQ(spi2.SetPinMap(kMode111), 1);
    EXPECT_THAT(regs, IsEmpty()) << "the mode is current";

    spi2.BusWidth = 1;
    spi2.RdBytesW(4, 3, 4);
    EXPECT_THAT(regs,
                ElementsAre(Reg{114, 4}, Reg{124, 2}, Reg{123, 1}, Reg{116, 3}, Reg{116, 0}, Reg{116, 0}, Reg{117, 0}));
    regs.clear();
    spi2.RdBytesW(4, 3, 4);
    EXPECT_EQ(regs.front(), (Reg{124, 2})) << "the width is written once";
}

TEST_F(SpiRegs, MultiLinePinLayoutsFollowPackageModeAndAlgorithm) {
    struct Case {
        int package;
        unsigned algo;
        int mode;
        std::vector<Reg> want;
    };
    const std::vector<Case> cases = {
        // Single: IO1 22 feeds data input 1; SCK 26, CS 21, HOLD 27, WP 23.
        {kDip8, 0, kMode111, {{24, 7}, {21, 8}, {49, 21}, {25, 3}, {20, 6}, {26, 1}, {22, 1}}},
        {kDip8,
         0,
         kMode144,
         {{24, 7}, {48, 24}, {21, 8}, {49, 21}, {22, 9}, {50, 22}, {26, 10}, {51, 26}, {25, 3}, {20, 6}}},
        {kSoic16, 0, kMode111, {{30, 7}, {23, 8}, {49, 23}, {31, 3}, {22, 6}, {16, 1}, {18, 1}, {24, 1}}},
        {kSoic16, 544, kMode888, {{30, 7},  {48, 30}, {23, 8},  {49, 23}, {24, 9},  {50, 24}, {16, 10}, {51, 16},
                                  {29, 11}, {52, 29}, {20, 12}, {53, 20}, {27, 13}, {54, 27}, {19, 14}, {55, 19},
                                  {28, 2},  {26, 0},  {25, 0},  {31, 3},  {22, 6},  {18, 1}}},
        {kDip24, 563, kMode888, {{30, 7},  {48, 30}, {23, 8},  {49, 23}, {24, 9},  {50, 24}, {16, 10},
                                 {51, 16}, {29, 11}, {52, 29}, {28, 12}, {53, 28}, {27, 13}, {54, 27},
                                 {26, 14}, {55, 26}, {20, 2},  {4, 2},   {21, 2},  {17, 0},  {44, 0},
                                 {25, 0},  {43, 0},  {31, 3},  {22, 6},  {18, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.package << " algo " << c.algo << " mode " << std::hex << c.mode);
        regs.clear();
        CurDev.PinStyle = c.package;
        CurDev.Algo = c.algo;
        spi2.iMode = 0;
        spi2.SetPinMap(c.mode);
        EXPECT_EQ(PinFuncs(), c.want);
    }
}

TEST_F(SpiRegs, EveryModeChangeSetsTheClockDivider) {
    for (int engine : {1, 0}) {
        HwBusEngine = static_cast<std::uint8_t>(engine);
        spi2.iMode = kMode111;
        regs.clear();
        spi2.SetMode(kMode111, 1, 0);
        EXPECT_THAT(Values(115), ElementsAre(1)) << "engine " << engine;
    }
}

TEST_F(SpiRegs, ExtraAreaPagesAreProgrammedEvenWhenBlank) {
    std::fill_n(Buffer8, 0x200, 0xFF);
    const std::uint32_t reg[] = {0x1000};
    OpState.Page = 16;
    spi2.PgmCmd = 0x42;
    regs.clear();
    spi2.RdWrExtMemory(1, reg, 2, 0, 16, 0);
    const auto out = Values(119);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x42), 2) << "both pages";
}

TEST_F(SpiRegs, ExtendedAddressAtBoundariesAndForTheFirstAccess) {
    spi2.Init(2);
    regs.clear();
    OpState.CurAddr = 0x1000000;
    spi2.WrExtAddr(0xC5, 0x1000000);
    EXPECT_THAT(Values(118), ElementsAre(0x06, 0x01));
    regs.clear();
    OpState.CurAddr = 0x1000100;
    spi2.WrExtAddr(0xC5, 0x1000100);
    EXPECT_THAT(regs, IsEmpty());

    // A step that starts inside the second bank sets it before its first cell.
    spi2.Init(2);
    regs.clear();
    OpState.CurAddr = 0x1000100;
    spi2.WrExtAddr(0xC5, 0x1000100);
    EXPECT_THAT(Values(118), ElementsAre(0x06, 0x01));
}

}  // namespace
}  // namespace fennick::test
