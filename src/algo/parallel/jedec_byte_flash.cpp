#include "algo/parallel/jedec_byte_flash.h"

#include <algorithm>
#include <optional>
#include <string>

#include "algo/parallel/jedec_byte_protect.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/result.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kAlgo27 = 27;
constexpr int kMfgMacronix = 30, kMfgEon = 80;
constexpr std::uint32_t kDownNoAlt48 = 313;
constexpr std::uint32_t kAdapterAlt40 = 232;

// Register 4: the read modes (Macronix parts read in their own), the program
// mode of the SST parts.
constexpr int kReadMode = 111, kReadModeMacronix = 127, kProgramModeSst = 63;
constexpr int kCeReg = 3, kCeHigh = 255;
constexpr int kWaveformSetup = 0xE403, kWaveformPoll = 0xE425;
constexpr int kSetupWidth = 5, kPollWidth = 50;
constexpr int kPollD7 = 128;
constexpr std::uint32_t kProgramPollUs = 200;
constexpr int kProtectLevel = 120, kProtectLevelLow = 100;  // 0.1 V
constexpr int kPollModeTimed = 6;

struct Flags {
    bool bypass, type1, acc, altScheme;
};

Flags FlagsOf() {
    const std::uint32_t f = CurDev.DevFlags;
    if (CurDevEntry.Algo == kAlgo27) return {(f & 0x100) != 0, false, false, false};
    return {(f & 0x200) != 0, (f & 0x400) != 0, (f & 0x1000) != 0, (f & 0x100) != 0};
}

// Pins for the high-voltage protection methods and the logic's socket scheme.
struct Socket72 {
    int ce, oe, a9, we, reset, scheme;
};

std::optional<Socket72> SocketOf(int pinCount, const Flags& fl) {
    switch (pinCount) {
        case 32:
            return Socket72{30, 32, 34, 39, 9, fl.altScheme ? 5 : 3};
        case 40:
            if (CurDevEntry.Algo != kAlgo27) return Socket72{26, 28, 11, 13, 14, 4};
            if (CurDev.AdtNo == kAdapterAlt40) return Socket72{6, 24, 35, 43, 5, 6};
            return Socket72{13, 41, 19, 42, 16, 0};
        case 44:
            return Socket72{45, 31, 7, 32, 4, 1};
        case 48:
            if (CurDevEntry.DownNo == kDownNoAlt48) return Socket72{11, 43, 17, 44, 14, 7};
            return Socket72{28, 30, 9, 11, 12, 2};
        default:
            return std::nullopt;
    }
}

bool NameBegins(const char* prefix) { return CurDevName.rfind(prefix, 0) == 0; }

Flags fl72{};
Socket72 pins72{};

// The part's socket (1), or a refusal before anything is powered: a package
// without pins gets nothing of the previous device (-1). The bus-engine
// models would take these registers as another logic's: the record is not
// theirs (not available).
int Resolve() {
    if (HwBusEngine) {
        LogPrintf("-%s", NotAvailableText("This algorithm on the bus-engine programmers"));
        return kNotAvailable;
    }
    fl72 = FlagsOf();
    const auto s = SocketOf(PinInfo(CurDev.PinStyle).PinCount, fl72);
    if (!s) {
        LogPrintf("-%s: no socket scheme for a %d-pin package", CurDevName.c_str(), PinInfo(CurDev.PinStyle).PinCount);
        return -1;
    }
    pins72 = *s;
    return 1;
}

void PinDriverLevel() {
    const int vccp = OpState.VCCP;
    if (HwModel == 6 && (NameBegins("Am29F016B") || NameBegins("Am29F016D"))) {
        HwFunc.SetPull(0, 30);
    } else if (NameBegins("Am29F040B")) {
        HwFunc.SetPull(1, 33);
    } else if (HwModel == 5) {
        HwFunc.SetPull(0, vccp);
    } else if (HwModel == 7) {
        HwFunc.SetPull(NameBegins("A29040C") ? 0 : 1, vccp);
    } else {
        HwFunc.SetPull(1, vccp);
    }
}

// Resolve() has run.
void Setup72(int operation) {
    SchNo = pins72.scheme;
    HwFunc.WrReg(reg::kScheme, SchNo);
    DbgPrintf("UnlockBypess:%x", fl72.bypass ? 1 : 0);
    DbgPrintf("Type1:%x", fl72.type1 ? 1 : 0);
    DbgPrintf("ACC:%x", fl72.acc ? 1 : 0);
    DbgPrintf("SchNo:%d", SchNo);
    DbgPrintf("SubAlgo:%d", SubAlgo);
    DbgPrintf("SubAlgo1:%d", SubAlgo1);
    OpState.VCCP = operation == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    PinDriverLevel();
    PowerOnPar();
    UsbPokeXdata(kWaveformSetup, kSetupWidth);
    UsbPokeXdata(kWaveformPoll, kPollWidth);
}

void Unlock(std::uint32_t a1, std::uint32_t a2, std::uint8_t command) {
    WrAddr16Data8(a1, 0xAA);
    WrAddr16Data8(a2, 0x55);
    WrAddr16Data8(a1, command);
}

int Id72() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup72(kOpRead);
    return ReadIdJedec() == 1 ? 1 : -1;
}

int Rd72(int type) {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup72(type);
    HwFunc.WrReg(reg::kCtl4, CurMfgNo == kMfgMacronix ? kReadModeMacronix : kReadMode);
    return RdLoopRom8(type);
}

int PgmCell72() {
    if (OpState.pgm_d == 0xFF) return 1;
    if (fl72.bypass)
        HwFunc.WrReg(reg::kDataLo, 0xA0);  // a write cycle at whatever address the registers hold
    else
        Unlock(0x5555, 0x2AAA, 0xA0);
    WrAddr16Data8(OpState.CurAddr, static_cast<std::uint8_t>(OpState.pgm_d));
    if (CurDev.PollMode == kPollModeTimed) {
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    } else {
        if (NameBegins("MX29LV040")) HwFunc.Delay(7);
        PulseWrData(kPollD7, kProgramPollUs);
    }
    return 1;
}

int Pgm72() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup72(kOpProgram);
    if (fl72.acc) VppOnOff(1);
    if (pg.MfgId == 0xBF && pg.DevId == 0xD8) HwFunc.WrReg(reg::kCtl4, kProgramModeSst);
    if (fl72.bypass) Unlock(0x555, 0x2AA, 0x20);
    int r = PgmLoopByte(PgmCell72);
    // The polling latch of the last stretch, which the loop's periodic checks miss.
    if (r == 1) r = FinalPollingCheck(ChipEnd);
    if (fl72.acc) VppOnOff(0);
    return r;
}

int EraChip72() {
    if (const int r = Resolve(); r != 1) return r;
    // 1.5 s of polls per 64 KB, and at least that much for a smaller part.
    int polls = std::max<int>(1, static_cast<int>(CurDev.Size >> 16)) * 15;
    if (pg.Vpp == 0) polls *= 2;
    PowerScope power(PowerOffPar);
    Setup72(kOpProgram);
    const bool acc = fl72.acc && pg.MfgId != 0xC2;
    if (acc) VppOnOff(1);
    Unlock(0x5555, 0x2AAA, 0x80);
    Unlock(0x5555, 0x2AAA, 0x10);
    int r = 1;
    if (NameBegins("MX29LV040")) {
        for (int step = 1; step <= 100 && r == 1; ++step) {
            HwFunc.DelayMs(60);
            ShowProgress(step);
            if (UsbFlush() != 1) r = -1;
        }
    } else {
        OpState.pgm_d = 0x80;
        r = PulseUntilPoll(kPollD7, polls, true);
    }
    if (acc) VppOnOff(0);
    return r;
}

ProtectTarget Target(const SectorTables& tables) {
    ProtectTarget t;
    t.groups.assign(tables.groups.begin(), tables.groups.end() - 1);
    t.marks = SectorProtByte.Get();
    t.resetPin = pins72.reset;
    t.a9Pin = pins72.a9;
    t.oePin = pins72.oe;
    t.cePin = pins72.ce;
    t.wePin = pins72.we;
    return t;
}

int SecStatus72() {
    if (const int r = Resolve(); r != 1) return r;
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return -1;
    const ProtectTarget t = Target(tables);
    if (t.groups.size() > t.marks.size()) return -1;
    PowerScope power(PowerOffPar);
    Setup72(kOpRead);
    Unlock(0x555, 0x2AA, 0x90);
    HwFunc.WrReg(reg::kCtl4, kReadMode);
    for (std::size_t i = 0; i < t.groups.size(); ++i) {
        SetAddr32(t.groups[i]);
        if (USB_RdRom(512) != 1) return -1;
        const int v = UsbRbWord(2) & 0xFF;
        if ((v & 0xFE) == 0xFE) {
            LogPrintf("Wrong Protection data");
            WrAddr32Data8(0, 0xF0);
            return -1;
        }
        t.marks[i] = v == 1 ? 1 : 0;
    }
    WrAddr32Data8(0, 0xF0);
    return 1;
}

int SecProt72() {
    const ByteFlashMethod* m = ByteFlashProtectMethod(static_cast<int>(CurDevEntry.Algo), SubAlgo1);
    // A sub-algorithm without a method touches nothing.
    if (!m) {
        LogPrintf("-%s: no protection method %d", CurDevName.c_str(), SubAlgo1);
        return 0;
    }
    if (const int r = Resolve(); r != 1) return r;
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return -1;
    const ProtectTarget t = Target(tables);
    int level = kProtectLevel;
    if (CurDevEntry.Algo == kAlgoJedecByteFlash && ((SubAlgo1 == 2 && CurMfgNo != kMfgEon) || SubAlgo1 == 7))
        level = kProtectLevelLow;
    PowerScope power([] {
        HwFunc.WrReg(kCeReg, kCeHigh);
        HwFunc.SetLevel(1, 0);
        HwFunc.SetLevel(2, 0);
        PowerOffPar();
    });
    Setup72(kOpProgram);
    HwFunc.SetLevel(1, level);
    HwFunc.SetLevel(2, level);
    HwFunc.WrReg(kCeReg, kCeHigh);
    UsbRegisterJedecBus bus;
    int r = RunProtectSequence(bus, t, m->method);
    if (UsbFlush() != 1) r = -1;
    return r;
}

int Option72() { return ShowDevOptionOf(kAlgoJedecByteFlash); }

}  // namespace

std::vector<std::pair<const char*, std::function<int()>>> JedecByteFlashOptionRoutines() {
    return {{"RdSecProtY2_72", SecStatus72}, {"PgmSecProtY2_72", SecProt72}};
}

void RegisterJedecByteFlash() {
    AlgoRecord r;
    r.ReadId = Id72;
    r.Read = Rd72;
    r.Program = Pgm72;
    r.Erase = EraChip72;
    r.Option = Option72;
    r.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoJedecByteFlash, r);
}

}  // namespace fennick
