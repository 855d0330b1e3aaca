// The option dialog of the LPC2xxx parts: one check box, "Auto-Run After
// Reset". It stores nothing: OK with the box ticked sets the word at 14h of
// the buffer so that the eight exception-vector words add up to 0, which the
// chip's boot loader takes as valid user code and starts after a reset.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace fennick {

class TFormOptLpc2xxx : public QDialog {
    Q_OBJECT
public:
    explicit TFormOptLpc2xxx(QWidget* parent = nullptr);

    void lpcBtnOKClick();

    QCheckBox* Auto_Run = nullptr;
    QPushButton* lpcBtnOk = nullptr;
    QPushButton* lpcBtnCancel = nullptr;
};

void RegisterLpc2xxxOptions();

}  // namespace fennick
