// The five-pin ISP PLDs with a row-select register on simulated
// programmers: a JEDEC file to the chip and back, security (zeros) and the
// erase that frees it, the identification and its checks, a stuck fuse,
// the user's break, a variant outside the table, the walk the size ends,
// the pins each adapter takes, and the fuse layout.
#include "algo/pld/isp_row_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/pld/pld_bench.h"
#include "engine/op_state.h"
#include "sim/chips/isp_pld.h"

namespace fennick::test {
namespace {

struct IspCase {
    const char* device;
    int model;
};

class IspRowSelect : public PldBench {
protected:
    bool Secured() { return Chip().back() != 0xFF; }
    void SeatWithId(const char* device, int deviceCode, int maker, int firstByte) {
        board->Sock().chip = sim::MakeIspChipWithId(device, deviceCode, maker, firstByte);
        ASSERT_NE(board->Sock().chip, nullptr);
        board->Sock().chip->SeatOn(82);
    }
};

class IspRowSelectRoundTrip : public IspRowSelect, public ::testing::WithParamInterface<IspCase> {};

TEST_P(IspRowSelectRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityReadsZerosUntilErased) {
    Attach(GetParam().device, GetParam().model);
    const std::vector<int> map = JedecRoundTrip();
    if (HasFailure()) return;

    // The check after security expects every fuse to read 0.
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Secured());
    FillMap(1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 0) << n;
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, map[n]);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(Secured()) << "the erase frees it";
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

INSTANTIATE_TEST_SUITE_P(Devices, IspRowSelectRoundTrip,
                         ::testing::Values(IspCase{"ispLSI1016", 0}, IspCase{"ispLSI1016", 8},
                                           IspCase{"ispLSI2032VE", 0}, IspCase{"ispLSI2032VE", 9},
                                           IspCase{"ispLSI2032", 5}, IspCase{"ispGDX80", 4}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Every variant's part powers, identifies and erases; the small ones read blank.
TEST_F(IspRowSelect, EveryVariantsPartIsServed) {
    int served = 0;
    for (int sub = 0; sub < kIspVariantCount_292; ++sub) {
        const DeviceEntry* dev = nullptr;
        for (const DeviceEntry& d : DeviceList)
            if (d.Algo == kAlgoIspRowSelect && d.SubAlgo == sub) dev = &d;
        ASSERT_NE(dev, nullptr) << "no device for variant " << sub;
        SCOPED_TRACE(dev->Name);
        const auto v = IspVariantOf_292(sub);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(dev->Size, v->rows * v->regs * v->bits);
        Attach(dev->Name.c_str(), 0);
        EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        // The walk of the larger maps is the round trip's; here the small ones.
        if (dev->Size <= 20000) {
            EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        }
        ++served;
    }
    EXPECT_EQ(served, 32);
}

TEST_F(IspRowSelect, ReadStoresTheIdentificationAfterTheMap) {
    Attach("ispLSI1016", 0);
    FillMap(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    auto byte = [&](int b) {
        int v = 0;
        for (int i = 0; i < 8; ++i) v |= GetBufBit(Fuses() + static_cast<std::uint32_t>(8 * b + i)) << i;
        return v;
    };
    EXPECT_EQ(byte(0), 1);
    EXPECT_EQ(byte(1), 5);
    EXPECT_EQ(byte(2), 192);
    EXPECT_EQ(byte(3), 161);
}

TEST_F(IspRowSelect, TheIdentityChecks) {
    struct Row {
        const char* device;
        int deviceCode, maker, firstByte;
        bool wrongId;
        int result;
    };
    const Row rows[] = {
        {"ispLSI1016", 192, 161, 1, false, 1},
        {"ispLSI1016", 192, 161, 255, false, 1},  // any first byte but 0
        {"ispLSI1016", 192, 161, 0, false, -1},
        {"ispLSI1016", 193, 161, 1, false, -1},  // another device code of the maker
        {"ispLSI1016", 7, 32, 0, false, 1},      // another maker: the 8-bit identifier alone
        {"ispLSI1016", 192, 161, 1, true, -1},   // the identifier
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.deviceCode) + "/" + std::to_string(r.maker) + "/" + std::to_string(r.firstByte));
        Attach(r.device, 0);
        SeatWithId(r.device, r.deviceCode, r.maker, r.firstByte);
        faults->wrongId = r.wrongId;
        ui.log.clear();
        EXPECT_EQ(Run(kCmdBlankCheck), r.result) << ui.LogText();
        EXPECT_EQ(ui.LogHas("Invalid device ID."), r.result == -1) << ui.LogText();
        faults->wrongId = false;
    }
}

TEST_F(IspRowSelect, AStuckFuseFailsTheVerifyAtTheFirstFailingFuse) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("ispLSI1016", model);
        faults->stuckBitAddr = 200 / 8;
        faults->stuckBitMask = (1u << (200 % 8)) | (1u << (203 % 8));
        FillMap(0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(OpState.FailAddr, 200u);
        EXPECT_TRUE(ui.LogHas("Fail address:200(C8h)")) << ui.LogText();
    }
}

TEST_F(IspRowSelect, AnAbortIsTheUsersBreakAndAReadChangesOnlyWhatItRead) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("ispLSI2032VE", model);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        FillMap(0);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(ChipFuse(0), 0) << "row 0 was written";
        EXPECT_EQ(ChipFuse(Fuses() - 1), 1) << "the last row was not";

        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        FillMap(1);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(GetBufBit(0), 0) << "row 0 was read";
        EXPECT_EQ(GetBufBit(Fuses() - 1), 1) << "the last row was not: the map keeps its fuse";
    }
}

TEST_F(IspRowSelect, AVariantOutsideTheTableIsRefusedBeforeAnySupply) {
    Attach("ispLSI1016", 0);
    SubAlgo = kIspVariantCount_292;
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    ExpectNothingSwitchedOn();
}

int RisingEdges(const sim::Trace& trace, int pin) {
    int n = 0, last = 0;
    for (const auto& e : trace.Events())
        if (e.kind == sim::TraceKind::Pin && e.a == pin) {
            if (e.b == 1 && last == 0) ++n;
            last = e.b;
        }
    return n;
}

// The device size, not the row count, ends the walk: power-up 58 clocks
// (state, identifier, state, instruction 17 and its states, 40 bits), each
// row R + 7 to select it and B + 15 a register, one to power down.
TEST_F(IspRowSelect, ProgramClocksEachRowOfTheSizeAndNoMore) {
    struct Case {
        const char* device;
        int model;
        std::uint32_t size;
        int rows;
    };
    for (const Case& c : {Case{"ispLSI2032VE", 0, 8160, 102}, Case{"ispLSI2032VE", 8, 8160, 102},
                          Case{"ispLSI2032VE", 0, 800, 10}, Case{"ispLSI1016", 9, 15360, 96}}) {
        SCOPED_TRACE(std::string(c.device) + " on model " + std::to_string(c.model));
        Attach(c.device, c.model);
        CurDev.Size = c.size;
        FillMap(0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto v = *IspVariantOf_292(SubAlgo);
        const int select = static_cast<int>(v.rows) + 7, regs = static_cast<int>(v.regs);
        const int bits = static_cast<int>(v.bits);
        // Program, then the sequencer's verify at the low and the high VCC
        // (B + 14 clocks a register).
        const int program = 58 + c.rows * (select + regs * (bits + 15)) + 1;
        const int verify = 58 + c.rows * (select + regs * (bits + 14)) + 1;
        EXPECT_EQ(RisingEdges(*trace, 35), program + 2 * verify);
    }
}

// Adapter 82 takes mode 38, clock 35, data out 26, data in 16 and enable
// 15; any other adapter 13, 11, 25, 12 and 14. The pins a variant's mask
// holds low are driven low at power-up.
TEST_F(IspRowSelect, EachAdapterTakesItsPinsAndTheMaskHoldsItsPinsLow) {
    Attach("ispLSI1016", 0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_GT(RisingEdges(*trace, 35), 0);
    EXPECT_EQ(RisingEdges(*trace, 11), 0);
    // The pins driven low before VCC comes on: the mask's and the port's.
    std::vector<int> low;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Switch && e.b && e.text.find("vcc") != std::string::npos) break;
        if (e.kind == sim::TraceKind::Pin && e.b == 0 && std::find(low.begin(), low.end(), e.a) == low.end())
            low.push_back(e.a);
    }
    std::sort(low.begin(), low.end());
    EXPECT_EQ(low, (std::vector<int>{7, 8, 10, 12, 15, 16, 19, 23, 35, 38, 46}));

    CurDev.AdtNo = 0;
    board->Sock().chip->SeatOn(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_GT(RisingEdges(*trace, 11), 0);
    EXPECT_EQ(RisingEdges(*trace, 35), 0);
}

// Every bit of every register lands on its own fuse, in order.
TEST(IspRowSelectMap, EachVariantsRowsCoverItsMapOnce) {
    for (int sub = 0; sub < kIspVariantCount_292; ++sub) {
        const IspVariant v = *IspVariantOf_292(sub);
        std::uint32_t expect = 0;
        for (int r = 0; r < static_cast<int>(v.rows); ++r)
            for (int k = 0; k < static_cast<int>(v.regs); ++k)
                for (int j = 0; j < static_cast<int>(v.bits); ++j) ASSERT_EQ(IspFuse_292(v, r, k, j), expect++) << sub;
    }
    const IspVariant v0 = *IspVariantOf_292(0);
    EXPECT_EQ(IspFuse_292(v0, 1, 0, 0), 160u);
    EXPECT_EQ(IspFuse_292(v0, 1, 1, 3), 243u);
    EXPECT_EQ(IspFuse_292(v0, 95, 1, 79), 15359u);
    EXPECT_FALSE(IspVariantOf_292(32).has_value());
    EXPECT_FALSE(IspVariantOf_292(-1).has_value());
    EXPECT_EQ(IspProgramWaitUs_292(14), 10000u);
    EXPECT_EQ(IspProgramWaitUs_292(23), 80000u);
    EXPECT_EQ(IspProgramWaitUs_292(20), 40000u);
}

}  // namespace
}  // namespace fennick::test
