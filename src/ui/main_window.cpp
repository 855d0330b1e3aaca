#include "ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/adapters.h"
#include "catalogue/current_device.h"
#include "catalogue/device_text.h"
#include "catalogue/packages.h"
#include "core/device_entry.h"
#include "core/info_format.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "core/worker.h"
#include "platform/file_io.h"
#include "ui/about_box.h"
#include "ui/commands.h"
#include "ui/file_commands.h"
#include "ui/lang_fonts.h"
#include "ui/main_captions.h"
#include "ui/production_mode.h"
#include "ui/qt_frontend.h"
#include "ui/qt_translations.h"
#include "ui/select_product.h"
#include "ui/selection_hooks.h"
#include "ui/tool_icons.h"
#include "ui/window_bounds.h"
#include "ui/window_links.h"

namespace fennick {

TForm1* Form1 = nullptr;

namespace {

constexpr int kTimerIntervalMs = 100;
constexpr int kCurOpOption = 8;  // CurOp while the device option command runs
constexpr int kGroupNone = 99;
constexpr int kStatusStartKey = 0x01;  // set while START is pressed
constexpr int kMaxSocketPins = 48;
constexpr int kCrcKinds = 5;
constexpr const char* kCrcCaptions[kCrcKinds] = {"CRC-16 :", "CRC-CCITT :", "CRC-XMODEM :", "CRC-32 :", "CRC-CV :"};
constexpr int kFuseAlgoWithFields = 315;
constexpr std::uint32_t kOptionFuseEditor = 1u << 3;  // CurDev.Option: edited as a fuse map

// Language choices of the Config menu, in the order of the stored choice.
struct Language {
    const char* item;
    const char* caption;
};
constexpr std::array<Language, 4> kLanguages = {{
    {"LanguageAutoDetect", "&Auto detect"},
    {"LanguageEnglish", "&English"},
    {"LanguageKorean", "&Korean"},
    {"LanguageJapanese", "&Japanese"},
}};

// Operation items, their tool buttons and the flag bit that offers them.
struct OpItem {
    const char* item;
    const char* tool;  // nullptr: menu item only
    std::uint32_t flag;
};
constexpr OpItem kOpItems[] = {
    {"SmBlankCheck", "ToolButtonBlankCheck", kOpBlank},
    {"SmProgram", "ToolButtonProgram", kOpProgram},
    {"SmRead", "ToolButtonRead", kOpRead},
    {"SmVerify", "ToolButtonVerify", kOpVerify},
    {"SmErase", "ToolButtonErase", kOpErase},
    {"SmSecurity", "ToolButtonSecurity", kOpSecurity},
    {"SmPgmOption", "ToolButtonOption", kOpOption},
    {"SmAuto", "ToolButtonAuto", kOpAuto},
    {"SmDataCompare", nullptr, kOpCompare},
    {"SmEncryption", nullptr, kOpEncrypt},
};

// Items that DisableMenus disables and hides.
constexpr const char* kHiddenWhenOff[] = {
    "SmBlankCheck",  "SmProgram", "SmRead",       "SmVerify",     "SmErase",   "SmSecurity",
    "SmPgmOption",   "SmAuto",    "SmVectorTest", "SmIcTest",     "SmRamTest", "SmEncryption",
    "SmDataCompare", "SmEditUES", "SmEditEfield", "SmEditUfield",
};
// Items hidden while off that stay enabled.
constexpr const char* kHiddenEnabled[] = {"SmConcurrentMode", "SmChangeAlgorithm"};
// Enabled by every device.
constexpr const char* kAlwaysOn[] = {
    "SmAutoMenuOption", "SmLoad",         "SmReload",          "SmSave",       "SmLoadProject",
    "SmSaveProject",    "SmExit",         "SmSelectByHistory", "SmSelect",     "SmDeviceInfo",
    "SmEditBuffer",     "SmEditUES",      "SmEditEfield",      "SmEditUfield", "SmSelectProduct",
    "SmConfigOption",   "SmHardwaretest", "SmSupervisorMode",  "SmLogSave",    "SmAllMessageSave",
};
constexpr const char* kAlwaysOnTools[] = {
    "ToolButtonLoad",
    "ToolButtonSave",
    "ToolButtonLoadProject",
    "ToolButtonSaveProject",
    "ToolButtonSelectByHistory",
    "ToolButtonSelect",
    "ToolButtonDeviceInfo",
    "ToolButtonEdit",
};
bool IcTestModel(int model) {
    switch (model) {
        case 0:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            return true;
        default:
            return false;
    }
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

void Call(const std::function<void()>& f) {
    if (f) f();
}

// A value keeps the width of its text, so that a narrow window never cuts it.
QLabel* ValueLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

}  // namespace

bool TForm1::Requeued(std::function<void()> call) {
    if (QThread::currentThread() == thread()) return false;
    // A worker never touches the widgets: the call runs on the window's thread.
    PostQueued(this, std::move(call));
    return true;
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Q(AppTitle));
    BuildMenus();
    BuildToolBars();
    BuildPanels();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(kTimerIntervalMs);
    connect(timer1_, &QTimer::timeout, this, &TForm1::Timer1Timer);

    // Key preview: the window sees ESC before any control does.
    qApp->installEventFilter(this);

    richEdit_->clear();
    Counters = OpCounters{};
    ShowCounters();
    progressBar1_->setValue(0);
    statusPanels_[0]->clear();
    statusPanels_[1]->clear();
    RebuildRecentMenus();
    std::uint32_t lang = svLangMenu;
    if (lang >= kLanguages.size()) lang = 0;
    Item(kLanguages[lang].item)->setChecked(true);
    SerialRemote = 0;
    DisableMenus();
    resize(1000, 700);
}

TForm1::~TForm1() {
    qApp->removeEventFilter(this);
    if (Form1 == this) Form1 = nullptr;
}

QAction* TForm1::AddItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& key) {
    auto* a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(QString::fromUtf8(name));
    if (!key.isEmpty()) a->setShortcut(key);
    if (menu) {
        menu->addAction(a);
    } else {
        // Items reached only by their keys: they sit on the window, never shown.
        addAction(a);
    }
    std::string command = name;
    if (command == "SmY2Calibration") {
        // Calibration writes the programmer's identity: only for an unlocked engineering set-up.
        connect(a, &QAction::triggered, this, [command] {
            if (SelEngMode() && Busy == 0) RunCommand(command);
        });
    } else if (!menu && command != "SmTestForm1") {
        // The key-only items stay enabled during an operation; the programmer is not theirs then.
        connect(a, &QAction::triggered, this, [command] {
            if (Busy == 0) RunCommand(command);
        });
    } else {
        connect(a, &QAction::triggered, this, [command] { RunCommand(command); });
    }
    items_[name] = a;
    return a;
}

void TForm1::BuildMenus() {
    auto menu = [this](const char* name, const char* caption) {
        QMenu* m = menuBar()->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromUtf8(name));
        menus_[name] = m;
        return m;
    };
    QMenu* file = menu("MenuFile", "&File");
    AddItem(file, "SmLoad", "&Load", Qt::Key_F3);
    QMenu* reload = file->addMenu(QStringLiteral("&Reload"));
    reload->setObjectName(QStringLiteral("MenuReload"));
    menus_["MenuReload"] = reload;
    items_["SmReload"] = reload->menuAction();
    reload->menuAction()->setObjectName(QStringLiteral("SmReload"));
    for (int i = 0; i < kRecentFileCount; ++i) {
        std::string name = "Reload" + std::to_string(i);
        AddItem(reload, name.c_str(), "", QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + i)));
    }
    AddItem(file, "SmSave", "&Save", Qt::Key_F2);
    AddItem(file, "SmLoadProject", "Load &project");
    AddItem(file, "SmSaveProject", "Save pr&oject");
    file->addSeparator();
    AddItem(file, "SmLogSave", "Sa&ve Log");
    AddItem(file, "SmAllMessageSave", "Sav&e All Messages");
    file->addSeparator();
    AddItem(file, "SmExit", "E&xit", QKeySequence(Qt::ALT | Qt::Key_X));

    QMenu* buffer = menu("MenuBuffer", "&Buffer");
    AddItem(buffer, "SmEditBuffer", "&Edit buffer", Qt::Key_F6);
    AddItem(buffer, "SmEditUES", "Edit &UES");
    AddItem(buffer, "SmEditEfield", "View &E-Field");
    AddItem(buffer, "SmEditUfield", "View &U-Field");

    QMenu* device = menu("MenuDevice", "&Device");
    AddItem(device, "SmSelectByHistory", "&Select by history", Qt::Key_F7);
    AddItem(device, "SmSelect", "Se&lect", QKeySequence(Qt::CTRL | Qt::Key_F7));
    AddItem(device, "SmDeviceInfo", "Device &info", QKeySequence(Qt::CTRL | Qt::Key_F1));
    AddItem(device, "SmChangeAlgorithm", "&Change algorithm");
    AddItem(device, "SmAutoMenuOption", "Au&to menu option");
    device->addSeparator();
    AddItem(device, "SmBlankCheck", "&Blank check", QKeySequence(Qt::CTRL | Qt::Key_B));
    AddItem(device, "SmProgram", "&Program", QKeySequence(Qt::CTRL | Qt::Key_P));
    AddItem(device, "SmRead", "&Read", QKeySequence(Qt::CTRL | Qt::Key_R));
    AddItem(device, "SmVerify", "&Verify", QKeySequence(Qt::CTRL | Qt::Key_V));
    AddItem(device, "SmDataCompare", "&Data compare", QKeySequence(Qt::CTRL | Qt::Key_D));
    AddItem(device, "SmErase", "&Erase", QKeySequence(Qt::CTRL | Qt::Key_E));
    AddItem(device, "SmSecurity", "&Security", QKeySequence(Qt::CTRL | Qt::Key_S));
    AddItem(device, "SmEncryption", "E&ncryption", QKeySequence(Qt::CTRL | Qt::Key_N));
    AddItem(device, "SmPgmOption", "&Option", QKeySequence(Qt::CTRL | Qt::Key_O));
    AddItem(device, "SmAuto", "&Auto", QKeySequence(Qt::CTRL | Qt::Key_A));
    AddItem(nullptr, "SmReadID", "Read &ID", QKeySequence(Qt::SHIFT | Qt::Key_F1));
    AddItem(nullptr, "SmTestHP", "TestHP", QKeySequence(Qt::SHIFT | Qt::Key_F2));
    AddItem(nullptr, "SmTestForm1", "TestForm", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
    AddItem(nullptr, "SmHandlerMode", "&Handler mode", QKeySequence(Qt::SHIFT | Qt::Key_F4));
    AddItem(nullptr, "SmY2Calibration", "Y2Calibration", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11));

    QMenu* test = menu("MenuTest", "&Test");
    AddItem(test, "SmVectorTest", "&Vector test", QKeySequence(Qt::CTRL | Qt::Key_T));
    AddItem(test, "SmIcTest", "&IC test");
    AddItem(test, "SmRamTest", "&RAM test");

    QMenu* config = menu("MenuConfig", "&Config");
    AddItem(config, "SmSelectProduct", "&Select product");
    AddItem(config, "SmConfigOption", "Config &option");
    AddItem(config, "SmHardwaretest", "&Hardware test");
    AddItem(config, "SmConcurrentMode", "&Concurrent mode");
    config->addSeparator();
    AddItem(config, "SmSupervisorMode", "Enter &production mode");
    AddItem(config, "SmSetPassword", "Set pass&word");
    config->addSeparator();
    QMenu* language = config->addMenu(QStringLiteral("Language"));
    language->setObjectName(QStringLiteral("SmLanguage"));
    menus_["SmLanguage"] = language;
    languageGroup_ = new QActionGroup(this);
    for (const Language& l : kLanguages) {
        QAction* a = AddItem(language, l.item, l.caption);
        a->setCheckable(true);
        languageGroup_->addAction(a);
    }

    QMenu* help = menu("MenuHelp", "&Help");
    AddItem(help, "SmContents", "&Contents")->setEnabled(false);
    AddItem(help, "SmUsingHelp", "&Using Help")->setEnabled(false);
    help->addSeparator();
    AddItem(help, "SmAbout", "&About");
}

QToolButton* TForm1::AddTool(QToolBar* bar, const char* name, const char* caption, int icon, const char* command,
                             const char* hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromUtf8(name));
    // The captions carry the designer's accelerator marks; the menus own the
    // keys, so the marks are only dropped here.
    b->setText(QString::fromUtf8(caption).remove(QLatin1Char('&')));
    b->setIcon(MakeToolIcon(static_cast<ToolIcon>(icon)));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    std::string cmd = command;
    connect(b, &QToolButton::clicked, this, [cmd] { RunCommand(cmd); });
    bar->addWidget(b);
    tools_[name] = b;
    return b;
}

void TForm1::BuildToolBars() {
    toolBarFile_ = addToolBar(QStringLiteral("File"));
    toolBarFile_->setObjectName(QStringLiteral("ToolBarFile"));
    toolBarFile_->setMovable(false);
    toolBarFile_->setIconSize(QSize(24, 24));
    QToolButton* load = AddTool(toolBarFile_, "ToolButtonLoad", "Load", int(ToolIcon::Load), "SmLoad", "Load file");
    auto* popup = new QMenu(load);
    popup->setObjectName(QStringLiteral("PopupMenuReload"));
    menus_["PopupMenuReload"] = popup;
    for (int i = 0; i < kRecentFileCount; ++i) {
        std::string name = "ReloadButton" + std::to_string(i);
        std::string command = "Reload" + std::to_string(i);
        QAction* a = popup->addAction(QString());
        a->setObjectName(QString::fromStdString(name));
        connect(a, &QAction::triggered, this, [command] { RunCommand(command); });
        items_[name] = a;
    }
    load->setMenu(popup);
    load->setPopupMode(QToolButton::MenuButtonPopup);
    AddTool(toolBarFile_, "ToolButtonSave", "Save", int(ToolIcon::Save), "SmSave", "Save file");
    AddTool(toolBarFile_, "ToolButtonLoadProject", "Load project", int(ToolIcon::LoadProject), "SmLoadProject",
            "Load project");
    AddTool(toolBarFile_, "ToolButtonSaveProject", "Save project", int(ToolIcon::SaveProject), "SmSaveProject",
            "Save project");
    toolBarFile_->addSeparator();
    AddTool(toolBarFile_, "ToolButtonVectorTest", "Vector test", int(ToolIcon::VectorTest), "SmVectorTest",
            "Vector test (Ctrl-T)");
    AddTool(toolBarFile_, "ToolButtonTtlTest", "TTL test", int(ToolIcon::TtlTest), "SmIcTest", "TTL test");
    AddTool(toolBarFile_, "ToolButtonRamTest", "RAM test", int(ToolIcon::RamTest), "SmRamTest", "RAM test");
    AddTool(toolBarFile_, "ToolButtonConcurrentMode", "Concurrent mode", int(ToolIcon::ConcurrentMode),
            "SmConcurrentMode", "Concurrent mode");
    for (auto& [name, b] : tools_) b->setToolButtonStyle(Qt::ToolButtonIconOnly);

    addToolBarBreak();
    toolBarSelect_ = addToolBar(QStringLiteral("Device"));
    toolBarSelect_->setObjectName(QStringLiteral("ToolBarSelect"));
    toolBarSelect_->setMovable(false);
    toolBarSelect_->setIconSize(QSize(32, 32));
    toolBarSelect_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Def {
        const char* name;
        const char* caption;
        ToolIcon icon;
        const char* command;
        const char* hint;
    };
    const Def defs[] = {
        {"ToolButtonSelectByHistory", "Sel.His", ToolIcon::SelectByHistory, "SmSelectByHistory",
         "Device select by history (F7)"},
        {"ToolButtonSelect", "Se&lect", ToolIcon::Select, "SmSelect", "Select device (Ctrl-F7)"},
        {"ToolButtonDeviceInfo", "&Info.", ToolIcon::DeviceInfo, "SmDeviceInfo", "Show device info (Ctrl-F1)"},
        {"ToolButtonEdit", "E&dit", ToolIcon::Edit, "SmEditBuffer", "Buffer edit (F6)"},
        {"ToolButtonBlankCheck", "&Blank", ToolIcon::BlankCheck, "SmBlankCheck", "Blank check device (Ctrl-B)"},
        {"ToolButtonProgram", "&Prog..", ToolIcon::Program, "SmProgram", "Program device (Ctrl-P)"},
        {"ToolButtonRead", "&Read", ToolIcon::Read, "SmRead", "Read device (Ctrl-R)"},
        {"ToolButtonVerify", "&Verify", ToolIcon::Verify, "SmVerify", "Verify device (Ctrl-V)"},
        {"ToolButtonErase", "&Erase", ToolIcon::Erase, "SmErase", "Erase device (Ctrl-E)"},
        {"ToolButtonSecurity", "&Secu..", ToolIcon::Security, "SmSecurity", "Secure device (Ctrl-S)"},
        {"ToolButtonOption", "&Option", ToolIcon::Option, "SmPgmOption", "Config device option (Ctrl-O)"},
        {"ToolButtonAuto", "&Auto", ToolIcon::Auto, "SmAuto", "Auto program (Ctrl-A)"},
    };
    for (const Def& d : defs) {
        QToolButton* b = AddTool(toolBarSelect_, d.name, d.caption, int(d.icon), d.command, d.hint);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumWidth(56);
    }
}

void TForm1::BuildPanels() {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(6, 4, 6, 4);
    outer->setSpacing(4);

    auto labelPair = [this](QGridLayout* grid, int row, const char* capName, const char* caption, const char* valueName,
                            QWidget* parent) {
        auto* cap = new QLabel(QString::fromUtf8(caption), parent);
        cap->setObjectName(QString::fromUtf8(capName));
        QLabel* value = ValueLabel(parent);
        value->setObjectName(QString::fromUtf8(valueName));
        grid->addWidget(cap, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, row, 1);
        labels_[capName] = cap;
        labels_[valueName] = value;
        return value;
    };
    auto box = [this](const char* name, const char* caption, QWidget* parent) {
        auto* b = new QGroupBox(QString::fromUtf8(caption), parent);
        b->setObjectName(QString::fromUtf8(name));
        boxes_[name] = b;
        return b;
    };

    auto* top = new QHBoxLayout;
    top->setSpacing(6);

    // System information: device, file, package; the bevel sits 4 pixels in on each side.
    QGroupBox* sys = box("GroupBoxSystemInfo", " System Info ", central);
    auto* sysLayout = new QVBoxLayout(sys);
    sysLayout->setContentsMargins(4, 4, 4, 4);
    systemInfoBevel_ = new QFrame(sys);
    systemInfoBevel_->setFrameShape(QFrame::StyledPanel);
    systemInfoBevel_->setFrameShadow(QFrame::Sunken);
    sysLayout->addWidget(systemInfoBevel_);
    auto* sysGrid = new QGridLayout(systemInfoBevel_);
    sysGrid->setColumnStretch(1, 1);
    QLabel* devName = labelPair(sysGrid, 0, "LabelDeviceNameCp", "Device Name :", "LabelDeviceName", systemInfoBevel_);
    devName->setCursor(Qt::PointingHandCursor);
    devName->installEventFilter(this);
    QFont bold = devName->font();
    bold.setBold(true);
    devName->setFont(bold);
    labelPair(sysGrid, 1, "LabelDeviceSizeCp", "Device Size :", "LabelDeviceSize", systemInfoBevel_);
    labelPair(sysGrid, 2, "LabelAdapterCp", "Adapter :", "LabelAdapter", systemInfoBevel_);
    // A path may be longer than any window: it yields its width, and its tip shows it whole.
    QLabel* fileName = labelPair(sysGrid, 3, "LabelFileNameCp", "File :", "LabelFileName", systemInfoBevel_);
    fileName->setMinimumWidth(80);
    fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labelPair(sysGrid, 4, "LabelFreeDiskCp", "Free Disk :", "LabelFreeDisk", systemInfoBevel_);
    labelPair(sysGrid, 5, "LabelPackageCp", "Package :", "LabelPackage", systemInfoBevel_);
    top->addWidget(sys, 3);

    // Programmer and option facts; the engineering rows show only in the engineering mode.
    QGroupBox* opt = box("GroupBoxOptionInfo", " Option Info ", central);
    auto* optGrid = new QGridLayout(opt);
    optGrid->setColumnStretch(1, 1);
    labelPair(optGrid, 0, "LabelSWRevCp", "S/W Rev. :", "LabelSWRev", opt);
    labelPair(optGrid, 1, "LabelHWRevCp", "H/W Rev. :", "LabelHWRev", opt);
    labelPair(optGrid, 2, "LabelSerialNoCp", "Serial No. :", "LabelSerialNo", opt);
    labelPair(optGrid, 3, "LabelAlgorithmCp", "Algorithm :", "LabelAlgorithm", opt);
    labelPair(optGrid, 4, "LabelVccpCp", "Vccp :", "LabelVccp", opt);
    labelPair(optGrid, 5, "LabelVppCp", "Vpp :", "LabelVpp", opt);
    labelPair(optGrid, 6, "LabelTpwpCp", "Tpwp :", "LabelTpwp", opt);
    optGrid->setRowStretch(7, 1);
    for (const char* n : {"LabelAlgorithm", "LabelVccp", "LabelVpp", "LabelTpwp"}) {
        labels_[n]->setVisible(false);
        labels_[std::string(n) + "Cp"]->setVisible(false);
    }
    top->addWidget(opt, 2);

    auto* right = new QVBoxLayout;
    QGroupBox* counter = box("GroupBoxCounter", " Counter ", central);
    auto* cGrid = new QGridLayout(counter);
    labelPair(cGrid, 0, "LabelSuccessCp", "Success :", "LabelSuccess", counter);
    labelPair(cGrid, 1, "LabelFailureCp", "Failure :", "LabelFailure", counter);
    labelPair(cGrid, 2, "LabelTotalCp", "Total :", "LabelTotal", counter);
    labelPair(cGrid, 3, "LabelDeviceHourCp", "Device/Hour :", "LabelDeviceHour", counter);
    labels_["LabelSuccess"]->setStyleSheet(QStringLiteral("color: #1a7f37; font-weight: bold"));
    labels_["LabelFailure"]->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold"));
    auto* reset = new QToolButton(counter);
    reset->setObjectName(QStringLiteral("SpeedButtonCounter"));
    reset->setIcon(MakeToolIcon(ToolIcon::ResetCounter));
    reset->setToolTip(QStringLiteral("Reset Counter"));
    reset->setAutoRaise(true);
    connect(reset, &QToolButton::clicked, this, [] { RunCommand("SpeedButtonCounter"); });
    tools_["SpeedButtonCounter"] = reset;
    cGrid->addWidget(reset, 0, 2, 2, 1, Qt::AlignTop | Qt::AlignRight);
    right->addWidget(counter);

    QGroupBox* sum = box("GroupBoxChecksum", " Checksum ", central);
    auto* sGrid = new QGridLayout(sum);
    auto* checksum = new QLabel(sum);
    checksum->setObjectName(QStringLiteral("LabelChecksum"));
    QFont sumFont = checksum->font();
    sumFont.setBold(true);
    sumFont.setPointSizeF(sumFont.pointSizeF() * 1.4);
    checksum->setFont(sumFont);
    checksum->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labels_["LabelChecksum"] = checksum;
    sGrid->addWidget(checksum, 0, 0, 1, 2);
    // The CRC kinds, each a caption and a value (filled by the checksum display).
    for (int i = 0; i < kCrcKinds; ++i) {
        std::string cap = "LabelCrcCp" + std::to_string(i);
        std::string val = "LabelCrc" + std::to_string(i);
        labelPair(sGrid, i + 1, cap.c_str(), kCrcCaptions[i], val.c_str(), sum);
        labels_[cap]->setVisible(false);
        labels_[val]->setVisible(false);
    }
    buttonCalcChecksum_ = new QPushButton(QStringLiteral("Calculate checksum"), sum);
    buttonCalcChecksum_->setObjectName(QStringLiteral("ButtonCalcChecksum"));
    connect(buttonCalcChecksum_, &QPushButton::clicked, this, [] { RunCommand("ButtonCalcChecksum"); });
    sGrid->addWidget(buttonCalcChecksum_, kCrcKinds + 1, 0, 1, 2);
    right->addWidget(sum);
    right->addStretch(1);
    top->addLayout(right, 2);
    outer->addLayout(top);

    richEdit_ = new QTextEdit(central);
    richEdit_->setObjectName(QStringLiteral("RichEdit"));
    richEdit_->setReadOnly(true);
    richEdit_->setUndoRedoEnabled(false);
    richEdit_->setLineWrapMode(QTextEdit::NoWrap);
    richEdit_->setFont(LangLogFont());
    richEdit_->installEventFilter(this);
    outer->addWidget(richEdit_, 1);

    auto* bottom = new QWidget(central);
    auto* bLayout = new QHBoxLayout(bottom);
    bLayout->setContentsMargins(0, 0, 0, 0);
    bLayout->setSpacing(2);
    progressBar1_ = new QProgressBar(bottom);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar1_->setRange(0, 100);
    progressBar1_->setTextVisible(false);
    progressBar1_->installEventFilter(this);
    progressBar1_->setMinimumWidth(40);
    bLayout->addWidget(progressBar1_, 40);
    statusBar1_ = new QWidget(bottom);
    statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    auto* sLayout = new QHBoxLayout(statusBar1_);
    sLayout->setContentsMargins(0, 0, 0, 0);
    sLayout->setSpacing(2);
    const int widths[3] = {40, 80, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(statusBar1_);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(widths[i]);
        if (i < 2) {
            panel->setAlignment(Qt::AlignCenter);
        } else {
            panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        }
        sLayout->addWidget(panel, i < 2 ? 0 : 1);
        statusPanels_[static_cast<std::size_t>(i)] = panel;
    }
    bLayout->addWidget(statusBar1_, 60);
    outer->addWidget(bottom);
    setCentralWidget(central);
}

QAction* TForm1::Item(std::string_view name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}
QToolButton* TForm1::Tool(std::string_view name) const {
    auto it = tools_.find(name);
    return it == tools_.end() ? nullptr : it->second;
}
QLabel* TForm1::Label(std::string_view name) const {
    auto it = labels_.find(name);
    return it == labels_.end() ? nullptr : it->second;
}
QGroupBox* TForm1::Box(std::string_view name) const {
    auto it = boxes_.find(name);
    return it == boxes_.end() ? nullptr : it->second;
}
QMenu* TForm1::Menu(std::string_view name) const {
    auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

void TForm1::SetItem(const char* name, bool enabled, bool visible) {
    if (QAction* a = Item(name)) {
        a->setEnabled(enabled);
        a->setVisible(visible);
    }
}

void TForm1::EnableOp(const char* item, const char* tool) {
    SetItem(item, true, true);
    if (tool)
        if (QToolButton* b = Tool(tool)) b->setEnabled(true);
}

// ---------------------------------------------------------------------------
// Enabling by the running operation and the current device

// A worker never sets the commands itself: its calls come here as a request
// to bring them in line with the busy flag and the current device, read on the
// window's thread when the request is handled. Every worker's last call comes
// after it has lowered the flag, so whatever order the calls arrive in, the
// last one handled shows the program as it stands.
void TForm1::UpdateMenus() {
    if (Requeued([this] { UpdateMenus(); })) return;
    if (Busy != 0) {
        DisableMenus();
    } else {
        EnableMenus(CurDev.OpFlags);
    }
}

void TForm1::DisableMenus() {
    if (Requeued([this] { UpdateMenus(); })) return;
    for (const char* menu : {"MenuFile", "MenuBuffer", "MenuDevice", "MenuConfig", "MenuReload"})
        for (QAction* a : Menu(menu)->actions())
            if (!a->isSeparator() && !a->menu()) a->setEnabled(false);
    Item("SmReload")->setEnabled(false);
    for (auto& [name, b] : tools_)
        if (name != "SpeedButtonCounter") b->setEnabled(false);
    for (const char* n : kHiddenWhenOff) SetItem(n, false, false);
    Item("SmSupervisorMode")->setEnabled(false);
    for (const char* n : kHiddenEnabled) SetItem(n, true, false);
    // The operation writes its texts in the chosen language: no switch meanwhile.
    Menu("SmLanguage")->menuAction()->setEnabled(false);
}

void TForm1::EnableMenus(std::uint32_t opFlags) {
    if (Requeued([this] { UpdateMenus(); })) return;
    DisableMenus();
    for (const char* n : kAlwaysOn) Item(n)->setEnabled(true);
    for (int i = 0; i < kRecentFileCount; ++i) Item("Reload" + std::to_string(i))->setEnabled(true);
    for (const char* n : kAlwaysOnTools) Tool(n)->setEnabled(true);
    Menu("SmLanguage")->menuAction()->setEnabled(true);
    for (const OpItem& op : kOpItems)
        if (opFlags & op.flag) EnableOp(op.item, op.tool);

    Call(Svc().BindHwFunc);
    SetItem("SmChangeAlgorithm", true, Svc().AlgoGroup && Svc().AlgoGroup() != kGroupNone);

    const auto& links = Links();
    if (DevType == kKindFuseMap) {
        if (CurDev.UesAddr != 0) SetItem("SmEditUES", true, true);
        if (CurDev.Algo == kFuseAlgoWithFields) {
            SetItem("SmEditEfield", true, true);
            SetItem("SmEditUfield", true, true);
        }
        int pins = PinInfo(CurDev.PinStyle).PinCount;
        if (pins > 0 && pins <= kMaxSocketPins && HwModel != 3) {
            EnableOp("SmVectorTest", "ToolButtonVectorTest");
        } else {
            Call(links.CloseVectorEditor);
        }
    } else {
        Call(links.CloseVectorEditor);
    }

    if (DevType == kKindMemory) {
        Item("SmSecurity")->setText(QString::fromStdString(MsgText(76)));
        Tool("ToolButtonSecurity")->setText(QStringLiteral("Prot.."));
    } else {
        Item("SmSecurity")->setText(QString::fromStdString(MsgText(35)));
        Tool("ToolButtonSecurity")->setText(QStringLiteral("Secu.."));
    }
    if (IcTestModel(HwModel)) EnableOp("SmIcTest", "ToolButtonTtlTest");
    if (DevType == kKindRam) {
        EnableOp("SmRamTest", "ToolButtonRamTest");
    } else if (!IsParallelModel(HwModel)) {
        SetItem("SmConcurrentMode", true, true);
        Tool("ToolButtonConcurrentMode")->setEnabled(true);
    }

    if (InProductionMode()) {
        for (const char* n : ProductionDisabledItems())
            if (QAction* a = Item(n)) a->setEnabled(false);
        for (int i = 0; i < kRecentFileCount; ++i) Item("Reload" + std::to_string(i))->setEnabled(false);
        for (const char* n : ProductionDisabledTools())
            if (QToolButton* b = Tool(n)) b->setEnabled(false);
        for (const char* n : ProductionHiddenItems())
            if (QAction* a = Item(n)) a->setVisible(false);
    }
    SupervisorItemState supervisor = SupervisorItems();
    Item("SmSupervisorMode")->setText(QString::fromStdString(MsgText(supervisor.captionMsg)));
    Item("SmSupervisorMode")->setEnabled(supervisor.enabled);
    Item("SmSetPassword")->setEnabled(supervisor.setPasswordEnabled);
}

// ---------------------------------------------------------------------------
// Counters, information panel, recent files

void TForm1::ShowCounters() {
    if (Requeued([this] { ShowCounters(); })) return;
    labels_["LabelSuccess"]->setText(QString::number(Counters.Success));
    labels_["LabelFailure"]->setText(QString::number(Counters.Failure));
    labels_["LabelTotal"]->setText(QString::number(Counters.Total));
    labels_["LabelDeviceHour"]->setText(QString::number(Counters.DeviceHour));
}

void TForm1::SetChecksumLabel(int kind, const std::string& text) {
    if (Requeued([this, kind, text] { SetChecksumLabel(kind, text); })) return;
    if (kind == kSumKind) {
        Label("LabelChecksum")->setText(Q(text));
    } else if (kind >= kCrc16 && kind <= kCrcCv) {
        Label("LabelCrc" + std::to_string(kind - kCrc16))->setText(Q(text));
    }
}

void TForm1::ShowCrcCaptions(bool visible) {
    if (Requeued([this, visible] { ShowCrcCaptions(visible); })) return;
    for (int i = 0; i < kCrcKinds; ++i) {
        Label("LabelCrcCp" + std::to_string(i))->setVisible(visible);
        Label("LabelCrc" + std::to_string(i))->setVisible(visible);
    }
}

void TForm1::ShowDeviceInfo() {
    if (Requeued([this] { ShowDeviceInfo(); })) return;
    Label("LabelDeviceName")->setText(Q(fmt::sprintf("%s %s", CurMfgName, CurDevName)));
    Label("LabelFileName")->setText(Q(CurFileName));
    Label("LabelFileName")->setToolTip(Q(CurFileName));
    auto free = FreeDiskBytes(SwapFileFolder().empty() ? std::string(".") : SwapFileFolder());
    Label("LabelFreeDisk")->setText(free ? Q(FormatKBytes(*free)) : QString());

    std::string adapter;
    if (HwModel == 3) {
        adapter = Adapter3Name(static_cast<int>(CurDev.Adt3No));
    } else if (CurDev.AdtNo == 0) {
        adapter = "None";
    } else {
        adapter = AdapterName(static_cast<int>(CurDev.AdtNo));
    }
    QLabel* adt = Label("LabelAdapter");
    adt->setText(Q(adapter));
    // An adapter that must be fitted by hand carries '[' in its name: make it stand out.
    adt->setStyleSheet(adapter.find('[') != std::string::npos ? QStringLiteral("color: #ff0000; font-weight: bold")
                                                              : QString());

    Label("LabelPackage")->setText(Q(PackageName(CurDev.PinStyle)));
    ShowChecksums(1);

    Label("LabelSWRev")->setText(QString::fromLatin1(kVersionText));
    std::vector<std::uint8_t> id = Svc().IdBuf ? Svc().IdBuf() : std::vector<std::uint8_t>{};
    bool lpt = IsParallelModel(HwModel);
    Label("LabelHWRev")->setText(Q(HwRevFromId(id, lpt)));
    Label("LabelSerialNo")->setText(Q(SerialFromId(id, lpt)));

    const char* eng[] = {"LabelAlgorithm", "LabelVccp", "LabelVpp", "LabelTpwp"};
    auto showEng = [this, &eng](bool on) {
        for (const char* n : eng) {
            Label(n)->setVisible(on);
            Label(std::string(n) + "Cp")->setVisible(on);
        }
    };
    if (DevType == kKindFuseMap) {
        Label("LabelDeviceSize")->setText(Q(fmt::sprintf("%d bit", CurDevEntry.Size)));
        Label("LabelDeviceSize")->setStyleSheet(QString());
        for (const char* n : eng) {
            Label(n)->clear();
            Label(std::string(n) + "Cp")->clear();
        }
        showEng(false);
        ShowCrcCaptions(false);
        return;
    }
    bool engMode = SelEngMode();
    showEng(engMode);
    if (engMode) {
        Label("LabelAlgorithmCp")->setText(QStringLiteral("Algorithm :"));
        Label("LabelVccpCp")->setText(QStringLiteral("Vccp :"));
        Label("LabelVppCp")->setText(QStringLiteral("Vpp :"));
        Label("LabelTpwpCp")->setText(QStringLiteral("Tpwp :"));
        Label("LabelAlgorithm")->setText(Q(MethodName(CurDev.PollMode)));
        Label("LabelVccp")->setText(Q(FormatVolt(pg.Vccp)));
        Label("LabelVpp")->setText(Q(FormatVolt(pg.Vpp)));
        Label("LabelTpwp")->setText(Q(FormatPulse(pg.Tpwp)));
    }
    QLabel* size = Label("LabelDeviceSize");
    size->setText(CurDevEntry.Size == 0
                      ? QStringLiteral("Unknown")
                      : Q(fmt::sprintf("%Xh(%d) x %d bit", CurDevEntry.Size, CurDevEntry.Size, CurDevEntry.DataWidth)));
    // Operations cover only the device range: one narrower than the chip is
    // shown beside the size, so that a partial run is not taken for a whole one.
    const bool partial = CurDev.Size != 0 && (ChipStart != 0 || ChipEnd != CurDev.Size - 1);
    if (partial) size->setText(size->text() + Q(fmt::sprintf(", range %Xh-%Xh", ChipStart, ChipEnd)));
    size->setStyleSheet(partial ? QStringLiteral("color: #ff0000; font-weight: bold") : QString());
    ShowCrcCaptions(!HasDevSum() && (svCrcMask.Get() & 1) != 0);
}

void TForm1::RebuildRecentMenus() {
    auto recent = RecentMenuItems();
    for (int i = 0; i < kRecentFileCount; ++i) {
        const RecentItem& r = recent[static_cast<std::size_t>(i)];
        for (const std::string& item : {"Reload" + std::to_string(i), "ReloadButton" + std::to_string(i)}) {
            QAction* a = Item(item);
            // The caption is a path: '&' in it is shown, not taken as an accelerator.
            a->setText(
                QStringLiteral("&%1 %2").arg(i + 1).arg(Q(r.caption).replace(QLatin1Char('&'), QStringLiteral("&&"))));
            a->setVisible(r.visible);
        }
    }
}

// ---------------------------------------------------------------------------
// Editors

void TForm1::RefreshEditors() {
    if (Requeued([this] { RefreshEditors(); })) return;
    const auto& links = Links();
    if (CurDev.Option & kOptionFuseEditor) {
        Call(links.CloseBufferEditor);
        Call(links.RefreshFuseEditor);
        Call(links.RefreshVectorEditor);
    } else {
        Call(links.CloseFuseEditor);
        Call(links.RefreshBufferEditor);
    }
}

void TForm1::AfterDeviceChange() {
    const auto& links = Links();
    if (DevType == kKindFuseMap) {
        Call(links.UpdateFuseEditor);
        if (links.SetupVectorEditor) links.SetupVectorEditor(svVectorCount.Get());
    }
    Call(links.SetEditorAreaTabs);
    Call(links.ResetEditorViewWidth);
    RefreshEditors();
}

// ---------------------------------------------------------------------------
// Commands of the window

void AttachMainWindow(QtFrontend& frontend, TForm1& form) {
    frontend.AttachMainWidgets(form.LogPane(), form.ProgressBar(), form.StatusPanel(0), form.StatusPanel(1));
    frontend.AttachStatusPanel(2, form.StatusPanel(2));
    frontend.SetMenuHandler([] {
        if (Form1) Form1->UpdateMenus();
    });
}

void TForm1::ProgramActionClick(int opCode) { StartOp(opCode); }

void TForm1::SmPgmOptionClick() {
    auto& s = Svc();
    if (!s.AlgoOption) {
        LogPrintf("-%s", NotAvailableText("Device option"));
        return;
    }
    if (s.AlgoOptionIsPanelDialog && s.AlgoOptionIsPanelDialog()) {
        s.AlgoOption();
        return;
    }
    if (Busy.exchange(1) != 0) return;  // another command holds the programmer
    bool usb = !IsParallelModel(HwModel);
    if (usb) timer1_->stop();
    CurOp = kCurOpOption;
    if (s.PreOpCheck && s.PreOpCheck() == 1) {
        if (s.DownLogic && (HwModel == 1 || !s.CurLogic || s.CurLogic() != static_cast<int>(CurDev.DownNo)))
            s.DownLogic(static_cast<int>(CurDev.DownNo));
        Call(s.InitOpState);
        s.AlgoOption();
        Call(s.HwReset);
        Call(s.UsbClose);
        Call(s.SumAfterOption);
        ShowDeviceInfo();
    } else if (!s.PreOpCheck) {
        LogPrintf("-%s", NotAvailableText("Programmer"));
    }
    CurOp = -1;
    ReleaseBusy();
    if (usb && HwConnected == 1) timer1_->start();
}

void TForm1::SmReadIDClick() {
    auto& s = Svc();
    if (CurOp != -1 || !s.AlgoReadId) return;
    if (Busy.exchange(1) != 0) return;
    if (s.PreOpCheck && s.PreOpCheck() == 1) {
        // The chip is never powered under a logic that did not load.
        if (s.DownLogic && s.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) {
            Call(s.HwReset);
            Call(s.UsbClose);
            ReleaseBusy();
            return;
        }
        Call(s.GangAdapterCfgLoad);
        Call(s.InitOpState);
        s.AlgoReadId();
        Call(s.HwReset);
        Call(s.LogIdCompare);
        Call(s.UsbClose);
    }
    ReleaseBusy();
}

void TForm1::SmExitClick() { close(); }

void TForm1::SmAboutClick() { ShowAboutYv(this); }

void TForm1::SmSelectProductClick() {
    ShowSelectProduct(this);
    AfterDeviceChange();
}

void TForm1::SmTestForm1Click() {
    if (Links().ShowTestWindow) {
        Links().ShowTestWindow(true);
    } else {
        LogPrintf("-%s", NotAvailableText("Test window"));
    }
}

void TForm1::LanguageClick(int choice) {
    if (choice < 0 || choice >= static_cast<int>(kLanguages.size())) return;
    const Language& l = kLanguages[static_cast<std::size_t>(choice)];
    SetLangId(choice);
    LoadQtTranslations();
    svLangMenu.Set(static_cast<std::uint32_t>(choice));
    Item(l.item)->setChecked(true);
    richEdit_->setFont(LangLogFont());
    SetMainMenuCaptions(*this);
}

void TForm1::ButtonCalcChecksumClick() {
    // The sums read the buffer: never while an operation or a load has it.
    if (Busy.exchange(1) != 0) return;
    std::uint32_t mask = svCrcMask.Get();
    svCrcMask.Set(0);
    ChecksumHeld = 0;
    if (CalcChecksum(BufStart, BufEnd) == 1) {
        ShowDeviceInfo();
        ShowChecksums(2);
    }
    svCrcMask.Set(mask);
    ChecksumHeld = 1;
    ReleaseBusy();
}

void TForm1::Timer1Timer() {
    auto& s = Svc();
    if (CurOp != -1 || Busy != 0 || IsParallelModel(HwModel)) return;
    if (AutoMode) {
        timer1_->stop();
        return;
    }
    if (HwConnected != 1 || !s.UsbOpen || !s.UsbClose || (s.UsbIsOpen && s.UsbIsOpen())) return;
    if (svStartButton.Get() != 0 && s.ReadStatusByte) {
        if (!s.UsbOpen()) return;
        int status = s.ReadStatusByte();
        s.UsbClose();
        if (status >= 0 && (status & kStatusStartKey) != 0) {
            Call([&] {
                if (s.BeepResult) s.BeepResult(1);
            });
            LogPrintf("-%s", MsgText(180));
            timer1_->stop();
            ProgramActionClick(10);
            return;
        }
    }
    if (svGoodLedOff.Get() != 0 && LastResult != -2) {
        if (!s.UsbOpen()) return;
        if (s.SocketEmpty && s.SocketEmpty()) {
            Call(s.HwReset);
            LastResult = -2;
        } else if (s.ResultLedUsb) {
            s.ResultLedUsb(LastResult);
        }
        s.UsbClose();
    }
}

// ---------------------------------------------------------------------------
// Window events

bool TForm1::IsOurShortcut(const QKeyEvent* key) const {
    QKeySequence seq(key->keyCombination());
    for (const auto& [name, a] : items_)
        if (!a->shortcut().isEmpty() && a->shortcut() == seq) return true;
    return false;
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Escape && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->window() == this)
                AbortReq = 1;
            break;
        }
        case QEvent::ShortcutOverride:
            // The log is read-only: its own keys (select all, ...) must not
            // swallow the window's commands.
            if (watched == richEdit_ && IsOurShortcut(static_cast<QKeyEvent*>(e))) {
                e->ignore();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
            if (watched == progressBar1_) AbortReq = 1;
            if (watched == Label("LabelDeviceName")) RunCommand("SmDeviceInfo");
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TForm1::mousePressEvent(QMouseEvent* e) {
    AbortReq = 1;
    QMainWindow::mousePressEvent(e);
}

void TForm1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (shownOnce_) return;
    shownOnce_ = true;
    if (AutoMode) {
        // A gang child works out of sight; the gang window places it.
        move(0, 0);
        move(0, -2000);
        return;
    }
    statusPanels_[2]->clear();
    richEdit_->setFont(LangLogFont());
}

void TForm1::RestoreBounds() {
    if (CfgLoaded != 1 || AutoMode) return;
    const int top = svMainTop.Get(), left = svMainLeft.Get();
    int height = svMainHeight.Get(), width = svMainWidth.Get();
    // Bounds from another screen layout, or none stored: keep them on the desktop.
    QRect desk = screen() ? screen()->availableVirtualGeometry() : QRect(0, 0, 1920, 1080);
    const bool onDesktop = top >= 0 && left >= 0 && top < desk.bottom() && left < desk.right();
    QSize min = minimumSizeHint();
    if (width >= min.width() / 2 && height >= min.height() / 2 && width <= 4 * desk.width() &&
        height <= 4 * desk.height()) {
        resize(std::min(width, desk.width()), std::min(height, desk.height()));
    }
    if (onDesktop)
        MoveWindowInside(this, QPoint(left, top));
    else
        move(0, 0);  // the frame in the desktop's corner, title bar and all
    if (svMainMaximized.Get() == 1) setWindowState(windowState() | Qt::WindowMaximized);
}

void TForm1::StoreBounds() {
    if (isMaximized()) {
        svMainMaximized.Set(1);
        return;
    }
    svMainMaximized.Set(0);
    // A minimized window keeps the bounds it had on the desktop.
    // The inside's position, as every remembered window (ui/window_bounds.h).
    QRect g = isMinimized() ? normalGeometry() : geometry();
    svMainTop.Set(g.top());
    svMainLeft.Set(g.left());
    svMainHeight.Set(g.height());
    svMainWidth.Set(g.width());
}

void TForm1::closeEvent(QCloseEvent* e) {
    // An operation or a load holds the programmer and the buffer: the window
    // stays until it has ended, on every model.
    if (Busy != 0) {
        e->ignore();
        return;
    }
    StoreBounds();
    QMainWindow::closeEvent(e);
}

void TForm1::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    LayOut();
}

// The progress bar takes 40 percent of the width, the status panels the rest
// less the 2-pixel gap; shares rather than fixed widths, so the window still
// shrinks.
void TForm1::LayOut() {
    if (AutoMode) return;
    int w = std::max(statusBar1_->parentWidget()->width(), 10);
    int bar = w * 40 / 100;
    auto* row = static_cast<QHBoxLayout*>(statusBar1_->parentWidget()->layout());
    row->setStretch(0, bar);
    row->setStretch(1, std::max(w - bar - 2, 1));
}

}  // namespace fennick
