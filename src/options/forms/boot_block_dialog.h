// The "Block Protection" dialog of the boot-block flash families: it shows
// the lockout state as it opens and locks the boot block (or the bottom or
// top block) from its buttons, through a status routine and a write routine
// chosen by algorithm, maker and programmer. Most of these lockouts are
// one-time programmable, so each locking button asks first.
#pragma once

#include <QDialog>
#include <string>

class QGroupBox;
class QPushButton;

namespace fennick {

struct BootBlockRoutines {
    std::string BootBlockRdFunc;   // logs the state
    std::string BootBlockActFunc;  // takes 0 or 1: registered as "<name>_0" and "<name>_1", or once as "<name>"
};

// The pair for the current device and programmer model.
BootBlockRoutines ChooseBootBlockRoutines();

class BootBlockDialog : public QDialog {
    Q_OBJECT
public:
    explicit BootBlockDialog(QWidget* parent = nullptr);

    QGroupBox* Group(int i) const { return groups_[i]; }  // 0..3
    QGroupBox* OverrideGroup() const { return override_; }
    QPushButton* Button(const char* name) const;
    const BootBlockRoutines& Routines() const { return routines_; }

private:
    // The write routine with its argument after the question (none: no
    // question); then the confirmation or the failure, and the state again.
    void Act(const char* question, int flag, const char* done);
    // The buttons' handlers, each bound to both buttons of its kind, and the
    // override choice (stored at once).
    void ButtonActivateClick();
    void ButtonActvateBottomClick();
    void ButtonActivateTopClick();
    void ButtonDisableBootBlockLockoutClick();
    void RadioGroupProtectOverrideClick(int index);

    BootBlockRoutines routines_;
    QGroupBox* groups_[4] = {};
    QGroupBox* override_ = nullptr;
};

// The "Lockout Option" dialog of the firmware-hub flash: the lockout state as
// it opens, and one button that activates the lockout for good.
class HubLockoutDialog : public QDialog {
    Q_OBJECT
public:
    explicit HubLockoutDialog(QWidget* parent = nullptr);
    QPushButton* Button(const char* name) const;

private:
    // Asks, activates the lockout for good and closes the dialog.
    void ButtonActivateClick();
};

// Registers both dialogs.
void RegisterBootBlockDialog();
// The lockout routines also under their dialog names (thin entries).
void RegisterBootBlockRoutineNames();

}  // namespace fennick
