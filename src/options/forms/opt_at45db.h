// The DataFlash page-size and sector dialog: the page size and the sectors to
// protect and to lock down, typed as lists and kept in canonical form.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace fennick {

class OptAt45dbDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptAt45dbDialog(QWidget* parent = nullptr);
    // OK: both lists parsed; on success stored, otherwise the message of the
    // error and nothing stored. True when stored.
    bool Accept();
    QLineEdit* Protect() const { return protect_; }
    QLineEdit* Lockdown() const { return lockdown_; }
    QComboBox* PageSize() const { return pageSize_; }

private:
    QComboBox* pageSize_;
    QLineEdit* protect_;
    QLineEdit* lockdown_;
};

int ShowOptAT45DB();

}  // namespace fennick
