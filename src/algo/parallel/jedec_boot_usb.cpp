#include "algo/parallel/jedec_boot_usb.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "algo/parallel/jedec_boot_block.h"
#include "buffer/device_buffer.h"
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
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;

// Register 4: idle, the program mode, the read modes, the write strobe, and
// the single read strobes of the software-data-protection reads.
constexpr int kCtlIdle = 47, kCtlProgram = 63, kCtlRead = 111, kCtlReadSlow = 127, kCtlReadSst = 101;
constexpr int kCtlWriteStrobe = 11, kCtlStrobeOff = 15, kCtlSdpIdle = 39, kCtlSdpRead = 37;
constexpr int kCtlReadTwoBlock = 221;
constexpr int kSetupWaveform = 15;  // register 11
constexpr int kWaveformRead = 0xE402, kWaveformPoll = 0xE425;
constexpr int kPollD7 = 128;
constexpr int kHighVoltage = 120;  // 0.1 V: the 12 V override and lockout level
constexpr int kReleaseLevel40 = 20;
constexpr int kStatusBytes = 512;

bool NameBegins(const char* prefix) { return CurDevName.rfind(prefix, 0) == 0; }
bool NameIs(const char* name) { return CurDevName == name; }
bool IdsAre(int mfg, int dev) { return pg.MfgId == mfg && pg.DevId == dev; }

void Unlock(std::uint32_t a1, std::uint32_t a2, std::uint8_t command) {
    WrAddr16Data8(a1, 0xAA);
    WrAddr16Data8(a2, 0x55);
    WrAddr16Data8(a1, command);
}
// Six cycles: the erase set-up, then the second unlock.
void EraseSetup(std::uint32_t a1, std::uint32_t a2) {
    Unlock(a1, a2, 0x80);
    WrAddr16Data8(a1, 0xAA);
    WrAddr16Data8(a2, 0x55);
}

// Word 0 of a programmer block read at the address set; -1 when the
// transfer failed.
int StatusWord() {
    if (USB_RdRom(kStatusBytes) != 1) return -1;
    OpState.read_d = UsbRbWord(0);
    return static_cast<int>(OpState.read_d);
}

// ---- Byte-wide flash (algorithm 40) ----

// The reset pin that takes the 12 V override, and the logic's socket scheme.
struct Socket40 {
    int resetPin, scheme;
};

std::optional<Socket40> SocketOf40(int pinCount) {
    switch (pinCount) {
        case 40:
            return Socket40{14, 4};
        case 44:
            return Socket40{4, 1};
        case 32:
        case 34:
            return Socket40{9, CurDev.Size < 0x80000 ? 5 : 3};
        case 48:
            if (CurDev.AdtNo == 172) return Socket40{9, CurDev.Size < 0x80000 ? 5 : 3};
            return Socket40{12, 0};
        default:
            return std::nullopt;
    }
}

int TypeRST12V = 0;  // the part takes 12 V on its reset pin as the protection override
// The block dialog's "Protect Override" choice, as records 40 and 41 read it.
int& SecProtOverride = ProtectOverride;
int RstPin40 = 0;
bool override40On = false;

// The part's socket, or a refusal before any supply: a package that no
// scheme serves gets nothing of the previous device.
int Resolve40() {
    const auto s = SocketOf40(PinInfo(CurDev.PinStyle).PinCount);
    if (!s) {
        LogPrintf("Wrong setting at 49F0x0 Init().");
        return -1;
    }
    RstPin40 = s->resetPin;
    SchNo = s->scheme;
    TypeRST12V = static_cast<int>(CurDev.DevFlags & 0x200);
    return 1;
}

void Pull40() {
    const int vccp = OpState.VCCP;
    const bool lowGroup = NameIs("AT49F040A") || NameBegins("SST39SF010A") ||
                          (HwModel != 4 && (DevNameHas("SST39SF040") || DevNameHas("SST28SF040")));
    if (lowGroup)
        HwFunc.SetPull(2, HwModel == 6 && NameBegins("SST39") ? 30 : 33);
    else if (HwModel != 6)
        HwFunc.SetPull(NameBegins("SST39LF040") ? 1 : 2, vccp);
    else if (NameBegins("SST39"))
        HwFunc.SetPull(1, 30);
    else
        HwFunc.SetPull(2, vccp);
    if (NameBegins("SST39VF040")) HwFunc.SetPull(1, vccp);
}

// Resolve40() has run.
void Setup40(int operation) {
    DbgPrintf("SchNo:%d TypeRST12V:%04x DownNo:%d", SchNo, TypeRST12V, static_cast<int>(CurDev.DownNo));
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = operation == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    Pull40();
    PowerOnPar();
    HwFunc.WrReg(reg::kSetup, kSetupWaveform);
    if (NameBegins("SST39VF040"))
        UsbPokeXdata(kWaveformRead, 32);
    else
        UsbPokeXdata(kWaveformPoll, 50);
    HwFunc.DelayMs(100);
}

void Override40(int on) {
    if (!TypeRST12V || SecProtOverride == 0) return;
    if (on) {
        VppPinSwitch(RstPin40, 1, kHighVoltage);
        override40On = true;
    } else if (override40On) {
        VppPinSwitch(RstPin40, 0, kReleaseLevel40);
        override40On = false;
    }
}

// Every way out: the override off, then the socket.
void PowerDown40() {
    Override40(0);
    PowerOffPar();
}

// The seven reads that switch the SST28SF kind's software data protection.
void Sdp40(int protect) {
    HwFunc.WrReg(reg::kCtl4, kCtlSdpIdle);
    auto strobe = [](std::uint32_t address) {
        SetAddr32(address);
        HwFunc.WrReg(reg::kCtl4, kCtlSdpRead);
        HwFunc.Delay(1);
        HwFunc.WrReg(reg::kCtl4, kCtlSdpIdle);
        HwFunc.Delay(1);
    };
    for (std::uint32_t a : kSdpReadPrefix) strobe(a);
    strobe(protect ? kSdpReadOn : kSdpReadOff);
    HwFunc.WrReg(reg::kCtl4, kCtlIdle);
}

int Id40() {
    if (const int r = Resolve40(); r != 1) return r;
    PowerScope power(PowerDown40);
    Setup40(kOpRead);
    return (SubAlgo1 == 2 ? ReadIdJedecX16() : ReadIdJedec()) == 1 ? 1 : -1;
}

int Rd40(int type) {
    if (const int r = Resolve40(); r != 1) return r;
    PowerScope power(PowerDown40);
    Setup40(type);
    HwFunc.WrReg(reg::kCtl4, pg.DevId == 7 || pg.DevId == 8 ? kCtlReadSlow : kCtlRead);
    if (IdsAre(0xBF, 0xD5) || (IdsAre(0x7F, 0xD5) && HwModel != 4) || NameIs("SST39VF040") || NameIs("SST39LF040"))
        HwFunc.WrReg(reg::kCtl4, kCtlReadSst);
    return RdLoopRom8(type);
}

int PgmCell40() {
    if (OpState.pgm_d == 0xFF) return 1;
    if (SubAlgo == 0) {
        Unlock(0x5555, 0x2AAA, 0xA0);
    } else {
        HwFunc.WrReg(reg::kDataLo, 0x10);  // the program command, at the address the registers hold
    }
    WrAddr16Data8(OpState.CurAddr, static_cast<std::uint8_t>(OpState.pgm_d));
    HwFunc.Delay(5);
    PulseWrData(kPollD7, 100);
    return 1;
}

int PgmCellX16_40() {
    if (OpState.pgm_d == 0xFF) return 1;
    Unlock(0xAAA, 0x555, 0xA0);
    WrAddr16Data8(OpState.CurAddr, static_cast<std::uint8_t>(OpState.pgm_d));
    PulseWrData(kPollD7, 100);
    return 1;
}

int Pgm40() {
    // A program command set that the record does not know writes nothing.
    if (SubAlgo1 != 2 && SubAlgo > 1) {
        LogPrintf("Wrong setting at 49F0x0 PgmLoop().");
        return kNotAvailable;
    }
    if (const int r = Resolve40(); r != 1) return r;
    PowerScope power(PowerDown40);
    Setup40(kOpProgram);
    Override40(1);
    if (SubAlgo == 1) Sdp40(0);
    HwFunc.WrReg(reg::kCtl4, kCtlProgram);
    const int r = PgmLoopByte(SubAlgo1 == 2 ? PgmCellX16_40 : PgmCell40);
    if (SubAlgo == 1) Sdp40(1);
    return r;
}

// The 7Fh/D5h parts are erased from all zeros.
int PreProgramZero40() {
    HwFunc.WrReg(reg::kCtl4, kCtlProgram);
    return PgmLoopByte([] {
        Unlock(0x5555, 0x2AAA, 0xA0);
        WrAddr16Data8(OpState.CurAddr, 0x00);
        OpState.pgm_d = 0x00;
        PulseWrData(kPollD7, 100);
        return 1;
    });
}

int Era40() {
    if (const int r = Resolve40(); r != 1) return r;
    PowerScope power(PowerDown40);
    Setup40(kOpProgram);
    Override40(1);
    if (SubAlgo == 1) Sdp40(0);
    if (SubAlgo1 == 2) {
        EraseSetup(0xAAA, 0x555);
        WrAddr16Data8(0xAAA, 0x10);
    } else if (SubAlgo != 0) {
        WrAddr16Data8(0, 0x30);
        WrAddr16Data8(0, 0x30);
    } else {
        if (IdsAre(0x7F, 0xD5) && PreProgramZero40() != 1) return -1;
        EraseSetup(0x5555, 0x2AAA);
        WrAddr16Data8(0x5555, 0x10);
    }
    OpState.pgm_d = 0x80;
    HwFunc.DelayMs(500);
    const int r = PulseUntilPoll(kPollD7, 350, true);
    if (r == 1 && SubAlgo == 1) Sdp40(1);
    return r;
}

// ---- Boot-block lockout of algorithm 40 ----

// A lockout routine powered by the record's set-up, with the programmer
// reset after it.
int Lockout40(const std::function<int()>& body) {
    if (const int r = Resolve40(); r != 1) return r;
    int r;
    {
        PowerScope power(PowerDown40);
        Setup40(kOpProgram);
        r = body();
        // A sequence that never reached the programmer is no lockout.
        if (r == 1 && UsbFlush() != 1) r = -1;
    }
    HwFunc.Reset();
    return r;
}

int StatusSst40() {
    return Lockout40([] {
        Unlock(0x5555, 0x2AAA, 0x95);
        HwFunc.WrReg(reg::kCtl4, kCtlRead);
        const int v = StatusWord();
        WrAddr16Data8(0, 0xF0);
        if (v < 0) return -1;
        LogPrintf("%s", BlockProtectText(static_cast<std::uint8_t>(v)));
        return 1;
    });
}

int LockSst40(int top) {
    return Lockout40([top] {
        EraseSetup(0x5555, 0x2AAA);
        WrAddr16Data8(top ? 0x2AAA : 0x5555, 0x70);
        HwFunc.DelayMs(25);
        return 1;
    });
}

int StatusHv40() {
    return Lockout40([] {
        Unlock(0x5555, 0x2AAA, 0x90);
        SetAddr32(0xC002);
        HwFunc.WrReg(reg::kCtl4, kCtlRead);
        const int v = StatusWord();
        WrAddr16Data8(0, 0xF0);
        if (v < 0) return -1;
        LogPrintf(v & 1 ? "Boot block protected." : "Boot Block protection disabled.");
        return 1;
    });
}

// 12 V on A9 and OE# of the 32-pin position; a WE# pulse with CE# low locks,
// with CE# at 12 V too releases.
int LockHv40(int disable) {
    return Lockout40([disable] {
        constexpr int kA9 = 34, kOe = 32, kCe = 30;
        HwFunc.WrReg(reg::kCtl3, 1);
        HwFunc.WrReg(reg::kCtl4, kCtlStrobeOff);
        HwFunc.SetLevel(1, kHighVoltage);
        HwFunc.SetLevel(2, kHighVoltage);
        HwFunc.VppPin(kA9, 1);
        HwFunc.VppPin(kOe, 1);
        if (disable) {
            HwFunc.VppPin(kCe, 1);
            HwFunc.WrReg(reg::kCtl4, kCtlWriteStrobe);
            HwFunc.DelayUs(100);
            HwFunc.WrReg(reg::kCtl4, kCtlStrobeOff);
            HwFunc.VppPin(kCe, 0);
            HwFunc.DelayUs(4);
        } else {
            HwFunc.DelayUs(5);
            HwFunc.WrReg(reg::kCtl3, 0);
            HwFunc.WrReg(reg::kCtl4, kCtlWriteStrobe);
            HwFunc.DelayUs(100);
            HwFunc.WrReg(reg::kCtl4, kCtlStrobeOff);
            HwFunc.WrReg(reg::kCtl3, 1);
        }
        HwFunc.VppPin(kOe, 0);
        HwFunc.VppPin(kA9, 0);
        HwFunc.SetLevel(1, 0);
        HwFunc.SetLevel(2, 0);
        return 1;
    });
}

int LockCmd40(int flag) {
    return Lockout40([flag] {
        EraseSetup(0x5555, 0x2AAA);
        WrAddr16Data8(0x5555, flag == 1 ? 0x20 : 0x40);
        HwFunc.DelayMs(1000);
        return 1;
    });
}

// Where the part reports its lockout: in the top boot block of the AT49F001
// and AT49F002 kinds, at address 2 on the others.
std::uint32_t LockoutStatusAddr40() {
    if (NameIs("AT49F001")) return 0x1C002;
    if (NameBegins("AT49F002")) return 0x3C002;
    return 2;
}

int Opt49F0x0ReadBootBlockY2() {
    return Lockout40([] {
        Unlock(0x5555, 0x2AAA, 0x90);
        SetAddr32(LockoutStatusAddr40());
        const int v = StatusWord();
        WrAddr16Data8(0, 0xF0);
        HwFunc.DelayUs(100);
        if (v < 0) return -1;
        DbgPrintf("Opt49F0x0ReadBootBlockY2() read_d:%02X", v & 0xFF);
        LogPrintf(v & 1 ? "Boot block lockout enabled." : "Boot block lockout disabled.");
        return 1;
    });
}

int LockWb40(int top) {
    return Lockout40([top] {
        EraseSetup(0x5555, 0x2AAA);
        WrAddr16Data8(0x5555, 0x40);
        if (top) {
            SetAddr32(0x70000);
            WrAddr16Data8(0xFFFF, 0x00);
        } else {
            SetAddr32(0);
            WrAddr16Data8(0, 0x00);
        }
        HwFunc.DelayMs(20);
        return 1;
    });
}

int Opt39L0x0ReadBootBlockY2() {
    return Lockout40([] {
        HwFunc.WrReg(reg::kCtl3, 0);
        HwFunc.WrReg(reg::kCtl4, kCtlReadTwoBlock);
        Unlock(0x5555, 0x2AAA, 0x90);
        SetAddr32(2);
        const int bottom = StatusWord();
        DbgPrintf("Opt39L0x0ReadBootBlockY2() %02x", bottom & 0xFF);
        SetAddr32(0x7FFF2);
        const int top = StatusWord();
        DbgPrintf("Opt39L0x0ReadBootBlockY2() %02x", top & 0xFF);
        WrAddr16Data8(0, 0xF0);
        if (bottom < 0 || top < 0) return -1;
        LogPrintf(bottom & 1 ? "Bottom Boot block lockout enabled." : "Bottom Boot block lockout disabled.");
        LogPrintf(top & 1 ? "Top    Boot block lockout enabled." : "Top    Boot block lockout disabled.");
        return 1;
    });
}

// ---- Word-wide flash (algorithm 41) ----

struct Socket41 {
    int adapter, scheme, resetPin;
};
constexpr std::array<Socket41, 4> kSockets41{{{80, 1, 46}, {81, 4, 12}, {82, 1, 4}, {106, 0, 5}}};

int RstPin41 = 0;
bool override41On = false;

// The adapter's scheme and reset pin, or a refusal before any supply.
int Resolve41() {
    for (const Socket41& s : kSockets41)
        if (CurDev.AdtNo == static_cast<std::uint32_t>(s.adapter)) {
            SchNo = s.scheme;
            RstPin41 = s.resetPin;
            return 1;
        }
    LogPrintf("-%s: no socket scheme for adapter %u", CurDevName.c_str(), static_cast<unsigned>(CurDev.AdtNo));
    return -1;
}

// Resolve41() has run.
void Setup41(int operation) {
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = operation == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    PowerOnPar();
}

// SubAlgo1 1: the 12 V override on the reset line when the dialog asks for
// it; 2: the programming supply there during program and erase.
void Override41(int on) {
    const bool line = (SubAlgo1 == 1 && SecProtOverride != 0) || SubAlgo1 == 2;
    if (!line) return;
    if (on) {
        VppPinSwitch(RstPin41, 1, SubAlgo1 == 1 ? kHighVoltage : pg.Vpp / 10);
        override41On = true;
    } else if (override41On) {
        VppPinSwitch(RstPin41, 0, OpState.VCCP);
        override41On = false;
    }
}

bool vpp41On = false;
void VppOnOff41(int on) {
    if (on && pg.Vpp != 0) {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        vpp41On = true;
    } else if (!on && vpp41On) {
        HwFunc.VppOnOff(0, 20);
        vpp41On = false;
    }
}

void PowerDown41() {
    Override41(0);
    VppOnOff41(0);
    PowerOffPar();
}

int Id41() {
    if (const int r = Resolve41(); r != 1) return r;
    PowerScope power(PowerDown41);
    Setup41(kOpRead);
    return ReadIdJedec() == 1 ? 1 : -1;
}

int Rd41(int type) {
    if (const int r = Resolve41(); r != 1) return r;
    PowerScope power(PowerDown41);
    Setup41(type);
    HwFunc.WrReg(reg::kCtl4, kCtlReadSlow);
    return RdLoopRom16All(type);
}

void PgmDelay41() { HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp)); }

int PgmCell41() {
    if (OpState.pgm_d == static_cast<std::uint32_t>(OpState.blankcharxx)) return 1;
    Unlock(0x5555, 0x2AAA, 0xA0);
    WrAddr16Data16(OpState.CurAddr, static_cast<std::uint16_t>(OpState.pgm_d));
    if (SubAlgo1 == 2)
        PgmDelay41();
    else
        PulseWrData(kPollD7, 100);
    return 1;
}

int Pgm41() {
    if (const int r = Resolve41(); r != 1) return r;
    PowerScope power(PowerDown41);
    Setup41(kOpProgram);
    VppOnOff41(1);
    Override41(1);
    return PgmLoopWordAll(PgmCell41);
}

int Era41() {
    if (const int r = Resolve41(); r != 1) return r;
    PowerScope power(PowerDown41);
    Setup41(kOpProgram);
    VppOnOff41(1);
    Override41(1);
    EraseSetup(0x5555, 0x2AAA);
    WrAddr16Data8(0x5555, 0x10);
    if (SubAlgo1 == 2) {
        HwFunc.DelayMs(500);
        return UsbFlush() == 1 ? 1 : -1;
    }
    OpState.pgm_d = 0x80;
    return PulseUntilPoll(kPollD7, 100, true);
}

// ---- Boot-block lockout of algorithm 41 ----

int Lockout41(int operation, const std::function<int()>& body) {
    if (const int r = Resolve41(); r != 1) return r;
    PowerScope power(PowerDown41);
    Setup41(operation);
    const int r = body();
    return r == 1 && UsbFlush() != 1 ? -1 : r;
}

int Status41() {
    return Lockout41(kOpRead, [] {
        Unlock(0x5555, 0x2AAA, 0x90);
        SetAddr32(2);
        const int v = StatusWord();
        WrAddr16Data8(0, 0xF0);
        if (v < 0) return -1;
        LogPrintf(v & 1 ? "Boot block lockout enabled." : "Boot block lockout disabled.");
        return 1;
    });
}

int LockCmd41() {
    return Lockout41(kOpProgram, [] {
        EraseSetup(0x5555, 0x2AAA);
        WrAddr16Data8(0x5555, 0x40);
        HwFunc.DelayMs(1000);
        return 1;
    });
}

// ---- Sector protection of algorithm 52 on the algorithm-41 set-up ----

constexpr int kPinVppSupply = 35, kPinPulse = 24, kPinUnprotect = 6;
constexpr int kProtectTries = 25, kUnprotectPasses = 1000;

// The group starts of the device's layout (their count); false when the
// layout or the marks cannot hold them.
bool Groups52(std::span<std::uint8_t>& marks) {
    if (BuildSectorTables() != 1) return false;
    marks = SectorProtByte.Get();
    return GroupCount > 0 && static_cast<std::size_t>(GroupCount) <= marks.size() &&
           GroupStart.size() > static_cast<std::size_t>(GroupCount);
}

// which 0: every group; 1: the groups marked in SectorProtByte.
int ProtHv52(int which, std::span<const std::uint8_t> marks) {
    HwFunc.VppPin(kPinVppSupply, 1);
    int r = 1;
    for (int i = 0; i < GroupCount && r == 1; ++i) {
        if (which == 1 && marks[static_cast<std::size_t>(i)] == 0) continue;
        const std::uint32_t g = GroupStart[static_cast<std::size_t>(i)];
        SetAddr32(g);
        r = -1;
        for (int t = 0; t < kProtectTries; ++t) {
            HwFunc.VppPin(kPinPulse, 1);
            HwFunc.Delay(4);
            HwFunc.WrReg(reg::kCtl4, kCtlWriteStrobe);
            HwFunc.Delay(100);
            HwFunc.WrReg(reg::kCtl4, kCtlIdle);
            HwFunc.VppPin(kPinPulse, 0);
            SetAddr32(g | 2);
            HwFunc.Delay(4);
            // A further pulse goes to the address the registers hold: the
            // group's verify address.
            if (RdRomBit0Is(1) == 1) {
                r = 1;
                break;
            }
        }
    }
    HwFunc.VppPin(kPinVppSupply, 0);
    return r;
}

int UnprotHv52() {
    HwFunc.VppPin(kPinVppSupply, 1);
    int r = -1;
    std::size_t g = 0;
    for (int pass = 0; pass < kUnprotectPasses && r != 1; ++pass) {
        SetAddr32(GroupStart[g] | 0x9000);
        HwFunc.VppPin(kPinUnprotect, 1);
        HwFunc.VppPin(kPinPulse, 1);
        HwFunc.Delay(4);
        HwFunc.WrReg(reg::kCtl4, kCtlWriteStrobe);
        HwFunc.DelayMs(10);
        HwFunc.WrReg(reg::kCtl4, kCtlIdle);
        HwFunc.VppPin(kPinUnprotect, 0);
        HwFunc.VppPin(kPinPulse, 0);
        r = 1;
        bool failedRead = false;
        for (std::size_t i = 0; i < static_cast<std::size_t>(GroupCount); ++i) {
            SetAddr32(GroupStart[i] | 0x42);
            HwFunc.Delay(4);
            // A read that does not come back shows no bit: the unprotect
            // ends there, never as done.
            if (USB_RdRom(512) != 1) {
                failedRead = true;
                break;
            }
            if (UsbRbWord(0) & 1) {
                g = i;
                r = -1;
                break;
            }
        }
        if (failedRead) {
            r = -1;
            break;
        }
    }
    HwFunc.VppPin(kPinVppSupply, 0);
    return r;
}

int SectorProtectAlgo52() {
    std::span<std::uint8_t> marks;
    if (!Groups52(marks)) return -1;
    if (const int r = Resolve41(); r != 1) return r;
    PowerScope power([] {
        HwFunc.SetLevel(1, 50);
        HwFunc.SetLevel(2, 50);
        PowerOffPar();
    });
    Setup41(kOpProgram);
    HwFunc.SetLevel(1, kHighVoltage);
    HwFunc.SetLevel(2, kHighVoltage);
    HwFunc.Delay(100);
    int r = ProtHv52(0, marks);
    if (r == 1) r = UnprotHv52();
    if (r == 1) r = ProtHv52(1, marks);
    return r;
}

// The dialog's Read: each group's protect bit, nothing written to the array.
int RdSecProt52() {
    std::span<std::uint8_t> marks;
    if (!Groups52(marks)) return -1;
    if (const int r = Resolve41(); r != 1) return r;
    PowerScope power(PowerDown41);
    Setup41(kOpRead);
    Unlock(0x5555, 0x2AAA, 0x90);
    int r = 1;
    for (int i = 0; i < GroupCount && r == 1; ++i) {
        SetAddr32(GroupStart[static_cast<std::size_t>(i)] | 2);
        const int v = StatusWord();
        if (v < 0)
            r = -1;
        else
            marks[static_cast<std::size_t>(i)] = (v & 1) ? 1 : 0;
    }
    WrAddr16Data8(0, 0xF0);
    return r;
}

int Option40() { return ShowDevOptionOf(kAlgoBootUsb8); }

}  // namespace

std::vector<std::pair<const char*, std::function<int()>>> JedecBootUsbOptionRoutines() {
    return {
        {"ShowBlockLockSstY2", StatusSst40},
        {"ActBlockLockSstY2_0", [] { return LockSst40(0); }},
        {"ActBlockLockSstY2_1", [] { return LockSst40(1); }},
        {"ShowBootProt49FY2", StatusHv40},
        {"ActBootProt49FY2_0", [] { return LockHv40(0); }},
        {"ActBootProt49FY2_1", [] { return LockHv40(1); }},
        {"Opt49F0x0ReadBootBlockY2", Opt49F0x0ReadBootBlockY2},
        {"ActBootLock49F0x0Y2_0", [] { return LockCmd40(0); }},
        {"ActBootLock49F0x0Y2_1", [] { return LockCmd40(1); }},
        {"Opt39L0x0ReadBootBlockY2", Opt39L0x0ReadBootBlockY2},
        {"ActBootLock39L0x0Y2_0", [] { return LockWb40(0); }},
        {"ActBootLock39L0x0Y2_1", [] { return LockWb40(1); }},
        {"ShowBootLockY2_41", Status41},
        {"ActBootLockY2_41", LockCmd41},
        {"RdSecProtY2_52", RdSecProt52},
        {"SectorProtectAlgo52", SectorProtectAlgo52},
    };
}

void RegisterJedecBootUsb() {
    AlgoRecord r40;
    r40.ReadId = Id40;
    r40.Read = Rd40;
    r40.Program = Pgm40;
    r40.Erase = Era40;
    r40.Option = Option40;
    r40.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoBootUsb8, r40);

    AlgoRecord r41;
    r41.ReadId = Id41;
    r41.Read = Rd41;
    r41.Program = Pgm41;
    r41.Erase = Era41;
    r41.Option = [] { return ShowDevOptionOf(kAlgoBootUsb16); };
    r41.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoBootUsb16, r41);
}

}  // namespace fennick
