#include "options/panels/opt_y3_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <map>
#include <vector>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/option_actions.h"
#include "ui/lang_fonts.h"

namespace fennick {

std::unique_ptr<OptionContainer> OptY3Form;
QGroupBox* OptY3Gb = nullptr;

namespace {

// Families with containers, by algorithm number: the container and the
// initialiser that the family registers, and the area mask after defaults.
struct Y3Row {
    int algo;
    const char* container;
    const char* initialiser;
    std::uint16_t defaultMask;
    bool picPreset;  // the PIC object is preset before the initialiser runs
    // The family's area mask in the settings record, 16 or 8 bits wide (the
    // other one has offset 0).
    SvField<std::uint16_t> mask16;
    SvField<std::uint8_t> mask8;
};

constexpr Y3Row kY3Rows[] = {
    {43, "TFormY3S45xx", "Init_S45xxY2_43", 1, false, svAreaMask43, {0}},
    {388, "TFormY3AT89C51RC2", "Init_AT89C51RC2_388", 7, false, svAreaMask388, {0}},
    {399, "TFormY3Pic", "Init_P12F635_399", 1, true, svAreaMask399, {0}},
    {411, "TFormY3Nand", "Init_Nand389", 1, false, {0}, svAreaMask411},
    {433, "TFormY3SAT25DFxxx", "Init_SAT25DFxxxY2_433", 1, false, svAreaMask433, {0}},
    {434, "TFormY3S26VFx", "Init_S26VFxY2_434", 1, false, svAreaMask434, {0}},
    {480, "TFormY3Pic", "Init_P16F170x_480", 1, true, svAreaMask480, {0}},
    {481, "TFormY3Pic", "Init_P12F6xx_481", 1, true, svAreaMask481, {0}},
    {482, "TFormY3Pic", "Init_P16F183xx_482", 1, true, svAreaMask482_483, {0}},
    {483, "TFormY3Pic", "Init_P16F188xx_483", 1, true, svAreaMask482_483, {0}},
    {484, "TFormY3Pic", "Init_P12F157x_484", 1, true, svAreaMask484, {0}},
    {485, "TFormY3P18F2xK20", "Init_P18F2xK20_485", 1, false, svAreaMask485, {0}},
    {486, "TFormY3Pic", "__Init_P12F1840_486", 1, true, svAreaMask486, {0}},
    {487, "TFormY3Pic", "__Init_P16F152xx_487", 1, true, svAreaMask487, {0}},
    {530, "TFormY3SW25Qxxx", "Init_SW25QxxxY2_530", 1, false, svAreaMask530, {0}},
    {532, "TFormY3SC25Cxx", "Init_SC25CxxY2_532", 1, false, svAreaMask532, {0}},
    {533, "TFormY3SEN25xxx", "Init_SEN25xxxY2_533", 1, false, svAreaMask533, {0}},
    {535, "TFormY3SN25Qxxx", "Init_SN25QxxxY2_535", 1, false, svAreaMask535, {0}},
    {536, "TFormY3SIS25xxx", "Init_SIS25xxxY2_536", 1, false, {0}, svAreaMask536},
    {537, "TFormY3SPm25xxx", "Init_SPm25xxxY2_537", 1, false, {0}, svAreaMask537},
    {538, "TFormY3SMX25xxx", "Init_SMX25xxxY2_538", 1, false, {0}, svAreaMask538},
    {539, "TFormY3S25FLxxx", "Init_S25FLxxxY2_539", 1, false, svAreaMask539, {0}},
    {540, "TFormY3S25FLxxxS", "Init_S25FLxxxY2_540", 1, false, svAreaMask540, {0}},
    {541, "TFormY3S25HSxxx", "Init_S25HSxxxY2_541", 1, false, svAreaMask541, {0}},
    {542, "TFormY3S26HSxxx", "Init_S26HSxxxY2_542", 1, false, svAreaMask542, {0}},
    {543, "TFormY3S26HS_HB", "Init_S26HS_HBY2_543", 1, false, svAreaMask543, {0}},
    {544, "TFormY3S28HSxxx", "Init_S28HSxxxY2_544", 1, false, svAreaMask544, {0}},
    {545, "TFormY3S25FLxxxK", "Init_S25FLxxxKY2_545", 1, false, svAreaMask545, {0}},
    {546, "TFormY3S25FLxxxL", "Init_S25FLxxxLY2_546", 1, false, svAreaMask546, {0}},
    {551, "TFormY3SEN25xx2", "Init_SEN25xx2Y2_551", 1, false, svAreaMask551, {0}},
    {559, "TFormY3SMX25xx3", "Init_SMX25xx3Y2_559", 1, false, svAreaMask559, {0}},
    {560, "TFormY3SMX25xx2", "Init_SMX25xx2Y2_560", 1, false, svAreaMask560, {0}},
    {561, "TFormY3SM95xxx", "Init_SM95xxx_561", 1, false, svAreaMask561, {0}},
    {562, "TFormY3SMB85xx", "Init_SMB85xx_562", 1, false, svAreaMask562, {0}},
    {563, "TFormY3SMX25UM", "Init_SMX25UMY2_563", 1, false, svAreaMask563, {0}},
    {564, "TFormY3S26VF0x0", "Init_S26VF0x0Y2_564", 1, false, svAreaMask564, {0}},
    {565, "TFormY3NandV2", "Init_SMX35xxY2_565", 1, false, svAreaMask565, {0}},
    {566, "TFormY3NandV2", "Init_SMX30xxY2_566", 1, false, svAreaMask566, {0}},
    {567, "TFormY3SIS25x512", "Init_SIS25x512Y2_567", 1, false, svAreaMask567, {0}},
    {568, "TFormY3SGD25xx", "Init_SGD25xxY2_568", 1, false, svAreaMask568, {0}},
    {569, "TFormY3SGD25Lx256E", "Init_SGD25Lx256EY2_569", 1, false, svAreaMask569, {0}},
    {577, "TFormY3ATmega328", "Init_ATmega328_577", 1, false, svAreaMask577, {0}},
    {581, "TFormY3AT89LP5x", "Init_AT89LP5x_581", 1, false, svAreaMask581, {0}},
    {583, "TFormY3DS250x", "Init_DS2431Y2_583", 1, false, svAreaMask583, {0}},
};

// Serial-flash families whose mask and status bytes the dispatcher keeps.
struct OwnRow {
    int algo;
    const char* container;
    SvField<std::uint16_t> mask;
    SvField<std::uint8_t> clear1;
    SvField<std::uint8_t> clear2;  // offset 0: none
    const char* area1;
    const char* setUp;  // routine run before every action, or none
};

constexpr OwnRow kOwnRows[] = {
    {523, "TFormY3S25Lxxx", svS25LMask, svS25LStatus, {0}, "Status Register", nullptr},
    {526, "TFormY3S25WFx", svS25WFMask, svS25WFStatus, {0}, "Status Register", nullptr},
    {527, "TFormY3S25LCxxx", svS25LCMask, svS25LCStatus, {0}, "Status Register", nullptr},
    {528, "TFormY3SA25Lxxx", svSA25LMask, svSA25LStatus, {0}, "Status Register", nullptr},
    {529, "TFormY3SA25LQxxx", svSA25LQMask, svSA25LQStatus1, svSA25LQStatus2, "Status Registers", nullptr},
    {531, "TFormY3SM25Pxx", svSM25PMask, svSM25PStatus, {0}, "Status Register", "Init_SM25PxxY2_531"},
    {534, "TFormY3SX25xxx", svSX25Mask, svSX25Status, {0}, "Status Register", "Init_SX25xxxY2_534"},
};
constexpr int kAlgoS25L = 523;
// Set by the S25L family: 1 when the current part has a configuration register.
constexpr const char* kS25LHasConfig = "S25LBpTbl.CfgTb";

std::map<int, Y3Family>& Families() {
    static std::map<int, Y3Family> families;
    return families;
}

const Y3Row* FindRow(int algo) {
    for (const auto& r : kY3Rows)
        if (r.algo == algo) return &r;
    return nullptr;
}
const OwnRow* FindOwn(int algo) {
    for (const auto& r : kOwnRows)
        if (r.algo == algo) return &r;
    return nullptr;
}

void SetAreas(std::initializer_list<const char*> names) {
    for (auto& n : AreaNames) n.clear();
    int i = 0;
    for (const char* n : names) AreaNames[static_cast<std::size_t>(i++)] = n;
    AreaCount = i;
}

int BuildContainer(int algo, const char* name) {
    auto it = Families().find(algo);
    if (it == Families().end() || !it->second.MakeContainer) {
        LogLine(NotAvailableText(name));
        return kSuccess;  // the dialog shows the left part alone
    }
    OptY3Form = it->second.MakeContainer();
    OptY3Gb = OptY3Form ? OptY3Form->GbOption() : nullptr;
    return kSuccess;
}

int OwnAction(const OwnRow& row, int action) {
    if (row.setUp && HasOptRoutine(row.setUp)) RunOptRoutine(row.setUp);
    switch (action) {
        case kOptDefaults:
            PrcStr.Mask = 1;
            row.mask.Set(1);
            row.clear1.Set(0);
            if (row.clear2.offset != 0) row.clear2.Set(0);
            break;
        case kOptLoad:
            PrcStr.Mask = row.mask.Get();
            break;
        case kOptStore:
            row.mask.Set(PrcStr.Mask);
            break;
        case kOptBuild:
            BuildContainer(row.algo, row.container);
            break;
        default:
            break;
    }
    const char* area1 = row.area1;
    if (row.algo == kAlgoS25L && HasOptRoutine(kS25LHasConfig) && RunOptRoutine(kS25LHasConfig) == 1)
        area1 = "Status and Configuration Register";
    SetAreas({"Flash", area1});
    return kSuccess;
}

int FamilyAction(const Y3Row& row, int action) {
    if (row.picPreset && HasOptRoutine("cPic::SetDefault")) RunOptRoutine("cPic::SetDefault");
    auto it = Families().find(row.algo);
    Y3Family* family = it == Families().end() ? nullptr : &it->second;
    // The mask lives in the family's settings field, whether or not the
    // family itself is present, so that it survives a restart unchanged.
    Store mask = family && family->maskField.get ? family->maskField
                 : row.mask16.offset != 0        ? Store::Settings(row.mask16)
                                                 : Store::Settings(row.mask8);
    switch (action) {
        case kOptDefaults:
            PrcStr.Mask = row.defaultMask;
            mask.Set(PrcStr.Mask);
            break;
        case kOptLoad:
            PrcStr.Mask = static_cast<std::uint16_t>(mask.Get());
            break;
        case kOptStore:
            mask.Set(PrcStr.Mask & mask.Mask());
            break;
        default:
            break;
    }
    if (family && family->Init) {
        family->Init(action);
    } else {
        // Without the family the device's areas are unknown: none are offered.
        DbgPrintf("%s", NotAvailableText(row.initialiser));
        SetAreas({});
    }
    if (action != kOptBuild) return kSuccess;
    // Without the family there is no container and the device's areas are
    // unknown: the dialog must neither offer nor store a mask.
    if (!family || !family->Init) return kFailure;
    BuildContainer(row.algo, row.container);
    return kSuccess;
}

QLabel* SectionLabel(const char* text, QWidget* parent) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QFrame* Line(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

}  // namespace

void RegisterY3Family(int algo, Y3Family family) { Families()[algo] = std::move(family); }
void ResetY3Families() { Families().clear(); }
bool IsY3Algo(int algo) { return FindRow(algo) || FindOwn(algo); }

int InitDevOption(int action) {
    auto algo = static_cast<int>(CurDev.Algo);
    if (const auto* own = FindOwn(algo)) return OwnAction(*own, action);
    if (const auto* row = FindRow(algo)) return FamilyAction(*row, action);
    return kFailure;
}

int ShowOptY3Main() {
    OptY3Form.reset();
    OptY3Gb = nullptr;
    int r = InitDevOption(kOptBuild);
    {
        OptY3MainDialog dialog(r == kSuccess, QApplication::activeWindow());
        dialog.exec();
    }
    OptY3Form.reset();
    OptY3Gb = nullptr;
    return kSuccess;
}

// --- The common dialog ---------------------------------------------------------

OptY3MainDialog::OptY3MainDialog(bool showAreas, QWidget* parent) : QDialog(parent), showAreas_(showAreas) {
    setObjectName("TFormOptY3Main");
    setWindowTitle(" Option");
    setFont(LangCaptionFont(font()));
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    auto* gb = new QGroupBox(" Operation ", this);
    gb->setObjectName("GbPgmOpt");
    gb->setMinimumWidth(280);
    auto* left = new QVBoxLayout(gb);
    const std::vector<std::string> items{"Disabled", "Enabled"};
    left->addWidget(SectionLabel(" Insertion test & Device ID check ", gb));
    rows_[0] = new ChoiceRow("&Insertion test", Store::Settings(svInsertTest), items, gb);
    rows_[1] = new ChoiceRow("Device ID check", Store::Settings(svIdCheck), items, gb);
    left->addWidget(rows_[0]);
    left->addWidget(rows_[1]);
    left->addWidget(Line(gb));
    left->addWidget(SectionLabel(" Program option ", gb));
    rows_[2] = new ChoiceRow("Erase before program", Store::Settings(svEraseBeforePgm), items, gb);
    rows_[3] = new ChoiceRow("Blank check before program", Store::Settings(svBlankBeforePgm), items, gb);
    rows_[4] = new ChoiceRow("Verify after program", Store::Settings(svVfyAfterPgm), items, gb);
    for (int i = 2; i < 5; ++i) left->addWidget(rows_[static_cast<std::size_t>(i)]);
    left->addWidget(Line(gb));
    left->addWidget(SectionLabel(" Program selection ", gb));
    int count = showAreas ? std::clamp(AreaCount, 0, kAreaMax) : 0;
    for (int i = 0; i < kAreaMax; ++i) {
        auto* cb = new QCheckBox(gb);
        cb->setObjectName(QString("Cb%1").arg(i + 1));
        areas_[static_cast<std::size_t>(i)] = cb;
        if (i < count) {
            cb->setText(QString::fromStdString(AreaNames[static_cast<std::size_t>(i)]));
            cb->setChecked((PrcStr.Mask >> i) & 1u);
            left->addWidget(cb);
        } else {
            cb->hide();
        }
    }
    left->addStretch(1);
    // The area names are never cut by a wide container beside them.
    gb->setMinimumWidth(std::max(280, gb->sizeHint().width()));
    body->addWidget(gb);

    if (OptY3Gb) {
        scroll_ = new QScrollArea(this);
        scroll_->setObjectName("ScrollBoxOption");
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The bar keeps its room: a box sized without it would run under it
        // once it shows.
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll_->setWidgetResizable(true);
        scroll_->setWidget(OptY3Gb);  // the dialog owns the box from here on
        scroll_->verticalScrollBar()->setSingleStep(26);
        // With no horizontal scroll bar the pane is never narrower than its box.
        const int box = std::max({OptY3Gb->minimumSizeHint().width(), OptY3Gb->minimumWidth()});
        scroll_->setMinimumWidth(box + scroll_->verticalScrollBar()->sizeHint().width() + 2 * scroll_->frameWidth());
        body->addWidget(scroll_, 1);
    }

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    ok_->setDefault(true);
    buttons->setCenterButtons(true);
    outer->addWidget(buttons);
    connect(ok_, &QPushButton::clicked, this, &OptY3MainDialog::OkClicked);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // A container taller than the screen scrolls inside the dialog.
    QSize want = sizeHint();
    if (scroll_ && OptY3Gb) {
        want.setWidth(gb->sizeHint().width() + std::max(OptY3Gb->sizeHint().width(), scroll_->minimumWidth()) + 40);
        want.setHeight(std::max(gb->sizeHint().height(), OptY3Gb->sizeHint().height()) + 70);
    }
    if (const QScreen* screen = QApplication::primaryScreen()) {
        int limit = screen->availableGeometry().height() - 100;
        if (want.height() > limit) {
            want.setHeight(limit);
            want.rwidth() += 15;
        }
    }
    resize(want);
}

OptY3MainDialog::~OptY3MainDialog() {
    // The embedded box dies with the dialog; the container must not free it.
    if (scroll_ && OptY3Gb) {
        scroll_->takeWidget();
        OptY3Gb->setParent(nullptr);
        OptY3Form.reset();
        OptY3Gb = nullptr;
    }
}

void OptY3MainDialog::OkClicked() {
    for (auto* row : rows_) row->WriteBack();
    if (showAreas_) {
        std::uint16_t mask = 0;
        int count = std::clamp(AreaCount, 0, kAreaMax);
        for (int i = 0; i < count; ++i)
            if (areas_[static_cast<std::size_t>(i)]->isChecked()) mask |= static_cast<std::uint16_t>(1u << i);
        PrcStr.Mask = mask;
        DbgPrintf("PrcStr.Mask:0x%04x", PrcStr.Mask);
    }
    if (OptY3Form) OptY3Form->Ok(Valid);
    if (Valid == 1) accept();
}

}  // namespace fennick
