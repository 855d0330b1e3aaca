// The password dialogs of the secure serial memories: the passwords the chip
// in the socket has and the new ones to give it, kept in the settings, and a
// button that changes them on the chip at once. Passwords are typed as 16
// hexadecimal digits in masked edits; an entry with fewer digits is refused,
// never padded into a password nobody chose.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/sv_record.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace fennick {

// 8 bytes as 16 lower-case hexadecimal digits, the first byte first.
std::string X76PwToText(std::span<const std::uint8_t> pw);
// 16 hexadecimal digits as 8 bytes; nothing for any other entry.
std::optional<std::array<std::uint8_t, 8>> X76TextToPw(std::string_view text);
// A register typed in hexadecimal: its low byte; one digit reads as 0x0N.
// Nothing for a blank entry or one with other characters.
std::optional<std::uint8_t> HexEntryByte(std::string_view text);

// A masked edit of one password: hexadecimal digits only (a-f upper-cased).
class PasswordEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordEdit(QWidget* parent = nullptr);
};

// One password edit bound to its settings slot.
struct PasswordRow {
    const char* label;
    SvBytes slot;
    PasswordEdit* edit = nullptr;
    QLabel* caption = nullptr;
};

// Shared by both dialogs: the edits of the passwords shown, their loading,
// their checked storing, and the change on the chip.
class PasswordDialogBase : public QDialog {
    Q_OBJECT
public:
    QPushButton* ChangeButton() const { return change_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    // The edit of a settings slot, or null when it is not shown.
    PasswordEdit* EditOf(SvBytes slot) const;

protected:
    explicit PasswordDialogBase(QWidget* parent);
    QGroupBox* PasswordGroup(const char* title, std::vector<PasswordRow> rows);
    void LoadPasswords();
    // Every shown password, checked first: false (with a message naming the
    // edit) when one is incomplete; nothing is stored then.
    bool StorePasswords();
    // Stores, runs the chip's password change and reports it; the routine
    // records each password the chip took.
    void ChangePasswords(const char* routine, const std::function<bool()>& store);

    std::vector<PasswordRow> rows_;
    QPushButton* change_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// X76F100 (one zone) and X76F640 (two zones, reset password and options).
class X76F100PasswordDialog : public PasswordDialogBase {
    Q_OBJECT
public:
    explicit X76F100PasswordDialog(QWidget* parent = nullptr);
    void accept() override;
    QCheckBox* ResetPasswordBox() const { return resetPassword_; }
    QCheckBox* ResetDeviceBox() const { return resetDevice_; }

private:
    bool Store();
    void ApplyResetRule();
    bool x640_ = false;
    QCheckBox* resetPassword_ = nullptr;
    QCheckBox* resetDevice_ = nullptr;
};

// X76F041: three passwords and the five configuration registers.
class X76F041PasswordDialog : public PasswordDialogBase {
    Q_OBJECT
public:
    explicit X76F041PasswordDialog(QWidget* parent = nullptr);
    void accept() override;
    QComboBox* AccessBits(int block) const { return access_[static_cast<std::size_t>(block)]; }
    QComboBox* FunctionalBits(int block) const { return functional_[static_cast<std::size_t>(block)]; }
    QComboBox* Ua() const { return ua_; }
    QComboBox* Rcr() const { return rcr_; }
    QComboBox* Rce() const { return rce_; }
    QLineEdit* Rr() const { return rr_; }
    QLineEdit* Rc() const { return rc_; }

private:
    void LoadRegisters();
    std::array<QComboBox*, 4> access_{};
    std::array<QComboBox*, 4> functional_{};
    QComboBox *ua_ = nullptr, *rcr_ = nullptr, *rce_ = nullptr;
    QLineEdit *rr_ = nullptr, *rc_ = nullptr;
};

// Registers both dialogs under their show names.
void RegisterSecurePasswordDialogs();

}  // namespace fennick
