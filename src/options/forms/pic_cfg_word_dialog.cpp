#include "options/forms/pic_cfg_word_dialog.h"

#include <fmt/format.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "options/panels/masked_digit_edit.h"
#include "ui/lang_fonts.h"

namespace fennick {

std::array<std::uint32_t, 14> PicCfgField{};
std::array<std::uint8_t, 2> PicCustomerId{};

namespace {

// Field captions, by field number.
constexpr const char* kCaptions[kPicCfgFieldCount] = {
    "&Oscillator[FOSC]",     "&Watchdog Timer[WDTE]",    "Power-up &Timer[PWRTE]", "&Memory Protect[CP]",
    "&Data Protect[CPD]",    "&Brown Out[BODEN]",        "MC&LR",                  "M&emory Parity",
    "Lo&w Voltage Pgm[LVP]", "&Flash Write Enable[WRT]", "B&ackground Dbg[BKBUG]", "Brow&n out Voltage[BORV]",
    "CCP1 &Selection(CCPMX)", "IOSCFS",
};

// Object names of the lists, by field number.
constexpr const char* kListNames[kPicCfgFieldCount] = {
    "ComboBoxOscillator", "ComboBoxWdtTimer", "ComboBoxPwrUpTimer", "ComboBoxMemProtect", "ComboBoxDataProtect",
    "ComboBoxBrownOut",   "ComboBoxMclr",     "ComboBoxMemParity",  "ComboBoxLvp",        "ComboBoxWrt",
    "ComboBoxBkbug",      "ComboBoxBorv",     "ComboBoxCcpmx",      "ComboBoxIosc",
};

constexpr int kListWidth = 200;
constexpr int kProgrammerReg = 25, kProgrammerRegValue = 15;  // as before an operation on model 0

std::uint16_t CustomerIdValue() { return static_cast<std::uint16_t>(PicCustomerId[0] << 8 | PicCustomerId[1]); }

}  // namespace

void OptPicSplitCfg(const OptPicDevRow& row) {
    // One nibble of each ID word is the customer ID's.
    const auto nibble = [](std::size_t i) { return PicIdNibble[i] & 0xFu; };
    PicCustomerId[0] = static_cast<std::uint8_t>(nibble(0) * 16 + nibble(1));
    PicCustomerId[1] = static_cast<std::uint8_t>(nibble(2) * 16 + nibble(3));
    for (int n = 0; n < kPicCfgFieldCount; ++n)
        PicCfgField[static_cast<std::size_t>(n)] = static_cast<std::uint32_t>(PicFieldValue(row.pattern, n, PicCfgWord));
}

void OptPicJoinCfg(const OptPicDevRow& row) {
    PicIdNibble[0] = PicCustomerId[0] >> 4;
    PicIdNibble[1] = PicCustomerId[0] & 0xFu;
    PicIdNibble[2] = PicCustomerId[1] >> 4;
    PicIdNibble[3] = PicCustomerId[1] & 0xFu;
    // Bits that no field owns are written as 0; Security sets what the part
    // needs there.
    std::uint32_t word = 0;
    for (int n = 0; n < kPicCfgFieldCount; ++n)
        word = PicSetFieldValue(row.pattern, n, word, static_cast<int>(PicCfgField[static_cast<std::size_t>(n)]));
    PicCfgWord = word & 0x7FFF;
    SetPicBufWord(PicCfgAddr, static_cast<std::uint16_t>(PicCfgWord));
    if (PicIdAddr)
        for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(PicIdAddr + i, static_cast<std::uint16_t>(PicIdNibble[i]));
    // The window goes back to the buffer.
    SetBufPage(0x10000);
    SetBufPage(0);
}

PicCfgWordDialog::PicCfgWordDialog(QWidget* parent)
    : QDialog(parent),
      row_(OptPicDevRowOf(SubAlgo1)),
      id_(new IdHexTextPair(2)),
      word_(new QLabel),
      read_(new QPushButton("&Read Current Configuration Fuses")),
      program_(new QPushButton("&Program Configuration Fuses")),
      ok_(new QPushButton("OK")),
      cancel_(new QPushButton("Cancel")) {
    setWindowTitle("Option");
    setObjectName("TFormOptPic");
    setFont(LangCaptionFont(font()));
    id_->Text()->setObjectName("EditCustmerId");
    id_->Hex()->setObjectName("MaskEditCustmerIdHex");
    word_->setObjectName("LabelConfigWord");
    read_->setObjectName("ButtonRead");
    program_->setObjectName("ButtonProgram");
    ok_->setObjectName("BitBtnOk");
    cancel_->setObjectName("BitBtnCancel");
    auto* panel = new QGroupBox;
    auto* grid = new QGridLayout(panel);
    panel->setObjectName("PanelMain");
    auto* idLabel = new QLabel("Custmer &ID");
    auto* hexLabel = new QLabel("ID[0..3]");
    idLabel->setObjectName("LabelCustmerId");
    hexLabel->setObjectName("LabelCustmerIdHex");
    idLabel->setBuddy(id_->Text());
    hexLabel->setBuddy(id_->Hex());
    // The digits first, then the characters, each after its label.
    auto* ids = new QHBoxLayout;
    ids->addWidget(hexLabel);
    ids->addWidget(id_);
    if (auto* pair = qobject_cast<QHBoxLayout*>(id_->layout())) pair->insertWidget(1, idLabel);
    grid->addLayout(ids, 0, 0, 1, 2);
    for (int n = 0; n < kPicCfgFieldCount; ++n) {
        auto* label = new QLabel(kCaptions[n]);
        auto* list = new QComboBox;
        list->setObjectName(kListNames[n]);
        list->setMinimumWidth(kListWidth);
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        label->setBuddy(list);
        grid->addWidget(label, n + 1, 0);
        grid->addWidget(list, n + 1, 1);
        labels_[static_cast<std::size_t>(n)] = label;
        lists_[static_cast<std::size_t>(n)] = list;
    }
    grid->addWidget(word_, kPicCfgFieldCount + 1, 0, 1, 2);

    auto* buttons = new QGridLayout;
    buttons->addWidget(read_, 0, 0);
    buttons->addWidget(ok_, 0, 1);
    buttons->addWidget(program_, 1, 0);
    buttons->addWidget(cancel_, 1, 1);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] {
        BitBtnOkClick();
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(read_, &QPushButton::clicked, this, [this] { ButtonReadClick(); });
    connect(program_, &QPushButton::clicked, this, [this] { ButtonProgramClick(); });

    auto* v = new QVBoxLayout(this);
    v->addWidget(panel);
    v->addLayout(buttons);

    OptPicLoadCfg();
    OptPicSplitCfg(row_);
    Show();
}

void PicCfgWordDialog::Show() {
    const bool ids = PicIdAddr != 0;
    id_->setEnabled(ids);
    if (auto* hexLabel = findChild<QLabel*>("LabelCustmerIdHex")) hexLabel->setEnabled(ids);
    if (ids) id_->SetValue(CustomerIdValue());
    for (int n = 0; n < kPicCfgFieldCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const auto& names = row_.values[i];
        const bool shown = !names.empty();
        labels_[i]->setVisible(shown);
        lists_[i]->setVisible(shown);
        labels_[i]->setEnabled(shown);
        lists_[i]->setEnabled(shown);
        if (!shown) continue;
        lists_[i]->clear();
        for (std::string_view name : names) lists_[i]->addItem(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
        lists_[i]->setCurrentIndex(PicCfgField[i] < names.size() ? static_cast<int>(PicCfgField[i]) : -1);
    }
    word_->setText(QString::fromStdString(fmt::format("Config Word : {:04X}", PicCfgWord & 0xFFFF)));
    adjustSize();
}

void PicCfgWordDialog::BitBtnOkClick() {
    if (id_->isEnabled()) {
        // The bytes are the model: only what was typed changed them.
        const std::uint32_t v = id_->Value();
        PicCustomerId = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    }
    for (int n = 0; n < kPicCfgFieldCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        // Lists the row does not have keep the value read from the buffer.
        if (lists_[i]->isEnabled() && lists_[i]->currentIndex() >= 0)
            PicCfgField[i] = static_cast<std::uint32_t>(lists_[i]->currentIndex());
    }
    OptPicJoinCfg(row_);
    DbgPrintf("PicConfigWord = %04x", PicCfgWord);
}

void PicCfgWordDialog::ButtonReadClick() {
    const PicCfgRoutineSlot& slot = PicCfgRoutineSlotOf(row_.routines);
    int r = kNotAvailable;
    if (slot.readChecked) {
        r = slot.readChecked();
    } else if (slot.read) {
        ClearLinkFailure();
        slot.read();
        r = HwLinkFailed() ? kFailure : kSuccess;
    }
    if (Svc().HwReset) Svc().HwReset();
    if (r == kNotAvailable) {
        LogPrintf("%s: not available", slot.readName);
        return;
    }
    OptPicSplitCfg(row_);
    Show();
    LogLine(r == kSuccess ? "Configuration Fuse Read ok!" : "Configuration Fuse Read error!");
    if (Svc().BeepResult) Svc().BeepResult(r);
}

void PicCfgWordDialog::ButtonProgramClick() {
    BitBtnOkClick();
    OptPicJoinCfg(row_);
    const PicCfgRoutineSlot& slot = PicCfgRoutineSlotOf(row_.routines);
    if (!slot.program) {
        LogPrintf("%s: not available", slot.programName);
        return;
    }
    if (HwModel == 0) HwFunc.WrReg(kProgrammerReg, kProgrammerRegValue);
    const int r = slot.program();
    if (Svc().HwReset) Svc().HwReset();
    LogLine(r == kSuccess ? "Configuration Fuse Program ok!" : "Configuration Fuse Program error!");
    if (Svc().BeepResult) Svc().BeepResult(r);
    Show();
}

}  // namespace fennick
