// The round trip: for each device with a chip model, on each model that runs
// it, erase, blank check, program, verify, read back into a cleared buffer,
// and compare both the buffer and the chip's own array with what was
// programmed; cells outside the range stay as they were. Each row also runs
// with a range that starts and ends inside a page, with a buffer start above
// 0 and (for byte-wide devices) with the even and the odd half of a split
// buffer. A stuck bit must fail the verify.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "hw/family_bench.h"

namespace fennick::test {
namespace {

struct TripRow {
    const char* device;
    int model;
    std::uint32_t span;  // device cells walked from the first one (0: the whole device)
};

// One row a device family with a chip model and a programmer model that runs it.
constexpr TripRow kRows[] = {
    {"AT27C256R", 0, 0},
    {"AT27C256R", 4, 0},
    {"AT27C256R", 8, 0},
    {"M27C1024", 0, 0x2000},
    {"W25Q128FV", 8, 0x40000},
    {"W25Q64FV-IQ (Quad)", 8, 0x20000},
    {"W25Q256JV-IQ/JQ", 8, 0x20000},
    {"W25Q64FV", 4, 0x4000},
    {"MX29LV160BTC", 8, 0x20000},
    // JTAG configuration PROMs: fixed waits, status polling.
    {"XC18V01", 0, 0x2000},
    {"XC18V04", 8, 0x2000},
    {"XCF01S", 8, 0x2000},
    {"XCF32P", 8, 0x2000},
    {"XCF08P", 0, 0x2000},
    // 1-Wire EEPROMs (the smaller parts' register pages hold protection bytes:
    // their family test covers them).
    {"DS2433", 8, 0},
    {"DS28EC20", 5, 0x400},
    // Serial configuration PROMs, clocked and pulsed.
    {"XC1765E", 8, 0},
    {"37LV65", 8, 0},
};

enum class Variant { Whole, InsidePages, BufferStartAbove0, SplitEven, SplitOdd };
const char* VariantName(Variant v) {
    switch (v) {
        case Variant::Whole: return "whole range";
        case Variant::InsidePages: return "range inside pages";
        case Variant::BufferStartAbove0: return "buffer start above 0";
        case Variant::SplitEven: return "even split";
        case Variant::SplitOdd: return "odd split";
    }
    return "?";
}

class RoundTrip : public FamilyBench, public ::testing::WithParamInterface<TripRow> {
protected:
    bool Attach(const TripRow& row, const DeviceEntry& dev) {
        if (!Use(dev, row.model)) return false;
        svIdCheck.Set(1);
        return board->Sock().chip != nullptr;
    }

    // The bytes of one device cell as the buffer holds them.
    int CellBytes() const { return CurDev.DataWidth > 8 ? 2 : 1; }

    // Sets the range of a variant; returns false when the variant does not
    // apply to the device.
    bool Range(Variant v, std::uint32_t span) {
        const std::uint32_t page = std::max<std::uint32_t>(pg.Page, 16);
        SplitMode = 0;
        if (v == Variant::SplitEven || v == Variant::SplitOdd) {
            if (CellBytes() != 1) return false;
            SplitMode = v == Variant::SplitEven ? 1 : 2;
        }
        SetDevRange();
        const std::uint32_t last = span ? std::min<std::uint32_t>(CurDev.Size, span) - 1 : CurDev.Size - 1;
        ChipStart = 0;
        ChipEnd = last;
        BufStart = 0;
        if (v == Variant::InsidePages) {
            ChipStart = std::min<std::uint32_t>(page / 2 + 3, last);
            ChipEnd = last > page ? last - page / 2 - 5 : last;
            BufStart = ChipStart * static_cast<std::uint32_t>(CellBytes());
        }
        if (v == Variant::BufferStartAbove0) {
            ChipEnd = std::min<std::uint32_t>(last, ChipStart + 2 * page + 7);
            BufStart = 0x100;
        }
        const std::uint32_t lanes = SplitMode ? 2 : 1;
        BufEnd = BufStart + (ChipEnd - ChipStart + 1) * static_cast<std::uint32_t>(CellBytes()) * lanes - 1;
        return true;
    }

    // Buffer offset of byte b of device cell a.
    std::uint32_t BufOf(std::uint32_t a, int b) const {
        const std::uint32_t lanes = SplitMode ? 2 : 1;
        const std::uint32_t lane = SplitMode == 2 ? 1 : 0;
        return BufStart + ((a - ChipStart) * static_cast<std::uint32_t>(CellBytes()) + static_cast<std::uint32_t>(b)) * lanes + lane;
    }

    void Fill(std::uint32_t seed) {
        for (std::uint32_t i = 0; i <= BufEnd; ++i)
            SetBufByte(i, static_cast<std::uint8_t>((i * 37 + seed) ^ (i >> 8)));
    }

};

TEST_P(RoundTrip, ProgramsReadsAndComparesEveryVariant) {
    const TripRow row = GetParam();
    const DeviceEntry* dev = FindDevice(row.device);
    ASSERT_NE(dev, nullptr) << row.device << " is not in the catalogue";
    for (Variant v : {Variant::Whole, Variant::InsidePages, Variant::BufferStartAbove0, Variant::SplitEven,
                      Variant::SplitOdd}) {
        SCOPED_TRACE(std::string(row.device) + " on model " + std::to_string(row.model) + ", " + VariantName(v));
        ASSERT_TRUE(Attach(row, *dev)) << "no simulated chip:\n" << ui.LogText();
        if (!Range(v, row.span)) continue;
        auto& chip = board->Sock().chip->Array();
        const std::vector<std::uint8_t> before = chip;

        if (CurDev.OpFlags & kOpErase) {
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        } else {
            std::fill(chip.begin(), chip.end(), 0xFF);  // a fresh part
        }
        const std::vector<std::uint8_t> blank = chip;
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        Fill(static_cast<std::uint32_t>(v) * 11 + 5);
        std::vector<std::uint8_t> image(BufEnd + 1);
        for (std::uint32_t i = 0; i <= BufEnd; ++i) image[i] = GetBufByte(i);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();

        const int cb = CellBytes();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a)
            for (int b = 0; b < cb; ++b) {
                const std::size_t at = static_cast<std::size_t>(a) * static_cast<std::size_t>(cb) + static_cast<std::size_t>(b);
                if (at >= chip.size()) break;
                const std::uint8_t want = a >= ChipStart && a <= ChipEnd ? image[BufOf(a, b)] : blank[at];
                if (chip[at] != want) {
                    ADD_FAILURE() << "chip cell " << a << " byte " << b << " is " << int(chip[at]) << ", not " << int(want);
                    a = CurDev.Size;
                    break;
                }
            }

        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a)
            for (int b = 0; b < cb; ++b)
                if (GetBufByte(BufOf(a, b)) != image[BufOf(a, b)]) {
                    ADD_FAILURE() << "read back cell " << a << " differs";
                    a = ChipEnd;
                    break;
                }
        (void)before;
    }
}

TEST_P(RoundTrip, AStuckBitFailsTheVerifyWithItsAddress) {
    const TripRow row = GetParam();
    const DeviceEntry* dev = FindDevice(row.device);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Attach(row, *dev)) << ui.LogText();
    ASSERT_TRUE(Range(Variant::Whole, row.span ? row.span : 0x1000));
    ChipEnd = std::min<std::uint32_t>(ChipEnd, 0xFFF);
    BufEnd = std::min<std::uint32_t>(BufEnd, (ChipEnd + 1) * static_cast<std::uint32_t>(CellBytes()) - 1);
    if (CurDev.OpFlags & kOpErase) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0x00);
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x10;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Chip addr:0000123h")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Devices, RoundTrip, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
}  // namespace fennick::test
