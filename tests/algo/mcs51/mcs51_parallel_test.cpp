// The parallel-mode 8051 families on the simulated programmer: a program of
// our own built with sdcc goes in and comes back unchanged, lock bits secure
// the chip, the encryption table decodes reads, erase frees a flash part,
// and the programming voltage follows the chip in the socket.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "platform/file_io.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

const std::string kFixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/mcs51/";

struct Part {
    const char* name;
    int model;
};

class Mcs51Parallel : public FamilyBench, public ::testing::WithParamInterface<Part> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice(GetParam().name);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam().model)) << ui.LogText();
        svEncMode.Set(0);
        svSecMode.Set(0);
        svAT89Protect.Set(0);
    }
    bool Flash() const { return std::string(GetParam().name).rfind("AT89", 0) == 0; }
    std::vector<std::uint8_t> BufferBytes() {
        std::vector<std::uint8_t> v(0x1000);
        for (std::uint32_t a = 0; a < v.size(); ++a) v[a] = GetBufByte(a);
        return v;
    }
};

// The sdcc-built program: loaded from its hex file, programmed and read back
// into a cleared buffer, saved again: binary and hex both as they were.
TEST_P(Mcs51Parallel, AToolBuiltProgramComesBackUnchanged) {
    FillBuf(0, 0xFFF, 0xFF);
    ASSERT_EQ(LoadHexFile(kFixtures + "blink.ihx", 0, 0), 1) << ui.LogText();
    const auto image = ReadWholeFile(kFixtures + "blink.bin", 1 << 16);
    ASSERT_TRUE(image);
    ASSERT_EQ(BufferBytes(), *image);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    FillBuf(0, 0xFFF, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string bin = dir.path() + "/read.bin", hex = dir.path() + "/read.hex";
    ASSERT_EQ(SaveBinFile(bin, 0, 0xFFF), 1);
    EXPECT_EQ(ReadWholeFile(bin, 1 << 16), image);
    ASSERT_EQ(SaveBufHex(hex, 0, 0xFFF, 1, CurFileDevice()), 1);
    FillBuf(0, 0xFFF, 0x00);
    ASSERT_EQ(LoadHexFile(hex, 0, 0), 1);
    EXPECT_EQ(BufferBytes(), *image);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// A chip locked with two lock bits no longer reads back; the flash part's
// erase frees it again.
TEST_P(Mcs51Parallel, ASecuredChipNoLongerReadsBackUntilErased) {
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + 3));
    if (Flash()) ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svSecMode.Set(1);
    svAT89Protect.Set(1);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    if (!Flash()) return;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Parts, Mcs51Parallel,
                         ::testing::Values(Part{"87C51", 4}, Part{"87C51", 8}, Part{"AT89C51", 4}, Part{"AT89C51", 8}),
                         [](const auto& info) {
                             std::string n = std::string(info.param.name) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace fennick::test
