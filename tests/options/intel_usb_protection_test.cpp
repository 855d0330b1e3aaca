// The protection dialogs of the Intel-command flash on the USB models without
// the bus engine: each names a routine that the family registers, and the
// dialog opens on the part's blocks (a picture of it when asked for).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>
#include <cstdlib>
#include <string>

#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "hw/hw_func.h"
#include "options/forms/family_options.h"
#include "options/forms/sector_protection.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class IntelUsbProtection : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        ResetServices();
        ResetOptActions();
        HwModel = 6;
        HwBusEngine = 0;
        RegisterIntelFlashOptions();
    }
    static void Shot(QWidget& w, const char* name) {
        if (const char* dir = std::getenv("FENNICK_SCREENSHOTS")) {
            w.show();
            QApplication::processEvents();
            w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
        }
    }
    test::RecordingFrontend ui;
};

TEST_F(IntelUsbProtection, EachDialogFindsTheFamilysRoutines) {
    struct Case {
        std::uint32_t algo;
        bool blockLock;
        const char *read, *write;
    };
    const Case cases[] = {
        {37, false, "RdSecProtY2_37", "PgmSecProtY2_37"},
        {507, false, "SectorStatus28Fx00pg1Y2", "SectorProtect28Fx00pg1Y2"},
        {26, true, "RdBlockLockM28W", "PgmBlockLockM28W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algo);
        CurDevEntry.Algo = c.algo;
        CurDev.Algo = c.algo;
        const SecProtRoutines r = ChooseSecProtRoutines(c.blockLock);
        EXPECT_EQ(r.read, c.read);
        EXPECT_EQ(r.write, c.write);
        EXPECT_TRUE(OptActions().routines.count(r.read));
        EXPECT_TRUE(OptActions().routines.count(r.write));
    }
}

TEST_F(IntelUsbProtection, TheBlockListOpensOnThePartsBlocks) {
    CurDevEntry.Algo = CurDev.Algo = 37;
    SubAlgo = 160;
    OptActions().BuildSectorTables = [] {
        std::vector<std::uint32_t> starts;
        for (std::uint32_t b = 0; b <= 32; ++b) starts.push_back(b * 0x10000);
        return starts;
    };
    SectorProtByte.Get()[3] = 1;
    SecProtDialog d(false);
    ASSERT_EQ(d.List()->topLevelItemCount(), 32);
    EXPECT_EQ(d.List()->topLevelItem(3)->text(2), "Protect  ");
    Shot(d, "intel_usb_sector_protection");
}

// The block-lock list of the boot-block parts: the blocks of the part's row,
// the eight 4 K parameter blocks first on a bottom part, last on a top part.
TEST_F(IntelUsbProtection, TheBlockLockListShowsTheRowsBlocks) {
    CurDevEntry.Algo = CurDev.Algo = 26;
    struct Case {
        int subAlgo, rows, at;
        const char* range;
    };
    for (const Case& c : {Case{10, 135, 8, "008000h-00FFFFh"}, Case{11, 135, 134, "3FF000h-3FFFFFh"},
                          Case{24, 64, 1, "010000h-01FFFFh"}}) {
        SCOPED_TRACE(c.subAlgo);
        SubAlgo = c.subAlgo;
        SecProtDialog d(true);
        ASSERT_EQ(d.List()->topLevelItemCount(), c.rows);
        EXPECT_EQ(d.List()->topLevelItem(c.at)->text(1), c.range);
        if (c.subAlgo == 10) Shot(d, "intel_usb_block_lock");
    }
}

}  // namespace
}  // namespace fennick
