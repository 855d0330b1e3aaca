#include "algo/parallel/intel_buffer_flash.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_engine.h"
#include "algo/parallel/jedec_protect.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/bus/parallel_engine.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

// ---- Pins ----

struct PackageMap {
    int pins;
    std::initializer_list<int> addr;  // A0 upwards
    std::array<std::uint8_t, 16> data;
    std::uint8_t ce, oe, we, reset, wp, vpp, byte, vcc, gnd;  // 0: no pin
};

// SOP44 and TSOP48 as the parts number them, as socket pins.
const PackageMap kPackageMaps[] = {
    {44,
     {13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4},
     {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33},
     14,
     16,
     45,
     46,
     0,
     3,
     35,
     25,
     34},
    {48,
     {25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 15, 10, 9},
     {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
     26,
     28,
     11,
     12,
     14,
     13,
     0,
     37,
     27},
};
// The adapters of the larger packages.
constexpr int kAdapter56 = 72, kAdapter64 = 125;

// ---- Family values ----

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr std::uint32_t kFlagTableUnlock = 0x200;
constexpr int kIdWords37 = 3, kIdWords507 = 137;
constexpr int kClearTries = 10000;
constexpr int kLockTries37 = 10000, kLockTries507 = 100;
constexpr int kEraseTries = 5000, kEraseTriesMx26l6419 = 15000, kEraseTries507 = 4000;
constexpr int kChipEraseTries = 100000;
constexpr std::uint32_t kStatusTryUs = 100;
constexpr std::uint32_t kReadArrayUs = 200;

// Erase block step by sub-algorithm.
struct BlockStep {
    int subAlgo;
    std::uint32_t step;
};
constexpr BlockStep kBlockSteps[] = {{0, 0x10000},   {1, 0x8000},    {76, 0x200000},
                                     {80, 0x400000}, {159, 0x10000}, {160, 0x10000}};

struct Family {
    int algo = kAlgoIntelBufferFlash;
    std::uint32_t blockStep = 0;
    std::vector<std::uint32_t> groups;  // protection-group starts, the end last
};
Family fam;

void PowerDown() { IntelEnginePowerDown(); }

std::optional<std::uint32_t> BlockStepOf(int subAlgo) {
    for (const BlockStep& b : kBlockSteps)
        if (b.subAlgo == subAlgo) return b.step;
    return std::nullopt;
}

bool NameHasJ3F() {
    for (const char* n : {"28F320J3F", "28F640J3F", "28F128J3F", "28F256J3F"})
        if (DevNameHas(n)) return true;
    return false;
}

// The part's protection groups (its blocks) from its layout, before anything
// is switched on: false with a message when the sub-algorithm has none.
bool LoadGroups() {
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return false;
    fam.groups = tables.groups;
    return true;
}
std::size_t GroupCountOf() { return fam.groups.empty() ? 0 : fam.groups.size() - 1; }

// The map of the device's package: 1, or -1 with "Wrong pin info" and
// nothing switched on.
int FillMap(int algo) {
    ClearParPinMap();
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    int r = -1;
    if (algo == kAlgoIntelBufferFlashOtp) {
        if (pins == 56 && CurDev.AdtNo == kAdapter56) r = SetAdtPinMap(kAdapter56);
    } else if (pins == 56) {
        r = SetAdtPinMap(kAdapter56);
    } else if (pins == 64) {
        r = SetAdtPinMap(kAdapter64);
    } else if (const auto m = IntelBufferFlashPinMap(pins)) {
        ParPinMap = *m;
        r = 1;
    }
    if (r != 1) {
        ClearParPinMap();
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName);
    }
    return r;
}

// What a set-up decides before any supply: -1 (logged) refuses the device.
// Algorithm 507 walks its groups in every entry; algorithm 37 only for the
// table unlock and the dialog's routines.
int Decide(int algo, bool groups) {
    fam.algo = algo;
    if (FillMap(algo) != 1) return -1;
    if (algo == kAlgoIntelBufferFlash) {
        // A sub-algorithm outside the table has no block step of its own;
        // the previous device's would erase the wrong blocks.
        const auto step = BlockStepOf(SubAlgo);
        if (!step) {
            DbgPrintf("Wrong setting");
            LogPrintf("%s: no erase block size for sub-algorithm %d", CurDevName, SubAlgo);
            return -1;
        }
        fam.blockStep = *step;
    }
    if (pg.Page <= 0) {
        LogPrintf("%s: the write buffer needs a page size", CurDevName);
        return -1;
    }
    fam.groups.clear();
    if (groups && !LoadGroups()) return -1;
    return 1;
}

int SetUp37(int op, bool groups = false) {
    DbgPrintf("----------------> 28Fx00pgY3");
    DbgPrintf(" DownNoOrg:%d", CurDevEntry.DownNo);
    if (Decide(kAlgoIntelBufferFlash, groups || (CurDev.DevFlags & kFlagTableUnlock)) != 1) return -1;
    if (IntelLoadMap() != 1) return -1;
    HwFunc.WrReg(kParRegBusTiming, 1);
    OpState.Page = pg.Page;
    const int busSpeed = DevNameHas("28F320J5") ? 8 : 5;
    DbgPrintf("AdtNo:%d", CurDev.AdtNo);
    DbgPrintf("Page:%d", OpState.Page);
    DbgPrintf("AddrMod:%x", OpState.AddrMod);
    DbgPrintf("SchNo:%d PinInfoData[PinStyle].VppPin:%d", SchNo, PinInfo(CurDev.PinStyle).VppPin);
    DbgPrintf("Option:%04x Page:%d SubAlgo:%d SubAlgo1:%d", CurDev.DevFlags, OpState.Page, SubAlgo, SubAlgo1);

    HwFunc.WrReg(kParRegBusSpeed, busSpeed);
    DbgPrintf("lcBusSpeed:%d", busSpeed);
    SetPollingMode(bmPolD7_H);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + 2000));

    IntelSetCtrl(kCtrlReset, kParFuncLow);
    IntelSetCtrl(kCtrlWp, kParFuncLow);
    const int vcc = op == kOpProgram ? pg.Vccp / 10 : NameHasJ3F() ? 25 : IntelReadVcc();
    OpState.VCCP = vcc;
    HwFunc.SetPull(1, vcc > 40 ? 33 : vcc);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(1);
    IntelSetCtrl(kCtrlByte, kParFuncHigh);
    IntelSetCtrl(kCtrlWp, kParFuncHigh);
    IntelSetCtrl(kCtrlReset, kParFuncHigh);
    HwFunc.DelayMs(10);
    IntelSetCtrl(kCtrlCe, kParFuncLow);
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    HwFunc.DelayMs(1);
    return 1;
}

int SetUp507(int op) {
    DbgPrintf("----------------> 28Fx00pg1Y3");
    DbgPrintf("DownNoOrg:%d", CurDevEntry.DownNo);
    if (Decide(kAlgoIntelBufferFlashOtp, true) != 1) return -1;
    if (IntelLoadMap() != 1) return -1;
    HwFunc.WrReg(kParRegBusTiming, 1);
    OpState.Page = pg.Page;
    DbgPrintf("Page:%d", OpState.Page);
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    HwFunc.WrReg(kParRegBusSpeed, 4);
    DbgPrintf("lcBusSpeed:%d", 4);
    SetPollingMode(bmPolD7_H);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + 1000));
    DbgPrintf("pg.Tpwp:%d", pg.Tpwp);

    IntelSetCtrl(kCtrlReset, kParFuncLow);
    IntelSetCtrl(kCtrlWp, kParFuncLow);
    const int vcc = op == kOpProgram ? pg.Vccp / 10 : IntelReadVcc();
    OpState.VCCP = vcc;
    HwFunc.SetPull(0, vcc);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(1);
    IntelSetCtrl(kCtrlReset, kParFuncHigh);
    HwFunc.DelayMs(1);
    IntelSetCtrl(kCtrlByte, kParFuncHigh);
    IntelSetCtrl(kCtrlWp, kParFuncHigh);
    IntelSetCtrl(kCtrlCe, kParFuncLow);
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    HwFunc.DelayMs(1);
    return 1;
}

int SetUp(int algo, int op) { return algo == kAlgoIntelBufferFlashOtp ? SetUp507(op) : SetUp37(op); }

// ---- Helpers of both families ----

void ReadArray() {
    WrAddr16Data8(0, kIntelReadArray);
    HwFunc.Delay(kReadArrayUs);
}

// The identifier space of the block at a: the words from a after 90h there.
int IdWords(std::uint32_t a, std::span<std::uint16_t> words) {
    WrAddr32Data16(a, kIntelReadId);
    return IntelReadWords(words);
}

// The lock word of the block at a (bit 0: locked); -1 when the read failed.
int LockStatus(std::uint32_t a) {
    std::vector<std::uint16_t> words(fam.algo == kAlgoIntelBufferFlashOtp ? kIdWords507 : kIdWords37);
    if (IdWords(a, words) != 1) return -1;
    return words[kIntelIdLock];
}

// Up to n reads 100 us apart until the status reads ready: 1, or -1 after n
// tries, a failed read or a ready status that reports the command failed.
int StatusWait(int n) {
    for (int i = 0; i < n; ++i) {
        HwFunc.Delay(kStatusTryUs);
        std::uint16_t st = 0;
        if (IntelReadWords(std::span(&st, 1)) != 1) return -1;
        if (st & kIntelReady) {
            if (IntelWriteFailed(st)) {
                DbgPrintf("Status:%02X", st);
                WrAddr16Data8(0, kIntelClearStatus);
                return -1;
            }
            return 1;
        }
    }
    return -1;
}

// Every lock bit cleared (60h, D0h).
int ClearAllLocks() {
    WrAddr16Data8(0, kIntelLockSetup);
    WrAddr16Data8(0, kIntelUnlock);
    const int r = StatusWait(kClearTries);
    ReadArray();
    return r;
}

// The write buffer, one chunk of the page loop at CurAddr.
int WriteBuffer() {
    const std::uint32_t addr = OpState.CurAddr;
    const int n = CurPageCells();
    if (n <= 0) return 1;
    const int step = std::max(OpState.BuffInc, 1);
    std::vector<std::uint16_t> words(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int at = OpState.Cur + i * step;
        std::uint16_t w = at >= 0 && at < kWindowCells16 ? Buffer16[at] : static_cast<std::uint16_t>(0xFFFF);
        if (svByteSwap.Get() != 0) w = static_cast<std::uint16_t>((w << 8) | (w >> 8));
        words[static_cast<std::size_t>(i)] = w;
    }
    const auto blank = static_cast<std::uint16_t>(OpState.blankcharxx);
    if (std::all_of(words.begin(), words.end(), [blank](std::uint16_t w) { return w == blank; })) return 1;
    // E8h where the address registers stand; the engine polls until the
    // buffer is free.
    HwFunc.WrReg(kParRegDataLow, kIntelWriteBuffer);
    HwFunc.WrReg(kParRegOverPgm, 0);
    // The count of the words this chunk sends: a range that starts or ends
    // inside a buffer page sends fewer than a page. A word-form cycle: the
    // page loop has set the higher address lines.
    WrAddr16Data16(addr, static_cast<std::uint16_t>(n - 1));
    for (int i = 0; i < n; ++i) {
        const std::uint32_t a = addr + static_cast<std::uint32_t>(i);
        HwFunc.WrReg(kParRegAddr0, static_cast<int>(a & 0xFF));
        if (fam.algo == kAlgoIntelBufferFlash) HwFunc.WrReg(kParRegAddr8, static_cast<int>((a >> 8) & 0xFF));
        HwFunc.WrReg(kParRegDataHigh, words[static_cast<std::size_t>(i)] >> 8);
        HwFunc.WrReg(kParRegDataLow, words[static_cast<std::size_t>(i)] & 0xFF);
    }
    HwFunc.WrReg(kParRegDataLow, kIntelConfirm);
    HwFunc.WrReg(kParRegOverPgm, 0);
    if (fam.algo == kAlgoIntelBufferFlash) return UsbFlush() == 1 ? 1 : -1;
    return 1;
}

// Algorithm 37's unlock before programming and erasing: the listed blocks
// one by one, or every lock bit when some block is locked.
int Unlock37() {
    if (CurDev.DevFlags & kFlagTableUnlock) {
        for (std::size_t g = 0; g < GroupCountOf(); ++g) {
            const std::uint32_t start = fam.groups[g];
            SetAddr32(start);
            WrAddr16Data8(start, kIntelLockSetup);
            WrAddr16Data8(start, kIntelUnlock);
            HwFunc.Delay(100);
        }
        return 1;
    }
    for (std::uint32_t b = 0; b < CurDev.Size; b += fam.blockStep) {
        const int st = LockStatus(b);
        if (st < 0) return -1;
        if (st & 1) return ClearAllLocks();
    }
    return 1;
}

// After the ready bit: the erase-error bit fails the block (a locked block
// and a low programming supply set it too).
int EraseStatus(std::uint32_t block) {
    const std::uint16_t st = UsbRbWord(0);
    if (!IntelEraseFailed(st)) return 1;
    DbgPrintf("Erase error Addr:%X Status:%02X", block, st);
    WrAddr16Data8(0, kIntelClearStatus);
    return -1;
}

// Algorithm 37 writes 20h and D0h where the address registers stand,
// algorithm 507 as byte-form cycles at the block.
int EraseBlock(std::uint32_t block, int tries) {
    SetAddr32(block);
    if (fam.algo == kAlgoIntelBufferFlashOtp) {
        WrAddr16Data8(block, kIntelEraseSetup);
        WrAddr16Data8(block, kIntelConfirm);
    } else {
        HwFunc.WrReg(kParRegDataLow, kIntelEraseSetup);
        HwFunc.WrReg(kParRegDataLow, kIntelConfirm);
    }
    const int r = PollParReady(tries, false);
    if (r != 1) return r;
    return EraseStatus(block);
}

// ---- Entries ----

template <int Algo>
int ReadId() {
    PowerScope power(PowerDown);
    if (SetUp(Algo, kOpRead) != 1) return -1;
    std::vector<std::uint16_t> words(kIdWords507);
    if (IdWords(0, words) != 1) return -1;
    IdRd = words[0];
    IdRd2 = words[1];
    if (Algo == kAlgoIntelBufferFlashOtp) {
        if ((pg.MfgId >> 8) == 0) IdRd &= 0xFF;
        if ((pg.DevId >> 8) == 0) IdRd2 &= 0xFF;
    } else {
        DbgPrintf("MfgIdRd:0x%04x DevIdRd:0x%04X", IdRd, IdRd2);
    }
    for (std::uint32_t a : {0u, 1u, 2u}) DbgPrintf("Addr:%02X Data:%04X", a, words[a]);
    for (std::uint32_t a = kIntelIdProtLock; a <= kIntelIdProtLast; ++a) DbgPrintf("Addr:%02X Data:%04X", a, words[a]);
    return 1;
}

template <int Algo>
int Read(int type) {
    PowerScope power(PowerDown);
    if (SetUp(Algo, kOpRead) != 1) return -1;
    return RdParWords16(type);
}

template <int Algo>
int Program() {
    PowerScope power(PowerDown);
    if (SetUp(Algo, kOpProgram) != 1) return -1;
    IntelVppScope vpp;
    vpp.On();
    if (Algo == kAlgoIntelBufferFlash && Unlock37() != 1) return -1;
    return PgmLoopChunk16(WriteBuffer);
}

int Erase37() {
    if (SubAlgo1 != 0 && SubAlgo1 != 1) {
        DbgPrintf("Wrong setting");
        LogPrintf("%s: no erase method %d", CurDevName, SubAlgo1);
        return -1;
    }
    PowerScope power(PowerDown);
    if (SetUp37(kOpProgram) != 1) return -1;
    IntelVppScope vpp;
    vpp.On();
    if (Unlock37() != 1) return -1;
    if (SubAlgo1 == 1) {
        WrAddr16Data8(0, kIntelReadStatus);
        PulseC4(1000);
        WrAddr16Data8(0, kIntelChipEraseSetup);
        WrAddr16Data8(0, kIntelConfirm);
        const int r = PollParReady(kChipEraseTries, true);
        return r == 1 ? EraseStatus(0) : r;
    }
    const int tries = DevNameHas("MX26L6419") ? kEraseTriesMx26l6419 : kEraseTries;
    // Every block that holds a cell of the range, from the one at ChipStart:
    // stepping from a start inside a block would miss the block of the end.
    for (std::uint64_t b = ChipStart - ChipStart % fam.blockStep; b <= ChipEnd; b += fam.blockStep) {
        const auto block = static_cast<std::uint32_t>(b);
        if (const int e = AddrModCheck(block); e != 1) return e;
        if (const int r = EraseBlock(block, tries); r != 1) return r;
    }
    return 1;
}

int Erase507() {
    PowerScope power(PowerDown);
    if (SetUp507(kOpProgram) != 1) return -1;
    IntelVppScope vpp;
    vpp.On();
    for (std::size_t g = 0; g < GroupCountOf(); ++g) {
        const int st = LockStatus(fam.groups[g]);
        if (st < 0) return -1;
        if (st & 1) {
            DbgPrintf("Device Locked! Addr:%X read_d", fam.groups[g]);
            DbgPrintf("Unprotect()");
            if (ClearAllLocks() != 1) return -1;
            break;
        }
    }
    for (std::size_t g = 0; g < GroupCountOf(); ++g) {
        if (const int e = AddrModCheck(fam.groups[g]); e != 1) return e;
        if (const int r = EraseBlock(fam.groups[g], kEraseTries507); r != 1) return r;
    }
    return 1;
}

// Dialog Read (algorithm 37): every group's lock bit into the protect marks.
int RdSecProtY3_37() {
    PowerScope power(PowerDown);
    if (SetUp37(kOpRead, true) != 1) return -1;
    auto marks = SectorProtByte.Get();
    for (std::size_t g = 0; g < GroupCountOf() && g < marks.size(); ++g) {
        // The lock word sits at the block's third word: the first of the
        // words read from there.
        const std::uint32_t at = fam.groups[g] + kIntelIdLock;
        std::array<std::uint16_t, kIdWords37> words{};
        if (IdWords(at, words) != 1) return -1;
        const int status = words[0] & 0xFF;
        DbgPrintf(" %d : SectorStatus = %x", static_cast<int>(g), status);
        if ((status & 0xFE) == 0xFE) {
            LogLine("Wrong Protection data");
            return -1;
        }
        marks[g] = status == 1 ? 1 : 0;
    }
    return 1;
}

// Dialog Write (algorithm 37): every lock bit cleared, the marked groups locked.
int PgmSecProtY3_37() {
    PowerScope power(PowerDown);
    if (SetUp37(kOpProgram, true) != 1) return -1;
    IntelVppScope vpp;
    vpp.On();
    SetAddr32(0);
    WrAddr16Data8(0, kIntelLockSetup);
    WrAddr16Data8(0, kIntelUnlock);
    if (StatusWait(kLockTries37) != 1) return -1;
    const auto marks = SectorProtByte.Get();
    for (std::size_t g = 0; g < GroupCountOf() && g < marks.size(); ++g) {
        if (!marks[g]) continue;
        const std::uint32_t start = fam.groups[g];
        DbgPrintf("protect block = %d, Addr = %06x", static_cast<int>(g), start);
        SetAddr32(start);
        WrAddr16Data8(start, kIntelLockSetup);
        WrAddr16Data8(start, kIntelLockBlock);
        if (StatusWait(kLockTries37) != 1) return -1;
    }
    return 1;
}

int SectorStatus28Fx00pg1Y2() {
    PowerScope power(PowerDown);
    if (SetUp507(kOpRead) != 1) return -1;
    auto marks = SectorProtByte.Get();
    for (std::size_t g = 0; g < GroupCountOf() && g < marks.size(); ++g) {
        const int st = LockStatus(fam.groups[g]);
        if (st < 0) return -1;
        DbgPrintf("SectorStatus28Fx00pg1Y2() %d, %02X", static_cast<int>(g), st);
        marks[g] = st != 0 ? 1 : 0;
    }
    std::vector<std::uint16_t> words(kIdWords507);
    if (IdWords(0, words) != 1) return -1;
    DbgPrintf("0x00:%04X", words[0]);
    DbgPrintf("0x01:%04X", words[1]);
    DbgPrintf("0x02:%04X", words[2]);
    for (std::uint32_t a = kIntelIdProtLock; a <= kIntelIdProtLast; ++a) DbgPrintf("0x%02X:%04X", a, words[a]);
    for (std::size_t i = 0; i < 4; ++i) svOtpBlockAddr[static_cast<std::uint32_t>(i)].Set(words[0x85 + i]);
    return 1;
}

// Every group's lock state made equal to its mark, each group checked.
int SectorLock28Fx00pg1Y2() {
    PowerScope power(PowerDown);
    if (SetUp507(kOpProgram) != 1) return -1;
    IntelVppScope vpp;
    vpp.On();
    const auto marks = SectorProtByte.Get();
    const std::size_t groups = std::min(GroupCountOf(), marks.size());
    for (std::size_t g = 0; g < groups; ++g) {
        const int st = LockStatus(fam.groups[g]);
        if (st < 0) return -1;
        if (st == 1 && !marks[g]) {
            DbgPrintf("Unprotect()");
            if (ClearAllLocks() != 1) {
                ReadArray();
                return -1;
            }
            break;
        }
    }
    int r = 1;
    for (std::size_t g = 0; g < groups && r == 1; ++g) {
        const std::uint32_t start = fam.groups[g];
        ReadArray();
        const int st = LockStatus(start);
        if (st < 0) return -1;
        if (st == 0 && marks[g]) {
            DbgPrintf("protect Block No. %d", static_cast<int>(g));
            ReadArray();
            SetAddr32(start);
            WrAddr16Data8(0, kIntelLockSetup);
            WrAddr16Data8(0, kIntelLockBlock);
            if (StatusWait(kLockTries507) != 1) {
                r = -1;
                break;
            }
        }
        ReadArray();
        const int now = LockStatus(start);
        if (now < 0 || (now & 1) != (marks[g] ? 1 : 0)) r = -1;
    }
    ReadArray();
    return r;
}

int Option37() { return ShowDevOptionOf(kAlgoIntelBufferFlash); }

}  // namespace

std::optional<ParPinMapData> IntelBufferFlashPinMap(int pinCount) {
    for (const PackageMap& p : kPackageMaps) {
        if (p.pins != pinCount) continue;
        ParPinMapData m;
        m.Addr.fill(kParNoLine);
        m.Data.fill(kParNoLine);
        m.Ctrl.fill(kParNoCtrl);
        std::size_t i = 0;
        for (int pin : p.addr) m.Addr[i++] = static_cast<std::uint8_t>(pin);
        m.Data = p.data;
        auto ctrl = [](std::uint8_t pin) { return pin ? pin : kParNoCtrl; };
        m.C(kCtrlCe) = p.ce;
        m.C(kCtrlOe) = p.oe;
        m.C(kCtrlWe) = p.we;
        m.C(kCtrlReset) = ctrl(p.reset);
        m.C(kCtrlWp) = ctrl(p.wp);
        m.C(kCtrlVpp) = ctrl(p.vpp);
        m.C(kCtrlByte) = ctrl(p.byte);
        m.C(kCtrlVcc) = ctrl(p.vcc);
        m.C(kCtrlGnd) = ctrl(p.gnd);
        return m;
    }
    return std::nullopt;
}

std::vector<std::pair<const char*, std::function<int()>>> IntelBufferFlashOptionRoutines() {
    return {{"RdSecProtY3_37", RdSecProtY3_37},
            {"PgmSecProtY3_37", PgmSecProtY3_37},
            {"SectorStatus28Fx00pg1Y2", SectorStatus28Fx00pg1Y2},
            {"SectorLock28Fx00pg1Y2", SectorLock28Fx00pg1Y2}};
}

void RegisterIntelBufferFlash() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = ReadId<kAlgoIntelBufferFlash>;
    r.Read = Read<kAlgoIntelBufferFlash>;
    r.Program = Program<kAlgoIntelBufferFlash>;
    r.Erase = Erase37;
    r.Option = Option37;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoIntelBufferFlash, r);

    AlgoRecord o;
    o.Group = 99;
    o.ReadId = ReadId<kAlgoIntelBufferFlashOtp>;
    o.Read = Read<kAlgoIntelBufferFlashOtp>;
    o.Program = Program<kAlgoIntelBufferFlashOtp>;
    o.Erase = Erase507;
    o.Security = SectorLock28Fx00pg1Y2;
    // The program-option dialog, from which the sector-protection dialog opens.
    o.Option = [] { return Svc().ShowPgmOption ? Svc().ShowPgmOption() : kNotAvailable; };
    AddAlgoRecord(AlgoTableId::Bus, kAlgoIntelBufferFlashOtp, o);
}

}  // namespace fennick
