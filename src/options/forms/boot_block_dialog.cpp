#include "options/forms/boot_block_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "algo/parallel/jedec_boot_block.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "options/with_programmer.h"
#include "ui/lang_fonts.h"

namespace fennick {
namespace {

constexpr std::uint32_t kAlgoBootBlock8 = 40, kAlgoBootBlock16 = 41;
constexpr int kMsgProtectError = 166;

// The routine pairs of algorithm 40 by scheme, for the parallel-port
// models, the models with the bus engine and the other USB models.
struct SchemeRoutines {
    BootBlockScheme scheme;
    BootBlockRoutines lpt, engine, usb;
};
const SchemeRoutines kAlgo40[] = {
    {BootBlockScheme::BlockProtect,
     {"ShowBlockProt_40", "PgmBlockProt_40"},
     {"RdBootBlockY3_40", "PgmBootBlockY3_40"},
     {"ShowBlockLockSstY2", "ActBlockLockSstY2"}},
    {BootBlockScheme::HighVoltage,
     {"ShowBootBlockProt_40", "PgmBootBlockProt_40"},
     {"RdBootBlockY3_40", "PgmBootBlockY3_40"},
     {"ShowBootProt49FY2", "ActBootProt49FY2"}},
    {BootBlockScheme::Lockout,
     {"ShowBootBlockLock_40", "PgmBootBlockLock_40"},
     {"RdBootBlockY3_40", "PgmBootBlockY3_40"},
     {"Opt49F0x0ReadBootBlockY2", "ActBootLock49F0x0Y2"}},
    {BootBlockScheme::TwoBlocks,
     {"ShowBootBlockLock2_40", "PgmBootBlockLock2_40"},
     {"RdBootBlockY3_40", "PgmBootBlockY3_40"},
     {"Opt39L0x0ReadBootBlockY2", "ActBootLock39L0x0Y2"}},
};
const SchemeRoutines kAlgo41{BootBlockScheme::Lockout,
                             {"ShowBootBlockLock_41", "PgmBootBlockLock_41"},
                             {"RdBootBlockY3_41", "PgmBootBlockY3_41"},
                             {"ShowBootLockY2_41", "ActBootLockY2_41"}};

const BootBlockRoutines& ByModel(const SchemeRoutines& r) {
    if (IsParallelModel(HwModel)) return r.lpt;
    return HasBusEngine(HwModel) ? r.engine : r.usb;
}

// The programmer back to idle after a routine; on the USB models the port
// is opened for it when the routine has closed it again.
void ResetProgrammer() {
    if (Svc().HwReset)
        WithProgrammer([] {
            Svc().HwReset();
            return 1;
        });
}

int RunWrite(const std::string& name, int flag) {
    const std::string withFlag = name + "_" + std::to_string(flag);
    return RunOptRoutine(HasOptRoutine(withFlag) ? withFlag : name);
}

// The group that holds the maker's buttons.
int MakerGroup() {
    switch (CurMfgNo) {
        case 82:
        case 83:
        case 87:
        case 84:
        case 40:
            return 2;
        case kMfgRowSst:
            return 1;
        default:
            return 0;
    }
}

bool TwoBlockPart() { return pg.MfgId == 0xDA && (pg.DevId == 0xB5 || pg.DevId == 0xB6); }

constexpr const char* kLockoutQuestion = "This Boot Block Lockout feature\nis One-time Programmable.\nAre you sure?";
// The firmware-hub family's lockout read (logs the state) and activation.
constexpr const char* kHubLockRead = "RdBootLock49LF00x_94";
constexpr const char* kHubLockWrite = "ActBootLock49LF00x_94";
constexpr const char* kBlockQuestion = "This Block Lockout feature\nis One-time Programmable.\nAre you sure?";

}  // namespace

BootBlockRoutines ChooseBootBlockRoutines() {
    const std::uint32_t algo = IsParallelModel(HwModel) ? CurDev.Algo : CurDevEntry.Algo;
    if (algo == kAlgoBootBlock16) return ByModel(kAlgo41);
    if (algo != kAlgoBootBlock8) return {};
    const BootBlockScheme scheme = BootBlockSchemeOf(CurMfgNo, pg.MfgId, pg.DevId);
    for (const SchemeRoutines& r : kAlgo40)
        if (r.scheme == scheme) return ByModel(r);
    return {};
}

BootBlockDialog::BootBlockDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TOpt49fxx");
    setWindowTitle("Block Protection");
    setFont(LangCaptionFont(font()));
    auto* outer = new QVBoxLayout(this);
    auto button = [this](QLayout* lay, const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        lay->addWidget(b);
        return b;
    };
    static constexpr const char* kGroupNames[4] = {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4"};
    auto group = [this, outer](int i) {
        auto* g = new QGroupBox("Protection", this);
        g->setObjectName(kGroupNames[i]);
        outer->addWidget(g);
        groups_[i] = g;
        return new QVBoxLayout(g);
    };

    QVBoxLayout* g1 = group(0);
    auto* activate = button(g1, "ButtonActivate", "&Activate Boot Block Lockout");
    override_ = new QGroupBox("&Protect Override", groups_[0]);
    override_->setObjectName("RadioGroupProtectOverride");
    auto* overrideLay = new QHBoxLayout(override_);
    auto* choice = new QButtonGroup(override_);
    for (int i = 0; i < 2; ++i) {
        auto* rb = new QRadioButton(i == 0 ? "Disable" : "Enable", override_);
        choice->addButton(rb, i);
        overrideLay->addWidget(rb);
    }
    if (auto* b = choice->button(ProtectOverride == 1 ? 1 : 0)) b->setChecked(true);
    connect(choice, &QButtonGroup::idClicked, this, &BootBlockDialog::RadioGroupProtectOverrideClick);
    g1->addWidget(override_);

    QVBoxLayout* g2 = group(1);
    auto* bottom = button(g2, "ButtonActvateBottom", "Activate &Bottom Block");
    auto* top = button(g2, "ButtonActivateTop", " Activate &Top Block");
    QVBoxLayout* g3 = group(2);
    auto* enable = button(g3, "ButtonEnableBootBlockLockout", "&Enable Boot Block Lockout");
    auto* disable = button(g3, "ButtonDisableBootBlockLockout", "&Disable Boot Block Lockout");
    QVBoxLayout* g4 = group(3);
    auto* bottom2 = button(g4, "Button1", "&Bottom Boot Block Lockout");
    auto* top2 = button(g4, "Button2", "  &Top   Boot Block Lockout");
    auto* close = button(outer, "BitBtn1", "&Close");

    // Each handler serves both buttons of its kind.
    for (QPushButton* b : {activate, enable})
        connect(b, &QPushButton::clicked, this, &BootBlockDialog::ButtonActivateClick);
    for (QPushButton* b : {bottom, bottom2})
        connect(b, &QPushButton::clicked, this, &BootBlockDialog::ButtonActvateBottomClick);
    for (QPushButton* b : {top, top2})
        connect(b, &QPushButton::clicked, this, &BootBlockDialog::ButtonActivateTopClick);
    connect(disable, &QPushButton::clicked, this, &BootBlockDialog::ButtonDisableBootBlockLockoutClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    for (QGroupBox* g : groups_) g->hide();
    groups_[MakerGroup()]->show();
    if (TwoBlockPart()) groups_[3]->show();
    override_->setVisible(SubAlgo1 != 0);

    routines_ = ChooseBootBlockRoutines();
    if (routines_.BootBlockRdFunc.empty())
        LogLine(NotAvailableText("Block protection of this device"));
    else
        RunOptRoutine(routines_.BootBlockRdFunc);
    ResetProgrammer();
}

QPushButton* BootBlockDialog::Button(const char* name) const { return findChild<QPushButton*>(name); }

void BootBlockDialog::RadioGroupProtectOverrideClick(int index) { ProtectOverride = index; }

// The lockout; the focus goes back to the dialog after it.
void BootBlockDialog::ButtonActivateClick() {
    Act(kLockoutQuestion, 0, "Boot block lockout enabled.");
    activateWindow();
}

void BootBlockDialog::ButtonActvateBottomClick() { Act(kBlockQuestion, 0, "Bottom block protected."); }

void BootBlockDialog::ButtonActivateTopClick() { Act(kBlockQuestion, 1, "Top block protected."); }

void BootBlockDialog::ButtonDisableBootBlockLockoutClick() { Act(nullptr, 1, "Boot block lockout disabled."); }

void BootBlockDialog::Act(const char* question, int flag, const char* done) {
    if (question && !Ui().AskYesNo(question, "Warning")) return;
    if (routines_.BootBlockActFunc.empty()) {
        LogLine(NotAvailableText("Block protection of this device"));
        return;
    }
    const int r = RunWrite(routines_.BootBlockActFunc, flag);
    // A lockout that did not go through says so; the state read after it is
    // the chip's own word.
    LogLine(r == kSuccess ? done : MsgText(kMsgProtectError));
    RunOptRoutine(routines_.BootBlockRdFunc);
    ResetProgrammer();
    if (Svc().BeepResult) Svc().BeepResult(r);
}

HubLockoutDialog::HubLockoutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TOpt49LF00x_");  // TOpt49LF00x, the option dialog of algorithm 94
    setWindowTitle("Lockout Option");
    setFont(LangCaptionFont(font()));
    auto* outer = new QVBoxLayout(this);
    auto* activate = new QPushButton("&Activate Boot Block Lockout", this);
    activate->setObjectName("ButtonActivate");
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("BitBtnClose");
    outer->addWidget(activate);
    outer->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(activate, &QPushButton::clicked, this, &HubLockoutDialog::ButtonActivateClick);
    RunOptRoutine(kHubLockRead);
    ResetProgrammer();
}

QPushButton* HubLockoutDialog::Button(const char* name) const { return findChild<QPushButton*>(name); }

void HubLockoutDialog::ButtonActivateClick() {
    if (!Ui().AskYesNo(kLockoutQuestion, "Warning")) return;
    const int r = RunOptRoutine(kHubLockWrite);
    LogLine(r == kSuccess ? "Now Boot Block Lockout activated." : MsgText(kMsgProtectError));
    ResetProgrammer();
    if (Svc().BeepResult) Svc().BeepResult(r);
    accept();
}

// The lockout routines under the names the dialog's readers know them by;
// each runs the family routine that serves that maker's scheme (on the bus
// engine one routine serves every scheme). Flag forms carry "_0" / "_1".
void RegisterBootBlockRoutineNames() {
    struct Alias {
        const char *name, *target;
        bool flagged;
    };
    static const Alias kAliases[] = {
        {"ShowBlockLockSst", "ShowBlockProt_40", false},
        {"ActBlockLockSst", "PgmBlockProt_40", true},
        {"ShowBootProt49F", "ShowBootBlockProt_40", false},
        {"ActBootProt49F", "PgmBootBlockProt_40", true},
        {"Opt49F0x0ReadBootBlock", "ShowBootBlockLock_40", false},
        {"ActBootLock49F0x0", "PgmBootBlockLock_40", true},
        {"Opt39L0x0ReadBootBlock", "ShowBootBlockLock2_40", false},
        {"ActBootLock39L0x0", "PgmBootBlockLock2_40", true},
        {"ShowBootLock_41", "ShowBootBlockLock_41", false},
        {"ActBootLock_41", "PgmBootBlockLock_41", true},
        {"ShowBlockLockSstY3", "RdBootBlockY3_40", false},
        {"ActBlockLockSstY3", "PgmBootBlockY3_40", true},
        {"ShowBootProt49FY3", "RdBootBlockY3_40", false},
        {"ActBootProt49FY3", "PgmBootBlockY3_40", true},
        {"Opt49F0x0ReadBootBlockY3", "RdBootBlockY3_40", false},
        {"ActBootLock49F0x0Y3", "PgmBootBlockY3_40", true},
        {"Opt39L0x0ReadBootBlockY3", "RdBootBlockY3_40", false},
        {"ActBootLock39L0x0Y3", "PgmBootBlockY3_40", true},
        {"ShowBootLockY3_41", "RdBootBlockY3_41", false},
        {"ActBootLockY3_41", "PgmBootBlockY3_41", false},
    };
    auto& routines = OptActions().routines;
    for (const Alias& a : kAliases) {
        if (!a.flagged) {
            routines.try_emplace(a.name, [t = std::string(a.target)] { return RunOptRoutine(t); });
            continue;
        }
        for (const char* flag : {"_0", "_1"})
            routines.try_emplace(std::string(a.name) + flag,
                                 [t = std::string(a.target) + flag] { return RunOptRoutine(t); });
    }
}

void RegisterBootBlockDialog() {
    RegisterBootBlockRoutineNames();
    RegisterOptionDialog("ShowOpt49F010",
                         [] { return std::make_unique<BootBlockDialog>(QApplication::activeWindow()); });
    RegisterOptionDialog("ShowOpt49LF00x",
                         [] { return std::make_unique<HubLockoutDialog>(QApplication::activeWindow()); });
}

}  // namespace fennick
