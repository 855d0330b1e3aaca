#include "algo/parallel/jedec_word_usb.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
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
constexpr int kCtlProgram = 63, kCtlRead = 111, kCtlReadSlow = 127;
constexpr int kWaveformRead = 0xE402, kWaveformPoll = 0xE425, kWaveformThird = 0xE403;
constexpr int kPollD7 = 128;
constexpr int kHighVoltage = 120, kReleaseLevel = 50;  // 0.1 V
constexpr int RstPin55 = 12;                           // takes the 12 V override (on algorithm 78 too)

void Unlock(std::uint8_t command) {
    WrAddr16Data8(0x5555, 0xAA);
    WrAddr16Data8(0x2AAA, 0x55);
    WrAddr16Data8(0x5555, command);
}
void EraseSetup() {
    Unlock(0x80);
    WrAddr16Data8(0x5555, 0xAA);
    WrAddr16Data8(0x2AAA, 0x55);
}

bool NameBegins(const char* prefix) { return CurDevName.rfind(prefix, 0) == 0; }

// The protection groups of the device's layout and the marks that fit them.
bool Groups(std::span<std::uint8_t>& marks) {
    if (BuildSectorTables() != 1) return false;
    marks = SectorProtByte.Get();
    return GroupCount > 0 && static_cast<std::size_t>(GroupCount) <= marks.size() &&
           GroupStart.size() > static_cast<std::size_t>(GroupCount);
}

// Autoselect, then each group's protect bit (bit 0 at the group's address 2);
// -1 when a read never came back, so no group is shown unprotected for it.
int ReadGroupBits(std::span<std::uint8_t> marks) {
    Unlock(0x90);
    for (int i = 0; i < GroupCount; ++i) {
        SetAddr32(GroupStart[static_cast<std::size_t>(i)] | 2);
        if (USB_RdRom(512) != 1) return -1;
        marks[static_cast<std::size_t>(i)] = (UsbRbWord(0) & 1) ? 1 : 0;
    }
    return 1;
}

// The 12 V override on the reset pin, switched off on every way out.
bool overrideOn = false;
void OverrideOn() {
    VppPinSwitch(RstPin55, 1, kHighVoltage);
    overrideOn = true;
}
void OverrideOff() {
    if (!overrideOn) return;
    VppPinSwitch(RstPin55, 0, kReleaseLevel);
    overrideOn = false;
}

// ---- Algorithm 55: the sector command and the protection override ----

bool SectorLock55 = false;
int opPollingOeWidth = 80, opReadOeWidth = 40;
std::uint8_t opPgmCeToggle = 0;
bool vpp55On = false;

bool FastParts55() {
    if (pg.MfgId != 0x1F) return false;
    for (int id : {0xC4, 0xC6, 0xC8, 0xC9, 0xD1, 0xDB})
        if (pg.DevId == id) return true;
    return false;
}

void Setup55(int operation) {
    SectorLock55 = (CurDev.DevFlags & 0x100) != 0;
    const bool fast = FastParts55();
    opPollingOeWidth = fast ? 100 : 80;
    opReadOeWidth = 40;
    opPgmCeToggle = fast ? 1 : 0;
    SchNo = SubAlgo1 == 0 ? 4 : 0;
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = operation == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(2, OpState.VCCP);
    PowerOnPar();
    if (operation == kOpProgram) {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        vpp55On = true;
        if (ProtectOverride != 0) OverrideOn();
    }
    UsbPokeXdata(kWaveformRead, opReadOeWidth);
    UsbPokeXdata(kWaveformPoll, opPollingOeWidth);
    DbgPrintf("opPollingOeWidth:%d, opReadOeWidth:%d opPgmCeToggle:%d", opPollingOeWidth, opReadOeWidth, opPgmCeToggle);
}

void PowerDown55() {
    OverrideOff();
    if (vpp55On) {
        HwFunc.VppOnOff(0, 10);
        vpp55On = false;
    }
    PowerOffPar();
}

// Every sector of the range gets the sector command.
void SectorCmd55() {
    for (std::uint32_t a = ChipStart; a <= ChipEnd;) {
        SetAddr32(a);
        WrAddr16Data8(0x5555, 0xAA);
        WrAddr16Data8(a, 0x70);
        const std::int64_t size = SectorSizeAt(a);
        if (size <= 0) break;
        a += static_cast<std::uint32_t>(size);
    }
}

void PgmEnable55() {
    EraseSetup();
    WrAddr16Data8(0x5555, 0xA0);
}

void CmdE0_55(std::uint8_t value) {
    Unlock(0xE0);
    WrAddr16Data8(0, value);
}

int Id55() {
    PowerScope power(PowerDown55);
    Setup55(kOpRead);
    return ReadIdJedec() == 1 ? 1 : -1;
}

int Rd55(int type) {
    PowerScope power(PowerDown55);
    Setup55(type);
    HwFunc.WrReg(reg::kCtl4, kCtlRead);
    return RdLoopRom16All(type);
}

int PgmCell55() {
    if (OpState.pgm_d == static_cast<std::uint32_t>(OpState.blankcharxx)) return 1;
    WrAddr16Data16(OpState.CurAddr, static_cast<std::uint16_t>(OpState.pgm_d));
    HwFunc.Delay(10);
    PulseWrData(kPollD7, 200);
    return 1;
}

// Two words at CurAddr and CurAddr + 1 by the dual-word command; a pair with
// one blank word is written whole. A pair that reaches past the range's end
// writes FFFFh there, which leaves that cell as it is.
int PgmPair55() {
    const std::uint32_t blank = static_cast<std::uint32_t>(OpState.blankcharxx);
    const std::uint32_t first = PageCell(16, 0);
    const std::uint32_t second = OpState.CurAddr + 1 <= ChipEnd ? PageCell(16, 1) : blank;
    if (first == blank && second == blank) return 1;
    Unlock(0xA1);
    WrAddr16Data16(OpState.CurAddr, static_cast<std::uint16_t>(first));
    WrAddr16Data16(OpState.CurAddr + 1, static_cast<std::uint16_t>(second));
    PulseC4(100);
    return 1;
}

int Pgm55() {
    PowerScope power(PowerDown55);
    Setup55(kOpProgram);
    if (SectorLock55) {
        OpState.Page = 2;
        SectorCmd55();
        CmdE0_55(1);
        return PgmLoopChunk16(PgmPair55);
    }
    PgmEnable55();
    if (opPgmCeToggle) HwFunc.WrReg(reg::kCtl4, kCtlProgram);
    return PgmLoopWordAll(PgmCell55);
}

int EraChip55() {
    // 2.5 s of polls per 64 K words, at least that much for a smaller part.
    int polls = std::max<int>(1, static_cast<int>(CurDev.Size / 0x10000)) * 25;
    if (pg.Vpp == 0) polls *= 4;
    PowerScope power(PowerDown55);
    Setup55(kOpProgram);
    if (SectorLock55) SectorCmd55();
    EraseSetup();
    WrAddr16Data8(0x5555, 0x10);
    HwFunc.Delay(2);
    OpState.pgm_d = 0x80;
    const int r = PulseUntilPoll(kPollD7, polls, true);
    HwFunc.DelayMs(1000);
    return r;
}

int Era55() { return EraChip55(); }

int SecStatus55() {
    std::span<std::uint8_t> marks;
    if (!Groups(marks)) return -1;
    PowerScope power(PowerDown55);
    Setup55(kOpRead);
    const int r = ReadGroupBits(marks);
    WrAddr16Data8(0, 0xF0);
    return r;
}

// Locks each marked group down and reads it back; the first that stays
// unlocked ends the walk. Unmarked groups are left as they are.
int SecProt55() {
    std::span<std::uint8_t> marks;
    if (!Groups(marks)) return -1;
    PowerScope power(PowerDown55);
    Setup55(kOpRead);
    for (int i = 0; i < GroupCount; ++i) {
        if (!marks[static_cast<std::size_t>(i)]) continue;
        const std::uint32_t g = GroupStart[static_cast<std::size_t>(i)];
        SetAddr32(g);
        EraseSetup();
        WrAddr16Data8(g, 0x40);
        HwFunc.DelayMs(1000);
        WrAddr16Data8(0, 0xF0);
        HwFunc.Delay(10);
        Unlock(0x90);
        SetAddr32(g | 2);
        if (RdRomBit0Is(1) != 1) return -1;
        WrAddr16Data8(0, 0xF0);
    }
    return 1;
}

// ---- Algorithm 78: the SST34HF / SST38VF kind ----

bool TwoChip78 = false, Sst64 = false;
// The sector dialog's "Protection Override" choice, as this family reads it.
int& SecProtOverride = ProtectOverride;

int Scheme78() {
    switch (CurDev.AdtNo) {
        case 133:
        case 237:
        case 298:
            return 3;
        case 203:
            return 2;
        default:
            return 0;
    }
}

void Setup78(int operation) {
    TwoChip78 = (CurDev.DevFlags & 0x400) != 0;
    Sst64 = false;
    if (pg.MfgId == 0xBF)
        for (int id : {0x272E, 0x272F, 0x273F, 0x274A, 0x274B})
            if (pg.DevId == id) Sst64 = true;
    SchNo = Scheme78();
    HwFunc.WrReg(reg::kScheme, SchNo);
    DbgPrintf("Option:%x DownNo:%d SchNo:%d", static_cast<unsigned>(CurDev.DevFlags), static_cast<int>(CurDev.DownNo),
              SchNo);
    OpState.VCCP = operation == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    if (Sst64)
        HwFunc.SetPull(1, 20);
    else if (OpState.VCCP > 24)
        HwFunc.SetPull(1, OpState.VCCP);
    else
        HwFunc.SetPull(2, 24);
    PowerOnPar();
    UsbPokeXdata(kWaveformPoll, 40);
    if (Sst64) {
        UsbPokeXdata(kWaveformThird, 50);
    } else if (NameBegins("SST34HF3244C")) {
        UsbPokeXdata(kWaveformRead, 40);
        UsbPokeXdata(kWaveformPoll, 60);
    }
}

void Override78() {
    if (SubAlgo1 == 1 && SecProtOverride != 0) OverrideOn();
}

void PowerDown78() {
    OverrideOff();
    PowerOffPar();
}

int Id78() {
    PowerScope power(PowerDown78);
    Setup78(kOpRead);
    return ReadIdJedec() == 1 ? 1 : -1;
}

int Rd78(int type) {
    PowerScope power(PowerDown78);
    Setup78(type);
    HwFunc.WrReg(reg::kCtl4, Sst64 || NameBegins("SST38VF640") ? kCtlRead : kCtlReadSlow);
    return RdLoopRom16All(type);
}

int PgmCell78() {
    if (OpState.pgm_d == static_cast<std::uint32_t>(OpState.blankcharxx)) return 1;
    if (SubAlgo1 == 0) Unlock(0xA0);
    WrAddr16Data16(OpState.CurAddr, static_cast<std::uint16_t>(OpState.pgm_d));
    if (Sst64)
        HwFunc.DelayUs(30);
    else if (CurDev.PollMode == 6)
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    else
        PulseWrData(kPollD7, 100);
    return 1;
}

int Pgm78() {
    PowerScope power(PowerDown78);
    Setup78(kOpProgram);
    Override78();
    if (SubAlgo1 == 1) {
        EraseSetup();
        WrAddr16Data8(0x5555, 0xA0);
    }
    return PgmLoopWordAll(PgmCell78);
}

int Era78() {
    PowerScope power(PowerDown78);
    Setup78(kOpProgram);
    Override78();
    int r = 1;
    for (int chip = 0; chip < (TwoChip78 ? 2 : 1) && r == 1; ++chip) {
        SetAddr32(static_cast<std::uint32_t>(chip) * CurDev.Size);
        EraseSetup();
        WrAddr16Data8(0x5555, 0x10);
        OpState.pgm_d = 0x80;
        r = PulseUntilPoll(kPollD7, SubAlgo1 != 0 ? 100 : 30, true);
        WrAddr16Data8(0x5555, 0xF0);
    }
    return r;
}

int SecStatus78() {
    std::span<std::uint8_t> marks;
    if (!Groups(marks)) return -1;
    PowerScope power(PowerDown78);
    Setup78(kOpRead);
    return ReadGroupBits(marks);
}

// Protects the marked groups, then checks them: a group left unmarked may
// read unprotected.
int SecProt78() {
    std::span<std::uint8_t> marks;
    if (!Groups(marks)) return -1;
    PowerScope power(PowerDown78);
    Setup78(kOpProgram);
    for (int i = 0; i < GroupCount; ++i) {
        if (!marks[static_cast<std::size_t>(i)]) continue;
        EraseSetup();
        WrAddr32Data8(GroupStart[static_cast<std::size_t>(i)], 0x40);
        HwFunc.Delay(200);
    }
    WrAddr16Data8(0, 0xF0);
    Unlock(0x90);
    for (int i = 0; i < GroupCount; ++i) {
        if (!marks[static_cast<std::size_t>(i)]) continue;
        SetAddr32(GroupStart[static_cast<std::size_t>(i)] | 2);
        if (RdRomBit0Is(1) != 1) return -1;
    }
    return 1;
}

}  // namespace

std::vector<std::pair<const char*, std::function<int()>>> JedecWordUsbOptionRoutines() {
    return {{"RdSecProtY2_55", SecStatus55},
            {"PgmSecProtY2_55", SecProt55},
            {"RdSecProtY2_78", SecStatus78},
            {"PgmSecProtY2_78", SecProt78}};
}

void RegisterJedecWordUsb() {
    AlgoRecord r55;
    r55.ReadId = Id55;
    r55.Read = Rd55;
    r55.Program = Pgm55;
    r55.Erase = Era55;
    r55.Option = [] { return ShowDevOptionOf(kAlgoSectorCmdUsb); };
    r55.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoSectorCmdUsb, r55);

    AlgoRecord r78;
    r78.ReadId = Id78;
    r78.Read = Rd78;
    r78.Program = Pgm78;
    r78.Erase = Era78;
    r78.Option = [] { return ShowDevOptionOf(kAlgoSstWordUsb); };
    r78.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoSstWordUsb, r78);
}

}  // namespace fennick
