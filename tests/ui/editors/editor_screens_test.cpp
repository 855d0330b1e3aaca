// Pictures of every editor window in the three languages, for looking at the
// layout by eye: run with --gtest_also_run_disabled_tests and
// FENNICK_SCREEN_DIR=<folder> on a real display.
#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>

#include "buffer/jedec.h"
#include "catalogue/packages.h"
#include "core/device_entry.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "ui/editors/buffer_editor.h"
#include "ui/editors/edit_ext_dialog.h"
#include "ui/editors/editor_fixture.h"
#include "ui/editors/fuse_editor.h"
#include "ui/editors/print_dialog.h"
#include "ui/editors/signature_dialogs.h"
#include "ui/editors/vector_editor.h"

namespace fennick::test {
namespace {

using EditorScreens = EditorTest;

void Save(QWidget* w, const std::string& name) {
    QApplication::processEvents();
    // FENNICK_SCREEN_HOLD=<ms> keeps each window up for a picture of the whole screen.
    if (const char* hold = std::getenv("FENNICK_SCREEN_HOLD")) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < std::atoi(hold)) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const char* dirEnv = std::getenv("FENNICK_SCREEN_DIR");
    w->grab().save(QString::fromStdString(std::string(dirEnv) + "/" + name + ".png"));
}

void SaveModal(const std::string& name) {
    WhenModal([name](QWidget* d) {
        QTimer::singleShot(200, d, [d, name] {
            Save(d, name);
            d->close();
        });
    });
}

TEST_F(EditorScreens, DISABLED_Shoot) {
    ASSERT_NE(std::getenv("FENNICK_SCREEN_DIR"), nullptr);
    std::filesystem::copy_file(std::string(FENNICK_TEST_SOURCE_DIR) + "/data/Japanese.lng", dir.File("Japanese.lng"));
    for (int lang : {1, 2, 3}) {
        SvRecord.Clear();
        SetLangId(lang);
        FreeLngFile();
        const std::string tag = lang == 1 ? "en" : lang == 2 ? "ko" : "ja";
        CurDev = {};
        CurDev.DataWidth = 8;
        CurDev.Algo = 350;
        for (int i = 0; i < 64; ++i) Buffer8[i] = static_cast<std::uint8_t>(0x30 + i);
        {
            TFormEdit e;
            e.show();
            Save(&e, "buffer_" + tag);
            e.Button("ToolButton32Bit")->click();
            Save(&e, "buffer32_" + tag);
            e.Button("ToolButtonBin")->click();
            Save(&e, "bufferbin_" + tag);
            SaveModal("find_" + tag);
            ShowFormEditExt(kEditExtFind, &e);
            SaveModal("copy_" + tag);
            ShowFormEditExt(kEditExtCopy, &e);
            SaveModal("print_" + tag);
            ShowFormEditPrint(&e);
        }
        DevType = kKindFuseMap;
        CurDev.DevFlags = 1u << 3;
        CurDev.Size = 5892;
        CurDev.FuseRowLen = 44;
        CurDev.UesAddr = 5828;
        CurDev.UesLen = 64;
        for (int i = 0; i < kPinInfoRows; ++i)
            if (PinInfo(i).PinCount == 24) {
                CurDev.PinStyle = i;
                break;
            }
        VectorBuf = std::string(24 * 3, '0');
        {
            TFormEditFuse f;
            f.show();
            Save(&f, "fuse_" + tag);
            TFormEditVector v;
            v.show();
            Save(&v, "vector_" + tag);
        }
        SaveModal("ues_" + tag);
        ShowFormEditUes(nullptr);
        SubAlgo = 0;
        SaveModal("efield_" + tag);
        ShowFormEditField(0, nullptr);
        SaveModal("enc_" + tag);
        ShowFormEditEnc(nullptr);
    }
}

}  // namespace
}  // namespace fennick::test
