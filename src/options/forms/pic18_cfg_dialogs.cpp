#include "options/forms/pic18_cfg_dialogs.h"

#include <fmt/format.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <iterator>

#include "algo/pic/pic18f_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "options/forms/option_form.h"
#include "options/forms/pic18c_cfg_dialog.h"
#include "options/option_store.h"
#include "options/panels/masked_digit_edit.h"
#include "ui/lang_captions.h"

namespace fennick {

std::string CfgBitsText(std::uint32_t value, std::uint32_t mask, int n) {
    std::string t;
    for (int b = n - 1; b >= 0; --b) {
        t += (mask >> b) & 1 ? ((value >> b) & 1 ? '1' : '0') : 'x';
        if (b && b % 4 == 0) t += ' ';
    }
    return t;
}

std::uint32_t CfgBitsValue(const std::string& text, int n) {
    std::uint32_t v = 0;
    int bit = n - 1;
    for (std::size_t i = 0; i < text.size() && bit >= 0; ++i) {
        if (text[i] == ' ') continue;
        if (text[i] == '1') v |= 1u << bit;
        --bit;
    }
    return v;
}

namespace {

std::uint8_t BufByte(std::uint32_t a) { return static_cast<std::uint8_t>(Store::Buffer(a).Get()); }
void SetByte(std::uint32_t a, std::uint8_t v) { Store::Buffer(a).Set(v); }

// The object names of the bit edits and of their value labels, by register.
constexpr const char* kMaskEditNames[] = {"MaskEdit0", "MaskEdit1", "MaskEdit2", "MaskEdit3", "MaskEdit4",
                                          "MaskEdit5", "MaskEdit6", "MaskEdit7", "MaskEdit8", "MaskEdit9",
                                          "MaskEditA", "MaskEditB", "MaskEditC", "MaskEditD"};
constexpr const char* kCfgValueNames[] = {"LabelCfgValue0",  "LabelCfgValue1", "LabelCfgValue2",  "LabelCfgValue3",
                                          "LabelCfgValue4",  "LabelCfgValue5", "LabelCfgValue6",  "LabelCfgValue7",
                                          "LabelCfgValue8",  "LabelCfgValue9", "LabelCfgValue10", "LabelCfgValue11",
                                          "LabelCfgValue12", "LabelCfgValue13"};

// The PIC18 configuration registers 300000h + n; the J-series dialog shows the first eight.
constexpr const char* kPic18CfgLabels[] = {
    "30000&0h CONFIG1L", "30000&1h CONFIG1H", "30000&2h CONFIG2L", "30000&3h CONFIG2H", "30000&4h CONFIG3L",
    "30000&5h CONFIG3H", "30000&6h CONFIG4L", "30000&7h CONFIG4H", "30000&8h CONFIG5L", "30000&9h CONFIG5H",
    "30000&Ah CONFIG6L", "30000&Bh CONFIG6H", "30000&Ch CONFIG7L", "30000&Dh CONFIG7H"};

QLabel* Label(const std::string& text, QWidget* buddy = nullptr) {
    auto* l = new QLabel;
    SetLangText(l, text);
    if (buddy) l->setBuddy(buddy);
    return l;
}

// The eight ID bytes of 200000h, ID byte 0 first, as one identifier.
void LoadIds(IdHexTextPair* id) {
    for (int i = 0; i < kPic18IdBytes; ++i) id->SetByte(i, BufByte(kPic18IdAddr + static_cast<std::uint32_t>(i)));
}

void StoreIds(const IdHexTextPair* id) {
    for (int i = 0; i < kPic18IdBytes; ++i) SetByte(kPic18IdAddr + static_cast<std::uint32_t>(i), id->Byte(i));
}

QDialogButtonBox* OkCancel(QDialog* d, const char* cancelName, const std::function<void()>& store) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("BitBtnOk");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(cancelName);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, [d, store] {
        store();
        d->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return buttons;
}

// The show functions' page steps after the dialog.
void BackToFirstPage(QDialog* d) {
    QObject::connect(d, &QDialog::finished, [](int) {
        SetBufPage(0x10000);
        SetBufPage(0);
    });
}

}  // namespace

// ---- The bit-string dialogs ----

Pic18BitsDialog::Pic18BitsDialog(std::vector<Pic18CfgRegister> regs, bool withIds, CfgBitsLayout layout,
                                 QWidget* parent)
    : QDialog(parent), regs_(std::move(regs)), withIds_(withIds), layout_(layout) {
    SetLangText(this, "Option");
    auto* box = new QGroupBox;
    SetLangText(box, "&CONFIGURATION BITS");
    auto* g = new QGridLayout(box);
    g->addWidget(Label("MSB"), 0, 1, Qt::AlignLeft);
    g->addWidget(Label("LSB"), 0, 1, Qt::AlignRight);
    g->addWidget(Label("Value"), 0, 2);
    for (std::size_t n = 0; n < regs_.size(); ++n) {
        const auto& r = regs_[n];
        const int bits = layout_.bits, digits = layout_.valueDigits;
        auto* edit = new MaskedDigitEdit(2, bits, r.mask);
        if (n < std::size(kMaskEditNames)) edit->setObjectName(kMaskEditNames[n]);
        auto* value = new QLabel(layout_.designValue);
        if (n < std::size(kCfgValueNames)) value->setObjectName(kCfgValueNames[n]);
        auto* label = Label(r.label, edit);
        const QFontMetrics fm(edit->font());
        edit->setMinimumWidth(fm.horizontalAdvance(QString(bits + 1, '0')) + 12);
        auto show = [digits](std::uint32_t v) { return QString::fromStdString(fmt::format("{:0{}X}h", v, digits)); };
        QObject::connect(edit, &MaskedDigitEdit::ValueEdited, value,
                         [value, show](std::uint32_t v) { value->setText(show(v)); });
        const std::uint32_t loaded = Load(r.address);
        edit->setToolTip(QString::fromStdString(CfgBitsText(loaded, r.mask, bits)));
        edit->SetValue(loaded);
        value->setText(show(edit->Value()));
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), static_cast<QWidget*>(value)})
            w->setEnabled(r.enabled);
        const int row = static_cast<int>(n) + 1;
        g->addWidget(label, row, 0);
        g->addWidget(edit, row, 1);
        g->addWidget(value, row, 2);
        edits_.push_back(edit);
        values_.push_back(value);
    }
    auto* v = new QVBoxLayout(this);
    v->addWidget(box);
    // The eight ID bytes as one identifier: its hexadecimal pairs and its text.
    id_ = new IdHexTextPair(kPic18IdBytes, true);
    id_->Hex()->setObjectName("MaskEditIdHex");
    id_->Text()->setObjectName("MaskEditId");
    auto* idBox = new QGroupBox;
    idBox->setObjectName("GroupBoxID");
    SetLangText(idBox, "&ID");
    auto* ig = new QHBoxLayout(idBox);
    ig->addWidget(id_);
    v->addWidget(idBox);
    idBox->setVisible(withIds_);
    if (withIds_) LoadIds(id_);
    column_ = v;
    extraAt_ = v->count();
    v->addWidget(Label("Refer to Microchip's data sheet for detail information."));
    v->addWidget(OkCancel(this, "BitBtn2", [this] { Store(); }));
    SetBufPage(0);
}

std::uint32_t Pic18BitsDialog::Load(std::uint32_t address) const {
    std::uint32_t v = 0;
    for (int i = layout_.bytes - 1; i >= 0; --i) v = v << 8 | BufByte(address + static_cast<std::uint32_t>(i));
    return v;
}

void Pic18BitsDialog::AddExtra(QWidget* w) { column_->insertWidget(extraAt_++, w); }

void Pic18BitsDialog::Store() {
    for (std::size_t n = 0; n < regs_.size(); ++n) {
        const std::uint32_t v = edits_[n]->Value();
        for (int i = 0; i < layout_.bytes; ++i)
            SetByte(regs_[n].address + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(v >> (8 * i)));
    }
    if (withIds_) StoreIds(id_);
    SetBufPage(0);
    WriteBackBufferWindow();
}

std::unique_ptr<QDialog> MakePic18FxxxxDialog() {
    const auto masks = Pic18CfgMasks(static_cast<int>(CurDev.Algo), SubAlgo);
    if (!masks) {
        LogLine("Wrong setting!");
        return nullptr;
    }
    static_assert(static_cast<int>(std::size(kPic18CfgLabels)) == kPic18CfgBytes);
    std::vector<Pic18CfgRegister> regs;
    for (std::uint32_t n = 0; n < kPic18CfgBytes; ++n) {
        const bool greyed = (SubAlgo == 17 || SubAlgo == 18) && (n == 0 || n == 4 || n == 7);
        regs.push_back({kPic18CfgLabels[n], kPic18CfgAddr + n, (*masks)[n], !greyed});
    }
    auto d = std::make_unique<Pic18BitsDialog>(std::move(regs), true);
    d->setObjectName("TFormOptP18Fxxxx");
    BackToFirstPage(d.get());
    return d;
}

std::unique_ptr<QDialog> MakePic18F24J10Dialog() {
    const auto masks = Pic18JMasks(SubAlgo);
    const auto geometry = Pic18JGeometryOf(SubAlgo1);
    if (!masks || !geometry) {
        LogLine("Wrong setting!");
        return nullptr;
    }
    static_assert(kPic18JCfgBytes <= static_cast<int>(std::size(kPic18CfgLabels)));
    std::vector<Pic18CfgRegister> regs;
    for (std::uint32_t n = 0; n < kPic18JCfgBytes; ++n)
        regs.push_back({kPic18CfgLabels[n], geometry->cfgOffset + n, (*masks)[n]});
    auto d = std::make_unique<Pic18BitsDialog>(std::move(regs), false);
    d->setObjectName("TFormOptP18F24J10");
    BackToFirstPage(d.get());
    return d;
}

// ---- The PIC18Fxx20 dialog ----

namespace {

struct ListDesc {
    const char* name;
    const char* label;
    int byte, shift, bits;
    std::vector<const char*> items;
};

const std::array<ListDesc, Pic18Fxx20Dialog::kLists>& Lists() {
    static const std::array<ListDesc, Pic18Fxx20Dialog::kLists> lists = {{
        {"ComboBoxOSCSEN", "OSCEN", 1, 5, 1, {"Timer1 oscillator system clock option enabled", "disabled"}},
        {"ComboBoxFOSC",
         "FOSC[2:0]",
         1,
         0,
         3,
         {"LP oscillator", "XT oscillator", "HS oscillator", "RC oscillator",
          "RC oscillator w/OSC2 configured as divide by 4 clock out", "EC oscillator w/OSC2 configured as RA6",
          "HS oscillator with PLL enabled", "RC oscillator w/OSC2 configured as RA6"}},
        {"ComboBoxBORV",
         "BORV[1:0]",
         2,
         2,
         2,
         {"Vbor set to 4.5V", "Vbor set to 4.2V", "Vbor set to 2.7V", "Vbor set to 2.0V"}},
        {"ComboBoxBOREN", "BOREN", 2, 1, 1, {"Brown-out Reset disabled", "Brown-out Reset enabled"}},
        {"ComboBoxPWRTEN", "PWRTEN", 2, 0, 1, {"PWRT enabled", "PWRT disabled"}},
        {"ComboBoxWDTPS", "WDTPS[2:0]", 3, 1, 3, {"1:1", "1:2", "1:4", "1:8", "1:16", "1:32", "1:64", "1:128"}},
        {"ComboBoxWDTEN", "WDTEN", 3, 0, 1, {"WDT disable", "WDT enable"}},
        {"ComboBoxWAIT",
         "WAIT",
         4,
         7,
         1,
         {"Wait selection determined by WAIT[1:0] bits of MEMCOM register", "Wait selection unavailable"}},
        {"ComboBoxPM",
         "PM[1:0]",
         4,
         0,
         2,
         {"Extended Microcontroller mode", "Microprocessor with Boot Block mode", "Microprocessor mode",
          "Microcontroller mode"}},
        {"ComboBoxT1OSCMX",
         "T1OSCMX",
         5,
         1,
         1,
         {"Low power Timer1 oscillator selected", "Legacy Timer1 oscillator selected"}},
        {"ComboBoxCCP2MX",
         "CCP2MX",
         5,
         0,
         1,
         {"CCP2 input/output is multiplexed with RB3", "CCP2 input/output is multiplexed with RC1"}},
        {"ComboBoxSTVREN",
         "STVREN",
         6,
         0,
         1,
         {"Stack Overflow/Underflow will not cause RESET", "Stack Overflow/Underflow will cause RESET"}},
        {"ComboBoxBKBUG", "DEBUG", 6, 7, 1, {"Background Debugger enabled", "Background Debugger disabled"}},
        {"ComboBoxLVP", "LVP", 6, 2, 1, {"Low voltage programming disabled", "Low voltage programming enabled"}},
    }};
    return lists;
}

// The extra protection boxes: name, byte, bit, group.
struct ExtraDesc {
    const char* name;
    int byte, bit, group;
};
constexpr ExtraDesc kExtras[] = {{"CPB", 9, 6, 0},   {"CPD", 9, 7, 0},   {"WRTC", 11, 5, 1},
                                 {"WRTB", 11, 6, 1}, {"WRTD", 11, 7, 1}, {"EBTRB", 13, 6, 2}};
constexpr const char* kGroupPrefix[] = {"CP", "WRT", "EBTR"};
constexpr int kGroupByte[] = {8, 10, 12};
constexpr std::uint32_t kFlagNoExtBus = 0x100, kFlagFourBlocks = 0x200, kFlagT1oscmx = 0x400;

}  // namespace

Pic18Fxx20Dialog::Pic18Fxx20Dialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormP18Fxx20");
    SetLangText(this, "Option");
    auto* tabs = new QTabWidget;
    auto* cfgPage = new QWidget;
    auto* cg = new QGridLayout(cfgPage);
    const auto& lists = Lists();
    for (int i = 0; i < kLists; ++i) {
        auto* c = new QComboBox;
        c->setObjectName(lists[static_cast<std::size_t>(i)].name);
        // The longest items are read in the open list; the closed one shows their start.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(30);
        for (const char* item : lists[static_cast<std::size_t>(i)].items) c->addItem(item);
        auto* l = Label(lists[static_cast<std::size_t>(i)].label, c);
        l->setObjectName(QString(lists[static_cast<std::size_t>(i)].name).replace("ComboBox", "Label"));
        cg->addWidget(l, i, 0);
        cg->addWidget(c, i, 1);
        combos_[static_cast<std::size_t>(i)] = c;
    }
    tabs->addTab(cfgPage, "&Configuration Word");

    auto* protPage = new QWidget;
    auto* pv = new QVBoxLayout(protPage);
    constexpr const char* kGroupTitles[] = {"&Code", "&Table Write", "Table &Read"};
    for (int g = 0; g < 3; ++g) {
        auto* box = new QGroupBox;
        SetLangText(box, kGroupTitles[g]);
        auto* bg = new QGridLayout(box);
        for (int n = 0; n < 8; ++n) {
            auto* cb = new QCheckBox(QString("%1%2").arg(kGroupPrefix[g]).arg(n));
            cb->setObjectName(QString("CheckBox%1%2").arg(kGroupPrefix[g]).arg(n));
            blocks_[static_cast<std::size_t>(g)][static_cast<std::size_t>(n)] = cb;
            bg->addWidget(cb, n / 4, n % 4);
        }
        int col = 0;
        for (const auto& e : kExtras) {
            if (e.group != g) continue;
            auto* cb = new QCheckBox(e.name);
            cb->setObjectName(QString("CheckBox%1").arg(e.name));
            extras_.emplace_back(e.name, cb);
            bg->addWidget(cb, 2, col++);
        }
        pv->addWidget(box);
    }
    tabs->addTab(protPage, "&Protection");

    // The ID: the eight bytes as text, and each as two hexadecimal digits.
    // The bytes are the model: a key changes only what it types over.
    auto* idPage = new QWidget;
    auto* iv = new QVBoxLayout(idPage);
    auto* stringRow = new QHBoxLayout;
    text_ = new IdHexTextPair(kPic18IdBytes);
    text_->Hex()->hide();
    text_->Text()->setObjectName("MaskEdit_ID7_0");
    stringRow->addWidget(Label("&STRING", text_->Text()));
    stringRow->addWidget(text_);
    stringRow->addStretch(1);
    iv->addLayout(stringRow);
    auto* idBox = new QGroupBox("ID data");
    auto* ib = new QGridLayout(idBox);
    for (int i = 0; i < kPic18IdBytes; ++i) {
        auto* e = new MaskedDigitEdit(16, 2, 0xFF);
        e->setObjectName(QString("Edit_ID%1").arg(i));
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance("WWW") + 16);
        ib->addWidget(Label(fmt::format("ID&{}", i), e), 0, i);
        ib->addWidget(e, 1, i);
        idBytes_[static_cast<std::size_t>(i)] = e;
        connect(e, &MaskedDigitEdit::ValueEdited, this,
                [this, i](std::uint64_t b) { text_->SetByte(i, static_cast<std::uint8_t>(b)); });
    }
    connect(text_, &IdHexTextPair::ValueEdited, this, [this] {
        for (int i = 0; i < kPic18IdBytes; ++i) idBytes_[static_cast<std::size_t>(i)]->SetValue(text_->Byte(i));
    });
    iv->addWidget(idBox);
    iv->addStretch(1);
    tabs->addTab(idPage, "&ID");

    auto* tableBox = new QGroupBox("Configuration bits table");
    auto* tl = new QVBoxLayout(tableBox);
    table_ = new QPlainTextEdit;
    table_->setObjectName("MemoTable");
    table_->setReadOnly(true);
    QFont mono = table_->font();
    mono.setFamily("monospace");
    mono.setStyleHint(QFont::TypeWriter);
    table_->setFont(mono);
    table_->setMinimumHeight(QFontMetrics(mono).lineSpacing() * 8);
    table_->setMinimumWidth(QFontMetrics(mono).horizontalAdvance("300000h:0000 0000") + 40);
    tl->addWidget(table_);

    auto* v = new QVBoxLayout(this);
    v->addWidget(tabs, 1);
    v->addWidget(tableBox);
    v->addWidget(OkCancel(this, "BitBtnCancel", [this] { Store(); }));

    // Variants by the device flags.
    const std::uint32_t flags = CurDev.DevFlags;
    for (List l : {WAIT, PM}) {
        combos_[l]->setEnabled(!(flags & kFlagNoExtBus));
        if (auto* lab = qobject_cast<QLabel*>(cg->itemAtPosition(l, 0)->widget()))
            lab->setEnabled(!(flags & kFlagNoExtBus));
    }
    for (int g = 0; g < 3; ++g)
        for (int n = 4; n < 8; ++n)
            blocks_[static_cast<std::size_t>(g)][static_cast<std::size_t>(n)]->setEnabled(!(flags & kFlagFourBlocks));
    combos_[T1OSCMX]->setEnabled(flags & kFlagT1oscmx);
    if (auto* lab = qobject_cast<QLabel*>(cg->itemAtPosition(T1OSCMX, 0)->widget()))
        lab->setEnabled(flags & kFlagT1oscmx);
    tabs->setCurrentIndex(0);

    for (std::uint32_t n = 0; n < 14; ++n) image_[n] = BufByte(kPic18CfgAddr + n);
    for (int i = 0; i < kLists; ++i) {
        const auto& d = lists[static_cast<std::size_t>(i)];
        combos_[static_cast<std::size_t>(i)]->setCurrentIndex((image_[static_cast<std::size_t>(d.byte)] >> d.shift) &
                                                              ((1 << d.bits) - 1));
    }
    for (int g = 0; g < 3; ++g)
        for (int n = 0; n < 8; ++n)
            blocks_[static_cast<std::size_t>(g)][static_cast<std::size_t>(n)]->setChecked(
                !((image_[static_cast<std::size_t>(kGroupByte[g])] >> n) & 1));
    for (const auto& e : kExtras) Extra(e.name)->setChecked(!((image_[static_cast<std::size_t>(e.byte)] >> e.bit) & 1));
    LoadIds(text_);
    for (int i = 0; i < kPic18IdBytes; ++i) idBytes_[static_cast<std::size_t>(i)]->SetValue(text_->Byte(i));
    SetBufPage(0);

    for (auto* c : combos_) connect(c, &QComboBox::currentIndexChanged, this, [this] { Change(); });
    for (auto& g : blocks_)
        for (auto* cb : g) connect(cb, &QCheckBox::toggled, this, [this] { Change(); });
    for (auto& [name, cb] : extras_) connect(cb, &QCheckBox::toggled, this, [this] { Change(); });
    Change();
}

QCheckBox* Pic18Fxx20Dialog::Extra(const std::string& name) const {
    for (const auto& [n, cb] : extras_)
        if (n == name) return cb;
    return nullptr;
}

void Pic18Fxx20Dialog::PackCfgP18Fxx20(std::array<std::uint8_t, 14>& b) const {
    auto idx = [this](List l) { return combos_[l]->currentIndex() < 0 ? 0 : combos_[l]->currentIndex(); };
    auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
    b[1] = u8(idx(OSCSEN) * 32 | (b[1] & 0xD8) | idx(FOSC));
    b[2] = u8(idx(BORV) * 4 | (b[2] & 0xF0) | idx(BOREN) * 2 | idx(PWRTEN));
    b[3] = u8(idx(WDTPS) * 2 | (b[3] & 0xF0) | idx(WDTEN));
    b[4] = u8(idx(WAIT) * 128 | (b[4] & 0x7C) | idx(PM));
    b[5] = u8(idx(T1OSCMX) * 2 | (b[5] & 0xFC) | idx(CCP2MX));
    b[6] = u8(idx(LVP) * 4 | (b[6] & 0x7A) | idx(STVREN) | idx(BKBUG) * 128);
    for (int g = 0; g < 3; ++g) {
        int v = 0;
        for (int n = 0; n < 8; ++n)
            if (!blocks_[static_cast<std::size_t>(g)][static_cast<std::size_t>(n)]->isChecked()) v |= 1 << n;
        b[static_cast<std::size_t>(kGroupByte[g])] = u8(v);
    }
    auto clear = [this](const char* name) { return Extra(name)->isChecked() ? 0 : 1; };
    b[9] = u8((b[9] & 0x3F) | clear("CPB") << 6 | clear("CPD") << 7);
    b[11] = u8((b[11] & 0x1F) | clear("WRTC") << 5 | clear("WRTB") << 6 | clear("WRTD") << 7);
    b[13] = u8((b[13] & 0xBF) | clear("EBTRB") << 6);
}

void Pic18Fxx20Dialog::Change() {
    PackCfgP18Fxx20(image_);
    QString t = "Address MSB   LSB\n";
    for (std::uint32_t n = 0; n < 14; ++n) {
        std::string bits;
        for (int b = 7; b >= 0; --b) {
            bits += (image_[n] >> b) & 1 ? '1' : '0';
            if (b == 4) bits += ' ';
        }
        t += QString::fromStdString(fmt::format("{:X}h:{}\n", kPic18CfgAddr + n, bits));
    }
    table_->setPlainText(t);
}

void Pic18Fxx20Dialog::Store() {
    std::array<std::uint8_t, 14> b{};
    for (std::uint32_t n = 0; n < 14; ++n) b[n] = BufByte(kPic18CfgAddr + n);
    PackCfgP18Fxx20(b);
    for (std::uint32_t n = 0; n < 14; ++n) SetByte(kPic18CfgAddr + n, b[n]);
    StoreIds(text_);
    SetBufPage(0);
    WriteBackBufferWindow();
}

int ShowOptP18Fxx20() {
    Pic18Fxx20Dialog d;
    d.exec();
    SetBufPage(0x10000);
    SetBufPage(0);
    return 1;
}

void RegisterPic18Options() {
    RegisterOptionDialog("ShowOptP18Fxxxx", MakePic18FxxxxDialog);
    RegisterOptionDialog("ShowOptP18F24J10", MakePic18F24J10Dialog);
    // The PIC18Cxxx dialog hands its Fxx20 layout (SubAlgo1 1) to this one.
    P18Fxx20DialogSlot() = [] {
        auto d = std::make_unique<Pic18Fxx20Dialog>();
        QObject::connect(d.get(), &QDialog::finished, [](int) {
            SetBufPage(0x10000);
            SetBufPage(0);
        });
        return std::unique_ptr<QDialog>(std::move(d));
    };
}

}  // namespace fennick
