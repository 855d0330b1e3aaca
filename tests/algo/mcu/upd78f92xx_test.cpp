// The uPD78F92xx record against its one-wire flash-firmware model: command
// frames and status bytes on the data line, the chip's own erase, blank
// check, programming with internal verify and checksum verify, the
// security byte from the option values, and what the chip cannot do.
#include "algo/mcu/upd78f92xx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "hw/hw_func.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

class Upd78f92xx : public NamedPartBench {
protected:
    void SetUp() override {
        NamedPartBench::SetUp();
        svVfyAfterPgm.Set(0);
        svBlankBeforePgm.Set(0);
        svIdCheck.Set(0);
        Protect(0, 0, 0);
    }
    void Pick(const char* name) {
        Use(name);
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = CurDev.Size - 1;
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 29 + (a >> 8)));
    }
    static void Protect(int write, int chip, int block) {
        svUpd78F92xxWrProt.Set(static_cast<std::uint8_t>(write));
        svUpd78F92xxChipEraProt.Set(static_cast<std::uint8_t>(chip));
        svUpd78F92xxBlkEraProt.Set(static_cast<std::uint8_t>(block));
    }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    // The bytes the host drove on the data line (socket pin 18), decoded
    // from the pin's levels in the trace: 9 us a bit, least significant
    // first, the parity bit checked.
    std::vector<int> HostBytes() const {
        // Only while reset (socket pin 19) is high: the mode pulses before
        // it and the power-down after it are no bytes.
        std::vector<std::pair<std::uint64_t, int>> edges;
        int reset = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == 19) reset = e.b == 1;
            if (e.a == 18 && reset) edges.push_back({e.timeUs, e.b == 0 ? 0 : 1});
        }
        auto levelAt = [&](std::uint64_t t) {
            int v = 1;
            for (const auto& [at, l] : edges) {
                if (at > t) break;
                v = l;
            }
            return v;
        };
        std::vector<int> out;
        std::uint64_t busyUntil = 0;
        int last = 1;
        for (const auto& [t, l] : edges) {
            if (l == 0 && last == 1 && t >= busyUntil) {
                int b = 0, ones = 0;
                for (int i = 0; i < 9; ++i) {
                    const int bit = levelAt(t + 9 * static_cast<std::uint64_t>(i + 1) + 4);
                    ones += bit;
                    if (i < 8) b |= bit << i;
                }
                out.push_back(ones % 2 == 0 ? b : -1);
                busyUntil = t + 99;
            }
            last = l;
        }
        return out;
    }
};

TEST(Upd78f92xxSum, TheChecksumOfAbc) {
    const std::uint8_t abc[] = {0x61, 0x62, 0x63};
    EXPECT_EQ(Upd78f92xxChecksum(std::span(abc).first(1)), 0x0061);
    EXPECT_EQ(Upd78f92xxChecksum(std::span(abc).first(2)), 0x1B52);
    EXPECT_EQ(Upd78f92xxChecksum(abc), 0x0DCA);
}

TEST_P(Upd78f92xx, TheSecurityByteFollowsTheOptions) {
    struct Case {
        int write, chip, block;
        std::uint8_t byte;
    };
    for (const Case c : {Case{0, 0, 0, 0xFF}, Case{0, 0, 1, 0xFC}, Case{0, 1, 0, 0xF3}, Case{1, 0, 0, 0xCF},
                         Case{1, 1, 1, 0xC0}}) {
        Protect(c.write, c.chip, c.block);
        EXPECT_EQ(Upd78f92xxSecurityByte(), c.byte) << c.write << c.chip << c.block;
    }
}

TEST_P(Upd78f92xx, EraseBlankProgramAndVerifyByChecksum) {
    for (const char* name : {"UPD78F9232", "UPD78F9234"}) {
        SCOPED_TRACE(name);
        Pick(name);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed chip is not blank";
        SetBufByte(0x123, static_cast<std::uint8_t>(GetBufByte(0x123) ^ 1));
        EXPECT_EQ(Run(kCmdVerify), -1) << "the checksum differs";
        EXPECT_TRUE(trace->Errors().empty()) << ::testing::PrintToString(trace->Errors());
    }
}

// Read, compare and the check after security cannot be done: nothing
// reaches the buffer, and the chip is powered and let go.
TEST_P(Upd78f92xx, ReadAndCompareAreNotAvailable) {
    Pick("UPD78F9232");
    std::vector<std::uint8_t> before(CurDev.Size);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) before[a] = GetBufByte(a);
    InitOpState();
    for (int type : {2, 4, 6}) {
        EXPECT_EQ(RdUPD78F92xxY2(type), 0) << type;
        EXPECT_FALSE(board->AnySupplyOn());
    }
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(GetBufByte(a), before[a]) << a;
}

// The frames of Erase and Security as the host sent them.
TEST_P(Upd78f92xx, EraseAndSecuritySendTheirFrames) {
    Pick("UPD78F9234");
    InitOpState();
    trace->Clear();
    ASSERT_EQ(EraUPD78F92xxY2(), 1) << ui.LogText();
    EXPECT_EQ(HostBytes(), (std::vector<int>{0x20, 0x3F, 0x00, 0xFF, 0x30, 0x3F, 0x00, 0xFF, 0x32, 0x80, 0x00, 0xFF}));
    Protect(0, 0, 1);
    trace->Clear();
    ASSERT_EQ(SecUPD78F92xxY2(), 1) << ui.LogText();
    EXPECT_EQ(HostBytes(), (std::vector<int>{0x40, 0x80, 0x00, 0x00, 0xFC, 0x19, 0x80, 0x00, 0x00}));
    // Programming a block: its frame, the 256 bytes, the internal verify.
    ChipEnd = BufEnd = 0xFF;
    trace->Clear();
    ASSERT_EQ(PgmUPD78F92xxY2(), 1) << ui.LogText();
    const auto bytes = HostBytes();
    ASSERT_EQ(bytes.size(), 4u + 256u + 4u);
    EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.begin() + 4), (std::vector<int>{0x40, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(bytes[4 + 0x42], static_cast<int>(GetBufByte(0x42)));
    EXPECT_EQ(std::vector<int>(bytes.end() - 4, bytes.end()), (std::vector<int>{0x19, 0x00, 0x00, 0xFF}));
}

TEST_P(Upd78f92xx, NothingToProtectLeavesTheChipAlone) {
    Pick("UPD78F9232");
    trace->Clear();
    EXPECT_EQ(SecUPD78F92xxY2(), 1);
    EXPECT_FALSE(AnySupplySwitched());
}

// Write protection refuses the programming until a chip erase frees the
// part; chip erasure protection refuses the erase itself.
TEST_P(Upd78f92xx, ProtectionsRefuseUntilTheErase) {
    Pick("UPD78F9232");
    ASSERT_EQ(Run(kCmdErase), 1);
    Protect(1, 0, 0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    Protect(0, 1, 0);
    ASSERT_EQ(Run(kCmdSecurity), 1);
    EXPECT_EQ(Run(kCmdErase), -1) << "chip erasure is protected";
    EXPECT_EQ(Run(kCmdVerify), 1) << "the flash kept its data";
}

TEST_P(Upd78f92xx, AStuckBitFailsTheInternalVerify) {
    Pick("UPD78F9232");
    ASSERT_EQ(Run(kCmdErase), 1);
    faults->stuckBitAddr = 0x345;
    faults->stuckBitMask = 0x10;
    SetBufByte(0x345, 0x00);
    EXPECT_EQ(Run(kCmdProgram), -1);
    // The chip names no cell: the failing block is the one sent last.
    ASSERT_FALSE(ui.trace.empty());
    EXPECT_TRUE(std::find(ui.trace.begin(), ui.trace.end(), "MRG11 error Internal verify error!") != ui.trace.end());
    EXPECT_TRUE(std::find(ui.trace.begin(), ui.trace.end(), "PgmPageLoop() Addr:300") != ui.trace.end());
}

TEST_P(Upd78f92xx, AUserBreakStopsTheProgramming) {
    Pick("UPD78F9232");
    ASSERT_EQ(Run(kCmdErase), 1);
    EscOnTrace esc("PgmPageLoop() Internal Verify");
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_EQ(Chip()[0x1FFF], 0xFF) << "the last block was never sent";
}

TEST_P(Upd78f92xx, ASilentChipFails) {
    Pick("UPD78F9232");
    faults->emptySocket = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_EQ(Run(kCmdVerify), -1);
}

TEST_P(Upd78f92xx, WrongSettingsAreRefusedBeforeAnySupply) {
    Pick("UPD78F9232");
    Protect(1, 1, 1);
    CurDev.PinStyle = kPinInfoRows;
    trace->Clear();
    for (auto op : {PgmUPD78F92xxY2, EraUPD78F92xxY2, SecUPD78F92xxY2}) EXPECT_EQ(op(), -1);
    EXPECT_EQ(RdUPD78F92xxY2(0), -1);
    EXPECT_EQ(RdUPD78F92xxY2(3), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    EXPECT_FALSE(AnySupplySwitched());
    // A range that starts inside a block would be written to the wrong cells.
    CurDev.PinStyle = 842;
    ChipStart = 0x180;
    EXPECT_EQ(PgmUPD78F92xxY2(), -1);
    EXPECT_FALSE(AnySupplySwitched());
}

INSTANTIATE_TEST_SUITE_P(Models, Upd78f92xx, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
