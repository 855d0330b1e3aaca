// Option dialogs and routines of the PIC microcontrollers.
#include <QDialog>
#include <memory>

#include "algo/pic/pic_tables.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/forms/pic14_cfg_dialog.h"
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
    QObject::connect(d.get(), &QDialog::finished, [second193x](int) {
        // The window goes back to the buffer, and the first page is shown again.
        SetBufPage(0x10000);
        SetBufPage(0);
        if (!second193x) CalcChecksum(ChipStart, ChipEnd);
    });
    return d;
}

}  // namespace

void RegisterPicOptions() {
    RegisterOptionDialog("ShowOptP16F8x", [] { return MakePic14Dialog(false); });
    RegisterOptionDialog("ShowOptP16F193x", [] { return MakePic14Dialog(true); });
    RegisterPicY3Options();
    RegisterPic18Options();
}

}  // namespace fennick
