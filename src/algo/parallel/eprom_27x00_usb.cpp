// Word-wide (16-bit) UV and OTP EPROMs in 40-, 42-, 44- and 48-pin packages
// and their adapters on the USB programmers without the bus engine, module
// 27x00Y2 (27C1024, 27C4096, 27C160, 27C322 kinds; MX27C8100 and M27V160
// have quirks of their own). The catalogue logic configuration picks the A9
// pin, the socket scheme of the register logic and the program-pulse form.
// A 512-word chunk is written and pulsed word by word, read back, and the
// words that did not take their value are pulsed again, up to pg.Retry - 1
// passes; then every programmed word gets its over-program pulse. The
// electrically erasable parts erase by 50 ms pulses at 14 V, each after a
// blank check of the whole part that failed.
#include "algo/parallel/eprom_27x00_usb.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpId = 2, kOpBlank = 0;
constexpr int kChunkWords = 512;
constexpr std::uint32_t kAddrMod = 4096;
constexpr int kEraseLevel = 140, kRestLevel = 50;  // 0.1 V
constexpr std::uint32_t kErasePulseUs = 50000;
constexpr int kErasePasses = 20;
constexpr int kPullMx27c8100 = 33;
constexpr std::uint32_t kTimingByte = 0xE402;
constexpr int kTimingValue = 40;
constexpr std::uint32_t kFlagSupplyPerPulse = 0x1000;
constexpr std::uint32_t kAdapterScheme6 = 80;
constexpr int kSchemeAdapter80 = 6;
constexpr int kEraseA9Pin40 = 35, kEraseA9PinOther = 37;

// Register 3: CE#. Register 4: 15 program set-up, 11 PGM# low, 79 and 95
// the reads. Register 5: 23 OE# left to the programming supply, 55 driven.
// Register 6: 1 makes the pin after A16 an address line (the 4 Mbit parts
// without PGM#).
constexpr int kCeHigh = 255, kCeLow = 254;
constexpr int kCtlProgram = 15, kCtlPgmLow = 11, kCtlRead = 79, kCtlReadMode = 95;
constexpr int kOeToVpp = 23, kOeDriven = 55;
constexpr int kRegVariant = 6;

enum class PulseForm { Reg4, Reg3, VppReg3, VppPinReg3 };

// The family choice by the catalogue logic configuration (DownNoOrg).
struct FamilyChoice {
    std::uint32_t downNo;
    int a9;
    int scheme;         // SchNo
    bool vppOnOffFlag;  // the programming supply switched per pulse
    bool ceOnOffFlag;   // CE# switched per pulse (else low for the whole run)
    PulseForm form;
};
constexpr FamilyChoice kFamily27x00Y2[] = {
    {15, 35, 0, false, false, PulseForm::Reg4},   {307, 37, 1, false, false, PulseForm::Reg4},
    {16, 35, 0, false, true, PulseForm::Reg3},    {308, 37, 1, false, true, PulseForm::Reg3},
    {17, 43, 2, false, true, PulseForm::Reg3},    {98, 43, 2, false, true, PulseForm::Reg3},
    {272, 44, 3, false, true, PulseForm::Reg3},   {33, 43, 6, true, true, PulseForm::VppReg3},
    {309, 9, 7, true, true, PulseForm::VppReg3},
};

struct Family {
    int a9 = 0;
    int scheme = -1;
    bool vppOnOffFlag = false;
    bool ceOnOffFlag = false;
    PulseForm form = PulseForm::Reg4;
    int variant = 0;  // register 6
    int vppPinPos = 0;
};

bool NameBegins(const char* prefix) { return CurDevName.rfind(prefix, 0) == 0; }
int PackagePins() { return PinInfo(static_cast<int>(CurDev.PinStyle)).PinCount; }

std::optional<Family> ChooseFamily() {
    const std::uint32_t downNo = CurDevEntry.DownNo;
    const auto* c = std::find_if(std::begin(kFamily27x00Y2), std::end(kFamily27x00Y2),
                                 [downNo](const FamilyChoice& f) { return f.downNo == downNo; });
    if (c == std::end(kFamily27x00Y2)) return std::nullopt;
    Family f;
    f.a9 = c->a9;
    f.scheme = c->scheme;
    f.vppOnOffFlag = c->vppOnOffFlag;
    f.ceOnOffFlag = c->ceOnOffFlag;
    f.form = c->form;
    if (CurDev.DevFlags & kFlagSupplyPerPulse) {
        f.vppOnOffFlag = true;
        f.form = PulseForm::VppPinReg3;
    }
    if (CurDev.AdtNo == kAdapterScheme6) f.scheme = kSchemeAdapter80;
    f.variant = downNo == 16 || downNo == 308 ? 1 : 0;
    f.vppPinPos = PinInfo(static_cast<int>(CurDev.PinStyle)).VppPinPos;
    return f;
}

// One entry's hold on the socket: the set-up, and the power-down however
// the entry ends. A configuration outside the table is refused before any
// supply goes on.
class Session27x00Y2 {
public:
    // op: 1 program or erase, 2 identifier, or the read type.
    int Open(int op) {
        const auto f = ChooseFamily();
        if (!f) {
            LogPrintf("-%s: logic configuration %d is not one of this family's", CurDevName.c_str(),
                      static_cast<int>(CurDevEntry.DownNo));
            return kFailure;
        }
        f_ = *f;
        OpState.Page = kChunkWords;
        SchNo = f_.scheme;
        DbgPrintf("**SchNo:%d", SchNo);
        DbgPrintf("DownNoOrg:%d", static_cast<int>(CurDevEntry.DownNo));
        DbgPrintf("VppOnOffFlag:%d CeOnOffFlag:%d blankcharxx:%x", f_.vppOnOffFlag ? 1 : 0, f_.ceOnOffFlag ? 1 : 0,
                  OpState.blankcharxx);
        DbgPrintf("A9:%d AlgoOrg:%d PinInfoData[PinStyle].VppPinPos:%d", f_.a9, static_cast<int>(CurDevEntry.Algo),
                  f_.vppPinPos);
        DbgPrintf("pg.Retry:%d Page:%d", pg.Retry, OpState.Page);
        OpState.VCCP = op == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
        power_.emplace(PowerOffPar);
        HwFunc.WrReg(kRegVariant, f_.variant);
        HwFunc.SetPull(0, NameBegins("MX27C8100") ? kPullMx27c8100 : OpState.VCCP);
        HwFunc.WrReg(reg::kScheme, SchNo);
        PowerOnPar();
        OpState.AddrMod = kAddrMod;
        UsbPokeXdata(kTimingByte, kTimingValue);
        HwFunc.WrReg(reg::kCtl4, kCtlProgram);
        return kSuccess;
    }
    const Family& F() const { return f_; }

private:
    Family f_;
    std::optional<PowerScope> power_;
};

// One program pulse of us microseconds in the family's form, on the word
// the registers hold.
// A control register low for us microseconds, 3 us before and after.
void RegisterPulse(int r, int low, int high, std::uint32_t us) {
    HwFunc.DelayUs(3);
    HwFunc.WrReg(r, low);
    HwFunc.DelayUs(us);
    HwFunc.WrReg(r, high);
    HwFunc.DelayUs(3);
}

void Pulse(const Family& f, std::uint32_t us) {
    switch (f.form) {
        case PulseForm::Reg4:
            RegisterPulse(reg::kCtl4, kCtlPgmLow, kCtlProgram, us);
            break;
        case PulseForm::Reg3:
            RegisterPulse(reg::kCtl3, kCeLow, kCeHigh, us);
            break;
        case PulseForm::VppReg3:
        case PulseForm::VppPinReg3: {
            const bool route = f.form == PulseForm::VppReg3;
            HwFunc.VppPin(f.vppPinPos, 1);
            if (route) HwFunc.WrReg(reg::kCtl5, kOeToVpp);
            HwFunc.DelayUs(3);
            HwFunc.WrReg(reg::kCtl3, kCeLow);
            HwFunc.DelayUs(us);
            HwFunc.WrReg(reg::kCtl3, kCeHigh);
            HwFunc.DelayUs(3);
            if (route) HwFunc.WrReg(reg::kCtl5, kOeDriven);
            HwFunc.VppPin(f.vppPinPos, 0);
            HwFunc.DelayUs(3);
            break;
        }
    }
}

// ---- Program ----

// The chunk read back into words; 1 or -1.
int ReadChunk(const Family& f, std::uint32_t addr, std::span<std::uint32_t> out) {
    if (f.ceOnOffFlag) HwFunc.WrReg(reg::kCtl3, kCeLow);
    SetAddr32(addr);
    HwFunc.WrReg(reg::kCtl4, kCtlRead);
    const int r = USB_RdRom(static_cast<int>(2 * kChunkWords));
    HwFunc.WrReg(reg::kCtl4, kCtlProgram);
    if (f.ceOnOffFlag) HwFunc.WrReg(reg::kCtl3, kCeHigh);
    if (r != 1) return kFailure;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = UsbRbWord(static_cast<int>(i));
    return kSuccess;
}

// One chunk at addr: blank chunks are skipped; the passes pulse every word
// still marked and not blank, then read the chunk back; a word that reads
// its value is unmarked. M27V160 parts get one pass.
int PgmChunk27x00Y2(const Family& f, std::uint32_t addr, std::span<const std::uint32_t> words) {
    const auto blank = static_cast<std::uint32_t>(OpState.blankcharxx) & 0xFFFF;
    auto isBlank = [blank](std::uint32_t w) { return (w & 0xFFFF) == blank; };
    if (std::all_of(words.begin(), words.end(), isBlank)) return kSuccess;
    const std::size_t n = words.size();
    std::vector<bool> marked(n, true);
    std::vector<std::uint32_t> read(n);
    const bool onePass = NameBegins("M27V160");
    const auto tpwp = static_cast<std::uint32_t>(pg.Tpwp);
    bool pending = true;
    int pass = 1;
    for (; pass < pg.Retry; ++pass) {
        SetAddr32(addr);
        for (std::size_t i = 0; i < n; ++i) {
            if (!marked[i] || isBlank(words[i])) continue;
            WrAddr16Data16(addr + static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(words[i]));
            Pulse(f, tpwp);
        }
        if (ReadChunk(f, addr, read) != kSuccess) return kFailure;
        pending = false;
        for (std::size_t i = 0; i < n; ++i) {
            marked[i] = (read[i] & 0xFFFF) != (words[i] & 0xFFFF);
            pending = pending || marked[i];
        }
        if (!pending || onePass) break;
    }
    if (pass > 1) DbgPrintf("Addr:%x Retry:%d", addr, pass);
    if (pending) {
        // The report names the first word that would not take its value.
        const auto i = static_cast<std::size_t>(std::find(marked.begin(), marked.end(), true) - marked.begin());
        const std::size_t at = std::min(i, n - 1);
        OpState.CurAddr = addr + static_cast<std::uint32_t>(at);
        OpState.pgm_d = words[at] & 0xFFFF;
        OpState.read_d = read[at] & 0xFFFF;
        OpState.Cur += static_cast<int>(at) * OpState.BuffInc;
        return kFailure;
    }
    if (pg.Topwp != 0) {
        const auto us = static_cast<std::uint32_t>(pg.Topwpm ? pass * pg.Topwp : pg.Topwp);
        SetAddr32(addr);
        for (std::size_t i = 0; i < n; ++i) {
            if (isBlank(words[i])) continue;
            WrAddr16Data16(addr + static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(words[i]));
            Pulse(f, us);
        }
    }
    return kSuccess;
}

// The chunk loop over ChipStart..ChipEnd.
int PgmLoopChunk16(const Family& f) {
    CellWriter w;
    w.width = 16;
    w.pageCells = kChunkWords;
    w.Page = [&f](std::uint32_t addr, std::span<const std::uint32_t> values) { return PgmChunk27x00Y2(f, addr, values); };
    return WalkProgram(DeviceRange(), w);
}

int Pgm27x00Y2() {
    Session27x00Y2 s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    const Family& f = s.F();
    HwFunc.WrReg(reg::kCtl3, kCeHigh);
    HwFunc.DelayUs(10);
    if (!f.ceOnOffFlag) HwFunc.WrReg(reg::kCtl3, kCeLow);
    if (f.vppOnOffFlag) {
        HwFunc.SetLevel(1, pg.Vpp / 10);
        HwFunc.SetLevel(2, pg.Vpp / 10);
    } else {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        HwFunc.WrReg(reg::kCtl5, kOeToVpp);
    }
    HwFunc.DelayUs(100);
    const int r = PgmLoopChunk16(f);
    HwFunc.WrReg(reg::kCtl3, kCeHigh);
    HwFunc.DelayUs(10);
    if (f.vppOnOffFlag) {
        HwFunc.SetLevel(1, 0);
        HwFunc.SetLevel(2, 0);
    } else {
        HwFunc.VppOnOff(0, kRestLevel);
    }
    HwFunc.DelayUs(10);
    return r;
}

// ---- Read ----

int Rd27x00Y2(int type) {
    Session27x00Y2 s;
    if (s.Open(type) != kSuccess) return kFailure;
    // The programming-supply pin of the 42-pin parts is also BYTE#: at VCC it
    // holds them in word mode.
    const bool supply = !s.F().vppOnOffFlag;
    if (supply) HwFunc.VppOnOff(1, OpState.VCCV);
    // One part reads in the program read-back's mode.
    const bool readBackMode = (pg.MfgId & 0xFF) == 0x20 && (pg.DevId & 0xFF) == 0xB2;
    HwFunc.WrReg(reg::kCtl4, readBackMode ? kCtlRead : kCtlReadMode);
    const int r = RdLoopRom16All(type);
    if (supply) HwFunc.VppOnOff(0, kRestLevel);
    return r;
}

// ---- ReadId ----

int Id27x00Y2() {
    Session27x00Y2 s;
    if (s.Open(kOpId) != kSuccess) return kFailure;
    return ReadIdSig() == 1 ? kSuccess : kFailure;
}

// ---- Erase ----

int Era27x00Y2() {
    Session27x00Y2 s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    const Family& f = s.F();
    const bool pins40 = PackagePins() == 40;
    HwFunc.VppOnOff(1, kEraseLevel);
    HwFunc.SetLevel(pins40 ? 1 : 2, kEraseLevel);
    HwFunc.DelayUs(50);
    if (SubAlgo == 0) HwFunc.WrReg(reg::kCtl3, kCeLow);
    const int pin = pins40 ? kEraseA9Pin40 : kEraseA9PinOther;
    int r = kFailure;
    for (int pass = 0; pass < kErasePasses; ++pass) {
        r = RdLoopRom16(kOpBlank, 0, CurDev.Size - 1);
        if (r != kFailure) break;
        HwFunc.WrReg(reg::kAddr0, 0);
        HwFunc.VppPin(pin, 1);
        Pulse(f, kErasePulseUs);
        HwFunc.VppPin(pin, 0);
    }
    HwFunc.VppOnOff(0, kRestLevel);
    return r;
}

}  // namespace

void RegisterEprom27x00Usb() {
    AlgoRecord r;
    r.Group = 0;
    r.ReadId = Id27x00Y2;
    r.Read = Rd27x00Y2;
    r.Program = Pgm27x00Y2;
    r.Erase = Era27x00Y2;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoWordEpromUsb, r);
}

}  // namespace fennick
