// The settings dialog: the operation options around program and read, the
// buffer fill value, the checksums, the parallel port or the USB master
// programmer, gang and split, the address ranges of the current device and of
// file load and save, and the auto-increment serial number.
#pragma once

#include <QDialog>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

namespace fennick {

class TCfgOpt : public QDialog {
    Q_OBJECT

public:
    explicit TCfgOpt(QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return tabs_; }

public slots:
    void done(int result) override;

private:
    void BuildOptionPage();
    void BuildChecksumPage();
    void BuildPortPage();
    void BuildGangPage();
    void BuildAddressPage();
    void BuildAutoIncPage();
    void SetCaptions();
    void ApplyModel();
    void Load();
    bool Store();
    void CheckValue();
    void CheckAutoIncField(QLineEdit* edit, std::uint32_t& copy);
    void CrcEnableClicked();
    void AutoIncTestClicked();

    QTabWidget* tabs_ = nullptr;
    QWidget* pages_[6]{};
    QGroupBox* configGroup_ = nullptr;
    QCheckBox* options_[9]{};
    QLineEdit* fill_ = nullptr;
    QCheckBox* checksum32_ = nullptr;
    QCheckBox* checksumDevice_ = nullptr;
    QGroupBox* checksumSelectGroup_ = nullptr;
    QButtonGroup* checksumSelect_ = nullptr;
    QCheckBox* crcEnable_ = nullptr;
    QCheckBox* crcKinds_[5]{};
    QGroupBox* usbGroup_ = nullptr;
    QCheckBox* startButton_ = nullptr;
    QComboBox* masterSocket_ = nullptr;
    QCheckBox* goodLedOff_ = nullptr;
    QGroupBox* gangModeGroup_ = nullptr;
    QCheckBox* startAll_ = nullptr;
    QGroupBox* portGroup_ = nullptr;
    QButtonGroup* port_ = nullptr;
    QLineEdit* portAddr_ = nullptr;
    QGroupBox* speedGroup_ = nullptr;
    QSlider* speed_ = nullptr;
    QGroupBox* gangGroup_ = nullptr;
    QButtonGroup* gang_ = nullptr;
    QGroupBox* splitGroup_ = nullptr;
    QButtonGroup* split_ = nullptr;
    QGroupBox* deviceGroup_ = nullptr;
    QGroupBox* loadGroup_ = nullptr;
    QGroupBox* saveGroup_ = nullptr;
    QLineEdit* chipStart_ = nullptr;
    QLineEdit* chipEnd_ = nullptr;
    QLineEdit* bufStart_ = nullptr;
    QLineEdit* bufEnd_ = nullptr;
    QLineEdit* loadOffset_ = nullptr;
    QLineEdit* loadBufStart_ = nullptr;
    QLineEdit* saveStart_ = nullptr;
    QLineEdit* saveEnd_ = nullptr;
    QGroupBox* autoIncGroup_ = nullptr;
    QLineEdit* autoIncStart_ = nullptr;
    QLineEdit* autoIncEnd_ = nullptr;
    QLineEdit* autoIncValue_ = nullptr;
    QCheckBox* autoInc_ = nullptr;
    QPushButton* autoIncTest_ = nullptr;
    QLabel* fillLabel_ = nullptr;
    QLabel* autoIncLabels_[3]{};

    // Kept while the dialog is open; written back on every close, so Cancel
    // writes what was loaded.
    std::uint32_t autoIncStartCopy_ = 0, autoIncEndCopy_ = 0, autoIncValueCopy_ = 0;
    std::uint8_t crcMaskAtShow_ = 0;
};

void ShowCfgOpt();

}  // namespace fennick
