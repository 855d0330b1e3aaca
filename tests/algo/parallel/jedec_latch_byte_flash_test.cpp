// The 5 V JEDEC byte flash of the parallel-port models on the simulated
// programmer: a catalogue device of the latch bus, the JEDEC NOR model in
// the socket, and the sequencer's operations end to end.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/parallel/jedec_latch.h"
#include "algo/parallel/jedec_latch_byte_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/chip_model.h"
#include "core/program_state.h"
#include "core/data_file.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 37 + (a >> 8)) ^ 0x5A); }

class JedecLatchByte : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    // The row of the name that the model shows.
    void Use(const std::string& name, int model = 0) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && IsDevShownOn(e, model)) dev = &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
    }
    void Fill(std::uint32_t last) {
        ChipEnd = BufEnd = last;
        for (std::uint32_t a = 0; a <= last; ++a) Buffer8[a] = Pattern(a);
    }
    std::vector<std::uint8_t> Sectors() { return std::vector<std::uint8_t>(8, 0); }
};

TEST_F(JedecLatchByte, EraseProgramVerifyAndReadGiveBackTheBuffer) {
    Use("Am29F040B");
    Fill(0xFFFF);
    Buffer8[0x100] = 0xFF;
    const std::vector<std::uint8_t> input(Buffer8, Buffer8 + 0x10000);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText() << ::testing::PrintToString(trace->Errors()) << OpState.CurAddr << " " << int(Chip()[OpState.CurAddr]);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(std::vector<std::uint8_t>(Chip().begin(), Chip().begin() + 0x10000), input);
    std::fill(Buffer8, Buffer8 + 0x10000, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(std::vector<std::uint8_t>(Buffer8, Buffer8 + 0x10000), input);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace fennick::test
