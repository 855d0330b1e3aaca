#include "algo/parallel/eprom_erasable_usb.h"

#include <cstdint>

#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kSetupProgram = 1;
// The 28-pin part at the bottom of the socket.
constexpr int kScheme28 = 3;
constexpr int kA9Pin = 34;
// Register 4: program strobe off, on; the read mode.
constexpr int kStrobeOff = 15, kStrobeOn = 11, kReadMode = 111;
constexpr int kCeReg = 3, kCeHigh = 1, kCeLow = 0;
constexpr int kEraseLevel = 120, kRestLevel = 50;  // 0.1 V
constexpr std::uint32_t kErasePulseUs = 100000;
constexpr int kQueueRoom = 32255;

// Only a 28-pin DIP sits in the scheme; anything else is refused before any
// supply is on.
int Resolve() {
    if (HwBusEngine) {
        LogPrintf("-%s", NotAvailableText("This algorithm on the bus-engine programmers"));
        return kNotAvailable;
    }
    const PinInfoRow& p = PinInfo(CurDev.PinStyle);
    if (p.PinCount != 28 || PkgKindName(p.PkgKind) != "DIP") return RefusePinMap("the 28-pin EPROM socket");
    return 1;
}

void Setup76(int operation) {
    SchNo = kScheme28;
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = operation == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    PowerOnPar();
}

void Pulse76(std::uint32_t us) {
    if (UsbQueueLen > kQueueRoom) UsbFlush();
    HwFunc.WrReg(reg::kCtl4, kStrobeOn);
    HwFunc.DelayUs(us);
    HwFunc.WrReg(reg::kCtl4, kStrobeOff);
    HwFunc.Delay(1);
}

// No retry: the verify step of the operation checks each byte.
int PgmCell76() {
    if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
    WrAddr16Data8(OpState.CurAddr, static_cast<std::uint8_t>(OpState.pgm_d));
    Pulse76(static_cast<std::uint32_t>(pg.Tpwp));
    return 1;
}

}  // namespace

int Id76() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup76(2);
    return ReadIdSig() == 1 ? 1 : -1;
}

int Rd76(int type) {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup76(type);
    HwFunc.WrReg(reg::kCtl4, kReadMode);
    return RdLoopRom8(type);
}

int Pgm76() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power([] {
        HwFunc.VppOnOff(0, 0);
        PowerOffPar();
    });
    Setup76(kSetupProgram);
    HwFunc.WrReg(reg::kCtl4, kStrobeOff);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    return PgmLoopByte(PgmCell76);
}

// One erase pulse with 12.0 V on A9 and OE#/VPP; the blank check that the
// operation runs after it finds an erase that failed.
int Era76() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup76(kSetupProgram);
    HwFunc.WrReg(reg::kCtl4, kStrobeOff);
    HwFunc.WrReg(kCeReg, kCeHigh);
    HwFunc.VppOnOff(1, kEraseLevel);
    HwFunc.VppPin(kA9Pin, 1);
    HwFunc.WrReg(kCeReg, kCeLow);
    Pulse76(kErasePulseUs);
    HwFunc.VppPin(kA9Pin, 0);
    HwFunc.WrReg(kCeReg, kCeHigh);
    HwFunc.VppOnOff(0, kRestLevel);
    return 1;
}

void RegisterEpromErasableUsb() {
    AlgoRecord r;
    r.ReadId = Id76;
    r.Read = Rd76;
    r.Program = Pgm76;
    r.Erase = Era76;
    r.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoErasableEprom, r);
}

}  // namespace fennick
