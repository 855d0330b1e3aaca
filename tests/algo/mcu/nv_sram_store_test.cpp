#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

constexpr std::array<int, 15> kAddrPins = {20, 19, 18, 17, 9, 7, 6, 5, 43, 42, 31, 40, 4, 44, 3};
constexpr int kOe = 32, kWe = 45;

class NvSramStoreBench : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("CY14B256LA");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        Whole();
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
    }
    void Whole() {
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = CurDev.Size - 1;
    }
    void Pattern() {
        for (std::uint32_t i = 0; i < CurDev.Size; ++i) Buffer8[i] = static_cast<std::uint8_t>((i * 29 + 0x3C) ^ (i >> 8));
    }
    // The address on the bus at each low pulse of the pin (high, low, high
    // again), in order.
    std::vector<std::uint32_t> AddressesAtPulse(int pin) const {
        std::map<int, int> level;
        std::vector<std::uint32_t> out;
        bool low = false;
        std::uint32_t pending = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            const int was = level.count(e.a) ? level[e.a] : -1;
            level[e.a] = e.b;
            if (e.a != pin) continue;
            if (e.b == 1 && low) out.push_back(pending);
            low = false;
            if (e.b != 0 || was != 1) continue;
            std::uint32_t a = 0;
            for (std::size_t i = 0; i < kAddrPins.size(); ++i)
                if (level.count(kAddrPins[i]) && level[kAddrPins[i]] == 1) a |= 1u << i;
            pending = a;
            low = true;
        }
        return out;
    }
};

// Program writes the SRAM and stores it; a read recalls the cells and gives
// them back, and verify passes.
TEST_F(NvSramStoreBench, ProgramStoresAndReadRecalls) {
    Pattern();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << "cell " << a;
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    const std::vector<std::uint8_t> image(Buffer8, Buffer8 + CurDev.Size);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Buffer8[a], image[a]) << "read back " << a;
}

// The read cycles of each operation: a read sends the RECALL sequence before
// its first cell; a program writes its cells and then sends the STORE
// sequence.
TEST_F(NvSramStoreBench, TheSoftwareSequencesFrameEachOperation) {
    ChipStart = BufStart = 0x1234;
    ChipEnd = BufEnd = 0x1236;
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(AddressesAtPulse(kOe),
              (std::vector<std::uint32_t>{0x0E38, 0x31C7, 0x03E0, 0x3C1F, 0x303F, 0x0C63, 0x1234, 0x1235, 0x1236}));
    EXPECT_TRUE(AddressesAtPulse(kWe).empty());

    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(AddressesAtPulse(kWe), (std::vector<std::uint32_t>{0x1234, 0x1235, 0x1236}));
    EXPECT_EQ(AddressesAtPulse(kOe), (std::vector<std::uint32_t>{0x0E38, 0x31C7, 0x03E0, 0x3C1F, 0x303F, 0x0FC0}));
}

// A confirmed abort ends the loop with 3, and what was written before it is
// still stored into the cells; the rest keeps what the cells held.
TEST_F(NvSramStoreBench, AnAbortedProgramStillStoresWhatWasWritten) {
    for (std::uint32_t i = 0; i < CurDev.Size; ++i) Buffer8[i] = 0x00;
    EscOnProgress esc(49);  // ESC half way
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    const auto& a = Chip();
    EXPECT_EQ(a[0], 0x00) << "the first cells were stored";
    EXPECT_EQ(a[CurDev.Size - 1], 0xFF) << "the last cell was never written";
}

// A bit that stays 1 fails the verify at its address.
TEST_F(NvSramStoreBench, AStuckBitFailsTheVerifyAtItsAddress) {
    for (std::uint32_t i = 0; i < CurDev.Size; ++i) Buffer8[i] = 0x00;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    faults->stuckBitAddr = 0x4321;
    faults->stuckBitMask = 0x10;
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x4321u);
    faults->stuckBitMask = 0;
}

// An adapter without a wiring is refused before anything is switched on.
TEST_F(NvSramStoreBench, AnotherAdapterIsRefusedUnpowered) {
    CurDev.AdtNo = 7;
    for (int command : {kCmdRead, kCmdProgram}) {
        trace->Clear();
        EXPECT_EQ(Run(command), -1) << command;
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
    }
}

}  // namespace
}  // namespace fennick::test
