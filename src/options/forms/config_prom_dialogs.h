// The option dialogs of the JTAG configuration PROMs: user code and
// configuration mode of the in-system PROMs, and the registers of the
// platform flash, edited in the settings that their Program writes.
#pragma once

#include <QDialog>
#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace fennick {

struct OptionFormDesc;

class IspPromOptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit IspPromOptionDialog(QWidget* parent = nullptr);
    void accept() override;

    QLineEdit* UserCode() const { return userCode_; }
    QGroupBox* ModeGroup() const { return modeBox_; }
    QGroupBox* CfGroup() const { return cfBox_; }
    QButtonGroup* Mode() const { return mode_; }
    QButtonGroup* Cf() const { return cf_; }

private:
    QLineEdit* userCode_;
    QGroupBox *modeBox_, *cfBox_;
    QButtonGroup *mode_, *cf_;
};

class PlatformFlashOptionDialog : public QDialog {
    Q_OBJECT
public:
    enum Edit { kUc, kBtc, kCcb, kSucr, kRdpt, kWrpt, kEdits };
    explicit PlatformFlashOptionDialog(QWidget* parent = nullptr);
    void accept() override;
    void LoadDefaults();

    QLineEdit* EditAt(Edit e) const { return edits_[e]; }
    QPushButton* DefaultButton() const { return defaults_; }

private:
    std::array<QLineEdit*, kEdits> edits_{};
    QPushButton* defaults_;
};

// The user bits of the clocked serial PROMs: stored on every close.
class SerialPromBitsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SerialPromBitsDialog(QWidget* parent = nullptr);
    void done(int r) override;
    QCheckBox* ResetBit() const { return reset_; }
    QCheckBox* ExpressMode() const { return express_; }
    QCheckBox* BusyPullDown() const { return busy_; }

private:
    QCheckBox *reset_, *express_, *busy_;
};

// The option fuses of the two-wire configuration PROMs, with the buttons
// that read and program them.
OptionFormDesc DescribeAt17Options();

// Registers the dialogs under their show functions and the option-fuse
// buttons' routines.
void RegisterConfigPromOptions();

}  // namespace fennick
