// The classic NAND option dialog against the simulated chip: the program
// block count typed into it decides how many good blocks the list-form
// block-0 NAND numbers and fills, and Cancel keeps the count.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "algo/nand/nand_block0_info.h"
#include "algo/nand/nand_latch_bench.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "engine/presets.h"
#include "options/forms/family_options.h"
#include "options/forms/opt_nand.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"

namespace fennick::test {
namespace {

class NandClassicOptionsRun : public NandLatchBench {
protected:
    void SetUp() override {
        NandLatchBench::SetUp();
        OptActions().routines.clear();
        RegisterNandOptions();
        Use("K9F5608U0D-B0LIST", 83, 0);
        svBlankBeforePgm.Set(0);
    }
    void TearDown() override {
        OptActions().routines.clear();
        NandLatchBench::TearDown();
    }
    // The Option command; the count typed over the old one, then OK or Cancel.
    void Dialog(const char* count, bool ok) {
        QTimer::singleShot(0, [count, ok] {
            auto* d = qobject_cast<OptNandDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->ProgramBlockSize()->selectAll();
            QTest::keyClicks(d->ProgramBlockSize(), count);
            auto* box = d->findChild<QDialogButtonBox*>();
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        EXPECT_EQ(ShowDevOption(83), 1);
    }
    // The range over the first `blocks` blocks, the first `used` of them the pattern.
    static std::vector<std::uint8_t> Image(int blocks, int used) {
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = static_cast<std::uint32_t>(blocks) * kBlock - 1;
        std::vector<std::uint8_t> image(ChipEnd + 1, 0xFF);
        for (std::uint32_t a = 0; a < static_cast<std::uint32_t>(used) * kBlock; ++a)
            image[a] = static_cast<std::uint8_t>((a * 29) ^ (a >> 9));
        Put(image);
        return image;
    }
};

// Three blocks: block 0 holds the list and 1 and 2 are bad, so the image
// fills blocks 3 to 5 and block 6 stays blank; the list numbers those three
// and no more, and a fourth block of image data fails the program.
TEST_F(NandClassicOptionsRun, TheProgramBlockCountDecidesWhatTheChipHolds) {
    Dialog("3", true);
    ASSERT_EQ(NandValues.PgmBlockSize, 3);
    const auto image = Image(8, 3);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (int b = 0; b < 3; ++b) EXPECT_EQ(ChipBlock(0, 3 + b), Slice(image, static_cast<std::uint32_t>(b))) << b;
    EXPECT_EQ(ChipBlock(0, 6), std::vector<std::uint8_t>(kBlock, 0xFF));
    const auto block0 = ChipBlock(0, 0);
    EXPECT_EQ(Block0ListEntry(block0, 5), 2);
    EXPECT_EQ(Block0ListEntry(block0, 6), kFreeEntry);

    Image(8, 4);
    EXPECT_EQ(Run(kCmdProgram), -1) << "the fourth block has no numbered block to go to";
}

TEST_F(NandClassicOptionsRun, CancelKeepsTheCount) {
    Dialog("3", true);
    Dialog("7", false);
    EXPECT_EQ(NandValues.PgmBlockSize, 3);
    const auto image = Image(8, 3);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Block0ListEntry(ChipBlock(0, 0), 6), kFreeEntry) << "the list numbers three blocks, not seven";
}

}  // namespace
}  // namespace fennick::test
