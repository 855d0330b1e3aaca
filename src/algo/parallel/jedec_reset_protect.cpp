#include "algo/parallel/jedec_reset_protect.h"

#include <string>

#include "algo/parallel/jedec_byte_protect.h"
#include "algo/parallel/jedec_protect.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kMfgSamsung = 46;
// The part with ids DDDAh/227Eh wants a pulse of the supply-control register first.
constexpr int kSupplyCtlLow = 54, kSupplyCtlHigh = 55;

bool NameBegins(const char* prefix) { return CurDevName.rfind(prefix, 0) == 0; }

// The groups, the marks and the bank parts' quirks; false when the device has no layout.
bool Target(ProtectTarget& t) {
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return false;
    t.groups.assign(tables.groups.begin(), tables.groups.end() - 1);
    t.marks = SectorProtByte.Get();
    const bool k8q = NameBegins("K8Q2815UQB");
    t.addressGroupFirst = k8q;
    // The K8P1615/3215/6415 and K8Q2815 verify at group | 42h like any other
    // maker's part; the other Samsung parts at A1, then A0-A7 forced to 42h.
    t.shortUnprotectVerify = CurMfgNo == kMfgSamsung && !k8q && !NameBegins("K8P1615UQB") &&
                             !NameBegins("K8P3215UQB") && !NameBegins("K8P6415UQB");
    return true;
}

}  // namespace

int GroupStatus29(int bank) {
    ProtectTarget t;
    if (!Target(t)) return -1;
    UsbRegisterJedecBus bus;
    return SectorStatus29ROM(bus, t, bank == 1 ? 1 : 0);
}

int SectorProtect29(int pin, int which) {
    ProtectTarget t;
    if (!Target(t)) return -1;
    if (pg.MfgId == 0xDDDA && pg.DevId == 0x227E) {
        HwFunc.WrReg(reg::kCtl5, kSupplyCtlLow);
        HwFunc.Delay(100);
        HwFunc.WrReg(reg::kCtl5, kSupplyCtlHigh);
        HwFunc.Delay(100);
    }
    UsbRegisterJedecBus bus;
    return SectorProtect29ROM(bus, t, pin, which == 1 ? 1 : 0);
}

int SectorUnProtect29ROM(int pin) {
    ProtectTarget t;
    if (!Target(t)) return -1;
    UsbRegisterJedecBus bus;
    return SectorUnProtect29ROM(bus, t, pin);
}

}  // namespace fennick
