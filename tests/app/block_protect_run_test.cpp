// The data-protect form of the multiplexed-bus EEPROMs and the partitioned
// nonvolatile SRAMs on the simulated programmers: the ticked boxes go to the
// chip's protect register with "Write to device", a protected block then
// refuses to program (the parallel-port model's read-back or the USB model's
// verify names its first cell), and clearing the boxes lifts it again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "hw/usb/usb_transport.h"
#include "options/forms/option_form.h"
#include "options/forms/serial_eeprom_options.h"
#include "options/option_actions.h"
#include "sim/chips/block_protect_chip.h"

namespace fennick::test {
namespace {

struct ProtectCase {
    const char* device;
    int model;
    int box;              // the block ticked
    std::uint32_t block;  // cells a block
};

const ProtectCase kCases[] = {
    {"X88C64", 0, 1, 0x400},       // block-protect register, read back after each page
    {"X88C64(ALE)", 5, 6, 0x400},  // the same part on the other bus, queued
    {"DS1245Y", 0, 1, 0x2000},     // 8 KB partitions
    {"DS1250Y", 5, 2, 0x8000},     // 32 KB partitions
    {"DS1258Y", 0, 3, 0x2000},     // partitions of 8 K words
};

class BlockProtectRun : public FamilyBench, public ::testing::WithParamInterface<ProtectCase> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptActions();
        RegisterSerialEepromOptions();
    }
    void TearDown() override {
        ResetOptActions();
        FamilyBench::TearDown();
    }
    std::uint32_t Word() { return dynamic_cast<sim::BlockProtectChip&>(*board->Sock().chip).ProtectWord(); }
    int CellBytes() const { return CurDev.DataWidth > 8 ? 2 : 1; }
    // The Option command holds a USB programmer open while its form is shown.
    static void OpenForTheForm() {
        if (!LptDirect && !UsbHandle) {
            ASSERT_EQ(USB_Func.Open(), 1);
        }
    }
};

TEST_P(BlockProtectRun, TheTickedBlockReachesTheChipAndRefusesToProgram) {
    const ProtectCase& c = GetParam();
    const DeviceEntry* dev = FindDevice(c.device);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, c.model)) << ui.LogText();
    svBlankBeforePgm.Set(0);  // the part holds data already
    std::fill(Chip().begin(), Chip().end(), 0x5A);
    {
        OptionForm form(DescribeOptX68C64());
        form.show();
        auto* box = qobject_cast<QCheckBox*>(form.FieldWidgetAt(c.box));
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_TRUE(box->isChecked());
        QTest::mouseClick(form.ActionButton(3), Qt::LeftButton);  // Write to device
    }
    EXPECT_TRUE(ui.LogHas("(Un)protection completed!")) << ui.LogText();
    EXPECT_EQ(Word(), 1u << c.box);
    EXPECT_FALSE(board->AnySupplyOn());

    // The protected block and the block below it.
    const std::uint32_t first = (c.box - 1) * c.block, protectedFrom = c.box * c.block;
    const int cb = CellBytes();
    ChipStart = first;
    ChipEnd = protectedFrom + c.block - 1;
    BufStart = first * static_cast<std::uint32_t>(cb);
    BufEnd = (ChipEnd + 1) * static_cast<std::uint32_t>(cb) - 1;
    for (std::uint32_t i = BufStart; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 13 + 1));
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    char where[32];
    std::snprintf(where, sizeof where, "Chip addr:%07Xh", static_cast<unsigned>(protectedFrom));
    EXPECT_TRUE(ui.LogHas(where)) << ui.LogText();
    for (std::uint32_t i = protectedFrom * cb; i < (protectedFrom + c.block) * cb; ++i)
        ASSERT_EQ(Chip()[i], 0x5A) << "protected byte " << i << " was written";
    EXPECT_EQ(Chip()[protectedFrom * cb - 1], GetBufByte(protectedFrom * cb - 1));

    OpenForTheForm();
    {
        OptionForm form(DescribeOptX68C64());
        QTest::mouseClick(form.ActionButton(1), Qt::LeftButton);  // Reset All
        QTest::mouseClick(form.ActionButton(3), Qt::LeftButton);
    }
    EXPECT_EQ(Word(), 0u);
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[protectedFrom * cb], GetBufByte(protectedFrom * cb));
}

// A write the chip never gets says so: on a package without a pin map
// nothing is switched on and the form reports the failure.
TEST_F(BlockProtectRun, AFailedWriteIsReportedAsFailed) {
    const DeviceEntry* dev = FindDevice("X88C64");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
    CurDev.PinStyle = 93;  // 16 pins: no map for the part
    {
        OptionForm form(DescribeOptX68C64());
        form.show();
        QTest::mouseClick(form.ActionButton(0), Qt::LeftButton);  // Set All
        QTest::mouseClick(form.ActionButton(3), Qt::LeftButton);  // Write to device
    }
    EXPECT_TRUE(ui.LogHas("(Un)protection failed!")) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("(Un)protection completed!"));
    EXPECT_EQ(Word(), 0u);
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Parts, BlockProtectRun, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

}  // namespace
}  // namespace fennick::test
