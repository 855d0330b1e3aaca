#include "ui/dialogs/settings_dialog.h"

#include <QApplication>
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
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "buffer/auto_inc_serial.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "ui/dialogs/dialog_fields.h"
#include "ui/editors/hex_entry.h"
#include "ui/lang_captions.h"
#include "ui/selection_hooks.h"
#include "ui/window_bounds.h"

namespace fennick {
namespace {

// Tab order of the pages; svCfgTab stores the index.
enum Page { kPageOption, kPageChecksum, kPagePort, kPageGang, kPageAddress, kPageAutoInc };

// The nine operation options of the Option page, in the order they are shown.
struct OptionBox {
    const char* name;
    SvField<std::uint8_t> field;
    int msg;
};
constexpr OptionBox kOptionBoxes[] = {
    {"CheckBoxBufferClearBeforeFileLoading", svBufClearBeforeLoad, 102},
    {"CheckBoxEraseBeforeProgramming", svEraseBeforePgm, 131},
    {"CheckBoxBlankCheckBeforeProgramming", svBlankBeforePgm, 103},
    {"CheckBoxVerifyAfterProgramming", svVfyAfterPgm, 105},
    {"CheckBoxVerifyAfterReading", svVfyAfterRd, 104},
    {"CheckBoxDeviceIdCheck", svIdCheck, 132},
    {"CheckBoxInsertionTest", svInsertTest, 107},
    {"CheckBoxByteOrderSwapping", svByteSwap, 106},
    {"CheckBoxSound", svSound, 130},
};
constexpr int kInsertionTestBox = 6;

struct CrcBox {
    const char* name;
    const char* caption;
    std::uint8_t bit;
};
constexpr CrcBox kCrcBoxes[] = {
    {"CheckBoxCrcChecksum16", "CRC-16", 0x02},         {"CheckBoxCrcChecksumCCITT", "CRC-CCITT", 0x04},
    {"CheckBoxCrcChecksumXMODEM", "CRC-XMODEM", 0x08}, {"CheckBoxCrcChecksum32", "CRC-32", 0x10},
    {"CheckBoxCrcChecksumCorvail", "CRC-CV", 0x20},
};
constexpr std::uint8_t kCrcEnableBit = 0x01;

constexpr const char* kSplitItems[] = {"Byte", "Even", "Odd", "Word0", "Word1", "Word2", "Word3"};
constexpr const char* kPortItems[] = {nullptr, "LPT1(378h)", "LPT2(3BCh)", "LPT3(278h)", "-"};
constexpr int kMsgAutoPort = 115;
constexpr std::uint16_t kDefaultPortAddr = 0x378;
constexpr int kPortSpeedStep = 100;

// The serial-number field is 16 bits wide: a larger address would store as
// another one.
constexpr std::uint32_t kAutoIncAddrMax = 0xFFFF;

QString Hex(std::uint64_t v) { return QString::number(v, 16).toUpper(); }
QString Hex2(std::uint32_t v) { return QString("%1").arg(v, 2, 16, QChar('0')).toUpper(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

QButtonGroup* AddRadioItems(QGroupBox* box, const QStringList& items, const char* prefix, int columns = 1) {
    auto* group = new QButtonGroup(box);
    auto* grid = new QGridLayout(box);
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        b->setObjectName(QString("%1%2").arg(prefix).arg(i));
        group->addButton(b, i);
        grid->addWidget(b, i % rows, i / rows);
    }
    return group;
}

void CheckId(QButtonGroup* group, int id) {
    if (auto* b = group->button(id)) b->setChecked(true);
}

QLineEdit* HexEdit(QWidget* parent, const char* name, int digits) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    MakeHexEdit(e, digits);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(std::max(digits, 4) + 2, 'W')));
    return e;
}

}  // namespace

TCfgOpt::TCfgOpt(QWidget* parent) : QDialog(parent) {
    setObjectName("CfgOpt");
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("PageControl1");
    tabs_->setUsesScrollButtons(false);  // every tab stays in view, in every language
    layout->addWidget(tabs_);
    const char* pageNames[] = {"TabSheet1", "TabSheetChecksum", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5"};
    for (int i = 0; i < 6; ++i) {
        pages_[i] = new QWidget(tabs_);
        pages_[i]->setObjectName(pageNames[i]);
        tabs_->addTab(pages_[i], QString());
    }
    BuildOptionPage();
    BuildChecksumPage();
    BuildPortPage();
    BuildGangPage();
    BuildAddressPage();
    BuildAutoIncPage();

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("BitBtnOk");
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("bitbtnClose");
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Store()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Construction: page, position, the engineering Test button, the gang
    // choice of the USB models.
    const int tab = svCfgTab.Get();
    tabs_->setCurrentIndex(tab <= kPageAutoInc ? tab : kPageChecksum);
    autoIncTest_->setVisible(SelEngMode());
    if (!IsParallelModel(HwModel)) {
        gangGroup_->setEnabled(false);
        GangIdx = 0;
    }
    SetCaptions();
    ApplyModel();
    Load();
    adjustSize();
    RestoreWindowPos(this, svCfgTop, svCfgLeft);
}

void TCfgOpt::BuildOptionPage() {
    auto* page = pages_[kPageOption];
    auto* v = new QVBoxLayout(page);
    configGroup_ = new QGroupBox(page);
    configGroup_->setObjectName("GroupBoxConfigOption");
    auto* g = new QVBoxLayout(configGroup_);
    for (int i = 0; i < 9; ++i) {
        options_[i] = new QCheckBox(configGroup_);
        options_[i]->setObjectName(kOptionBoxes[i].name);
        g->addWidget(options_[i]);
    }
    v->addWidget(configGroup_);
    auto* row = new QHBoxLayout;
    fillLabel_ = new QLabel(page);
    fill_ = HexEdit(page, "EditFill", 2);
    fillLabel_->setBuddy(fill_);
    row->addWidget(fillLabel_);
    row->addWidget(fill_);
    row->addStretch();
    v->addLayout(row);
    v->addStretch();
}

void TCfgOpt::BuildChecksumPage() {
    auto* page = pages_[kPageChecksum];
    auto* v = new QVBoxLayout(page);
    checksum32_ = new QCheckBox(page);
    checksum32_->setObjectName("CheckBox32bitChecksum");
    checksumDevice_ = new QCheckBox(page);
    checksumDevice_->setObjectName("CheckBoxCheckSumDevice");
    checksumSelectGroup_ = new QGroupBox(page);
    checksumSelectGroup_->setObjectName("RadioGroupChecksumSelect");
    checksumSelect_ = AddRadioItems(checksumSelectGroup_, {"8bit checksum", "16bit checksum"}, "ChecksumSelect");
    auto* crc = new QGroupBox(page);
    crc->setObjectName("GroupBoxCrc");
    crc->setTitle("CRC");
    auto* c = new QVBoxLayout(crc);
    crcEnable_ = new QCheckBox(crc);
    crcEnable_->setObjectName("CheckBoxCrcChecksumEnable");
    c->addWidget(crcEnable_);
    for (int i = 0; i < 5; ++i) {
        crcKinds_[i] = new QCheckBox(crc);
        crcKinds_[i]->setObjectName(kCrcBoxes[i].name);
        crcKinds_[i]->setContentsMargins(16, 0, 0, 0);
        c->addWidget(crcKinds_[i]);
    }
    connect(crcEnable_, &QCheckBox::clicked, this, [this] { CrcEnableClicked(); });
    v->addWidget(checksum32_);
    v->addWidget(checksumDevice_);
    v->addWidget(checksumSelectGroup_);
    v->addWidget(crc);
    v->addStretch();
}

void TCfgOpt::BuildPortPage() {
    auto* page = pages_[kPagePort];
    auto* h = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    portGroup_ = new QGroupBox(page);
    portGroup_->setObjectName("RadioGroupPort");
    QStringList items;
    for (const char* item : kPortItems) items << (item ? item : "");
    port_ = AddRadioItems(portGroup_, items, "Port");
    portAddr_ = HexEdit(portGroup_, "EditPortAddr", 4);
    static_cast<QGridLayout*>(portGroup_->layout())->addWidget(portAddr_, 4, 1);
    left->addWidget(portGroup_);

    usbGroup_ = new QGroupBox("USB", page);
    usbGroup_->setObjectName("GroupBoxUsbOpt");
    auto* u = new QVBoxLayout(usbGroup_);
    startButton_ = new QCheckBox(usbGroup_);
    startButton_->setObjectName("CheckBoxStartButton");
    u->addWidget(startButton_);
    auto* mrow = new QHBoxLayout;
    auto* mlabel = new QLabel(usbGroup_);
    mlabel->setObjectName("LabelMasterSocket");
    masterSocket_ = new QComboBox(usbGroup_);
    masterSocket_->setObjectName("ComboBoxMasterSocket");
    masterSocket_->setMinimumContentsLength(10);
    mlabel->setBuddy(masterSocket_);
    SetLangText(mlabel, "&Master socket");
    mrow->addWidget(mlabel);
    mrow->addWidget(masterSocket_);
    u->addLayout(mrow);
    goodLedOff_ = new QCheckBox(usbGroup_);
    goodLedOff_->setObjectName("CheckBoxGoodLedOffOption");
    u->addWidget(goodLedOff_);
    left->addWidget(usbGroup_);

    gangModeGroup_ = new QGroupBox(page);
    gangModeGroup_->setObjectName("GroupBoxGangProgramMode");
    auto* gm = new QVBoxLayout(gangModeGroup_);
    startAll_ = new QCheckBox(gangModeGroup_);
    startAll_->setObjectName("CheckBoxAllStartToStart");
    gm->addWidget(startAll_);
    left->addWidget(gangModeGroup_);
    left->addStretch();
    h->addLayout(left);

    speedGroup_ = new QGroupBox(page);
    speedGroup_->setObjectName("GroupBoxPortSpeed");
    auto* s = new QGridLayout(speedGroup_);
    speed_ = new QSlider(Qt::Vertical, speedGroup_);
    speed_->setObjectName("TrackBar1");
    speed_->setRange(0, 10);
    speed_->setInvertedAppearance(true);  // "Fast" at the top, position 0
    speed_->setTickPosition(QSlider::TicksRight);
    speed_->setMinimumHeight(120);
    s->addWidget(speed_, 0, 0, 2, 1);
    auto* fast = new QLabel(speedGroup_);
    auto* slow = new QLabel(speedGroup_);
    SetLangText(fast, "Fast");
    SetLangText(slow, "Slow");
    s->addWidget(fast, 0, 1, Qt::AlignTop);
    s->addWidget(slow, 1, 1, Qt::AlignBottom);
    h->addWidget(speedGroup_);
}

void TCfgOpt::BuildGangPage() {
    auto* page = pages_[kPageGang];
    auto* h = new QHBoxLayout(page);
    gangGroup_ = new QGroupBox(page);
    gangGroup_->setObjectName("RadioGroupGang");
    QStringList gangs;
    const int count = HwModel == 1 ? 4 : 8;
    for (int i = 1; i <= count; ++i) gangs << QString("%1 Gang").arg(i);
    gang_ = AddRadioItems(gangGroup_, gangs, "Gang", count > 4 ? 2 : 1);
    splitGroup_ = new QGroupBox(page);
    splitGroup_->setObjectName("RadioGroupSplit");
    QStringList splits;
    for (const char* s : kSplitItems) splits << s;
    split_ = AddRadioItems(splitGroup_, splits, "Split");
    h->addWidget(gangGroup_, 0, Qt::AlignTop);
    h->addWidget(splitGroup_, 0, Qt::AlignTop);
}

void TCfgOpt::BuildAddressPage() {
    auto* page = pages_[kPageAddress];
    auto* columns = new QHBoxLayout(page);
    auto form = [](QGroupBox* box, std::initializer_list<std::pair<const char*, QLineEdit*>> rows) {
        auto* f = new QFormLayout(box);
        for (const auto& [label, edit] : rows) {
            auto* l = new QLabel(box);
            SetLangText(l, label);
            l->setBuddy(edit);
            f->addRow(l, edit);
        }
    };
    deviceGroup_ = new QGroupBox(page);
    deviceGroup_->setObjectName("GroupBoxDeviceAddress");
    chipStart_ = HexEdit(deviceGroup_, "EditChipStart", 8);
    chipEnd_ = HexEdit(deviceGroup_, "EditChipEnd", 8);
    bufStart_ = HexEdit(deviceGroup_, "EditBufferStart", 8);
    bufEnd_ = HexEdit(deviceGroup_, "EditBufferEnd", 8);
    bufEnd_->setReadOnly(true);  // follows the range above
    form(
        deviceGroup_,
        {{"Device start", chipStart_}, {"Device end", chipEnd_}, {"Buffer start", bufStart_}, {"Buffer end", bufEnd_}});
    loadGroup_ = new QGroupBox(page);
    loadGroup_->setObjectName("GroupBoxFileLoad");
    loadOffset_ = HexEdit(loadGroup_, "EditLoadFileOffset", 8);
    loadBufStart_ = HexEdit(loadGroup_, "EditLoadBufferStart", 8);
    form(loadGroup_, {{"File offset", loadOffset_}, {"Buffer start", loadBufStart_}});
    saveGroup_ = new QGroupBox(page);
    saveGroup_->setObjectName("GroupBoxFileSave");
    saveStart_ = HexEdit(saveGroup_, "EditSaveBufferStart", 8);
    saveEnd_ = HexEdit(saveGroup_, "EditSaveBufferEnd", 8);
    form(saveGroup_, {{"Buffer start", saveStart_}, {"Buffer end", saveEnd_}});
    auto* left = new QVBoxLayout;
    left->addWidget(deviceGroup_);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(loadGroup_);
    right->addWidget(saveGroup_);
    right->addStretch();
    columns->addLayout(left);
    columns->addLayout(right);
    for (QLineEdit* e : {chipStart_, chipEnd_, bufStart_, loadOffset_, loadBufStart_, saveStart_, saveEnd_})
        connect(e, &QLineEdit::editingFinished, this, [this] { CheckValue(); });
}

void TCfgOpt::BuildAutoIncPage() {
    auto* page = pages_[kPageAutoInc];
    auto* v = new QVBoxLayout(page);
    autoIncGroup_ = new QGroupBox(page);
    autoIncGroup_->setObjectName("GroupBoxAutoInc");
    auto* f = new QFormLayout(autoIncGroup_);
    autoIncStart_ = HexEdit(autoIncGroup_, "EditAutoIncStart", 8);
    autoIncEnd_ = HexEdit(autoIncGroup_, "EditAutoIncEnd", 8);
    autoIncValue_ = HexEdit(autoIncGroup_, "EditAutoIncValue", 2);
    QLineEdit* edits[] = {autoIncStart_, autoIncEnd_, autoIncValue_};
    for (int i = 0; i < 3; ++i) {
        autoIncLabels_[i] = new QLabel(autoIncGroup_);
        autoIncLabels_[i]->setBuddy(edits[i]);
        f->addRow(autoIncLabels_[i], edits[i]);
    }
    connect(autoIncStart_, &QLineEdit::editingFinished, this,
            [this] { CheckAutoIncField(autoIncStart_, autoIncStartCopy_); });
    connect(autoIncEnd_, &QLineEdit::editingFinished, this,
            [this] { CheckAutoIncField(autoIncEnd_, autoIncEndCopy_); });
    v->addWidget(autoIncGroup_);
    autoInc_ = new QCheckBox(page);
    autoInc_->setObjectName("CheckBoxAutoInc");
    v->addWidget(autoInc_);
    autoIncTest_ = new QPushButton("Test", page);
    autoIncTest_->setObjectName("ButtonAutoIncTest");
    connect(autoIncTest_, &QPushButton::clicked, this, [this] { AutoIncTestClicked(); });
    v->addWidget(autoIncTest_, 0, Qt::AlignLeft);
    v->addStretch();
}

void TCfgOpt::SetCaptions() {
    SetLangText(this, MsgText(100));
    SetTabSheetMsg(pages_[kPageOption], 101);
    for (int i = 0; i < 9; ++i) SetCheckBoxMsg(options_[i], kOptionBoxes[i].msg);
    SetLabelMsg(fillLabel_, 109);
    SetGroupBoxMsg(configGroup_, 110);
    SetTabSheetMsg(pages_[kPagePort], IsParallelModel(HwModel) ? 112 : 111);
    SetRadioGroupMsg(portGroup_, 113);
    SetCheckBoxMsg(port_->button(0), kMsgAutoPort);
    SetGroupBoxMsg(speedGroup_, 114);
    SetTabSheetMsg(pages_[kPageGang], 116);
    SetRadioGroupMsg(gangGroup_, 117);
    SetRadioGroupMsg(splitGroup_, 118);
    SetTabSheetMsg(pages_[kPageAddress], 119);
    SetGroupBoxMsg(deviceGroup_, 120);
    SetGroupBoxMsg(loadGroup_, 121);
    SetGroupBoxMsg(saveGroup_, 122);
    SetTabSheetMsg(pages_[kPageAutoInc], 123);
    SetGroupBoxMsg(autoIncGroup_, 124);
    for (int i = 0; i < 3; ++i) SetLabelMsg(autoIncLabels_[i], 125 + i);
    SetCheckBoxMsg(autoInc_, 128);
    SetTabSheetMsg(pages_[kPageChecksum], 129);
    // Captions of the design that the message table does not carry.
    SetLangText(checksum32_, "32 Bit checksum display");
    SetLangText(checksumDevice_, "Checksum(device) display after AUTO program ");
    SetLangText(checksumSelectGroup_, "Checksum Select");
    SetLangText(crcEnable_, "Enable CRC checksum");
    for (int i = 0; i < 5; ++i) SetLangText(crcKinds_[i], kCrcBoxes[i].caption);
    SetLangText(startButton_, "&Enable START button");
    SetLangText(goodLedOff_, "Good LED \"OFF\" while socket is open");
    SetLangText(gangModeGroup_, "Gang");
    SetLangText(startAll_, "Enables START ALL button ");
    startAll_->setToolTip("Make all start button to \"START ALL\"");
}

void TCfgOpt::ApplyModel() {
    const bool lpt = IsParallelModel(HwModel);
    usbGroup_->setVisible(!lpt);
    gangModeGroup_->setVisible(!lpt);
    portGroup_->setVisible(lpt);
    portAddr_->setVisible(lpt);
    speedGroup_->setVisible(lpt);
    startButton_->setEnabled(!lpt);
    options_[kInsertionTestBox]->setEnabled(!lpt || HwModel == 0);
}

void TCfgOpt::Load() {
    autoIncStartCopy_ = svAutoIncStart.Get();
    autoIncEndCopy_ = svAutoIncEnd.Get();
    autoIncValueCopy_ = svAutoIncValue.Get();

    masterSocket_->clear();
    if (Svc().ProgrammerSerials)
        for (const std::string& serial : Svc().ProgrammerSerials()) masterSocket_->addItem(Q(serial));
    masterSocket_->setCurrentIndex(svMasterSocket.Get() < masterSocket_->count() ? svMasterSocket.Get() : -1);

    for (int i = 0; i < 9; ++i) options_[i]->setChecked(kOptionBoxes[i].field.Get() == 1);
    fill_->setText(Hex2(DefaultBufValue));
    checksum32_->setChecked(svChecksum32.Get() == 1);
    checksumDevice_->setChecked(svChecksumDevAfterAuto.Get() == 1);
    CheckId(checksumSelect_, svChecksumSelect.Get());
    startButton_->setChecked(svStartButton.Get() == 1);
    goodLedOff_->setChecked(svGoodLedOff.Get() == 1);
    startAll_->setChecked(svStartAll.Get() == 1);
    CheckId(port_, LptPortIdx);
    if (svPortAddr.Get() == 0) svPortAddr.Set(kDefaultPortAddr);
    portAddr_->setText(Hex(svPortAddr.Get()));
    speed_->setValue(static_cast<int>(svPortSpeed.Get() / kPortSpeedStep));
    CheckId(gang_, GangIdx);
    CheckId(split_, SplitMode);
    chipStart_->setText(Hex(ChipStart));
    chipEnd_->setText(Hex(ChipEnd));
    bufStart_->setText(Hex(BufStart));
    bufEnd_->setText(Hex(BufEnd));
    loadOffset_->setText(Hex(LoadFileOffset));
    loadBufStart_->setText(Hex(LoadBufStart));
    saveStart_->setText(Hex(SaveBufStart));
    saveEnd_->setText(Hex(SaveBufEnd));
    autoIncStart_->setText(Hex(autoIncStartCopy_));
    autoIncEnd_->setText(Hex(autoIncEndCopy_));
    autoIncValue_->setText(Hex(autoIncValueCopy_));
    autoInc_->setChecked(svAutoInc.Get() == 1);

    crcMaskAtShow_ = svCrcMask.Get();
    crcEnable_->setChecked(crcMaskAtShow_ & kCrcEnableBit);
    CrcEnableClicked();
    for (int i = 0; i < 5; ++i) crcKinds_[i]->setChecked(crcMaskAtShow_ & kCrcBoxes[i].bit);
}

void TCfgOpt::CrcEnableClicked() {
    for (QCheckBox* box : crcKinds_) box->setEnabled(crcEnable_->isChecked());
}

void TCfgOpt::CheckValue() {
    // The device range stays as typed, whatever it is: OK refuses one that
    // does not fit the device, while either end is still being changed.
    const std::uint64_t start = HexTextValue(chipStart_->text());
    const std::uint64_t end = HexTextValue(chipEnd_->text());
    if (HexTextValue(saveStart_->text()) > HexTextValue(saveEnd_->text())) saveEnd_->setText("0");
    // The box follows the range being typed; OK stores the same rule.
    bufEnd_->setText(Hex(DerivedBufEnd(start, end, HexTextValue(bufStart_->text()), split_->checkedId())));
}

void TCfgOpt::CheckAutoIncField(QLineEdit* edit, std::uint32_t& copy) {
    if (HexTextValue(edit->text()) <= kAutoIncAddrMax) return;
    WarnRefused("The auto increment address must lie between 0 and FFFF.");
    edit->setText(Hex(copy));
}

bool TCfgOpt::Store() {
    CheckValue();
    // Refuse before anything is stored: a serial-number address that does not
    // fit its 16-bit field, a device range outside the device or running
    // backwards, a buffer range past the 2 GB buffer.
    for (QLineEdit* e : {autoIncStart_, autoIncEnd_}) {
        if (HexTextValue(e->text()) > kAutoIncAddrMax) {
            tabs_->setCurrentIndex(kPageAutoInc);
            CheckAutoIncField(e, e == autoIncStart_ ? autoIncStartCopy_ : autoIncEndCopy_);
            e->setFocus();
            return false;
        }
    }
    const std::uint64_t chipStart = HexTextValue(chipStart_->text()), chipEnd = HexTextValue(chipEnd_->text());
    if (const auto fault = DeviceRangeFault(chipStart, chipEnd, CurDev.Size)) {
        tabs_->setCurrentIndex(kPageAddress);
        WarnRefused(*fault);
        (chipStart > chipEnd || (CurDev.Size != 0 && chipStart >= CurDev.Size) ? chipStart_ : chipEnd_)->setFocus();
        return false;
    }
    const std::uint64_t bufStart = HexTextValue(bufStart_->text());
    const std::uint64_t bufEnd = DerivedBufEnd(chipStart, chipEnd, bufStart, split_->checkedId());
    for (std::uint64_t a :
         std::initializer_list<std::uint64_t>{bufEnd, HexTextValue(loadBufStart_->text()),
                                              HexTextValue(saveStart_->text()), HexTextValue(saveEnd_->text())}) {
        if (a >= kBufAddressLimit) {
            tabs_->setCurrentIndex(kPageAddress);
            WarnRefused("The buffer address must lie below 80000000.");
            return false;
        }
    }

    for (int i = 0; i < 9; ++i) kOptionBoxes[i].field.Set(options_[i]->isChecked() ? 1 : 0);
    svPortSpeed.Set(static_cast<std::uint32_t>(speed_->value() * kPortSpeedStep));
    SplitMode = std::max(0, split_->checkedId());
    GangIdx = std::max(0, gang_->checkedId());
    LptPortIdx = std::max(0, port_->checkedId());
    svPortAddr.Set(static_cast<std::uint16_t>(HexTextValue(portAddr_->text())));
    LptPortTable[4] = svPortAddr.Get();
    LptBase = LptPortTable[LptPortIdx];

    DefaultBufValue = static_cast<std::uint8_t>(HexTextValue(fill_->text()));
    ChipStart = static_cast<std::uint32_t>(chipStart);
    ChipEnd = static_cast<std::uint32_t>(chipEnd);
    BufStart = static_cast<std::uint32_t>(bufStart);
    BufEnd = static_cast<std::uint32_t>(bufEnd);
    LoadFileOffset = static_cast<std::uint32_t>(HexTextValue(loadOffset_->text()));
    LoadBufStart = static_cast<std::uint32_t>(HexTextValue(loadBufStart_->text()));
    SaveBufStart = static_cast<std::uint32_t>(HexTextValue(saveStart_->text()));
    SaveBufEnd = static_cast<std::uint32_t>(HexTextValue(saveEnd_->text()));

    autoIncStartCopy_ = static_cast<std::uint32_t>(HexTextValue(autoIncStart_->text()));
    autoIncEndCopy_ = static_cast<std::uint32_t>(HexTextValue(autoIncEnd_->text()));
    autoIncValueCopy_ = static_cast<std::uint32_t>(HexTextValue(autoIncValue_->text()));

    svChecksum32.Set(checksum32_->isChecked() ? 1 : 0);
    svChecksumDevAfterAuto.Set(checksumDevice_->isChecked() ? 1 : 0);
    svChecksumSelect.Set(static_cast<std::uint8_t>(std::max(0, checksumSelect_->checkedId())));
    std::uint8_t mask = crcEnable_->isChecked() ? kCrcEnableBit : 0;
    for (int i = 0; i < 5; ++i)
        if (crcKinds_[i]->isChecked()) mask |= kCrcBoxes[i].bit;
    svCrcMask.Set(mask);
    svStartButton.Set(startButton_->isChecked() ? 1 : 0);
    svGoodLedOff.Set(goodLedOff_->isChecked() ? 1 : 0);
    svStartAll.Set(startAll_->isChecked() ? 1 : 0);
    svAutoInc.Set(autoInc_->isChecked() ? 1 : 0);

    // Without a connected programmer the master-socket choice is not stored.
    if (HwConnected == 1 && masterSocket_->currentIndex() >= 0) {
        const int row = masterSocket_->currentIndex();
        svMasterSocket.Set(static_cast<std::uint16_t>(row));
        if (!IsParallelModel(HwModel)) {
            if (Svc().SelectMasterProgrammer)
                Svc().SelectMasterProgrammer(row);
            else
                LogPrintf("-%s", NotAvailableText("Master programmer switch"));
        }
    }

    if ((mask & kCrcEnableBit) && mask != crcMaskAtShow_) CalcChecksum(BufStart, BufEnd);
    if (Svc().ShowDeviceInfo) Svc().ShowDeviceInfo();
    return true;
}

void TCfgOpt::AutoIncTestClicked() {
    // Runs with the stored settings, not with the edits.
    if (!autoInc_->isChecked()) return;
    CalcAutoIncSerial();
    if (Svc().RefreshEditors) Svc().RefreshEditors();
}

void TCfgOpt::done(int result) {
    StoreWindowPos(this, svCfgTop, svCfgLeft);
    svAutoIncStart.Set(static_cast<std::uint16_t>(autoIncStartCopy_));
    svAutoIncEnd.Set(static_cast<std::uint16_t>(autoIncEndCopy_));
    svAutoIncValue.Set(static_cast<std::uint16_t>(autoIncValueCopy_));
    svCfgTab.Set(static_cast<std::uint8_t>(tabs_->currentIndex()));
    QDialog::done(result);
}

void ShowCfgOpt() {
    TCfgOpt dialog(QApplication::activeWindow());
    dialog.exec();
}

}  // namespace fennick
