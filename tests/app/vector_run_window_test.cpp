// The vector editor's Test on a simulated USB programmer with a 16V8 that
// was programmed from a JEDEC file: the file's vectors pass, and a changed
// vector fails with its line number in the status bar.
#include <gmock/gmock.h>

#include <QApplication>
#include <cstdlib>
#include <fstream>

#include "algo/pld/gal_design.h"
#include "buffer/data_files.h"
#include "buffer/jedec.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "ui/editors/vector_editor.h"

namespace fennick::test {
namespace {

class VectorRunWindow : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == "GAL16V8D") dev = &e;
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        svBlankBeforePgm.Set(0);
        svVectorVcc.Set(50);
        svVectorZ.Set(0);
        svInsertTest.Set(0);
        const std::string path = dir.path() + "/design.jed";
        std::ofstream(path, std::ios::binary) << gal_design::Jedec(gal_design::Vectors());
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(path, CurFileDevice(), sum, blown), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdErase), 1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        editor = std::make_unique<TFormEditVector>();
    }
    void TearDown() override {
        editor.reset();
        VectorBuf.clear();
        FamilyBench::TearDown();
    }
    std::unique_ptr<TFormEditVector> editor;
};

TEST_F(VectorRunWindow, TheFileVectorsPassAndAChangedOneFailsByLine) {
    editor->TestCmd();
    EXPECT_EQ(editor->StatusText(1).toStdString(), "Vector test pass.") << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    VectorBuf[20 + 15] = 'H';  // line 2, pin 16: the NOR of 0 and 1 reads low
    editor->TestCmd();
    EXPECT_EQ(editor->StatusText(1).toStdString(), "Vector test fail. Line no. : 2");
    EXPECT_FALSE(board->AnySupplyOn());
}

// A picture of the editor after a run: run with --gtest_also_run_disabled_tests
// and FENNICK_SCREEN_DIR=<folder>.
TEST_F(VectorRunWindow, DISABLED_Shoot) {
    const char* dirEnv = std::getenv("FENNICK_SCREEN_DIR");
    ASSERT_NE(dirEnv, nullptr);
    editor->show();
    QApplication::processEvents();
    editor->TestCmd();
    QApplication::processEvents();
    editor->grab().save(QString::fromStdString(std::string(dirEnv) + "/vector_test.png"));
}

}  // namespace
}  // namespace fennick::test
