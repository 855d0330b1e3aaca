#include "options/forms/opt_89lpx05x.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "algo/mcs51/mcs51_option_lists.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "options/forms/option_form.h"
#include "options/panels/option_panels.h"
#include "ui/lang_fonts.h"

namespace fennick {

int& FuseData(int i) {
    if (i < kLpFuseCount_416) return LpFuseData_416[static_cast<std::size_t>(i)];
    return LpLockData_416[static_cast<std::size_t>(i - kLpFuseCount_416)];
}

namespace {

constexpr int kP = 0x00, kU = 0xFF;  // programmed, unprogrammed

struct FuseItem {
    const char* text;
    std::vector<int> bytes;  // in the order of `entries`
};
struct FuseList {
    const char* name;
    const char* label;
    std::vector<int> entries;  // fuse row entries, in the order the item texts name them
    std::vector<FuseItem> items;
};

const std::vector<FuseList>& FuseLists() {
    static const std::vector<FuseList> lists = {
        {"ComboBoxClockSourceA",
         "Clock Source A",
         {1, 0},
         {{"FFh FFh High Speed Crystal Oscillator on XTAL1A/XTAL2A (XTAL)", {kU, kU}},
          {"FFh 00h Low Power Crystal Oscillator on XTAL1A/XTAL2A (XTAL)", {kU, kP}},
          {"00h FFh External Clock on XTAL1A (XCLK)", {kP, kU}},
          {"00h 00h Internal 8 MHz RC Oscillator (IRC)", {kP, kP}}}},
        {"ComboBoxStartUpTime",
         "Start-up Time",
         {3, 2},
         {{"00h 00h 1 ms (XTAL); 16 us (XCLK/IRC)", {kP, kP}},
          {"00h FFh 2 ms (XTAL); 512 us (XCLK/IRC)", {kP, kU}},
          {"FFh 00h 4 ms (XTAL); 1 ms (XCLK/IRC)", {kU, kP}},
          {"FFh FFh 16 ms (XTAL); 4 ms (XCLK/IRC)", {kU, kU}}}},
        {"ComboxBootloaderJumpBit",
         "Bootloader Jump Bit",
         {4},
         {{"FFh: Reset to user application at 0000H", {kU}}, {"00h: Reset to ROM bootloader at F800H", {kP}}}},
        {"ComboBoxExternalRamEnable",
         "External RAM Enable",
         {5},
         {{"FFh: External RAM enabled at reset (EXTRAM = 1)", {kU}},
          {"00h: External RAM disabled at reset (EXTRAM = 0)", {kP}}}},
        {"ComboBoxCompatibilityMode",
         "Compatibility Mode",
         {6},
         {{"FFh: CPU functions in 12-clock Compatibility mode", {kU}},
          {"00h: CPU functions is single-cycle Fast mode", {kP}}}},
        {"ComboBoxISPEnable",
         "ISP Enable",
         {7},
         {{"FFh: In-System Programming Enabled", {kU}},
          {"00h: In-System Programming Disabled (Enabled at POR only)", {kP}}}},
        {"ComboBoxX1X2Mode",
         "X1/X2 Mode",
         {8},
         {{"FFh: X1 Mode (System clock is divided-by-two)", {kU}},
          {"00h: X2 Mode (System clock is not divided-by-two)", {kP}}}},
        {"ComboBoxOCDEnable",
         "OCD Enable",
         {9},
         {{"FFh: On-Chip Debug is Disabled", {kU}}, {"00h: On-Chip Debug is Enabled", {kP}}}},
        {"ComboBoxUserSignatureProgramming",
         "User Signature Programming",
         {10},
         {{"FFh: Programming of User Signature Disabled", {kU}}, {"00h: Programming of User Signature Enabled", {kP}}}},
        {"ComboBoxTristatePorts",
         "Tristate Ports",
         {11},
         {{"FFh: I/O Ports start in input-only mode (tristated) after reset", {kU}},
          {"00h: I/O Ports start in quasi-bidirectional mode after reset", {kP}}}},
        {"ComboBoxLowPowerMode",
         "Low Power Mode",
         {14, 13},
         {{"FFh FFh Low Power Mode", {kU, kU}},
          {"FFh 00h Normal Mode", {kU, kP}},
          {"00h FFh Extra Low Power Mode (FOSC ≤ 1 MHz)", {kP, kU}},
          {"00h 00h Normal Mode", {kP, kP}}}},
        {"ComboBoxR1Enable",
         "R1 Enable",
         {15},
         {{"FFh: 5 Mohm resistor on XTAL1A Disabled", {kU}}, {"00h: 5 Mohm resistor on XTAL1A Enabled", {kP}}}},
        {"ComboBoxProgramLockBits",
         "Program Lock Bits",
         {19, 20, 21},
         {{"FF FF FF: No program lock features", {kU, kU, kU}},
          {"00 FF FF:Further programming of the Flash is disabled", {kP, kU, kU}},
          {"00 00 FF:Further programming of the Flash is disabled and verify (read) is also disabled", {kP, kP, kU}},
          {"00 00 00:Further programming of the Flash is disabled and verify (read) is also disabled; External "
           "execution above 32K when BMS = 1 is disabled",
           {kP, kP, kP}}}},
    };
    return lists;
}

// Lock choice of SubAlgo 1 in bits 1..0: 10b lock bit 1, 00b bits 1 and 2,
// 11b none (01b shows as none).
constexpr int kLockItemOfBits[4] = {1, 2, 0, 2};
constexpr std::uint8_t kLockBitsOfItem[3] = {0x02, 0x00, 0x03};

const char* const kFuseCaptions1[4] = {"[Bit7] &XTAL Osc Bypass", "[Bit6] &User Row Programming", "[Bit5] &X2 Clock",
                                       "[Bit4] &Serial Programming"};
const char* const kFuseCaptions0[4] = {"[Bit0] &ISP Enable", "[Bit1] &XTAL Osc Bypass", "[Bit2] &User Row Programming",
                                       "[Bit3] &System Clock Out"};

const char* const kFuseBoxNames[4] = {"CheckBoxFuse0", "CheckBoxFuse1", "CheckBoxFuse2", "CheckBoxFuse3"};
const char* const kFuseLabelNames[4] = {"LabelFuse0", "LabelFuse1", "LabelFuse2", "LabelFuse3"};

bool RowKind() { return SubAlgo == 2 || SubAlgo == 3; }

}  // namespace

TFormOpt89LPx05x::TFormOpt89LPx05x(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormOpt89LPx05x");
    setWindowTitle("Option");
    setFont(LangCaptionFont(font()));
    auto* outer = new QVBoxLayout(this);

    radioGroupLockBits_ = new QGroupBox("&Lock Bits", this);
    radioGroupLockBits_->setObjectName("RadioGroupLockBits");
    auto* rl = new QVBoxLayout(radioGroupLockBits_);
    lockGroup_ = new QButtonGroup(radioGroupLockBits_);
    const char* lockItems[3] = {"Lock Bit 1 ", "Lock Bit 1 and 2", "None"};
    for (int i = 0; i < 3; ++i) {
        auto* rb = new QRadioButton(lockItems[i], radioGroupLockBits_);
        lockGroup_->addButton(rb, i);
        rl->addWidget(rb);
    }
    outer->addWidget(radioGroupLockBits_);

    groupBox1_ = new QGroupBox("&Fuse Bits", this);
    groupBox1_->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(groupBox1_);
    for (int i = 0; i < 4; ++i) {
        checks_[static_cast<std::size_t>(i)] = new QCheckBox(kFuseCaptions0[i], groupBox1_);
        checks_[static_cast<std::size_t>(i)]->setObjectName(kFuseBoxNames[i]);
        labels_[static_cast<std::size_t>(i)] = new QLabel(groupBox1_);
        labels_[static_cast<std::size_t>(i)]->setObjectName(kFuseLabelNames[i]);
        grid->addWidget(checks_[static_cast<std::size_t>(i)], i, 0);
        grid->addWidget(labels_[static_cast<std::size_t>(i)], i, 1);
        connect(checks_[static_cast<std::size_t>(i)], &QCheckBox::clicked, this, [this] { CheckBoxClick(); });
    }
    outer->addWidget(groupBox1_);

    panel2_ = new QWidget(this);
    panel2_->setObjectName("Panel2");
    auto* form = new QFormLayout(panel2_);
    for (const auto& l : FuseLists()) {
        auto* c = new QComboBox(panel2_);
        c->setObjectName(l.name);
        for (const auto& item : l.items) c->addItem(QString::fromUtf8(item.text));
        IgnoreWheel(c);
        form->addRow(l.label, c);
        lists_.push_back(c);
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!showing_) Change();
        });
    }
    outer->addWidget(panel2_);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    ok_->setObjectName("BitBtnOk");
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    cancel_->setObjectName("BitBtn2");
    connect(ok_, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The lists write the fuse row as they change; Cancel (or the close box)
    // puts back the row the dialog opened on, so a cancelled choice is never
    // programmed.
    for (int i = 0; i < kFuseDataCount; ++i) opened_[static_cast<std::size_t>(i)] = FuseData(i);
    connect(this, &QDialog::rejected, this, [this] {
        for (int i = 0; i < kFuseDataCount; ++i) FuseData(i) = opened_[static_cast<std::size_t>(i)];
    });
    outer->addWidget(buttons);

    bool row = RowKind();
    radioGroupLockBits_->setVisible(!row);
    groupBox1_->setVisible(!row);
    panel2_->setVisible(row);
    if (row) {
        ShowFuseData();
    } else if (SubAlgo == 1) {
        std::uint8_t v = svAT89LPx05xFuses1.Get();
        for (int i = 0; i < 4; ++i) {
            checks_[static_cast<std::size_t>(i)]->setText(kFuseCaptions1[i]);
            checks_[static_cast<std::size_t>(i)]->setChecked((v >> (7 - i)) & 1u);
        }
        lockGroup_->button(kLockItemOfBits[v & 3])->setChecked(true);
    } else {
        std::uint8_t v = svAT89LPx05xFuses.Get();
        for (int i = 0; i < 4; ++i) checks_[static_cast<std::size_t>(i)]->setChecked((v >> i) & 1u);
        if (auto* b = lockGroup_->button(svLockBitsLPx05x.Get())) b->setChecked(true);
    }
    CheckBoxClick();
}

void TFormOpt89LPx05x::ShowFuseLabel(QCheckBox* box, QLabel* label) {
    label->setText(box->isChecked() ? "Disabled [1]" : "Enabled [0]");
}

void TFormOpt89LPx05x::CheckBoxClick() {
    for (int i = 0; i < 4; ++i)
        ShowFuseLabel(checks_[static_cast<std::size_t>(i)], labels_[static_cast<std::size_t>(i)]);
}

void TFormOpt89LPx05x::ShowFuseData() {
    showing_ = true;
    const auto& lists = FuseLists();
    for (std::size_t l = 0; l < lists.size(); ++l) {
        for (std::size_t it = 0; it < lists[l].items.size(); ++it) {
            bool match = true;
            for (std::size_t k = 0; k < lists[l].entries.size(); ++k)
                match = match && FuseData(lists[l].entries[k]) == lists[l].items[it].bytes[k];
            if (match) {
                lists_[l]->setCurrentIndex(static_cast<int>(it));
                break;
            }
        }
    }
    showing_ = false;
}

void TFormOpt89LPx05x::Change() {
    const auto& lists = FuseLists();
    for (std::size_t l = 0; l < lists.size(); ++l) {
        int it = lists_[l]->currentIndex();
        if (it < 0) continue;
        for (std::size_t k = 0; k < lists[l].entries.size(); ++k)
            FuseData(lists[l].entries[k]) = lists[l].items[static_cast<std::size_t>(it)].bytes[k];
    }
    ShowFuseData();
}

void TFormOpt89LPx05x::BitBtnOkClick() {
    if (RowKind()) {
        ShowFuseData();
    } else if (SubAlgo == 1) {
        std::uint8_t v = svAT89LPx05xFuses1.Get() & 0x0C;  // bits 3..2 kept
        int item = lockGroup_->checkedId();
        v |= kLockBitsOfItem[item >= 0 && item < 3 ? item : 2];
        for (int i = 0; i < 4; ++i)
            if (checks_[static_cast<std::size_t>(i)]->isChecked()) v |= static_cast<std::uint8_t>(0x80u >> i);
        svAT89LPx05xFuses1.Set(v);
    } else {
        int item = lockGroup_->checkedId();
        if (item >= 0) svLockBitsLPx05x.Set(static_cast<std::uint8_t>(item));
        std::uint8_t v = svAT89LPx05xFuses.Get() & 0xF0;
        for (int i = 0; i < 4; ++i)
            if (checks_[static_cast<std::size_t>(i)]->isChecked()) v |= static_cast<std::uint8_t>(1u << i);
        svAT89LPx05xFuses.Set(v);
    }
    CheckBoxClick();
    accept();
}

void RegisterOpt89LPx05x() {
    RegisterOptionDialog("ShowOpt89LPx05x", [] { return std::make_unique<TFormOpt89LPx05x>(); });
}

}  // namespace fennick
