// The option dialog of the 8051 families with an encryption array and lock
// bits: the encryption table in a hex grid with .enc load and save, the table
// size, encryption and security modes, the program pulse count and, by
// device, the watchdog, clock mode, option register or configuration bytes,
// which it reads from and programs into the chip.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace fennick {
class EncTableWidget;
}

namespace fennick {

// The chip routines of the dialog's Read and Program buttons (the slot
// Svc().EncOptionRoutine runs them).
enum EncRoutine {
    kEncRdConfigBytes107,
    kEncPgmConfigBytes107,
    kEncRdOptionRegGang,
    kEncPgmOptionRegGang,
    kEncRdOptionReg,
    kEncPgmOptionReg100,
};

class TEncryption1 : public QDialog {
    Q_OBJECT

public:
    explicit TEncryption1(QWidget* parent = nullptr);
    EncTableWidget* Grid() const { return grid_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadControls();
    void Change();
    void LoadClicked();
    void SaveClicked();
    void ChipRoutine(bool program);

    EncTableWidget* grid_ = nullptr;
    QComboBox* encSize_ = nullptr;
    QComboBox* encMode_ = nullptr;
    QComboBox* secMode_ = nullptr;
    QWidget* pulseRow_ = nullptr;
    QSpinBox* pulseCount_ = nullptr;
    QWidget* watchdogRow_ = nullptr;
    QComboBox* watchdog_ = nullptr;
    QWidget* clockRow_ = nullptr;
    QComboBox* clockMode_ = nullptr;
    QWidget* optionPanel_ = nullptr;
    QLineEdit* optionReg_ = nullptr;
    QWidget* configPanel_ = nullptr;
    QLineEdit* config0_ = nullptr;
    QLineEdit* config1_ = nullptr;
    bool loading_ = false;
};

int ShowEncryption();
// The Option operation of the algorithm records with this dialog.
int OptEncryption();

}  // namespace fennick
