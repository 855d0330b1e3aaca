#include "options/forms/opt_nand.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/presets.h"
#include "hw/hw_func.h"
#include "options/option_actions.h"
#include "ui/lang_fonts.h"

namespace fennick {
namespace {

constexpr int kAlgoGang = 83, kAlgoInfo86 = 86, kAlgoBadPage354 = 354, kAlgoCodec359 = 359, kAlgoBlockMap360 = 360,
              kAlgoSkip362 = 362, kAlgoReservoir366 = 366, kAlgoPartition367 = 367, kAlgoGeneric411 = 411;
// The block map family keeps its reservoir inside the first 8192 blocks.
constexpr int kBlockMapLimit = 8192, kBlockMapReservoirMax = 8182;
constexpr std::uint32_t kSpiMinBad = 5, kSpiMaxBad = 200;
// Bad-block methods of the serial NAND (settings byte svNandAlgorithm).
constexpr int kSpiMethodSkip = 0, kSpiMethodReservoir = 1, kSpiMethodPhysical = 2;

QLineEdit* DigitsEdit(int digits, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(digits);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    return e;
}

int Value(const QLineEdit* e) { return e->text().isEmpty() ? 0 : e->text().toInt(); }
std::uint32_t UValue(const QLineEdit* e) { return e->text().isEmpty() ? 0 : e->text().toUInt(); }

}  // namespace

std::string NandBadBlockRoutine(int algo, bool parallelPort) {
    if (!parallelPort) return algo == kAlgoGeneric411 ? "ShowBadBlocksNandUsb_411" : "";
    switch (algo) {
        case kAlgoGang:
        case kAlgoInfo86:
        case kAlgoBadPage354:
        case kAlgoCodec359:
        case kAlgoBlockMap360:
        case kAlgoSkip362:
        case kAlgoReservoir366:
        case kAlgoPartition367:
        case kAlgoGeneric411:
            return "ShowBadBlocksNand_" + std::to_string(algo);
        default:
            return "";
    }
}

void ClampNandReservoir(int& reservoir, int& pgmBlock) {
    if (reservoir >= kBlockMapLimit) reservoir = kBlockMapReservoirMax;
    // A reservoir at block 0 leaves no block to program (the size would wrap).
    if (pgmBlock >= reservoir) pgmBlock = std::max(reservoir - 1, 0);
}

SpiNandBlocks ClampSpiNandBlocks(SpiNandBlocks v) {
    // An end below the start would wrap the difference below into a huge
    // count and keep every clamp out; the range is then the start block.
    if (v.end < v.start) v.end = v.start;
    v.maxBad = std::clamp(v.maxBad, kSpiMinBad, kSpiMaxBad);
    if (v.end - v.start <= v.maxBad) v.maxBad = v.end == v.start ? 0 : v.end - v.start - 1;
    // An end of 0 would put the reservoir at block -1.
    if (v.reservoir >= v.end) v.reservoir = v.end > 0 ? v.end - 1 : 0;
    return v;
}

// ---- The classic dialog ---------------------------------------------------------

OptNandDialog::OptNandDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TOptNand_");
    setWindowTitle("Option");
    setFont(LangCaptionFont(font()));
    auto* top = new QVBoxLayout(this);
    display_ = new QPushButton("&Display bad block list", this);
    top->addWidget(display_);
    readMode_ = new QGroupBox("&Read mode", this);
    auto* rm = new QVBoxLayout(readMode_);
    logical_ = new QRadioButton("Logical address", readMode_);
    physical_ = new QRadioButton("Physical address", readMode_);
    rm->addWidget(logical_);
    rm->addWidget(physical_);
    top->addWidget(readMode_);
    auto* form = new QFormLayout;
    pgmLabel_ = new QLabel("&Program Block Size:", this);
    pgmBlock_ = DigitsEdit(5, this);
    pgmLabel_->setBuddy(pgmBlock_);
    reservoirLabel_ = new QLabel("Reservoir &Start Block", this);
    reservoir_ = DigitsEdit(5, this);
    reservoirLabel_->setBuddy(reservoir_);
    form->addRow(pgmLabel_, pgmBlock_);
    form->addRow(reservoirLabel_, reservoir_);
    top->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Store();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    pgmBlock_->setText(QString::number(NandValues.PgmBlockSize));
    reservoir_->setText(QString::number(NandValues.ReservoirStart));
    for (QWidget* w :
         {static_cast<QWidget*>(readMode_), static_cast<QWidget*>(pgmBlock_), static_cast<QWidget*>(reservoir_),
          static_cast<QWidget*>(pgmLabel_), static_cast<QWidget*>(reservoirLabel_)})
        w->setVisible(false);
    const int algo = static_cast<int>(CurDev.Algo);
    auto select = [this](int mode) { (mode == 1 ? physical_ : logical_)->setChecked(true); };
    switch (algo) {
        case kAlgoGang:
        case kAlgoCodec359:
        case kAlgoSkip362:
            readMode_->setVisible(true);
            select(NandValues.ReadMode[0]);
            pgmLabel_->setVisible(true);
            pgmBlock_->setVisible(true);
            break;
        case kAlgoInfo86:
            select(NandValues.ReadMode[1]);  // kept, though not shown
            break;
        case kAlgoBadPage354:
            pgmLabel_->setVisible(true);
            pgmBlock_->setVisible(true);
            break;
        case kAlgoBlockMap360:
            pgmLabel_->setVisible(true);
            pgmBlock_->setVisible(true);
            reservoirLabel_->setVisible(true);
            reservoir_->setVisible(true);
            break;
        case kAlgoReservoir366:
        case kAlgoGeneric411:
            readMode_->setVisible(true);
            select(NandValues.ReadMode[0]);
            break;
        case kAlgoPartition367:
            readMode_->setVisible(true);
            break;
        default:
            break;
    }
    switch (algo) {
        case kAlgoBadPage354:
            pgmBlock_->setText(QString::number(svNandFamilyCfg[2].Get()));
            break;
        case kAlgoCodec359:
            pgmBlock_->setText(QString::number(svNandFamilyCfg[0].Get()));
            select(svNandReadMode359.Get());
            break;
        case kAlgoSkip362:
            pgmBlock_->setText(QString::number(svNandFamilyCfg[1].Get()));
            select(svNandReadMode362.Get());
            break;
        case kAlgoReservoir366:
            select(svNandReadMode366.Get());
            break;
        case kAlgoPartition367:
            select(svNandReadMode367.Get());
            break;
        default:
            break;
    }
    routine_ = NandBadBlockRoutine(algo, LptDirect != 0);
    connect(display_, &QPushButton::clicked, this, [this] {
        if (!routine_.empty()) RunOptRoutine(routine_);
    });
}

int OptNandDialog::ReadModeIndex() const {
    if (physical_->isChecked()) return 1;
    return 0;
}

void OptNandDialog::Store() {
    NandValues.PgmBlockSize = Value(pgmBlock_);
    NandValues.ReservoirStart = Value(reservoir_);
    const int algo = static_cast<int>(CurDev.Algo);
    const auto mode = static_cast<std::uint8_t>(ReadModeIndex());
    switch (algo) {
        case kAlgoBadPage354:
            svNandFamilyCfg[2].Set(static_cast<std::uint32_t>(NandValues.PgmBlockSize));
            break;
        case kAlgoCodec359:
            svNandFamilyCfg[0].Set(static_cast<std::uint32_t>(NandValues.PgmBlockSize));
            svNandReadMode359.Set(mode);
            break;
        case kAlgoSkip362:
            svNandFamilyCfg[1].Set(static_cast<std::uint32_t>(NandValues.PgmBlockSize));
            svNandReadMode362.Set(mode);
            break;
        case kAlgoReservoir366:
            svNandReadMode366.Set(mode);
            break;
        case kAlgoPartition367:
            svNandReadMode367.Set(mode);
            break;
        case kAlgoBlockMap360:
            ClampNandReservoir(NandValues.ReservoirStart, NandValues.PgmBlockSize);
            break;
        default:
            break;
    }
    if (algo == kAlgoGang || algo == kAlgoCodec359 || algo == kAlgoSkip362 || algo == kAlgoReservoir366 ||
        algo == kAlgoGeneric411)
        NandValues.ReadMode[0] = mode;
    if (algo == kAlgoInfo86) NandValues.ReadMode[1] = mode;
}

// ---- The serial NAND dialog --------------------------------------------------------

OptSpiNandDialog::OptSpiNandDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormOpt_SPINAND8Y2");
    setWindowTitle("Option");
    setFont(LangCaptionFont(font()));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    readMode_ = new QGroupBox("&Read mode", this);
    auto* rm = new QVBoxLayout(readMode_);
    logical_ = new QRadioButton("Logical address", readMode_);
    physical_ = new QRadioButton("Physical address", readMode_);
    rm->addWidget(logical_);
    rm->addWidget(physical_);
    algorithm_ = new QGroupBox("&Algorithm", this);
    auto* al = new QVBoxLayout(algorithm_);
    skip_ = new QRadioButton("Bad block skip", algorithm_);
    useReservoir_ = new QRadioButton("Use reservoir block", algorithm_);
    al->addWidget(skip_);
    al->addWidget(useReservoir_);
    row->addWidget(readMode_);
    row->addWidget(algorithm_);
    top->addLayout(row);

    reservoirGroup_ = new QGroupBox("&Reservoir block info.", this);
    auto* rf = new QFormLayout(reservoirGroup_);
    reservoir_ = DigitsEdit(6, reservoirGroup_);
    rf->addRow("Reservoir block &start no.", reservoir_);
    top->addWidget(reservoirGroup_);

    auto* basic = new QGroupBox("&Basic Info", this);
    auto* bl = new QVBoxLayout(basic);
    auto* bf = new QFormLayout;
    maxBad_ = DigitsEdit(6, basic);
    bf->addRow("&Max bad block count", maxBad_);
    bl->addLayout(bf);
    range_ = new QCheckBox("&Enanle device start,end block", basic);
    bl->addWidget(range_);
    rangeGroup_ = new QGroupBox("&Device start,end block", basic);
    auto* rg = new QFormLayout(rangeGroup_);
    start_ = DigitsEdit(6, rangeGroup_);
    end_ = DigitsEdit(6, rangeGroup_);
    rg->addRow("&Start block no.", start_);
    rg->addRow("&Total Write block no.", end_);
    rg->addRow(new QLabel("Notice : Total Write block no\n = Max Bad Block + Write Block", rangeGroup_));
    bl->addWidget(rangeGroup_);
    top->addWidget(basic);

    auto* check = new QGroupBox("Check bad block", this);
    auto* cl = new QHBoxLayout(check);
    showBad_ = new QCheckBox("Enable display bad block", check);
    showBad_->setChecked(true);
    display_ = new QPushButton("&Display bad block list", check);
    cl->addWidget(showBad_);
    cl->addWidget(display_);
    top->addWidget(check);

    // The user bad mark lies below the dialog's visible area.
    auto* mark = new QGroupBox("User Bad Mark", this);
    auto* ml = new QVBoxLayout(mark);
    userMark_ = new QCheckBox("&Enable User Bad Mark", mark);
    userMarkGroup_ = new QGroupBox("&User Bad Mark Page, Spare", mark);
    auto* mf = new QFormLayout(userMarkGroup_);
    pageIndex_ = DigitsEdit(6, userMarkGroup_);
    spareIndex_ = DigitsEdit(6, userMarkGroup_);
    mf->addRow("&Page Index ", pageIndex_);
    mf->addRow("", new QLabel("0 ~ MaxPage per OneBlock", userMarkGroup_));
    mf->addRow("&Spare Index", spareIndex_);
    mf->addRow("", new QLabel("0 ~ MaxSpare per OnePage", userMarkGroup_));
    ml->addWidget(userMark_);
    ml->addWidget(userMarkGroup_);
    mark->setVisible(false);
    top->addWidget(mark);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Store();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    RunOptRoutine("LoadOptSpiNand_497");
    // The read mode, the method and the range switch show the settings that
    // the algorithm takes on OK (method 2 is the physical read).
    const int method = svNandAlgorithm.Get();
    (method == kSpiMethodPhysical ? physical_ : logical_)->setChecked(true);
    (method == kSpiMethodReservoir ? useReservoir_ : skip_)->setChecked(true);
    range_->setChecked(svNandUserRange.Get() != 0);
    reservoir_->setText(QString::number(svNandReservoirStart.Get()));
    maxBad_->setText(QString::number(svNandMaxBadBlock.Get()));
    start_->setText(QString::number(svNandBlockStart.Get()));
    end_->setText(QString::number(svNandBlockEnd.Get()));
    pageIndex_->setText(QString::number(svNandUserMarkPage.Get()));
    spareIndex_->setText(QString::number(svNandUserMarkSpare.Get()));

    // The bad-mark indexes are stored as they are typed; Cancel keeps them.
    connect(pageIndex_, &QLineEdit::textChanged, this,
            [this] { svNandUserMarkPage.Set(static_cast<std::int32_t>(UValue(pageIndex_))); });
    connect(spareIndex_, &QLineEdit::textChanged, this,
            [this] { svNandUserMarkSpare.Set(static_cast<std::int32_t>(UValue(spareIndex_))); });
    connect(userMark_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            DbgPrintf("CheckBoxUserBadMarkClick");
            svNandUserMarkPage.Set(static_cast<std::int32_t>(UValue(pageIndex_)));
            svNandUserMarkSpare.Set(static_cast<std::int32_t>(UValue(spareIndex_)));
        }
        Enable();
    });
    connect(display_, &QPushButton::clicked, this, [] { RunOptRoutine("ShowBadBlocksSpiNand_497"); });
    for (QRadioButton* b : {logical_, physical_, skip_, useReservoir_})
        connect(b, &QRadioButton::toggled, this, [this] { Enable(); });
    for (QCheckBox* c : {range_, showBad_}) connect(c, &QCheckBox::toggled, this, [this] { Enable(); });
    Enable();
}

void OptSpiNandDialog::Enable() {
    // No read mode is chosen at opening: the groups are then as with the logical one.
    const bool physicalMode = physical_->isChecked();
    algorithm_->setEnabled(!physicalMode);
    reservoirGroup_->setEnabled(!physicalMode && !skip_->isChecked());
    rangeGroup_->setEnabled(range_->isChecked());
    display_->setEnabled(showBad_->isChecked());
    userMarkGroup_->setEnabled(userMark_->isChecked());
}

void OptSpiNandDialog::Store() {
    SpiNandBlocks v{UValue(reservoir_), UValue(maxBad_), UValue(start_), UValue(end_)};
    v = ClampSpiNandBlocks(v);
    svNandReservoirStart.Set(static_cast<std::int32_t>(v.reservoir));
    svNandMaxBadBlock.Set(static_cast<std::int32_t>(v.maxBad));
    svNandBlockStart.Set(static_cast<std::int32_t>(v.start));
    svNandBlockEnd.Set(static_cast<std::int32_t>(v.end));
    svNandUserMarkPage.Set(static_cast<std::int32_t>(UValue(pageIndex_)));
    svNandUserMarkSpare.Set(static_cast<std::int32_t>(UValue(spareIndex_)));
    const int method = physical_->isChecked()       ? kSpiMethodPhysical
                       : useReservoir_->isChecked() ? kSpiMethodReservoir
                                                    : kSpiMethodSkip;
    svNandAlgorithm.Set(static_cast<std::uint8_t>(method));
    svNandUserRange.Set(range_->isChecked() ? 1 : 0);
    RunOptRoutine("StoreOptSpiNand_497");
}

}  // namespace fennick
