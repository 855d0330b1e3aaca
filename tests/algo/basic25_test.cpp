// The small 25-series families on simulated programmers.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "sim/chips/spi_nor.h"

namespace fennick::test {
namespace {

class Basic25 : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Use(const std::string& name, int model = 8) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
    }
    sim::SpiNorFlash& Flash() { return dynamic_cast<sim::SpiNorFlash&>(*board->Sock().chip); }
    std::string Trace() const {
        std::string s;
        for (const auto& l : ui.trace) s += l + "\n";
        return s;
    }
};

TEST_F(Basic25, Debug) {
    Use("SST26VF040A(QUAD I/O)");
    ChipStart = 0; ChipEnd = 0x1FFF; BufStart = 0; BufEnd = 0x1FFF;
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 37 + 5));
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::fprintf(stderr, "conf %d chip[f00]=%02x [eff]=%02x\n", Flash().Confusions(), Chip()[0xF00], Chip()[0xEFF]);
    std::fprintf(stderr, "%s", Trace().substr(0, 3000).c_str());
}

}  // namespace
}  // namespace fennick::test
