// The register-bus EPROM record by its register writes and against its chip
// model behind the register logic, the multiplexed byte-bus area by its
// pins, and the serial command OTP records by the bytes the part receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "algo/mcu/reg_bus_eprom.h"
#include "algo/mcu/serial_cmd_otp.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

class RegBusOtp : public FamilyBench {
protected:
    void On(const char* name, int model) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ui.traceVisible = true;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        svVfyAfterPgm.Set(0);
        svBlankBeforePgm.Set(0);
        svInsertTest.Set(0);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    std::vector<std::pair<int, int>> Writes() const {
        std::vector<std::pair<int, int>> out;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Write) out.emplace_back(e.a, e.b);
        return out;
    }
    int Count(int reg, int value) const {
        int n = 0;
        for (const auto& [r, v] : Writes()) n += r == reg && v == value;
        return n;
    }
    // Data-line levels at each rising clock edge while VCC is on.
    std::vector<int> Bits(int da, int ck) const {
        std::vector<int> out;
        int level = 0, clock = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == da) level = e.b;
            if (e.a == ck) {
                if (clock == 0 && e.b == 1) out.push_back(level);
                clock = e.b;
            }
        }
        return out;
    }
};

// Record 170: a byte that reads back takes one pulse (the simulated
// programmer's data register reads back what was written), 0xFF bytes none;
// the high address register is written at the first address of a range that
// starts inside a 256-byte block.
TEST_F(RegBusOtp, Record170PulsesAndAddressing) {
    On("REGBUS-170-4K", 0);
    trace->KeepRegisterAccess(true);
    Range(0x1F0, 0x1F0);
    SetBufByte(0x1F0, 0x12);
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Count(2, 22), 1) << "program pulses";
    EXPECT_EQ(Count(6, 0x12), 1) << "the data register";
    const auto w = Writes();
    bool high = false;
    for (std::size_t i = 0; i + 1 < w.size(); ++i) high = high || (w[i] == std::pair{1, 0x01} && w[i + 1] == std::pair{0, 0xF0});
    EXPECT_TRUE(high) << "the high byte at the range's first address";

    Range(0x100, 0x1FF);
    for (std::uint32_t a = 0x100; a <= 0x1FF; ++a) SetBufByte(a, 0xFF);
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Count(2, 22), 0);
}

// Record 170 reads at 4.3 V whatever the device's read level: below the
// 5.0 V its row gives for both.
TEST_F(RegBusOtp, Record170ReadsBelowItsProgramLevel) {
    On("REGBUS-170-4K", 0);
    auto peakVcc = [this](int command) {
        trace->Clear();
        Run(command);
        int peak = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Supply && e.a == 4) peak = std::max(peak, e.b);
        return peak;
    };
    Range(0, 0xF);
    for (std::uint32_t a = 0; a <= 0xF; ++a) SetBufByte(a, 0xFF);
    const int read = peakVcc(kCmdRead);
    const int program = peakVcc(kCmdProgram);
    EXPECT_LT(read, program) << "the row reads and programs at 5.0 V";
}

// Record 170 on its chip model: the security write hides the cells (they
// read 00h and no longer verify), and the two erase pulses free the part
// again with every cell blank.
TEST_F(RegBusOtp, Record170SecurityHidesTheCellsUntilErased) {
    On("REGBUS-170-4K", 0);
    Range(0, 0x3F);
    for (std::uint32_t a = 0; a <= 0x3F; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 3 + 1));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part verified";
    for (std::uint32_t a = 0; a <= 0x3F; ++a) SetBufByte(a, 0x5A);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x3F; ++a) ASSERT_EQ(GetBufByte(a), 0x00) << a;
    EXPECT_EQ(board->Sock().chip->Array()[1], 4) << "the cells themselves are kept";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x3F; ++a) SetBufByte(a, a == 0x10 ? 0x42 : 0xFF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(board->Sock().chip->Array()[0x10], 0x42);
    EXPECT_FALSE(board->AnySupplyOn());
}

// Algorithm 511 on its chip model: the 17 bytes go in (blank ones too),
// verify and read back, whatever ChipEnd says; a stuck bit fails the verify
// at its address.
TEST_F(RegBusOtp, Area511RoundTripOnTheChipModel) {
    On("MUXBUS-511-17", 4);
    Range(0, 0x10);
    auto& chip = board->Sock().chip->Array();
    std::fill(chip.begin(), chip.end(), 0x00);
    for (std::uint32_t a = 0; a <= 0x10; ++a) SetBufByte(a, a == 3 ? 0xFF : static_cast<std::uint8_t>(0x80 + a * 5));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x10; ++a) ASSERT_EQ(chip[a], GetBufByte(a)) << a;
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x10; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x10; ++a) ASSERT_EQ(GetBufByte(a), chip[a]) << a;
    faults->stuckBitAddr = 5;
    faults->stuckBitMask = 0x01;
    chip[5] = 0x80;
    SetBufByte(5, 0x80);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000005h")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

// Algorithm 511: three unlock cycles, then the data cycle at the byte's own
// address; the range ends at 16 whatever the device says.
TEST_F(RegBusOtp, Area511UnlocksAndWritesAtTheByteAddress) {
    On("MUXBUS-511-17", 4);
    Range(0, 0x20);
    for (std::uint32_t a = 0; a <= 0x20; ++a) SetBufByte(a, static_cast<std::uint8_t>(0x40 + a));
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // Write strobe (pin 18) rises: the address bus (pin group 0) and data at each.
    constexpr int kA[8] = {16, 14, 13, 12, 11, 37, 36, 35};
    constexpr int kD[8] = {25, 26, 27, 28, 29, 30, 33, 34};
    int level[49];
    std::fill(std::begin(level), std::end(level), -1);
    std::vector<std::pair<int, int>> cycles;
    bool fell = false;
    for (const auto& e : trace->Events()) {
        if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
        const int before = level[e.a];
        level[e.a] = e.b;
        if (e.a == 18 && before == 1 && e.b == 0) fell = true;
        if (e.a == 18 && fell && e.b == 1) {
            fell = false;
            int a = 0, d = 0;
            for (int i = 0; i < 8; ++i) {
                a |= (level[kA[i]] == 1) << i;
                d |= (level[kD[i]] == 1) << i;
            }
            cycles.emplace_back(a, d);
        }
    }
    std::string seen;
    for (const auto& [a, d] : cycles) seen += std::to_string(a) + "/" + std::to_string(d) + " ";
    ASSERT_EQ(cycles.size(), 17u * 4u) << seen;
    for (std::uint32_t n : {0u, 5u, 16u}) {
        EXPECT_EQ(cycles[n * 4 + 0], (std::pair{0xAA, 0xAA}));
        EXPECT_EQ(cycles[n * 4 + 1], (std::pair{0x55, 0x55}));
        EXPECT_EQ(cycles[n * 4 + 2], (std::pair{0xAA, 0xA0}));
        EXPECT_EQ(cycles[n * 4 + 3], (std::pair{static_cast<int>(n), static_cast<int>(0x40 + n)}));
    }
}

// The serial records refuse a SubAlgo or package without pins before any
// supply; record 156 drives the clock open-drain with SubAlgo1 set on a
// model other than 1.
TEST_F(RegBusOtp, SerialOtpPinsAndRefusals) {
    SerialOtpPins p{};
    EXPECT_TRUE(SerialOtpPinsOf(kAlgoSerialOtp156, 20, 0, p));
    EXPECT_EQ(p.da, 34);
    EXPECT_FALSE(SerialOtpPinsOf(kAlgoSerialOtp156, 17, 0, p));
    EXPECT_TRUE(SerialOtpPinsOf(kAlgoSerialOtp157, 0, 24, p));
    EXPECT_EQ(p.hp, 31);
    EXPECT_FALSE(SerialOtpPinsOf(kAlgoSerialOtp157, 0, 28, p));

    On("SCOTP-156-4K", 4);
    SubAlgo = 17;
    Range(0, 0xF);
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << e.text;

    SubAlgo = 0;
    SubAlgo1 = 1;
    trace->Clear();
    Run(kCmdSecurity);
    int grounds = 0;
    for (const auto& e : trace->Events()) grounds += e.kind == sim::TraceKind::Switch && e.a == 22 && e.text == "gnd";
    EXPECT_GT(grounds, 0) << "the clock through the ground switch";
}

// The command carries the range's first address; Security sends E0 0E 3F 00
// and the part then reads 00h everywhere (the check after security).
TEST_F(RegBusOtp, SerialOtpAddressesTheRangeAndProtects) {
    On("SCOTP-157-4K", 0);
    Range(0x123, 0x124);
    SetBufByte(0x123, 0x5A);
    SetBufByte(0x124, 0xA5);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto bits = Bits(26, 27);
    auto byteAt = [&bits](std::size_t k) {
        int v = 0;
        for (std::size_t i = 0; i < 8; ++i) v = v << 1 | bits[1 + k * 9 + i];  // after the start's clock
        return v;
    };
    ASSERT_GE(bits.size(), 9u * 5u);
    EXPECT_EQ(byteAt(0), 0x60);
    EXPECT_EQ(byteAt(1), 0x01);
    EXPECT_EQ(byteAt(2), 0x23);
    EXPECT_EQ(byteAt(3), 0x5A);
    Range(0x120, 0x12F);
    for (std::uint32_t a = 0x120; a <= 0x12F; ++a) SetBufByte(a, a == 0x123 ? 0x5A : a == 0x124 ? 0xA5 : 0xFF);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    for (std::uint32_t a = 0x120; a <= 0x12F; ++a) SetBufByte(a, 0);
    EXPECT_EQ(Run(kCmdVerify), 1) << "a protected part reads 00h";
    EXPECT_EQ(Run(kCmdErase), 1);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
