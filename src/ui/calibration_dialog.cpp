#include "ui/calibration_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/program_state.h"
#include "core/services.h"
#include "core/worker.h"
#include "hw/connection.h"
#include "hw/usb/usb_transport.h"
#include "ui/qt_frontend.h"

namespace fennick {
namespace {

QPushButton* Button(const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption));
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QComboBox* Combo(const char* name, const QStringList& items) {
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

// The programmer's identity text as the masks show it: the pad character
// of a short field as a blank.
QString Field(const std::string& s) {
    QString t = QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    t.replace(QChar(0x7F), QChar(' '));
    t.replace(QChar(0), QChar(' '));
    return t;
}

}  // namespace

TFormCalY2::TFormCalY2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormCalY2"));
    setWindowTitle(QString::fromStdString(ModelName + " Calibration"));

    memo1_ = new QPlainTextEdit;
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setReadOnly(true);
    memo1_->setMinimumSize(520, 360);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    memo1_->setFont(mono);

    auto* setup = new QGroupBox(QStringLiteral("RS232 SETUP"));
    setup->setObjectName(QStringLiteral("GroupBoxRS232Setup"));
    auto* sg = new QGridLayout(setup);
    comPort_ = Combo("ComboBoxComPort", {"COM1", "COM2", "COM3", "COM4"});
    baud_ = Combo("ComboBoxBaud", {"9600", "57600"});
    parity_ = Combo("ComboBoxParity", {"None", "Odd", "Even", "Mark", "Space"});
    auto label = [](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text));
        if (buddy) l->setBuddy(buddy);
        return l;
    };
    sg->addWidget(label("&Port :", comPort_), 0, 0);
    sg->addWidget(comPort_, 0, 1);
    sg->addWidget(label("&Baud Rate :", baud_), 1, 0);
    sg->addWidget(baud_, 1, 1);
    sg->addWidget(label("Data Bit : ", nullptr), 2, 0);
    sg->addWidget(new QLabel(QStringLiteral("8")), 2, 1);
    sg->addWidget(label("Pa&rity :", parity_), 3, 0);
    sg->addWidget(parity_, 3, 1);
    sg->addWidget(label("Stop Bit :", nullptr), 4, 0);
    sg->addWidget(new QLabel(QStringLiteral("1")), 4, 1);

    run_ = Button("ButtonRun", "C&AL.");
    verify_ = Button("ButtonVerify", "&VFY. CAL.");
    auto* cls = Button("ButtonCls", "&Clear Screen");
    close_ = Button("BitBtnClose", "&Close");

    auto* serialBox = new QGroupBox(QStringLiteral("&Serial No. SETUP"));
    serialBox->setObjectName(QStringLiteral("GroupBoxSerialNo"));
    auto* sn = new QGridLayout(serialBox);
    serialNo_ = new QLineEdit;
    serialNo_->setObjectName(QStringLiteral("MaskEditSerialNo"));
    // Letters, digits and '-' as a serial number holds them.
    serialNo_->setInputMask(QStringLiteral(">XXXXXXXX;_"));
    hwRev_ = new QLineEdit;
    hwRev_->setObjectName(QStringLiteral("MaskEditHwRev"));
    hwRev_->setInputMask(QStringLiteral("9.9>A;_"));
    auto* read = Button("ButtonSerialNoRead", "&Read");
    auto* write = Button("ButtonSerialNoWrite", "&Write");
    sn->addWidget(label("Serial &No.", serialNo_), 0, 0);
    sn->addWidget(serialNo_, 0, 1);
    sn->addWidget(label("&Hw. Rev.", hwRev_), 1, 0);
    sn->addWidget(hwRev_, 1, 1);
    sn->addWidget(read, 2, 0);
    sn->addWidget(write, 2, 1);

    auto* osc = Button("ButtonOscTest", "V1/2/3/4 &Oscilloscope TEST");
    auto* logic = Button("ButtonLogicTest", "&Logic TEST");
    auto* led = Button("ButtonLedTest", "L&ED TEST");
    programmers_ = new QComboBox;
    programmers_->setObjectName(QStringLiteral("ComboBoxProgrammerList"));

    auto* side = new QVBoxLayout;
    side->addWidget(setup);
    auto* runs = new QHBoxLayout;
    runs->addWidget(run_);
    runs->addWidget(verify_);
    side->addLayout(runs);
    side->addWidget(serialBox);
    side->addWidget(osc);
    side->addWidget(logic);
    side->addWidget(led);
    side->addWidget(programmers_);
    side->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cls);
    bottom->addWidget(close_);
    side->addLayout(bottom);
    auto* main = new QHBoxLayout(this);
    main->addWidget(memo1_, 1);
    main->addLayout(side);

    connect(run_, &QPushButton::clicked, this, [this] { ButtonRunClick(false); });
    connect(verify_, &QPushButton::clicked, this, [this] { ButtonRunClick(true); });
    connect(cls, &QPushButton::clicked, this, &TFormCalY2::ButtonClsClick);
    connect(close_, &QPushButton::clicked, this, &TFormCalY2::reject);
    connect(read, &QPushButton::clicked, this, &TFormCalY2::ButtonSerialNoReadClick);
    connect(write, &QPushButton::clicked, this, &TFormCalY2::ButtonSerialNoWriteClick);
    connect(osc, &QPushButton::clicked, this, &TFormCalY2::ButtonOscTestClick);
    connect(logic, &QPushButton::clicked, this, &TFormCalY2::ButtonLogicTestClick);
    connect(led, &QPushButton::clicked, this, &TFormCalY2::ButtonLedTestClick);

    // Lines come from the background job: they reach the memo on the
    // window's thread, and a line still queued when the window goes is dropped.
    cal_.OnLog = [this](const std::string& line) {
        const QString l = QString::fromStdString(line);
        PostQueued(this, [this, l] { Append(l); });
    };
    cal_.OnIdentity = [this](const std::string& rev, const std::string& serial) {
        PostQueued(this, [this, rev, serial] { ShowFields(rev, serial); });
    };

    // On opening: the programmers found, the meter's default line, the
    // instructions and the identity fields.
    for (int i = 0; i < ProgCount; ++i) {
        const auto& row = ProgList[static_cast<std::size_t>(i)];
        programmers_->addItem(QString::fromLatin1(row.data(), static_cast<qsizetype>(strnlen(row.data(), row.size()))));
    }
    if (ProgCount > 0) ComboBoxProgrammerListChange(0);
    connect(programmers_, &QComboBox::currentIndexChanged, this, &TFormCalY2::ComboBoxProgrammerListChange);
    cal_.Instructions();
    cal_.ShowIdentity();
}

TFormCalY2::~TFormCalY2() {
    cal_.BreakFlag = true;
    WaitIdle();
    cal_.OnLog = nullptr;
    cal_.OnIdentity = nullptr;
}

bool TFormCalY2::Running() const { return job_ && !job_->Finished(); }

void TFormCalY2::WaitIdle() {
    if (job_) job_->Wait();
}

void TFormCalY2::Append(const QString& line) { memo1_->appendPlainText(line); }

void TFormCalY2::ShowFields(const std::string& rev, const std::string& serial) {
    hwRev_->setText(Field(rev));
    serialNo_->setText(Field(serial));
}

void TFormCalY2::Start(std::function<int()> job) {
    if (Busy == 1 || Running()) return;
    cal_.Port = comPort_->currentIndex() + 1;
    cal_.Baud = baud_->currentText().toInt();
    cal_.Parity = parity_->currentIndex();
    job_ = std::make_unique<TFqThread>();
    job_->Routine = std::move(job);
    if (!job_->Start()) {
        job_.reset();
        return;
    }
    close_->setEnabled(false);
    run_->setEnabled(false);
    verify_->setEnabled(false);
    // The window looks in on the job until it has ended.
    auto* poll = new QTimer(this);
    poll->setInterval(50);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (Running()) return;
        poll->deleteLater();
        Finished();
    });
    poll->start();
}

void TFormCalY2::Finished() {
    WaitIdle();
    close_->setEnabled(true);
    run_->setEnabled(true);
    verify_->setEnabled(true);
}

void TFormCalY2::ButtonRunClick(bool verify) {
    if (Busy == 1 || Running()) return;
    memo1_->clear();
    cal_.BreakFlag = false;
    Start([this, verify] { return cal_.CalRun(verify); });
}

void TFormCalY2::ButtonSerialNoReadClick() {
    Start([this] { return cal_.SerialNoRead(); });
}

void TFormCalY2::ButtonSerialNoWriteClick() {
    const std::string rev = hwRev_->text().toStdString(), serial = serialNo_->text().toStdString();
    Start([this, rev, serial] { return cal_.SerialNoWrite(rev, serial); });
}

void TFormCalY2::ButtonOscTestClick() {
    Start([this] { return cal_.OscTest(); });
}

void TFormCalY2::ButtonLogicTestClick() {
    Start([this] { return cal_.LogicTest(); });
}

void TFormCalY2::ButtonLedTestClick() {
    Start([this] { return cal_.LedTest(); });
}

void TFormCalY2::ButtonClsClick() { memo1_->clear(); }

void TFormCalY2::ComboBoxProgrammerListChange(int row) {
    if (row < 0 || row >= ProgCount) return;
    const auto& r = ProgList[static_cast<std::size_t>(row)];
    UsbDevNo = (r[0] - '0') * 10 + (r[1] - '0');
}

void TFormCalY2::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        // ESC stops a run; the window stays.
        cal_.BreakFlag = true;
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormCalY2::reject() {
    cal_.BreakFlag = true;
    if (Running()) return;  // Close is off while a job runs
    QDialog::reject();
}

int ShowCalY2(QWidget* parent) {
    // The START-key poll stays off the programmer meanwhile, and the
    // programmer chosen for operations stays chosen.
    const int devNo = UsbDevNo;
    if (Svc().EnableStartKeyTimer) Svc().EnableStartKeyTimer(false);
    {
        TFormCalY2 window(parent);
        window.exec();
    }
    if (Svc().EnableStartKeyTimer) Svc().EnableStartKeyTimer(true);
    UsbDevNo = devNo;
    return 1;
}

}  // namespace fennick
