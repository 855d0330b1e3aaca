#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

class Eeprom16BitUsb : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == "AT28C1024" && e.Algo == 5 && e.DownNo == 47) dev = &e;
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 5)) << ui.LogText();
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0x7FF;
        for (std::uint32_t i = 0; i < 0x1000; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    std::uint16_t ChipWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(Chip()[2 * a] | Chip()[2 * a + 1] << 8);
    }
    std::uint16_t BufWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(Buffer8[2 * a] | Buffer8[2 * a + 1] << 8);
    }
};

TEST_F(Eeprom16BitUsb, EraseProgramVerifyAndReadBack) {
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x7FF; ++a) ASSERT_EQ(ChipWord(a), BufWord(a)) << "word " << a;
    const std::vector<std::uint8_t> image(Buffer8, Buffer8 + 0x1000);
    for (std::uint32_t i = 0; i < 0x1000; ++i) Buffer8[i] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 0x1000; ++i) ASSERT_EQ(Buffer8[i], image[i]) << "read back " << i;
    // The page is polled at its last word; the verify finds the stuck bit.
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x80;
    Buffer8[2 * 0x123] = 0x00;
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000123h")) << ui.LogText();
}

// Enable (1) in the Data Protection Mode dialog leaves the part protected:
// a later write without the prefix is ignored. Disable (0) leaves it open.
TEST_F(Eeprom16BitUsb, EnableLeavesThePartProtectedAndDisableOpen) {
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        DataProtectMode = mode;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < 128; ++a) ASSERT_EQ(ChipWord(a), BufWord(a)) << "first page kept " << a;
        // A bare write to word 0 after the program.
        CurDev.DevFlags = 0;
        Buffer8[0] ^= 0x0F;
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        ChipEnd = BufEnd = 0;
        Run(kCmdProgram);
        EXPECT_EQ(ChipWord(0) == BufWord(0), mode == 0);
        Buffer8[0] ^= 0x0F;
        CurDev.DevFlags = 0x40;
        ChipEnd = BufEnd = 0x7FF;
        svVfyAfterPgm.Set(1);
    }
}

// WE pulses of one 128-word page: the protection-off sequence (six cycles
// and the first page rewritten) always comes first when the part has data
// protection, the protection-on one (three cycles and the page) after it
// only for Enable, also when the program fails.
TEST_F(Eeprom16BitUsb, TheProtectionSequencesRunOnlyWhereTheyBelong) {
    const struct {
        std::uint32_t flags;
        int mode, pulses;
        bool neverReady = false;
    } cases[] = {{0, 1, 128},
                 {0x40, 0, 6 + 128 + 128},
                 {0x40, 1, 6 + 128 + 128 + 3 + 128},
                 {0x40, 1, 6 + 128 + 128 + 3 + 128, true}};
    ChipEnd = BufEnd = 127;
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pulses);
        CurDev.DevFlags = c.flags;
        DataProtectMode = c.mode;
        faults->chipNeverReady = c.neverReady;
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), c.neverReady ? -1 : 1) << ui.LogText();
        faults->chipNeverReady = false;
        int n = 0, last = -1, before = -1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != 43) continue;
            n += e.b == 1 && last == 0 && before == 1;
            before = last;
            last = e.b;
        }
        EXPECT_EQ(n, c.pulses);
    }
}

TEST_F(Eeprom16BitUsb, AnUnlistedPackageIsRefusedBeforeAnySupply) {
    CurDev.PinStyle = 6;  // 24 pins
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for 16-bit EEPROM")) << ui.LogText();
    for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1);
}

}  // namespace
}  // namespace fennick::test
