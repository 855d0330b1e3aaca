#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

class StoreRam : public FamilyBench {
protected:
    void UseDevice(const char* name, int model) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        svBlankBeforePgm.Set(0);
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = CurDev.Size - 1;
    }
    static std::uint8_t Pattern(std::uint32_t i) {
        return static_cast<std::uint8_t>((i * 29 + (i >> 8) + 0x3C) & 0xFF);
    }
    void FillBuffer() {
        for (std::uint32_t i = 0; i < CurDev.Size; ++i) SetBufByte(i, Pattern(i));
    }
    bool AnySupplyEvent() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    std::string Where(std::uint32_t at) const {
        char where[32];
        std::snprintf(where, sizeof where, "Chip addr:%07Xh", static_cast<unsigned>(at));
        return where;
    }
};

// The store puts what was written into the non-volatile array; a read
// recalls it first.
TEST_F(StoreRam, TheNonVolatileSramStoresWhatWasWrittenAndRecallsIt) {
    for (const char* name : {"STK10C48", "STK12C68", "NVSRAM371-SOFTSTORE", "NVSRAM371-SOIC28", "NVSRAM371-PLCC32",
                             "NVSRAM371-TSOP32"})
        for (int model : {0, 4}) {
            UseDevice(name, model);
            FillBuffer();
            ASSERT_EQ(Run(kCmdProgram), 1) << name << ui.LogText();
            for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << name << " " << a;
            for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0);
            ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
            for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(GetBufByte(a), Pattern(a)) << name << " " << a;
            const std::uint32_t at = 0x123;
            SetBufByte(at, static_cast<std::uint8_t>(Pattern(at) & ~0x10));
            faults->stuckBitAddr = at;
            faults->stuckBitMask = 0x10;
            EXPECT_EQ(Run(kCmdProgram), -1) << name;
            EXPECT_TRUE(ui.LogHas(Where(at))) << ui.LogText();
        }
}

// The 4-bit parts without OE# store by their STORE pin and read after a
// pulse on RECALL; only the low nibble of each buffer byte is theirs.
TEST_F(StoreRam, TheFourBitRamsStoreAndRecallByTheirPins) {
    for (const char* name : {"X2210", "X2212"})
        for (int model : {0, 4}) {
            SCOPED_TRACE(std::string(name) + " model " + std::to_string(model));
            UseDevice(name, model);
            for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, Pattern(a) & 0x0F);
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Pattern(a) & 0x0F) << a;
            for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0);
            ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
            for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(GetBufByte(a), Pattern(a) & 0x0F) << a;
            const std::uint32_t at = 0x23;
            SetBufByte(at, static_cast<std::uint8_t>(Pattern(at) & 0x0B));
            faults->stuckBitAddr = at;
            faults->stuckBitMask = 0x04;
            EXPECT_EQ(Run(kCmdProgram), -1);
            EXPECT_TRUE(ui.LogHas(Where(at))) << ui.LogText();
            faults->stuckBitMask = 0;
        }
}

// Every byte is written; verify passes over the clock registers and the
// century byte, a read stores them as the clock shows them.
TEST_F(StoreRam, TheBusClockVerifiesItsRamAndReadsItsRegisters) {
    for (const char* name : {"DS12887", "RTC428-PLCC28", "RTC428-DIP32"})
    for (int model : {0, 4}) {
        SCOPED_TRACE(name);
        UseDevice(name, model);
        FillBuffer();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 14; a < 0x80; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << a;
        EXPECT_NE(Chip()[3], Pattern(3)) << "a clock register keeps no byte";
        for (std::uint32_t a = 0; a < 0x80; ++a) SetBufByte(a, 0x11);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(GetBufByte(3), 0x00) << "a register as the clock shows it";
        EXPECT_EQ(GetBufByte(0x40), Pattern(0x40));
        Chip()[0x41] ^= 0x01;
        FillBuffer();
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_TRUE(ui.LogHas(Where(0x41))) << ui.LogText();
    }
}

TEST_F(StoreRam, TheReadOnlyPartsReadTheirArray) {
    for (const char* name : {"ROM-128K-28", "ROM-512K-32"})
        for (int model : {0, 4, 8}) {
            UseDevice(name, model);
            ChipEnd = BufEnd = 0x2FFF;  // past the first 64 K page and back down
            ChipStart = BufStart = 0x0F00;
            for (std::uint32_t a = 0; a < Chip().size(); ++a) Chip()[a] = Pattern(a);
            ASSERT_EQ(Run(kCmdRead), 1) << name << ui.LogText();
            for (std::uint32_t a = 0x0F00; a <= 0x2FFF; ++a) ASSERT_EQ(GetBufByte(a), Pattern(a)) << name << " " << a;
            ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
            faults->stuckBitAddr = 0x1F00;
            faults->stuckBitMask = static_cast<std::uint8_t>(~Pattern(0x1F00) & 0x80 ? 0x80 : 0x01);
            if (Pattern(0x1F00) & faults->stuckBitMask) faults->stuckBitMask = 0x02;
            EXPECT_EQ(Run(kCmdVerify), -1);
            EXPECT_TRUE(ui.LogHas(Where(0x1F00))) << ui.LogText();
        }
}

TEST_F(StoreRam, AnUnlistedVariantOrPackageIsRefusedBeforeAnySupply) {
    struct Refusal {
        const char* device;
        int subAlgo;
        int pinStyle;  // 0: the row's own
        int cmd;
        const char* logged;
    };
    for (const Refusal& r : {Refusal{"STK10C48", 5, 0, kCmdProgram, "No pin assignment for non-volatile SRAM"},
                             Refusal{"DS12887", 0, 93, kCmdRead, "No pin assignment for clock RAM"},
                             Refusal{"ROM-128K-28", 0, 6, kCmdRead, "Wrong setting!"}}) {
        UseDevice(r.device, 0);
        SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
        if (r.pinStyle) CurDev.PinStyle = r.pinStyle;
        trace->Clear();
        EXPECT_EQ(Run(r.cmd), -1) << r.device;
        EXPECT_TRUE(ui.LogHas(r.logged)) << ui.LogText();
        EXPECT_FALSE(AnySupplyEvent()) << r.device;
    }
}

}  // namespace
}  // namespace fennick::test
