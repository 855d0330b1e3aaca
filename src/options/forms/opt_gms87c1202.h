// The GMS87C1202 option dialog: the oscillator and code-protect choices and
// the ten-character customer ID, with buttons that read or program the
// part's eleven configuration bytes at once. Its values are those of the
// part's algorithm module, which also writes them into the main log through
// this unit.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace fennick {

class TOptGms87C1202 : public QDialog {
public:
    explicit TOptGms87C1202(QWidget* parent = nullptr);

    // Shows the module's values.
    void Load();
    // Takes the controls' values into the module (on leaving a control).
    void Change();

    QComboBox* ComboBoxOscillator = nullptr;
    QComboBox* ComboBoxCodeProtect = nullptr;
    QLineEdit* EditCustmerId = nullptr;
    QPushButton* ButtonRead = nullptr;
    QPushButton* ButtonProgram = nullptr;
    QPushButton* BitBtn1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ButtonReadClick();
    void ButtonProgramClick();
};

void RegisterGms87c1202Options();

}  // namespace fennick
