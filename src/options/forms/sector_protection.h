// The sector-protection dialogs of the parallel NOR flash families: the
// protection marks of every sector, mark buttons, and reading and writing
// the protection of the chip through the family's routines. The block-lock
// twin serves the flash parts that lock blocks instead.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QTreeWidget;
class QPushButton;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace fennick {

struct SecProtRoutines {
    std::string read;   // "" : none
    std::string write;  // "" : none
    bool lpt = false;   // parallel-port form: marks, count and boundaries
};

// The routine pair for the current device and programmer model; an empty
// pair logs "Wrong setting in ...".
SecProtRoutines ChooseSecProtRoutines(bool blockLock);

class SecProtDialog : public QDialog {
    Q_OBJECT
public:
    // blockLock: the block-locking twin.
    explicit SecProtDialog(bool blockLock, QWidget* parent = nullptr);

    // 0 unprotect all, 1 protect all, 2 invert, 3 odd sectors, 4 show only.
    void MarkAll(int mode);
    void ToggleRow(int row);
    void ReadStatus();
    void WriteToDevice();
    int RowCount() const { return count_; }

    QTreeWidget* List() const { return list_; }
    QPushButton* Button(const char* name) const;
    QGroupBox* OverrideGroup() const { return override_; }
    QGroupBox* RegisterGroup() const { return register_; }
    QLineEdit* OtpEdit(int i) const { return otp_[static_cast<std::size_t>(i)]; }

    // The routines the Read and Write buttons run, bound when the dialog is
    // created ("": none).
    const std::string& SecProtRdFunc() const { return routines_.read; }
    const std::string& SecProtWrFunc() const { return routines_.write; }

protected:
    void reject() override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void ShowRow(int i);
    bool blockLock_;
    SecProtRoutines routines_;
    int count_ = 0;
    std::vector<std::uint32_t> bounds_;  // the parallel-port routines' boundaries
    QTreeWidget* list_;
    QGroupBox* override_ = nullptr;
    QGroupBox* register_ = nullptr;
    std::vector<QLineEdit*> otp_;
};

int ShowOptSecProt();
int ShowOptSecProtM28W();

}  // namespace fennick
