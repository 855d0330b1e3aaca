// The JEDEC byte flash of the USB models on the simulated programmer: the
// record's operations end to end, the sector-protection routines against the
// chip model, and the refusals that leave the socket untouched.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/parallel/jedec_byte_flash.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "platform/file_io.h"

namespace fennick::test {
namespace {

class JedecByteFlash : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Use(const std::string& name, int model = 4) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
    }
    int Routine(const char* name) {
        for (auto& [n, fn] : JedecByteFlashOptionRoutines())
            if (std::string(n) == name) {
                ClearLinkFailure();
                EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
                InitOpState();
                const int r = fn();
                EXPECT_FALSE(board->AnySupplyOn()) << name << " left the socket powered" << PoweredPins();
                return r;
            }
        ADD_FAILURE() << "no routine " << name;
        return 0;
    }
};

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 37 + (a >> 8)) ^ 0x5A); }

TEST_F(JedecByteFlash, AutoReadAndSaveGiveBackTheInput) {
    Use("Am29F010B");
    std::fill(Chip().begin(), Chip().end(), 0x00);  // a used part: Auto erases it first
    for (std::uint32_t a = 0; a < 0x20000; ++a) SetBufByte(a, Pattern(a));
    SetBufByte(0x100, 0xFF);
    std::vector<std::uint8_t> input(0x20000);
    for (std::uint32_t a = 0; a < 0x20000; ++a) input[a] = GetBufByte(a);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_EQ(Chip(), input);
    for (std::uint32_t a = 0; a < 0x20000; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string file = dir.path() + "/read.bin";
    ASSERT_EQ(SaveBinFile(file, 0, 0x1FFFF), 1);
    const auto saved = ReadWholeFile(file, 1 << 20);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, input);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace fennick::test
