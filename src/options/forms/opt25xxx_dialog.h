// The option forms of the 25-series SPI memories: the block-protect dialog
// (the protect choice of the device's list, WPEN or the top/bottom choice, the
// OTP switch of four parts; a register editor for the parts with a 16-bit
// configuration register), the status-and-configuration dialog of the parts
// with an 8-bit configuration register, and the data-protect dialog of the
// SPI EEPROMs with a watchdog. Their buttons run the family's routines at once.
#pragma once

#include <QDialog>
#include <array>
#include <string>

class QButtonGroup;
class QKeyEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace fennick {

class Opt25xxxDialog : public QDialog {
    Q_OBJECT
public:
    explicit Opt25xxxDialog(QWidget* parent = nullptr);

    void Read();
    void Program();
    void CloseStoring();
    void Load();
    void Store();

    bool RegisterLayout() const { return registerLayout_; }
    int ProtectCount() const;
    int ProtectIndex() const;
    void SetProtectIndex(int i);
    std::string ProtectText(int i) const;
    QComboBox* Wpen() const { return wpen_; }
    QComboBox* Tb() const { return tb_; }
    QComboBox* Otp() const { return otp_; }
    QComboBox* Reg(int n) const { return reg_[static_cast<std::size_t>(n)]; }  // 1..11
    QGroupBox* ProtectGroup() const { return protect_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool registerLayout_ = false;
    bool part64_ = false;
    bool tbList_ = false;
    bool otpPart_ = false;
    std::string read_, program_;
    QGroupBox* protect_ = nullptr;
    QButtonGroup* choices_ = nullptr;
    QLabel* wpenLabel_ = nullptr;
    QLabel* tbLabel_ = nullptr;
    QLabel* otpLabel_ = nullptr;
    QComboBox* wpen_ = nullptr;
    QComboBox* tb_ = nullptr;
    QComboBox* otp_ = nullptr;
    std::array<QLabel*, 12> regLabel_{};
    std::array<QComboBox*, 12> reg_{};
};

class Opt25xxxCfgDialog : public QDialog {
    Q_OBJECT
public:
    explicit Opt25xxxCfgDialog(QWidget* parent = nullptr);
    void ReadStatus();
    void ReadConfig();
    void Program();
    void CloseStoring();
    void TbprotChanged();
    void LoadStatus();
    void LoadConfig();
    void Store();
    QButtonGroup* Choices() const { return choices_; }
    QComboBox* Combo(const char* name) const;
    bool LcShown() const { return lcShown_; }

private:
    void FillList(bool bottom);
    std::string readStatus_, program_, readConfig_;
    QGroupBox* protect_ = nullptr;
    QButtonGroup* choices_ = nullptr;
    bool lcShown_ = false;
};

class Opt25xxx1Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Opt25xxx1Dialog(QWidget* parent = nullptr);
    void Take();
    void Load();
    void Read();
    void Program();
    QButtonGroup* Levels(int n) const { return levels_[static_cast<std::size_t>(n)]; }
    QButtonGroup* Watchdog() const { return watchdog_; }
    QComboBox* Wpen() const { return wpen_; }
    QGroupBox* LevelBox(int n) const { return levelBox_[static_cast<std::size_t>(n)]; }

private:
    std::array<QGroupBox*, 4> levelBox_{};
    std::array<QButtonGroup*, 4> levels_{};
    QButtonGroup* watchdog_ = nullptr;
    QComboBox* wpen_ = nullptr;
};

void RegisterOpt25xxxDialogs();

}  // namespace fennick
