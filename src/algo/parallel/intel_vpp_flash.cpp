#include "algo/parallel/intel_vpp_flash.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_engine.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/bus/parallel_engine.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

// ---- Pins ----

struct Line {
    ParCtrl ctrl;
    int pin;
};
struct VppMap {
    int pins;
    std::initializer_list<int> addr;
    std::array<std::uint8_t, 8> data;
    std::initializer_list<Line> ctrl;
    int reset;  // RESET#: on 32 pins only with SubAlgo1 other than 0
};
const VppMap kMaps[] = {
    {32,
     {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38},
     {21, 22, 23, 25, 26, 27, 28, 29},
     {{kCtrlCe, 30}, {kCtrlOe, 32}, {kCtrlWe, 39}, {kCtrlVpp, 9}, {kCtrlVcc, 40}, {kCtrlGnd, 24}},
     38},
    {40,
     {7, 43, 42, 41, 40, 39, 38, 37, 33, 32, 21, 31, 30, 29, 28, 27, 26, 23},
     {11, 12, 13, 14, 17, 18, 19, 20},
     {{kCtrlCe, 8}, {kCtrlOe, 10}, {kCtrlWe, 34}, {kCtrlVpp, 36}, {kCtrlVcc, 16}, {kCtrlGnd, 22}, {kCtrlSpare1, 25}},
     35},
};

// ---- Family values ----

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kReadBlockBytes = 0x4000;
constexpr int kBlockTries = 3000, kChipTries = 3000;
constexpr int kRestLevel = 50;  // RESET# at 5.0 V for reading

// By sub-algorithm: the program routine, the polling mode and the erase.
enum class Pgm { Engine, Command };
enum class Era { EnginePasses, Blocks, Chip };
struct Variant {
    int subAlgo;
    Pgm program;
    int pollingMode;
    Era erase;
    int passes;       // engine erase passes
    bool preProgram;  // everything to 00h before the engine erase
    std::array<std::uint32_t, 4> blocks;
};
constexpr Variant kVariants[] = {
    {0, Pgm::Engine, bmPolD7_H, Era::EnginePasses, 20, true, {}},
    {4, Pgm::Engine, bmPolD7_H, Era::EnginePasses, 3, false, {}},
    {1, Pgm::Command, bmPolD7_H, Era::Blocks, 0, false, {0, 0x2000, 0x3000, 0x4000}},
    {2, Pgm::Command, bmPolD7_H, Era::Blocks, 0, false, {0, 0x1C000, 0x1D000, 0x1E000}},
    {3, Pgm::Command, bmPolToggle, Era::Chip, 0, false, {}},
};

struct Family {
    const Variant* v = nullptr;
    bool zeroProgram = false;
};
Family fam;

void PowerDown() { IntelEnginePowerDown(); }

int SetUp(int op) {
    DbgPrintf("----------------> 28F0x0Y3");
    ClearParPinMap();
    const auto m = IntelVppFlashPinMap(PinInfo(CurDev.PinStyle).PinCount, SubAlgo1);
    if (!m) {
        // The "`Wrong pin info" of the 44-pin packages and the others alike:
        // nothing is switched on without the pins.
        DbgPrintf(PinInfo(CurDev.PinStyle).PinCount == 44 ? "`Wrong pin info" : "Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName);
        return -1;
    }
    fam.v = nullptr;
    for (const Variant& v : kVariants)
        if (v.subAlgo == SubAlgo) fam.v = &v;
    if (!fam.v) {
        DbgPrintf("Wrong setting");
        LogPrintf("%s: no program routine for sub-algorithm %d", CurDevName, SubAlgo);
        return -1;
    }
    ParPinMap = *m;
    if (IntelLoadMap() != 1) return -1;
    fam.zeroProgram = false;
    HwFunc.WrReg(kParRegBusSpeed, 7);
    DbgPrintf("lcBusSpeed:%d", 7);
    SetPollingMode(fam.v->pollingMode);
    SetParPollTime(static_cast<std::uint32_t>(CurDev.PollMode == 1 ? pg.Tpwp : pg.Tpwp + 300));
    DbgPrintf("pg.Tpwp:%d", pg.Tpwp);
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    IntelSetCtrl(kCtrlReset, kParFuncLow);
    const int vcc = op == kOpProgram ? pg.Vccp / 10 : IntelReadVcc();
    OpState.VCCP = vcc;
    HwFunc.SetPull(0, vcc);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(10);
    IntelSetCtrl(kCtrlReset, kParFuncHigh);
    IntelSetCtrl(kCtrlVpp, kParFuncHigh);
    IntelSetCtrl(kCtrlCe, kParFuncLow);
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    return 1;
}

// SubAlgo1 1: the supply on RESET# for as long as the object lives.
class ResetSupply {
public:
    explicit ResetSupply(int level) : level_(level) {
        if (SubAlgo1 != 1) return;
        on_ = true;
        VppPinSwitch(IntelCtrlPin(kCtrlReset), 1, level_);
    }
    ~ResetSupply() {
        if (on_) VppPinSwitch(IntelCtrlPin(kCtrlReset), 0, kRestLevel);
    }
    ResetSupply(const ResetSupply&) = delete;
    ResetSupply& operator=(const ResetSupply&) = delete;

private:
    int level_;
    bool on_ = false;
};

// The engine's error latch, asked at every address whose low byte is 0: a
// byte of the 256 before it did not program. They are read back to name the
// one that failed.
int PolledAt256() {
    const std::uint32_t a = OpState.CurAddr;
    if ((a & 0xFF) != 0 || a == ChipStart || USB_PollingErrCheck() == 1) return 1;
    const std::uint32_t from = std::max(a - 0x100, ChipStart);
    const auto n = static_cast<int>(a - from);
    SetAddr32(from);
    ReserveCmpBuf(static_cast<std::size_t>(n));
    if (RdParBlock(n, CmpBuf) == 1) {
        const int step = std::max(OpState.BuffInc, 1);
        for (int i = 0; i < n; ++i) {
            const int at = OpState.Cur - (n - i) * step;
            const std::uint8_t want = fam.zeroProgram ? 0x00 : at >= 0 ? Buffer8[at] : 0xFF;
            if (CmpBuf[static_cast<std::size_t>(i)] != want) {
                OpState.CurAddr = from + static_cast<std::uint32_t>(i);
                OpState.Cur = at;
                break;
            }
        }
    }
    SetAddr32(a);
    return -1;
}

// The engine programs the byte at the address registers (00h while the
// zero-program flag is set) and moves them on by one.
int EngineByte() {
    const int value = fam.zeroProgram ? 0x00 : static_cast<int>(OpState.pgm_d & 0xFF);
    if (PolledAt256() != 1) return -1;
    HwFunc.WrReg(kParRegBytePgm, value);
    return 1;
}

// 40h where the address registers stand (the previous byte's address, which
// the part does not look at), then the byte at its own address.
int CommandByte() {
    if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
    HwFunc.WrReg(kParRegDataLow, kIntelProgram);
    WrAddr16Data8(OpState.CurAddr, static_cast<std::uint8_t>(OpState.pgm_d));
    HwFunc.WrReg(kParRegOverPgm, 0);
    return 1;
}

int ProgramRange() { return PgmLoopByte(fam.v->program == Pgm::Engine ? EngineByte : CommandByte); }

// ---- Entries ----

int ReadId() {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    IntelVppScope vpp;
    vpp.On();
    ResetSupply reset(kRestLevel);
    WrAddr16Data8(0, kIntelReadId);
    SetAddr32(0);
    if (RdParBlock(2) != 1) return -1;
    IdRd = UsbRbWord(0) & 0xFF;
    WrAddr16Data8(0, kIntelReadId);
    SetAddr32(1);
    if (RdParBlock(2) != 1) return -1;
    IdRd2 = UsbRbWord(0) & 0xFF;
    DbgPrintf("MfgIdRd:0x%04x DevIdRd:0x%04X", IdRd, IdRd2);
    return 1;
}

int Read(int type) {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    OpState.Page = kReadBlockBytes;
    ResetSupply reset(kRestLevel);
    ReserveCmpBuf(kReadBlockBytes);
    return RdLoopChunk8(
        [] {
            SetAddr32(OpState.CurAddr);
            return RdParBlock(CurPageCells(), CmpBuf);
        },
        type);
}

int Program() {
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    IntelVppScope vpp;
    vpp.On();
    ResetSupply reset(pg.Vpp / 10);
    HwFunc.Delay(100);
    return ProgramRange();
}

int EnginePasses() {
    if (fam.v->preProgram) {
        fam.zeroProgram = true;
        const int r = ProgramRange();
        fam.zeroProgram = false;
        if (r != 1) return -1;
    }
    const std::uint32_t last = CurDev.Size - 1;
    for (int shift = 0; shift < 24; shift += 8)
        HwFunc.WrReg(kParRegEraseLast, static_cast<int>((last >> shift) & 0xFF));
    SetAddr32(0);
    for (int pass = 0; pass < fam.v->passes; ++pass) {
        HwFunc.WrReg(kParRegErasePass, 0);
        if (const int e = CheckEvent(0); e != 1) return e;
        if (USB_PollingErrCheck() == 1) return 1;
    }
    return -1;
}

int BlockErase() {
    for (std::uint32_t b : fam.v->blocks) {
        if (const int e = CheckEvent(b); e != 1) return e;
        SetAddr32(b);
        HwFunc.WrReg(kParRegDataLow, kIntelEraseSetup);
        HwFunc.WrReg(kParRegDataLow, kIntelConfirm);
        bool ready = false;
        for (int i = 0; i < kBlockTries && !ready; ++i) {
            HwFunc.WrReg(kParRegDataLow, kIntelReadStatus);
            if (RdParBlock(2) != 1) return -1;
            ready = (UsbRbWord(0) & kIntelReady) != 0;
        }
        if (!ready) return -1;
        if (IntelEraseFailed(UsbRbWord(0))) {
            DbgPrintf("Erase error Addr:%X Status:%02X", b, UsbRbWord(0));
            return -1;
        }
    }
    return 1;
}

int ChipErase() {
    HwFunc.WrReg(kParRegDataLow, kIntelChipEraseSetup);
    HwFunc.WrReg(kParRegDataLow, kIntelChipEraseSetup);
    for (int i = 0; i < kChipTries; ++i) {
        if (RdParBlock(1) != 1) return -1;
        if (UsbRbWord(0) & 0x80) return 1;
    }
    return -1;
}

int Erase() {
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    IntelVppScope vpp;
    vpp.On();
    ResetSupply reset(pg.Vpp / 10);
    HwFunc.Delay(100);
    switch (fam.v->erase) {
        case Era::EnginePasses:
            return EnginePasses();
        case Era::Blocks:
            return BlockErase();
        case Era::Chip:
            return ChipErase();
    }
    return -1;
}

}  // namespace

std::optional<ParPinMapData> IntelVppFlashPinMap(int pinCount, int subAlgo1) {
    for (const VppMap& v : kMaps) {
        if (v.pins != pinCount) continue;
        ParPinMapData m;
        m.Addr.fill(kParNoLine);
        m.Data.fill(kParNoLine);
        m.Ctrl.fill(kParNoCtrl);
        std::size_t i = 0;
        for (int p : v.addr) m.Addr[i++] = static_cast<std::uint8_t>(p);
        std::copy(v.data.begin(), v.data.end(), m.Data.begin());
        for (const Line& l : v.ctrl) m.C(l.ctrl) = static_cast<std::uint8_t>(l.pin);
        if (pinCount != 32 || subAlgo1 != 0) m.C(kCtrlReset) = static_cast<std::uint8_t>(v.reset);
        // On 32 pins RESET# takes the pin of A17.
        if (pinCount == 32 && subAlgo1 != 0) m.Addr[17] = kParNoLine;
        return m;
    }
    return std::nullopt;
}

void RegisterIntelVppFlash() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoIntelVppFlash, r);
}

}  // namespace fennick
