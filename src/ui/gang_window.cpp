#include "ui/gang_window.h"

#include <fmt/printf.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <csignal>

#include "buffer/jedec.h"
#include "catalogue/current_device.h"
#include "catalogue/gang_params.h"
#include "catalogue/packages.h"
#include "core/device_entry.h"
#include "core/gang_protocol.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/dev_names.h"
#include "hw/connection.h"
#include "platform/file_io.h"
#include "ui/dialogs/gang_set_program_dialog.h"
#include "ui/production_mode.h"

namespace fennick {

TFormGangMode* FormGangMode = nullptr;

namespace {

// Program-step word bits (the auto-step mask's).
constexpr std::uint16_t kStepWritten = 0x8000;
constexpr std::uint16_t kStepsAny = 0x0FFF;
constexpr std::uint16_t kStepVector = kAutoVectorTest;
constexpr int kFuseMap = 1;
constexpr int kMemory = 0;
constexpr int kVectorPinLimit = 48;
constexpr int kBaseLogic = 47;
constexpr int kNoResult = -2;
constexpr int kChildSpacing = 100;
constexpr int kStartAllPauseMs = 100;
constexpr int kAutoRunPauseMs = 1000;
constexpr int kMsgGangNotFound = 311;
constexpr int kModelHalvek = 6;

const char* const kReady = "Ready";
const char* const kNotReady = "Not Ready";
const char* const kBusyText = "Busy";

void Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string SerialText(const GangSocket& s) {
    return std::string(s.serial.data(), strnlen(s.serial.data(), s.serial.size()));
}

}  // namespace

GangPorts& TheGangPorts() {
    static GangPorts ports;
    return ports;
}

// ---------------------------------------------------------------------------

TGangModeThread::TGangModeThread(std::string program, std::vector<std::string> arguments)
    : program_(std::move(program)), arguments_(std::move(arguments)) {
    commandLine = program_;
    for (const auto& a : arguments_) commandLine += " " + a;
}

TGangModeThread::~TGangModeThread() { EndWithin(0); }

bool TGangModeThread::Execute(const std::vector<std::pair<std::string, std::string>>& environment) {
    finished_ = false;
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment) env.insert(Q(name), Q(value));
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList args;
    for (const auto& a : arguments_) args << Q(a);
    QObject::connect(process_.get(), &QProcess::finished, [this] { finished_ = true; });
    process_->start(Q(program_), args);
    if (!process_->waitForStarted()) {
        LogPrintf("CreateProcess failed!(%d).", static_cast<int>(process_->error()));
        finished_ = true;
        return false;
    }
    return true;
}

std::int64_t TGangModeThread::Pid() const { return process_ ? process_->processId() : 0; }

void TGangModeThread::EndWithin(int timeoutMs) {
    if (!process_ || process_->state() == QProcess::NotRunning) {
        finished_ = true;
        return;
    }
    if (timeoutMs > 0) {
        QElapsedTimer t;
        t.start();
        while (process_->state() != QProcess::NotRunning && t.elapsed() < timeoutMs) Pause(20);
    }
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    finished_ = true;
}

// ---------------------------------------------------------------------------

TFormGangMode::TFormGangMode(QWidget* parent) : QDialog(parent) {
    FormGangMode = this;
    setObjectName("FormGangMode");
    SavePgStruct();
    setWindowTitle("Gang program mode");
    handle_ = QRandomGenerator::global()->generate() | 1u;

    auto* v = new QVBoxLayout(this);
    statusPanel_ = new QWidget(this);
    statusPanel_->setObjectName("PanelStatus");
    BuildRows(statusPanel_);
    v->addWidget(statusPanel_, 1);
    auto* bottom = new QWidget(this);
    BuildBottom(bottom);
    v->addWidget(bottom);
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("StatusBar1");
    statusBar_->setSizeGripEnabled(false);
    v->addWidget(statusBar_);

    timerStartKey_ = new QTimer(this);
    timerStartKey_->setObjectName("TimerStartKey");
    timerStartKey_->setInterval(1000);
    connect(timerStartKey_, &QTimer::timeout, this, &TFormGangMode::TimerStartKeyTimer);

    // Creation: AUTO RUN belongs to the engineering build of the settings.
    buttonAutoRun_->setEnabled(false);
    buttonStartAll_->setEnabled(false);
    buttonAutoRun_->setVisible(IsEngMode());
    autoRun_ = 0;
    lastResult_.fill(kNoResult);
    rowsShown_ = SocketSlots > 8 ? 16 : 8;
    for (int n = 0; n < kGangSockets; ++n) rows_[static_cast<std::size_t>(n)].line->setVisible(n < rowsShown_);

    // The steps the device offers; ticked as the program-step word says.
    panelProgramOption_->setEnabled(false);
    struct Box {
        QCheckBox* box;
        std::uint16_t bit;
        bool offered;
    };
    const Box boxes[] = {
        {checkErase_, kAutoErase, (CurDev.OpFlags & kOpErase) != 0},
        {checkBlank_, kAutoBlank, (CurDev.OpFlags & kOpBlank) != 0},
        {checkProgram_, kAutoProgram, (CurDev.OpFlags & kOpProgram) != 0},
        {checkVerify_, kAutoVerify, (CurDev.OpFlags & kOpVerify) != 0},
        {checkSecurity_, kAutoSecurity, (CurDev.OpFlags & kOpSecurity) != 0},
        {checkVector_, kStepVector, DevType == kFuseMap},
    };
    // Until the steps are chosen here for the first time, the gang proposes
    // the steps of the main window's Auto, so that START ALL does something.
    if (!(svGangStepWord.Get() & kStepWritten)) {
        constexpr std::uint16_t kGangSteps =
            kAutoErase | kAutoBlank | kAutoProgram | kAutoVerify | kAutoSecurity | kStepVector;
        svGangStepWord.Set(static_cast<std::uint16_t>(kStepWritten | (AutoMask.Get() & kGangSteps)));
    }
    const std::uint16_t word = svGangStepWord.Get();
    for (const Box& b : boxes) {
        b.box->setEnabled(b.offered);
        b.box->blockSignals(true);
        b.box->setChecked((word & b.bit) != 0);
        b.box->blockSignals(false);
    }

    buttonSetProgram_->setVisible(false);
    if (DevType == kMemory) {
        checkSecurity_->setText("Protection");
        if (CurDev.DataWidth <= 8) {
            buttonSetProgram_->setVisible(true);
            SetProgramCaption();
        }
    }

    server_.acceptHello = [this](int socket, std::int64_t pid) {
        if (socket < 0 || socket >= kGangSockets) return false;
        const auto& t = threads_[static_cast<std::size_t>(socket)];
        return t && !t->Finished() && t->Pid() == pid;
    };
    server_.onHello = [this](int socket) { threads_[static_cast<std::size_t>(socket)]->windowKnown = true; };
    server_.onFrame = [this](int socket, const GangFrame& f) { OnChildMsg(socket, f.lParam); };
    server_.onGone = [this](int socket) { ChildGone(socket); };
    if (!server_.Listen()) LogPrintfRed("%s", "The gang window cannot open its message socket.");
    setMinimumSize(600, rowsShown_ > 8 ? 600 : 400);
}

TFormGangMode::~TFormGangMode() {
    CloseChildren();
    server_.Close();
    if (FormGangMode == this) FormGangMode = nullptr;
}

void TFormGangMode::BuildRows(QWidget* panel) {
    auto* g = new QGridLayout(panel);
    g->setVerticalSpacing(2);
    const char* titles[] = {"SERIAL NO.", "STATUS", "", "", "  PASS     FAIL"};
    auto* serialTitle = new QLabel(titles[0], panel);
    serialTitle->setObjectName("PanelTitleSerial");
    g->addWidget(serialTitle, 0, 0, 1, 2);
    auto* statusTitle = new QLabel(titles[1], panel);
    statusTitle->setObjectName("PanelTitleStatus");
    g->addWidget(statusTitle, 0, 2, 1, 3);
    auto* countTitle = new QLabel(titles[4], panel);
    countTitle->setObjectName("PanelTitleCount");
    g->addWidget(countTitle, 0, 5, 1, 2);
    for (int n = 0; n < kGangSockets; ++n) {
        Row& r = rows_[static_cast<std::size_t>(n)];
        r.line = new QWidget(panel);
        auto* h = new QHBoxLayout(r.line);
        h->setContentsMargins(0, 0, 0, 0);
        r.enable = new QToolButton(r.line);
        r.enable->setObjectName(QString("SpeedButtonEnable%1").arg(n));
        r.enable->setText(QString::number(n + 1));
        r.enable->setToolTip(QString("Enable(Disable) Socket #%1").arg(n + 1));
        r.enable->setCheckable(true);
        r.enable->setFixedWidth(32);
        connect(r.enable, &QToolButton::clicked, this, [this, n] { SpeedButtonEnableClick(n); });
        r.run = new QPushButton(r.line);
        r.run->setObjectName(QString("ButtonSerial%1").arg(n));
        r.run->setToolTip(QString("Run Socket #%1").arg(n + 1));
        r.run->setMinimumWidth(100);
        connect(r.run, &QPushButton::clicked, this, [this, n] { ButtonSerialClick(n); });
        r.status = new QLabel(r.line);
        r.status->setObjectName(QString("LabelStatus%1").arg(n));
        r.status->setMinimumWidth(70);
        r.step = new QLabel(r.line);
        r.step->setObjectName(QString("LabelPgmStatus%1").arg(n));
        r.step->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        r.step->setMinimumWidth(150);
        r.progress = new QProgressBar(r.line);
        r.progress->setObjectName(QString("ProgressBar%1").arg(n));
        r.progress->setRange(0, 100);
        r.progress->setValue(0);
        r.progress->setTextVisible(false);
        r.pass = new QLineEdit(r.line);
        r.pass->setObjectName(QString("EditPass%1").arg(n));
        r.fail = new QLineEdit(r.line);
        r.fail->setObjectName(QString("EditFail%1").arg(n));
        for (QLineEdit* e : {r.pass, r.fail}) {
            e->setReadOnly(true);
            e->setFixedWidth(56);
            e->setAlignment(Qt::AlignRight);
        }
        h->addWidget(r.enable);
        h->addWidget(r.run);
        h->addWidget(r.status);
        h->addWidget(r.step, 1);
        h->addWidget(r.progress, 2);
        h->addWidget(r.pass);
        h->addWidget(r.fail);
        g->addWidget(r.line, n + 1, 0, 1, 7);
    }
    g->setRowStretch(kGangSockets + 1, 1);
}

void TFormGangMode::BuildBottom(QWidget* panel) {
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    panelProgramOption_ = new QGroupBox("PROGRAM OPT.", panel);
    panelProgramOption_->setObjectName("PanelProgramOption");
    auto* g = new QGridLayout(panelProgramOption_);
    auto box = [&](QCheckBox*& b, const char* name, const char* text, int row, int col) {
        b = new QCheckBox(text, panelProgramOption_);
        b->setObjectName(name);
        connect(b, &QCheckBox::clicked, this, &TFormGangMode::CheckBoxClick);
        g->addWidget(b, row, col);
    };
    box(checkErase_, "CheckBoxErase", "&Erase", 0, 0);
    box(checkBlank_, "CheckBoxBlankCheck", "&Blank Check", 0, 1);
    box(checkProgram_, "CheckBoxProgram", "&Program", 0, 2);
    box(checkVerify_, "CheckBoxVerify", "&Verify", 1, 0);
    box(checkSecurity_, "CheckBoxSecurity", "&Security", 1, 1);
    box(checkVector_, "CheckBoxVectorTest", "Vector &Test", 1, 2);
    h->addWidget(panelProgramOption_);

    auto* buttons = new QGridLayout;
    auto button = [&](QPushButton*& b, const char* name, const char* text, int row, int col, int rows = 1,
                      int cols = 1) {
        b = new QPushButton(text, panel);
        b->setObjectName(name);
        buttons->addWidget(b, row, col, rows, cols);
    };
    button(buttonResetCounter_, "ButtonResetCounter", "&Reset", 0, 0);
    buttonResetCounter_->setToolTip("Reset pass/fail counter");
    button(buttonStartAll_, "ButtonStartAll", "S&TART ALL", 0, 1);
    buttonStartAll_->setToolTip("Start all socket");
    button(buttonAutoRun_, "ButtonAutoRun", "&AUTO RUN", 0, 2);
    button(buttonSetProgram_, "ButtonSetProgram", "Set program:Disabled", 1, 0, 1, 2);
    button(bitBtnClose_, "BitBtnClose", "&Close", 1, 2);
    connect(buttonResetCounter_, &QPushButton::clicked, this, &TFormGangMode::ButtonResetCounterClick);
    connect(buttonStartAll_, &QPushButton::clicked, this, &TFormGangMode::ButtonStartAllClick);
    connect(buttonAutoRun_, &QPushButton::clicked, this, &TFormGangMode::ButtonAutoRunClick);
    connect(buttonSetProgram_, &QPushButton::clicked, this, &TFormGangMode::ButtonSetProgramClick);
    connect(bitBtnClose_, &QPushButton::clicked, this, &QWidget::close);
    h->addLayout(buttons);
    h->addStretch(1);

    auto* totals = new QGridLayout;
    passTotal_ = new QLineEdit(panel);
    passTotal_->setObjectName("EditPassTotal");
    failTotal_ = new QLineEdit(panel);
    failTotal_->setObjectName("EditFailTotal");
    totals->addWidget(new QLabel("Total", panel), 0, 0);
    for (QLineEdit* e : {passTotal_, failTotal_}) {
        e->setReadOnly(true);
        e->setFixedWidth(56);
        e->setAlignment(Qt::AlignRight);
    }
    totals->addWidget(passTotal_, 0, 1);
    totals->addWidget(failTotal_, 0, 2);
    h->addLayout(totals);
}

// ---------------------------------------------------------------------------

void TFormGangMode::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (activated_) return;
    activated_ = true;
    // Bounds as last stored; kept on the screen.
    const int left = svGangLeft.Get(), top = svGangTop.Get();
    const int width = svGangWidth.Get(), height = svGangHeight.Get();
    if (width >= minimumWidth() && height >= minimumHeight()) resize(width, height);
    QRect desk = screen() ? screen()->geometry() : QRect(0, 0, 1920, 1080);
    if (left >= desk.width() || top >= desk.height() || left < 0 || top < 0)
        move(0, 0);
    else
        move(left, top);
    if (svGangMaximized.Get() == 1) setWindowState(windowState() | Qt::WindowMaximized);
    for (int n = 0; n < rowsShown_; ++n) {
        rows_[static_cast<std::size_t>(n)].status->clear();
        rows_[static_cast<std::size_t>(n)].step->clear();
    }
    // The window is painted first; the children start after.
    QTimer::singleShot(0, this, &TFormGangMode::FormActivate);
}

void TFormGangMode::FormActivate() {
    ShowCounts();
    repaint();
    InitSockets();
    timerStartKey_->start();
    panelProgramOption_->setEnabled(true);
    buttonAutoRun_->setEnabled(true);
    buttonStartAll_->setEnabled(true);
    buttonSetProgram_->setEnabled(true);
    if (InProductionMode()) {
        for (QCheckBox* b : {checkErase_, checkBlank_, checkProgram_, checkVerify_, checkSecurity_, checkVector_})
            b->setEnabled(false);
        buttonSetProgram_->setEnabled(false);
    }
}

void TFormGangMode::SetRowEnabled(int n, bool on) {
    Row& r = rows_[static_cast<std::size_t>(n)];
    for (QWidget* w : std::initializer_list<QWidget*>{r.run, r.status, r.step, r.progress, r.pass, r.fail})
        w->setEnabled(on);
}

void TFormGangMode::InitSockets() {
    timerStartKey_->stop();
    const std::uint16_t mask = svGangSocketMask.Get();
    for (int n = 0; n < rowsShown_ && !closing_; ++n) {
        GangSocket& s = sockets_[static_cast<std::size_t>(n)];
        Row& r = rows_[static_cast<std::size_t>(n)];
        s.enabled = s.busy = s.started = 0;
        s.programmer = -1;
        SetRowEnabled(n, false);
        r.enable->setChecked(false);
        r.status->setText(kNotReady);
        r.progress->setValue(0);
        if (n < ProgCount && n < kProgListRows) {
            const auto& row = ProgList[static_cast<std::size_t>(n)];
            s.programmer = static_cast<std::int8_t>((row[0] - '0') * 10 + (row[1] - '0'));
            s.serial.fill(0);
            std::copy_n(row.begin() + 2, std::min<std::size_t>(s.serial.size() - 1, row.size() - 2), s.serial.begin());
            r.run->setText(Q(SerialText(s)));
            r.status->setText(kReady);
            if ((mask >> n) & 1u) {
                StartSocket(n);
                s.enabled = 1;
                r.enable->setChecked(true);
                SetRowEnabled(n, true);
            }
        }
    }
    timerStartKey_->start();
}

void TFormGangMode::StartSocket(int n) {
    GangSocket& s = sockets_[static_cast<std::size_t>(n)];
    Row& r = rows_[static_cast<std::size_t>(n)];
    statusBar_->showMessage(Q(HwModel == kModelHalvek ? fmt::sprintf("Loading Socket #%d...", n + 1)
                                                      : fmt::sprintf("Loading programmer %s", SerialText(s))));
    s.started = 1;
    const GangPorts& ports = TheGangPorts();
    const std::string program =
        ports.childProgram.empty() ? JoinPath(ExecutableFolder(), ExecutableName()) : ports.childProgram;
    // Socket and programmer numbers are one character each, '0' + n.
    const std::vector<std::string> args = {"/auto", std::string(1, static_cast<char>('0' + n)),
                                           std::string(1, static_cast<char>('0' + s.programmer)),
                                           AppTitle + "(" + ModelName + ")"};
    auto& thread = threads_[static_cast<std::size_t>(n)];
    thread = std::make_unique<TGangModeThread>(program, args);
    if (!thread->Execute({{kGangServerVariable, server_.Name().toStdString()}})) {
        s.started = 0;
        r.step->setText("Cannot start its process!");
        statusBar_->clearMessage();
        return;
    }
    // The child's start is bounded: one that ends or stays silent fails its socket only.
    QEventLoop wait;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &wait, &QEventLoop::quit);
    QTimer poll;
    connect(&poll, &QTimer::timeout, &wait, [&] {
        if (thread->windowKnown || thread->Finished()) wait.quit();
    });
    timeout.start(ports.childStartTimeoutMs);
    poll.start(10);
    // The window does not close while it waits for a child (see closeEvent).
    ++starting_;
    if (!thread->windowKnown && !thread->Finished()) wait.exec();
    --starting_;
    if (!thread->windowKnown) {
        LogPrintfRed("Socket #%d: its process did not come up.", n + 1);
        thread->EndWithin(0);
        server_.Drop(n);
        s.started = 0;
        r.step->setText("No answer!");
        statusBar_->clearMessage();
        return;
    }
    PostToChild(n, GangLParam(gang::kGangHandle, static_cast<int>(handle_ & 0xFFFF)), handle_ & 0xFFFF0000u);
    if (!buttonAutoRun_->isVisibleTo(this)) PostToChild(n, GangLParam(gang::kHide, 0));
    PostToChild(n, GangLParam(gang::kMoveLeft, kChildSpacing * n));
    PostToChild(n, GangLParam(gang::kMoveTop, 0));
    repaint();
    statusBar_->clearMessage();
}

std::uint16_t TFormGangMode::AutoStepMask() const {
    std::uint32_t flags = CurDev.OpFlags;
    if (DevType == kFuseMap && !VectorBuf.empty() &&
        PinInfo(static_cast<int>(CurDev.PinStyle)).PinCount <= kVectorPinLimit)
        flags |= kStepVector;
    return static_cast<std::uint16_t>(svGangStepWord.Get() & flags);
}

bool TFormGangMode::StepChosen() const { return (svGangStepWord.Get() & kStepsAny) != 0; }

void TFormGangMode::RunSocket(int n) {
    GangSocket& s = sockets_[static_cast<std::size_t>(n)];
    Row& r = rows_[static_cast<std::size_t>(n)];
    if (!s.enabled || s.busy || closing_) return;
    // The set table has eight entries: sockets past it have no set to program.
    if (svGangSetPgm.Get() == 1 && n >= kSetProgramSockets) {
        r.step->setText("Set program: sockets 1 to 8 only!");
        return;
    }
    bitBtnClose_->setEnabled(false);
    buttonStartAll_->setEnabled(false);
    buttonSetProgram_->setEnabled(false);
    r.enable->setEnabled(false);
    r.run->setEnabled(false);
    if (!s.started || !threads_[static_cast<std::size_t>(n)] || threads_[static_cast<std::size_t>(n)]->Finished())
        StartSocket(n);
    if (!s.started || !server_.Connected(n)) {
        r.enable->setEnabled(true);
        r.run->setEnabled(true);
        AfterSocketFreed();
        return;
    }
    // The children read the buffer from the swap file: the window goes back first.
    if (TheGangPorts().FlushBuffer && !TheGangPorts().FlushBuffer()) {
        r.step->setText("Buffer not written!");
        r.enable->setEnabled(true);
        r.run->setEnabled(true);
        AfterSocketFreed();
        return;
    }
    s.busy = 1;
    r.status->setText(kBusyText);
    r.progress->setValue(0);
    PostToChild(n, GangLParam(gang::kGangHandle, static_cast<int>(handle_ & 0xFFFF)), handle_ & 0xFFFF0000u);
    PostToChild(n, GangLParam(gang::kSetMask, AutoStepMask()));
    PostToChild(n, GangLParam(gang::kSetProgrammer, s.programmer));
    PostToChild(n, GangLParam(gang::kRun, 0));
}

void TFormGangMode::PostToChild(int n, std::uint32_t lParam, std::uint32_t wParamHigh) {
    server_.Send(n, {kMsgToChild, (wParamHigh & 0xFFFF0000u) | static_cast<std::uint32_t>(n & 0xFF), lParam});
}

void TFormGangMode::OnChildMsg(int n, std::uint32_t lParam) {
    if (n < 0 || n >= kGangSockets) return;
    GangSocket& s = sockets_[static_cast<std::size_t>(n)];
    Row& r = rows_[static_cast<std::size_t>(n)];
    const int value = GangValue(lParam);
    const bool memory = DevType == kMemory;
    switch (GangCode(lParam)) {
        case gang::kProgress:
            r.progress->setValue(std::clamp(value, 0, 100));
            break;
        case gang::kStepStart:
            if (std::string text = GangStepStartText(value, memory); !text.empty()) r.step->setText(Q(text));
            s.step = static_cast<std::int16_t>(value);
            r.progress->setValue(0);
            break;
        case gang::kStepResult:
            if (std::string text = GangStepResultText(s.step, value, memory); !text.empty()) r.step->setText(Q(text));
            break;
        case gang::kInsertion:
            if (std::string text = GangInsertionText(value); !text.empty()) r.step->setText(Q(text));
            break;
        case gang::kRunEnd: {
            if (!s.busy) break;  // a stray end for a socket that is not running
            const auto i = static_cast<std::uint32_t>(n);
            if (value == 1) {
                svGangPass[i].Set(static_cast<std::uint16_t>(svGangPass[i].Get() + 1));
                svGangPassTotal.Set(static_cast<std::uint16_t>(svGangPassTotal.Get() + 1));
            } else if (value == -1) {
                svGangFail[i].Set(static_cast<std::uint16_t>(svGangFail[i].Get() + 1));
                svGangFailTotal.Set(static_cast<std::uint16_t>(svGangFailTotal.Get() + 1));
            }
            ShowCounts();
            s.busy = 0;
            r.enable->setEnabled(true);
            r.run->setEnabled(true);
            r.status->setText(kReady);
            lastResult_[i] = value;
            AfterSocketFreed();
            break;
        }
        default:
            break;
    }
}

bool TFormGangMode::AnyBusy() const {
    for (int n = 0; n < kGangSockets; ++n)
        if (sockets_[static_cast<std::size_t>(n)].busy) return true;
    return false;
}

void TFormGangMode::AfterSocketFreed() {
    if (AnyBusy()) return;
    bitBtnClose_->setEnabled(true);
    buttonStartAll_->setEnabled(true);
    buttonSetProgram_->setEnabled(!InProductionMode());
}

void TFormGangMode::FailSocket(int n, const std::string& why) {
    OnChildMsg(n, GangLParam(gang::kRunEnd, -1));
    rows_[static_cast<std::size_t>(n)].step->setText(Q(why));
}

void TFormGangMode::ChildGone(int n) {
    GangSocket& s = sockets_[static_cast<std::size_t>(n)];
    s.started = 0;
    if (auto& t = threads_[static_cast<std::size_t>(n)]) t->windowKnown = false;
    if (closing_) return;
    // A child that ends during its run fails it and frees its socket; the next
    // run starts a new one.
    if (s.busy) {
        LogPrintfRed("Socket #%d: its process ended during the run.", n + 1);
        // It may have left the chip powered: the programmer is reset here.
        const GangPorts& ports = TheGangPorts();
        if (ports.OpenProgrammer && ports.OpenProgrammer(s.programmer)) {
            if (ports.ForgetLogic) ports.ForgetLogic();
            if (ports.ResetProgrammer) ports.ResetProgrammer();
            if (ports.CloseProgrammer) ports.CloseProgrammer();
        }
        FailSocket(n, "Socket process ended!");
    } else {
        rows_[static_cast<std::size_t>(n)].step->setText("Socket process ended!");
    }
}

void TFormGangMode::ShowCounts() {
    for (int n = 0; n < kGangSockets; ++n) {
        const auto i = static_cast<std::uint32_t>(n);
        rows_[i].pass->setText(QString::number(svGangPass[i].Get()));
        rows_[i].fail->setText(QString::number(svGangFail[i].Get()));
    }
    passTotal_->setText(QString::number(svGangPassTotal.Get()));
    failTotal_->setText(QString::number(svGangFailTotal.Get()));
}

void TFormGangMode::SetProgramCaption() {
    buttonSetProgram_->setText(svGangSetPgm.Get() == 1 ? "Set program:Enabled" : "Set program:Disabled");
}

// ---------------------------------------------------------------------------

void TFormGangMode::ButtonSerialClick(int n) {
    if (!StepChosen()) return;
    RunSocket(n);
}

void TFormGangMode::ButtonStartAllClick() {
    if (!StepChosen()) return;
    for (int n = 0; n < rowsShown_ && !closing_; ++n) {
        RunSocket(n);
        Pause(kStartAllPauseMs);
    }
}

void TFormGangMode::CheckBoxClick() {
    if (!panelProgramOption_->isEnabled()) return;
    std::uint16_t word = kStepWritten;
    if (checkErase_->isChecked()) word |= kAutoErase;
    if (checkBlank_->isChecked()) word |= kAutoBlank;
    if (checkProgram_->isChecked()) word |= kAutoProgram;
    if (checkVerify_->isChecked()) word |= kAutoVerify;
    if (checkSecurity_->isChecked()) word |= kAutoSecurity;
    if (DevType == kFuseMap && checkVector_->isChecked()) word |= kStepVector;
    svGangStepWord.Set(word);
}

void TFormGangMode::SpeedButtonEnableClick(int n) {
    GangSocket& s = sockets_[static_cast<std::size_t>(n)];
    Row& r = rows_[static_cast<std::size_t>(n)];
    if (s.programmer < 0) {
        r.enable->setChecked(false);
        return;
    }
    const GangPorts& ports = TheGangPorts();
    if (s.enabled) {
        svGangSocketMask.Set(static_cast<std::uint16_t>(svGangSocketMask.Get() & ~(1u << n)));
        s.enabled = 0;
        r.enable->setChecked(false);
        SetRowEnabled(n, false);
        r.progress->setValue(0);
        r.step->clear();
        return;
    }
    svGangSocketMask.Set(static_cast<std::uint16_t>(svGangSocketMask.Get() | (1u << n)));
    s.enabled = 1;
    r.enable->setChecked(true);
    SetRowEnabled(n, true);
    if (ports.OpenProgrammer && ports.OpenProgrammer(s.programmer)) {
        if (ports.ResetProgrammer) ports.ResetProgrammer();
        if (ports.CloseProgrammer) ports.CloseProgrammer();
    }
}

void TFormGangMode::ButtonResetCounterClick() {
    for (std::uint32_t i = 0; i < kGangSockets; ++i) {
        svGangPass[i].Set(0);
        svGangFail[i].Set(0);
    }
    svGangPassTotal.Set(0);
    svGangFailTotal.Set(0);
    ShowCounts();
}

void TFormGangMode::ButtonAutoRunClick() {
    autoRun_ = autoRun_ ? 0 : 1;
    buttonAutoRun_->setText(autoRun_ ? "&STOP" : "&AUTO RUN");
}

void TFormGangMode::ButtonSetProgramClick() {
    ShowFormGangSetProgram(this);
    SetProgramCaption();
    if (TheGangPorts().SaveSettings) TheGangPorts().SaveSettings();
}

void TFormGangMode::TimerStartKeyTimer() {
    if (!StepChosen() || closing_) return;
    if (autoRun_) {
        if (buttonStartAll_->isEnabled()) {
            timerStartKey_->stop();
            Pause(kAutoRunPauseMs);
            if (autoRun_ && !closing_ && buttonStartAll_->isEnabled()) ButtonStartAllClick();
            if (!closing_) timerStartKey_->start();
        }
        return;
    }
    const GangPorts& ports = TheGangPorts();
    if (!ports.OpenProgrammer) return;
    bool notFound = false;
    for (int n = 0; n < ProgCount && n < kGangSockets; ++n) {
        GangSocket& s = sockets_[static_cast<std::size_t>(n)];
        if (!s.enabled || s.busy) continue;
        if (!ports.OpenProgrammer(s.programmer)) {
            notFound = true;
            continue;
        }
        const int pressed = ports.StartKeyPressed ? ports.StartKeyPressed() : -1;
        if (ports.CloseProgrammer) ports.CloseProgrammer();
        if (pressed == 1) {
            if (ports.Beep) ports.Beep(1);
            DbgPrintf("START button pressed! %d", n);
            if (svStartAll.Get() & 1u) {
                ButtonStartAllClick();
            } else {
                RunSocket(n);
            }
        }
        // The socket's programmer is its child's while it runs.
        const auto i = static_cast<std::size_t>(n);
        if (!s.busy && lastResult_[i] != kNoResult && svGoodLedOff.Get() != 0 && ports.OpenProgrammer(s.programmer)) {
            if (ports.ForgetLogic) ports.ForgetLogic();
            if (ports.SocketEmpty && ports.SocketEmpty()) {
                if (ports.ResetProgrammer) ports.ResetProgrammer();
                lastResult_[i] = kNoResult;
            } else if (ports.ResultLed) {
                ports.ResultLed(lastResult_[i]);
            }
            if (ports.CloseProgrammer) ports.CloseProgrammer();
        }
    }
    if (notFound)
        statusBar_->showMessage(Q(MsgText(kMsgGangNotFound)));
    else
        statusBar_->clearMessage();
}

// ---------------------------------------------------------------------------

void TFormGangMode::resizeEvent(QResizeEvent* e) { QDialog::resizeEvent(e); }

void TFormGangMode::StoreBounds() {
    if (isMaximized()) {
        svGangMaximized.Set(1);
        return;
    }
    svGangMaximized.Set(0);
    const QRect g = geometry();
    const QPoint frame = frameGeometry().topLeft() - g.topLeft();
    svGangTop.Set(g.top() + frame.y());
    svGangLeft.Set(g.left() + frame.x());
    svGangHeight.Set(g.height());
    svGangWidth.Set(g.width());
}

void TFormGangMode::CloseChildren() {
    bool any = false;
    for (int n = 0; n < kGangSockets; ++n) {
        auto& t = threads_[static_cast<std::size_t>(n)];
        if (!t || t->Finished()) continue;
        PostToChild(n, GangLParam(gang::kClose, 0));
        any = true;
    }
    if (!any) return;
    // A child ends once its run is over; one that does not within the bound is killed.
    QElapsedTimer t;
    t.start();
    const int bound = TheGangPorts().childEndTimeoutMs;
    for (auto& thread : threads_) {
        if (!thread) continue;
        thread->EndWithin(std::max<int>(0, bound - static_cast<int>(t.elapsed())));
        thread.reset();
    }
}

void TFormGangMode::reject() {
    // Escape closes the window as Close does: the children end first.
    if (closing_)
        QDialog::reject();
    else
        close();
}

void TFormGangMode::closeEvent(QCloseEvent* e) {
    if (closing_) {
        QDialog::closeEvent(e);
        return;
    }
    // A child is coming up: its wait is bounded, the close can come after it.
    if (starting_ > 0) {
        e->ignore();
        return;
    }
    closing_ = true;
    timerStartKey_->stop();
    StoreBounds();
    CloseChildren();
    server_.Close();
    const GangPorts& ports = TheGangPorts();
    if (ports.ForgetLogic) ports.ForgetLogic();
    if (ports.OpenMainProgrammer && ports.OpenMainProgrammer()) {
        if (ports.DownLogic) ports.DownLogic(kBaseLogic);
        if (ports.ReadStatus) ports.ReadStatus();
        if (ports.ResetProgrammer) ports.ResetProgrammer();
        if (ports.CloseProgrammer) ports.CloseProgrammer();
    }
    QDialog::closeEvent(e);
}

}  // namespace fennick
