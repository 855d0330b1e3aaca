// MC9S08GT parts on the simulated USB programmers: background debug bits
// toggled on BKGD, the RAM routine's 16-byte block port, the registers and
// vectors through debug commands, security and the unsecuring mass erase.
#include "algo/mcu/hcs08_gt.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "engine/operations.h"
#include "hw/data_items.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

class Hcs08Gt : public NamedPartBench {
protected:
    void Fill(std::uint32_t start) {
        SetBufPage(0);
        std::fill(Buffer8, Buffer8 + 0x10000, 0xFF);
        for (std::uint32_t a = start; a < 0x10000; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 29 + (a >> 9));
        for (std::uint32_t a = 0xFFB8; a <= 0xFFBF; ++a) Buffer8[a] = 0xFF;
    }
};

TEST_P(Hcs08Gt, ProgramReadAndTheSkippedBytes) {
    Use("MC9S08GT16ACFB");
    const std::uint8_t trim = Chip()[0xFFBE];
    Fill(0xC000);
    for (int command : {kCmdErase, kCmdBlankCheck, kCmdProgram, kCmdVerify})
        ASSERT_EQ(Run(command), 1) << command << ui.LogText();
    EXPECT_TRUE(std::equal(Buffer8 + 0xC000, Buffer8 + 0xFFB8, Chip().begin() + 0xC000));
    // Erase kept the factory trim and left NVOPT unsecured; Program touched
    // neither.
    EXPECT_EQ(Chip()[0xFFBE], trim);
    EXPECT_EQ(Chip()[0xFFBF], 0xC2);

    std::fill(Buffer8 + 0xC000, Buffer8 + 0x10000, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0xC000], Chip()[0xC000]);
    EXPECT_TRUE(std::equal(Buffer8 + 0xC000, Buffer8 + 0xFFB8, Chip().begin() + 0xC000));
    EXPECT_EQ(Buffer8[0xFFBE], 0x00) << "the trim byte is not read into the buffer";
    EXPECT_EQ(Buffer8[0xFFBF], 0x00) << "nor is NVOPT";
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// The buffer holds each cell at its own address: with the buffer start
// apart from the chip start, the report still names the failing cell.
TEST_P(Hcs08Gt, AStuckBitIsNamedAtItsAddressWhateverTheBufferStart) {
    Use("MC9S08GT16ACFB");
    Fill(0xC000);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    faults->stuckBitAddr = 0xC123;
    faults->stuckBitMask = 0x10;
    Chip()[0xC123] |= 0x10;
    Buffer8[0xC123] = 0x00;
    BufStart = ChipStart == 0 ? 0x100 : 0;  // apart from the chip start
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:000C123h")) << ui.LogText();
}

TEST_P(Hcs08Gt, ASecuredPartNoLongerReadsUntilErased) {
    Use("MC9S08GT32CFB");
    Fill(0x8000);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0xFFBF], 0xC0);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// A RAM routine that does not reach its load address is refused before the
// programming run powers the part: nothing is uploaded or programmed.
TEST_P(Hcs08Gt, AShortRamRoutineIsRefusedUnpowered) {
    Use("MC9S08GT16CFB");
    SetDataItemReader([](int item) -> std::optional<std::vector<std::uint8_t>> {
        if (item == 111) return std::vector<std::uint8_t>(0x80, 0x9D);
        auto v = ReadDatItem(item);
        if (v.size() <= 4) return std::nullopt;
        return v;
    });
    Fill(0xC000);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("RAM routine")) << ui.LogText();
    EXPECT_EQ(std::count(Chip().begin() + 0xC000, Chip().end(), 0xFF), 0x4000 - 1);  // all but NVOPT
}

INSTANTIATE_TEST_SUITE_P(Models, Hcs08Gt, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
