// 87LPC76x parts in their serial programming mode, on a single socket and on
// the eight-socket programmer: code, the 32-byte area and the configuration
// bytes go in and come back, the serial commands follow the part's flow
// (high address byte only when it changes, command 6 after every byte),
// saved hex files carry the three extra records, and a package without
// serial wiring is refused before any supply is on.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "platform/file_io.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kCode = 0x1000;
constexpr int kDataPin = 31, kClockPin = 30;

// The bytes the programmer clocked out to the part: bits on the data pin at
// each rising clock edge, least significant first; the eight clocks after a
// read command carry the part's bits and are left out.
std::vector<int> SentBytes(const sim::Trace& trace, int dataPin, int clockPin) {
    std::vector<int> bytes;
    int data = 0, clock = 0, bits = 0, value = 0, skip = 0;
    for (const auto& e : trace.Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == dataPin) data = e.b;
        if (e.a != clockPin) continue;
        const bool rise = e.b == 1 && clock == 0;
        clock = e.b;
        if (!rise) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        value |= (data & 1) << bits;
        if (++bits < 8) continue;
        bytes.push_back(value);
        if (value == 4 && (bytes.size() < 2 || (bytes[bytes.size() - 2] != 2 && bytes[bytes.size() - 2] != 8 &&
                                                bytes[bytes.size() - 2] != 10)))
            skip = 8;
        bits = 0, value = 0;
    }
    return bytes;
}

class Lpc76xSerial : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("87LPC764");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
    }
    void FillPattern() {
        for (std::uint32_t a = 0; a < kCode; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 5 + 1));
        for (std::uint32_t a = 0xFCE0; a <= 0xFCFF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ 0x5A));
        SetBufByte(0xFD00, 0xA5);
        SetBufByte(0xFD01, 0x3C);
    }
};

// Code and the area by Program, the configuration bytes by Security; Read
// brings all three back, Verify covers the code and the area only.
TEST_P(Lpc76xSerial, CodeAreaAndConfigurationComeBack) {
    FillPattern();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < kCode; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    FillBuf(0, 0xFFFF, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < kCode; ++a) ASSERT_EQ(GetBufByte(a), static_cast<std::uint8_t>(a * 5 + 1)) << a;
    for (std::uint32_t a = 0xFCE0; a <= 0xFCFF; ++a) ASSERT_EQ(GetBufByte(a), static_cast<std::uint8_t>(a ^ 0x5A)) << a;
    EXPECT_EQ(GetBufByte(0xFD00), 0xA5);
    EXPECT_EQ(GetBufByte(0xFD01), 0x3C);
    SetBufByte(0xFD01, 0xFF);  // the configuration bytes are not verified
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    SetBufByte(0xFCF3, 0x00);  // the area is
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// The security bits of UCFG1 (bit 4 SB1, bit 5 SB2 in the model) are
// one-time: SB1 keeps the code from taking more programming, SB2 also stops
// its reads; the configuration bytes still read, so the state is seen.
TEST_P(Lpc76xSerial, SecurityBitsStopProgrammingThenReads) {
    FillPattern();
    SetBufByte(0x200, 0xFF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetBufByte(0xFD01, 0xEF);  // SB1
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svBlankBeforePgm.Set(0);
    SetBufByte(0x200, 0x00);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(Chip()[0x200], 0xFF);

    SetBufByte(0x200, 0xFF);
    SetBufByte(0xFD01, 0xCF);  // and SB2
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    FillBuf(0, 0xFFFF, 0x77);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x001), 0x00);
    EXPECT_EQ(GetBufByte(0xFCE0), 0x00);
    EXPECT_EQ(GetBufByte(0xFD00), 0xA5);
    EXPECT_EQ(GetBufByte(0xFD01), 0xCF);
    EXPECT_EQ(Chip()[0x001], static_cast<std::uint8_t>(1 * 5 + 1));
}

// The high address byte goes out only when it changes; a blank byte is not
// programmed, but command 6 still moves the part's address on.
TEST_P(Lpc76xSerial, HighByteOnlyOnChangeAndNextAfterEveryByte) {
    if (GetParam() != 0) GTEST_SKIP() << "the pin trace is taken on the direct model";
    FillBuf(0, 0xFFFF, 0xFF);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    ChipStart = BufStart = 0xF8;
    ChipEnd = 0x107;
    SetBufByte(0xF9, 0x12);
    SetBufByte(0x101, 0x34);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto bytes = SentBytes(*trace, kDataPin, kClockPin);
    std::vector<int> highs;
    int nexts = 0, pulses = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 10)
            highs.push_back(bytes[++i]);
        else if (bytes[i] == 8 || bytes[i] == 2)
            ++i;
        else if (bytes[i] == 6)
            ++nexts;
        else if (bytes[i] == 12)
            ++pulses;
    }
    EXPECT_THAT(highs, ::testing::ElementsAre(0x00, 0x01, 0xFC));  // the code range, then the 32-byte area
    EXPECT_EQ(nexts, 16 + 32);
    EXPECT_EQ(pulses, 2);
    EXPECT_EQ(Chip()[0xF9], 0x12);
    EXPECT_EQ(Chip()[0x101], 0x34);
}

// A read of a range that starts above 0 takes its bytes from their own
// addresses.
TEST_P(Lpc76xSerial, ReadStartsAtTheRangeStart) {
    for (std::uint32_t a = 0; a < kCode; ++a) Chip()[a] = static_cast<std::uint8_t>(a * 3);
    ChipStart = BufStart = 0x123;
    ChipEnd = 0x234;
    FillBuf(0, 0xFFFF, 0xFF);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0x123; a <= 0x234; ++a) ASSERT_EQ(GetBufByte(a), static_cast<std::uint8_t>(a * 3)) << a;
}

// A stuck bit fails Program at its own address.
TEST_P(Lpc76xSerial, StuckBitFailsAtItsAddress) {
    FillPattern();
    faults->stuckBitAddr = 0x345;
    faults->stuckBitMask = 0x01;
    SetBufByte(0x345, 0xFE);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x345u);
}

// Refused before any supply: a package without serial wiring.
TEST_P(Lpc76xSerial, PackageWithoutWiringIsRefusedUnpowered) {
    CurDev.PinStyle = 21;  // the 40-pin 8051 DIP
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << e.text;
}

INSTANTIATE_TEST_SUITE_P(Models, Lpc76xSerial, ::testing::Values(0, 4));

class Lpc76xHex : public FamilyBench {};

// Saved Intel hex: the code, then the 32-byte area in two records of 16 and
// the two configuration bytes, then the end record.
TEST_F(Lpc76xHex, ThreeExtraRecordsBeforeTheEnd) {
    ASSERT_TRUE(Use(*FindDevice("87LPC764"), 0)) << ui.LogText();
    FillBuf(0, 0xFFFF, 0xFF);
    SetBufByte(0xFCE0, 0x01);
    const std::string hex = dir.path() + "/out.hex";
    ASSERT_EQ(SaveBufHex(hex, 0, kCode - 1, 1, CurFileDevice()), 1) << ui.LogText();
    const auto text = ReadWholeFile(hex, 1 << 20);
    ASSERT_TRUE(text);
    const std::string s(text->begin(), text->end());
    const std::string tail =
        ":10FCE00001FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF22\r\n"
        ":10FCF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF14\r\n"
        ":02FD0000FFFF03\r\n"
        ":00000001FF\r\n";
    ASSERT_GE(s.size(), tail.size());
    EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
}

class Lpc76xGang : public FamilyBench {};

// On the eight-socket programmer every socket takes the same bytes, each on
// its own data line; a read samples the socket in SocketNo.
TEST_F(Lpc76xGang, EverySocketIsProgrammed) {
    ASSERT_TRUE(Use(*FindDevice("87LPC764"), 3)) << ui.LogText();
    for (std::uint32_t a = 0; a < kCode; ++a) SetBufByte(a, static_cast<std::uint8_t>(a + 7));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (int s = 0; s < board->SocketCount(); ++s)
        for (std::uint32_t a = 0; a < kCode; ++a)
            ASSERT_EQ(board->Sock(s).chip->Array()[a], static_cast<std::uint8_t>(a + 7)) << s << " " << a;
    board->Sock(2).chip->Array()[0x10] = 0x00;
    InitOpState();
    OpState.SocketNo = 2;
    EXPECT_EQ(CurAlgoOps.Read(3), -1);
    InitOpState();
    OpState.SocketNo = 1;
    EXPECT_EQ(CurAlgoOps.Read(3), 1);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// The gang's shared lines: the address is loaded once at the range start
// and once for the 32-byte area; command 6 after every byte, blank ones too,
// carries the part's own address across the 256-byte boundary.
TEST_F(Lpc76xGang, HighByteOnlyOnChangeAndNextAfterEveryByte) {
    ASSERT_TRUE(Use(*FindDevice("87LPC764"), 3)) << ui.LogText();
    FillBuf(0, 0xFFFF, 0xFF);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    ChipStart = BufStart = 0xF8;
    ChipEnd = 0x107;
    SetBufByte(0xF9, 0x12);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto bytes = SentBytes(*trace, 1, 41);  // socket 0's data line, the first clock line
    std::vector<int> highs;
    int nexts = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 10 && i + 1 < bytes.size())
            highs.push_back(bytes[++i]);
        else if ((bytes[i] == 8 || bytes[i] == 2) && i + 1 < bytes.size())
            ++i;
        else if (bytes[i] == 6)
            ++nexts;
    }
    EXPECT_THAT(highs, ::testing::ElementsAre(0x00, 0xFC));
    EXPECT_EQ(nexts, 16 + 32);
    EXPECT_EQ(board->Sock(5).chip->Array()[0xF9], 0x12);
}

}  // namespace
}  // namespace fennick::test
