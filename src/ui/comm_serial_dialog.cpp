#include "ui/comm_serial_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <mutex>

#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/worker.h"
#include "ui/message_box.h"
#include "ui/qt_frontend.h"

namespace fennick {
namespace {

constexpr int kTimerMs = 500;
constexpr int kEchoMax = 115;  // characters of an echoed line that are shown

// The open panel; the worker's log lines reach it under the lock, so that
// the panel cannot go while a line is being posted to it.
std::mutex gOpenMutex;
TCommSerial* gOpen = nullptr;

QLabel* Named(QLabel* l, const char* name) {
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

TCommSerial* OpenCommSerial() {
    std::lock_guard lock(gOpenMutex);
    return gOpen;
}

TCommSerial::TCommSerial(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CommSerial"));
    setWindowTitle(QStringLiteral("Serial Communication"));

    auto* setup = new QGroupBox(QStringLiteral("RS232 SETUP"));
    auto* sg = new QGridLayout(setup);
    comPort_ = new QComboBox;
    comPort_->setObjectName(QStringLiteral("ComPort"));
    comPort_->setEditable(true);
    comPort_->addItems({QStringLiteral("Com1"), QStringLiteral("Com2"), QStringLiteral("Com3"), QStringLiteral("Com4")});
    baudRate_ = new QComboBox;
    baudRate_->setObjectName(QStringLiteral("BaudRate"));
    baudRate_->setEditable(true);
    baudRate_->addItems({QStringLiteral("9600"), QStringLiteral("57600")});
    auto* portLabel = new QLabel(QStringLiteral("&Port :"));
    portLabel->setBuddy(comPort_);
    auto* baudLabel = new QLabel(QStringLiteral("&Baud Rate :"));
    baudLabel->setBuddy(baudRate_);
    sg->addWidget(portLabel, 0, 0);
    sg->addWidget(comPort_, 0, 1);
    sg->addWidget(baudLabel, 1, 0);
    sg->addWidget(baudRate_, 1, 1);
    sg->addWidget(new QLabel(QStringLiteral("Data Bit : ")), 2, 0);
    sg->addWidget(new QLabel(QStringLiteral("8")), 2, 1);
    // The line runs with even parity; the label says so.
    sg->addWidget(new QLabel(QStringLiteral("Parity :")), 3, 0);
    sg->addWidget(new QLabel(QStringLiteral("Even")), 3, 1);
    sg->addWidget(new QLabel(QStringLiteral("Stop Bit :")), 4, 0);
    sg->addWidget(new QLabel(QStringLiteral("1")), 4, 1);

    connect_ = new QPushButton(QStringLiteral("&Connect"));
    connect_->setObjectName(QStringLiteral("Connect"));
    disConnect_ = new QPushButton(QStringLiteral("D&isConnect"));
    disConnect_->setObjectName(QStringLiteral("DisConnect"));
    disConnect_->setEnabled(false);
    reset_ = new QPushButton(QStringLiteral("Reset"));
    reset_->setObjectName(QStringLiteral("Reset"));
    reset_->hide();
    auto* clo = new QPushButton(QStringLiteral("Cl&ose"));
    clo->setObjectName(QStringLiteral("Clo"));
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {connect_, disConnect_, reset_, clo}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    auto* function = new QGroupBox(QStringLiteral("FUNCTION"));
    auto* fl = new QVBoxLayout(function);
    cboFunction_ = new QComboBox;
    cboFunction_->setObjectName(QStringLiteral("CboFunction"));
    fl->addWidget(cboFunction_);

    auto* result = new QGroupBox(QStringLiteral("RESULT"));
    auto* rg = new QGridLayout(result);
    labelCount_ = Named(new QLabel, "LabelCount");
    labelPass_ = Named(new QLabel, "LabelPass");
    labelFail_ = Named(new QLabel, "LabelFail");
    labelStatus_ = Named(new QLabel, "LabelStatus");
    edtRemain_ = new QLineEdit;
    edtRemain_->setObjectName(QStringLiteral("EdtRemain"));
    edtRemain_->setValidator(new QIntValidator(0, 999999999, edtRemain_));
    auto* remainLabel = new QLabel(QStringLiteral("&REMAIN  :"));
    remainLabel->setBuddy(edtRemain_);
    rg->addWidget(new QLabel(QStringLiteral("COUNT :")), 0, 0);
    rg->addWidget(labelCount_, 0, 1);
    rg->addWidget(new QLabel(QStringLiteral("SUCCESS :")), 1, 0);
    rg->addWidget(labelPass_, 1, 1);
    rg->addWidget(new QLabel(QStringLiteral("FAIL :")), 2, 0);
    rg->addWidget(labelFail_, 2, 1);
    rg->addWidget(remainLabel, 3, 0);
    rg->addWidget(edtRemain_, 3, 1);
    rg->addWidget(new QLabel(QStringLiteral("STATUS :")), 4, 0);
    rg->addWidget(labelStatus_, 4, 1);

    auto* flags = new QGroupBox(QStringLiteral("Status Flag"));
    auto* fg = new QGridLayout(flags);
    const char* legend[][2] = {{"Pass", "I"},   {"Erase", "4"},  {"Blank", "4"}, {"Program", "4"},
                               {"Read", "4"},   {"Verify", "4"}, {"Auto", "4"},  {"ID", "4"}};
    int row = 0;
    for (const auto& l : legend) {
        fg->addWidget(new QLabel(QString::fromLatin1(l[0])), row, 0);
        fg->addWidget(new QLabel(QString::fromLatin1(l[1])), row, 1);
        ++row;
    }

    richEdit1_ = new QTextEdit;
    richEdit1_->setObjectName(QStringLiteral("RichEdit1"));
    richEdit1_->setReadOnly(true);
    richEdit1_->setMinimumSize(360, 200);

    auto* left = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(setup);
    top->addLayout(buttons);
    left->addLayout(top);
    left->addWidget(function);
    auto* middle = new QHBoxLayout;
    middle->addWidget(result);
    middle->addWidget(flags);
    left->addLayout(middle);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left);
    main->addWidget(richEdit1_, 1);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(kTimerMs);
    connect(timer1_, &QTimer::timeout, this, &TCommSerial::Timer1Timer);
    connect(connect_, &QPushButton::clicked, this, &TCommSerial::ConnectClick);
    connect(disConnect_, &QPushButton::clicked, this, &TCommSerial::DisConnectClick);
    connect(reset_, &QPushButton::clicked, this, &TCommSerial::ResetClick);
    connect(clo, &QPushButton::clicked, this, &QDialog::reject);
    connect(cboFunction_, &QComboBox::currentIndexChanged, this, [this](int i) { remote_.Selected = i; });
    connect(edtRemain_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Not a number: the count stays as it was.
        if (!remote_.SetRemainText(t.toStdString())) Refresh();
    });

    remote_.Functions = RunFunctions(CurDev.OpFlags);
    for (const RunFunction& f : remote_.Functions) cboFunction_->addItem(QString::fromLatin1(f.text));
    remote_.Selected = remote_.Functions.empty() ? -1 : 0;
    // Lines from the reader and log lines from the writer reach the panel
    // on its own thread.
    // The reader is joined before the panel goes, and a queued call still
    // waiting then is dropped with the panel.
    remote_.OnInbox = [this] {
        PostQueued(this, [this] { remote_.ProcessInbox(); });
    };
    remote_.OnLog = [this](const std::string& line) { Echo(line, EchoStyle::Fail); };
    remote_.OnChanged = [this] { Refresh(); };
    Refresh();
    timer1_->start();
    std::lock_guard lock(gOpenMutex);
    gOpen = this;
}

TCommSerial::~TCommSerial() {
    {
        std::lock_guard lock(gOpenMutex);
        if (gOpen == this) gOpen = nullptr;
    }
    remote_.OnInbox = nullptr;
    remote_.OnLog = nullptr;
    remote_.OnChanged = nullptr;
    remote_.Disconnect();
}

void TCommSerial::done(int r) {
    // Closing the window closes the link; its threads end before the panel does.
    timer1_->stop();
    remote_.Disconnect();
    QDialog::done(r);
}

void TCommSerial::Refresh() {
    labelCount_->setText(QString::number(RunTotal.load()));
    labelPass_->setText(QString::number(RunPass.load()));
    labelFail_->setText(QString::number(RunFail.load()));
    labelStatus_->setText(QString::fromLatin1(remote_.Status()));
    if (!edtRemain_->hasFocus()) edtRemain_->setText(QString::number(remote_.Remain()));
    connect_->setEnabled(!remote_.Connected());
    disConnect_->setEnabled(remote_.Connected());
}

void TCommSerial::ConnectClick() {
    const bool ok = remote_.Connect(comPort_->currentText().toStdString(), baudRate_->currentText().toStdString());
    QMessageBox box(ok ? QMessageBox::Information : QMessageBox::Warning, windowTitle(),
                    ok ? QStringLiteral("The linking is Succeeded") : QStringLiteral("The linking is Failed"),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("LinkResult"));
    FitCaption(box);
    box.exec();
    Refresh();
}

void TCommSerial::DisConnectClick() { remote_.Disconnect(); }

void TCommSerial::ResetClick() { remote_.ResetCounters(); }

void TCommSerial::Timer1Timer() { remote_.TimerTick(); }

void TCommSerial::Echo(std::string_view text, EchoStyle style) {
    QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (line.size() > kEchoMax) line = line.left(kEchoMax);
    // Queued to the panel: a call still waiting when it goes is dropped.
    PostQueued(
        this,
        [this, line, style] {
            QTextEdit* e = richEdit1_;
            e->setTextColor(style == EchoStyle::Fail   ? QColor(255, 0, 0)
                            : style == EchoStyle::Pass ? QColor(0, 128, 0)
                                                       : QColor(0, 0, 0));
            e->append(line);
            e->setTextColor(QColor(0, 0, 0));
            e->ensureCursorVisible();
        });
}

void CommSerialPrintf(std::string_view line) {
    std::lock_guard lock(gOpenMutex);
    if (gOpen) gOpen->Echo(line);
}

void CommSerialEchoStatus(std::string_view line, bool fail) {
    std::lock_guard lock(gOpenMutex);
    if (gOpen) gOpen->Echo(line, fail ? TCommSerial::EchoStyle::Fail : TCommSerial::EchoStyle::Pass);
}

int ShowCommSerial(QWidget* parent) {
    TCommSerial panel(parent);
    SerialRemote = 1;
    panel.exec();
    SerialRemote = 0;
    return 1;
}

}  // namespace fennick
