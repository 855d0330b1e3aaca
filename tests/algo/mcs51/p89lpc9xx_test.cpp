// P89LPC9xx parts over the register bus and the in-circuit interface: the
// signatures stand in for a read-back, so program, verify, blank check and
// compare are judged by them; Security writes the configuration bytes of the
// settings and a read takes them from the chip in the socket; a secured
// sector no longer verifies until an erase frees it; sector selection keeps
// to its sectors; a device without a sector count or wiring is refused
// before any supply.
#include "algo/mcs51/p89lpc9xx.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

struct Lpc9Case {
    const char* device;
    int model;
};

class P89Lpc9xx : public FamilyBench, public ::testing::WithParamInterface<Lpc9Case> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice(GetParam().device);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam().model)) << ui.LogText();
        svLpc9SectorSel.Set(0);
        svLpc9SectorMask.Set(0);
        for (std::uint32_t i = 0; i < 8; ++i) svLpc9Sec[i].Set(0);
    }
    std::uint32_t Size() const { return CurDev.Size; }
    void Pattern() {
        for (std::uint32_t a = 0; a < Size(); ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 11 + 3));
    }
};

TEST_P(P89Lpc9xx, SignaturesJudgeProgramVerifyBlankAndCompare) {
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillBuf(0, Size() - 1, 0x00);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Pattern();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << "the blank check judges the chip alone";
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < Size(); ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    SetBufByte(0x5A3, GetBufByte(0x5A3) ^ 0x10);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(Run(kCmdCompare), -1);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    // A compare names the differing sector and, over the register bus, the whole device.
    if (!LptDirect) return;  // the direct models show the lines of one Read call
    InitOpState();
    const int before = LogLineCount();
    EXPECT_EQ(CurAlgoOps.Read(4), -1);
    EXPECT_GT(LogLineCount(), before);
    const std::string log = ui.LogText();
    EXPECT_THAT(log, ::testing::ContainsRegex("Sector 1 CRC: [0-9A-F]{8} [0-9A-F]{8} \\*"));
    if (std::string(GetParam().device).find("ICP") == std::string::npos) {
        EXPECT_THAT(log, ::testing::ContainsRegex("Global CRC: [0-9A-F]{8} [0-9A-F]{8} \\*"));
    }
}

TEST_P(P89Lpc9xx, SecurityWritesTheSettingsAndReadTakesThemFromTheChip) {
    svLpc9Ucfg1.Set(0x63);
    svLpc9Ucfg2.Set(0x01);
    svLpc9BootVector.Set(0x1F);
    svLpc9StatusByte.Set(0x00);
    svLpc9Sec[1].Set(0x04);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    svLpc9Ucfg1.Set(0);
    svLpc9BootVector.Set(0);
    svLpc9Sec[1].Set(0);
    svLpc9Sec[5].Set(0x5A);  // beyond a four-sector part's security bytes
    Pattern();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    EXPECT_EQ(svLpc9Ucfg1.Get(), 0x63);
    EXPECT_EQ(svLpc9Ucfg2.Get(), 0x01);
    EXPECT_EQ(svLpc9BootVector.Get(), 0x1F);
    EXPECT_EQ(svLpc9Sec[1].Get(), 0x04);
    EXPECT_EQ(svLpc9Sec[5].Get(), SubAlgo == 8 ? 0x00 : 0x5A) << "only an eight-sector part reads SEC4..SEC7";
    EXPECT_EQ(GetBufByte(0x10), static_cast<std::uint8_t>(0x10 * 11 + 3)) << "a read leaves the buffer alone";
    if (!LptDirect) return;
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x15);
    EXPECT_EQ(IdRd2, static_cast<int>(pg.DevId));
}

// On the USB models a transfer that fails anywhere in a blank check of a
// programmed chip never passes it, and a read that loses a transfer leaves
// the settings as they were or gives the chip's own bytes, never a stand-in.
TEST_P(P89Lpc9xx, ALostTransferPassesNothing) {
    if (LptDirect) GTEST_SKIP() << "the direct models have no transfers to lose";
    Pattern();
    svLpc9Ucfg1.Set(0x63);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    for (int code : {kCmdBlankCheck, kCmdRead}) {
        const int before = Transfers();
        ASSERT_EQ(Run(code), code == kCmdRead ? 1 : -1) << ui.LogText();
        const int transfers = Transfers() - before;
        for (int k = 1; k <= transfers; ++k) {
            SCOPED_TRACE("command " + std::to_string(code) + ", transfer " + std::to_string(k));
            svLpc9Ucfg1.Set(0x11);
            faults->failTransferAt = Transfers() + k;
            const int r = Run(code);
            faults->failTransferAt = 0;
            if (code == kCmdBlankCheck) {
                EXPECT_NE(r, 1);
            }
            EXPECT_TRUE(svLpc9Ucfg1.Get() == 0x11 || svLpc9Ucfg1.Get() == 0x63) << int{svLpc9Ucfg1.Get()};
        }
    }
}

// A sector whose signature is refused no longer verifies; the global erase
// frees it.
TEST_P(P89Lpc9xx, SecuredSectorFailsUntilErased) {
    Pattern();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svLpc9Sec[0].Set(0x01);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr(" Security Violation! "));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillBuf(0, Size() - 1, 0x00);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// A sector closed to programming opens again when it alone is erased: the
// sector erase clears its security byte too; the other sectors keep theirs.
TEST_P(P89Lpc9xx, SectorEraseFreesItsOwnSector) {
    Pattern();
    svLpc9Sec[1].Set(0x02);
    svLpc9Sec[2].Set(0x02);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr(" Security Violation! "));
    svLpc9SectorSel.Set(1);
    svLpc9SectorMask.Set(0x02);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0x400; a < 0x800; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
    svLpc9SectorMask.Set(0x04);
    EXPECT_EQ(Run(kCmdProgram), -1) << "sector 2 is still closed";
}

// Only the chosen sectors are programmed, checked and erased.
TEST_P(P89Lpc9xx, SectorSelectionKeepsToItsSectors) {
    Pattern();
    svLpc9SectorSel.Set(1);
    svLpc9SectorMask.Set(0x02);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x400; ++a) ASSERT_EQ(Chip()[a], 0) << a;
    for (std::uint32_t a = 0x400; a < 0x800; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
    EXPECT_EQ(Run(kCmdVerify), 1) << "sector 0 and the global signature are not checked";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t a = 0x400; a < 0x800; ++a) ASSERT_EQ(Chip()[a], 0) << a;
}

TEST_P(P89Lpc9xx, NoSectorCountOrWiringIsRefusedUnpowered) {
    const auto unpowered = [&] {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return false;
        return true;
    };
    const int sub = SubAlgo;
    SubAlgo = 0;
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(unpowered());
    SubAlgo = sub;
    CurDev.PinStyle = 0;  // an 8-pin DIP memory package: VCC on pin 8
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(unpowered());
}

INSTANTIATE_TEST_SUITE_P(Interfaces, P89Lpc9xx,
                         ::testing::Values(Lpc9Case{"P89LPC932", 0}, Lpc9Case{"P89LPC932(ICP)", 0},
                                           Lpc9Case{"P89LPC921", 4}, Lpc9Case{"P89LPC921(ICP)", 4}));

// The in-circuit frames of Security: per configuration byte the control
// 6Ch, the index and the value, for indexes 0-3 and one security byte a
// sector.
class P89Lpc9xxFrames : public FamilyBench {};

TEST_F(P89Lpc9xxFrames, SecurityWritesSixBytesForTwoSectors) {
    ASSERT_TRUE(Use(*FindDevice("P89LPC921(ICP)"), 0)) << ui.LogText();
    SubAlgo = 2;
    for (std::uint32_t i = 0; i < 8; ++i) svLpc9Sec[i].Set(static_cast<std::uint8_t>(0x10 + i));
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    // Frames on data pin 31 and clock pin 30, bits taken on rising edges.
    std::vector<int> bytes;
    int data = 0, clock = 0, bits = 0, value = 0, skip = 0, expectValue = 0;
    for (const auto& e : trace->Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == 31) data = e.b;
        if (e.a != 30) continue;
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
        if (expectValue)
            expectValue = 0;
        else if (value == 8 || value == 10 || value == 12 || value == 14)
            expectValue = 1;
        else if (value == 5 || value == 13 || value == 15)
            skip = 8;
        bits = 0, value = 0;
    }
    std::vector<int> written;
    for (std::size_t i = 0; i + 5 < bytes.size(); ++i)
        if (bytes[i] == 14 && bytes[i + 1] == 0x6C && bytes[i + 2] == 8 && bytes[i + 4] == 12)
            written.push_back(bytes[i + 3]);
    EXPECT_THAT(written, ::testing::ElementsAre(0, 1, 2, 3, 8, 9));
}

class CrcLpc9Test : public FamilyBench {};

TEST_F(CrcLpc9Test, BitsEnterAtTheirPositions) {
    ASSERT_TRUE(Use(*FindDevice("P89LPC932"), 0)) << ui.LogText();
    FillBuf(0, 0xFF, 0x00);
    EXPECT_EQ(CrcLpc9(0, 0xFF), 0u);
    SetBufByte(0x10, 0x80);
    EXPECT_EQ(CrcLpc9(0x10, 0x10), 1u << 18);
    SetBufByte(0x11, 0x01);
    EXPECT_EQ(CrcLpc9(0x10, 0x11), (1u << 19) ^ 1u);
    SetBufByte(0x20, 0x80);
    // Bit 18 shifted 14 times more reaches bit 31 and feeds back on the next byte.
    EXPECT_EQ(CrcLpc9(0x20, 0x2D), 1u << 31);
    EXPECT_EQ(CrcLpc9(0x20, 0x2E), 0x400007u);
}

}  // namespace
}  // namespace fennick::test
