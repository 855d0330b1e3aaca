// The MX25 families through the sequencer on the simulated programmer, with
// an MX25-type chip in the socket: register areas to the chip and back,
// protection, the secured OTP and the bank register.
#include <gmock/gmock.h>

#include "algo/serial/mx25.h"
#include "core/sv_fields.h"
#include "flash_family_bench.h"
#include "sim/chips/mx25_flash.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t k16M = 0x1000000;

class Mx25Sim : public FlashFamilyBench {
protected:
    void Attach(const std::string& name) {
        const DeviceEntry* dev = Entry(name, {kAlgoMx25, kAlgoMx25Multi});
        ASSERT_NE(dev, nullptr) << name;
        AttachEntry(name, {kAlgoMx25, kAlgoMx25Multi},
                    dev->Algo == kAlgoMx25Multi ? Init_SMX25xx3Y2_559 : Init_SMX25xx2Y2_560);
        regs = sim::ViewMx25(*flash);
        ASSERT_NE(regs, nullptr);
    }
    void Whole(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = first;
        BufEnd = last;
    }

    const sim::Mx25View* regs = nullptr;
};

TEST_F(Mx25Sim, ProgramsAndReadsTheMainArray) {
    Attach("MX25L6433F");
    Whole(0, 0xFFF);
    for (std::uint32_t i = 0; i < 0x1000; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 7));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText() << TraceText();
    EXPECT_EQ(Chip()[0x123], static_cast<std::uint8_t>(0x123 * 7));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText() << TraceText();
}

TEST_F(Mx25Sim, RegistersGoFromTheOptionsToTheChipAndBack) {
    Attach("MX25U25645G");
    Whole(0, 0xFF);
    SvField<std::uint32_t>{17771}.Set(0x00001238);   // fast boot
    SvField<std::uint64_t>{17775}.Set(0x1122334455667788ull);
    SvField<std::uint16_t>{17769}.Set(0xFFBF);       // lock: SPB lock-down bit 6 cleared
    SvRecord.bytes[17766] = 0x40;                    // QE
    Select({"Fast Boot Register", "Password Register", "Status Register", "Lock Register"});
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText() << TraceText();
    EXPECT_EQ(*regs->fastBoot, 0x00001238u);
    EXPECT_EQ(*regs->password, 0x1122334455667788ull);
    EXPECT_EQ(*regs->lock, 0xFFBF);
    EXPECT_EQ(*regs->sr & 0x40, 0x40);
    // Lock register after the status register: the order of the areas.
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText() << TraceText();

    // Read stores the chip's values; a difference inside the mask fails the verify.
    SvField<std::uint32_t>{17771}.Set(0);
    Select({"Fast Boot Register"});
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(SvField<std::uint32_t>{17771}.Get(), 0x00001238u);
    *regs->fastBoot = 0x00001230;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(TraceHas("Device Registger:0x00001230")) << TraceText();
}

TEST_F(Mx25Sim, ProtectedSectorsAreSetFromTheListAndRefuseToProgram) {
    // Each family logs the sectors it protects under its own name.
    for (const auto& [name, line] : {std::pair{"MX25L51245G (QPI)", "RdWrSPBLoop(PROGRAM) 17"},
                                     std::pair{"MX25U25645G", "RdWrSPBLoop() 17"}}) {
        SCOPED_TRACE(name);
        Attach(name);
        svPtStr.Set("0,17");
        Select({"Write Protection Selection", "Selected block(s) protect"});
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText() << TraceText();
        EXPECT_TRUE(TraceHas(line)) << TraceText();
    }
    EXPECT_EQ(*regs->sec & 0x80, 0x80) << "WPSEL";
    EXPECT_NE((*regs->spb)[0], 0);
    EXPECT_NE((*regs->spb)[17], 0);
    EXPECT_EQ((*regs->spb)[1], 0);

    svPtStr.Set("");
    Select({"Selected block(s) protect"});
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svPtStr.Get(), "0,17");

    // Sector 17 (0x20000-0x2FFFF) is protected: the array there is not changed.
    Whole(0x20000, 0x200FF);
    PrcStr.Mask = 1;
    for (std::uint32_t i = 0; i < 0x100; ++i) SetBufByte(0x20000 + i, 0x00);
    svVfyAfterPgm.Set(1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip()[0x20000], 0xFF);

    Select({"Selected block(s) protect"});
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ((*regs->spb)[17], 0) << "erase clears every protection bit";
}

TEST_F(Mx25Sim, UnprotectBeforeProgramFollowsThePart) {
    struct Case {
        const char* name;
        std::uint8_t before, after;
    };
    for (const Case c : {Case{"MX25L12805N", 0x00, 0x3C}, Case{"MX25L12805N", 0x3C, 0x3C}, Case{"MX25L6433F", 0x3C, 0x00}}) {
        SCOPED_TRACE(c.name);
        Attach(c.name);
        *regs->sr = c.before;
        Whole(0, 0xFF);
        for (std::uint32_t i = 0; i < 0x100; ++i) SetBufByte(i, 0xFF);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(*regs->sr & 0x3C, c.after);
        // Read never unprotects.
        *regs->sr = 0x3C;
        ASSERT_EQ(Run(kCmdRead), 1);
        EXPECT_EQ(*regs->sr, 0x3C);
    }
}

TEST_F(Mx25Sim, ARangeInsideTheUpperBankUsesThatBankFromItsFirstPage) {
    Attach("MX25L25635F");
    // Starts inside the second 16 MB bank: the bank is chosen before the first page.
    Whole(k16M + 0x100, k16M + 0x2FF);
    for (std::uint32_t i = 0; i < 0x200; ++i) SetBufByte(k16M + 0x100 + i, static_cast<std::uint8_t>(i + 1));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText() << TraceText();
    EXPECT_EQ(Chip()[k16M + 0x100], 1);
    EXPECT_EQ(Chip()[0x100], 0xFF) << "the lower bank is untouched";
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    // Across the boundary.
    Whole(k16M - 0x80, k16M + 0x7F);
    for (std::uint32_t i = 0; i < 0x100; ++i) SetBufByte(k16M - 0x80 + i, static_cast<std::uint8_t>(0x40 + i));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[k16M - 1], static_cast<std::uint8_t>(0x40 + 0x7F));
    EXPECT_EQ(Chip()[k16M], static_cast<std::uint8_t>(0x40 + 0x80));
    ASSERT_EQ(Run(kCmdVerify), 1);
}

TEST_F(Mx25Sim, SecuredOtpFollowsTheMainArrayInTheBuffer) {
    Attach("MX25L6433F");
    const std::uint32_t size = CurDev.Size;
    Select({"Secured OTP"});
    SetDevRange();
    BufEnd = size + 1023;
    for (std::uint32_t i = 0; i < 1024; ++i) SetBufByte(size + i, static_cast<std::uint8_t>(i ^ 0x5A));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText() << TraceText();
    EXPECT_EQ((*regs->otp)[0x3FF], static_cast<std::uint8_t>(0x3FF ^ 0x5A));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0xFF) << "the array is not the OTP";
    // Lock-down only when its area is chosen.
    EXPECT_EQ(*regs->sec & 0x02, 0);
    Select({"Lock-down Secured OTP bit"});
    ASSERT_EQ(Run(kCmdProgram), 1);
    EXPECT_EQ(*regs->sec & 0x02, 0x02);
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// The plain Macronix parts erase in every package row, and the erase that
// reports success leaves them blank.
TEST_F(Mx25Sim, EveryPackageRowOfThePlainPartsErases) {
    int rows = 0;
    for (const char* name : {"MX25L8005", "MX25L4005", "MX25L3233F"}) {
        for (const auto& e : DeviceList) {
            if (e.Name != name || (e.Algo != kAlgoMx25 && e.Algo != kAlgoMx25Multi)) continue;
            SCOPED_TRACE(std::string(name) + " package " + std::to_string(e.PinStyle));
            ++rows;
            ASSERT_TRUE(Use(e, 8)) << ui.LogText();
            (e.Algo == kAlgoMx25Multi ? Init_SMX25xx3Y2_559 : Init_SMX25xx2Y2_560)(1);
            SetDevRange();
            Chip()[0x1234] = 0x00;
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            EXPECT_EQ(Chip()[0x1234], 0xFF);
            EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        }
    }
    EXPECT_GE(rows, 9);
}

}  // namespace
}  // namespace fennick::test
