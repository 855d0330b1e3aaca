#include "ui/dialogs/encryption_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/frontend.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "ui/dialogs/dialog_fields.h"
#include "ui/editors/hex_entry.h"
#include "ui/editors/signature_dialogs.h"
#include "ui/file_commands.h"
#include "ui/lang_captions.h"

namespace fennick {
namespace {

constexpr int kEncSizes[] = {16, 32, 64, 128, 4};  // by item of the size list
constexpr int kEncSizeMin = 4;
constexpr int kEncSizeMax = static_cast<int>(sizeof(EncTable));
constexpr int kPulseMin = 5, kPulseMax = 25;
constexpr const char* kEncFilter = "Encryption File(*.enc)|*.enc";

// Algorithms of this dialog that differ from the common layout.
constexpr std::uint32_t kAlgoConfigBytes = 107;
constexpr std::uint32_t kAlgoLevels = 129;
constexpr std::uint32_t kAlgoSecMode16 = 169;
constexpr std::uint32_t kAlgoClockMode = 195;
constexpr std::uint32_t kAlgoNoExtraRow = 333;
constexpr std::uint32_t kAlgosWatchdog[] = {330, 414};
constexpr std::uint8_t kSubAlgo1TwoLockBits = 0x80;
constexpr std::uint8_t kSubAlgo1OptionReg = 0x40;
constexpr std::uint32_t kDevFlagSixClock = 1u << 8;
constexpr int kGangModel = 3;

QString Hex2(unsigned v) { return QString("%1").arg(v, 2, 16, QChar('0')).toUpper(); }

QWidget* LabelledRow(QWidget* parent, const char* caption, QWidget* field) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(row);
    SetLangText(label, caption);
    label->setBuddy(field);
    field->setParent(row);
    h->addWidget(label);
    h->addStretch();
    h->addWidget(field);
    return row;
}

QComboBox* Combo(const char* name, const QStringList& items) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

}  // namespace

// --- Dialog --------------------------------------------------------------

TEncryption1::TEncryption1(QWidget* parent) : QDialog(parent) {
    setObjectName("Encryption1");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetLangText(this, "Option");
    const std::uint32_t algo = CurDev.Algo;
    auto* v = new QVBoxLayout(this);
    grid_ = new EncTableWidget(this);
    v->addWidget(grid_);

    auto* form = new QVBoxLayout;
    encSize_ = Combo("ComboBoxEncSize", {"16 Bytes", "32 Bytes", "64 Bytes", "128 Bytes", "4 Bytes"});
    form->addWidget(LabelledRow(this, "Encryption &Table Size", encSize_));
    encMode_ = Combo("ComboBoxEncMode", {"Off", "On"});
    form->addWidget(LabelledRow(this, "Encryption Mode &Enable", encMode_));
    QStringList levels =
        algo == kAlgoLevels ? QStringList{"Level 1", "Level 2"} : QStringList{"Lock Bit 1", "Lock Bits 1,2"};
    if (algo != kAlgoLevels && !(SubAlgo1 & kSubAlgo1TwoLockBits)) levels << "Lock Bits 1,2,3";
    secMode_ = Combo("ComboBoxSecMode", levels);
    form->addWidget(LabelledRow(this, "Security &Mode", secMode_));
    pulseCount_ = new QSpinBox;
    pulseCount_->setObjectName("EditPulseCount");
    pulseCount_->setRange(0, 99);
    pulseRow_ = LabelledRow(this, "Program Pulse &Count", pulseCount_);
    form->addWidget(pulseRow_);
    watchdog_ = Combo("ComboBoxWatchDogPOR", {"0", "1"});
    watchdogRow_ = LabelledRow(this, "&WatchDog POR", watchdog_);
    form->addWidget(watchdogRow_);
    clockMode_ = Combo("ComboBoxClockMode", {"Dlsable", "Enable"});
    clockRow_ = LabelledRow(this, "6-clock Mode", clockMode_);
    form->addWidget(clockRow_);
    v->addLayout(form);

    // One extra row by algorithm: none, the watchdog, the clock mode or the
    // pulse count.
    pulseRow_->hide();
    watchdogRow_->hide();
    clockRow_->hide();
    const bool watchdogAlgo =
        std::find(std::begin(kAlgosWatchdog), std::end(kAlgosWatchdog), algo) != std::end(kAlgosWatchdog);
    if (algo == kAlgoLevels || algo == kAlgoSecMode16 || algo == kAlgoNoExtraRow) {
    } else if (watchdogAlgo) {
        watchdogRow_->show();
    } else if (algo == kAlgoClockMode && (CurDev.DevFlags & kDevFlagSixClock)) {
        clockRow_->show();
    } else {
        pulseRow_->show();
    }

    auto addPanel = [&](const char* name,
                        std::initializer_list<std::tuple<const char*, const char*, QLineEdit**>> edits,
                        const char* readName, const char* pgmName) {
        auto* panel = new QWidget(this);
        panel->setObjectName(name);
        auto* p = new QVBoxLayout(panel);
        p->setContentsMargins(0, 0, 0, 0);
        for (const auto& [caption, editName, slot] : edits) {
            *slot = new QLineEdit;
            (*slot)->setObjectName(editName);
            MakeHexEdit(*slot, 2);
            (*slot)->setFixedWidth((*slot)->fontMetrics().horizontalAdvance("WWWW"));
            p->addWidget(LabelledRow(panel, caption, *slot));
            connect(*slot, &QLineEdit::editingFinished, this, [this] { Change(); });
        }
        auto* buttons = new QHBoxLayout;
        auto* read = new QPushButton(panel);
        read->setObjectName(readName);
        SetLangText(read, "&Read Option Register");
        auto* pgm = new QPushButton(panel);
        pgm->setObjectName(pgmName);
        SetLangText(pgm, "&Program Option Register");
        connect(read, &QPushButton::clicked, this, [this] { ChipRoutine(false); });
        connect(pgm, &QPushButton::clicked, this, [this] { ChipRoutine(true); });
        buttons->addWidget(read);
        buttons->addWidget(pgm);
        p->addLayout(buttons);
        v->addWidget(panel);
        return panel;
    };
    optionPanel_ = addPanel("Panel3", {{"&Option Register Value", "EditOptionRegister", &optionReg_}}, "ButtonRead",
                            "ButtonProgram");
    configPanel_ = addPanel(
        "Panel4", {{"Config Byte &0", "EditConfigByte0", &config0_}, {"Config Byte &1", "EditConfigByte1", &config1_}},
        "ButtonRead1", "Button2");
    optionPanel_->setVisible(algo != kAlgoConfigBytes && (SubAlgo1 & kSubAlgo1OptionReg));
    configPanel_->setVisible(algo == kAlgoConfigBytes);

    auto* buttons = new QHBoxLayout;
    auto* load = new QPushButton(this);
    load->setObjectName("ButtonLoad");
    SetLangText(load, "&Load");
    auto* save = new QPushButton(this);
    save->setObjectName("ButtonSave");
    SetLangText(save, "&Save");
    auto* close = new QPushButton(this);
    close->setObjectName("BitBtn1");
    SetLangText(close, "&Close");
    for (QPushButton* b : {load, save, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(load, &QPushButton::clicked, this, [this] { LoadClicked(); });
    connect(save, &QPushButton::clicked, this, [this] { SaveClicked(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    v->addLayout(buttons);

    for (QComboBox* c : {encSize_, encMode_, secMode_}) connect(c, &QComboBox::activated, this, [this] { Change(); });
    connect(pulseCount_, &QSpinBox::editingFinished, this, [this] { Change(); });
    connect(pulseCount_, &QSpinBox::valueChanged, this, [this] {
        if (!loading_ && !pulseCount_->hasFocus()) Change();
    });
    // Both choices are stored whenever one changes.
    for (QComboBox* c : {watchdog_, clockMode_})
        connect(c, &QComboBox::activated, this, [this] {
            svWatchdogPor.Set(static_cast<std::uint8_t>(watchdog_->currentIndex()));
            svSixClock.Set(static_cast<std::uint8_t>(clockMode_->currentIndex()));
        });
    watchdog_->setCurrentIndex(std::min<int>(svWatchdogPor.Get(), 1));
    clockMode_->setCurrentIndex(std::min<int>(svSixClock.Get(), 1));
}

void TEncryption1::showEvent(QShowEvent* event) {
    // Loaded once for each showing.
    grid_->SetCaret(0, 0);
    LoadControls();
    grid_->setFocus();
    QDialog::showEvent(event);
}

void TEncryption1::LoadControls() {
    loading_ = true;
    const auto* it = std::find(std::begin(kEncSizes), std::end(kEncSizes), pg.EncSize);
    encSize_->setCurrentIndex(it == std::end(kEncSizes) ? 1 : static_cast<int>(it - std::begin(kEncSizes)));
    encMode_->setCurrentIndex(std::min<int>(svEncMode.Get(), 1));
    const int sec = CurDev.Algo == kAlgoSecMode16 ? svSecMode169.Get() : svSecMode.Get();
    secMode_->setCurrentIndex(sec < secMode_->count() ? sec : 0);
    pulseCount_->setValue(pg.Retry);
    optionReg_->setText(Hex2(OptionRegValue));
    config0_->setText(Hex2(svConfigByte0.Get()));
    config1_->setText(Hex2(svConfigByte1.Get()));
    grid_->Refresh();
    loading_ = false;
}

void TEncryption1::Change() {
    if (loading_) return;
    pg.EncSize = std::clamp(kEncSizes[std::max(0, encSize_->currentIndex())], kEncSizeMin, kEncSizeMax);
    svEncMode.Set(static_cast<std::uint8_t>(encMode_->currentIndex()));
    const auto sec = static_cast<std::uint8_t>(std::max(0, secMode_->currentIndex()));
    if (CurDev.Algo == kAlgoSecMode16)
        svSecMode169.Set(sec);
    else
        svSecMode.Set(sec);
    // A pulse count that the dialog does not show stays as the device has it.
    if (!pulseRow_->isHidden()) pg.Retry = std::clamp(pulseCount_->value(), kPulseMin, kPulseMax);
    OptionRegValue = static_cast<std::uint8_t>(HexTextValue(optionReg_->text()));
    svConfigByte0.Set(static_cast<std::uint8_t>(HexTextValue(config0_->text())));
    svConfigByte1.Set(static_cast<std::uint8_t>(HexTextValue(config1_->text())));
    LoadControls();
}

void TEncryption1::LoadClicked() {
    auto choice = AskFileName({false, "Open Encryption File", kEncFilter, 1, "enc"});
    if (!choice) return;
    std::string error;
    if (!LoadEncFile(choice->path, error)) WarnRefused(error);
    grid_->Refresh();
}

void TEncryption1::SaveClicked() {
    auto choice = AskFileName({true, "Save Encryption File", kEncFilter, 1, "enc"});
    if (!choice) return;
    std::string error;
    if (!SaveEncFile(choice->path, error)) Ui().ShowMessage(error, MsgText(283), BoxIcon::Error);
    grid_->Refresh();
}

void TEncryption1::ChipRoutine(bool program) {
    Change();
    int routine = program ? kEncPgmOptionReg100 : kEncRdOptionReg;
    if (CurDev.Algo == kAlgoConfigBytes)
        routine = program ? kEncPgmConfigBytes107 : kEncRdConfigBytes107;
    else if (HwModel == kGangModel)
        routine = program ? kEncPgmOptionRegGang : kEncRdOptionRegGang;
    if (Svc().EncOptionRoutine) {
        EncOptResult = Svc().EncOptionRoutine(routine);
    } else {
        LogPrintf("-%s", NotAvailableText("Option register access"));
        EncOptResult = kNotAvailable;
    }
    if (!program) LoadControls();
}

int ShowEncryption() {
    TEncryption1 dialog(QApplication::activeWindow());
    ShowModalAtOptPos(&dialog);
    return 1;
}

int OptEncryption() {
    ShowEncryption();
    return EncOptResult;
}

}  // namespace fennick
