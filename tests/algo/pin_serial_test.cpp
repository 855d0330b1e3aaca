#include "algo/serial/classic/pin_serial.h"

#include <gtest/gtest.h>

#include <functional>

#include "catalogue/current_device.h"
#include "core/op_inputs.h"
#include "core/progress.h"
#include "engine/op_state.h"
#include "engine/wire_bench.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

// One programmed cell of each small family: what the data pin holds at each
// rising clock edge, from the first one after power-up ('z' floating).
struct Case {
    const char* name;
    std::function<int()> program;
    int clock, data, width;
    std::string bits;
};

std::string EdgeBits(const std::vector<PinRecorder::Change>& changes, int clock, int data) {
    int clk = 0, level = 2;
    std::string bits;
    for (const auto& c : changes) {
        if (c.pin == data) level = c.level;
        if (c.pin == clock) {
            if (c.level == 1 && clk == 0) bits += level == 2 ? 'z' : static_cast<char>('0' + level);
            clk = c.level;
        }
    }
    return bits;
}

// The traces are of each family's ordinary framing: no sub-algorithm or
// other field of a device selected before is left.
class PinSerialTrace : public BufferBench {
protected:
    void SetUp() override {
        ResetCurrentDevice();
        // The cell and buffer position start where a fresh step has them,
        // whatever an earlier test left.
        ResetOpState();
        BufferBench::SetUp();
    }
};

TEST_F(PinSerialTrace, OneCellOfEachFamilyGoesOutInItsOwnFraming) {
    const Case cases[] = {
        // Data first, least significant bit first, then the address and a 1.
        {"15", PgmSerial_15, 25, 24, 8, "10100101" "1010000" "1" "0"},
        // Start, (5 << 2) | 0x40, the data, the stop's clock.
        {"71", PgmSerial_71, 26, 25, 8, "1" "01010100" "10100101" "z"},
        // Write (A << 3) | 0x83, then the word least significant bit first.
        {"12", PgmNovram_12, 22, 23, 16, "10000100" "10101011" "1010010111000011"},
        // Address byte, 0x06, data, each least significant first, after the
        // write enable 0x00 0x09.
        // (The first edge is the clock's rest level after power-up.)
        {"17", PgmSerial_17, 22, 23, 8, "0" "00000000" "10010000" "10100000" "01100000" "10100101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PinRecorder rec;
        CurDev.DataWidth = static_cast<std::uint8_t>(c.width);
        ChipStart = ChipEnd = 5;
        // Every cell: 0xA5 in bytes, 0xC3A5 in words.
        for (int i = 0; i < 64; i += 2) {
            Buffer8[i] = 0xA5;
            Buffer8[i + 1] = static_cast<std::uint8_t>(c.width == 16 ? 0xC3 : 0xA5);
        }
        pg.Tpwp = 0;
        HwFunc.RdPin = [](int) { return 1; };
        EXPECT_EQ(c.program(), 1);
        EXPECT_EQ(EdgeBits(rec.changes, c.clock, c.data).substr(0, c.bits.size()), c.bits);
    }
    CurDev.DataWidth = 8;
}

TEST_F(PinSerialTrace, TheSixteenBitCommandPartsSendTheLowAddressByteLeastSignificantFirst) {
    PinRecorder rec;
    CurDev.DataWidth = 16;
    SubAlgo1 = 0;
    ChipStart = ChipEnd = 0x123;
    HwFunc.RdVfy16 = [](int) { return 1; };
    EXPECT_EQ(RdSerial_70(2), 1);
    // 0xA9 most significant first, then 0x23 least significant first; the
    // clock idles high, so the first rising edge is the first bit's.
    EXPECT_EQ(EdgeBits(rec.changes, 22, 23).substr(0, 16), "10101001" "11000100");
    CurDev.DataWidth = 8;
}

TEST_F(PinSerialTrace, APageThatNeverReportsReadyFailsAndPowersDown) {
    PinRecorder rec;
    bool vcc = false;
    HwFunc.VccOnOff = [&vcc](int on, int) { vcc = on != 0; };
    HwFunc.RdPin = [](int) { return 0; };
    CurDev.PinStyle = 0;  // DIP8
    pg.Page = 16;
    ChipStart = 0;
    ChipEnd = 15;
    EXPECT_EQ(PgmSerial_44(), -1);
    EXPECT_FALSE(vcc);
}

// ESC pressed while a write waits for ready: the wait goes on to the part's
// ready and leaves the break to the loop, which ends the run as a break (a
// break taken inside the wait made the write fail).
TEST_F(PinSerialTrace, ABreakDuringAReadyWaitIsLeftToTheLoop) {
    struct Case {
        const char* name;
        std::function<int()> program;
        int width;
    };
    const Case cases[] = {{"44", PgmSerial_44, 8}, {"70", PgmSerial_70, 16}, {"17", PgmSerial_17, 8}};
    // The loop looks for a break at every cell.
    const std::uint32_t everyCell = 1;
    const auto step = OpIn().AddrMod;
    OpIn().AddrMod = &everyCell;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFrontend ui;
        ui.answers.assign(4, true);
        PinRecorder rec;
        CurDev.DataWidth = static_cast<std::uint8_t>(c.width);
        CurDev.PinStyle = 0;
        pg.Page = 1;
        ChipStart = 0;
        ChipEnd = 1;
        // Busy at the first look, when the key is pressed; ready after.
        int looks = 0;
        HwFunc.RdPin = [&looks](int) {
            if (looks++ == 0) {
                AbortReq = 1;
                return 0;
            }
            return 1;
        };
        EXPECT_EQ(c.program(), 3) << ui.LogText();
        EXPECT_EQ(AbortReq, 0);
        EXPECT_EQ(ui.questions.size(), 1u);
    }
    OpIn().AddrMod = step;
    AbortReq = 0;
    CurDev.DataWidth = 8;
}

}  // namespace
}  // namespace fennick::test
