#include "options/forms/dspic_cfg_dialogs.h"

#include <fmt/format.h>

#include <QCheckBox>

#include "algo/pic/dspic30f.h"
#include "algo/pic/dspic33f_pic24ka.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "options/forms/option_form.h"
#include "ui/lang_captions.h"

namespace fennick {
namespace {

// Register n of a family: its label and the 16-bit word at base + 4n.
template <std::size_t N>
std::vector<Pic18CfgRegister> Registers(const char* const (&labels)[N], const std::array<std::uint16_t, N>& masks,
                                        std::uint32_t base) {
    std::vector<Pic18CfgRegister> regs;
    for (std::uint32_t n = 0; n < N; ++n) regs.push_back({labels[n], base + 4 * n, masks[n]});
    return regs;
}

constexpr CfgBitsLayout kWord16{16, 2, 4, "AA55h"};
constexpr CfgBitsLayout kLowByte{8, 2, 4, "AA55h"};

constexpr const char* kNames30F[] = {"F8000&0h FOSC", "F8000&2h FWDT", "F8000&4h FBORPOR", "F8000&6h FSB",
                                     "F8000&8h FSS",  "F8000&Ah FGS",  "F8000&Ch FICD"};
constexpr const char* kNames33F[] = {"F8000&0h FBS",   "F8000&2h FSS",   "F8000&4h FGS",   "F8000&6h FOSCSEL",
                                     "F8000&8h FOSC",  "F8000&Ah FWDT",  "F8000&Ch FPOR",  "F8000&Eh FICD",
                                     "F8001&0h FUID0", "F8001&2h FUID1", "F8001&4h FUID2", "F8001&6h FUID3"};
// The second register has no name; the last carries its key on the "1".
constexpr const char* kNames24Ka[] = {"F8000&0h FBS",     "F8000&2h ",     "F8000&4h FGS",
                                      "F8000&6h FOSCSEL", "F8000&8h FOSC", "F8000&Ah FWDT",
                                      "F8000&Ch FPOR",    "F8000&Eh FICD", "F800&10h FDS"};

// The bits of the dsPIC33F registers the dialog lets the user set.
constexpr std::array<std::uint16_t, 12> DsPic33CfgMasks{0xCF, 0xCF, 0x07, 0xFF, 0xC7, 0xFF,
                                                        0xE7, 0xE3, 0xFF, 0xFF, 0xFF, 0xFF};

void PageStepsAfter(QDialog* d) {
    QObject::connect(d, &QDialog::finished, [](int) {
        SetBufPage(0x10000);
        SetBufPage(0);
    });
}

}  // namespace

TFormdsP30Fxxxx::TFormdsP30Fxxxx(QWidget* parent)
    : Pic18BitsDialog(Registers(kNames30F, DsPic30CfgMasks, kPic30FCfgBuf), false, kWord16, parent),
      eeprom_(new QCheckBox),
      unitId_(new QCheckBox) {
    SetLangText(eeprom_, "Enable &EEPROM");
    SetLangText(unitId_, "Enable &Unit ID.");
    eeprom_->setObjectName("CheckBoxEeprom");
    unitId_->setObjectName("CheckBoxUnitId");
    const std::uint8_t areas = svDsPic30Areas.Get();
    eeprom_->setChecked(areas & 1);
    eeprom_->setEnabled(SubAlgo != 0);
    unitId_->setChecked(areas & 2);
    AddExtra(eeprom_);
    AddExtra(unitId_);
}

void TFormdsP30Fxxxx::Store() {
    Pic18BitsDialog::Store();
    std::uint8_t areas = svDsPic30Areas.Get() & ~3u;
    if (eeprom_->isChecked()) areas |= 1;
    if (unitId_->isChecked()) areas |= 2;
    svDsPic30Areas.Set(areas);
}

std::unique_ptr<QDialog> MakeDsPic30FDialog() {
    auto d = std::make_unique<TFormdsP30Fxxxx>();
    d->setObjectName("TFormdsP30Fxxxx");
    PageStepsAfter(d.get());
    return d;
}

std::unique_ptr<QDialog> MakeDsPic33FDialog() {
    auto d = std::make_unique<Pic18BitsDialog>(Registers(kNames33F, DsPic33CfgMasks, kDsPic33FCfgBuf), false, kLowByte);
    d->setObjectName("TFormdsP33Fxxxx");
    PageStepsAfter(d.get());
    return d;
}

std::unique_ptr<QDialog> MakePic24KaDialog() {
    auto d = std::make_unique<Pic18BitsDialog>(Registers(kNames24Ka, Pic24KaCfgTbl, kPic24KaCfgBuf), false, kLowByte);
    d->setObjectName("TFormdsP24FxKA3x");
    // Only the first page again, then the device sum over the buffer.
    QObject::connect(d.get(), &QDialog::finished, [](int) {
        SetBufPage(0);
        CalcChecksum(ChipStart, ChipEnd);
    });
    return d;
}

void RegisterDsPicOptions() {
    RegisterOptionDialog("ShowOptdsP30Fxxxx", MakeDsPic30FDialog);
    RegisterOptionDialog("ShowOptdsP33Fxxxx", MakeDsPic33FDialog);
    RegisterOptionDialog("ShowOptP24FxxKA3xx", MakePic24KaDialog);
}

}  // namespace fennick
