// The new-die configuration devices driven pin by pin on the USB models,
// against the new-die chip model.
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

constexpr int kNcs = 24;

class NewDieUsb : public FamilyBench {
protected:
    void Use(const char* name, int model = 4) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        Range(0, CurDev.Size - 1);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    // Times nCS stays high for 100 us or more (a program pulse among them).
    int ProgramPulses() const {
        int n = 0;
        std::uint64_t rose = 0;
        int level = 1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != kNcs) continue;
            if (level == 0 && e.b == 1) rose = e.timeUs;
            if (level == 1 && e.b == 0 && e.timeUs - rose >= 100) ++n;
            level = e.b;
        }
        return n;
    }
};

// Blank check, program with the option bits in the last byte, verify and
// read back on two model kinds; a second blank check then fails.
TEST_F(NewDieUsb, ProgramVerifyReadAndTheOptionBits) {
    for (int model : {4, 9}) {
        SCOPED_TRACE(model);
        Use("EPC1441(NEW)", model);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size - 1; ++a)
            SetBufByte(a, a % 9 == 0 ? 0xFF : static_cast<std::uint8_t>(a * 5 + (a >> 8)));
        SetBufByte(CurDev.Size - 1, 0xF5);  // option bits 0101
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size - 1; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << "cell " << a;
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        const std::vector<std::uint8_t> image(Chip().begin(), Chip().begin() + CurDev.Size - 1);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < CurDev.Size - 1; ++a) ASSERT_EQ(GetBufByte(a), image[a]) << "read " << a;
        EXPECT_EQ(GetBufByte(CurDev.Size - 1), 0xF5);
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
    }
}

// Blank chunks cost no pulses; each other chunk is pulsed until the part
// verifies it (the model's cells take three pulses); a range that starts
// inside the part lands at its own addresses.
TEST_F(NewDieUsb, BlankChunksAreNotPulsed) {
    Use("EPC1(NEW)");
    Range(0x1001, 0x1010);
    for (std::uint32_t a = 0x1001; a <= 0x1010; ++a) SetBufByte(a, 0xFF);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const int blank = ProgramPulses();  // the long read phases of the identification and option bits
    SetBufByte(0x1006, 0x3C);  // chunk 0x1004
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ProgramPulses() - blank, 3);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], a == 0x1006 ? 0x3C : 0xFF) << "cell " << a;
}

// A part whose identification is not the family's text is refused with
// message 208 before any data; another package gets no pins.
TEST_F(NewDieUsb, WrongIdentificationAndPackageAreRefused) {
    Use("EPC1(NEW)");
    faults->emptySocket = true;
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    faults->emptySocket = false;

    Use("EPC1(NEW)");
    CurDev.PinStyle = 6;  // DIP24
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
}

}  // namespace
}  // namespace fennick::test
