// CY7C6 USB microcontrollers on the simulated USB programmers: the entry
// answer 17h, each record's vectors and byte ends on the wire, the seven-bit
// block number, packages without pins, a foreign ID, protection and time-outs.
#include "algo/mcu/cy7c6_usb.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <tuple>

#include "algo/mcu/issp_wire.h"
#include "buffer/device_buffer.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

using namespace issp;

constexpr std::string_view kEntry = "1100101000000000000000";
constexpr std::string_view kInit2 =
    "110111101110000000011111011110110000000001111001111100000111010111100111110010000001111111011110101000000001111101"
    "111010000000011111100111110111000000011111011111001001100001111101111101001000000111110111100000000100111111011111"
    "000000000001111101111111100010010111";

class Cy7c6Usb : public NamedPartBench {
protected:
    void UseRow(const std::string& name, int algo, std::int16_t package = -1, bool empty = false) {
        const DeviceEntry* found = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && static_cast<int>(e.Algo) == algo && !found) found = &e;
        ASSERT_NE(found, nullptr) << name;
        DeviceEntry dev = *found;
        if (package >= 0) dev.PinStyle = package;
        ASSERT_TRUE(FamilyBench::Use(dev, GetParam(), empty)) << ui.LogText();
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    void Fill(std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 5 + 1));
    }
    std::size_t Count(const std::string& wire, std::string_view piece) const {
        std::size_t n = 0;
        for (std::size_t at = wire.find(piece); at != std::string::npos; at = wire.find(piece, at + 1)) ++n;
        return n;
    }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
};

std::string ReadId515(std::uint8_t id) {
    std::string v = "10111111000ZLLLLLLLLE10111111001Z";
    for (int b = 7; b >= 0; --b) v += ((id >> b) & 1) ? 'H' : 'L';
    return v + "E";
}

TEST_P(Cy7c6Usb, EachRecordPlaysItsOwnVectors) {
    struct Case {
        const char* device;
        int algo;
        IsspTiming timing;
        int sclk, sdata;
        std::string readId;
    };
    const Case cases[] = {
        {"CY7C63803", kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 25, 26, ReadId515(0x46)},
        // each of 515's groups expects its own ID byte
        {"CY515-16P-S1", kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 25, 26, ReadId515(0x47)},
        {"CY515-16P-S2", kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 25, 26, ReadId515(0x48)},
        {"CY515-16P-S3", kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 25, 26, ReadId515(0x5B)},
        {"CY515-16P-S4", kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 25, 26, ReadId515(0x41)},
        {"CY515-16P-S6", kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 25, 26, ReadId515(0x43)},
        {"CY515-16P-S9", kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 25, 26, ReadId515(0x4A)},
        {"CY515-16P-S10", kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 25, 26, ReadId515(0x4B)},
        {"CY515-16P-S11", kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 25, 26, ReadId515(0x4C)},
        {"CY515-16P-S12", kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 25, 26, ReadId515(0x4D)},
        {"CY515-16P-S13", kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 25, 26, ReadId515(0x5C)},
        {"CY515-16P-S14", kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 25, 26, ReadId515(0x5D)},
        {"CY7C63813", kAlgoCy7c6580, IsspTiming::Cy7c6, 32, 33, "10111111000ZLLLLLLLLE10111111001ZLHLLLHHLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        UseRow(c.device, c.algo);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Range(5 * 64, 6 * 64 - 1);
        Fill(ChipStart, ChipEnd);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
        const std::string wire = EdgeStream(*trace, c.sclk, c.sdata);
        const auto t = c.timing;
        EXPECT_TRUE(InOrder(
            wire, {std::string(kEntry), OnWire("11111111111ZLLLHLHHHE", t), std::string(kInit2), OnWire(kV02IdSetup, t),
                   OnWire(c.readId, t), OnWire(kV13WriteByte, t, 0, 6, GetBufByte(ChipStart), 8),
                   "100111110100"
                   "0000101"
                   "111",
                   OnWire(kV08ProgramBlockA, t)}))
            << wire.substr(0, 2000);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_FALSE(ui.LogHas("-Device checksum")) << ui.LogText();
    }
}

// No answer 17h: the entry vector is tried 48 times (515) or 5 times (580).
TEST_P(Cy7c6Usb, AChipThatNeverAnswersFailsAfterTheTries) {
    struct Case {
        const char* device;
        int algo;
        int (*read)(int type);
        int sclk, sdata;
        std::size_t tries;
    };
    for (const Case& c : {Case{"CY7C63803", kAlgoCy7c6515, Rd_CY7C6xxxx_515, 25, 26, 48},
                          Case{"CY7C63813", kAlgoCy7c6580, Rd_CY7C638xx_580, 32, 33, 5}}) {
        SCOPED_TRACE(c.device);
        UseRow(c.device, c.algo, -1, true);
        trace->Clear();
        InitOpState();
        EXPECT_EQ(c.read(kRdBlank), -1);
        EXPECT_FALSE(board->AnySupplyOn());
        EXPECT_EQ(Count(EdgeStream(*trace, c.sclk, c.sdata), kEntry), c.tries);
    }
}

// 515 has pins for 16-pin packages only, 580 for 16, 24, 28 and 40.
TEST_P(Cy7c6Usb, APackageWithoutPinsIsRefusedBeforeAnySupply) {
    for (auto [name, algo, package] : {std::tuple{"CY7C63803", kAlgoCy7c6515, std::int16_t{12}},
                                       std::tuple{"CY7C63813", kAlgoCy7c6580, std::int16_t{95}}}) {
        SCOPED_TRACE(name);
        UseRow(name, algo, package);
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        EXPECT_FALSE(AnySupplySwitched());
    }
}

TEST_P(Cy7c6Usb, AForeignIdFailsAllButReadId) {
    UseRow("CY7C63813", kAlgoCy7c6580);
    faults->wrongId = true;
    InitOpState();  // the sequencer's set-up of a step
    EXPECT_EQ(IdCY7C6x2Y2(), 1);
    EXPECT_EQ(IdRd2, 0x47 ^ 0x5A);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
}

TEST_P(Cy7c6Usb, AProtectedPartReadsNoMoreUntilErased) {
    for (auto [name, algo] : {std::tuple{"CY7C63803", kAlgoCy7c6515}, std::tuple{"CY7C63813", kAlgoCy7c6580}}) {
        SCOPED_TRACE(name);
        UseRow(name, algo);
        Range(0, 0x3FF);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Fill(0, 0x3FF);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (unsigned i = 0; i < 64; ++i) SetBufByte(kCy7c6Security + i, 0xFF);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        ui.log.clear();
        EXPECT_EQ(Run(kCmdVerify), -1);
        if (algo == kAlgoCy7c6580) {
            const unsigned sum = std::accumulate(Chip().begin(), Chip().end(), 0u) & 0xFFFF;
            char line[40];
            std::snprintf(line, sizeof line, "-Device checksum : %04Xh", sum);
            EXPECT_TRUE(ui.LogHas(line)) << ui.LogText();
        }
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    }
}

// 580 waits for the ready level: a chip that never gets there fails the
// last block's program and the erase. (515 waits for the busy level and then
// allows a fixed time, so it cannot tell.)
TEST_P(Cy7c6Usb, AReadyWaitThatTimesOutFails) {
    UseRow("CY7C63813", kAlgoCy7c6580);
    Range(0, 0xFF);
    Fill(0, 0xFF);
    faults->chipNeverReadyFrom = 0xC0;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    faults->chipNeverReadyFrom = -1;
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
}

// Every shipped row of 515 whose part has a model reads: 515 lays out
// 16-pin packages only, so a row on a package the part does not come in
// finds no chip.
TEST_P(Cy7c6Usb, EveryRowOf515ReadsItsPart) {
    int rows = 0;
    for (const auto& e : DeviceList) {
        if (static_cast<int>(e.Algo) != kAlgoCy7c6515 || !sim::MakeChipModel(std::string(e.Name))) continue;
        SCOPED_TRACE(e.Name);
        ++rows;
        UseRow(std::string(e.Name), kAlgoCy7c6515, e.PinStyle);
        Range(0, 0x3F);
        EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
    }
    EXPECT_GE(rows, 1);
}

INSTANTIATE_TEST_SUITE_P(Models, Cy7c6Usb, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
