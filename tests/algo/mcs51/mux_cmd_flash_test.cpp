// The 28-pin flash microcontroller on a multiplexed bus, against a small
// chip of this file that decodes the bus cycles as the part's command
// interface takes them: the entry byte and its clocks, the program-byte and
// chip-erase command cycles, blank bytes skipped, the security byte at
// 3F80h, and no command at all when the chip never answers ready.
#include <gmock/gmock.h>

#include <deque>
#include <memory>
#include <vector>

#include "algo/mcs51/mcs51_families.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

constexpr std::array<int, 8> kBus{11, 12, 13, 14, 15, 16, 17, 18};

// The part's side of the bus: values latched by the select code on a high
// pulse of pin 21, a write cycle on each low pulse of pin 27, the byte of
// the latched address driven while pin 28 is low with select 3. The entry
// byte is sampled on pin 29 at each rising edge of pin 33.
class MuxChip : public sim::ChipModel {
public:
    struct Cycle {
        std::uint32_t addr;
        std::uint8_t data;
        bool operator==(const Cycle&) const = default;
    };
    std::vector<std::uint8_t>& Array() override { return array; }
    void PinsChanged(sim::SocketPins& s) override {
        // Edges only of driven lines: a released line keeps its last level.
        const int latch = Driven(s, 21, lastLatch), write = Driven(s, 27, lastWrite), clock = Driven(s, 33, lastClock);
        const int select = Level(s, 30) | Level(s, 20) << 1;
        // Pin 34 high is the power sequence (or the power-down): the mode
        // opens anew with the entry byte and its ninth clock.
        if (Level(s, 34) == 1) {
            entered = false;
            sinceEntry = 0;
        }
        if (clock == 1 && lastClock == 0) {
            shift = static_cast<std::uint8_t>(shift << 1 | Level(s, 29));
            ++clocks;
            if (++sinceEntry == 8 && entry == 0) entry = shift;
            if (sinceEntry == 9) entered = true;
        }
        if (latch == 1 && lastLatch == 0) {
            const std::uint8_t v = BusIn(s);
            if (select == 0) addr = (addr & 0x00FF) | std::uint32_t{v} << 8;
            if (select == 2) addr = (addr & 0xFF00) | v;
            if (select == 1) data = v;
        }
        if (entered && write == 0 && lastWrite == 1) Write({addr, data});
        lastClock = clock;
        lastLatch = latch;
        lastWrite = write;
        s.Drive(22, neverReady ? 0 : 1);
        s.Drive(23, neverReady || secondNeverReady ? 0 : 1);
        const bool read = select == 3 && Level(s, 28) == 0;
        for (std::size_t i = 0; i < kBus.size(); ++i) s.Drive(kBus[i], read ? (array[addr & 0x3FFF] >> i) & 1 : -1);
    }

    std::vector<std::uint8_t> array = std::vector<std::uint8_t>(0x4000, 0xFF);
    std::vector<Cycle> cycles;
    std::uint8_t entry = 0;
    int clocks = 0, programs = 0, erases = 0;
    bool neverReady = false;
    bool secondNeverReady = false;  // pin 23 only, which the queued models do not read

private:
    static int Level(sim::SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l >= 0 ? l : 0;
    }
    static int Driven(sim::SocketPins& s, int pin, int last) {
        const int l = s.DrivenLevel(pin);
        return l >= 0 ? l : last;
    }
    static std::uint8_t BusIn(sim::SocketPins& s) {
        std::uint8_t v = 0;
        for (std::size_t i = 0; i < kBus.size(); ++i) v = static_cast<std::uint8_t>(v | Level(s, kBus[i]) << i);
        return v;
    }
    void Write(Cycle c) {
        cycles.push_back(c);
        recent.push_back(c);
        if (recent.size() > 6) recent.pop_front();
        const std::vector<Cycle> last(recent.begin(), recent.end());
        const std::vector<Cycle> erase{{0x1555, 0xAA}, {0x2AAA, 0x55}, {0x1555, 0x80},
                                       {0x1555, 0xAA}, {0x2AAA, 0x55}, {0x1555, 0x10}};
        if (last == erase) {
            std::fill(array.begin(), array.end(), 0xFF);
            ++erases;
            recent.clear();
            return;
        }
        if (last.size() >= 4 && last[last.size() - 4] == Cycle{0x1555, 0xAA} &&
            last[last.size() - 3] == Cycle{0x2AAA, 0x55} && last[last.size() - 2] == Cycle{0x1555, 0xA0}) {
            array[c.addr & 0x3FFF] &= c.data;
            ++programs;
            recent.clear();
        }
    }
    std::deque<Cycle> recent;
    std::uint32_t addr = 0;
    std::uint8_t data = 0xFF, shift = 0;
    int lastClock = 0, lastLatch = 0, lastWrite = 1, sinceEntry = 0;
    bool entered = false;
};

class MuxCmdFlash : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    MuxChip& Seat() {
        const DeviceEntry* dev = FindDevice("FLASH51-MUX28");
        EXPECT_NE(dev, nullptr);
        EXPECT_TRUE(Use(*dev, GetParam())) << ui.LogText();
        RegisterMcs51Families();
        auto chip = std::make_unique<MuxChip>();
        MuxChip& ref = *chip;
        board->Sock().chip = std::move(chip);
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0xFF;
        return ref;
    }
};

// Erase, program and read back through the command cycles; blank bytes get
// no bus cycle; every set-up shifts the entry byte D3h with nine clocks,
// then 24 more.
TEST_P(MuxCmdFlash, CommandCyclesProgramAndReadBack) {
    MuxChip& chip = Seat();
    std::fill(chip.array.begin(), chip.array.end(), 0x00);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(chip.erases, 1);
    EXPECT_EQ(chip.entry, 0xD3);
    for (std::uint32_t a = 0; a <= 0xFF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a % 3 ? a : 0xFF));
    chip.cycles.clear();
    chip.clocks = 0;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(chip.programs, 0x100 - 86);
    EXPECT_EQ(chip.cycles.size(), 4u * static_cast<std::size_t>(chip.programs));
    EXPECT_EQ(chip.clocks % 33, 0);
    for (std::uint32_t a = 0; a <= 0xFF; ++a) ASSERT_EQ(chip.array[a], GetBufByte(a)) << a;
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0xFF; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(4), 4);
    chip.array[7] = 0x00;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(OpState.CurAddr, 7u);
}

// Security writes A3h at 3F80h as one program-byte command.
TEST_P(MuxCmdFlash, SecurityIsOneProgramByteAt3F80h) {
    MuxChip& chip = Seat();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_THAT(chip.cycles, ::testing::ElementsAre(MuxChip::Cycle{0x1555, 0xAA}, MuxChip::Cycle{0x2AAA, 0x55},
                                                    MuxChip::Cycle{0x1555, 0xA0}, MuxChip::Cycle{0x3F80, 0xA3}));
    EXPECT_EQ(chip.array[0x3F80], 0xA3);
}

// No ready answer after the entry byte fails every operation before any
// command is sent.
TEST_P(MuxCmdFlash, NoReadyAfterEntryFailsBeforeAnyCommand) {
    MuxChip& chip = Seat();
    chip.neverReady = true;
    for (int cmd : {kCmdErase, kCmdProgram, kCmdSecurity}) {
        SetBufByte(0, 0x12);
        EXPECT_EQ(Run(cmd), -1) << cmd << ui.LogText();
    }
    EXPECT_TRUE(chip.cycles.empty());
    // The parallel-port models also wait for the second ready line.
    chip.neverReady = false;
    chip.secondNeverReady = true;
    const bool direct = GetParam() == 0;
    EXPECT_EQ(Run(kCmdSecurity), direct ? -1 : 1) << ui.LogText();
    EXPECT_EQ(chip.cycles.empty(), direct);
}

INSTANTIATE_TEST_SUITE_P(Models, MuxCmdFlash, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
