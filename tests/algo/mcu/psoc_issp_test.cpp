// PSoC parts over the two-wire programming link on the simulated programmer:
// each record's own vectors on the wire, the block number of a range that
// starts above 0, protection, time-outs of the ready wait and the settings
// refused before any supply.
#include "algo/mcu/psoc_issp.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "algo/mcu/issp_wire.h"
#include "buffer/device_buffer.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

using namespace issp;
constexpr int kSclk = 23, kSdata = 25;

class PsocIssp : public NamedPartBench {
protected:
    void UseRow(const std::string& name, int algo, std::int16_t package = -1) {
        const DeviceEntry* found = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && static_cast<int>(e.Algo) == algo) found = &e;
        ASSERT_NE(found, nullptr) << name;
        DeviceEntry dev = *found;
        if (package >= 0) dev.PinStyle = package;
        ASSERT_TRUE(FamilyBench::Use(dev, GetParam())) << ui.LogText();
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    void Fill(std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + 3));
    }
    void ClearLog() {
        ui.log.clear();
        ui.logStyles.clear();
    }
    std::string Wire() const { return EdgeStream(*trace, kSclk, kSdata); }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
};

std::string ReadId389(std::uint8_t id) {
    std::string v = "10111111000ZLLLLLLLLZ110111111001Z";
    for (int b = 7; b >= 0; --b) v += ((id >> b) & 1) ? 'H' : 'L';
    return v + "Z1";
}

// One block at block 5: the block number follows the range, the record's
// start-up, READ-ID and program-block vectors are its own, and only 389
// reads the chip's checksum after a good read.
TEST_P(PsocIssp, EachRecordPlaysItsOwnVectors) {
    struct Case {
        const char* device;
        int algo;
        std::string readId;
        std::string_view programBlock;
        bool eraseFirst;
    };
    const Case cases[] = {
        {"CY8C27443", kAlgoPsoc389, ReadId389(0x0B), kV09ProgramBlockB, true},
        {"CY8C24423A", kAlgoPsoc389, ReadId389(0x34), kV08ProgramBlockA, true},
        {"CY8C27443", kAlgoPsoc579, std::string(kV17ReadId579), kV18ProgramBlock43, false},
        {"CY8C24423A", kAlgoPsoc579, std::string(kV17ReadId579), kV08ProgramBlockA, false},
        {"CY8C24794", kAlgoPsoc592, std::string(kV19ReadId592), kV08ProgramBlockA, false},
    };
    const auto t = IsspTiming::Psoc;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " under " + std::to_string(c.algo));
        UseRow(c.device, c.algo);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Range(5 * 64, 6 * 64 - 1);
        Fill(ChipStart, ChipEnd);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
        EXPECT_EQ(std::count(Chip().begin(), Chip().end(), 0), static_cast<long>(Chip().size()) - 64 + 0)
            << "nothing outside block 5 was written";
        const std::string wire = Wire();
        const std::string startUp = c.algo == kAlgoPsoc389 ? OnWire(kV01Init1, t) + "|" + OnWire(kV02IdSetup, t)
                                                           : OnWire(kV01Init1, t) + "|" + OnWire(kV15Init2, t) + "|" +
                                                                 OnWire(kV16Init3, t) + "|" + OnWire(kV02IdSetup, t);
        std::vector<std::string> order;
        for (std::size_t at = 0, bar; at <= startUp.size(); at = bar + 1) {
            bar = startUp.find('|', at);
            if (bar == std::string::npos) bar = startUp.size();
            order.push_back(startUp.substr(at, bar - at));
        }
        order.push_back(OnWire(c.readId, t));
        if (c.eraseFirst) order.push_back(OnWire(kV11Erase, t));
        order.push_back(OnWire(kV13WriteByte, t, 0, 6, GetBufByte(ChipStart), 8));
        order.push_back(OnWire(kV03SetBlockNum, t, 0, 0, 5, 8));
        order.push_back(OnWire(c.programBlock, t));
        std::size_t from = 0;
        for (const auto& piece : order) {
            const std::size_t at = wire.find(piece, from);
            ASSERT_NE(at, std::string::npos) << "missing after edge " << from << ": " << piece;
            from = at + piece.size();
        }
        EXPECT_EQ(OnWire(kV03SetBlockNum, t, 0, 0, 5, 8).substr(11, 8), "00000101");

        trace->Clear();
        ClearLog();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_NE(Wire().find(OnWire(kV10ReadByte, t, 63, 6, 0, 8)), std::string::npos);
        EXPECT_EQ(OnWire(kV10ReadByte, t, 63, 6, 0, 8).substr(5, 6), "111111");
        const unsigned sum = std::accumulate(Chip().begin(), Chip().end(), 0u) & 0xFFFF;
        char line[16];
        std::snprintf(line, sizeof line, "%04Xh", sum);
        EXPECT_EQ(ui.LogHas(line), c.algo == kAlgoPsoc389) << ui.LogText();
        EXPECT_FALSE(ui.LogHas("-Device checksum")) << "a good verify logs no checksum";
    }
}

// Protection bytes from buffer 100000h (10000h on 389): the protected part
// no longer reads back, a failed verify on the USB records logs the chip's
// own checksum, and Erase frees it.
TEST_P(PsocIssp, AProtectedPartReadsNoMoreUntilErased) {
    for (int algo : {kAlgoPsoc389, kAlgoPsoc579}) {
        SCOPED_TRACE(algo);
        UseRow("CY8C27443", algo);
        Range(0, 0x7FF);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Fill(0, 0x7FF);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (int i = 0; i < 64; ++i)
            SetBufByte((algo == kAlgoPsoc389 ? kPsocSecurity389 : kPsocSecurityUsb) + static_cast<unsigned>(i), 0xFF);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        ClearLog();
        EXPECT_EQ(Run(kCmdVerify), -1);
        if (algo == kAlgoPsoc579) {
            const unsigned sum = std::accumulate(Chip().begin(), Chip().end(), 0u) & 0xFFFF;
            char line[40];
            std::snprintf(line, sizeof line, "-Device checksum : %04Xh", sum);
            EXPECT_TRUE(ui.LogHas(line)) << ui.LogText();
        }
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        Fill(0, 0x7FF);
        EXPECT_EQ(Run(kCmdProgram), 1) << "the erase lifted the protection\n" << ui.LogText();
    }
}

// A ready wait that never ends fails the operation even where the last wait
// is the queued one of the last block, the erase or the protection.
TEST_P(PsocIssp, AReadyWaitThatTimesOutFails) {
    for (int algo : {kAlgoPsoc389, kAlgoPsoc579, kAlgoPsoc592}) {
        SCOPED_TRACE(algo);
        UseRow(algo == kAlgoPsoc592 ? "CY8C24794" : "CY8C27443", algo);
        Range(0, 0xFF);
        Fill(0, 0xFF);
        faults->chipNeverReadyFrom = 0xC0;
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        faults->chipNeverReadyFrom = -1;
        faults->chipNeverReady = true;
        EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
        EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
        faults->chipNeverReady = false;
    }
}

TEST_P(PsocIssp, SettingsWithoutARowAreRefusedBeforeAnySupply) {
    UseRow("CY8C27443", kAlgoPsoc579);
    Range(0x10, 0x7F);
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("The start address must be a multiple of 64.")) << ui.LogText();
    EXPECT_FALSE(AnySupplySwitched());

    UseRow("CY8C27443", kAlgoPsoc389);
    SubAlgo = 21;
    trace->Clear();
    EXPECT_EQ(Pgm_CY8C2xxx_389(), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    EXPECT_FALSE(AnySupplySwitched());
}

// 592 takes 28-pin packages only: another one is logged and the part is
// still clocked on SCLK 23 and SDATA 25.
TEST_P(PsocIssp, The24xxxRecordLogsAnotherPackageAndRunsOn) {
    UseRow("CY8C24794", kAlgoPsoc592, 95);
    trace->Clear();
    Range(0, 0x3F);
    Run(kCmdRead);
    EXPECT_TRUE(ui.LogHas("Wrong pin setting!")) << ui.LogText();
    EXPECT_NE(Wire().find(OnWire(kV01Init1, IsspTiming::Psoc)), std::string::npos);
}

TEST_P(PsocIssp, ReadIdReportsTheSiliconId) {
    UseRow("CY8C27443", kAlgoPsoc579);
    InitOpState();  // the sequencer's set-up of a step
    EXPECT_EQ(IdCY8C27xxx(), 1);
    EXPECT_EQ(IdRd2, 0x0B);
    EXPECT_FALSE(board->AnySupplyOn());
    faults->wrongId = true;
    InitOpState();
    EXPECT_EQ(IdCY8C27xxx(), 1) << "ReadId does not compare";
    EXPECT_NE(IdRd2, 0x0B);
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "every other operation does";
}

INSTANTIATE_TEST_SUITE_P(Models, PsocIssp, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
