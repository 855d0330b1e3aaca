// The option container of the AT45DB-type DataFlash on the USB models: the
// sectors to protect and to lock down as selection lists, and the page size
// on the parts that can change it. It checks its lists itself and keeps the
// common dialog open while one is wrong.
#pragma once

#include <QGroupBox>
#include <QObject>
#include <cstdint>

#include "options/panels/option_container.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fennick {

class DataFlashContainer : public QObject, public OptionContainer {
    Q_OBJECT
public:
    // count: the part's sectors; pageOption: the page size can be chosen;
    // page: the part's own page length.
    DataFlashContainer(int count, bool pageOption, int page);
    ~DataFlashContainer() override;
    QGroupBox* GbOption() override { return box_; }
    void Ok(std::uint8_t& valid) override;

    QLineEdit* Protect() const { return protect_; }
    QLineEdit* Lockdown() const { return lockdown_; }
    QComboBox* PageSize() const { return pageSize_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One edit: its normal form put back and 1, or the message, the focus
    // and 255. The common dialog's verdict follows.
    int Check(QLineEdit* edit, std::uint8_t& valid);

    int count_;
    bool pageOption_;
    QGroupBox* box_;
    QLineEdit* protect_;
    QLineEdit* lockdown_;
    QComboBox* pageSize_ = nullptr;
    QPushButton* heldDefault_ = nullptr;  // the dialog's default button while an edit has the focus
};

}  // namespace fennick
