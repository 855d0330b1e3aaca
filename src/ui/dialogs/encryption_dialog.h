// The option dialog of the 8051 families with an encryption array and lock
// bits: the encryption table in a hex grid with .enc load and save, the table
// size, encryption and security modes, the program pulse count and, by
// device, the watchdog, clock mode, option register or configuration bytes,
// which it reads from and programs into the chip.
#pragma once

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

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

// The 128-byte table as eight rows of sixteen "%02X " bytes. The caret moves
// over the 47 columns of a row text; columns 2, 5, ... 44 are the blanks
// between bytes and are skipped.
class EncTableGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRows = 8;
    static constexpr int kLastCol = 46;

    explicit EncTableGrid(QWidget* parent = nullptr);
    int Row() const { return row_; }
    int Col() const { return col_; }
    void SetCaret(int row, int col);
    QString RowText(int row) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void MoveLeft();
    void MoveRight();
    int row_ = 0, col_ = 0;
};

class TEncryption1 : public QDialog {
    Q_OBJECT

public:
    explicit TEncryption1(QWidget* parent = nullptr);
    EncTableGrid* Grid() const { return grid_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadControls();
    void Change();
    void LoadClicked();
    void SaveClicked();
    void ChipRoutine(bool program);

    EncTableGrid* grid_ = nullptr;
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
