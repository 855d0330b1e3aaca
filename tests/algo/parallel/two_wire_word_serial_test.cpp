// Two-wire word-serial memories: every catalogue variant programmed and
// verified against its chip model on a parallel-port and a USB model, the
// failures (a stuck bit, a part that never confirms a word, a package
// without pins), and the words as they go out on the wire.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "algo/parallel/two_wire_word_serial.h"
#include "core/result.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

struct Row {
    const char* name;
    int words;
    bool verifies;
    int clock, data;  // socket pins
};
constexpr Row kRows[] = {
    {"WS16X12-DIP8", 12, true, 23, 26},     {"WS16X12E-TSSOP8", 12, true, 21, 24},
    {"WS16X16C-DIP8", 16, true, 23, 26},    {"WS16X18E-DIP8", 18, true, 23, 26},
    {"WS16X12N-DIP8", 12, false, 26, 25},   {"WS16X12N-SOIC8", 12, false, 27, 28},
};

std::uint16_t Pattern(int i) { return static_cast<std::uint16_t>(0xA5C3 ^ (i * 0x1357)); }

class TwoWireWordSerial : public FamilyBench {
protected:
    void Attach(const Row& row, int model) {
        const DeviceEntry* dev = FindDeviceOn(row.name, model);
        ASSERT_NE(dev, nullptr) << row.name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr);
        SetDevRange();
        for (int i = 0; i < row.words; ++i) {
            SetBufByte(2 * static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(Pattern(i)));
            SetBufByte(2 * static_cast<std::uint32_t>(i) + 1, static_cast<std::uint8_t>(Pattern(i) >> 8));
        }
    }
    std::uint16_t ChipWord(int i) {
        return static_cast<std::uint16_t>(Chip()[2 * static_cast<std::size_t>(i)] |
                                          Chip()[2 * static_cast<std::size_t>(i) + 1] << 8);
    }
    // The bits on the data pin at each falling edge of the clock, up to the
    // first time the data pin is let go.
    std::vector<int> BitsSent(int clock, int data) const {
        std::vector<int> bits;
        int c = 0, d = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == data) {
                if (e.b == 2) break;
                d = e.b;
            }
            if (e.a == clock) {
                if (c == 1 && e.b == 0) bits.push_back(d);
                c = e.b;
            }
        }
        return bits;
    }
};

// Program writes every word and, where the variant verifies, reads them
// back; the chip holds the buffer afterwards.
TEST_F(TwoWireWordSerial, ProgramsEveryVariant) {
    for (int model : {0, 4}) {
        for (const Row& row : kRows) {
            SCOPED_TRACE(std::string(row.name) + " on model " + std::to_string(model));
            Attach(row, model);
            EXPECT_EQ(ChipEnd, static_cast<std::uint32_t>(row.words - 1));
            trace->Clear();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            for (int i = 0; i < row.words; ++i) EXPECT_EQ(ChipWord(i), Pattern(i)) << i;
            EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
        }
    }
}

// A stuck bit fails the verify at its word; a part that never confirms a
// word ends the program at the first one, without the verify.
TEST_F(TwoWireWordSerial, StuckBitAndNoConfirmation) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        Attach(kRows[0], model);
        faults->stuckBitAddr = 5;
        faults->stuckBitMask = 0x10;
        SetBufByte(10, static_cast<std::uint8_t>(Pattern(5) & 0xEF));
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Chip addr:0000005h")) << ui.LogText();
    }
    Attach(kRows[0], 0);
    faults->chipNeverReady = true;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(BitsSent(23, 26).size(), 17u);  // the entry's falling clock, one word, then the wait that runs out
}

// The complement variant sends each word and then its complement, least
// significant bit first, with the pin beside the clock held high and the
// short entry (C high, D high, no drop); the long entry drops D, then C.
TEST_F(TwoWireWordSerial, WordsOnTheWire) {
    Attach(kRows[2], 0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto bits = BitsSent(23, 26);
    ASSERT_EQ(bits.size(), 32u);
    std::uint32_t sent = 0;
    for (int i = 0; i < 32; ++i) sent |= static_cast<std::uint32_t>(bits[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(sent & 0xFFFF, Pattern(0));
    EXPECT_EQ(sent >> 16, static_cast<std::uint16_t>(~Pattern(0)));
    int lowOnEnable = 0, floats = 0;
    bool powered = false;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text.starts_with("vcc")) powered = e.b != 0;
        if (e.kind == sim::TraceKind::Pin && e.a == 24 && e.b == 0 && powered) ++lowOnEnable;
        if (e.kind == sim::TraceKind::Pin && e.a == 26 && e.b == 2) ++floats;
    }
    EXPECT_EQ(lowOnEnable, 0);
    EXPECT_EQ(floats, 15 + 1);  // a ready wait per word but the last, the release for the reads

    Attach(kRows[0], 0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::vector<std::pair<int, int>> entry;
    bool on = false;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text.starts_with("vcc") && e.b) on = true;
        if (on && e.kind == sim::TraceKind::Pin && (e.a == 23 || e.a == 26)) entry.emplace_back(e.a, e.b);
        if (entry.size() == 4) break;
    }
    EXPECT_THAT(entry, ::testing::ElementsAre(std::pair{23, 1}, std::pair{26, 1}, std::pair{26, 0}, std::pair{23, 0}));
}

// A package without clock and data pins is refused before any supply.
TEST_F(TwoWireWordSerial, PackageWithoutPinsIsRefused) {
    Attach(kRows[0], 0);
    CurDev.PinStyle = 237;
    trace->Clear();
    EXPECT_EQ(PgmSer413(), -1);
    for (const auto& e : trace->Events()) EXPECT_NE(e.kind, sim::TraceKind::Switch);
}

}  // namespace
}  // namespace fennick::test
