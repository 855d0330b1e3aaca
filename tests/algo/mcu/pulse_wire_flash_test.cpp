// The pulse-width single-wire record against its test parts: the link's
// bytes decoded from the pulse generator's widths, the page walk with its
// page-register values, the flash round trip through the sequencer, the
// lock and the mass erase that frees it.
#include "algo/mcu/pulse_wire_flash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

// One command of the link as the pulse widths carried it.
struct LinkFrame {
    bool write;
    int address;
    int value;  // the written byte; -1 for a read
};

class PulseWireFlash : public NamedPartBench {
protected:
    void SetUp() override {
        NamedPartBench::SetUp();
        svVfyAfterPgm.Set(0);
        svBlankBeforePgm.Set(0);
        svIdCheck.Set(0);
    }
    void Pick(const char* name) {
        Use(name);
        // Direct calls find the device's logic configuration in place.
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = CurDev.Size - 1;
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 13 + 7));
    }
    std::uint32_t FlashEnd() const { return kPulseWireAreas[SubAlgo].EndAddr | 0x3F; }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    // The host's frames, decoded from the widths written to register 9:
    // 50 a 1, 130 a 0, 160 one receive slot.
    std::vector<LinkFrame> Frames() const {
        std::vector<int> bytes;
        int bits = 0, n = 0, slots = 0;
        std::vector<LinkFrame> out;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Write || e.a != 9) continue;
            if (e.b == 160) {
                ++slots;
                continue;
            }
            if (e.b != 50 && e.b != 130) continue;
            bits = (bits << 1) | (e.b == 50 ? 1 : 0);
            if (++n < 8) continue;
            bytes.push_back(bits & 0xFF);
            bits = n = 0;
            if (bytes[0] == 0xC0 && bytes.size() == 4) {
                out.push_back({true, bytes[1] << 8 | bytes[2], bytes[3]});
                bytes.clear();
            } else if (bytes[0] == 0xE0 && bytes.size() == 3) {
                out.push_back({false, bytes[1] << 8 | bytes[2], -1});
                bytes.clear();
            }
        }
        EXPECT_EQ(slots % 8, 0);
        return out;
    }
};

TEST_P(PulseWireFlash, ReadsTheIdentifierFromItsTwoRegisters) {
    Pick("WIRE-FLASH-2K");
    InitOpState();
    trace->KeepRegisterAccess(true);
    ASSERT_EQ(RdId_505(), 1);
    EXPECT_EQ(IdRd, 0x08);
    EXPECT_EQ(IdRd2, 0x12);
    const auto f = Frames();
    // The link set-up, the status read, then the two identifier bytes.
    ASSERT_EQ(f.size(), 7u);
    const LinkFrame want[] = {{true, 0x001F, 0xE0}, {true, 0x0211, 0}, {true, 0x0200, 0x80}, {true, 0x0201, 2},
                              {false, 0x0210, -1},  {false, 0x0206, -1}, {false, 0x0207, -1}};
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(f[i].write, want[i].write) << i;
        EXPECT_EQ(f[i].address, want[i].address) << i;
        EXPECT_EQ(f[i].value, want[i].value) << i;
    }
    EXPECT_TRUE(trace->Errors().empty()) << ::testing::PrintToString(trace->Errors());
}

// Each page: PGM, the page register, HVEN, 64 bytes, PGM off, idle; the
// page register counts from E0h; 16 pages on the 1 KB part, 32 on the 2 KB.
TEST_P(PulseWireFlash, ProgramWalksThePagesWithTheirRegisterSteps) {
    for (const auto& [name, pages] : {std::pair{"WIRE-FLASH-1K", 16}, std::pair{"WIRE-FLASH-2K", 32}}) {
        SCOPED_TRACE(name);
        Pick(name);
        InitOpState();
        trace->KeepRegisterAccess(true);
        ASSERT_EQ(Pgm_505(), 1);
        auto f = Frames();
        f.erase(f.begin(), f.begin() + 5);  // the link set-up
        ASSERT_EQ(f.size(), static_cast<std::size_t>(pages) * (64 + 5));
        for (int p = 0; p < pages; ++p) {
            const LinkFrame* g = &f[static_cast<std::size_t>(p) * 69];
            EXPECT_EQ(g[0].address, 0x0211);
            EXPECT_EQ(g[0].value, 1);
            EXPECT_EQ(g[1].address, 0x001F);
            EXPECT_EQ(g[1].value, 0xE0 + p);
            EXPECT_EQ(g[2].value, 9);
            EXPECT_EQ(g[3].address, 0x3800 + 64 * p);
            EXPECT_EQ(g[3].value, static_cast<int>(GetBufByte(0x3800 + 64 * static_cast<std::uint32_t>(p))));
            EXPECT_EQ(g[66].address, 0x3800 + 64 * p + 63);
            EXPECT_EQ(g[67].value, 8);
            EXPECT_EQ(g[68].value, 0);
        }
    }
}

TEST_P(PulseWireFlash, EraseBlankProgramVerifyAndReadBack) {
    for (const char* name : {"WIRE-FLASH-1K", "WIRE-FLASH-2K"}) {
        SCOPED_TRACE(name);
        Pick(name);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = 0x3800; a <= FlashEnd(); ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0x3800; a <= FlashEnd(); ++a) ASSERT_EQ(GetBufByte(a), Chip()[a]) << a;
        // Below the flash the buffer is left alone.
        EXPECT_EQ(GetBufByte(0x37FF), 0);
        EXPECT_TRUE(trace->Errors().empty()) << ::testing::PrintToString(trace->Errors());
    }
}

TEST_P(PulseWireFlash, AStuckBitFailsTheVerifyAtItsAddress) {
    Pick("WIRE-FLASH-2K");
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1);
    faults->stuckBitAddr = 0x3A45;
    faults->stuckBitMask = 0x10;
    SetBufByte(0x3A45, 0x00);
    Chip()[0x3A45] = 0x00;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("003A45h")) << ui.LogText();
}

// Security writes 00h to the lock byte: the part reports itself secured and
// reads 00h; the erase frees it.
TEST_P(PulseWireFlash, SecurityLocksUntilTheErase) {
    Pick("WIRE-FLASH-2K");
    SetBufByte(0x3FFC, 0xFF);
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x3FFC], 0x00);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x3FFC], 0xFF);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_P(PulseWireFlash, AnEmptySocketFailsTheReadsAndIdentifiesAsNothing) {
    Pick("WIRE-FLASH-2K");
    faults->emptySocket = true;
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    InitOpState();
    ASSERT_EQ(RdId_505(), 1);
    EXPECT_NE(IdRd2, 0x12);
}

TEST_P(PulseWireFlash, AnUnlistedPackageOrSubAlgorithmIsRefusedBeforeAnySupply) {
    Pick("WIRE-FLASH-2K");
    for (int bad = 0; bad < 2; ++bad) {
        if (bad == 0) CurDev.PinStyle = kPinInfoRows;
        else {
            CurDev.PinStyle = 841;
            SubAlgo = 2;
        }
        trace->Clear();
        ui.log.clear();
        for (auto op : {RdId_505, Pgm_505, Era_505, Sec_505}) EXPECT_EQ(op(), -1);
        EXPECT_EQ(Rd_505(2), -1);
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        EXPECT_FALSE(AnySupplySwitched());
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PulseWireFlash, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
