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

}  // namespace
}  // namespace fennick::test
