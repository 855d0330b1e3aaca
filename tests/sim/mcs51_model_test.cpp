// The table-driven parallel 8051 model on its own, pin by pin: the pieces
// that a part row switches on (an address latched from the data lines, a
// command byte, erase pulses until blank, option cells, block select and
// block erase, the lock read) behave as the row says.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

// A socket that the test drives by hand.
class HandSocket : public SocketPins {
public:
    int Millivolts(int pin) const override {
        if (auto it = mv.find(pin); it != mv.end()) return it->second;
        if (auto it = level.find(pin); it != level.end()) return it->second ? 5000 : 0;
        return -1;
    }
    int DrivenLevel(int pin) const override {
        auto it = level.find(pin);
        return it == level.end() ? -1 : it->second;
    }
    void Drive(int pin, int l) override { chip[pin] = l; }
    std::uint64_t NowUs() const override { return now; }
    void Damage(const std::string& what) override { damage.push_back(what); }
    const Faults& SocketFaults() const override { return faults; }

    std::map<int, int> level, mv, chip;
    std::uint64_t now = 0;
    std::vector<std::string> damage;
    Faults faults;
};

// A made-up part on made-up pins: address A0..A3 on 1..4 and A4..A7 latched
// from the data lines (10..17) on the falling edge of pin 6; a command byte
// latched from the data lines on the rising edge of pin 7 selects the mode
// above mode line 8; strobe 5 (low pulse), VPP 20, VCC 40, GND 24, entry
// pin 9 high; block select on pin 18 with two 128-byte blocks.
constexpr int kStrobe = 5, kAddrLatch = 6, kCmdLatch = 7, kModeLine = 8, kEntry = 9, kBlock = 18, kVpp = 20, kVcc = 40,
              kGnd = 24;
constexpr std::array<int, 8> kData{10, 11, 12, 13, 14, 15, 16, 17};
constexpr std::uint8_t B(int p) { return static_cast<std::uint8_t>(p); }

constexpr Mcs51Pins kPins = [] {
    Mcs51Pins p;
    p.address = {1, 2, 3, 4};
    for (std::size_t i = 0; i < 8; ++i) p.data[i] = B(kData[i]);
    p.mode = {B(kModeLine)};
    p.entry = {{{kEntry, 1}}};
    p.vcc = kVcc;
    p.gnd = {B(kGnd), 0};
    p.strobe = kStrobe;
    p.vpp = kVpp;
    p.blockSelect = kBlock;
    p.latch[0] = {kAddrLatch, 0, Mcs51LatchTo::Address, {B(kData[0]), B(kData[1]), B(kData[2]), B(kData[3])}, 4};
    p.latch[1] = {
        kCmdLatch,
        1,
        Mcs51LatchTo::Command,
        {B(kData[0]), B(kData[1]), B(kData[2]), B(kData[3]), B(kData[4]), B(kData[5]), B(kData[6]), B(kData[7])}};
    return p;
}();
// Code = mode line | command << 1; mode line 1 = read, 0 = write.
constexpr std::uint32_t Cmd(std::uint8_t c, int line) { return static_cast<std::uint32_t>(c) << 1 | line; }
constexpr std::array<Mcs51Mode, 9> kModes{{
    {Cmd(0x10, 0), 0x1FF, Mcs51Act::ProgramCode},
    {Cmd(0x10, 1), 0x1FF, Mcs51Act::ReadCode},
    {Cmd(0x20, 0), 0x1FF, Mcs51Act::ChipErase, 0, true, 1000},
    {Cmd(0x21, 0), 0x1FF, Mcs51Act::BlockErase},
    {Cmd(0x30, 0), 0x1FF, Mcs51Act::ProgramOption, -1},
    {Cmd(0x30, 1), 0x1FF, Mcs51Act::ReadSignature},
    {Cmd(0x40, 0), 0x1FF, Mcs51Act::ProgramLock, 1},
    {Cmd(0x40, 1), 0x1FF, Mcs51Act::ReadLocks},
    {Cmd(0x50, 1), 0x1FF, Mcs51Act::ReadOption, 0},
}};
constexpr std::array<Mcs51Byte, 1> kSig{{{0x30, 0xDA}}};
constexpr std::array<Mcs51OptionCell, 2> kOptions{{{0xFC, 0x7F, false}, {0xFD, 0xFF, true}}};
constexpr std::array<Mcs51Block, 2> kBlocks{{{0x00, 0x80}, {0x80, 0x80}}};

const Mcs51PartRegistrar kReg("TEST-MCS51-LATCHED", Mcs51Part{
                                                        .bytes = 0x100,
                                                        .signature = kSig,
                                                        .modes = kModes,
                                                        .pins = kPins,
                                                        .lockReadBit = {-1, 3, -1, -1},
                                                        .options = kOptions,
                                                        .erasePulsesToBlank = 3,
                                                        .blocks = kBlocks,
                                                        .vppMinMv = 11500,
                                                        .vppMaxMv = 13000,
                                                    });

// The same part with two unlock cycles (command 60h: AAh at 05h, then 55h
// at 0Ah) before any write.
constexpr std::array<Mcs51Mode, 10> kUnlockModes{{
    {Cmd(0x60, 0), 0x1FF, Mcs51Act::Unlock, 0, false},
    kModes[0],
    kModes[1],
    kModes[2],
    kModes[3],
    kModes[4],
    kModes[5],
    kModes[6],
    kModes[7],
    kModes[8],
}};
constexpr std::array<Mcs51Byte, 2> kUnlockCycles{{{0x05, 0xAA}, {0x0A, 0x55}}};
const Mcs51PartRegistrar kRegUnlock("TEST-MCS51-UNLOCK", Mcs51Part{
                                                             .bytes = 0x100,
                                                             .signature = kSig,
                                                             .modes = kUnlockModes,
                                                             .pins = kPins,
                                                             .options = kOptions,
                                                             .vppMinMv = 11500,
                                                             .vppMaxMv = 13000,
                                                             .unlock = kUnlockCycles,
                                                         });

class Mcs51Model : public ::testing::Test {
protected:
    virtual const char* PartName() const { return "TEST-MCS51-LATCHED"; }
    void SetUp() override {
        model = MakeChipModel(PartName());
        ASSERT_NE(model, nullptr);
        state = dynamic_cast<Mcs51State*>(model.get());
        ASSERT_NE(state, nullptr);
        s.level[kGnd] = 0;
        s.mv[kVcc] = 5000;
        Set(kStrobe, 1);
        Set(kAddrLatch, 1);
        Set(kCmdLatch, 0);
        Set(kEntry, 1);
        Set(kBlock, 0);
    }
    void Set(int pin, int l) {
        s.level[pin] = l;
        model->PinsChanged(s);
    }
    void Data(std::uint8_t v) {
        for (std::size_t i = 0; i < kData.size(); ++i) s.level[kData[i]] = (v >> i) & 1;
        model->PinsChanged(s);
    }
    void Float() {
        for (int p : kData) s.level.erase(p);
        model->PinsChanged(s);
    }
    void Command(std::uint8_t c) {
        Data(c);
        Set(kCmdLatch, 1);
        Set(kCmdLatch, 0);
    }
    // The address: A4..A7 latched from the data lines, A0..A3 on pins 1..4.
    void Address(std::uint8_t a) {
        Data(static_cast<std::uint8_t>(a >> 4));
        Set(kAddrLatch, 0);
        Set(kAddrLatch, 1);
        for (int i = 0; i < 4; ++i) s.level[1 + i] = (a >> i) & 1;
        model->PinsChanged(s);
    }
    void Pulse(std::uint8_t data, std::uint64_t us = 100, bool vpp = true) {
        Set(kModeLine, 0);
        Data(data);
        s.mv[kVpp] = vpp ? 12000 : 5000;
        Set(kStrobe, 0);
        s.now += us;
        Set(kStrobe, 1);
        s.mv.erase(kVpp);
        Float();
    }
    int Read() {
        Set(kModeLine, 1);
        int v = 0;
        for (std::size_t i = 0; i < kData.size(); ++i) {
            auto it = s.chip.find(kData[i]);
            if (it == s.chip.end() || it->second < 0) return -1;
            v |= it->second << i;
        }
        return v;
    }
    void Program(std::uint8_t a, std::uint8_t v) {
        Command(0x10);
        Address(a);
        Pulse(v);
    }

    HandSocket s;
    std::unique_ptr<ChipModel> model;
    Mcs51State* state = nullptr;
};

// The address's high bits come from the latch, the low ones from the lines;
// the command byte picks program or read; without VPP a pulse does nothing;
// bits only go from 1 to 0.
TEST_F(Mcs51Model, LatchedAddressAndCommandByteProgramAndRead) {
    Program(0x5A, 0x3C);
    EXPECT_EQ(model->Array()[0x5A], 0x3C);
    Command(0x10);
    Address(0x5B);
    Pulse(0x00, 100, false);
    EXPECT_EQ(model->Array()[0x5B], 0xFF);
    Program(0x5A, 0xF0);
    EXPECT_EQ(model->Array()[0x5A], 0x30);
    Command(0x10);
    Address(0x5A);
    Float();
    EXPECT_EQ(Read(), 0x30);
    // The block line moves the same address into the second block.
    Set(kBlock, 1);
    Program(0x5A, 0x11);
    EXPECT_EQ(model->Array()[0xDA], 0x11);
}

// The chip erase takes a pulse of its minimum width, and the array reads
// blank only after the third; it clears the lock bit and the erasable option
// cell, not the other one. A block erase clears only its block.
TEST_F(Mcs51Model, ErasePulsesUntilBlankOptionsAndBlocks) {
    Program(0x01, 0x00);
    Set(kBlock, 1);
    Program(0x01, 0x00);  // 0x81
    Set(kBlock, 0);
    EXPECT_EQ(model->Array()[0x81], 0x00);
    Command(0x30);
    Address(0xFC);
    Pulse(0x3F);
    Command(0x30);
    Address(0xFD);
    Pulse(0x0F);
    EXPECT_EQ(state->Option(0), 0x3F);
    EXPECT_EQ(state->Option(1), 0x0F);
    Command(0x30);
    Address(0xFD);
    Float();
    EXPECT_EQ(Read(), 0x0F);  // option cells show in the signature row
    Address(0x30);
    EXPECT_EQ(Read(), 0xDA);
    Command(0x50);
    Float();
    EXPECT_EQ(Read(), 0x3F);
    Command(0x40);
    Pulse(0xFF);
    Command(0x40);
    Float();
    EXPECT_EQ(Read(), 0xF7);  // lock bit 2 on data bit 3
    EXPECT_TRUE(state->LockBit(1));

    Set(kBlock, 1);
    Command(0x21);
    Address(0x10);
    Pulse(0xFF);
    EXPECT_EQ(model->Array()[0x81], 0xFF);
    EXPECT_EQ(model->Array()[0x01], 0x00);
    Set(kBlock, 0);

    Command(0x20);
    Pulse(0xFF, 500);  // too short: no pulse at all
    EXPECT_EQ(state->ErasePulses(), 0);
    for (int i = 1; i <= 2; ++i) {
        Command(0x20);
        Pulse(0xFF, 1000);
        EXPECT_EQ(state->ErasePulses(), i);
        EXPECT_EQ(model->Array()[0x01], 0x00);
    }
    Command(0x20);
    Pulse(0xFF, 1000);
    EXPECT_EQ(state->ErasePulses(), 0);
    EXPECT_EQ(model->Array()[0x01], 0xFF);
    EXPECT_FALSE(state->LockBit(1));
    EXPECT_EQ(state->Option(0), 0x3F);
    EXPECT_EQ(state->Option(1), 0xFF);
    EXPECT_TRUE(s.damage.empty());
}

// Out of the mode (entry pin low, or VCC off) the data lines float and a
// pulse does nothing; VPP above the part's maximum harms it.
TEST_F(Mcs51Model, OutsideTheModeNothingAnswersAndOverVoltageHarms) {
    Command(0x10);
    Address(0x22);
    Set(kEntry, 0);
    Pulse(0x00);
    EXPECT_EQ(model->Array()[0x22], 0xFF);
    Float();
    EXPECT_EQ(Read(), -1);
    Set(kEntry, 1);
    s.mv[kVpp] = 14000;
    model->PinsChanged(s);
    EXPECT_EQ(s.damage.size(), 1u);
}

class Mcs51UnlockModel : public Mcs51Model {
protected:
    const char* PartName() const override { return "TEST-MCS51-UNLOCK"; }
    void Cycle(std::uint8_t a, std::uint8_t d) {
        Command(0x60);
        Address(a);
        Pulse(d);
    }
};

// A part with unlock cycles takes no write until both have come in order
// in this session; a wrong cycle starts the sequence over, and leaving the
// mode locks it again.
TEST_F(Mcs51UnlockModel, WritesWaitForTheUnlockCycles) {
    Program(0x22, 0x00);
    EXPECT_EQ(model->Array()[0x22], 0xFF);
    Cycle(0x0A, 0x55);  // out of order
    Cycle(0x05, 0xAA);
    Cycle(0x0A, 0x54);  // wrong data
    Program(0x22, 0x00);
    EXPECT_EQ(model->Array()[0x22], 0xFF);
    Cycle(0x05, 0xAA);
    Cycle(0x0A, 0x55);
    Program(0x22, 0x00);
    Program(0x23, 0x12);
    EXPECT_EQ(model->Array()[0x22], 0x00);
    EXPECT_EQ(model->Array()[0x23], 0x12);
    Set(kEntry, 0);
    Set(kEntry, 1);
    Program(0x24, 0x00);
    EXPECT_EQ(model->Array()[0x24], 0xFF);
}

// The AT89C51 row by its own pins: P3.3 is no mode line of the part, so a
// byte programs and reads back whatever level P3.3 has.
TEST(Mcs51FlashRow, ModeCodeLeavesP33Out) {
    using L = Mcs51Line;
    for (int p33 : {0, 1}) {
        auto model = MakeChipModel("AT89C51");
        ASSERT_NE(model, nullptr);
        HandSocket s;
        auto set = [&](L line, int l) { s.level[Mcs51Dip40(line)] = l; };
        auto mode = [&](int p26, int p27, int p36, int p37) {
            set(L::P2_6, p26);
            set(L::P2_7, p27);
            set(L::P3_6, p36);
            set(L::P3_7, p37);
        };
        constexpr std::array<L, 8> data{L::P0_0, L::P0_1, L::P0_2, L::P0_3, L::P0_4, L::P0_5, L::P0_6, L::P0_7};
        s.level[Mcs51Dip40(L::Vss)] = 0;
        s.mv[Mcs51Dip40(L::Vcc)] = 5000;
        s.mv[Mcs51Dip40(L::Ea)] = 12000;
        set(L::Rst, 1);
        set(L::Psen, 0);
        set(L::Ale, 1);
        for (L a : {L::P1_0, L::P1_1, L::P1_2, L::P1_3, L::P1_4, L::P1_5, L::P1_6, L::P1_7, L::P2_0, L::P2_1, L::P2_2,
                    L::P2_3, L::P2_4, L::P2_5, L::P3_0})
            set(a, 0);
        set(L::P1_1, 1);  // address 2
        set(L::P3_3, p33);
        mode(0, 1, 1, 1);  // write code data
        for (std::size_t i = 0; i < data.size(); ++i) set(data[i], (0x5A >> i) & 1);
        model->PinsChanged(s);
        set(L::Ale, 0);
        model->PinsChanged(s);
        s.now = 10;
        set(L::Ale, 1);
        model->PinsChanged(s);
        EXPECT_EQ(model->Array()[2], 0x5A) << "P3.3 " << p33;
        for (L d : data) s.level.erase(Mcs51Dip40(d));
        s.now = 5000;
        set(L::P3_3, 1 - p33);
        mode(0, 0, 1, 1);  // read code data
        model->PinsChanged(s);
        int v = 0;
        for (std::size_t i = 0; i < data.size(); ++i) v |= (s.chip[Mcs51Dip40(data[i])] == 1 ? 1 : 0) << i;
        EXPECT_EQ(v, 0x5A) << "P3.3 " << 1 - p33;
    }
}

// The multiplexed-bus OTP part (a parallel memory kind) programs on the
// programming voltage of pin 9 only while its program control, pin 5, is
// high.
TEST(OtpBusKinds, Mux109ProgramsOnlyUnderItsControlPin) {
    for (int control : {0, 1}) {
        auto model = MakeChipModel("OTP-109-2K");
        ASSERT_NE(model, nullptr);
        HandSocket s;
        s.level[24] = 0;
        s.mv[44] = 5000;
        s.mv[9] = 5000;
        s.level[13] = 1;
        s.level[15] = 1;
        s.level[5] = 0;
        for (int p : {16, 17, 18, 19, 20, 21, 22, 23, 25, 26, 27}) s.level[p] = 0;
        s.level[17] = 1;  // address 2
        model->PinsChanged(s);
        s.level[15] = 0;  // the address latched
        model->PinsChanged(s);
        for (int i = 0; i < 8; ++i) s.level[16 + i] = (0x5A >> i) & 1;
        s.level[5] = control;
        model->PinsChanged(s);
        s.mv[9] = 12500;
        model->PinsChanged(s);
        s.now += 100;
        s.mv[9] = 5000;
        model->PinsChanged(s);
        EXPECT_EQ(model->Array()[2], control ? 0x5A : 0xFF) << control;
    }
}

}  // namespace
}  // namespace fennick::sim
