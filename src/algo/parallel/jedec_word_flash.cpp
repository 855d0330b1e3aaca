#include "algo/parallel/jedec_word_flash.h"

#include <algorithm>
#include <string>

#include "algo/parallel/jedec_byte_protect.h"
#include "algo/parallel/jedec_commands.h"
#include "algo/parallel/jedec_ppb_usb.h"
#include "algo/parallel/jedec_protect.h"
#include "algo/parallel/jedec_reset_protect.h"
#include "buffer/device_buffer.h"
#include "catalogue/adapters.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kAlgoJedecWord = 46;
constexpr int kOpProgram = 1, kOpRead = 2;

constexpr std::uint32_t kFlagUnlockBypass = 0x0100, kFlagSectorErase = 0x1000, kFlagAcc = 0x2000,
                        kFlagNoAccErase = 0x8000;

// Makers (rows of the maker table).
constexpr int kMfgHynix = 21, kMfgMacronix = 30, kMfgSt = 49, kMfgSst = 56, kMfgToshiba = 59;
constexpr int kMfgPullLow1 = 99, kMfgPullLow2 = 101;

// Register 4: read modes (slow parts, the S29JL032 outside model 4), the program mode.
constexpr int kReadModeLowVcc = 127, kReadMode = 111, kReadModeJl032 = 101, kProgramMode = 63;
constexpr int kWaveformRead = 0xE402, kWaveformPoll = 0xE425;
constexpr int kPollD7 = 128;
constexpr int kPollModeTimed = 2;

// Direct control registers of the protection methods.
constexpr int kCeReg = 3, kCeLow = 254, kCeHigh = 255;
constexpr int kPulseReg = 4, kPulseOn = 11, kPulseOff = 47;
constexpr int kVhhSlow = 100;  // 0.1 V: the slow methods' own level
constexpr int kProtectTries = 25;
constexpr std::uint32_t kA1 = 0x02, kA6A1 = 0x42, kA12A15 = 0x9000;

// What the set-up decodes from the device row: the two-die MSP55LV256 (every
// command on both bytes), and the flags of DevFlags: sector-by-sector erase
// (also the bank mode of the status read), unlock bypass, the programming
// supply during program, and erase without that supply.
struct Family46 {
    bool Msp256 = false, SectorEra46 = false, UnlockBypass46 = false, ACC46 = false, NoAccEra46 = false;
    int vhh = 0;
    Socket46 socket{};
};
Family46 fam;
// The reset pin of the protection methods (0: the adapter defines none).
const int& RstPin46 = fam.socket.reset;

bool NameBegins(const char* prefix) { return CurDevName.rfind(prefix, 0) == 0; }

void TakeFamily() {
    const std::uint32_t f = CurDev.DevFlags;
    fam.Msp256 = CurDevName == "MSP55LV256";
    fam.vhh = pg.Vpp != 0 ? pg.Vpp / 10 : pg.Vccp >= 290 ? 120 : 100;
    fam.SectorEra46 = f & kFlagSectorErase;
    fam.UnlockBypass46 = f & kFlagUnlockBypass;
    fam.ACC46 = f & kFlagAcc;
    fam.NoAccEra46 = f & kFlagNoAccErase;
    fam.socket = JedecWordSocket();
}

// The bus-engine models take these registers as another logic's: the
// record is not theirs. A package without a scheme is refused before any
// supply (nothing of an earlier device carries over).
int Resolve() {
    if (HwBusEngine) {
        LogPrintf("-%s", NotAvailableText("This algorithm on the bus-engine programmers"));
        return kNotAvailable;
    }
    TakeFamily();
    if (fam.socket.scheme < 0) {
        LogPrintf("Wrong setting!");
        return -1;
    }
    return 1;
}

bool SlowWaveform() {
    return pg.Vccp <= 200 || NameBegins("K8D1716UBC-Y") || NameBegins("MX29LV160C") || NameBegins("MX29LV161D") ||
           NameBegins("MX29LV128D") || (HwModel == 5 && NameBegins("MBM29F")) ||
           (HwModel == 7 && NameBegins("MSP55LV256"));
}

// Resolve() has run.
void Setup46(int operation) {
    SchNo = fam.socket.scheme;
    HwFunc.WrReg(reg::kScheme, SchNo);
    DbgPrintf(" SchNo = %d ", SchNo);
    const bool program = operation == kOpProgram;
    int& vccp = OpState.VCCP;
    if (pg.Vccp <= 200) {
        vccp = (program ? pg.Vccp / 10 : OpState.VCCV) + 1;
        HwFunc.SetPull(1, 24);
    } else if (HwModel == 5 && NameBegins("MBM29F")) {
        vccp = program ? pg.Vccp / 10 : OpState.VCCV - 10;
        HwFunc.SetPull(1, vccp);
    } else if ((HwModel == 6 || HwModel == 7) && pg.Vccp == 500) {
        vccp = program ? 50 : OpState.VCCV;
        HwFunc.SetPull(1, vccp - 10);
    } else {
        vccp = program ? pg.Vccp / 10 : OpState.VCCV;
        HwFunc.SetPull(CurMfgNo == kMfgPullLow1 || CurMfgNo == kMfgPullLow2 ? 0 : 1, vccp);
    }
    PowerOnPar();
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    DbgPrintf("AddrMod:%x", static_cast<unsigned>(OpState.AddrMod));
    DbgPrintf("UnlockBypass:%04x", CurDev.DevFlags & kFlagUnlockBypass);
    DbgPrintf("ACC         :%04x", CurDev.DevFlags & kFlagAcc);
    DbgPrintf("NoAccEra    :%04x", CurDev.DevFlags & kFlagNoAccErase);
    DbgPrintf("DownNo:%d SchNo:%d", static_cast<int>(CurDev.DownNo), SchNo);
    DbgPrintf("pg.Vccp:%d pg.Vpp:%d Vhh:%d", pg.Vccp, pg.Vpp, fam.vhh);
    if (SlowWaveform()) {
        if (HwModel == 7 && NameBegins("MSP55LV256")) HwFunc.SetPull(1, vccp - 11);
        UsbPokeXdata(kWaveformRead, 55);
        UsbPokeXdata(kWaveformPoll, 70);
    } else if (NameBegins("M29F160FT")) {
        UsbPokeXdata(kWaveformRead, 75);
        UsbPokeXdata(kWaveformPoll, 60);
    } else {
        UsbPokeXdata(kWaveformPoll, 60);
    }
}

void Unlock8(std::uint8_t command) {
    WrAddr16Data8(0x5555, kJedecUnlockData1);
    WrAddr16Data8(0x2AAA, kJedecUnlockData2);
    WrAddr16Data8(0x5555, command);
}
// The two byte-wide dies of the MSP55LV256 take every command in both bytes.
void UnlockDoubled(std::uint16_t command) {
    WrAddr16Data16(0xAAA, 0xAAAA);
    WrAddr16Data16(0x555, 0x5555);
    WrAddr16Data16(0xAAA, command);
}

// ---- Entries ----

int Id46() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup46(kOpRead);
    UsbPokeXdata(kWaveformRead, 50);
    ReadIdJedec();
    return 1;
}

int Rd46(int type) {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup46(type);
    int mode = OpState.VCCP < 40 ? kReadModeLowVcc : kReadMode;
    if (HwModel != 4 && NameBegins("S29JL032")) mode = kReadModeJl032;
    HwFunc.WrReg(reg::kCtl4, mode);
    return RdLoopRom16All(type);
}

int PgmCell46() {
    const auto w = static_cast<std::uint16_t>(OpState.pgm_d);
    if (w == static_cast<std::uint16_t>(OpState.blankcharxx)) return 1;
    if (fam.Msp256) {
        UnlockDoubled(0xA0A0);
        WrAddr16Data16(OpState.CurAddr, w);
        HwFunc.Delay(100);
        if (CurDev.PollMode == kPollModeTimed) HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        PulseWrData(kPollD7, 100);
        return 1;
    }
    if (fam.UnlockBypass46)
        HwFunc.WrReg(reg::kDataLo, kJedecProgram);  // a write cycle at whatever address the registers hold
    else
        Unlock8(kJedecProgram);
    WrAddr16Data16(OpState.CurAddr, w);
    HwFunc.Delay(4);
    if (CurDev.PollMode == kPollModeTimed) HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    PulseWrData(kPollD7, 200);
    return 1;
}

int Pgm46() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup46(kOpProgram);
    HwFunc.WrReg(reg::kCtl4, kProgramMode);
    const bool acc = fam.ACC46 && !fam.Msp256;
    if (acc) {
        VppOnOff(1);
        HwFunc.Delay(10);
    }
    if (fam.UnlockBypass46 && !fam.Msp256) Unlock8(kJedecBypass);
    int r = PgmLoopWordAll(PgmCell46);
    // The polling latch of the last stretch, which the loop's periodic checks miss.
    if (r == 1) r = FinalPollingCheck(ChipEnd);
    if (acc) {
        VppOnOff(0);
        HwFunc.Delay(10);
    }
    return r;
}

// Tries of 100 ms. A part smaller than 64 K cells still gets one unit.
int ChipErasePolls() {
    int n = std::max<int>(1, static_cast<int>(CurDev.Size >> 16)) * 30;
    if (!fam.NoAccEra46) n *= 4;
    if (CurMfgNo == kMfgSst) n = 10;
    if (CurMfgNo == kMfgMacronix) n *= 2;
    if (NameBegins("MSP55LV128")) n = 2000;
    n *= 8;
    if (NameBegins("MSP55LV256")) n = 1800;
    return n;
}

int EraChip46() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup46(kOpProgram);
    const int n = ChipErasePolls();
    DbgPrintf("Chip Erase Time : Approximately %d Sec", n / 10);
    const bool supply = !fam.NoAccEra46;
    if (supply) {
        VppOnOff(1);
        HwFunc.Delay(10);
    }
    if (fam.Msp256) {
        UnlockDoubled(0x8080);
        UnlockDoubled(0x1010);
        HwFunc.DelayMs(1);
    } else {
        Unlock8(kJedecEraseSetup);
        Unlock8(kJedecChipErase);
    }
    OpState.pgm_d = 0x80;
    const int r = PulseUntilPoll(kPollD7, n, true);
    if (supply) VppOnOff(0);
    HwFunc.Delay(10);
    return r;
}

int EraSectors46() {
    if (const int r = Resolve(); r != 1) return r;
    // A part without a sector layout is refused before any supply.
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return -1;
    PowerScope power(PowerOffPar);
    Setup46(kOpProgram);
    const bool supply = !fam.NoAccEra46;
    if (supply) {
        VppOnOff(1);
        HwFunc.Delay(10);
    }
    DbgPrintf("EraSector Start ----------------");
    int r = 1;
    std::uint32_t size = 0;
    // Every sector that holds a cell of the range, once, from its start: a
    // step by the size from inside a sector would pass over a smaller one
    // that follows it.
    for (std::size_t s = 0; s + 1 < tables.sectors.size() && r == 1; ++s) {
        const std::uint32_t a = tables.sectors[s], next = tables.sectors[s + 1];
        if (next <= ChipStart || a > ChipEnd) continue;
        OpState.CurAddr = a;
        DbgPrintf("Addr: %Xh", a);
        DbgPrintf("SectorSize: %d (%Xh)", size, size);
        if (r = AddrModCheck(a); r != 1) break;
        SetAddr32(a);
        WrAddr16Data16(0x5555, kJedecUnlockData1);
        WrAddr16Data16(0x2AAA, kJedecUnlockData2);
        WrAddr16Data16(0x5555, kJedecEraseSetup);
        WrAddr16Data16(0x5555, kJedecUnlockData1);
        WrAddr16Data16(0x2AAA, kJedecUnlockData2);
        WrAddr32Data16(a, kJedecSectorErase);
        r = EraWait29();
        size = next - a;
    }
    if (supply) VppOnOff(0);
    HwFunc.Delay(10);
    return r;
}

int Era46() {
    if (const int r = Resolve(); r != 1) return r;
    return fam.SectorEra46 ? EraSectors46() : EraChip46();
}

// ---- Sector protection ----

ProtectTarget Target(const SectorTables& tables) {
    ProtectTarget t;
    t.groups.assign(tables.groups.begin(), tables.groups.end() - 1);
    t.marks = SectorProtByte.Get();
    t.a9Pin = fam.socket.a9;
    t.oePin = fam.socket.oe;
    t.cePin = fam.socket.ce;
    t.resetPin = RstPin46;
    return t;
}

int ResetProtect46(JedecBus&, const ProtectTarget& t, int which) { return SectorProtect29(t.resetPin, which); }
int ResetUnprotect46(JedecBus&, const ProtectTarget& t) { return SectorUnProtect29ROM(t.resetPin); }

// The methods by SubAlgo1, with the pins each needs.
struct Method46 {
    int (*protect)(JedecBus&, const ProtectTarget&, int which);
    int (*unprotect)(JedecBus&, const ProtectTarget&);
    bool a9, oe, ce, reset;
};
constexpr Method46 kReset46{ResetProtect46, ResetUnprotect46, false, false, false, true};
constexpr Method46 kMethods46[] = {
    kReset46,
    {ProtA9_46, UnprotA9_46, true, true, false, false},
    kReset46,
    {ProtA9_46, UnprotCe46, true, true, true, false},
    {ProtA9_46, UnprotCeRead46, true, true, false, false},
    {ProtA9_46, SectorUnprotectHv, true, true, false, true},
    {ProtSlow46, UnprotSlow46, true, true, false, false},
};

const Method46* MethodOf(int subAlgo1) {
    if (subAlgo1 < 0 || subAlgo1 >= static_cast<int>(std::size(kMethods46))) return nullptr;
    return &kMethods46[subAlgo1];
}

// Dialog Read.
int SecStatus46() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup46(kOpRead);
    int r = GroupStatus29(fam.SectorEra46 ? 1 : 0);
    if (UsbFlush() != 1) r = -1;
    return r;
}

// Dialog Write: protect all, unprotect the chip, protect the marked groups.
int SectorProtectS29JL_46() {
    const Method46* m = MethodOf(SubAlgo1);
    // A sub-algorithm without a method touches nothing.
    if (!m) {
        LogPrintf("-%s: no protection method %d", CurDevName.c_str(), SubAlgo1);
        return kNotAvailable;
    }
    if (const int r = Resolve(); r != 1) return r;
    const Socket46& s = fam.socket;
    if ((m->a9 && !s.a9) || (m->oe && !s.oe) || (m->ce && !s.ce) || (m->reset && !RstPin46)) {
        LogPrintf("-%s: the adapter defines no pin for protection method %d", CurDevName.c_str(), SubAlgo1);
        return -1;
    }
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return -1;
    const ProtectTarget t = Target(tables);
    PowerScope power([] {
        HwFunc.SetLevel(1, 0);
        HwFunc.SetLevel(2, 0);
        HwFunc.Delay(10);
        PowerOffPar();
    });
    Setup46(kOpProgram);
    HwFunc.SetLevel(1, fam.vhh);
    HwFunc.SetLevel(2, fam.vhh);
    HwFunc.Delay(10);
    UsbRegisterJedecBus bus;
    int r = m->protect(bus, t, 0);
    if (r != -1) r = m->unprotect(bus, t);
    if (r != -1) r = m->protect(bus, t, 1);
    if (UsbFlush() != 1) r = -1;
    return r;
}

// Security applies the marks stored in the settings.
int Sec46() {
    if (BuildSectorTables() != 1) return -1;
    return SectorProtectS29JL_46();
}

int Option46() { return ShowDevOptionOf(kAlgoJedecWord); }

// ---- The A9 methods ----

void WePulse(JedecBus& bus, std::uint32_t us) {
    bus.Latch(kPulseReg, kPulseOn);
    bus.DelayUs(us);
    bus.Latch(kPulseReg, kPulseOff);
}

// Bit 0 of the word at the address: v as asked (1), not (0), no answer (-1).
int VerifyAt(JedecBus& bus, std::uint32_t address, int v) {
    bus.SetAddress(address);
    std::uint16_t w = 0;
    if (bus.ReadWord(w) != 1) return -1;
    return (w & 1) == v ? 1 : 0;
}

// Protect forms: the normal one and the slow one at 10 V.
struct ProtForm {
    bool slow;
    std::uint32_t addrUs, oeUs, pulseUs, afterUs;
};
constexpr ProtForm kProtA9{false, 10, 0, 100, 10};
constexpr ProtForm kProtSlow{true, 0, 5000, 110, 5000};

int Protect(JedecBus& bus, const ProtectTarget& t, int which, const ProtForm& f) {
    if (t.groups.size() > t.marks.size()) return -1;
    if (f.slow) {
        bus.Level(1, kVhhSlow);
        bus.Level(2, kVhhSlow);
        bus.DelayMs(3);
        bus.HighVoltage(t.a9Pin, true);
    } else {
        bus.HighVoltage(t.a9Pin, true);
        bus.DelayUs(10);
    }
    int result = 1;
    for (std::size_t g = 0; g < t.groups.size() && result == 1; ++g) {
        if (which == 1 && !t.marks[g]) continue;
        result = -1;
        for (int i = 0; i < kProtectTries; ++i) {
            bus.SetAddress(t.groups[g] | kA1);
            if (f.addrUs) bus.DelayUs(f.addrUs);
            bus.HighVoltage(t.oePin, true);
            if (f.oeUs) bus.DelayUs(f.oeUs);
            WePulse(bus, f.pulseUs);
            bus.HighVoltage(t.oePin, false);
            bus.DelayUs(f.afterUs);
            const int v = VerifyAt(bus, t.groups[g] | kA1, 1);
            if (v < 0) break;
            if (v == 1) {
                result = 1;
                break;
            }
        }
    }
    bus.HighVoltage(t.a9Pin, false);
    bus.DelayUs(10);
    if (f.slow) bus.Write(0, kJedecReset, JedecForm::Addr16Word);
    return result;
}

// Unprotect forms: where the pulse goes, its supplies and times, where the
// verify reads, and how CE# is held (register 3).
enum class Ce { None, EachGroup, OncePerPass };
enum class VerifyAddr { Offset, ToshibaPlain, OffsetForHynixSt };
struct UnprotForm {
    bool slow;
    std::uint32_t pulseBits;
    bool ceSupply;
    std::uint32_t addrUs, oeUs, pulseMs, afterUs;
    Ce ce;
    VerifyAddr verify;
    int passes;
};
constexpr UnprotForm kUnprotA9{false, kA6A1, false, 10, 0, 10, 10, Ce::None, VerifyAddr::ToshibaPlain, 100};
constexpr UnprotForm kUnprotCe{false, kA12A15, true, 10, 10, 10, 10, Ce::None, VerifyAddr::OffsetForHynixSt, 500};
constexpr UnprotForm kUnprotCeRead{false, kA6A1, false, 10, 10, 10, 10, Ce::EachGroup, VerifyAddr::Offset, 100};
constexpr UnprotForm kUnprotSlow{true, kA6A1, false, 0, 5000, 500, 5000, Ce::OncePerPass, VerifyAddr::Offset, 100};

std::uint32_t VerifyAddress(const UnprotForm& f, std::uint32_t g) {
    switch (f.verify) {
        case VerifyAddr::ToshibaPlain:
            return CurMfgNo == kMfgToshiba && (pg.DevId == 0xCF || pg.DevId == 0xCD || pg.DevId == 0x4F) ? g
                                                                                                         : g | kA6A1;
        case VerifyAddr::OffsetForHynixSt:
            return CurMfgNo == kMfgHynix || CurMfgNo == kMfgSt ? g | kA6A1 : g;
        case VerifyAddr::Offset:
            break;
    }
    return g | kA6A1;
}

int Unprotect(JedecBus& bus, const ProtectTarget& t, const UnprotForm& f) {
    if (f.slow) {
        bus.Level(1, kVhhSlow);
        bus.Level(2, kVhhSlow);
        bus.DelayMs(3);
    }
    OpState.CurAddr = 0;
    if (f.ce != Ce::None) bus.Latch(kCeReg, kCeHigh);
    bus.HighVoltage(t.a9Pin, true);
    bus.DelayUs(10);
    std::size_t g = 0;
    int result = t.groups.empty() ? 1 : -1;
    for (int pass = 0; pass < f.passes && g < t.groups.size(); ++pass) {
        bus.SetAddress(t.groups[g] | f.pulseBits);
        if (f.addrUs) bus.DelayUs(f.addrUs);
        bus.HighVoltage(t.oePin, true);
        if (f.ceSupply) bus.HighVoltage(t.cePin, true);
        if (f.oeUs) bus.DelayUs(f.oeUs);
        WePulse(bus, f.pulseMs * 1000);
        if (f.ceSupply) bus.HighVoltage(t.cePin, false);
        bus.HighVoltage(t.oePin, false);
        bus.DelayUs(f.afterUs);
        if (f.ce == Ce::OncePerPass) bus.Latch(kCeReg, kCeLow);
        while (g < t.groups.size()) {
            const std::uint32_t at = VerifyAddress(f, t.groups[g]);
            int v;
            if (f.ce == Ce::EachGroup) {
                bus.SetAddress(at);
                bus.Latch(kCeReg, kCeLow);
                std::uint16_t w = 0;
                v = bus.ReadWord(w) != 1 ? -1 : (w & 1) == 0 ? 1 : 0;
            } else {
                v = VerifyAt(bus, at, 0);
            }
            if (v < 0) {
                pass = f.passes;
                break;
            }
            if (v == 0) break;
            ++g;
        }
        if (g == t.groups.size()) result = 1;
        // CE# goes high again for the next pulse.
        if (f.ce == Ce::OncePerPass || (f.ce == Ce::EachGroup && g < t.groups.size())) bus.Latch(kCeReg, kCeHigh);
    }
    bus.HighVoltage(t.a9Pin, false);
    bus.DelayUs(10);
    if (f.ce != Ce::None) {
        bus.Latch(kCeReg, kCeLow);
        bus.Write(0, kJedecReset, JedecForm::Addr16Word);
    }
    return result;
}

}  // namespace

int ProtA9_46(JedecBus& bus, const ProtectTarget& t, int which) { return Protect(bus, t, which, kProtA9); }
int ProtSlow46(JedecBus& bus, const ProtectTarget& t, int which) { return Protect(bus, t, which, kProtSlow); }
int UnprotA9_46(JedecBus& bus, const ProtectTarget& t) { return Unprotect(bus, t, kUnprotA9); }
int UnprotCe46(JedecBus& bus, const ProtectTarget& t) { return Unprotect(bus, t, kUnprotCe); }
int UnprotCeRead46(JedecBus& bus, const ProtectTarget& t) { return Unprotect(bus, t, kUnprotCeRead); }
int UnprotSlow46(JedecBus& bus, const ProtectTarget& t) { return Unprotect(bus, t, kUnprotSlow); }

int SectorUnprotectHv(JedecBus& bus, const ProtectTarget& t) {
    constexpr int kRounds = 1000;
    bus.HighVoltage(t.resetPin, true);
    bus.DelayUs(10);
    bus.Write(0, kJedecProtectSetup, JedecForm::Addr16Word);
    int rounds = 0;
    int result = 1;
    for (std::size_t g = 0; g < t.groups.size() && result == 1; ++g) {
        for (;;) {
            if (++rounds > kRounds) {
                result = -1;
                break;
            }
            bus.Write(t.groups[g] | kA6A1, kJedecProtectSetup, JedecForm::Addr32Word);
            bus.DelayMs(50);
            bus.Write(t.groups[g] | kA1, kJedecAutoselect, JedecForm::Addr32Word);
            bus.DelayUs(10);
            // The 90h cycle left the address on group | 2.
            std::uint16_t w = 0;
            if (bus.ReadWord(w) != 1) {
                result = -1;
                break;
            }
            if ((w & 1) == 0) break;
        }
    }
    bus.Write(0, kJedecReset, JedecForm::Addr16Word);
    bus.DelayUs(10);
    bus.HighVoltage(t.resetPin, false);
    return result;
}

int EraWait29() { return WaitSectorErase29(); }

Socket46 JedecWordSocket() {
    const int ad = static_cast<int>(CurDev.AdtNo);
    const int downNoOrg = static_cast<int>(CurDevEntry.DownNo);
    const bool msp256 = CurDevName == "MSP55LV256";
    constexpr Socket46 kDefault{7, 28, 26, 12, 0};
    Socket46 s = kDefault;
    auto is = [ad](std::initializer_list<int> set) { return std::find(set.begin(), set.end(), ad) != set.end(); };
    // Pins an adapter row leaves "unchanged" are the row's to define: 0.
    if (ad == 55) {
        s = {0, 0, 0, 0, 5};
    } else if (is({80, 215})) {
        s = {43, 16, 14, 0, 2};
        if (downNoOrg == 295) {
            s.reset = 46;
            s.scheme = 1;
        } else if (downNoOrg == 23) {
            s.scheme = 1;  // no reset pin
        } else if (downNoOrg == 342) {
            s.scheme = 2;
        } else if (msp256) {
            s.scheme = 1;
        } else {
            s.reset = 3;
            s.scheme = 2;
        }
    } else if (is({92, 120, 140})) {
        s = {7, 28, 0, 11, 3};
    } else if (ad == 107) {
        s = {33, 0, 0, 26, 6};
    } else if (is({150, 151, 198})) {
        s = {7, 28, 0, 11, 2};
    } else if (is({162, 197})) {
        s = {35, 0, 0, 2, 7};
    } else if (ad == 203) {
        s.scheme = 2;
    } else if (is({348, 512})) {
        s = {35, 24, 6, 15, 3};
    } else if (is({27, 239, 250})) {
        s.scheme = 1;
    }
    if (downNoOrg == 386) {
        switch (PinInfo(CurDev.PinStyle).PinCount) {
            case 48:
                s.scheme = 4;
                break;
            case 44:
                s.scheme = 5;
                break;
            case 63:
                s.scheme = 3;
                break;
            default:
                s.scheme = -1;
                break;
        }
    } else if (downNoOrg == 23) {
        if (CurDevName == "MX26L6420MC") {
            s.scheme = 1;
        } else if (ad == 368) {
            DbgPrintf("%s", AdapterName(368).c_str());
            s = kDefault;
            s.scheme = 3;
        } else {
            s.scheme = 0;
        }
    }
    if (CurDevName == "MX29LV128DBTC" || CurDevName == "MX29LV128DTTC") s.scheme = 3;
    return s;
}

std::vector<std::pair<const char*, std::function<int()>>> JedecWordFlashOptionRoutines() {
    return {{"RdSecProtY2_46", SecStatus46}, {"SectorProtectS29JL_46", SectorProtectS29JL_46}};
}

void RegisterJedecWordFlash() {
    AlgoRecord r;
    r.ReadId = Id46;
    r.Read = Rd46;
    r.Program = Pgm46;
    r.Erase = Era46;
    r.Security = Sec46;
    r.Option = Option46;
    r.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoJedecWord, r);
}

}  // namespace fennick
