// A status register edited as a lock (one bit, usually SRWD), optional
// further one-bit rows, and one choice list of protection settings, with the
// register shown read-only as eight characters ("x" where a bit is not the
// dialog's). A second register (a one-time top/bottom bit) may sit below it;
// changing it rebuilds the choice texts.
//
// A choice writes its bits into the register's protection field; the stored
// register selects the first choice whose pattern it matches, the pattern's
// "x" bits being ones the choice does not care about.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "options/option_store.h"
#include "options/panels/option_container.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QGroupBox;

namespace fennick {

struct LockRowDesc {
    std::string label;
    int bit = 7;
    std::vector<std::string> items{"[0] Disable", "[1] Enable"};
};

struct ProtectChoice {
    std::string text;
    std::uint8_t bits = 0;  // register bits the choice writes (inside the list's field)
    std::uint8_t care = 0;  // bits of the field the pattern fixes; 0: the whole field
};

struct LockChoiceDesc {
    std::string title = " Options ";
    std::string statusLabel = " Status Register ";
    Store status;
    std::uint8_t displayMask = 0xFF;
    std::vector<LockRowDesc> locks;
    std::string choiceLabel;
    std::uint8_t choiceField = 0;  // the bits a choice replaces
    // The choices for the second register's present value (0 without one).
    std::function<std::vector<ProtectChoice>(std::uint8_t second)> choices;
    // The choice of a stored register; empty: by pattern.
    std::function<int(std::uint8_t status)> indexOf;
    int unmatched = 0;  // index when no pattern matches; -1 leaves the list unselected

    bool hasSecond = false;
    std::string secondLabel = " Configuration Register ";
    Store second;
    std::uint8_t secondMask = 0;
    LockRowDesc secondRow;
};

// Eight characters, bit 7 first: "x" outside the mask, else 0 or 1.
std::string RegMaskText(std::uint8_t value, std::uint8_t mask);
// The first choice whose pattern the register matches, or `unmatched`.
int MatchChoice(std::span<const ProtectChoice> choices, std::uint8_t field, std::uint8_t status, int unmatched);
// The register with a choice written into the field.
std::uint8_t ApplyChoice(std::uint8_t status, std::uint8_t field, const ProtectChoice& choice);

class LockChoicePanel : public QWidget {
    Q_OBJECT
public:
    explicit LockChoicePanel(LockChoiceDesc desc, QWidget* parent = nullptr);

    std::uint8_t Status() const { return status_; }
    std::uint8_t Second() const { return second_; }
    void WriteBack() const;

    QComboBox* LockCombo(int i) const { return locks_[static_cast<std::size_t>(i)]; }
    QComboBox* ChoiceCombo() const { return choice_; }
    QComboBox* SecondCombo() const { return secondCombo_; }
    QLineEdit* StatusText() const { return statusText_; }
    QLineEdit* SecondText() const { return secondText_; }
    QLabel* ChoiceLabel() const { return choiceLabel_; }
    QWidget* SecondPanel() const { return secondPanel_; }

private:
    void Show();
    void Refresh();
    void ChoiceChanged(int index);

    LockChoiceDesc desc_;
    std::uint8_t status_, second_;
    std::vector<ProtectChoice> list_;
    bool loading_ = false;
    std::vector<QComboBox*> locks_;
    QComboBox* choice_ = nullptr;
    QComboBox* secondCombo_ = nullptr;
    QLineEdit* statusText_ = nullptr;
    QLineEdit* secondText_ = nullptr;
    QLabel* choiceLabel_ = nullptr;
    QWidget* secondPanel_ = nullptr;
};

// A container holding one such panel; OK stores the register (and the second).
class LockChoiceContainer : public OptionContainer {
public:
    explicit LockChoiceContainer(LockChoiceDesc desc);
    ~LockChoiceContainer() override;
    QGroupBox* GbOption() override { return box_; }
    void Ok(std::uint8_t& valid) override;
    LockChoicePanel* Panel() const { return panel_; }

private:
    QGroupBox* box_;
    LockChoicePanel* panel_;
};

}  // namespace fennick
