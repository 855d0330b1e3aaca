// The configuration dialogs of the dsPIC30F, dsPIC33F and PIC24FxxKA parts:
// the bit-string dialog of the PIC18 parts over their 16-bit configuration
// words (one in every 32-bit buffer word), and on the dsPIC30F the two boxes
// that choose whether the data EEPROM and the unit ID are read and
// programmed.
#pragma once

#include <QDialog>
#include <memory>

#include "options/forms/pic18_cfg_dialogs.h"

class QCheckBox;

namespace fennick {

class TFormdsP30Fxxxx : public Pic18BitsDialog {
public:
    explicit TFormdsP30Fxxxx(QWidget* parent = nullptr);
    QCheckBox* Eeprom() const { return eeprom_; }
    QCheckBox* UnitId() const { return unitId_; }
    // OK: the registers, then bits 0 (EEPROM) and 1 (unit ID) of the areas.
    void Store() override;

private:
    QCheckBox* eeprom_;
    QCheckBox* unitId_;
};

std::unique_ptr<QDialog> MakeDsPic30FDialog();
std::unique_ptr<QDialog> MakeDsPic33FDialog();
std::unique_ptr<QDialog> MakePic24KaDialog();

void RegisterDsPicOptions();

}  // namespace fennick
