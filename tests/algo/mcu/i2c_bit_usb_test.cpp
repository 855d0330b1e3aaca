// Two-wire EEPROMs bit-banged on the USB models: one part of each device
// type, the page-select part and the 14-pin 24LC04.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

class I2cBitUsb : public FamilyBench {
protected:
    void Use(const char* name, int algo, int model = 4) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.Algo == algo && (e.Models & ModelBit(model))) dev = &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    // Start and stop conditions on the link: data falling or rising while
    // the clock is high.
    std::pair<int, int> Conditions(int data, int clock) const {
        int starts = 0, stops = 0, sda = 1, scl = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            const int level = e.b == 0 ? 0 : 1;  // released floats high
            if (e.a == clock) scl = level;
            if (e.a != data) continue;
            if (scl == 1 && sda == 1 && level == 0) ++starts;
            if (scl == 1 && sda == 0 && level == 1) ++stops;
            sda = level;
        }
        return {starts, stops};
    }
};

// Program, verify and read back a range of each part: the ranges of the
// 128 KB parts cross their 64 KB boundary, where the control byte changes.
TEST_F(I2cBitUsb, EachDeviceTypeRoundTrips) {
    const struct {
        const char* name;
        int algo;
        std::uint32_t first, last;
    } cases[] = {
        {"X24C01", 11, 0, 0x7F},        {"24LC16B", 11, 0, 0x7FF},        {"24LC256", 11, 0x7E00, 0x7FFF},
        {"AT24CM01", 11, 0xFF00, 0x100FF}, {"24LC1025", 11, 0xFF80, 0x1007F}, {"34AA04", 11, 0, 0x1FF},
        {"24LC04", 594, 0, 0x1FF},
        // Ranges that start inside the part: the first address gets its own
        // header, inside a block and inside a page-select page too.
        {"X24C01", 11, 0x11, 0x40},     {"24LC16B", 11, 0x135, 0x2F3},    {"24LC256", 11, 0x7E05, 0x7E44},
        {"24LC1025", 11, 0xFFF5, 0x10012}, {"34AA04", 11, 0xF3, 0x10C},    {"34AA04", 11, 0x105, 0x1F0},
        {"24LC04", 594, 0x0F9, 0x1F7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.name, c.algo);
        Range(c.first, c.last);
        for (std::uint32_t a = c.first; a <= c.last; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + (a >> 8)));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) {
            const std::uint8_t want = a >= c.first && a <= c.last ? GetBufByte(a) : 0xFF;
            ASSERT_EQ(Chip()[a], want) << "cell " << a;
        }
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = c.first; a <= c.last; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = c.first; a <= c.last; ++a) ASSERT_EQ(GetBufByte(a), Chip()[a]) << "read " << a;
    }
}

// The 24LC04 on its 14-pin package (data 26, clock 27): a read opens each
// 256-byte block with a random-read header (two starts) and ends it with an
// unacknowledged byte and a stop, then the read ends with a stop; a program
// writes 8-byte pages, each followed by the 5 ms write time.
TEST_F(I2cBitUsb, The24lc04FramesBlocksAndPages) {
    Use("24LC04", 594);
    Range(0, 0x1FF);
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Conditions(26, 27), (std::pair<int, int>{4, 3}));

    for (std::uint32_t a = 0; a < 0x200; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Conditions(26, 27), (std::pair<int, int>{64, 64}));
    int waits = 0;
    for (const auto& e : trace->Events()) waits += e.kind == sim::TraceKind::Delay && e.a == 5000;
    EXPECT_EQ(waits, 64);
}

// A device type outside the table is refused before any supply.
TEST_F(I2cBitUsb, AnUnknownDeviceTypeIsRefusedUnpowered) {
    for (auto& e : DeviceList)
        if (e.Name == "24LC16B") const_cast<DeviceEntry&>(e).SubAlgo = 5;
    Use("24LC16B", 11);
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
