#include "algo/parallel/intel_usb_buffer_flash.h"

#include <optional>
#include <string>

#include "algo/parallel/intel_block_tables.h"
#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_engine.h"
#include "algo/parallel/jedec_protect.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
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
constexpr int kMfgMacronix = 30, kMfgSt = 49;
constexpr int kPollD7 = 128;
constexpr int kWaveformSetup = 0xE402, kWaveformPoll = 0xE425;
// Register 6 holds the buffer command; register 15 strobes it at each chunk.
constexpr int kRegBufferCmd = 6, kRegBufferStrobe = 15;
constexpr int kCtl4IdRead = 111, kCtl4Idle = 47, kCtl4ReadAlt = 101;
constexpr int kLockWaitReads = 10000;
constexpr int kBlockTries = 40, kChipTries = 1000;
constexpr std::uint32_t kFlagUnlockByTable = 0x200, kFlagLongPoke = 0x400;

// Block size in addresses by sub-algorithm.
struct BlockRow {
    int subAlgo;
    std::uint32_t size;
};
constexpr BlockRow kBlockSizes[] = {{0, 0x10000}, {1, 0x8000}, {76, 0x200000}, {80, 0x400000}, {159, 0x10000},
                                    {160, 0x10000}};

struct State37 {
    std::uint32_t blockSize = 0;
    bool unlockByTable = false, longPoke = false;
    int scheme = 0;
};
State37 s37;

bool NameHas(const char* text) { return CurDevName.find(text) != std::string::npos; }

// The part's block size and socket scheme (1), or a refusal before anything
// is powered: nothing of the previous device carries over (-1).
int Resolve37() {
    std::optional<std::uint32_t> size;
    for (const BlockRow& r : kBlockSizes)
        if (r.subAlgo == SubAlgo) size = r.size;
    if (!size) {
        LogPrintf("-%s: no block size for sub-algorithm %d", CurDevName.c_str(), SubAlgo);
        return -1;
    }
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    switch (pins) {
        case 48:
            s37.scheme = 0;
            break;
        case 44:
            s37.scheme = 1;
            break;
        case 56:
        case 64:
            s37.scheme = 2;
            break;
        default:
            LogPrintf("-%s: no socket scheme for a %d-pin package", CurDevName.c_str(), pins);
            return -1;
    }
    s37.blockSize = *size;
    s37.unlockByTable = (CurDev.DevFlags & kFlagUnlockByTable) != 0;
    s37.longPoke = (CurDev.DevFlags & kFlagLongPoke) != 0;
    return 1;
}

void Setup37(int type) {
    OpState.Page = static_cast<std::uint32_t>(pg.Page);
    SchNo = s37.scheme;
    HwFunc.WrReg(reg::kScheme, SchNo);
    DbgPrintf("SchNo:%d PinInfoData[PinStyle].VppPin:%d", SchNo, PinInfo(CurDev.PinStyle).VppPin);
    DbgPrintf("Option:%04x Page:%d SubAlgo:%d SubAlgo1:%d", CurDev.DevFlags, pg.Page, SubAlgo, SubAlgo1);
    int vccp = type == kOpProgram ? pg.Vccp / 10 : IntelReadVcc();
    if ((NameHas("TE28F640J3D") || NameHas("TE28F128J3D")) && (type == 2 || type == 3)) {
        DbgPrintf("device is TE28F640J3D,TE28F128J3D!! VERIFY or READ VCCP=25");
        vccp = 25;
    }
    if (NameHas("RC28F256J3F") && (type == 0 || type == 2 || type == 3)) vccp = 23;
    if (NameHas("JS28F128J3F") || NameHas("JS28F640J3F")) vccp = 25;
    OpState.VCCP = vccp;
    HwFunc.SetPull(2, vccp > 44 ? 33 : vccp);
    PowerOnPar();
    UsbPokeXdata(kWaveformSetup, s37.longPoke ? 50 : 20);
    UsbPokeXdata(kWaveformPoll, 60);
}

void ReadArray37() {
    WrAddr16Data8(0, kIntelReadArray);
    HwFunc.Delay(200);
}

// The identifier word at a + 2 (the lock bit of the block at a); 0 when the
// read failed.
std::uint16_t RdIdAt37(std::uint32_t a) {
    HwFunc.WrReg(reg::kCtl4, kCtl4IdRead);
    WrAddr32Data16(a, kIntelReadId);
    const std::uint16_t v = USB_RdRom(512) == 1 ? UsbRbWord(2) : 0;
    HwFunc.WrReg(reg::kCtl4, kCtl4Idle);
    return v;
}

int WaitSr37(int n) {
    for (int i = 0; i < n; ++i) {
        HwFunc.Delay(100);
        if (USB_RdRom(512) != 1) return -1;
        if (UsbRbWord(0) & kIntelReady) return 1;
    }
    return -1;
}

int ClearLocks37() {
    WrAddr16Data8(0, kIntelLockSetup);
    WrAddr16Data8(0, kIntelUnlock);
    if (WaitSr37(kLockWaitReads) != 1) return -1;
    ReadArray37();
    return 1;
}

int UnlockByTable37() {
    const auto row = BlockStartTbl(SubAlgo);
    if (!row) return -1;
    for (int i = 0; i < row->count; ++i) {
        const std::uint32_t a = row->start[static_cast<std::size_t>(i)] * 4096;
        SetAddr32(a);
        WrAddr16Data8(a, kIntelLockSetup);
        WrAddr16Data8(a, kIntelUnlock);
        HwFunc.Delay(100);
    }
    return 1;
}

int ClearLocksIfAny37() {
    for (std::uint64_t a = 0; a < CurDev.Size; a += s37.blockSize)
        if (RdIdAt37(static_cast<std::uint32_t>(a)) & 1)
            if (ClearLocks37() != 1) return -1;
    return 1;
}

int UnlockStep37() { return s37.unlockByTable ? UnlockByTable37() : ClearLocksIfAny37(); }

// One write-buffer chunk of Page words from CurAddr.
int PgmBuf37() {
    if (IsBufBlankChunk16()) return 1;
    const bool rc256 = NameHas("RC28F256J3F");
    const std::uint32_t a = OpState.CurAddr;
    const int words = CurPageCells();
    HwFunc.WrReg(kRegBufferStrobe, 1);
    PulseC4(rc256 ? 900 : 500);
    HwFunc.WrReg(kRegBufferStrobe, 0);
    if (rc256 || NameHas("DT28F320S"))
        WrAddr16Data16(a, static_cast<std::uint16_t>(words - 1));
    else
        WrAddr16Data8(a, static_cast<std::uint8_t>(words - 1));
    for (int i = 0; i < words; ++i) {
        const std::uint32_t w = PageCell(16, i);
        const std::uint32_t at = a + static_cast<std::uint32_t>(i);
        HwFunc.WrReg(reg::kAddr0, static_cast<int>(at & 0xFF));
        if (rc256) HwFunc.WrReg(reg::kAddr8, static_cast<int>((at >> 8) & 0xFF));
        HwFunc.WrReg(reg::kDataHi, static_cast<int>((w >> 8) & 0xFF));
        HwFunc.WrReg(reg::kDataLo, static_cast<int>(w & 0xFF));
    }
    HwFunc.WrReg(reg::kDataLo, kIntelConfirm);
    if (CurMfgNo == kMfgMacronix || CurMfgNo == kMfgSt || s37.unlockByTable) PulseC4(500);
    return 1;
}

// The programming supply on for as long as the object lives.
class Vpp37 {
public:
    Vpp37() { VppOnOff(1); }
    ~Vpp37() { VppOnOff(0); }
    Vpp37(const Vpp37&) = delete;
    Vpp37& operator=(const Vpp37&) = delete;
};

int Id37() {
    if (const int r = Resolve37(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup37(kOpRead);
    UsbPokeXdata(kWaveformSetup, 50);
    HwFunc.WrReg(reg::kCtl4, kCtl4IdRead);
    WrAddr32Data16(0, kIntelReadId);
    if (USB_RdRom(512) != 1) return -1;
    IdRd = UsbRbWord(0);
    IdRd2 = UsbRbWord(1);
    for (int i : {0, 1, 2, 128, 129, 130, 131, 132, 133, 134, 135, 136})
        DbgPrintf("Addr:%02X Data:%04X", i, UsbRbWord(i));
    HwFunc.WrReg(reg::kCtl4, kCtl4Idle);
    return 1;
}

int Rd37(int type) {
    if (const int r = Resolve37(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup37(type);
    int mode = kCtl4ReadAlt;
    if (HwModel == 4 && !NameHas("28F320J5") && !NameHas("JS28F320J3F")) mode = kCtl4IdRead;
    HwFunc.WrReg(reg::kCtl4, mode);
    return RdLoopRom16All(type);
}

int Pgm37() {
    if (const int r = Resolve37(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup37(kOpProgram);
    Vpp37 vpp;
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegBufferCmd, kIntelWriteBuffer);
    if (UnlockStep37() != 1) return -1;
    DbgPrintf("Ce: %Xh", ChipEnd);
    int r = PgmLoopChunk16(PgmBuf37);
    PulseC4(500);
    if (r == 1) r = FinalPollingCheck(ChipEnd);
    return r;
}

int Era37() {
    if (SubAlgo1 > 1) {
        LogPrintf("-%s: no erase for sub-algorithm %d", CurDevName.c_str(), SubAlgo1);
        return 0;
    }
    if (const int r = Resolve37(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup37(kOpProgram);
    Vpp37 vpp;
    if (UnlockStep37() != 1) return -1;
    if (SubAlgo1 == 1) {
        WrAddr16Data8(0, kIntelReadStatus);
        PulseC4(1000);
        WrAddr16Data8(0, kIntelChipEraseSetup);
        WrAddr16Data8(0, kIntelConfirm);
        OpState.pgm_d = kIntelReady;
        return PulseUntilPoll(kPollD7, kChipTries, true);
    }
    // From the block that holds the range's first address, so that a range
    // that starts inside a block still erases every block it touches.
    for (std::uint64_t a = ChipStart - ChipStart % s37.blockSize; a <= ChipEnd; a += s37.blockSize) {
        const auto at = static_cast<std::uint32_t>(a);
        OpState.CurAddr = at;
        if (const int r = AddrModCheck(at); r != 1) return r;
        SetAddr32(at);
        WrAddr16Data8(at, kIntelEraseSetup);
        WrAddr16Data8(at, kIntelConfirm);
        OpState.pgm_d = kIntelReady;
        if (const int r = PulseUntilPoll(kPollD7, kBlockTries, false); r != 1) return r;
    }
    return 1;
}

// ---- Sector protection ----

// The dialog's routines run outside an operation: the device's logic goes in
// first (nothing is sent when it is in already).
int DialogSetUp37(SectorTables& tables) {
    if (const int r = Resolve37(); r != 1) return r;
    if (!CurrentSectorTables(tables) || tables.groups.size() < 2 ||
        tables.groups.size() - 1 > SectorProtByte.Get().size())
        return -1;
    return HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) == 1 ? 1 : -1;
}


// The lock bit of each group into its protect byte. The lock bit is the
// identifier word at the group's start + 2: the read starts there.
int SecProtRd37() {
    SectorTables tables;
    if (const int r = DialogSetUp37(tables); r != 1) return r;
    auto marks = SectorProtByte.Get();
    PowerScope power(PowerOffPar);
    Setup37(kOpRead);
    for (std::size_t i = 0; i + 1 < tables.groups.size(); ++i) {
        const std::uint32_t a = tables.groups[i] + kIntelIdLock;
        SetAddr32(a);
        WrAddr32Data16(a, kIntelReadId);
        if (USB_RdRom(512) != 1) return -1;
        const int status = UsbRbWord(0) & 0xFF;
        DbgPrintf(" %d : SectorStatus = %x", static_cast<int>(i), status);
        if ((status & 0xFE) == 0xFE) {
            LogPrintf("Wrong Protection data");
            return -1;
        }
        marks[i] = status == 1 ? 1 : 0;
    }
    return 1;
}

// Every lock cleared, then the marked groups locked. A clear or a lock that
// never finishes fails the write.
int SecProtWr37() {
    SectorTables tables;
    if (const int r = DialogSetUp37(tables); r != 1) return r;
    const auto marks = SectorProtByte.Get();
    PowerScope power(PowerOffPar);
    Setup37(kOpProgram);
    Vpp37 vpp;
    WrAddr16Data8(0, kIntelLockSetup);
    WrAddr16Data8(0, kIntelUnlock);
    if (WaitSr37(kLockWaitReads) != 1) return -1;
    for (std::size_t i = 0; i + 1 < tables.groups.size(); ++i) {
        if (!marks[i]) continue;
        const std::uint32_t a = tables.groups[i];
        DbgPrintf("protect block = %d, Addr = %06x", static_cast<int>(i), a);
        SetAddr32(a);
        WrAddr16Data8(a, kIntelLockSetup);
        WrAddr16Data8(a, kIntelLockBlock);
        if (WaitSr37(kLockWaitReads) != 1) return -1;
    }
    return 1;
}

int Option37() { return ShowDevOptionOf(kAlgoIntelUsbBufferFlash); }

}  // namespace

std::vector<std::pair<const char*, std::function<int()>>> IntelUsbBufferFlashOptionRoutines() {
    return {{"RdSecProtY2_37", SecProtRd37}, {"PgmSecProtY2_37", SecProtWr37}};
}

void RegisterIntelUsbBufferFlash() {
    AlgoRecord r;
    r.ReadId = Id37;
    r.Read = Rd37;
    r.Program = Pgm37;
    r.Erase = Era37;
    r.Option = Option37;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbBufferFlash, r);
}

}  // namespace fennick
