#include "algo/parallel/intel_usb_buffer_flash.h"

#include <optional>
#include <span>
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
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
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
    std::uint32_t BlockSize37 = 0;  // addresses a block, for erase and the lock checks
    bool UnlockByTbl37 = false, LongPoke37 = false;
    int scheme = 0;
};
State37 s37;

bool NameHas(const char* text) { return CurDevName.find(text) != std::string::npos; }

// The socket scheme by package, or -1 with a message: a package without
// one carries nothing of the previous device over.
int SchemeOf() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    switch (pins) {
        case 48:
            return 0;
        case 44:
            return 1;
        case 56:
        case 64:
            return 2;
        default:
            LogPrintf("-%s: no socket scheme for a %d-pin package", CurDevName.c_str(), pins);
            return -1;
    }
}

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
    s37.scheme = SchemeOf();
    if (s37.scheme < 0) return -1;
    s37.BlockSize37 = *size;
    s37.UnlockByTbl37 = (CurDev.DevFlags & kFlagUnlockByTable) != 0;
    s37.LongPoke37 = (CurDev.DevFlags & kFlagLongPoke) != 0;
    return 1;
}

// A program by write buffers needs the buffer's size: none refuses before
// any supply is on (-1).
int BufferPageOk() {
    if (pg.Page > 0) return 1;
    LogPrintf("-%s: no write-buffer size", CurDevName.c_str());
    return -1;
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
    UsbPokeXdata(kWaveformSetup, s37.LongPoke37 ? 50 : 20);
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
    for (std::uint64_t a = 0; a < CurDev.Size; a += s37.BlockSize37)
        if (RdIdAt37(static_cast<std::uint32_t>(a)) & 1)
            if (ClearLocks37() != 1) return -1;
    return 1;
}

int UnlockStep37() { return s37.UnlockByTbl37 ? UnlockByTable37() : ClearLocksIfAny37(); }

// One write-buffer chunk of Page words from CurAddr: the logic's buffer
// command (strobe and wait), the word count, the words with only the low
// address register, D0h.
struct BufferSteps {
    std::uint32_t strobeWaitUs = 500;
    bool wordCount16 = false;  // the count as a 16-bit write
    bool addrHigh = false;     // register 9 too, for each word
    bool finalWait = false;    // a wait after D0h
};
int PgmBuffer(const BufferSteps& b) {
    if (IsBufBlankChunk16()) return 1;
    const std::uint32_t a = OpState.CurAddr;
    const int words = CurPageCells();
    HwFunc.WrReg(kRegBufferStrobe, 1);
    PulseC4(b.strobeWaitUs);
    HwFunc.WrReg(kRegBufferStrobe, 0);
    if (b.wordCount16)
        WrAddr16Data16(a, static_cast<std::uint16_t>(words - 1));
    else
        WrAddr16Data8(a, static_cast<std::uint8_t>(words - 1));
    for (int i = 0; i < words; ++i) {
        const std::uint32_t w = PageCell(16, i);
        const std::uint32_t at = a + static_cast<std::uint32_t>(i);
        HwFunc.WrReg(reg::kAddr0, static_cast<int>(at & 0xFF));
        if (b.addrHigh) HwFunc.WrReg(reg::kAddr8, static_cast<int>((at >> 8) & 0xFF));
        HwFunc.WrReg(reg::kDataHi, static_cast<int>((w >> 8) & 0xFF));
        HwFunc.WrReg(reg::kDataLo, static_cast<int>(w & 0xFF));
    }
    HwFunc.WrReg(reg::kDataLo, kIntelConfirm);
    if (b.finalWait) PulseC4(500);
    return 1;
}

int PgmBuf37() {
    const bool rc256 = NameHas("RC28F256J3F");
    BufferSteps b;
    b.strobeWaitUs = rc256 ? 900 : 500;
    b.wordCount16 = rc256 || NameHas("DT28F320S");
    b.addrHigh = rc256;
    b.finalWait = CurMfgNo == kMfgMacronix || CurMfgNo == kMfgSt || s37.UnlockByTbl37;
    return PgmBuffer(b);
}

// After its wait the part must read ready without an error: a buffer that
// the part did not take (or an empty socket) fails the program.
int PgmBuf507() {
    BufferSteps b;
    b.finalWait = true;
    if (PgmBuffer(b) != 1) return -1;
    if (USB_RdRom(512) != 1) return -1;
    // The status read clocks the address counter on, past a 64 KB boundary
    // near the end of one: the next chunks of this 64 KB take their high
    // address lines from the chunk's address again.
    SetAddr32(OpState.CurAddr);
    const std::uint16_t status = UsbRbWord(0);
    return (status & kIntelReady) && !IntelWriteFailed(status) ? 1 : -1;
}


// One block: 20h and D0h at its start, then the programmer's DQ7 poll (-1
// after 40 tries).
int EraBlock(std::uint32_t a) {
    OpState.CurAddr = a;
    if (const int r = AddrModCheck(a); r != 1) return r;
    SetAddr32(a);
    WrAddr16Data8(a, kIntelEraseSetup);
    WrAddr16Data8(a, kIntelConfirm);
    OpState.pgm_d = kIntelReady;
    return PulseUntilPoll(kPollD7, kBlockTries, false);
}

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
    if (BufferPageOk() != 1) return -1;
    PowerScope power(PowerOffPar);
    Setup37(kOpProgram);
    IntelVppScope vpp;
    vpp.On();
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
    if (SubAlgo1 != 0 && SubAlgo1 != 1) {
        LogPrintf("-%s: no erase for sub-algorithm %d", CurDevName.c_str(), SubAlgo1);
        return 0;
    }
    if (const int r = Resolve37(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup37(kOpProgram);
    IntelVppScope vpp;
    vpp.On();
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
    for (std::uint64_t a = ChipStart - ChipStart % s37.BlockSize37; a <= ChipEnd; a += s37.BlockSize37) {
        if (const int r = EraBlock(static_cast<std::uint32_t>(a)); r != 1) return r;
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

int ClearAllLocks37() {
    WrAddr16Data8(0, kIntelLockSetup);
    WrAddr16Data8(0, kIntelUnlock);
    return WaitSr37(kLockWaitReads);
}

int ProtectSelected37(const SectorTables& tables, std::span<const std::uint8_t> marks) {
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

// Every lock cleared, then the marked groups locked. A clear or a lock that
// never finishes fails the write.
int SecProtWr37() {
    SectorTables tables;
    if (const int r = DialogSetUp37(tables); r != 1) return r;
    const auto marks = SectorProtByte.Get();
    PowerScope power(PowerOffPar);
    Setup37(kOpProgram);
    IntelVppScope vpp;
    vpp.On();
    if (ClearAllLocks37() != 1) return -1;
    return ProtectSelected37(tables, marks);
}

int Option37() { return ShowDevOptionOf(kAlgoIntelUsbBufferFlash); }


// ============ Algorithm 507: the same parts with the protection register ============

constexpr std::uint8_t kOptUnprotectAll = 0x01, kOptFlash = 0x02, kOptProtReg = 0x04, kOptProtectSelected = 0x08,
                       kOptProtRegLock = 0x10;
constexpr std::uint8_t kProtRegProgram = 0xC0;
constexpr std::uint32_t kProtRegFirst = 0x85;
constexpr std::uint16_t kProtRegLockWord = 0xFFFD;
constexpr int kLockOneReads = 100;
// Set once the flash words are done: a later failure (a protection word) is
// reported without a failing address.
int& NoFailAddr = FailRptOff;

// The program-option steps; a settings record that never had them set (no
// marker in bit 7) takes the dialog's default, the flash step.
constexpr std::uint8_t kOptMarker = 0x80, kOptDefault = kOptMarker | kOptFlash;
std::uint8_t Opt507() {
    const std::uint8_t opt = svProtOpt507.Get();
    return opt & kOptMarker ? opt : kOptDefault;
}

struct State507 {
    SectorTables tables;
    int scheme = 0;
};
State507 s507;

std::size_t Groups507() { return s507.tables.groups.size() - 1; }

int Resolve507() {
    s507.scheme = SchemeOf();
    if (s507.scheme < 0) return -1;
    if (!CurrentSectorTables(s507.tables) || s507.tables.groups.size() - 1 > SectorProtByte.Get().size()) return -1;
    return 1;
}

void Setup507(int mode) {
    OpState.Page = static_cast<std::uint32_t>(pg.Page);
    SchNo = s507.scheme;
    HwFunc.WrReg(reg::kScheme, SchNo);
    DbgPrintf("SchNo:%d PinInfoData[PinStyle].VppPin:%d", SchNo, PinInfo(CurDev.PinStyle).VppPin);
    DbgPrintf("Page:%d", pg.Page);
    OpState.VCCP = mode == kOpProgram ? pg.Vccp / 10 : IntelReadVcc();
    HwFunc.SetPull(2, OpState.VCCP);
    PowerOnPar();
    UsbPokeXdata(kWaveformPoll, 60);
}

// The helpers of the protection-register parts are those of the plain
// buffered parts.
void ReadArray507() { ReadArray37(); }
std::uint16_t RdIdAt507(std::uint32_t a) { return RdIdAt37(a); }
int WaitSr507(int n) { return WaitSr37(n); }

int Unprotect507() {
    DbgPrintf("Unprotect()");
    return ClearLocks37();
}

int UnlockIfLocked507() {
    for (std::size_t i = 0; i < Groups507(); ++i) {
        const std::uint16_t st = RdIdAt507(s507.tables.groups[i]);
        if (st & 1) {
            DbgPrintf("Device Locked! Addr:%X read_d", s507.tables.groups[i], st);
            return Unprotect507();
        }
    }
    return 1;
}

// The lock bits as the protect bytes ask: a lock to clear clears every one,
// then each marked block is locked and every block read back.
int SectorProtect28Fx00pg1Y2() {
    if (const int r = Resolve507(); r != 1) return r;
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
    const auto marks = SectorProtByte.Get();
    PowerScope power(PowerOffPar);
    Setup507(kOpProgram);
    IntelVppScope vpp;
    vpp.On();
    for (std::size_t i = 0; i < Groups507(); ++i) {
        if ((RdIdAt507(s507.tables.groups[i]) & 0xFF) == 1 && !marks[i]) {
            const int r = Unprotect507();
            if (r == 1) break;
            ReadArray507();
            return r;
        }
    }
    int result = 1;
    for (std::size_t i = 0; i < Groups507() && result == 1; ++i) {
        const std::uint32_t start = s507.tables.groups[i];
        ReadArray507();
        if ((RdIdAt507(start) & 0xFF) == 0 && marks[i]) {
            DbgPrintf("protect Block No. %d", static_cast<int>(i));
            ReadArray507();
            SetAddr32(start);
            WrAddr16Data8(0, kIntelLockSetup);
            WrAddr16Data8(0, kIntelLockBlock);
            if (WaitSr507(kLockOneReads) != 1) {
                result = -1;
                break;
            }
        }
        ReadArray507();
        const int st = RdIdAt507(start) & 0xFF;
        if ((!marks[i] && st == 1) || (marks[i] && st == 0)) result = -1;
    }
    ReadArray507();
    return result;
}

int SectorStatus28Fx00pg1Y2() {
    if (const int r = Resolve507(); r != 1) return r;
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
    auto marks = SectorProtByte.Get();
    PowerScope power(PowerOffPar);
    Setup507(kOpRead);
    for (std::size_t i = 0; i < Groups507(); ++i) {
        const int st = RdIdAt507(s507.tables.groups[i]) & 0xFF;
        DbgPrintf("SectorStatus28Fx00pg1Y2() %d, %02X", static_cast<int>(i), st);
        marks[i] = st != 0 ? 1 : 0;
    }
    RdIdAt507(0);
    for (int w : {0, 1, 2}) DbgPrintf(("0x0" + std::to_string(w) + ":%04X").c_str(), UsbRbWord(w));
    for (int w = 0x80; w <= 0x88; ++w) DbgPrintf("0x%02X:%04X", w, UsbRbWord(w));
    for (int i = 0; i < 4; ++i)
        svOtpBlockAddr[static_cast<std::uint32_t>(i)].Set(UsbRbWord(static_cast<int>(kProtRegFirst) + i));
    return 1;
}

int Id507() {
    if (const int r = Resolve507(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup507(kOpRead);
    RdIdAt507(0);
    IdRd = UsbRbWord(0);
    IdRd2 = UsbRbWord(1);
    for (int i : {0, 1, 2, 128, 129, 130, 131, 132, 133, 134, 135, 136})
        DbgPrintf("Addr:%02X Data:%04X", i, UsbRbWord(i));
    return 1;
}

int Rd28Fx00pg1Y2(int type) {
    if (const int r = Resolve507(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup507(type);
    const std::uint8_t opt = Opt507();
    int mode = kCtl4ReadAlt;
    if (HwModel == 4 && !NameHas("28F320J5")) mode = kCtl4IdRead;
    HwFunc.WrReg(reg::kCtl4, mode);
    if (opt & kOptFlash) {
        if (const int r = RdLoopRom16All(type); r != 1) return r;
    }
    NoFailAddr = 1;
    if (opt & kOptProtReg) {
        RdIdAt507(0);
        for (int i = 0; i < 4; ++i) {
            const std::uint16_t v = UsbRbWord(static_cast<int>(kProtRegFirst) + i);
            std::uint16_t stored = svOtpBlockAddr[static_cast<std::uint32_t>(i)].Get();
            const int r = RdModeReg16(stored, v, 0xFFFF, type);
            if (type == 2) svOtpBlockAddr[static_cast<std::uint32_t>(i)].Set(stored);
            DbgPrintf("Rd28Fx00pg1Y2() %X %04X", kProtRegFirst + static_cast<std::uint32_t>(i), v);
            if (r != 1) return r;
        }
    }
    return 1;
}

int Pgm507() {
    if (const int r = Resolve507(); r != 1) return r;
    const std::uint8_t opt = Opt507();
    if ((opt & kOptFlash) && BufferPageOk() != 1) return -1;
    int result = 1;
    {
        PowerScope power(PowerOffPar);
        Setup507(kOpProgram);
        IntelVppScope vpp;
        vpp.On();
        HwFunc.WrReg(kRegBufferCmd, kIntelWriteBuffer);
        // A lock that does not clear fails the program.
        if ((opt & kOptUnprotectAll) && UnlockIfLocked507() != 1) return -1;
        if (opt & kOptFlash) {
            result = PgmLoopChunk16(PgmBuf507);
            if (result != 1) return result;
            PulseC4(500);
            result = FinalPollingCheck(ChipEnd);
            if (result != 1) return result;
        }
        // A failure past the flash words has no failing address to name.
        NoFailAddr = 1;
        if (opt & kOptProtReg)
            for (int i = 0; i < 4; ++i) {
                WrAddr32Data16(0, kProtRegProgram);
                WrAddr32Data16(kProtRegFirst + static_cast<std::uint32_t>(i),
                               svOtpBlockAddr[static_cast<std::uint32_t>(i)].Get());
                PulseC4(100);
            }
        if (opt & kOptProtRegLock) {
            WrAddr32Data16(0, kProtRegProgram);
            WrAddr32Data16(kIntelIdProtLock, kProtRegLockWord);
            PulseC4(100);
        }
    }
    if (opt & kOptProtectSelected) return SectorProtect28Fx00pg1Y2();
    return result;
}

int Era507() {
    if (const int r = Resolve507(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup507(kOpProgram);
    IntelVppScope vpp;
    vpp.On();
    if (UnlockIfLocked507() != 1) return -1;
    for (std::size_t i = 0; i < Groups507(); ++i) {
        if (const int r = EraBlock(s507.tables.groups[i]); r != 1) return r;
    }
    return 1;
}

// The Security command writes the lock bits as the sector dialog does.
int Security507() { return SectorProtect28Fx00pg1Y2(); }

// The program-option dialog, from which the sector-protection dialog opens
// (as on the bus engine's record).
int Option507() { return Svc().ShowPgmOption ? Svc().ShowPgmOption() : kNotAvailable; }

}  // namespace

std::vector<std::pair<const char*, std::function<int()>>> IntelUsbBufferFlashOptionRoutines() {
    return {{"RdSecProtY2_37", SecProtRd37},
            {"PgmSecProtY2_37", SecProtWr37},
            {"SectorStatus28Fx00pg1Y2", SectorStatus28Fx00pg1Y2},
            {"SectorProtect28Fx00pg1Y2", SectorProtect28Fx00pg1Y2}};
}

void RegisterIntelUsbBufferFlash() {
    AlgoRecord r;
    r.ReadId = Id37;
    r.Read = Rd37;
    r.Program = Pgm37;
    r.Erase = Era37;
    r.Option = Option37;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbBufferFlash, r);

    AlgoRecord r507;
    r507.ReadId = Id507;
    r507.Read = Rd28Fx00pg1Y2;
    r507.Program = Pgm507;
    r507.Erase = Era507;
    r507.Security = Security507;
    r507.Option = Option507;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbBufferFlashOtp, r507);
}

}  // namespace fennick
