// The encryption and lock-bit dialog as the Option command of the 8051
// records of the USB programmers: what it sets (lock level, watchdog POR)
// reaches the registers the chip is driven through; closing it untouched
// changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMetaObject>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "algo/mcs51/mcs51_wdt_register_usb.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "ui/dialogs/encryption_dialog.h"

namespace fennick::test {
namespace {

class Mcs51UsbDialog : public FamilyBench {
protected:
    void On(const char* name) {
        const DeviceEntry* dev = FindDeviceOn(name, 4);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        svSecMode.Set(0);
        svWatchdogPor.Set(1);
        svEncMode.Set(0);
    }
    int Count(int reg, int value) const {
        int n = 0;
        for (const auto& e : trace->Events()) n += e.kind == sim::TraceKind::Write && e.a == reg && e.b == value;
        return n;
    }
    int Step(int (*routine)()) {
        EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        trace->KeepRegisterAccess(true);
        trace->Clear();
        const int r = RunAlgoStep(routine);
        trace->KeepRegisterAccess(false);
        EXPECT_FALSE(board->AnySupplyOn());
        return r;
    }
    static void Choose(TEncryption1& d, const char* combo, int index) {
        auto* c = d.findChild<QComboBox*>(combo);
        ASSERT_NE(c, nullptr) << combo;
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
};

TEST_F(Mcs51UsbDialog, OptionCommandOpensTheEncryptionDialog) {
    int opened = 0;
    const auto saved = Svc().OptEncryption;
    Svc().OptEncryption = [&] { return ++opened, 1; };
    for (const char* name : {"87C751", "FLASH8051-WDT-16K"}) {
        On(name);
        EXPECT_EQ(CurAlgoOps.Option(), 1) << name;
    }
    EXPECT_EQ(opened, 2);
    Svc().OptEncryption = saved;
}

// Lock bits 1,2,3 and watchdog POR 0 set in the dialog: Security writes the
// lock-bit-3 mode (10), Program the watchdog option byte in mode 4.
TEST_F(Mcs51UsbDialog, WhatTheDialogSetsReachesTheRegisters) {
    On("FLASH8051-WDT-16K");
    {
        TEncryption1 d;
        d.show();
        Choose(d, "ComboBoxSecMode", 2);
        Choose(d, "ComboBoxWatchDogPOR", 0);
        QMetaObject::invokeMethod(&d, "reject");
    }
    EXPECT_EQ(svSecMode.Get(), 2);
    EXPECT_EQ(svWatchdogPor.Get(), 0);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0;
    SetBufByte(0, 0x12);
    EXPECT_EQ(Step(PgmWdtRegUsb_414), 1);
    EXPECT_EQ(Count(3, 4), 1) << "the watchdog option byte";
    EXPECT_EQ(Count(2, 0xF7), 1);
    Step(SecWdtRegUsb_414);
    EXPECT_EQ(Count(3, 10), 1) << "lock bit 3";

    // Closed untouched, the dialog leaves every setting as it stood.
    const std::vector<int> before = {svSecMode.Get(), svWatchdogPor.Get(), svEncMode.Get(), pg.EncSize};
    {
        TEncryption1 d;
        d.show();
        QMetaObject::invokeMethod(&d, "reject");
    }
    EXPECT_EQ((std::vector<int>{svSecMode.Get(), svWatchdogPor.Get(), svEncMode.Get(), pg.EncSize}), before);

    // Pictures of the dialog in English, Korean and Japanese, when
    // FENNICK_SHOTS names a folder.
    if (const char* dir = std::getenv("FENNICK_SHOTS")) {
        for (const char* name : {"FLASH8051-WDT-16K", "87C751"}) {
            On(name);
            const std::string library = LibraryPath;
            LibraryPath = std::string(FENNICK_TEST_SOURCE_DIR) + "/data";
            for (const auto& [id, tag] :
                 {std::pair{kLangIdEnglish, "en"}, {kLangIdKorean, "ko"}, {kLangIdJapanese, "ja"}}) {
                svLangId.Set(id);
                FreeLngFile();
                TEncryption1 d;
                d.show();
                QApplication::processEvents();
                d.grab().save(QString(dir) + "/encryption_" + name + "_" + tag + ".png");
            }
            svLangId.Set(kLangIdEnglish);
            FreeLngFile();
            LibraryPath = library;
        }
    }
}

}  // namespace
}  // namespace fennick::test
