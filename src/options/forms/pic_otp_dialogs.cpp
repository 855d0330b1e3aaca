#include "options/forms/pic_otp_dialogs.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <span>

#include "algo/pic/pic_tables.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "options/option_store.h"
#include "options/panels/masked_digit_edit.h"

namespace fennick {
namespace {

std::uint16_t BufWord(std::uint32_t wordAddress) {
    return static_cast<std::uint16_t>(fennick::Store::Buffer(2 * wordAddress, 2).Get());
}
void SetBufWord(std::uint32_t wordAddress, std::uint16_t v) { fennick::Store::Buffer(2 * wordAddress, 2).Set(v); }

// The four ID nibbles of the buffer as one 16-bit value, ID0 in the top nibble.
std::uint16_t IdValue(std::uint32_t idAddr) {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < 4; ++i) v |= (BufWord(idAddr + i) & 0xFu) << (4 * (3 - i));
    return static_cast<std::uint16_t>(v);
}
void StoreIds(std::uint32_t idAddr, std::uint32_t v) {
    for (std::uint32_t i = 0; i < 4; ++i)
        SetBufWord(idAddr + i, static_cast<std::uint16_t>((v >> (4 * (3 - i))) & 0xF));
    // The two bytes also stay in the option area, as the ID characters.
    fennick::Store::OptionArea(0).Set((v >> 8) & 0xFF);
    fennick::Store::OptionArea(1).Set(v & 0xFF);
}

QDialogButtonBox* OkCancel(QDialog* d, const std::function<void()>& store) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, [d, store] {
        store();
        d->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return buttons;
}

QGroupBox* IdBox(IdHexTextPair* id) {
    auto* box = new QGroupBox("&ID");
    auto* h = new QHBoxLayout(box);
    h->addWidget(id);
    return box;
}

// ---- PIC12C5xx ----

using Names = std::span<const char* const>;
constexpr const char* kF4[] = {"LP oscillator", "XT oscillator", "IntRC oscillator", "ExtRC oscillator"};
constexpr const char* kF4b[] = {"LP oscillator", "XT oscillator", "INTRC oscillator", "EXTRC oscillator"};
constexpr const char* kF8[] = {"LP oscillator",
                               "XT oscillator",
                               "HS oscillator",
                               "Invalid selection",
                               "Int. RC OSC. /RB4 func on RB4/OSC2/CLKOUT",
                               "Int. RC OSC. /CLKOUT func on RB4/OSC2/CLKOUT",
                               "Ext. RC OSC. /RB4 func. on RB4/OSC2/CLKOUT",
                               "Ext. RC OSC. /CLKOUT func on RB4/OSC2/CLKOUT"};
constexpr const char* kF8b[] = {"LP oscillator",
                                "XT oscillator",
                                "HS oscillator",
                                "EC oscillator RB4 func on RB4/OSC2/CLKOUT",
                                "INTOSC with RB4 func on RB4/OSC2/CLKOUT",
                                "INTOSC with CLKOUT func on RB4/OSC2/CLKOUT",
                                "EXTRC with RB4 func on RB4/OSC2/CLKOUT",
                                "EXTRC with CLKOUT func on RB4/OSC2/CLKOUT"};
constexpr const char* kWdte[] = {"WDT disable", "WDT enable"};
constexpr const char* kCp[] = {"Code Memory protected", "Code Memory unprotected"};
constexpr const char* kMclr[] = {"MCLR internally connected to Vdd", "MCLR pin enalbed"};
constexpr const char* kPorls[] = {"POR Level: Data Retention Voltage, 0.6V", "POR Level: Data Retention Voltage, 1.7V"};
constexpr const char* kIofscs[] = {"4 MHz oscillator", "8 MHz oscillator"};
constexpr const char* kMcpu[] = {"MCPU enable", "MCPU disable"};

// Where each group's index sits in the configuration word (-1: the group is
// not part of the variant); FOSC takes foscBits bits from its position.
struct P12Variant {
    Names fosc;
    int foscBits;
    std::array<int, Pic12C5xxDialog::kGroups> at;
};
constexpr int kNone = -1;
constexpr P12Variant kV49{kF8, 3, {0, 3, 4, 5, kNone, kNone, kNone}};
constexpr P12Variant kV1011{kF4, 0, {kNone, 2, 3, 4, kNone, 0, 1}};
constexpr P12Variant kV12{kF4b, 2, {0, 2, 3, 4, kNone, 5, kNone}};
constexpr P12Variant kV13{kF8b, 3, {0, 3, 4, 5, kNone, 6, kNone}};
constexpr P12Variant kVOther{kF4, 2, {0, 2, 3, 4, 5, kNone, kNone}};

const P12Variant& VariantOf(int subAlgo) {
    switch (subAlgo) {
        case 4:
        case 9:
            return kV49;
        case 10:
        case 11:
            return kV1011;
        case 12:
            return kV12;
        case 13:
            return kV13;
        default:
            return kVOther;
    }
}

QGroupBox* RadioBox(const char* title, Names items, QButtonGroup*& group, QWidget* owner) {
    auto* box = new QGroupBox(title);
    auto* v = new QVBoxLayout(box);
    group = new QButtonGroup(owner);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i]);
        group->addButton(b, static_cast<int>(i));
        v->addWidget(b);
    }
    return box;
}

void Check(QButtonGroup* g, int id) {
    if (auto* b = g->button(id)) b->setChecked(true);
}

constexpr std::uint32_t kCalAddrOffset = 128;  // option-area bytes 128-129

}  // namespace

Pic12C5xxDialog::Pic12C5xxDialog(int subAlgo, int subAlgo1, QWidget* parent)
    : QDialog(parent), subAlgo_(subAlgo), id_(new IdHexTextPair(2, true)) {
    setObjectName("TFormOptP12C5xx");
    const auto row = Pic12C5xxRowOf(subAlgo);
    cfgAddr_ = row ? row->cfgAddr : Pic12C5xxTbl[0].cfgAddr;
    idAddr_ = row ? row->idAddr : Pic12C5xxTbl[0].idAddr;
    const P12Variant& v = VariantOf(subAlgo);
    setWindowTitle("Option");

    boxes_[Fosc] = RadioBox("&FOSC", v.fosc, choices_[Fosc], this);
    boxes_[Wdte] = RadioBox("&Watchdog timer", kWdte, choices_[Wdte], this);
    boxes_[Cp] = RadioBox("&Code protection", kCp, choices_[Cp], this);
    boxes_[Mclr] = RadioBox("&MCLR", kMclr, choices_[Mclr], this);
    boxes_[Porls] = RadioBox("&PORLS", kPorls, choices_[Porls], this);
    const bool iofscs = subAlgo >= 10 && subAlgo <= 13;
    boxes_[Iofscs] = RadioBox("&IOFSCS", iofscs ? Names(kIofscs) : Names(), choices_[Iofscs], this);
    boxes_[Mcpu] = RadioBox("MCPU", kMcpu, choices_[Mcpu], this);

    // Which groups the variant shows and lets the user change.
    boxes_[Porls]->setEnabled(subAlgo == 5 || subAlgo == 6);
    if (subAlgo == 10 || subAlgo == 11) {
        boxes_[Porls]->hide();
    } else if (subAlgo == 12 || subAlgo == 13) {
        boxes_[Porls]->hide();
        boxes_[Mcpu]->hide();
    } else {
        boxes_[Iofscs]->hide();
        boxes_[Mcpu]->hide();
    }
    boxes_[Fosc]->setEnabled(!(subAlgo == 7 || subAlgo == 8 || subAlgo == 10 || subAlgo == 11));

    const std::uint16_t w = BufWord(cfgAddr_);
    for (int g = 0; g < kGroups; ++g) {
        if (v.at[g] == kNone) continue;
        const int bits = g == Fosc ? v.foscBits : 1;
        Check(choices_[g], (w >> v.at[g]) & ((1 << bits) - 1));
    }

    // The calibration word matters only to the flash A-row parts, whose
    // Program is the one that honours it.
    auto* calBox = new QGroupBox("Calibration Byte");
    cal_ = new QCheckBox("Calibration Byte Program");
    addrLabel_ = new QLabel("Buffer Address");
    addr_ = new QLineEdit;
    addr_->setMaxLength(4);
    addr_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9a-fA-F]{0,4}"), addr_));
    addrLabel_->setBuddy(addr_);
    auto* cg = new QGridLayout(calBox);
    cg->addWidget(cal_, 0, 0, 1, 2);
    cg->addWidget(addrLabel_, 1, 0);
    cg->addWidget(addr_, 1, 1);
    cal_->setEnabled((subAlgo == 2 || subAlgo == 3) && subAlgo1 == 1);
    cal_->setChecked(svPic12CalWord.Get() != 0);
    auto follow = [this] {
        addrLabel_->setEnabled(cal_->isChecked());
        addr_->setEnabled(cal_->isChecked());
    };
    connect(cal_, &QCheckBox::toggled, this, follow);
    follow();
    addr_->setText(QString::fromStdString(fmt::sprintf("%04x", fennick::Store::OptionArea(kCalAddrOffset, 2).Get())));

    id_->SetValue(IdValue(idAddr_));

    auto* grid = new QGridLayout;
    grid->addWidget(boxes_[Fosc], 0, 0, 3, 1);
    grid->addWidget(boxes_[Wdte], 0, 1);
    grid->addWidget(boxes_[Cp], 1, 1);
    grid->addWidget(boxes_[Mclr], 2, 1);
    grid->addWidget(boxes_[Porls], 3, 0);
    grid->addWidget(boxes_[Iofscs], 3, 0);
    grid->addWidget(boxes_[Mcpu], 3, 1);
    grid->addWidget(IdBox(id_), 4, 0);
    grid->addWidget(calBox, 4, 1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addWidget(OkCancel(this, [this] { Store(); }));
}

void Pic12C5xxDialog::Store() {
    const P12Variant& v = VariantOf(subAlgo_);
    std::uint32_t w = BufWord(cfgAddr_);
    // The variant's groups into their bits; bits no group names keep their value.
    static constexpr int kOrder[] = {Fosc, Wdte, Cp, Mclr, Porls, Iofscs, Mcpu};
    static constexpr int kOrder1011[] = {Iofscs, Mcpu, Wdte, Cp, Mclr};
    const std::span<const int> order =
        subAlgo_ == 10 || subAlgo_ == 11 ? std::span<const int>(kOrder1011) : std::span<const int>(kOrder);
    for (int g : order) {
        if (v.at[g] == kNone || choices_[g]->checkedId() < 0) continue;
        const int bits = g == Fosc ? v.foscBits : 1;
        const std::uint32_t m = ((1u << bits) - 1) << v.at[g];
        w = (w & ~m) | ((static_cast<std::uint32_t>(choices_[g]->checkedId()) << v.at[g]) & m);
    }
    SetBufWord(cfgAddr_, static_cast<std::uint16_t>(w));
    StoreIds(idAddr_, id_->Value());
    fennick::Store::OptionArea(kCalAddrOffset, 2).Set(addr_->text().toUInt(nullptr, 16));
    svPic12CalWord.Set(cal_->isChecked() ? 1 : 0);
    WriteBackBufferWindow();
}

// ---- PIC16C7xx ----

namespace {

constexpr std::uint32_t kIdAddr14 = 0x2000, kCfgAddr14 = 0x2007;

struct ListDesc {
    const char* label;
    std::vector<const char*> items;
};

const ListDesc k16C7xxLists[] = {
    {"&Oscillator Selection",
     {"LP oscillator.", "XT oscillator.", "HS oscillator.", "EC oscillator.",
      "INTR oscillator, I/O function on RA6/OSC2/CLKOUT pin", "INTR oscillator, CLKOUT funciont on RA6/OSC2/CLKOUT pin",
      "ER oscillator, I/O function on RA6/OSC2/CLKOUT pin", "ER oscillator, CLKOUT funciont on RA6/OSC2/CLKOUT pin"}},
    {"&Watchdog Timer", {"WDT disable.", "WDT enable."}},
    {"&Power-up Timer", {"PWRT enabled.", "PWRT disabled."}},
    {"MCLR function select", {"RA5/MCLR pin function is dital input.", "RA5/MCLR pin function is MCLR."}},
    {"&Brown-out Reset", {"Brown-out Detect Reset disabled.", "Brown-out Detect Reset enabled."}},
    {"Brown-out Reset &Voltage", {"Vbor set to 4.5V.", "Vbor set to 4.2V.", "Vbor set to 2.7V.", "Vbor set to 2.5V."}},
    {"&Code Protection", {"All of program memory code protected.", "Program memory code protection off."}},
};

QComboBox* AddList(QFormLayout* form, const char* label, const std::vector<const char*>& items,
                   QLabel** labelOut = nullptr) {
    auto* c = new QComboBox;
    for (const char* t : items) c->addItem(t);
    auto* l = new QLabel(label);
    l->setBuddy(c);
    form->addRow(l, c);
    if (labelOut) *labelOut = l;
    return c;
}

}  // namespace

Pic16C7xxDialog::Pic16C7xxDialog(QWidget* parent) : QDialog(parent), id_(new IdHexTextPair(2, true)) {
    setObjectName("TForm16C7xx");
    setWindowTitle("Option");
    auto* box = new QGroupBox("&Option");
    auto* form = new QFormLayout(box);
    for (int l = 0; l < kLists; ++l) lists_[l] = AddList(form, k16C7xxLists[l].label, k16C7xxLists[l].items);
    const std::uint16_t w = BufWord(kCfgAddr14);
    lists_[Fosc]->setCurrentIndex(w & 7);
    lists_[Wdten]->setCurrentIndex((w >> 3) & 1);
    lists_[Pwrten]->setCurrentIndex((w >> 4) & 1);
    lists_[Mclren]->setCurrentIndex((w >> 5) & 1);
    lists_[Boren]->setCurrentIndex((w >> 6) & 1);
    lists_[Borv]->setCurrentIndex((w >> 10) & 3);
    lists_[Cp]->setCurrentIndex((w >> 8) & 1);
    id_->SetValue(IdValue(kIdAddr14));
    auto* top = new QVBoxLayout(this);
    top->addWidget(box);
    top->addWidget(IdBox(id_));
    top->addWidget(OkCancel(this, [this] { Store(); }));
}

void Pic16C7xxDialog::Store() {
    std::uint32_t w = static_cast<std::uint32_t>(lists_[Fosc]->currentIndex()) |
                      static_cast<std::uint32_t>(lists_[Wdten]->currentIndex()) << 3 |
                      static_cast<std::uint32_t>(lists_[Pwrten]->currentIndex()) << 4 |
                      static_cast<std::uint32_t>(lists_[Mclren]->currentIndex()) << 5 |
                      static_cast<std::uint32_t>(lists_[Boren]->currentIndex()) << 6 |
                      static_cast<std::uint32_t>(lists_[Borv]->currentIndex()) << 10;
    // Protection off sets both copies of the two protection bits; bits 7,
    // 14 and 15 are 0 (Security sets them when it burns the word).
    if (lists_[Cp]->currentIndex() == 1) w |= 0x3300;
    SetBufWord(kCfgAddr14, static_cast<std::uint16_t>(w));
    StoreIds(kIdAddr14, id_->Value());
    WriteBackBufferWindow();
}

// ---- PIC17C4x ----

Pic17C4xDialog::Pic17C4xDialog(int subAlgo, QWidget* parent) : QDialog(parent), subAlgo_(subAlgo) {
    setObjectName("TFormP17C4x");
    setWindowTitle("Option");
    auto* box = new QGroupBox("Option");
    auto* form = new QFormLayout(box);
    lists_[Fosc] =
        AddList(form, "Oscillator [FOSC]", {"LF oscillator.", "RC oscillator.", "XT oscillator.", "EC oscillator."});
    lists_[Wdtps] =
        AddList(form, "Watchdog Timer [WDTPS]",
                {"WDT disabled, 16bit overflow timer", "WDT enabled, postscaler = 64", "WDT enabled, postscaler = 256",
                 subAlgo == 2 ? "WDT enabled, postscaler = 1" : "WDT enabled, postscaler = 0"});
    lists_[Boden] =
        AddList(form, "Breown Out [BODEN]",
                {"Browm-out Detect Circuitry disabled.", "Browm-out Detect Circuitry enabled."}, &bodenLabel_);
    lists_[Pm] = AddList(form, "Processore Mode [PM]",
                         {"Code protected microcontroller mode", "Extended Microcontroller mode",
                          "Microcontroller mode", "Microprocessor mode"});
    bodenLabel_->setVisible(subAlgo == 2);
    lists_[Boden]->setVisible(subAlgo == 2);
    const auto w = static_cast<std::uint16_t>(fennick::Store::Buffer(kPic17CfgByte, 2).Get());
    lists_[Fosc]->setCurrentIndex(w & 3);
    lists_[Wdtps]->setCurrentIndex((w >> 2) & 3);
    lists_[Boden]->setCurrentIndex((w >> 14) & 1);
    const std::uint16_t pm = w & 0x8050;
    lists_[Pm]->setCurrentIndex(pm == 0x8050 ? 3 : pm == 0x8040 ? 2 : pm == 0x8010 ? 1 : 0);
    auto* top = new QVBoxLayout(this);
    top->addWidget(box);
    top->addWidget(OkCancel(this, [this] { Store(); }));
}

void Pic17C4xDialog::Store() {
    const fennick::Store word = fennick::Store::Buffer(kPic17CfgByte, 2);
    std::uint32_t w = word.Get() & (subAlgo_ == 2 ? 0x3FA0u : 0x7FA0u);
    w |= static_cast<std::uint32_t>(lists_[Fosc]->currentIndex()) |
         static_cast<std::uint32_t>(lists_[Wdtps]->currentIndex()) << 2 |
         static_cast<std::uint32_t>(lists_[Boden]->currentIndex()) << 14;
    static constexpr std::uint32_t kPmBits[] = {0, 0x8010, 0x8040, 0x8050};
    w |= kPmBits[std::max(lists_[Pm]->currentIndex(), 0)];
    DbgPrintf("OptionConfigWord:%04x", w);
    word.Set(w);
    WriteBackBufferWindow();
}

}  // namespace fennick
