// The "Data Protection Mode" dialog of the page-write memories with software
// data protection: whether programming leaves the protection on, and the
// boot-block lockout commands, which the parallel-port models, the
// bus-engine models and the other USB models give. The lockout buttons show
// for the devices whose SubAlgo1 is set, and SubAlgo1 2 (a part without the
// unlock form) hides the unlock button.
#include "algo/parallel/dn_memory.h"
#include "algo/parallel/page_write_engine.h"
#include "algo/parallel/page_write_latch.h"
#include "algo/parallel/page_write_usb.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "options/with_programmer.h"

namespace fennick {
namespace {

constexpr int kDunmere = 1;
bool OnLatchBus() { return HwModel == 0 || HwModel == 3; }
constexpr int kLockLower = 2, kLockUpper = 3, kUnlock = 4;

constexpr int kFirstUsbModel = 4, kLastUsbModel = 7;
constexpr int kNoUnlockButton = 2;

bool OnUsbRegisters() { return HwModel >= kFirstUsbModel && HwModel <= kLastUsbModel; }

// The lockout commands of the models that have them; any other programmer
// reports them as not available.
int OnDunmere(const char* what, void (*routine)()) {
    if (HasBusEngine(HwModel)) return BootBlockLockoutShow();
    if (OnUsbRegisters()) return WithProgrammer(ShowBootBlockLockout) == 1 ? 1 : 0;
    if (OnLatchBus()) {
        ShowBootBlockLock_1();
        return 1;
    }
    if (HwModel != kDunmere) {
        LogPrintf("-%s", NotAvailableText(what));
        return 0;
    }
    routine();
    return 1;
}

// One handler for the three lockout buttons: the button gives the code
// (2 lower, 3 upper, 4 unlock), and the state is read again after it.
int ButtonActivateLowerClick(int type) {
    if (HasBusEngine(HwModel)) {
        const int r = BootBlockLockoutSet(type);
        BootBlockLockoutShow();
        return r;
    }
    if (OnUsbRegisters()) {
        return WithProgrammer([type] {
                   const int r = PgmBootBlockLockout(type);
                   ShowBootBlockLockout();
                   return r;
               }) == 1
                   ? 1
                   : 0;
    }
    if (OnLatchBus()) {
        const int r = ProtectBootBlock_1(type);
        ShowBootBlockLock_1();
        return r;
    }
    if (HwModel != kDunmere) {
        LogPrintf("-%s", NotAvailableText("Boot block lockout on this programmer"));
        return 0;
    }
    ActBootLockoutDn(type);
    RdBootLockoutDn();
    return 1;
}

}  // namespace

OptionFormDesc DescribeProtectOptions() {
    OptionFormDesc d;
    d.caption = "Data Protection Mode";
    d.name = "TOptProtect";
    d.okName = "BitBtnOk";
    FieldDesc protect;
    protect.name = "RadioGroup1";
    protect.label = "Protect";
    protect.store = Store::Session(&DataProtectMode);
    protect.widget = FieldWidget::Radio;
    protect.items = {"Disable", "Enable"};
    protect.values = {0, 1};
    d.fields.push_back(protect);
    // The lockout buttons belong to the parts with boot blocks (SubAlgo1 not
    // 0); those whose lockout cannot be undone (2) have no unlock.
    if (SubAlgo1 == 0) return d;
    auto button = [](const char* caption, const char* routine, const char* name) {
        ActionDesc a;
        a.caption = caption;
        a.routine = routine;
        a.name = name;
        return a;
    };
    d.actions = {button("Read Boot Block Status", "RdBootLockout", "ButtonRead"),
                 button("Activate Lower(First) Boot Block Lockout", "ActBootLockoutLower", "ButtonActivateLower"),
                 button("Activate Upper(Last) Boot Block Lockout", "ActBootLockoutUpper", "ButtonActivateUpper")};
    if (SubAlgo1 != kNoUnlockButton)
        d.actions.push_back(button("Unlock Boot Block", "ActBootLockoutUnlock", "ButtonUnlock"));
    return d;
}

void RegisterProtectOptions() {
    RegisterOptionForm("ShowOpt28xxx", DescribeProtectOptions);
    auto& r = OptActions().routines;
    r["RdBootLockout"] = [] { return OnDunmere("Boot block status on this programmer", RdBootLockoutDn); };
    r["ActBootLockoutLower"] = [] { return ButtonActivateLowerClick(kLockLower); };
    r["ActBootLockoutUpper"] = [] { return ButtonActivateLowerClick(kLockUpper); };
    r["ActBootLockoutUnlock"] = [] { return ButtonActivateLowerClick(kUnlock); };
}

}  // namespace fennick
