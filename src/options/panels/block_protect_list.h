// The option container of the small serial flash whose status register is a
// lock bit and a fixed list of block-protection choices: the status shown as
// eight characters ("x" outside the display mask), a lock row and a choice
// row. What the choices mean for the status bits is the family's table.
#pragma once

#include <QGroupBox>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "options/option_store.h"
#include "options/panels/option_container.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace fennick {

struct BlockProtectList {
    std::string lockLabel;  // empty: no lock row
    std::string protLabel;
    std::uint8_t displayMask = 0;
    std::vector<std::string> items;
    // The choice of a status value, and the status after a choice.
    std::function<int(std::uint8_t status)> indexOf;
    std::function<std::uint8_t(std::uint8_t status, int index)> apply;
    Store live;
};

// The eight-character status text: bit 7 first, "x" outside the mask.
std::string StatusBitsText(std::uint8_t value, std::uint8_t mask);

// The lists of the SST25WF (526) and AT25-type (527) families for the
// current device.
BlockProtectList SST25WFList();
BlockProtectList AT25List();

class BlockProtectContainer : public OptionContainer {
public:
    explicit BlockProtectContainer(BlockProtectList list);
    QGroupBox* GbOption() override { return box_; }
    void Ok(std::uint8_t& valid) override;

    std::uint8_t Working() const { return value_; }
    QComboBox* Lock() const { return lock_; }
    QComboBox* Choices() const { return choices_; }
    QLineEdit* StatusText() const { return text_; }

private:
    void Show();
    BlockProtectList list_;
    std::uint8_t value_;
    QGroupBox* box_;
    QComboBox* lock_ = nullptr;
    QComboBox* choices_;
    QLineEdit* text_;
};

}  // namespace fennick
