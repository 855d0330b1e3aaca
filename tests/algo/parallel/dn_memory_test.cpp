// The memory-bus records of the Dunmere on the simulated model 1: software
// data protection around programming, reads that start inside the chip,
// the block erase of the flash with programming supply, the boot-block
// lockout, and the bounded waits.
#include "algo/parallel/dn_memory.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/program_state.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class DnMemory : public FamilyBench {
protected:
    void Use(const std::string& name) {
        const DeviceEntry* found = FindDevice(name);
        ASSERT_NE(found, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*found, 1)) << ui.LogText();
        // The device's logic, as its selection loads it (the dialog's
        // routines run outside an operation).
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        DataProtectMode = 1;
    }
    void FillBuffer(std::uint32_t bytes, int seed) {
        for (std::uint32_t i = 0; i < bytes; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 13 + seed + (i >> 8)));
    }
    void ExpectNoErrors() { EXPECT_THAT(trace->Errors(), ::testing::IsEmpty()); }
    bool AnySwitchClosed() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b != 0) return true;
        return false;
    }
};

// The protection choice decides what programming leaves behind: with Enable
// every page goes in behind the protected-write prefix and the chip stays
// protected, so a later write without the prefix is ignored; with Disable
// the protection is off after the run and such a write lands.
TEST_F(DnMemory, DataProtectModeDecidesWhetherTheChipStaysProtected) {
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        Use("AT28C256");
        DataProtectMode = mode;
        ChipStart = 0;
        ChipEnd = 0x1FF;
        FillBuffer(0x200, 1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        // The same chip, written over without the prefix (cells already 0
        // stay 0, so the pattern clears bits only where the EEPROM allows).
        CurDev.Option = static_cast<std::uint16_t>(CurDev.Option & ~0x40);
        FillBuffer(0x200, 2);
        EXPECT_EQ(CurAlgoOps.Program(), mode == 1 ? -1 : 1) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        ExpectNoErrors();
    }
}

// Switching protection off needs a write after its command: the first page
// of the range just programmed gets its own values again, and chip cell 0, far
// outside the range, keeps what it held. On the sector flash a write of fewer
// cells than the sector would blank the rest of it.
TEST_F(DnMemory, ProtectionOffRewritesTheFirstProgrammedPage) {
    struct Case {
        const char* name;
        std::uint32_t start;
    };
    for (const Case& c : {Case{"AT28C010", 0x10040}, Case{"AT29C010A", 0x10000}}) {
        SCOPED_TRACE(c.name);
        Use(c.name);
        DataProtectMode = 0;
        Chip()[0] = 0x5A;
        ChipStart = c.start;
        ChipEnd = c.start + 0xFF;
        BufStart = 0;
        BufEnd = ChipEnd - ChipStart;
        FillBuffer(0x100, 3);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0], 0x5A);
        for (std::uint32_t i = 0; i < 0x100; ++i) ASSERT_EQ(Chip()[ChipStart + i], GetBufByte(i)) << i;
        // Protection is off: a write without the prefix lands.
        CurDev.Option = static_cast<std::uint16_t>(CurDev.Option & ~0x40);
        FillBuffer(0x100, 9);
        EXPECT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
        ExpectNoErrors();
    }
}

// The high-speed part reads its first page back and writes it again after
// the protection-off command; the cells keep their values.
TEST_F(DnMemory, PageRewritePartKeepsItsFirstPage) {
    Use("AT28HC256E");
    DataProtectMode = 0;
    ChipStart = 0;
    ChipEnd = 0xFF;
    FillBuffer(0x100, 4);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    CurDev.Option = static_cast<std::uint16_t>(CurDev.Option & ~0x40);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ExpectNoErrors();
}

// Fixed-delay parts write one cell a page and wait the write time instead of
// polling; a chip that never finishes fails the polled page after its five
// attempts, unpowered.
TEST_F(DnMemory, FixedDelayAndFailedCompletion) {
    Use("AT28C64B");
    CurDev.PollMode = 6;
    pg.Tpwp = 10000;
    ChipStart = 0;
    ChipEnd = 0x1F;
    FillBuffer(0x20, 5);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 0x20; ++i) ASSERT_EQ(Chip()[i], GetBufByte(i)) << i;

    Use("AT28C64B");
    faults->chipNeverReady = true;
    ChipStart = 0;
    ChipEnd = 0x3F;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x3Fu) << "the cell it polled";
}

// The word-wide reads (the EEPROM twin and the flash) start at the first cell
// of the range wherever it lies, across a 64 K boundary too.
TEST_F(DnMemory, WordReadsStartAtTheirFirstCell) {
    for (const char* name : {"AT28C1024", "28F200BX-T"}) {
        SCOPED_TRACE(name);
        Use(name);
        auto& a = Chip();
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
        ChipStart = std::string(name) == "AT28C1024" ? 0x1234 : 0xFFF0;
        ChipEnd = ChipStart + 0x20;
        BufStart = 0;
        BufEnd = 2 * (ChipEnd - ChipStart) + 1;
        trace->Clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        if (CurDev.Algo == 80) {
            // The flash reads with its programming supply at 3.0 V, below
            // the level at which it would take program commands.
            int vppMax = 0;
            for (const auto& e : trace->Events())
                if (e.kind == sim::TraceKind::Supply && e.a == 1) vppMax = std::max(vppMax, e.b);
            EXPECT_EQ(vppMax, 3000);
        }
        for (std::uint32_t w = 0; w <= ChipEnd - ChipStart; ++w) {
            const std::size_t c = 2 * (ChipStart + w);
            ASSERT_EQ(GetBufByte(2 * w), static_cast<std::uint8_t>(c * 7 + (c >> 9))) << std::hex << w;
            ASSERT_EQ(GetBufByte(2 * w + 1), static_cast<std::uint8_t>((c + 1) * 7 + ((c + 1) >> 9))) << w;
        }
        ExpectNoErrors();
    }
}

// The block erase walks the sub-algorithm's layout and names each block in
// word addresses; erased words of the buffer cost no bus cycle.
TEST_F(DnMemory, FlashEraseLogsEachBlockAndProgramSkipsErasedWords) {
    Use("28F200BX-B");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Block Address 00000h - 01FFFh Erase ok!")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Block Address 10000h - 1FFFFh Erase ok!")) << ui.LogText();
    EXPECT_EQ(std::count_if(ui.log.begin(), ui.log.end(),
                            [](const std::string& l) { return l.find("Erase ok!") != std::string::npos; }),
              5);
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));

    ChipStart = 0x100;
    ChipEnd = 0x1FF;
    BufStart = 0;
    BufEnd = 0x1FF;
    FillBuf(0, 0x1FF, 0xFF);
    SetBufByte(0x20, 0x12);
    SetBufByte(0x21, 0x34);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[2 * 0x110], 0x12);
    EXPECT_EQ(Chip()[2 * 0x110 + 1], 0x34);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ExpectNoErrors();
}

// Program and erase of the flash fail, named, when the chip never reports
// ready or when the programming supply is missing.
TEST_F(DnMemory, FlashWaitsAreBounded) {
    Use("28F200BX-T");
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("not erased after 12 s")) << ui.LogText();

    Use("28F200BX-T");
    faults->chipNeverReady = true;
    ChipStart = 0;
    ChipEnd = 3;
    FillBuffer(8, 6);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("not ready after 1000 status reads")) << ui.LogText();

    Use("28F200BX-T");
    pg.Vpp = 500;  // 5 V: the chip refuses to program
    ChipStart = 0;
    ChipEnd = 3;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("program error")) << ui.LogText();
}

// The lockout commands and their status read: both blocks open at first,
// each one locked by its own command and then refusing writes; a part
// without the lockout shows what its cells hold, 7Fh reading as unknown.
TEST_F(DnMemory, BootBlockLockout) {
    Use("AT29C010A");
    RdBootLockoutDn();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Deactivated.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Deactivated.")) << ui.LogText();
    ActBootLockoutDn(2);
    ui.log.clear();
    RdBootLockoutDn();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Activated.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Deactivated.")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    ChipStart = 0;
    ChipEnd = 0x7F;
    FillBuffer(0x80, 7);
    EXPECT_EQ(CurAlgoOps.Program(), -1) << "a locked block takes no write";
    ExpectNoErrors();

    // The upper block of the larger part, at the top of its 512 KB.
    Use("AT29C040A");
    ActBootLockoutDn(3);
    ui.log.clear();
    RdBootLockoutDn();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Deactivated.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Activated.")) << ui.LogText();
    ChipStart = 0x7FF00;
    ChipEnd = 0x7FFFF;
    BufStart = 0;
    BufEnd = 0xFF;
    FillBuffer(0x100, 8);
    EXPECT_EQ(CurAlgoOps.Program(), -1) << "a locked block takes no write";
    ChipStart = 0;
    ChipEnd = 0xFF;
    EXPECT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
    ExpectNoErrors();

    Use("AT28C256");
    Chip()[2] = 0x7F;
    Chip()[0xFFF2 & 0x7FFF] = 0xFE;
    RdBootLockoutDn();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Unknown.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Deactivated.")) << ui.LogText();
}

// A package without pin rule is refused before any supply is switched, for
// every operation of the three records.
TEST_F(DnMemory, NoPinRuleRefusesBeforePower) {
    for (const char* name : {"AT28C256", "AT28C1024", "28F200BX-B"}) {
        SCOPED_TRACE(name);
        Use(name);
        CurDev.PinStyle = kPinInfoRows;
        trace->Clear();
        EXPECT_EQ(CurAlgoOps.Program(), -1);
        EXPECT_EQ(CurAlgoOps.Read(2), -1);
        EXPECT_EQ(CurAlgoOps.Erase(), -1);
        EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
        EXPECT_FALSE(AnySwitchClosed());
    }
}

}  // namespace
}  // namespace fennick::test
