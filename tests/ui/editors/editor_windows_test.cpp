#include "ui/editors/editor_windows.h"

#include <QDialog>

#include "core/sv_fields.h"
#include "support_qt/window_frame.h"
#include "ui/commands.h"
#include "ui/editors/buffer_editor.h"
#include "ui/editors/edit_ext_dialog.h"
#include "ui/editors/editor_fixture.h"
#include "ui/editors/fuse_editor.h"
#include "ui/editors/vector_editor.h"
#include "ui/window_bounds.h"
#include "ui/window_links.h"

namespace fennick::test {
namespace {

class EditorWindows : public EditorTest {
protected:
    void TearDown() override {
        DestroyEditors();
        ClearCommands();
        ResetLinks();
        EditorTest::TearDown();
    }
};

TEST_F(EditorWindows, CommandsOpenTheEditorOfTheDeviceAndReadsRefreshIt) {
    RegisterEditorCommands();
    ASSERT_TRUE(RunCommand("SmEditBuffer"));
    ASSERT_NE(FormEdit, nullptr);
    EXPECT_TRUE(FormEdit->isVisible());

    // A read changed the buffer: the open editor shows the new bytes.
    Buffer8[0] = 0x12;
    ASSERT_TRUE(Svc().RefreshEditors);
    Svc().RefreshEditors();
    EXPECT_TRUE(FormEdit->isVisible());

    // A fuse-map device: the fuse editor opens, and a refresh closes the buffer editor.
    CurDev.DevFlags = 1u << 3;
    CurDev.Size = 100;
    CurDev.FuseRowLen = 20;
    ASSERT_TRUE(RunCommand("SmEditBuffer"));
    ASSERT_NE(FormEditFuse, nullptr);
    EXPECT_TRUE(FormEditFuse->isVisible());
    Svc().RefreshEditors();
    EXPECT_FALSE(FormEdit->isVisible());
    UpdateFormEditFuse();
    EXPECT_EQ(FormEditFuse->Layout().cols, 20);
    ASSERT_TRUE(RunCommand("SmVectorTest"));
    EXPECT_TRUE(FormEditVector->isVisible());
    CloseEditors();
    EXPECT_FALSE(FormEditFuse->isVisible());
    EXPECT_FALSE(FormEditVector->isVisible());
    EXPECT_TRUE(HasCommand("SmEditUES") && HasCommand("SmEditEfield") && HasCommand("SmEditUfield"));
    ASSERT_TRUE(Links().SetupVectorEditor);
    Links().SetupVectorEditor(700);
    EXPECT_EQ(FormEditVector->LineCount(), 700);
}

TEST_F(EditorWindows, ADeviceChangeKeepsTheWidthShownInTheEditor) {
    CreateEditors();
    ASSERT_NE(FormEdit, nullptr);
    EXPECT_EQ(FormEdit->ViewMode(), 2);  // by the data width of 8
    FormEdit->SetViewWidth(3, false);
    CurDev.DataWidth = 1;
    ResetEditorViewWidth();
    EXPECT_EQ(FormEdit->ViewMode(), 3);
}

TEST_F(EditorWindows, ARefreshSlotFilledBeforeIsKept) {
    int calls = 0;
    Svc().RefreshEditors = [&] { ++calls; };
    RegisterEditorCommands();
    Svc().RefreshEditors();
    EXPECT_EQ(calls, 1);
}

// Under a window manager (the window_positions test runs these on one) a
// remembered position that took in the title bar moved the window up by it
// at every opening.
TEST_F(EditorWindows, FindFillAndCopyReopenWhereTheyClosed) {
    svEditExtTop.Set(300);
    svEditExtLeft.Set(200);
    for (int mode : {kEditExtFind, kEditExtFill, kEditExtCopy}) {
        for (int opening = 0; opening < 2; ++opening) {
            QPoint inside;
            WhenModal([&inside](QWidget* d) {
                WaitForWindowFrame(d);
                inside = d->geometry().topLeft();
                static_cast<QDialog*>(d)->reject();
            });
            EXPECT_EQ(ShowFormEditExt(mode, nullptr), 2);
            EXPECT_EQ(inside, QPoint(200, 300)) << "mode " << mode << ", opening " << opening;
            EXPECT_EQ(svEditExtTop.Get(), 300) << "mode " << mode << ", opening " << opening;
            EXPECT_EQ(svEditExtLeft.Get(), 200);
        }
    }
}

TEST(WindowPosition, OnlyPointsAboveAndLeftOfTheDesktopsFarEdgeAreRestored) {
    EXPECT_TRUE(IsOnDesktop(-50, -50));  // there is no lower bound
    EXPECT_TRUE(IsOnDesktop(10, 10));
    EXPECT_FALSE(IsOnDesktop(100000, 10));
    EXPECT_FALSE(IsOnDesktop(10, 100000));
}

}  // namespace
}  // namespace fennick::test
