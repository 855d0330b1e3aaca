#include "algo/serial/classic/secure_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/wire_bench.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

using Case = PartOnModel;

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

void SetPw(SvBytes slot, std::uint8_t first) {
    auto p = slot.Get();
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(first + i * 0x11);
}

bool SamePw(SvBytes a, SvBytes b) { return std::ranges::equal(a.Get(), b.Get()); }

bool AnyVccSwitched(const sim::Trace& t) {
    return std::ranges::any_of(t.Events(), [](const sim::TraceEvent& e) {
        return e.kind == sim::TraceKind::Switch && e.b != 0 && e.text.find("vcc") != std::string::npos;
    });
}

class SecureMemory : public PartOnModelBench {
protected:
    void SetUp() override {
        PartOnModelBench::SetUp();
        svBlankBeforePgm.Set(0);
        // Every password slot and the reset options: a fresh part has zeros.
        std::ranges::fill(SvBytes{svX76F100ReadPw.offset, 17332 - svX76F100ReadPw.offset}.Get(), 0);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
        for (std::uint32_t a = 0; a <= last; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 7 + 3);
    }
};

// ---- X76F100 ----

class X76F100 : public SecureMemory {};

TEST_P(X76F100, ARangeInsideSectorsKeepsTheCellsAroundItAndReadsFromItsStart) {
    std::ranges::fill(Chip(), 0x5A);
    Range(11, 100);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    for (std::uint32_t a = 0; a < 112; ++a)
        ASSERT_EQ(Chip()[a], a >= 11 && a <= 100 ? Buffer8[a] : 0x5A) << "cell " << a;
    Chip()[57] ^= 0x01;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000039h")) << ui.LogText();
}

TEST_P(X76F100, AWrongPasswordFailsAndChangesNothing) {
    std::ranges::fill(Chip(), 0x5A);
    Range(0, 111);
    SetPw(svX76F100WritePw, 0x10);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Wrong Password.")) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0x5A);
}

TEST_P(X76F100, TheOtherKindsAnswerToResetIsRefusedBeforeAnyPassword) {
    SubAlgo = 1;
    Range(0, 15);
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("Wrong Password."));
}

TEST_P(X76F100, BothPasswordsChangeWithTheWriteOneAndAreRecorded) {
    SetPw(svX76F100NewReadPw, 0x21);
    SetPw(svX76F100NewWritePw, 0x42);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(SamePw(svX76F100ReadPw, svX76F100NewReadPw));
    EXPECT_TRUE(SamePw(svX76F100WritePw, svX76F100NewWritePw));
    Range(0, 111);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::ranges::fill(svX76F100ReadPw.Get(), 0);
    EXPECT_EQ(Run(kCmdVerify), -1) << "the old read password still opens the part";
}

TEST_P(X76F100, AMapWithALineOnThePackagesSupplyIsRefusedUnpowered) {
    // DIP8 and MSOP8 at the bottom of the socket have VCC on 28 and GND on
    // 24: the DIP map puts RST on 28, the MSOP map SDA on 24.
    for (int package : {0, 790}) {
        SCOPED_TRACE(package);
        CurDev.PinStyle = static_cast<std::int16_t>(package);
        trace->Clear();
        Range(0, 0x1F);
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas("No pin assignment for secure memory")) << ui.LogText();
        EXPECT_FALSE(AnyVccSwitched(*trace));
    }
}

TEST_P(X76F100, TheKindThatAnswersLikeAnEmptySocketIsRefusedUnpowered) {
    SubAlgo = 2;  // answer FF FF FF FF, no commands
    for (int op : {kCmdRead, kCmdProgram, kCmdSecurity}) {
        SCOPED_TRACE(op);
        trace->Clear();
        Range(0, 0x1F);
        EXPECT_EQ(Run(op), -1);
        EXPECT_TRUE(ui.LogHas("not available")) << ui.LogText();
        EXPECT_FALSE(AnyVccSwitched(*trace));
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, X76F100, ::testing::Values(Case{"X76F100", 0}, Case{"X76F100", 4}), CaseName);

// ---- X76F640 ----

class X76F640 : public SecureMemory {};

TEST_P(X76F640, AReadAcrossTheSecondArrayOpensItWithItsOwnPassword) {
    // Array 1 gets a write password of its own; the others stay zero.
    SetPw(svX76F640NewWritePw1, 0x31);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(SamePw(svX76F640WritePw1, svX76F640NewWritePw1));
    Range(0x1FF5, 0x2013);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    EXPECT_EQ(Chip()[0x1FFF], Buffer8[0x1FFF]);
    EXPECT_EQ(Chip()[0x2000], Buffer8[0x2000]);
    EXPECT_EQ(Chip()[0x2014], 0xFF);
    std::ranges::fill(svX76F640WritePw1.Get(), 0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Wrong Password.")) << ui.LogText();
}

TEST_P(X76F640, AfterAPartialFailureOnlyTheAcceptedPasswordsAreRecorded) {
    SetPw(svX76F640NewReadPw0, 0x12);
    SetPw(svX76F640NewReadPw1, 0x34);
    SetPw(svX76F640ReadPw1, 0x77);  // not what the part has
    EXPECT_EQ(Run(kCmdSecurity), -1);
    EXPECT_TRUE(SamePw(svX76F640ReadPw0, svX76F640NewReadPw0)) << "the accepted change is lost";
    EXPECT_FALSE(SamePw(svX76F640ReadPw1, svX76F640NewReadPw1));
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0x3F;
    std::ranges::fill(Chip(), 0x00);
    for (std::uint32_t a = 0; a <= 0x3F; ++a) Buffer8[a] = 0;
    EXPECT_EQ(Run(kCmdVerify), 1) << "array 0 opens with the recorded password\n" << ui.LogText();
}

TEST_P(X76F640, ResetPasswordSendsOnlyThatCommandAndRecordsNoNewPassword) {
    svX76F640ResetOption.Set(kX76ResetPassword | kX76ResetDevice);
    SetPw(svX76F640NewReadPw0, 0x12);
    SetPw(svX76F640NewResetPw, 0x56);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_FALSE(SamePw(svX76F640ReadPw0, svX76F640NewReadPw0));
    EXPECT_FALSE(SamePw(svX76F640ResetPw, svX76F640NewResetPw));
    // The part's reset password is still the old one.
    svX76F640ResetOption.Set(kX76ResetDevice);
    EXPECT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Parts, X76F640, ::testing::Values(Case{"X76F640", 0}, Case{"X76F640", 4}), CaseName);

// ---- X76F041 ----

class X76F041 : public SecureMemory {};

TEST_P(X76F041, ConfigurationRegistersGoToThePartAndBackOnARead) {
    // Block 0 asks for the read password; retry counting on with a limit of 3.
    const std::uint16_t regs[] = {0x04, 0x00, 0x04, 0x03, 0x00};
    for (std::size_t i = 0; i < 5; ++i) svX76F041Regs[i].Set(regs[i]);
    Range(0, 0x1FF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (const auto& r : svX76F041Regs) r.Set(0xEE);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(svX76F041Regs[0].Get(), 0xEE) << "a verify leaves the fields alone";
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(svX76F041Regs[i].Get(), regs[i]) << "register " << i;

    // Now the read password counts: three wrong ones lock block 0.
    SetPw(svX76F041ReadPw, 0x11);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Run(kCmdVerify), -1);
    std::ranges::fill(svX76F041ReadPw.Get(), 0);
    EXPECT_EQ(Run(kCmdVerify), -1) << "the retry counter did not lock the block";
}

TEST_P(X76F041, PasswordsChangeInOrderAndEraseReturnsThemToTheErasedState) {
    SetPw(svX76F041NewReadPw, 0x01);
    SetPw(svX76F041NewWritePw, 0x02);
    SetPw(svX76F041NewConfigPw, 0x03);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(SamePw(svX76F041ReadPw, svX76F041NewReadPw));
    EXPECT_TRUE(SamePw(svX76F041WritePw, svX76F041NewWritePw));
    EXPECT_TRUE(SamePw(svX76F041ConfigPw, svX76F041NewConfigPw));
    Range(0x7B, 0x10C);  // across blocks, inside pages
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x7A], 0xFF);
    EXPECT_EQ(Chip()[0x80], Buffer8[0x80]);
    EXPECT_EQ(Chip()[0x10D], 0xFF);

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(std::ranges::all_of(Chip(), [](std::uint8_t v) { return v == 0xFF; }));
    for (SvBytes s : {svX76F041ReadPw, svX76F041WritePw, svX76F041ConfigPw})
        EXPECT_TRUE(std::ranges::equal(s.Get(), kX76F041ErasedPassword));
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_P(X76F041, AWrongConfigurationPasswordStopsTheChangesThere) {
    SetPw(svX76F041NewReadPw, 0x01);
    SetPw(svX76F041NewWritePw, 0x02);
    SetPw(svX76F041ConfigPw, 0x09);  // the part has zeros
    EXPECT_EQ(Run(kCmdSecurity), -1);
    EXPECT_TRUE(ui.LogHas("Wrong Password.")) << ui.LogText();
    EXPECT_TRUE(SamePw(svX76F041ReadPw, svX76F041NewReadPw)) << "the read password the part took is not recorded";
    EXPECT_TRUE(SamePw(svX76F041WritePw, svX76F041NewWritePw));
}

TEST_P(X76F041, AnUnknownPackageIsRefusedUnpowered) {
    CurDev.PinStyle = 853;  // a 16-pin package
    trace->Clear();
    Range(0, 0xFF);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for secure memory")) << ui.LogText();
    EXPECT_FALSE(AnyVccSwitched(*trace));
}

INSTANTIATE_TEST_SUITE_P(Parts, X76F041, ::testing::Values(Case{"X76F041", 0}, Case{"X76F041", 8}), CaseName);

// What goes over the wire: the password last byte first, the poll, and a
// stream clocked past the cells below the range.
class SecureTrace : public BufferBench {};

TEST_F(SecureTrace, TheX76F100ReadSendsThePasswordLastByteFirstAndClocksToChipStart) {
    PinRecorder rec;
    CurDev.PinStyle = 190;  // SOIC8: SDA on socket pin 23, SCL on 26
    SubAlgo = 0;
    ChipStart = BufStart = 2;
    ChipEnd = BufEnd = 2;
    const std::uint8_t pw[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    std::ranges::copy(pw, svX76F100ReadPw.Get().begin());
    for (int b : {0x19, 0x00, 0xAA, 0x55})
        for (int i = 0; i < 8; ++i) rec.script.push_back((b >> i) & 1);  // the answer, low bit first
    rec.script.insert(rec.script.end(), 10, 0);                          // command, password and poll acknowledged
    EXPECT_EQ(RdX76F100_45(2), 1);
    const std::string wire = ListenTwoWire(rec.changes, 23, 26);
    EXPECT_NE(wire.find("S 81 08 07 06 05 04 03 02 01 S 55 FF FF FF P"), std::string::npos) << wire;
}

}  // namespace
}  // namespace fennick::test
