// Option dialogs and routines of the PIC microcontrollers.
#include <QDialog>
#include <memory>

#include "algo/pic/pic_tables.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "options/forms/dspic_cfg_dialogs.h"
#include "options/forms/family_options.h"
#include "options/forms/mcu_config_containers.h"
#include "options/forms/option_form.h"
#include "options/forms/pic14_cfg_dialog.h"
#include "options/forms/pic18c_cfg_dialog.h"
#include "options/forms/pic_cfg_word_dialog.h"
#include "options/forms/pic_otp_dialogs.h"
#include "options/forms/pic18_cfg_dialogs.h"
#include "options/forms/pic_y3_form.h"

namespace fennick {
namespace {

// The configuration-word dialog of the current device's layout row; none
// (logged) for a row past the table.
std::unique_ptr<QDialog> MakePic14Dialog(bool second193x) {
    const auto row = PicCfgLayoutRow(SubAlgo1);
    if (!row) return nullptr;
    SetBufPage(0);
    auto d = std::make_unique<Pic14CfgDialog>(Pic14CfgRow{row->mask1, row->mask2, row->addr1, row->addr2, row->idAddr},
                                              second193x);
    d->setObjectName(second193x ? "TFormOpt16F193x" : "TFormOpt16F8x");
    QObject::connect(d.get(), &QDialog::finished, [second193x](int) {
        // The window goes back to the buffer, and the first page is shown again.
        SetBufPage(0x10000);
        SetBufPage(0);
        if (!second193x) CalcChecksum(ChipStart, ChipEnd);
    });
    return d;
}

// Every dialog of a buffer-held configuration writes the window back when
// it closes; checksum: the device sum after an OK.
std::unique_ptr<QDialog> WithWriteBack(std::unique_ptr<QDialog> d, bool sumOnOk) {
    QObject::connect(d.get(), &QDialog::finished, [sumOnOk](int result) {
        SetBufPage(0x10000);
        SetBufPage(0);
        if (sumOnOk && result == QDialog::Accepted) CalcChecksum(ChipStart, ChipEnd);
    });
    return d;
}

// The configuration-word dialog of the classic PICs. The PIC17 keeps its word
// in the second buffer page, whose window is selected first.
std::unique_ptr<QDialog> MakePicCfgWordDialog() {
    constexpr std::uint32_t kAlgoPic17 = 113;
    SetBufPage(CurDev.Algo == kAlgoPic17 ? 0x10000 : 0);
    return WithWriteBack(std::make_unique<PicCfgWordDialog>(), false);
}

}  // namespace

void RegisterPicOptions() {
    RegisterOptionDialog("ShowOptPic", MakePicCfgWordDialog);
    RegisterOptionDialog("ShowOptP12C5xx", []() -> std::unique_ptr<QDialog> {
        // A variant past the table has no configuration or ID address to edit.
        if (!Pic12C5xxRowOf(SubAlgo)) return nullptr;
        SetBufPage(0);
        return WithWriteBack(std::make_unique<Pic12C5xxDialog>(SubAlgo, SubAlgo1), true);
    });
    RegisterOptionDialog("ShowOptP16C7xx", [] {
        SetBufPage(0);
        return WithWriteBack(std::make_unique<Pic16C7xxDialog>(), false);
    });
    RegisterOptionDialog("ShowOptP17C4x", [] { return WithWriteBack(std::make_unique<Pic17C4xDialog>(SubAlgo), false); });
    RegisterOptionDialog("ShowOptP16F8x", [] { return MakePic14Dialog(false); });
    RegisterOptionDialog("ShowOptP16F193x", [] { return MakePic14Dialog(true); });
    RegisterOptionDialog("ShowOptP18Cx", MakeOptP18CxDialog);
    RegisterPicY3Options();
    RegisterY3P18F2xK20();
    RegisterPic18Options();
    RegisterDsPicOptions();
}

}  // namespace fennick
