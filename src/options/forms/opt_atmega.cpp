#include "options/forms/opt_atmega.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "options/option_actions.h"

namespace fennick {
namespace {

using Labels8 = std::array<const char*, 8>;  // bit 7 first

void Relabel(std::array<MegaFuseRow, 8>& rows, const Labels8& bit7First) {
    for (int i = 0; i < 8; ++i) rows[static_cast<std::size_t>(7 - i)].label = bit7First[static_cast<std::size_t>(i)];
}
void Hide(std::array<MegaFuseRow, 8>& rows, std::initializer_list<int> bits) {
    for (int b : bits) rows[static_cast<std::size_t>(b)].visible = false;
}
void HideExt(MegaFuseLayout& l, std::initializer_list<int> bits) {
    for (int b : bits) l.ext[static_cast<std::size_t>(b)].visible = false;
}
void ExtLabel(MegaFuseLayout& l, int bit, const char* text) {
    l.ext[static_cast<std::size_t>(bit)].label = text;
    l.ext[static_cast<std::size_t>(bit)].visible = true;
}

const char* const kLockLabels[] = {"LB1 [0]", "LB2 [1]", "BLB01 [2]", "BLB02 [3]", "BLB11 [4]", "BLB12 [5]"};
const char* const kItems[] = {"[0] Programmed", "[1] Erased"};

QComboBox* BitList(QWidget* parent) {
    auto* c = new QComboBox(parent);
    for (const char* item : kItems) c->addItem(item);
    return c;
}

}  // namespace

MegaFuseLayout MegaFuseLayoutFor(int sub, std::string_view name, int devId) {
    MegaFuseLayout l;
    Relabel(l.low, {"&BODLEVEL [7]", "BOD&EN [6]", "S&UT1 [5]", "&SUT0 [4]", "CKSEL&3 [3]", "CKSEL&2 [2]",
                    "CKSEL&1 [1]", "CKSEL&0 [0]"});
    Relabel(l.high, {"&RSTDISBL [7]", "&WDTON [6]", "&SPIEN [5]", "&CKOPT [4]", "&EESAVE [3]", "BOOTSZ&1 [2]",
                     "BOOTSZ&0 [1]", "&BOOTRST [0]"});
    for (auto& r : l.ext) r.label = "SELFPRGEN [0]";
    l.box161 = l.box163 = sub < 2;
    auto L = [&l](int bit, const char* t) { l.low[static_cast<std::size_t>(bit)].label = t; };
    auto H = [&l](int bit, const char* t) { l.high[static_cast<std::size_t>(bit)].label = t; };
    const bool extTab = sub >= 8 && sub <= 14;
    l.extTab = extTab;
    if (!extTab) HideExt(l, {0, 1, 2, 3, 4, 5});
    switch (sub) {
        case 0:
            l.tabs = false;
            l.box163 = false;
            break;
        case 1:
            l.tabs = false;
            l.box161 = false;
            break;
        case 3:
            H(7, "&OCDEN [7]");
            H(6, "&JTAGEN [6]");
            break;
        case 4:
            H(7, "&S8515C [7]");
            H(6, "&WDTON [6]");
            break;
        case 5:
            H(7, "&S8535C [7]");
            H(6, "&WDTON [6]");
            break;
        case 6:
            l.bootLock = false;
            L(7, "&PLLCK [7]");
            L(6, "&CKOPT [6]");
            Hide(l.high, {7, 6, 5});
            H(4, "&RSTDISBL [4]");
            H(3, "&SPIEN [3]");
            H(2, "&EESABE [2]");
            H(1, "&BODLEVEL [1]");
            H(0, "B&ODEN [0]");
            break;
        case 7:
            l.bootLock = false;
            Relabel(l.low, {"&SPIEN [7]", "&EESAVE [6]", "&WDTON [5]", "&CKDIV8 [4]", "S&TU1 [3]", "ST&U0 [2]",
                            "CKSEL&1 [1]", "CKSEL&0 [0]"});
            Hide(l.high, {7, 6, 5});
            H(4, "&SELFPRGEN [4]");
            H(3, "&DWEN [3]");
            H(2, "&BODLEVEL1 [2]");
            H(1, "B&ODLEVEL0 [1]");
            H(0, "&RSTDISBL [0]");
            break;
        case 8:
            if (devId == 146) l.bootLock = false;
            L(7, "C&KDIV8 [7]");
            L(6, "&CKOUT [6]");
            Relabel(l.high, {"&RSTDISBL [7]", "&DWEN [6]", "&SPIEN [5]", "&WDTON [4]", "&EESAVE [3]", "BODLEVEL&2 [2]",
                             "BODLEVEL&1 [1]", "BODLEVEL&0 [0]"});
            HideExt(l, {5, 4, 3, 2, 1});
            ExtLabel(l, 0, "SELFPRGEN [0]");
            if (name.starts_with("ATMEGA168") || name.starts_with("ATMEGA88")) {
                ExtLabel(l, 2, "BODLEVEL&2 [2]");
                ExtLabel(l, 1, "BODLEVEL&1 [1]");
                ExtLabel(l, 0, "BODLEVEL&0 [0]");
            }
            break;
        case 9:
            L(7, "B&ODLEVEL [7]");
            L(6, "&BODEN [6]");
            Relabel(l.high, {"&OCDEN [7]", "&JTAGEN [6]", "&SPIEN [5]", "&CKOPT [4]", "&EESAVE [3]", "BOOTSZ&1 [2]",
                             "BOOTSZ&0 [1]", "BOOT&RST [0]"});
            HideExt(l, {5, 4, 3, 2});
            ExtLabel(l, 1, "&M103C [1]");
            ExtLabel(l, 0, "&WDTON [0]");
            break;
        case 10:
            l.bootLock = false;
            L(7, "&CLKDIV8 [7]");
            L(6, "&CKOUT [6]");
            Relabel(l.high, {"&DWEN [7]", "&EESAVE [6]", "&SPIEN [5]", "&WDTON [4]", "&BODLEVEL2 [3]",
                             "&BODLEVEL1 [2]", "&BODLEVEL0 [1]", "&RSTDISBL [0]"});
            HideExt(l, {5, 4, 3, 2, 1});
            ExtLabel(l, 0, "&SELFPRGEN [0]");
            break;
        case 11: {
            const bool m328p = name.starts_with("ATMEGA328P");
            L(7, "&CLKDIV8 [7]");
            L(6, "&CKOUT [6]");
            H(7, m328p ? "&RSTDISBL [7]" : "&OCDEN [7]");
            H(6, m328p ? "&DWEN [6]" : "&JTAGEN [6]");
            H(4, "&WDTON [4]");
            HideExt(l, {5, 0});
            ExtLabel(l, 4, "&M161C [4]");
            if (m328p) HideExt(l, {4});
            ExtLabel(l, 3, "&BODLEVEL2 [3]");
            ExtLabel(l, 2, "&BODLEVEL1 [2]");
            ExtLabel(l, 1, "&BODLEVEL0 [1]");
            break;
        }
        case 12:
            L(7, "&CKDIV8 [7]");
            L(6, "&CKOUT [6]");
            H(7, "&OCDEN [7]");
            H(6, "&JTAGEN [6]");
            H(4, "&WDTON [4]");
            HideExt(l, {5, 4, 3});
            ExtLabel(l, 2, "BODLEVEL&2 [2]");
            ExtLabel(l, 1, "BODLEVEL&1 [1]");
            ExtLabel(l, 0, "BODLEVEL&0 [0]");
            break;
        case 13:
            L(7, "C&KDIV8 [7]");
            L(6, "&CKOUT [6]");
            if (name.starts_with("ATMEGA32C1"))
                Relabel(l.high, {"&RSTDISBL [7]", "&DWEN [6]", "&SPIEN [5]", "&WDTON [4]", "&EESAVE [3]",
                                 "BOOTSZ&1 [2]", "BOOTSZ&0 [1]", "BOOTRST [0]"});
            else
                Relabel(l.high, {"&RSTDISBL [7]", "&DWEN [6]", "&SPIEN [5]", "&WDTON [4]", "&EESAVE [3]",
                                 "BODLEVEL&2 [2]", "BODLEVEL&1 [1]", "BODLEVEL&0 [0]"});
            ExtLabel(l, 5, "PSCRB      [5]");
            ExtLabel(l, 4, "PSCRVA     [4]");
            ExtLabel(l, 3, "PSCRVB     [3]");
            ExtLabel(l, 2, "BODLEVEL&2 [2]");
            ExtLabel(l, 1, "BODLEVEL&1 [1]");
            ExtLabel(l, 0, "BODLEVEL&0 [0]");
            break;
        case 14:
            L(7, "C&KDIV8 [7]");
            L(6, "&CKOUT [6]");
            Relabel(l.high, {"&DWEN [7]", "&RSTDSBL [8]", "&SPIEN [5]", "&WDTON [4]", "&EESAVE [3]", "BOOTSZ&1 [2]",
                             "BOOTSZ&0 [1]", "&BOOTRST [0]"});
            HideExt(l, {5, 4});
            ExtLabel(l, 3, "     &HWBE [3]");
            ExtLabel(l, 2, "BODLEVEL&2 [2]");
            ExtLabel(l, 1, "BODLEVEL&1 [1]");
            ExtLabel(l, 0, "BODLEVEL&0 [0]");
            break;
        default: break;  // 2 and 15 up: the common layout
    }
    HideExt(l, {6, 7});  // the ATmega parts have six extended bits
    return l;
}

std::optional<MegaFuseField> MegaFuseFieldFor(int sub) {
    switch (sub) {
        case 0: return MegaFuseField{svAvrFuse161.offset, false, 0x7F};
        case 1: return MegaFuseField{svAvrFuse163.offset, false, 0xEF};
        case 2: return MegaFuseField{svAvrFuse28716.offset, true, 0xFFFF};
        case 3: return MegaFuseField{svAvrFuse28720.offset, true, 0xFFFF};
        case 4:
        case 5: return MegaFuseField{svAvrFuse28724.offset, true, 0xFFFF};
        case 6: return MegaFuseField{svAvrFuse28728.offset, true, 0xFFFF};
        case 7: return MegaFuseField{svAvrFuse28732.offset, true, 0xFFFF};
        case 8: return MegaFuseField{svAvrFuse28712.offset, true, 0x7FFFF};
        case 9: return MegaFuseField{svAvrFuse28712.offset, true, 0x3FFFF};
        case 10: return MegaFuseField{svAvrFuse28728.offset, true, 0x1FFFF};
        case 11: return MegaFuseField{svAvrFuse28784.offset, true, 0x1EFFFF};
        case 12: return MegaFuseField{svAvrFuse28720.offset, true, 0xFFFFF};
        case 13:
        case 14: return MegaFuseField{svAvrFuse28876.offset, true, sub == 13 ? 0x3FFFFFu : 0xFFFFFu};
        default: return std::nullopt;
    }
}

std::string MegaFuseReadRoutine(int algo) {
    if (algo == 380) return "RdFuseAtMega_380";
    if (algo == 152) return "RdFuseAtMega_152";
    return "RdFuseBitsMega";
}

namespace {

std::uint32_t FieldValue(const MegaFuseField& f) {
    return f.wide ? SvField<std::uint32_t>{f.offset}.Get() : SvField<std::uint16_t>{f.offset}.Get();
}
void SetFieldValue(const MegaFuseField& f, std::uint32_t v) {
    if (f.wide)
        SvField<std::uint32_t>{f.offset}.Set(v);
    else
        SvField<std::uint16_t>{f.offset}.Set(static_cast<std::uint16_t>(v));
}

void SetBit(QComboBox* c, std::uint32_t value, int bit) { c->setCurrentIndex(static_cast<int>((value >> bit) & 1)); }
std::uint32_t BitOf(QComboBox* c, int bit) { return static_cast<std::uint32_t>(c->currentIndex() == 1) << bit; }

}  // namespace

MegaDialogSpec MegaDialogSpecForCurrent() {
    MegaDialogSpec spec;
    spec.layout = MegaFuseLayoutFor(SubAlgo, CurDevName, pg.DevId);
    spec.optionBoxes = SubAlgo == 0 || SubAlgo == 1;
    spec.boxGroup = SubAlgo;
    spec.field = MegaFuseFieldFor(SubAlgo);
    spec.readRoutine = MegaFuseReadRoutine(static_cast<int>(CurDev.Algo));
    return spec;
}

OptAtMegaDialog::OptAtMegaDialog(QWidget* parent) : OptAtMegaDialog(MegaDialogSpecForCurrent(), parent) {}

OptAtMegaDialog::OptAtMegaDialog(MegaDialogSpec spec, QWidget* parent)
    : QDialog(parent), spec_(std::move(spec)), layout_(spec_.layout) {
    setObjectName(QString::fromStdString(spec_.objectName));
    setWindowTitle("Option");
    auto* top = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    top->addLayout(body);

    auto rowsInto = [this](QGridLayout* grid, auto& rows, auto& lists) {
        // Most significant bit on top, as the data sheets list them.
        for (int bit = static_cast<int>(rows.size()) - 1, r = 0; bit >= 0; --bit, ++r) {
            auto* label = new QLabel(QString::fromStdString(rows[static_cast<std::size_t>(bit)].label));
            auto* list = BitList(this);
            label->setBuddy(list);
            grid->addWidget(label, r, 0);
            grid->addWidget(list, r, 1);
            label->setVisible(rows[static_cast<std::size_t>(bit)].visible);
            list->setVisible(rows[static_cast<std::size_t>(bit)].visible);
            label->setEnabled(rows[static_cast<std::size_t>(bit)].enabled);
            list->setEnabled(rows[static_cast<std::size_t>(bit)].enabled);
            lists[static_cast<std::size_t>(bit)] = list;
        }
    };

    tabs_ = new QTabWidget(this);
    const char* titles[] = {"&Low Byte", "&High Byte", "&Extended Byte"};
    for (int t = 0; t < 3; ++t) {
        auto* page = new QWidget(tabs_);
        auto* grid = new QGridLayout(page);
        if (t == 0) rowsInto(grid, layout_.low, low_);
        if (t == 1) rowsInto(grid, layout_.high, high_);
        if (t == 2) rowsInto(grid, layout_.ext, ext_);
        grid->setRowStretch(8, 1);
        if (t < 2 || layout_.extTab) tabs_->addTab(page, titles[t]);
    }
    // All three tabs in sight, in every language's font.
    tabs_->setUsesScrollButtons(false);
    tabs_->setVisible(layout_.tabs);
    body->addWidget(tabs_);

    auto box = [this, body](const char* title, const auto& rows, auto& lists, bool visible) {
        auto* g = new QGroupBox(title, this);
        auto* grid = new QGridLayout(g);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto* label = new QLabel(rows[i].label);
            auto* list = BitList(g);
            label->setBuddy(list);
            grid->addWidget(label, static_cast<int>(i), 0);
            grid->addWidget(list, static_cast<int>(i), 1);
            lists[i] = list;
        }
        g->setVisible(visible);
        body->addWidget(g);
        return g;
    };
    g161_ = box("&Option Fuses", kMega161Rows, box161_, layout_.box161);
    g163_ = box("&Option Fuses", kMega163Rows, box163_, layout_.box163);

    auto* lockBox = new QGroupBox("&Lock Bit Protection Modes", this);
    auto* lockGrid = new QGridLayout(lockBox);
    for (int bit = 5, r = 0; bit >= 0; --bit, ++r) {
        auto* label = new QLabel(kLockLabels[bit]);
        auto* list = BitList(lockBox);
        label->setBuddy(list);
        lockGrid->addWidget(label, r, 0);
        lockGrid->addWidget(list, r, 1);
        const bool shown = bit < 2 || layout_.bootLock;
        label->setVisible(shown);
        list->setVisible(shown);
        lock_[static_cast<std::size_t>(bit)] = list;
    }
    lockGrid->setRowStretch(6, 1);
    body->addWidget(lockBox);

    auto* buttons = new QHBoxLayout;
    read_ = new QPushButton("&Read Fuse Bits", this);
    ok_ = new QPushButton("OK", this);
    cancel_ = new QPushButton("Cancel", this);
    ok_->setDefault(true);
    buttons->addWidget(read_);
    if (spec_.program) {
        program_ = new QPushButton("&Program Fuse Bits", this);
        buttons->addWidget(program_);
        connect(program_, &QPushButton::clicked, this, [this] { spec_.program(*this); });
    }
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);
    connect(read_, &QPushButton::clicked, this, [this] { ReadChip(); });
    connect(ok_, &QPushButton::clicked, this, [this] {
        Store();
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    Load();
}

void OptAtMegaDialog::Load() {
    const std::uint32_t lock = spec_.lock.Get();
    for (int bit = 0; bit < 6; ++bit) SetBit(lock_[static_cast<std::size_t>(bit)], lock, bit);
    const auto& field = spec_.field;
    if (!field) return;
    const std::uint32_t v = FieldValue(*field);
    if (spec_.optionBoxes) {
        const auto& rows = spec_.boxGroup == 0 ? kMega161Rows : kMega163Rows;
        auto& lists = spec_.boxGroup == 0 ? box161_ : box163_;
        for (std::size_t i = 0; i < rows.size(); ++i) SetBit(lists[i], v, rows[i].bit);
        return;
    }
    for (int bit = 0; bit < 8; ++bit) {
        if (field->mask & (1u << bit)) SetBit(low_[static_cast<std::size_t>(bit)], v, bit);
        if (field->mask & (1u << (bit + 8))) SetBit(high_[static_cast<std::size_t>(bit)], v, bit + 8);
        if (field->mask & (1u << (bit + 16))) SetBit(ext_[static_cast<std::size_t>(bit)], v, bit + 16);
    }
}

void OptAtMegaDialog::StoreFuses(std::uint32_t mask) {
    const auto& field = spec_.field;
    if (!field) return;
    std::uint32_t v = FieldValue(*field) & ~mask;
    for (int bit = 0; bit < 8; ++bit) {
        if (mask & (1u << bit)) v |= BitOf(low_[static_cast<std::size_t>(bit)], bit);
        if (mask & (1u << (bit + 8))) v |= BitOf(high_[static_cast<std::size_t>(bit)], bit + 8);
        if (mask & (1u << (bit + 16))) v |= BitOf(ext_[static_cast<std::size_t>(bit)], bit + 16);
    }
    SetFieldValue(*field, v);
}

void OptAtMegaDialog::Store() {
    std::uint16_t lock = spec_.lockSet;
    for (int bit = 0; bit < 6; ++bit) lock = static_cast<std::uint16_t>(lock | BitOf(lock_[static_cast<std::size_t>(bit)], bit));
    spec_.lock.Set(lock);
    const auto& field = spec_.field;
    if (field && spec_.optionBoxes) {
        // The whole field from the seven lists; bits without a list are 0.
        const auto& rows = spec_.boxGroup == 0 ? kMega161Rows : kMega163Rows;
        auto& lists = spec_.boxGroup == 0 ? box161_ : box163_;
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) v |= BitOf(lists[i], rows[i].bit);
        SetFieldValue(*field, v);
    } else if (field) {
        StoreFuses(field->mask);
    }
    if (spec_.stored) spec_.stored(*this);
}

int OptAtMegaDialog::ReadChip() {
    // A dialog opened for a record without a read routine only reloads.
    const int r = spec_.readRoutine.empty() ? 1 : RunOptRoutine(spec_.readRoutine);
    Load();
    return r;
}

}  // namespace fennick
