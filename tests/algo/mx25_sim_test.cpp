// The MX25 families through the sequencer on the simulated programmer, with
// an MX25-type chip in the socket: register areas to the chip and back,
// protection, the secured OTP and the bank register.
#include <gmock/gmock.h>

#include "algo/serial/mx25.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "sim/chips/mx25_flash.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t k16M = 0x1000000;

class Mx25Sim : public FamilyBench {
protected:
    void Attach(const std::string& name, int model = 8) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr);
        flash = dynamic_cast<sim::SpiNorFlash*>(board->Sock().chip.get());
        ASSERT_NE(flash, nullptr);
        regs = sim::ViewMx25(*flash);
        ASSERT_NE(regs, nullptr);
        ui.traceVisible = true;
        svIdCheck.Set(1);
        // Device selection: the option defaults and the area names.
        if (CurDev.Algo == kAlgoMx25Multi)
            Init_SMX25xx3Y2_559(1);
        else
            Init_SMX25xx2Y2_560(1);
    }
    void Whole(std::uint32_t first, std::uint32_t last) {
        SetDevRange();
        ChipStart = first;
        ChipEnd = last;
        BufStart = first;
        BufEnd = last;
    }
    // The area index of a name, -1 when the device has none.
    static int Area(const std::string& name) {
        for (int i = 0; i < AreaCount; ++i)
            if (AreaNames[static_cast<std::size_t>(i)].rfind(name, 0) == 0) return i;
        return -1;
    }
    void Select(std::initializer_list<const char*> names) {
        PrcStr.Mask = 0;
        for (const char* n : names) {
            const int a = Area(n);
            ASSERT_GE(a, 0) << n;
            PrcStr.Mask |= static_cast<std::uint16_t>(1u << a);
        }
    }
    bool TraceHas(const std::string& text) const {
        for (const auto& l : ui.trace)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string TraceText() const {
        std::string out;
        for (const auto& l : ui.trace) out += l + "\n";
        return out;
    }

    sim::SpiNorFlash* flash = nullptr;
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
    Attach("MX25U25645G");
    svPtStr.Set("0,17");
    Select({"Write Protection Selection", "Selected block(s) protect"});
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText() << TraceText();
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
