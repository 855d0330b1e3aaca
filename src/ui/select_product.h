// Choice of the programmer model that the program drives. Confirming it
// switches the whole program over: hardware binding, caption, port,
// connection, current device and option values.
#pragma once

#include <QDialog>
#include <array>

class QDialogButtonBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace fennick {

struct ProductChoice {
    const char* name;
    const char* caption;
    int model;
};
inline constexpr std::array<ProductChoice, 5> kProductChoices = {{
    {"RbYv3", "Yorvane III", 8},
    {"RbHk2", "Halvek II (4Gang)", 9},
    {"RbYv2", "Yorvane II", 4},
    {"RbDn2", "Dunmere2", 7},
    {"RbHk", "Halvek (4Gang)", 6},
}};
inline constexpr int kDefaultProduct = 8;

class TFormSelectProduct : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelectProduct(QWidget* parent = nullptr);

    // The model of the first checked button; 8 when none is checked.
    int ChosenModel() const;
    QRadioButton* Button(int i) const { return buttons_.at(static_cast<std::size_t>(i)); }
    QPushButton* BitBtnOk = nullptr;
    QPushButton* BitBtnCancel = nullptr;
    QGroupBox* GbSelProd = nullptr;

    void setVisible(bool visible) override;

private:
    std::array<QRadioButton*, kProductChoices.size()> buttons_{};
};

// Switches the program to the model (the dialog's OK).
void ApplyProduct(int model);

// Shows the dialog modally, centred on the owner; true when it was confirmed.
bool ShowSelectProduct(QWidget* owner);

}  // namespace fennick
