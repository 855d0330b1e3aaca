#include "ui/service_windows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "core/worker.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/maker_values.h"
#include "hw/result_sound.h"
#include "hw/service/controller_firmware.h"
#include "hw/service/self_test.h"
#include "hw/service/supply_measure.h"
#include "hw/usb/usb_transport.h"
#include "ui/main_window.h"
#include "ui/qt_frontend.h"

namespace fennick {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

struct BoxRow {
    int bit;
    const char* name;
    const char* caption;
};
constexpr BoxRow kTestBoxes[] = {
    {kSelfLogic, "CheckBoxLogic", "&Logic"},
    {kSelfPull, "CheckBoxPullUpDown", "&Pull up && down"},
    {kSelfVpp, "CheckBoxVpp", "V&pp"},
    {kSelfVcc, "CheckBoxVcc", "V&cc"},
    {kSelfGnd, "CheckBoxGnd", "&Gnd"},
    {kSelfVccRelay, "CheckBoxVccRelay", "&Vcc relay"},
    {kSelfGndRelay, "CheckBoxGndRelay", "&Ground realy"},
    {kSelfOptional, "CheckBoxOptionalCircuit", "&Optional circuit"},
};

int BitIndex(int bit) {
    int i = 0;
    while (bit > 1) {
        bit >>= 1;
        ++i;
    }
    return i;
}

// Runs a service job with the busy flag held, as a menu command runs.
template <typename F>
void HoldingBusy(F&& f) {
    if (Busy.exchange(1) != 0) return;
    if (Form1) Form1->DisableMenus();
    f();
    Busy = 0;
    if (Form1) Form1->EnableMenus(CurDev.OpFlags);
}

QPointer<TFormTest> formTest;  // a child of the main window, which may go first

}  // namespace

// --- Self test -----------------------------------------------------------------

TFormTestSelf::TFormTestSelf(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormTestSelf"));
    setWindowTitle(Q(MsgText(303)));
    auto* top = new QVBoxLayout(this);
    auto* label = new QLabel(Q(MsgText(304)), this);
    label->setObjectName(QStringLiteral("LabelMessage"));
    QFont f = label->font();
    f.setPointSize(10);
    label->setFont(f);
    top->addWidget(label);
    auto* tests = new QGroupBox(QStringLiteral(" &Test option "), this);
    auto* grid = new QGridLayout(tests);
    int row = 0;
    for (const BoxRow& b : kTestBoxes) {
        auto* box = new QCheckBox(QString::fromUtf8(b.caption), tests);
        box->setObjectName(QString::fromUtf8(b.name));
        grid->addWidget(box, row / 2, row % 2);
        ++row;
        boxes_[static_cast<std::size_t>(BitIndex(b.bit))] = box;
    }
    top->addWidget(tests);
    auto* option = new QGroupBox(QStringLiteral(" Opt&ion "), this);
    auto* ol = new QHBoxLayout(option);
    auto* stop = new QCheckBox(QStringLiteral("&Stop if fail"), option);
    stop->setObjectName(QStringLiteral("CheckBoxStopIfFail"));
    ol->addWidget(stop);
    boxes_[15] = stop;
    top->addWidget(option);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const int mask = SelfTestItemMask(HwModel);
    const int items = svSelfTestItems.Get();
    for (int bit = 0; bit < 16; ++bit) {
        QCheckBox* box = boxes_[static_cast<std::size_t>(bit)];
        if (!box) continue;
        box->setEnabled(((mask >> bit) & 1) != 0);
        box->setChecked(((items >> bit) & 1) != 0);
    }
}

QCheckBox* TFormTestSelf::Box(int bit) const { return boxes_[static_cast<std::size_t>(BitIndex(bit))]; }

void TFormTestSelf::BitBtn1Click() {
    int items = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (boxes_[static_cast<std::size_t>(bit)] && boxes_[static_cast<std::size_t>(bit)]->isChecked())
            items |= 1 << bit;
    svSelfTestItems.Set(static_cast<std::uint16_t>(items));
    accept();
    HoldingBusy([&] {
        RunSelfTestItems(items, [this] {
            QMessageBox box(QMessageBox::Information, QStringLiteral("Warning"),
                            QStringLiteral("Remove Heads before hardware selft test!"),
                            QMessageBox::Ok | QMessageBox::Cancel, parentWidget());
            return box.exec() == QMessageBox::Ok;
        });
    });
}

void ShowFormTestSelf(QWidget* parent) {
    if (HwModel == 1) return;  // model 1 has a hardware test of its own
    TFormTestSelf dialog(parent);
    dialog.exec();
}

// --- Repeat run ------------------------------------------------------------------

TTestHP_::TTestHP_(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TestHP_"));
    setWindowTitle(QStringLiteral("HP TEST MODE"));
    auto* top = new QVBoxLayout(this);
    auto* function = new QGroupBox(QStringLiteral("FUNCTION"), this);
    auto* fg = new QGridLayout(function);
    editMaxCount_ = new QLineEdit(function);
    editMaxCount_->setObjectName(QStringLiteral("EditMaxCount"));
    // Digits only (backspace edits as usual).
    editMaxCount_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), editMaxCount_));
    comboBoxFunction_ = new QComboBox(function);
    comboBoxFunction_->setObjectName(QStringLiteral("ComboBoxFunction"));
    auto* lc = new QLabel(QStringLiteral("Test C&ount"), function);
    lc->setBuddy(editMaxCount_);
    auto* lf = new QLabel(QStringLiteral("&Function"), function);
    lf->setBuddy(comboBoxFunction_);
    fg->addWidget(lc, 0, 0);
    fg->addWidget(editMaxCount_, 0, 1);
    fg->addWidget(lf, 1, 0);
    fg->addWidget(comboBoxFunction_, 1, 1);
    top->addWidget(function);
    auto* result = new QGroupBox(QStringLiteral("RESULT"), this);
    auto* rg = new QGridLayout(result);
    auto addRow = [&](int r, const char* caption, const char* name) {
        rg->addWidget(new QLabel(QString::fromUtf8(caption), result), r, 0);
        auto* v = new QLabel(result);
        v->setObjectName(QString::fromUtf8(name));
        rg->addWidget(v, r, 1);
        return v;
    };
    labelCount_ = addRow(0, "COUNT :", "LabelCount");
    labelPass_ = addRow(1, "PASS :", "LabelPass");
    labelFail_ = addRow(2, "FAIL :", "LabelFail");
    labelStatus_ = addRow(3, "STATUS :", "LabelStatus");
    top->addWidget(result);
    auto* buttons = new QHBoxLayout;
    buttonGo_ = new QPushButton(QStringLiteral("&GO!"), this);
    buttonGo_->setObjectName(QStringLiteral("ButtonGo"));
    buttonReset_ = new QPushButton(QStringLiteral("&RESET"), this);
    buttonReset_->setObjectName(QStringLiteral("ButtonReset"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addWidget(buttonGo_);
    buttons->addWidget(buttonReset_);
    buttons->addWidget(close);
    top->addLayout(buttons);
    timer1_ = new QTimer(this);
    timer1_->setInterval(1000);
    connect(buttonGo_, &QPushButton::clicked, this, [this] { ButtonGoClick(); });
    connect(buttonReset_, &QPushButton::clicked, this, [this] { ButtonResetClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(editMaxCount_, &QLineEdit::textChanged, this, [this] { EditMaxCountChange(); });

    for (const RunFunction& f : RunFunctions(CurDev.OpFlags)) {
        comboBoxFunction_->addItem(QString::fromUtf8(f.text));
        repeatOps_.push_back(f.opCode);
    }
    const int saved = svRepeatFunc.Get();
    comboBoxFunction_->setCurrentIndex(saved < comboBoxFunction_->count() ? saved : -1);
    RepeatMax = svRepeatMax.Get();
    editMaxCount_->setText(QString::number(RepeatMax));
    RunTotal = 0;
    RunPass = 0;
    RunFail = 0;
    ShowCounts();
    labelStatus_->setText(QStringLiteral("IDLE"));
    timer1_->start();
}

void TTestHP_::ShowCounts() {
    labelCount_->setText(QString::number(RunTotal.load()));
    labelPass_->setText(QString::number(RunPass.load()));
    labelFail_->setText(QString::number(RunFail.load()));
}

void TTestHP_::SetIdle() {
    buttonGo_->setText(QStringLiteral("&GO!"));
    labelStatus_->setText(QStringLiteral("IDLE"));
}

void TTestHP_::EditMaxCountChange() { RepeatMax = editMaxCount_->text().isEmpty() ? 0 : editMaxCount_->text().toInt(); }

void TTestHP_::ButtonGoClick() {
    const int index = comboBoxFunction_->currentIndex();
    if (index >= 0) svRepeatFunc.Set(static_cast<std::uint16_t>(index));
    svRepeatMax.Set(static_cast<std::uint16_t>(std::clamp(RepeatMax, 0, 0xFFFF)));
    if (series_.Running()) {
        series_.Stop();
        SetIdle();
        return;
    }
    // Nothing chosen (the device allows none of the functions, or the saved
    // choice is beyond its list): there is nothing to repeat.
    if (index < 0 || index >= static_cast<int>(repeatOps_.size())) {
        labelStatus_->setText(QStringLiteral("IDLE"));
        LogPrintfRed("Choose a function to repeat.");
        return;
    }
    series_.Start(repeatOps_[static_cast<std::size_t>(index)]);
    buttonGo_->setText(QStringLiteral("&STOP"));
    labelStatus_->setText(QStringLiteral("BUSY"));
}

void TTestHP_::ButtonResetClick() {
    RunTotal = 0;
    RunPass = 0;
    RunFail = 0;
    ShowCounts();
}

void TTestHP_::Timer1Timer() {
    if (!series_.Running()) return;
    ShowCounts();
    if (series_.Step() == RunSeries::Tick::Ended) SetIdle();
}

void ShowTestHP(QWidget* parent) {
    TTestHP_ window(parent);
    window.exec();
}

// --- Engineering test window -------------------------------------------------

TFormTest::TFormTest(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool) {
    setObjectName(QStringLiteral("FormTest"));
    setWindowTitle(QStringLiteral("Test"));
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo"));
    memo_->setReadOnly(true);
    groupBoxPassword_ = new QGroupBox(QStringLiteral("PASSWORD"), this);
    groupBoxPassword_->setObjectName(QStringLiteral("GroupBoxPassword"));
    auto* pl = new QVBoxLayout(groupBoxPassword_);
    auto* lp = new QLabel(QStringLiteral("Enter Password"), groupBoxPassword_);
    lp->setObjectName(QStringLiteral("LabelPassword"));
    maskEditPassword_ = new QLineEdit(groupBoxPassword_);
    maskEditPassword_->setObjectName(QStringLiteral("MaskEditPassword"));
    maskEditPassword_->setInputMask(QStringLiteral("NNNNNNN;_"));
    pl->addWidget(lp);
    pl->addWidget(maskEditPassword_);
    panelButton_ = new QWidget(this);
    panelButton_->setObjectName(QStringLiteral("PanelButton"));
    auto* bl = new QVBoxLayout(panelButton_);
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), panelButton_);
        b->setObjectName(QString::fromUtf8(name));
        bl->addWidget(b);
        return b;
    };
    QPushButton* test = button("ButtonTEST", "TEST");
    QPushButton* self = button("ButtonSelfTest", "Self Test");
    QPushButton* selfAll = button("ButtonAD8402Test", "Self Test All");
    QPushButton* pic = button("ButtonDelayTest", "EBPV PIC");
    // Buttons of the maker's bench that do nothing here.
    button("ButtonUpgradeUsbFw", "Upgrade USB FW");
    button("ButtonDetectYv2", "Detect YV2");
    button("ButtonDownLoadFW", "DownLoad F/W");
    button("ButtonReadUsbEEPROM", "Read USB EEPROM");
    button("ButtonWriteUsbEEPROM", "Write USB EEPROM");
    button("ButtonReadTest", "Read Test");
    button("ButtonWriteTest", "Write Test");
    QPushButton* sp = button("ButtonDownLoadSP", "DownLoad SP");
    bl->addStretch();
    buttonClearMemo_ = new QPushButton(QStringLiteral("Clear Memo"), this);
    buttonClearMemo_->setObjectName(QStringLiteral("ButtonClearMemo"));
    buttonClearPassword_ = new QPushButton(QStringLiteral("Clear Password"), this);
    buttonClearPassword_->setObjectName(QStringLiteral("ButtonClearPassword"));
    bitBtnClose_ = new QPushButton(QStringLiteral("&Close"), this);
    bitBtnClose_->setObjectName(QStringLiteral("BitBtnClose"));

    connect(maskEditPassword_, &QLineEdit::textChanged, this, [this] { MaskEditPasswordChange(); });
    connect(buttonClearPassword_, &QPushButton::clicked, this, [this] { ButtonClearPasswordClick(); });
    connect(buttonClearMemo_, &QPushButton::clicked, memo_, &QPlainTextEdit::clear);
    connect(bitBtnClose_, &QPushButton::clicked, this, &QWidget::close);
    connect(self, &QPushButton::clicked, this, [] { HoldingBusy([] { SelfTestGang(kSelfPull); }); });
    connect(selfAll, &QPushButton::clicked, this, [] { HoldingBusy([] { SelfTestGang(0x9F); }); });
    connect(test, &QPushButton::clicked, this, [this] { WithTimerHeld([] { CheckVoutLevels(); }); });
    connect(pic, &QPushButton::clicked, this, [this] { WithTimerHeld([] { PgmPicFw(); }); });
    connect(sp, &QPushButton::clicked, this, [] {
        HoldingBusy([] {
            if (HwModel < 4 || USB_Func.Open() != 1) return;
            CurLogic = -1;
            const int r = HwFunc.DownLogic(47);
            USB_Func.Close();
            DbgPrintf(r == 1 ? "Spartan download PASS!" : "Spartan download FAIL!");
            BeepResult(r);
        });
    });

    resize(640, 460);
    if (CfgLoaded == 1 && mainWindow) {
        move(mainWindow->x() + mainWindow->width(), mainWindow->y());
        const int h = svTestWinHeight.Get(), w = svTestWinWidth.Get();
        if (h > 100 && w > 200) resize(w, h);
    }
    panelButton_->hide();
}

bool TFormTest::Unlocked() const { return ((svWindowFlags.Get() >> 8) & 0xFF) == kEngMarker; }

void TFormTest::ShowPanel(bool unlocked) {
    groupBoxPassword_->setVisible(!unlocked);
    panelButton_->setVisible(unlocked);
}

void TFormTest::showEvent(QShowEvent* e) {
    ShowPanel(Unlocked());
    QWidget::showEvent(e);
}

void TFormTest::closeEvent(QCloseEvent* e) {
    svTestWinTop.Set(y());
    svTestWinLeft.Set(x());
    svTestWinHeight.Set(height());
    svTestWinWidth.Set(width());
    QWidget::closeEvent(e);
}

void TFormTest::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int panelWidth = 150;
    const int memoWidth = std::max(50, width() - panelWidth - 24);
    const int panelLeft = memoWidth + 16;
    memo_->setGeometry(8, 8, memoWidth, height() - 16);
    buttonClearMemo_->setGeometry(panelLeft + 10, height() - 99, panelWidth - 20, 28);
    buttonClearPassword_->setGeometry(panelLeft + 10, height() - 66, panelWidth - 20, 28);
    bitBtnClose_->setGeometry(panelLeft + 10, height() - 33, panelWidth - 20, 28);
    const int panelHeight = std::max(40, height() - 99 - 16);
    groupBoxPassword_->setGeometry(panelLeft, 8, panelWidth, 90);
    panelButton_->setGeometry(panelLeft, 8, panelWidth, panelHeight);
}

void TFormTest::MaskEditPasswordChange() {
    const std::string& code = Maker().engineeringCode;
    // Without a configured code nothing unlocks.
    if (code.empty() || maskEditPassword_->text().toStdString() != code) return;
    svWindowFlags.Set((svWindowFlags.Get() & ~0xFF00u) | (std::uint32_t{kEngMarker} << 8));
    ShowPanel(true);
}

void TFormTest::ButtonClearPasswordClick() {
    svWindowFlags.Set(0);
    ShowPanel(false);
    maskEditPassword_->clear();
    close();
}

void TFormTest::WithTimerHeld(void (*f)()) {
    QTimer* t = Form1 ? Form1->Timer1() : nullptr;
    const bool was = t && t->isActive();
    if (t) t->stop();
    HoldingBusy(f);
    if (t && was) t->start();
}

TFormTest* FormTest() { return formTest; }

void CreateFormTest(QWidget* mainWindow) {
    if (formTest) return;
    formTest = new TFormTest(mainWindow);
    if (auto* qt = dynamic_cast<QtFrontend*>(&Ui())) qt->AttachTraceWindow(formTest, formTest->Memo());
}

void DestroyFormTest() {
    if (auto* qt = dynamic_cast<QtFrontend*>(&Ui())) qt->AttachTraceWindow(nullptr, nullptr);
    delete formTest.data();
}

}  // namespace fennick
