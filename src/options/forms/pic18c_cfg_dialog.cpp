#include "options/forms/pic18c_cfg_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/services.h"
#include "options/option_store.h"
#include "options/panels/masked_digit_edit.h"
#include "ui/lang_fonts.h"

namespace fennick {
namespace {

constexpr std::uint32_t kCfgBase = 0x300000, kIdBase = 0x200000;
constexpr int kIdNibbles = 8;

using L = Pic18CCfgDialog::List;

// One list: its control and label, the configuration byte and bits it
// shows, and its items (item 0 first).
struct ListRow {
    const char* name;
    const char* label;
    int byte, shift, bits;
    std::vector<const char*> items;
};

const std::vector<const char*> kFoscAll = {"LP oscillator",
                                           "XT oscillator",
                                           "HS oscillator",
                                           "RC oscillator",
                                           "EC oscillator w/OSC2 configured as divide by 4 clock out",
                                           "EC oscillator w/OSC2 configured as RA6",
                                           "HS oscillator with PLL enabled/Clock frequency = (4XFosc)",
                                           "RC oscillator w/OSC2 configured as RA6"};

const std::array<ListRow, Pic18CCfgDialog::kLists>& Rows() {
    static const std::array<ListRow, Pic18CCfgDialog::kLists> rows = {{
        {"ComboBoxCP", "&Code Protection", 0, 0, 1,
         {"All of program memory code protected", "Program memory code protection off"}},
        {"ComboBoxOSCSEN", "Oscillator System Clock &Switch", 1, 5, 1,
         {"Oscillator system clock switch option is enabled", "Oscillator system clock switch option is disabled"}},
        {"ComboBoxFOSC", "&Oscillator Selection", 1, 0, 3, kFoscAll},
        {"ComboBoxBORV", "Brown-out Reset &Voltage", 2, 2, 2,
         {"Vbor set to 4.5V", "Vbor set to 4.2V", "Vbor set to 2.7V", "Vbor set to 2.0V"}},
        {"ComboBoxBOREN", "&Brown-out Reset", 2, 1, 1, {"Brown-out Reset disabled.", "Brown-out Reset enabled."}},
        {"ComboBoxPWRTEN", "&Power-up Timer", 2, 0, 1, {"PWRT enabled.", "PWRT disabled."}},
        {"ComboBoxWDTPS", "Watchdog Timer &Postscale", 3, 1, 3,
         {"1:1", "1:2", "1:4", "1:8", "1:16", "1:32", "1:64", "1:128"}},
        {"ComboBoxWDTEN", "&Watchdog Timer", 3, 0, 1, {"WDT disable", "WDT enable"}},
        {"ComboBoxCCP2MX", "CCP2 &Mux", 5, 0, 1,
         {"CCP2 input/output is multiplexed with RB3", "CCP2 input/output is multiplexed with RC1"}},
        {"ComboBoxSTVREN", "S&tack Overflow/Underflow Reset", 6, 0, 1,
         {"Stack Overflow/Underflow will not cause RESET", "Stack Overflow/Underflow will cause RESET"}},
        {"ComboBoxBW", "&External Bus Data Width", 2, 6, 1, {"8-bit External Bus mode", "16-bit External Bus mode"}},
        {"ComboBoxBKBUG", "Background &Debugger", 6, 7, 1, {"Background Debugger enabled", "Background Debugger disabled"}},
        {"ComboBoxLVP", "&Low Voltage Programming", 6, 2, 1,
         {"Low voltage programming disabled", "Low voltage programming enabled"}},
    }};
    return rows;
}

// The label-and-list pairs each layout hides (the debugger and
// low-voltage lists are never shown for these parts).
bool HiddenIn(int subAlgo, L l) {
    if (l == L::BKBUG || l == L::LVP || l == L::BW) return true;
    if (subAlgo == 1) return l == L::CCP2MX;
    if (subAlgo == 2) return l == L::CP || l == L::OSCSEN || l == L::BORV || l == L::BOREN || l == L::CCP2MX;
    return false;
}

std::uint8_t CfgByte(int n) { return GetBufByte(kCfgBase + static_cast<std::uint32_t>(n)); }
std::uint8_t IdByte(int i) { return GetBufByte(kIdBase + static_cast<std::uint32_t>(i)); }

// With SubAlgo 2 the oscillator list has four items and OK writes only
// bits 1:0, so it shows those bits; bit 2 stays as the buffer has it.
int BitsOf(const ListRow& r, int subAlgo) { return &r == &Rows()[L::FOSC] && subAlgo == 2 ? 2 : r.bits; }

std::uint32_t FieldBits(const ListRow& r, int subAlgo) {
    return (static_cast<std::uint32_t>(CfgByte(r.byte)) >> r.shift) & ((1u << BitsOf(r, subAlgo)) - 1);
}

}  // namespace

Pic18CCfgDialog::Pic18CCfgDialog(int subAlgo, QWidget* parent)
    : QDialog(parent), subAlgo_(subAlgo), text_(new IdHexTextPair(4)), pages_(new QTabWidget) {
    setObjectName("TForm18Cxxx");
    setWindowTitle("Option");
    setFont(LangCaptionFont(font()));
    pages_->setObjectName("PageControl");

    auto* config = new QWidget;
    config->setObjectName("TabSheetConfig");
    auto* grid = new QGridLayout(config);
    int row = 0;
    for (int i = 0; i < kLists; ++i) {
        const ListRow& r = Rows()[static_cast<std::size_t>(i)];
        auto* list = new QComboBox;
        list->setObjectName(r.name);
        const bool fewOsc = i == L::FOSC && subAlgo == 2;  // four oscillators only
        for (std::size_t k = 0; k < (fewOsc ? 4 : r.items.size()); ++k) list->addItem(r.items[k]);
        const auto bits = static_cast<int>(FieldBits(r, subAlgo));
        list->setCurrentIndex(bits < list->count() ? bits : -1);
        auto* label = new QLabel(r.label);
        label->setBuddy(list);
        lists_[static_cast<std::size_t>(i)] = list;
        labels_[static_cast<std::size_t>(i)] = label;
        shown_[static_cast<std::size_t>(i)] = !HiddenIn(subAlgo, static_cast<L>(i));
        if (!shown_[static_cast<std::size_t>(i)]) {
            list->setParent(config);
            label->setParent(config);
            list->hide();
            label->hide();
            continue;
        }
        // The visible pairs one below the other, in the table's order.
        grid->addWidget(label, row, 0);
        grid->addWidget(list, row, 1);
        ++row;
    }
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    pages_->addTab(config, "Configuration Word");

    // The ID: eight nibbles, and the four characters they make (character i
    // is nibble 2i + 16 x nibble 2i+1). The nibbles are the model: a key
    // changes only what it types over.
    auto* idTab = new QWidget;
    idTab->setObjectName("TabSheetID");
    auto* idLayout = new QVBoxLayout(idTab);
    auto* stringRow = new QHBoxLayout;
    auto* stringLabel = new QLabel("&STRING");
    text_->Hex()->hide();
    text_->Text()->setObjectName("MaskEdit_ID7_0");
    stringLabel->setBuddy(text_->Text());
    stringRow->addWidget(stringLabel);
    stringRow->addWidget(text_);
    stringRow->addStretch(1);
    idLayout->addLayout(stringRow);
    auto* data = new QGroupBox("ID data");
    auto* dataGrid = new QGridLayout(data);
    for (int i = 0; i < kIdNibbles; ++i) {
        auto* e = new MaskedDigitEdit(16, 1, 0xF);
        e->setObjectName(QString("Edit_ID%1").arg(i));
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance("WW") + 16);
        e->SetValue(IdByte(i) & 0xFu);
        auto* l = new QLabel(QString("ID&%1").arg(i));
        l->setBuddy(e);
        dataGrid->addWidget(l, 0, i);
        dataGrid->addWidget(e, 1, i);
        ids_[static_cast<std::size_t>(i)] = e;
        connect(e, &MaskedDigitEdit::ValueEdited, this, [this] { NibblesToText(); });
    }
    idLayout->addWidget(data);
    idLayout->addStretch(1);
    connect(text_, &IdHexTextPair::ValueEdited, this, [this](std::uint32_t v) {
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t ch = (v >> (8 * (3 - c))) & 0xFF;
            ids_[static_cast<std::size_t>(2 * c)]->SetValue(ch & 0xF);
            ids_[static_cast<std::size_t>(2 * c + 1)]->SetValue(ch >> 4);
        }
    });
    NibblesToText();
    idShown_ = subAlgo == 0 || subAlgo == 1;
    if (idShown_)
        pages_->addTab(idTab, "ID");
    else {
        idTab->setParent(this);
        idTab->hide();
    }
    pages_->setCurrentIndex(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("BitBtnOk");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("BitBtnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Store();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(pages_);
    v->addWidget(buttons);
    SetBufPage(0);
}

void Pic18CCfgDialog::NibblesToText() {
    std::uint32_t v = 0;
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t ch = ids_[static_cast<std::size_t>(2 * c)]->Value() |
                                 ids_[static_cast<std::size_t>(2 * c + 1)]->Value() << 4;
        v |= ch << (8 * (3 - c));
    }
    text_->SetValue(v);
}

void Pic18CCfgDialog::Store() {
    std::array<std::uint8_t, 7> b{};
    for (int n = 0; n < 7; ++n) b[static_cast<std::size_t>(n)] = CfgByte(n);
    // A list that shows no item (a value it has no text for) keeps its bits.
    auto idx = [this](L l) -> std::uint32_t {
        const int i = lists_[l]->currentIndex();
        return i >= 0 ? static_cast<std::uint32_t>(i) : FieldBits(Rows()[l], subAlgo_);
    };
    const bool full = subAlgo_ == 0 || subAlgo_ == 1;
    if (full) {
        b[0] &= 0xFE;
        b[1] &= 0xD8;
        b[2] &= 0xF0;
        b[3] &= 0xF0;
        if (subAlgo_ == 0) b[5] &= 0xFE;
        b[6] &= 0xFE;
        b[0] = idx(L::CP) == 1 ? 0xFF : 0x00;
        b[1] |= static_cast<std::uint8_t>(idx(L::OSCSEN) << 5);
    } else {
        b[1] &= 0xFC;
        b[2] &= 0xBE;
        b[3] &= 0xF0;
        b[6] &= 0xFE;
    }
    b[1] |= static_cast<std::uint8_t>(idx(L::FOSC));
    if (full) b[2] |= static_cast<std::uint8_t>(idx(L::BORV) << 2 | idx(L::BOREN) << 1);
    b[2] |= static_cast<std::uint8_t>(idx(L::PWRTEN));
    b[3] |= static_cast<std::uint8_t>(idx(L::WDTPS) << 1 | idx(L::WDTEN));
    if (subAlgo_ == 0) b[5] |= static_cast<std::uint8_t>(idx(L::CCP2MX));
    b[6] |= static_cast<std::uint8_t>(idx(L::STVREN));
    if (subAlgo_ == 2) b[2] |= static_cast<std::uint8_t>(idx(L::BW) << 6);
    for (int n = 0; n < 7; ++n) SetBufByte(kCfgBase + static_cast<std::uint32_t>(n), b[static_cast<std::size_t>(n)]);
    if (full)
        for (int i = 0; i < kIdNibbles; ++i)
            SetBufByte(kIdBase + static_cast<std::uint32_t>(i),
                       static_cast<std::uint8_t>((IdByte(i) & 0xF0) | ids_[static_cast<std::size_t>(i)]->Value()));
    SetBufPage(0);
}

std::function<std::unique_ptr<QDialog>()>& P18Fxx20DialogSlot() {
    static std::function<std::unique_ptr<QDialog>()> slot;
    return slot;
}

std::unique_ptr<QDialog> MakeOptP18CxDialog() {
    if (SubAlgo1 == 1) {
        if (P18Fxx20DialogSlot()) return P18Fxx20DialogSlot()();
        LogLine(NotAvailableText("ShowOptP18Fxx20"));
        return nullptr;
    }
    // Only three layouts exist; another SubAlgo would OR choices into bits
    // it never cleared.
    if (SubAlgo > 2) {
        LogLine("Wrong SubAlgo!");
        return nullptr;
    }
    auto d = std::make_unique<Pic18CCfgDialog>(SubAlgo);
    QObject::connect(d.get(), &QDialog::finished, [](int) { WriteBackBufferWindow(); });
    return d;
}

}  // namespace fennick
