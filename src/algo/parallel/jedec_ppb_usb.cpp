#include "algo/parallel/jedec_ppb_usb.h"

#include <algorithm>
#include <string>

#include "algo/parallel/jedec_byte_protect.h"
#include "algo/parallel/jedec_commands.h"
#include "algo/parallel/jedec_engine_bus.h"
#include "algo/parallel/jedec_ppb_engine.h"
#include "algo/parallel/jedec_ppb_protect.h"
#include "algo/parallel/jedec_protect.h"
#include "algo/parallel/jedec_reset_protect.h"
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
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kMfgMacronix = 30;
constexpr std::uint32_t kAlgoPageBank = 42;
constexpr std::uint32_t kDownNoScheme0 = 337;

constexpr std::uint32_t kFlagSlowBus = 0x0100, kFlagPageReset = 0x0200, kFlagPpb = 0x0400, kFlagDpbSpb = 0x1000,
                        kFlagWordProgram = 0x2000, kFlagSecSi = 0x4000;

// Register 4: the read modes, the SST-style program mode of the Macronix parts.
constexpr int kReadMode = 127, kReadModeM29EW = 117, kReadModeSecSi = 111, kProgramModeMacronix = 63;
constexpr int kWaveformRead = 0xE402, kWaveformPoll = 0xE425;
constexpr int kPollD7 = 128;
constexpr std::uint32_t kProgramPollUs = 2000;
constexpr std::uint32_t kSecSiWords = 128;
constexpr int kSectorEraseReads = 300;
constexpr int kHvPin = 2;  // the socket pin of the 12 V protection methods

struct Family {
    bool slowBus = false, pageReset = false, ppb = false, dpbSpb = false, wordProgram = false, secSi = false;
    bool noPageProgram = false, m29ew = false;
    bool vppOn = false;
};
Family fam;

bool NameBegins(const char* prefix) { return CurDevName.rfind(prefix, 0) == 0; }

void TakeFlags() {
    const std::uint32_t f = CurDev.DevFlags;
    fam.slowBus = f & kFlagSlowBus;
    fam.pageReset = f & kFlagPageReset;
    fam.ppb = f & kFlagPpb;
    fam.dpbSpb = f & kFlagDpbSpb;
    fam.wordProgram = f & kFlagWordProgram;
    fam.secSi = (f & kFlagSecSi) && pg.MfgId == 1;
    fam.noPageProgram = NameBegins("N04C1633E3BM");
    const std::string tail = CurDevName.size() > 2 ? CurDevName.substr(2) : "";
    fam.m29ew = tail.rfind("28F256M29E", 0) == 0 || tail.rfind("28F128M29E", 0) == 0;
}

void PowerDown() {
    if (fam.vppOn) VppOnOff(0);
    fam.vppOn = false;
    PowerOffPar();
}

void SupplyOn() {
    VppOnOff(1);
    fam.vppOn = pg.Vpp != 0;
}
void SupplyOff() {
    VppOnOff(0);
    fam.vppOn = false;
}

// Refused before anything is switched on: a page mode the family lacks, or
// pages of no words.
int CheckPageMode() {
    if (CurDev.DevFlags & kFlagWordProgram) return 1;
    const int mode = CurDevEntry.Algo == kAlgoPageBank ? 3 : SubAlgo1;
    if (mode < 0 || mode > 3) {
        DbgPrintf("Wrong setting");
        LogPrintf("-%s: no page program mode %d", CurDevName.c_str(), SubAlgo1);
        return -1;
    }
    if (pg.Page < 1) {
        LogPrintf("-%s: the device has no page size", CurDevName.c_str());
        return -1;
    }
    return 1;
}

int SetUp(int op) {
    if (HwBusEngine) {
        LogPrintf("-%s", NotAvailableText("This algorithm on the bus-engine programmers"));
        return kNotAvailable;
    }
    TakeFlags();
    if (CurDevEntry.Algo == kAlgoPageBank) SubAlgo1 = 3;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    SchNo = JedecPpbUsbScheme();
    DbgPrintf("DownNo:%d SchNo:%d Page:%d", static_cast<int>(CurDev.DownNo), SchNo, static_cast<int>(OpState.Page));
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = op == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, std::max(OpState.VCCP, 24));
    PowerOnPar();
    for (const auto& [address, value] : JedecPpbUsbTimings(OpState.VCCP, fam.slowBus)) UsbPokeXdata(address, value);
    return 1;
}

void EnterSecuredSilicon() {
    WrAddr16Data8(0x5555, kJedecUnlockData1);
    WrAddr16Data8(0x2AAA, kJedecUnlockData2);
    WrAddr16Data8(0x5555, 0x88);
    DbgPrintf("EnterSecuredSilicon");
}
void ExitSecuredSilicon() {
    WrAddr16Data8(0x5555, kJedecUnlockData1);
    WrAddr16Data8(0x2AAA, kJedecUnlockData2);
    WrAddr16Data8(0x5555, 0x90);
    WrAddr16Data8(0, 0x00);
    DbgPrintf("ExitSecuredSilicon");
}

// The secured silicon sector's 128 words follow the main array.
std::uint32_t SecSiBase() { return CurDev.Size - kSecSiWords; }
bool RangeReachesSecSi() { return ChipEnd >= SecSiBase(); }

// The part of the operation's range that lies in the secured silicon
// sector, and back.
class SecSiRange {
public:
    SecSiRange() : start_(ChipStart), end_(ChipEnd) { ChipStart = std::max(ChipStart, SecSiBase()); }
    ~SecSiRange() {
        ChipStart = start_;
        ChipEnd = end_;
    }
    SecSiRange(const SecSiRange&) = delete;
    SecSiRange& operator=(const SecSiRange&) = delete;

private:
    std::uint32_t start_, end_;
};

// The main array ends 128 words before the device's size.
class MainRange {
public:
    MainRange() : end_(ChipEnd) { ChipEnd = std::min(ChipEnd, CurDev.Size - kSecSiWords - 1); }
    ~MainRange() { ChipEnd = end_; }
    MainRange(const MainRange&) = delete;
    MainRange& operator=(const MainRange&) = delete;

private:
    std::uint32_t end_;
};

// ---- Entries ----

int ReadId() {
    PowerScope power(PowerDown);
    if (const int r = SetUp(kOpRead); r != 1) return r;
    ReadIdJedec();
    return 1;
}

// Every word, blank ones too, with the hardware's data polling.
int PgmWord(std::uint32_t a) {
    WrAddr16Data8(0x5555, kJedecUnlockData1);
    WrAddr16Data8(0x2AAA, kJedecUnlockData2);
    WrAddr16Data8(0x5555, kJedecProgram);
    WrAddr16Data16(a, static_cast<std::uint16_t>(OpState.pgm_d));
    HwFunc.Delay(10);
    PulseWrData(kPollD7, kProgramPollUs);
    return 1;
}

int PgmPage() {
    if (IsBufBlankChunk16()) return 1;
    const int n = CurPageCells();
    PpbPageCycles(SubAlgo1, OpState.CurAddr, n);
    // The poll watches the page's last word.
    OpState.pgm_d = PageCell(16, n - 1);
    HwFunc.Delay(4);
    PulseWrData(kPollD7, kProgramPollUs);
    if (fam.pageReset) {
        HwFunc.WrReg(reg::kDataLo, kJedecReset);
        HwFunc.WrReg(kCmdClearError, 1);
        HwFunc.WrReg(kCmdClearError, 0);
        HwFunc.Delay(1);
    }
    return 1;
}

int PgmMain(bool byWord) {
    int r = byWord ? PgmLoopWordAll([] { return PgmWord(OpState.CurAddr); }) : PgmLoopChunk16(PgmPage);
    if (r == 1) r = FinalPollingCheck(ChipEnd);
    return r;
}

int Program() {
    if (CheckPageMode() != 1) return -1;
    PowerScope power(PowerDown);
    if (const int r = SetUp(kOpProgram); r != 1) return r;
    if (CurMfgNo == kMfgMacronix) HwFunc.WrReg(reg::kCtl4, kProgramModeMacronix);
    if (!fam.secSi) {
        SupplyOn();
        if (fam.dpbSpb) {
            UsbRegisterJedecBus bus;
            if (PpbDpbClear(bus) != 1) return -1;
        }
        const int r = PgmMain(fam.wordProgram);
        SupplyOff();
        return r;
    }
    int r = 1;
    {
        MainRange main;
        SupplyOn();
        if (fam.noPageProgram) DbgPrintf("NoPageProgram Selected.");
        r = PgmMain(fam.noPageProgram);
        SupplyOff();
    }
    if (r != 1 || !RangeReachesSecSi()) return r;
    HwFunc.DelayMs(100);
    EnterSecuredSilicon();
    {
        SecSiRange sector;
        const std::uint32_t base = SecSiBase();
        r = PgmLoopWordAll([base] { return PgmWord(OpState.CurAddr - base); });
        if (r == 1) r = FinalPollingCheck(ChipEnd);
    }
    ExitSecuredSilicon();
    return r;
}

int Read(int type) {
    PowerScope power(PowerDown);
    if (const int r = SetUp(type); r != 1) return r;
    HwFunc.WrReg(reg::kCtl4, fam.m29ew ? kReadModeM29EW : kReadMode);
    if (!fam.secSi) return RdLoopRom16All(type);
    int r = 1;
    {
        MainRange main;
        r = RdLoopRom16All(type);
    }
    if (r != 1 || !RangeReachesSecSi()) return r;
    EnterSecuredSilicon();
    {
        SecSiRange sector;
        const std::uint32_t base = SecSiBase();
        r = RdLoopRom16Fn(type, [base](std::uint32_t a) {
            SetAddr32(a - base);
            HwFunc.WrReg(reg::kCtl4, kReadModeSecSi);
        });
    }
    if (r == -1) LogPrintf("Secured Silicon Sector");
    ExitSecuredSilicon();
    return r;
}

int ChipEraseTries(std::uint32_t size) { return std::max(1, PpbChipEraseTries(size) / 100); }

int ChipErase() {
    PowerScope power(PowerDown);
    if (const int r = SetUp(kOpProgram); r != 1) return r;
    const bool supply = !DevNameHas("IS29GL256");
    if (supply) SupplyOn();
    if (fam.dpbSpb) {
        UsbRegisterJedecBus bus;
        if (PpbDpbClear(bus) != 1) return -1;
    }
    UsbRegisterJedecBus bus;
    JedecCommands(bus, kJedecWordCommands).ChipErase();
    OpState.pgm_d = 0x80;
    return PulseUntilPoll(kPollD7, ChipEraseTries(CurDev.Size), true);
}

int SectorErase() {
    PowerScope power(PowerDown);
    if (const int r = SetUp(kOpProgram); r != 1) return r;
    SupplyOn();
    UsbRegisterJedecBus bus;
    if (fam.dpbSpb && PpbDpbClear(bus) != 1) return -1;
    JedecCommands cmd(bus, kJedecWordCommands);
    return PpbForRangeSectors([&cmd](std::uint32_t sector) {
        if (const int e = AddrModCheck(sector); e != 1) return e;
        SetAddr32(sector);
        OpState.CurAddr = sector;
        cmd.SectorErase(sector);
        return WaitSectorErase29();
    });
}

int Erase() { return PpbEraseBySector() ? SectorErase() : ChipErase(); }


// Dialog Read.
int RdSecProtY2_396() {
    DialogReadLevel();
    ProtectTarget t;
    if (!PpbGroups(t)) return -1;
    PowerScope power(PowerDown);
    if (const int r = SetUp(kOpRead); r != 1) return r;
    UsbRegisterJedecBus bus;
    int r = fam.ppb ? PpbReadGroups(bus, t, false, fam.dpbSpb) : RdSectorProtect29();
    if (UsbFlush() != 1) r = -1;
    return r;
}

// Dialog Write.
int SectorUnProtectPPB2() {
    DialogReadLevel();
    ProtectTarget t;
    if (!PpbGroups(t)) return -1;
    PowerScope power([] {
        HwFunc.SetLevel(1, 0);
        HwFunc.SetLevel(2, 0);
        PowerDown();
    });
    if (const int r = SetUp(kOpProgram); r != 1) return r;
    UsbRegisterJedecBus bus;
    int r = 1;
    if (!fam.ppb) {
        HwFunc.SetLevel(1, pg.Vpp / 10);
        HwFunc.SetLevel(2, pg.Vpp / 10);
        r = SectorProtect29RomUsb(kHvPin, 0);
        if (r != -1) r = SectorUnProtect29RomUsb(kHvPin);
        if (r != -1) r = SectorProtect29RomUsb(kHvPin, 1);
    } else if (fam.dpbSpb) {
        // Solid protection bits can be added here, never removed.
        r = SpbProgramSelected(bus, t);
    } else {
        r = SectorUnProtectPPB(bus, t);
    }
    if (UsbFlush() != 1) r = -1;
    return r;
}

int Option() { return ShowDevOptionOf(kAlgoJedecPpb); }

}  // namespace

std::vector<std::pair<int, int>> JedecPpbUsbTimings(int vcc, bool slowBus) {
    if (vcc <= 24) return {{kWaveformRead, 65}};
    if (slowBus) return {{kWaveformRead, 50}, {kWaveformPoll, 60}};
    return {{kWaveformRead, 20}, {kWaveformPoll, 40}};
}

int JedecPpbUsbScheme() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    const auto adt = CurDev.AdtNo;
    int s = 0;
    if (CurDevEntry.Algo == kAlgoPageBank) {
        if (pins == 44) s = pg.DevId == 0xF9 ? 2 : 0;
        if (pins == 48) s = pg.DevId == 0xF9 ? 4 : 1;
    } else if (pins == 48) {
        s = CurDevEntry.DownNo == kDownNoScheme0 ? 0 : adt == 56 ? 1 : adt == 203 ? 2 : 4;
    } else if (pins == 64) {
        s = adt == 348 || adt == 382 ? 3 : 0;
    } else if (pins == 66) {
        s = 3;
    } else {
        s = adt == 27 ? 1 : adt == 72 ? 2 : 0;
    }
    if (NameBegins("S29GL064S-BH-")) s = 0;
    return s;
}

// The reset-pin routines of the 16-bit NOR flash, by the names this family gives them.
int RdSectorProtect29() { return GroupStatus29(0); }
int SectorProtect29RomUsb(int pin, int mode) { return SectorProtect29(pin, mode); }
int SectorUnProtect29RomUsb(int pin) { return SectorUnProtect29ROM(pin); }

int SectorUnProtectPPB(JedecBus& bus, const ProtectTarget& t) { return PpbWriteSequence(bus, t, CurDev.Size); }

int WaitSectorErase29() {
    const int tries = UsbMaxPkt == 512 ? 2 * kSectorEraseReads : kSectorEraseReads;
    for (int i = 0; i < tries; ++i) {
        HwFunc.DelayMs(1);
        if (USB_RdRom(512) != 1) return -1;
        const std::uint16_t a = UsbRbWord(0), b = UsbRbWord(1);
        if ((a & 0x80) || ((a ^ b) & 0x40) == 0 || a == 0xFFFF) return 1;
    }
    return -1;
}

std::vector<std::pair<const char*, std::function<int()>>> JedecPpbUsbOptionRoutines() {
    return {{"RdSecProtY2_396", RdSecProtY2_396}, {"SectorUnProtectPPB2", SectorUnProtectPPB2}};
}

void RegisterJedecPpbUsb() {
    AlgoRecord r;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Option = Option;
    r.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoJedecPpb, r);
}

}  // namespace fennick
