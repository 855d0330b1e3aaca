// The in-circuit 80C51 parts verified by signature, through the sequencer
// against the chip model: program and verify round trips (main array and
// extra sectors), blank check by the chip's signature, the sector choice,
// the option registers read from the chip and written by Security, a
// sector protected by its SEC register until the erase, and the settings
// refused before any supply.
#include "algo/mcs51/icp_crc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::uint32_t kMain = 0x2000, kExt = 3 * 64;

// The bytes the host sends on the link, from the trace: the data level at
// each rising clock edge while the host drives it, eight bits a byte, least
// significant first. Status polls (15) are dropped unless asked for: their
// count depends on how long the chip is busy.
std::vector<int> SentBytes(const sim::Trace& t, bool withStatus = false) {
    std::vector<int> out;
    int data = 2, clock = 0, bits = 0, byte = 0;
    for (const auto& e : t.Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == 39) data = e.b;
        if (e.a != 38) continue;
        if (e.b == 1 && clock == 0 && data != 2) {
            byte |= data << bits;
            if (++bits == 8) {
                if (byte != 15 || withStatus) out.push_back(byte);
                bits = byte = 0;
            }
        }
        clock = e.b;
    }
    return out;
}
bool HasRun(const std::vector<int>& v, const std::vector<int>& run) {
    return std::search(v.begin(), v.end(), run.begin(), run.end()) != v.end();
}

class IcpCrc : public CatalogueBench {
protected:
    void SetUp() override {
        CatalogueBench::SetUp();
        svLpc9SectorSel.Set(0);
        svLpc9SectorMask.Set(0);
        Use("P89V52X2BN");
        Range(0, kMain - 1);
    }
    void FillImage() {
        SetBufPage(0);
        for (std::uint32_t a = 0; a < kMain + kExt; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 7 + (a >> 8) + 1);
    }
};

TEST_P(IcpCrc, ProgramVerifyRoundTripCoversMainArrayAndExtraSectors) {
    FillImage();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a : {0u, 0x1234u, kMain - 1}) EXPECT_EQ(Chip()[a], GetBufByte(a)) << std::hex << a;
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdCompare), 1) << ui.LogText();
    SetBufPage(0);
    Buffer8[0x1234] ^= 0x10;
    EXPECT_EQ(Run(kCmdVerify), -1) << "one bit apart in the buffer";
    EXPECT_EQ(Run(kCmdCompare), -1) << "compare checks the signature too";
    Buffer8[0x1234] ^= 0x10;
    faults->stuckBitAddr = 0x0100;
    const std::uint8_t cell = Chip()[0x100];
    faults->stuckBitMask = static_cast<std::uint8_t>(~cell & (cell + 1));  // its lowest 0 bit
    ASSERT_NE(faults->stuckBitMask, 0);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a stuck bit in the chip";
    faults->stuckBitMask = 0;
}

// Read logs the extra sectors' and the whole array's signatures against the
// buffer's and takes the option registers from the chip in the socket.
TEST_P(IcpCrc, ReadReportsSignaturesAndTakesOptionsFromTheChip) {
    FillImage();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svLpc9Ucfg1.Set(0x5A);
    svLpc9Sec[0].Set(0x03);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    svLpc9Ucfg1.Set(0);
    svLpc9Sec[0].Set(0);
    SetBufPage(0);
    Buffer8[kMain + 0x41] ^= 1;  // sector 1 of the extra area differs
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svLpc9Ucfg1.Get(), 0x5A);
    EXPECT_EQ(svLpc9Sec[0].Get(), 0x03);
    // Each line: the chip's signature, the buffer's, and "=" or "*".
    const auto line = [&](const std::string& head) {
        const std::string log = ui.LogText();
        const auto at = log.find(head);
        return at == std::string::npos ? std::string() : log.substr(at + head.size(), 19);
    };
    const std::string s0 = line(" Sector 0 CRC: "), s1 = line(" Sector 1 CRC: "), g = line("   Global CRC: ");
    ASSERT_EQ(s0.size(), 19u) << ui.LogText();
    EXPECT_EQ(s0.substr(0, 8), s0.substr(9, 8));
    EXPECT_EQ(s0[18], '=');
    EXPECT_NE(s1.substr(0, 8), s1.substr(9, 8));
    EXPECT_EQ(s1[18], '*');
    ASSERT_EQ(g.size(), 19u);
    EXPECT_EQ(g.substr(0, 8), g.substr(9, 8));
    EXPECT_EQ(g[18], '=');
}

TEST_P(IcpCrc, BlankCheckGoesByTheChipSignatureAlone) {
    FillImage();  // the buffer does not matter
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0; }))
        << "erase clears the main array";
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// With a sector choice Program leaves unchosen sectors alone, Read leaves
// out their signatures, and the whole-array comparisons are not offered.
TEST_P(IcpCrc, SectorChoiceSkipsUnchosenSectorsAndOffersNoWholeCompare) {
    FillImage();
    svLpc9SectorSel.Set(1);
    svLpc9SectorMask.Set(0x01);  // two SEC registers: sectors of 4 KB; sector 1 unchosen
    // Blank check and verify have nothing to compare here: the chain leaves them out.
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x0FFF], GetBufByte(0x0FFF));
    EXPECT_EQ(Chip()[0x1000], 0) << "sector 1 untouched";
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_THAT(ui.LogText(), HasSubstr("Sector 0 CRC"));
    EXPECT_THAT(ui.LogText(), Not(HasSubstr("Sector 1 CRC")));
    EXPECT_THAT(ui.LogText(), Not(HasSubstr("Global CRC")));
    for (int cmd : {kCmdVerify, kCmdBlankCheck, kCmdCompare}) EXPECT_EQ(Run(cmd), 0) << cmd;
    EXPECT_THAT(ui.LogText(), HasSubstr("Not available with a sector choice"));
}

TEST_P(IcpCrc, SecurityWritesOnlyTheRegistersThePartHas) {
    svLpc9Ucfg1.Set(0x11);
    svLpc9Ucfg2.Set(0x22);
    for (int i = 0; i < 3; ++i) svLpc9Sec[static_cast<std::size_t>(i)].Set(static_cast<std::uint8_t>(0x31 + i));
    Use("ICP51-1SEC");
    Range(0, kMain - 1);
    ASSERT_EQ(SubAlgo, 1);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    for (int i = 0; i < 3; ++i) svLpc9Sec[static_cast<std::size_t>(i)].Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svLpc9Ucfg1.Get(), 0x11);
    EXPECT_EQ(svLpc9Ucfg2.Get(), 0x22);
    EXPECT_EQ(svLpc9Sec[0].Get(), 0x31);
    EXPECT_EQ(svLpc9Sec[1].Get(), 0) << "SEC1 is not written by a part with one SEC register";
    EXPECT_EQ(svLpc9Sec[2].Get(), 0);
}

// SPEDIS (bit 1) in SEC1 guards the second 4 KB sector: Program leaves it
// blank and Verify fails; a later Security cannot clear the bit, and only
// the erase frees the sector for a program that verifies.
TEST_P(IcpCrc, ProtectedSectorTakesNoProgramUntilErased) {
    svLpc9Sec[0].Set(0);
    svLpc9Sec[1].Set(0x02);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    FillImage();
    EXPECT_EQ(Run(kCmdProgram), -1) << "the verify after the program passed";
    EXPECT_EQ(Chip()[0x0FFF], GetBufByte(0x0FFF));
    EXPECT_TRUE(std::all_of(Chip().begin() + 0x1000, Chip().end(), [](std::uint8_t b) { return b == 0; }))
        << "the protected sector took a page";
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    svLpc9Sec[1].Set(0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svLpc9Sec[1].Get(), 0x02) << "a write cleared a SEC bit";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svLpc9Sec[1].Get(), 0) << "erase frees the sector";
    FillImage();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// Each operation's own frames on the shared link: the chip erase with its
// fifty result reads, then the extra sectors by first and last address low
// byte (the last one twice); Security's option writes up to the part's SEC
// count; the whole-array signature of the blank check.
TEST_P(IcpCrc, OperationsSendTheirOwnFrames) {
    InitOpState();
    trace->Clear();
    ASSERT_EQ(EraIcp_464(), 1) << ui.LogText();
    auto sent = SentBytes(*trace);
    std::vector<int> erase{14, 0x30};
    erase.insert(erase.end(), 50, 5);
    EXPECT_TRUE(HasRun(sent, erase));
    for (auto [first, last] : {std::pair{0x00, 63}, std::pair{0x40, 127}, std::pair{0x80, 191}})
        EXPECT_TRUE(HasRun(sent, {14, 9, 8, first, 8, last, 14, 0x33})) << first;
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x33), 4);
    // The chip erase is waited for by its own status: the chip reads busy
    // twice, so the poll reads it three times before the next command (the
    // result reads queued before it are no status answers).
    sent = SentBytes(*trace, true);
    const auto reads = std::search(sent.begin(), sent.end(), erase.begin(), erase.end()) + erase.size();
    const auto next = std::find(reads, sent.end(), 14);
    EXPECT_EQ(std::count(reads, next, 15), 3);
    SubAlgo = 1;
    svLpc9Ucfg1.Set(0xA1);
    svLpc9Ucfg2.Set(0xA2);
    svLpc9Sec[0].Set(0xA3);
    trace->Clear();
    ASSERT_EQ(SecIcp_464(), 1) << ui.LogText();
    sent = SentBytes(*trace);
    EXPECT_TRUE(HasRun(sent, {14, 0x6C, 8, 0, 12, 0xA1, 14, 0x6C, 8, 1, 12, 0xA2, 14, 0x6C, 8, 2, 12, 0xA3}));
    EXPECT_FALSE(HasRun(sent, {14, 0x6C, 8, 3}));
    trace->Clear();
    ASSERT_EQ(RdIcp_464(0), 1) << ui.LogText();
    sent = SentBytes(*trace);
    EXPECT_TRUE(HasRun(sent, {14, 0x1A, 5, 5, 5, 5}));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x1D), 0) << "blank check leaves the extra sectors' signatures out";
}

TEST_P(IcpCrc, ReadIdTakesTheIdentificationRegisters) {
    InitOpState();
    ASSERT_EQ(IdIcp_464(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x15);
    EXPECT_EQ(IdRd2, 0xC052);
}

TEST_P(IcpCrc, UnknownPackageOrAreaCountIsRefusedBeforeAnySupply) {
    for (auto change : {+[] { CurDev.PinStyle = 4; }, +[] { SubAlgo = 7; }}) {
        Use("P89V52X2BN");
        change();
        trace->Clear();
        EXPECT_EQ(PgmIcp_464(), -1);
        EXPECT_THAT(ui.LogText(), HasSubstr("Wrong setting!"));
        for (const auto& e : trace->Events()) EXPECT_NE(e.kind, sim::TraceKind::Switch) << e.text;
    }
}

TEST_P(IcpCrc, SilentChipFailsWithSyncFail) {
    ASSERT_TRUE(FamilyBench::Use(*FindDevice("P89V52X2BN"), GetParam(), true));
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_THAT(ui.LogText(), HasSubstr("SYNC Fail."));
}

TEST(IcpCrcSignature, MatchesTheChipsShiftRegister) {
    // All 00h bytes give 0; a single 01h byte feeds bit 0.
    TempDir dir;
    LibraryPath = dir.path();  // a swap file of its own, whatever runs beside
    ASSERT_EQ(AllocBuffers(), 1);
    SetBufPage(0);
    Buffer8[0] = 0x01;
    Buffer8[1] = 0x00;
    EXPECT_EQ(IcpBufSignature_464(0, 1), 1u);
    EXPECT_EQ(IcpBufSignature_464(0, 2), 2u);
    EXPECT_EQ(IcpBufSignature_464(1, 1), 0u);
    EXPECT_EQ(IcpBufSignature_464(0, 0), 0u);
    FreeBuffers();
}

INSTANTIATE_TEST_SUITE_P(Models, IcpCrc, ::testing::Values(4, 0));

}  // namespace
}  // namespace fennick::test
