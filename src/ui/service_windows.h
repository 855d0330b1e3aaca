// The service windows of the programmer: the self-test dialog of the
// hardware-test command, the repeat-run window of the bench and the
// engineering test window, which is also the view of the debug trace.
#pragma once

#include <QDialog>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "hw/service/run_series.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace fennick {

class TFormTestSelf : public QDialog {
public:
    explicit TFormTestSelf(QWidget* parent = nullptr);
    // Stores the boxes and runs the chosen tests; the dialog then closes.
    void BitBtn1Click();
    QCheckBox* Box(int bit) const;

private:
    std::array<QCheckBox*, 16> boxes_{};
};

// Opens the dialog modally (the hardware-test command).
void ShowFormTestSelf(QWidget* parent);

class TTestHP_ : public QDialog {
public:
    explicit TTestHP_(QWidget* parent = nullptr);
    void ButtonGoClick();
    void ButtonResetClick();
    void Timer1Timer();
    void EditMaxCountChange();
    bool Running() const { return series_.Running(); }
    QComboBox* Function() const { return comboBoxFunction_; }

private:
    void ShowCounts();
    void SetIdle();

    RunSeries series_;
    std::vector<int> repeatOps_;
    QLineEdit* editMaxCount_;
    QComboBox* comboBoxFunction_;
    QLabel* labelCount_;
    QLabel* labelPass_;
    QLabel* labelFail_;
    QLabel* labelStatus_;
    QPushButton* buttonGo_;
    QPushButton* buttonReset_;
    QTimer* timer1_;
};

// Opens the window modally (the repeat-run command).
void ShowTestHP(QWidget* parent);

class TFormTest : public QWidget {
public:
    explicit TFormTest(QWidget* mainWindow);
    QPlainTextEdit* Memo() const { return memo_; }
    void MaskEditPasswordChange();
    void ButtonClearPasswordClick();
    bool Unlocked() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void ShowPanel(bool unlocked);
    void WithTimerHeld(void (*f)());

    QPlainTextEdit* memo_;
    QGroupBox* groupBoxPassword_;
    QLineEdit* maskEditPassword_;
    QWidget* panelButton_;
    QPushButton* buttonClearPassword_;
    QPushButton* buttonClearMemo_;
    QPushButton* bitBtnClose_;
};

// The engineering test window, created hidden after start-up.
TFormTest* FormTest();
void CreateFormTest(QWidget* mainWindow);
void DestroyFormTest();

}  // namespace fennick
