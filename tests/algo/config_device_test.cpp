// Configuration devices with the identification text, old and new die, by
// the pins and the engine registers they drive on a vector that acts at once.
#include "algo/serial/classic/config_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/op_inputs.h"
#include "core/program_state.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/wire_bench.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

class ConfigDeviceTrace : public BufferBench {
protected:
    void SetUp() override {
        BufferBench::SetUp();
        ResetHwFunc();
        LptDirect = 1;
        HwFunc.WrReg = [this](int reg, int v) {
            writes.emplace_back(reg, v);
            if (reg == 2 && v == 1) ++dclk;
        };
        HwFunc.RdReg = [this](int reg) { return RdReg(reg); };
        HwFunc.RdPin = [this](int) { return dataPin(); };
        HwFunc.VccOnOff = [this](int on, int) {
            vccOn = on != 0;
            if (on) ++vccUps;
        };
        HwFunc.SetLevel = [this](int channel, int level) {
            if (channel == 4) levels.push_back(level);
        };
        HwFunc.SetPin = [this](int pin, int level) {
            if (pin == 26 && level == 1) eRaised = true;
        };
        HwFunc.DownLogic = [this](int n) {
            logic = n;
            return 1;
        };
        CurDev.PinStyle = 1;  // DIP8
        CurDev.Size = 0x100;
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0xFF;
    }
    void TearDown() override {
        ResetHwFunc();
        LptDirect = 0;
        SubAlgo = 0;
        CurDev = CurDevRecord{};
        BufferBench::TearDown();
    }
    // The new die's engine: identification bytes, every array byte 0xFF,
    // the status bits from the test.
    int RdReg(int reg) {
        if (reg == 7) return id[static_cast<std::size_t>(idAt++ % 10)];
        if (reg == 6) return 0xFF;
        if (reg == 5) return status;
        return 0;
    }
    std::function<int()> dataPin = [] { return 1; };
    std::vector<std::pair<int, int>> writes;
    std::vector<int> levels;
    std::string id = "ALTERA9\x01\x02\x03";
    int idAt = 0, status = 0x01, dclk = 0, vccUps = 0, logic = -1;
    bool vccOn = false, eRaised = false;
};

// A data pin that reads 0 until E is raised still is the new die; an old
// die keeps it low.
TEST_F(ConfigDeviceTrace, DieIsTheLastSample) {
    dataPin = [this] { return eRaised ? 1 : 0; };
    EXPECT_EQ(CheckDie(), 1);
    EXPECT_EQ(logic, 65);
    EXPECT_FALSE(vccOn);
    eRaised = false;
    dataPin = [] { return 0; };
    logic = -1;
    EXPECT_EQ(CheckDie(), 0);
    EXPECT_EQ(logic, -1);
}

TEST_F(ConfigDeviceTrace, NewDieBlankCheckRunsAtLowSupplyAndWantsAnErasedLastByte) {
    SubAlgo = 1;
    status = 0x01;  // every option bit reads 1
    EXPECT_EQ(RdCfgDev_33(0), 1);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), 29);
    status = 0x00;  // the option bits read 0
    idAt = 0;
    EXPECT_EQ(RdCfgDev_33(0), -1);
    EXPECT_FALSE(vccOn);
}

TEST_F(ConfigDeviceTrace, IdentificationIsCheckedUnlessSubAlgoIsZero) {
    id = "NOTANID...";
    SubAlgo = 1;
    EXPECT_EQ(RdCfgDev_33(2), -1);
    EXPECT_EQ(idAt, 10);
    SubAlgo = 0;
    idAt = 0;
    EXPECT_EQ(RdCfgDev_33(2), 1);
    EXPECT_EQ(idAt, 0);
}

TEST_F(ConfigDeviceTrace, ReadStoresTheOptionBitsOfTheLastByte) {
    SubAlgo = 1;
    status = 0x00;  // the four option bits read 0
    SetBufByte(0xFF, 0x3C);
    EXPECT_EQ(RdCfgDev_33(2), 1);
    EXPECT_EQ(GetBufByte(0xFF), 0xF0);
}

TEST_F(ConfigDeviceTrace, BlockThatNeverGetsReadyOrAnEngineThatStaysBusyFailsUnpowered) {
    SubAlgo = 1;
    status = 0x00;
    for (int a = 0; a < 0x100; ++a) SetBufByte(static_cast<std::uint32_t>(a), 0x12);
    EXPECT_EQ(PgmCfgDev_33(), -1);
    EXPECT_FALSE(vccOn);
    status = 0x02;
    idAt = 0;
    EXPECT_EQ(RdCfgDev_33(2), -1);
    EXPECT_FALSE(vccOn);
}

// ESC pressed while the engine shifts a byte is no engine fault: the read
// goes on and the loop ends it as a break.
TEST_F(ConfigDeviceTrace, ABreakWhileTheEngineShiftsIsAUserBreak) {
    RecordingFrontend ui;
    ui.answers.assign(4, true);
    SubAlgo = 1;
    bool pressed = false;
    HwFunc.RdReg = [this, &pressed](int reg) {
        if (reg == 5 && !pressed) {
            pressed = true;
            AbortReq = 1;
            return 0x02;  // busy
        }
        return RdReg(reg);
    };
    // The loop looks for a break at every byte.
    const std::uint32_t everyByte = 1;
    const auto step = OpIn().AddrMod;
    OpIn().AddrMod = &everyByte;
    EXPECT_EQ(RdCfgDev_33(2), 3) << ui.LogText();
    OpIn().AddrMod = step;
    EXPECT_FALSE(ui.LogHas("does not answer")) << ui.LogText();
    EXPECT_FALSE(vccOn);
    AbortReq = 0;
}

TEST_F(ConfigDeviceTrace, OldDieWithoutItsIdentificationTouchesNoByteAndUnknownPackagesGetNoSupply) {
    dataPin = [] { return 0; };  // an old die that answers nothing
    EXPECT_EQ(RdCfgDev_32(2), -1);
    EXPECT_FALSE(vccOn);
    CurDev.PinStyle = 12;  // DIP28
    const int before = vccUps;
    EXPECT_EQ(RdCfgDev_32(2), -1);
    EXPECT_EQ(PgmCfgDev_32(), -1);
    EXPECT_EQ(vccUps, before);
}

// The new die behind its command engine, at the engine's registers: 3-bit
// commands clocked on control bit 0 (the fourth rising edge closes one),
// serial bits on register 2 pulses with the value of register 1, bytes by
// register 8. Command 1 loads an address, 3 reads from it (the
// identification at 1023), 4 takes a block of four bytes at the next block
// (cells only go from 1 to 0), 7 opens the option bits: 1, 33 zeros and
// four bits followed by the wait command 6 program them, followed by the
// read command and command 7 again they show on register 5 bit 0 at the
// 34th to 37th pulse.
class NewDieFake : public ConfigDeviceTrace {
protected:
    void SetUp() override {
        ConfigDeviceTrace::SetUp();
        SubAlgo = 1;
        array.assign(CurDev.Size, 0xFF);
        HwFunc.WrReg = [this](int reg, int v) { Write(reg, v); };
        HwFunc.RdReg = [this](int reg) { return Read(reg); };
        HwFunc.RdVfy8 = BlkRdVfy8;
    }
    // Each entry as an operation starts it.
    int Program() {
        InitOpState();
        return PgmCfgDev_33();
    }
    int ReadAs(int type) {
        InitOpState();
        return RdCfgDev_33(type);
    }
    void Write(int reg, int v) {
        if (reg == 0) {
            if ((v & 1) && !(ctl & 1)) Edge();
            ctl = v;
        } else if (reg == 1) {
            bit = v & 1;
        } else if (reg == 2 && v == 1) {
            Pulse();
        } else if (reg == 6) {
            out = v;
        } else if (reg == 8 && cmd == 4) {
            block.push_back(static_cast<std::uint8_t>(out));
            if (block.size() == 4) {
                for (std::size_t i = 0; i < 4 && next + i < array.size(); ++i) array[next + i] &= block[i];
                next += 4;
                block.clear();
            }
        } else if (reg == 8 && cmd == 3) {
            in = readFrom == 1023 ? static_cast<std::uint8_t>(id[idAt++ % 10])
                 : readFrom + at < array.size() ? array[readFrom + at] : 0xFF;
            ++at;
        }
    }
    int Read(int reg) {
        if (reg == 6 || reg == 7) return in;
        if (reg == 5) {
            if (cmd == 7 && options && pulses >= 34 && pulses <= 37) return (optionBits >> (37 - pulses)) & 1;
            return ready ? 0x01 : 0x00;
        }
        return 0;
    }
    void Edge() {
        if (edges++ < 3) {
            code = code << 1 | bit;
            if (edges == 3) Command(code);
        } else {
            edges = code = 0;
        }
    }
    void Command(int k) {
        if (k == 6 && cmd == 7 && stream.size() == 38) optionBits &= stream[34] << 3 | stream[35] << 2 | stream[36] << 1 | stream[37];
        options = k == 7 && cmd == 3;
        if (k == 1) loadBits.clear();
        if (k == 3) {
            readFrom = Address();
            at = 0;
        }
        if (k == 7) stream.clear();
        pulses = 0;
        cmd = k;
    }
    void Pulse() {
        ++pulses;
        if (cmd == 1) loadBits.push_back(bit);
        if (cmd == 7) stream.push_back(bit);
    }
    std::uint32_t Address() const {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < loadBits.size() && i < 10; ++i) a |= static_cast<std::uint32_t>(loadBits[i]) << i;
        return a;
    }
    std::vector<std::uint8_t> array, block;
    std::vector<int> loadBits, stream;
    int ctl = 0, bit = 0, edges = 0, code = 0, cmd = 0, out = 0, pulses = 0;
    std::uint8_t in = 0xFF;
    std::uint32_t readFrom = 0, at = 0, next = 0;
    int optionBits = 0xF;
    bool options = false, ready = true;
};

// The whole part and ranges inside it: the stream is addressed from the
// part's first byte, only the range's cells change, and the option bits
// are the last byte only when the range reaches it.
TEST_F(NewDieFake, ProgramsAndReadsTheArrayAndTheOptionBits) {
    struct Case {
        std::uint32_t first, last;
        std::uint8_t lastByte;
    };
    for (const Case c : {Case{0, 0xFF, 0xF5}, Case{0x13, 0x42, 0x3C}, Case{0xF2, 0xFF, 0xFA}}) {
        SCOPED_TRACE(c.first);
        array.assign(CurDev.Size, 0xFF);
        next = 0;
        optionBits = 0xF;
        ChipStart = BufStart = c.first;
        ChipEnd = BufEnd = c.last;
        for (std::uint32_t a = c.first; a < c.last; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ 0x5A));
        SetBufByte(c.last, c.lastByte);
        ASSERT_EQ(Program(), 1);
        EXPECT_FALSE(vccOn);
        for (std::uint32_t a = 0; a < c.first; ++a) ASSERT_EQ(array[a], 0xFF) << a;
        for (std::uint32_t a = c.first; a <= c.last; ++a)
            ASSERT_EQ(array[a], a == c.last ? c.lastByte : static_cast<std::uint8_t>(a ^ 0x5A)) << a;
        for (std::uint32_t a = c.last + 1; a < CurDev.Size; ++a) ASSERT_EQ(array[a], 0xFF) << a;
        EXPECT_EQ(optionBits, c.last == 0xFF ? (c.lastByte & 0xF) : 0xF);
        EXPECT_EQ(ReadAs(3), 1);
        for (std::uint32_t a = c.first; a <= c.last; ++a) SetBufByte(a, 0);
        ASSERT_EQ(ReadAs(2), 1);
        for (std::uint32_t a = c.first; a < c.last; ++a) ASSERT_EQ(GetBufByte(a), static_cast<std::uint8_t>(a ^ 0x5A)) << a;
        EXPECT_EQ(GetBufByte(c.last), c.lastByte);
    }
}

// The part keeps four option bits: a last byte that they cannot hold
// fails after its rounds, and a verify finds it different.
TEST_F(NewDieFake, ALastByteTheOptionBitsCannotHoldFails) {
    SubAlgo = 0;  // the buffer byte is compared as it stands
    SetBufByte(0xFF, 0x05);
    EXPECT_EQ(Program(), -1);
    EXPECT_EQ(optionBits, 0x5);
    EXPECT_FALSE(vccOn);
    EXPECT_EQ(ReadAs(3), -1);
}

// The old die on a simulated programmer: found by the die check, addressed
// from its first byte, programmed with pulses.
class ConfigDeviceOldDie : public FamilyBench {};

TEST_F(ConfigDeviceOldDie, ProgramsAndReadsARangeInsideThePart) {
    const DeviceEntry* dev = FindDevice("EPC1");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
    ui.traceVisible = true;
    ChipStart = BufStart = 0x123;
    ChipEnd = BufEnd = 0x1F0;
    for (std::uint32_t a = 0x123; a <= 0x1F0; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 3));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    EXPECT_EQ(Chip()[0x122], 0xFF);
    EXPECT_EQ(Chip()[0x123], static_cast<std::uint8_t>(0x123 * 3));
    EXPECT_EQ(Chip()[0x1F0], static_cast<std::uint8_t>(0x1F0 * 3));
    EXPECT_EQ(Chip()[0x1F1], 0xFF);
    for (std::uint32_t a = 0x123; a <= 0x1F0; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x123), static_cast<std::uint8_t>(0x123 * 3));
    EXPECT_EQ(GetBufByte(0x1F0), static_cast<std::uint8_t>(0x1F0 * 3));
    bool old = false;
    for (const auto& l : ui.trace) old = old || l.find("CheckDie() OLD DIE 0") != std::string::npos;
    EXPECT_TRUE(old);
}

}  // namespace
}  // namespace fennick::test
