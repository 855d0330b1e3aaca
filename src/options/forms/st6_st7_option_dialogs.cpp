#include "options/forms/st6_st7_option_dialogs.h"

#include <fmt/format.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "engine/dev_names.h"
#include "options/forms/option_form.h"

namespace fennick {
namespace {

// ---- ST62 ----

constexpr St62OptionBit kLayout0[] = {{0, "OSGEN"}, {1, "WDACT"},   {2, "TIM_PULL"}, {3, "NMI PULL"},
                                      {6, "OSCIL"}, {7, "PROTECT"}, {8, "LVD"},      {9, "EXTCNTL"}};
constexpr St62OptionBit kLayout1[] = {{0, "OSGEN"},   {1, "WDACT"}, {3, "NMI PULL"}, {6, "OSCIL"},
                                      {7, "PROTECT"}, {8, "LVD"},   {9, "EXTCNTL"}};
constexpr St62OptionBit kLayout2[] = {{0, "OSGEN"},   {1, "WDACT"},   {2, "NMI PULL"},  {3, "TIM PULL"},
                                      {4, "PROTECT"}, {5, "EXTCNTL"}, {6, "PORT PULL"}};
constexpr St62OptionBit kLayout3[] = {{0, "OSGEN"},      {1, "OSCIL"},      {2, "DELAY"},   {3, "WDACT"},
                                      {4, "PB0-1 PULL"}, {5, "PB2-3 PULL"}, {6, "EXTCNTL"}, {7, "PROTECT"},
                                      {8, "LVD"},        {9, "NMI PULL"},   {12, "ADC SYNC"}};
constexpr St62OptionBit kLayout4[] = {{0, "OSGEN"},   {1, "WDACT"},       {2, "TIM PULL"},   {3, "NMI PULL"},
                                      {5, "PORT PULL"}, {6, "OSCIL"},     {7, "PROTECT"},    {8, "LVD"},
                                      {9, "EXTCNTL"}, {11, "UART FRAME"}, {12, "ADC SYNC"}};
constexpr std::span<const St62OptionBit> kLayouts[] = {kLayout0, kLayout1, kLayout2, kLayout3, kLayout4};
// The group box of each layout, all at one place.
constexpr const char* kGroupNames[] = {"GroupBox0", "GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4"};

// ---- ST7 ----

struct St7List {
    const char* label;
    int byte, shift;
    std::vector<const char*> items;
};
const St7List kSt7Lists[] = {
    {"WDG &HALT [    7] :", 0, 7, {"0", "1"}},
    {"W&DG SW [    6] :", 0, 6, {"0", "1"}},
    {"&VD [5..4] :", 0, 4, {"00", "01", "10", "11"}},
    {"&SEC [3..2] :", 0, 2, {"00", "01", "10", "11"}},
    {"&FMP R [    1] :", 0, 1, {"0", "1"}},
    {"FMP &W [    0] :", 0, 0, {"0", "1"}},
    {"&EXTIT [    7] :", 1, 7, {"0", "1"}},
    {"&RES. [    6] :", 1, 6, {"0", "1"}},
    {"&OSC TYPE [5..4] :", 1, 4, {"00", "01", "10", "11"}},
    {"OS&C RNGE [3..1] :", 1, 1, {"000", "001", "010", "011", "1xx"}},
    {"&PLL OFF [    0] :", 1, 0, {"0", "1"}},
};
constexpr std::uint8_t kSt7Default0 = 0xFC, kSt7Default1 = 0xEF;
constexpr int kRangeWide = 4;  // "1xx"

}  // namespace

std::span<const St62OptionBit> St62OptionBits(int layout) {
    if (layout < 0 || layout > 4) return {};
    return kLayouts[layout];
}

St62OptionDialog::St62OptionDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormOptST62xx");
    setWindowTitle("Option");
    auto* layout = new QVBoxLayout(this);
    for (int v = 0; v < 5; ++v) {
        auto* g = new QGroupBox("Option", this);
        g->setObjectName(kGroupNames[v]);
        auto* col = new QVBoxLayout(g);
        for (const St62OptionBit& b : St62OptionBits(v)) {
            auto* box = new QCheckBox(b.caption, g);
            col->addWidget(box);
            boxes_[static_cast<std::size_t>(v)].push_back(box);
        }
        layout->addWidget(g);
        groups_[static_cast<std::size_t>(v)] = g;
    }
    label_ = new QLabel(this);
    label_->setObjectName("Label1");
    layout->addWidget(label_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    cancel_ = buttons->button(QDialogButtonBox::Cancel);
    connect(ok_, &QPushButton::clicked, this, [this] {
        Store();
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Load();
}

QCheckBox* St62OptionDialog::Box(int bit) const {
    if (layout_ < 0) return nullptr;
    const auto bits = St62OptionBits(layout_);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i].bit == bit) return boxes_[static_cast<std::size_t>(layout_)][i];
    return nullptr;
}

void St62OptionDialog::Load() {
    // The word itself is shown only in the engineering mode.
    label_->setVisible(IsEngMode());
    for (QGroupBox* g : groups_) {
        g->setVisible(false);
        g->setTitle("Option");
    }
    layout_ = SubAlgo1 <= 4 ? SubAlgo1 : -1;
    const std::uint16_t word = layout_ >= 0 ? svST62xxOption[static_cast<std::uint32_t>(layout_)].Get() : 0;
    if (layout_ >= 0) {
        groups_[static_cast<std::size_t>(layout_)]->setVisible(true);
        const auto bits = St62OptionBits(layout_);
        for (std::size_t i = 0; i < bits.size(); ++i)
            boxes_[static_cast<std::size_t>(layout_)][i]->setChecked((word >> bits[i].bit) & 1);
    }
    label_->setText(QString::fromStdString(fmt::format("{:04X}", word)));
}

void St62OptionDialog::Store() {
    if (layout_ < 0) return;
    const auto field = svST62xxOption[static_cast<std::uint32_t>(layout_)];
    std::uint16_t word = field.Get();
    const auto bits = St62OptionBits(layout_);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        word = static_cast<std::uint16_t>(word & ~(1u << bits[i].bit));
        if (boxes_[static_cast<std::size_t>(layout_)][i]->isChecked())
            word = static_cast<std::uint16_t>(word | (1u << bits[i].bit));
    }
    field.Set(word);
    label_->setText(QString::fromStdString(fmt::format("{:04X}", word)));
}

St7OptionDialog::St7OptionDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormOptST7");
    setWindowTitle(QString::fromStdString(MsgText(202)));
    bytes_ = {svSt7Option0.Get(), svSt7Option1.Get()};
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    group0_ = new QGroupBox(this);
    group0_->setObjectName("GroupBoxOption0");
    group1_ = new QGroupBox(this);
    group1_->setObjectName("GroupBoxOption1");
    auto* form0 = new QFormLayout(group0_);
    auto* form1 = new QFormLayout(group1_);
    for (int i = 0; i < kLists; ++i) {
        const St7List& l = kSt7Lists[i];
        QGroupBox* g = l.byte == 0 ? group0_ : group1_;
        auto* combo = new QComboBox(g);
        for (const char* item : l.items) combo->addItem(item);
        auto* label = new QLabel(l.label, g);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(combo);
        (l.byte == 0 ? form0 : form1)->addRow(label, combo);
        combos_[static_cast<std::size_t>(i)] = combo;
    }
    row->addWidget(group0_);
    row->addWidget(group1_, 0, Qt::AlignTop);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    loadDefault_ = buttons->addButton("&Load Default", QDialogButtonBox::ResetRole);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    cancel_ = buttons->button(QDialogButtonBox::Cancel);
    connect(loadDefault_, &QPushButton::clicked, this, &St7OptionDialog::ButtonLoadDefaultClick);
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (SubAlgo == 0) {
            svSt7Option0.Set(bytes_[0]);
            svSt7Option1.Set(bytes_[1]);
        }
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Load();
    Captions();
    for (int i = 0; i < kLists; ++i)
        connect(combos_[static_cast<std::size_t>(i)], &QComboBox::currentIndexChanged, this,
                [this, i](int) { ComboBoxChange(static_cast<List>(i)); });
}

void St7OptionDialog::ButtonLoadDefaultClick() {
    if (SubAlgo != 0) return;
    bytes_ = {kSt7Default0, kSt7Default1};
    Load();
    Captions();
}

void St7OptionDialog::Load() {
    if (SubAlgo != 0) return;
    for (int i = 0; i < kLists; ++i) {
        const St7List& l = kSt7Lists[i];
        const std::uint8_t b = bytes_[static_cast<std::size_t>(l.byte)];
        const int width = l.items.size() == 2 ? 1 : l.items.size() == 4 ? 2 : 3;
        int index = (b >> l.shift) & ((1 << width) - 1);
        if (i == OscRange) index = (b & 0x08) ? kRangeWide : (b >> 1) & 0x03;
        QComboBox* c = combos_[static_cast<std::size_t>(i)];
        const QSignalBlocker quiet(c);
        c->setCurrentIndex(index);
    }
}

void St7OptionDialog::Captions() {
    group0_->setTitle(QString::fromStdString(FormatTemp("OPTION BYTE 0 (%02Xh)", unsigned{bytes_[0]})));
    group1_->setTitle(QString::fromStdString(FormatTemp("OPTION BYTE 1 (%02Xh)", unsigned{bytes_[1]})));
}

void St7OptionDialog::ComboBoxChange(List l) {
    if (SubAlgo == 0) {
        auto set = [this](List which, int index) {
            QComboBox* c = combos_[which];
            const QSignalBlocker quiet(c);
            c->setCurrentIndex(index);
        };
        set(Res, 1);
        if (l == OscType && combos_[OscType]->currentIndex() == 1) set(OscType, 2);
        auto v = [this](List which) { return combos_[which]->currentIndex(); };
        bytes_[0] = static_cast<std::uint8_t>(v(Halt) << 7 | v(Sw) << 6 | v(Vd) << 4 | v(Sec) << 2 | v(FmpR) << 1 |
                                              v(FmpW));
        const int range = v(OscRange) == kRangeWide ? 0x0E : v(OscRange) << 1;
        bytes_[1] = static_cast<std::uint8_t>(v(Extit) << 7 | v(Res) << 6 | v(OscType) << 4 | range | v(PllOff));
    }
    Captions();
}

void RegisterSt6St7OptionDialogs() {
    RegisterOptionDialog("ShowOptST62x", [] { return std::make_unique<St62OptionDialog>(); });
    RegisterOptionDialog("ShowOptST7", [] { return std::make_unique<St7OptionDialog>(); });
}

}  // namespace fennick
