#include "algo/parallel/intel_usb_boot_block_flash.h"

#include <optional>
#include <vector>

#include "algo/parallel/intel_block_tables.h"
#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_engine.h"
#include "algo/parallel/intel_usb_cells.h"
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
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kMfgMacronix = 30;
constexpr int kPollD7 = 128;
constexpr int kWaveformSetup = 0xE402, kWaveformPoll = 0xE425;
constexpr int kCtl4Read = 111, kCtl4Macronix = 63;
constexpr int kBlockTries = 30;
constexpr int kPinOffLevel = 20;
constexpr std::uint32_t kLogicAltScheme = 385;
constexpr std::uint32_t kAdapterAlt48 = 339;
constexpr int kResetPin44 = 46;

// Non-volatile protection-bit commands.
constexpr std::uint8_t kReadProtect = 0x96, kClearAllNvmp = 0x26, kNvmpSetup = 0xC6, kNvmpSet = 0xFE;
constexpr std::uint32_t kClearAllNvmpAddr = 0xC0;

// Adapters that bring VPP to socket pin 5.
constexpr std::uint32_t kVpp5Adapters[] = {54, 69, 76, 77, 78, 79, 104, 124, 125, 126, 127, 157, 164};

struct State26 {
    std::vector<std::uint32_t> blocks;
    int vpp = 13;         // the socket pin of VPP
    int ResetPin26 = 0;   // RESET#, raised with VPP when ResetHv26
    bool ResetHv26 = false;
    int scheme = 0;
};
State26 s26;

int PinCount() { return PinInfo(CurDev.PinStyle).PinCount; }
bool ByteWide() { return CurDev.DataWidth == 8; }

std::optional<int> Scheme26() {
    if (CurDevEntry.DownNo == kLogicAltScheme) return 3;
    switch (PinCount()) {
        case 48:
            return CurDev.AdtNo == kAdapterAlt48 ? 3 : 0;
        case 40:
            return 4;
        case 44:
            return 1;
        case 56:
        case 64:
            return 2;
        default:
            return std::nullopt;
    }
}

// The part's blocks and pins (1), or a refusal before any supply is on: a row
// or package that the tables do not have carries nothing over (-1).
int Resolve26() {
    const auto blocks = Blk26Tbl(SubAlgo);
    if (!blocks) {
        LogPrintf("-%s: no block table for sub-algorithm %d", CurDevName.c_str(), SubAlgo);
        return -1;
    }
    const auto scheme = Scheme26();
    if (!scheme) {
        LogPrintf("-%s: no socket scheme for a %d-pin package", CurDevName.c_str(), PinCount());
        return -1;
    }
    s26.blocks = *blocks;
    s26.scheme = *scheme;
    bool vpp5 = false;
    for (std::uint32_t a : kVpp5Adapters)
        if (a == CurDev.AdtNo) vpp5 = true;
    s26.vpp = vpp5 ? 5 : PinCount() == 40 ? 15 : PinCount() == 44 ? 3 : 13;
    s26.ResetHv26 = SubAlgo1 == 2 && PinCount() == 44;
    if (s26.ResetHv26) {
        s26.vpp = 3;
        s26.ResetPin26 = kResetPin44;
    }
    return 1;
}

// The set-up of every entry (ResetVHH): mode 1 for program and erase.
void ResetVHH(int mode) {
    DbgPrintf("ResetVHH: %d, VPP: %d, RESET: %d", s26.ResetHv26 ? 1 : 0, s26.vpp, s26.ResetPin26);
    DbgPrintf("SubAlgo:%d", SubAlgo);
    SchNo = s26.scheme;
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = mode == kOpProgram ? pg.Vccp / 10 : IntelReadVcc();
    HwFunc.SetPull(1, OpState.VCCP);
    PowerOnPar();
    if (CurDevName.rfind("DT28F160F3-T", 0) == 0) {
        UsbPokeXdata(kWaveformSetup, 10);
        UsbPokeXdata(kWaveformPoll, 30);
    } else {
        UsbPokeXdata(kWaveformSetup, 40);
    }
}

void PowerOff26() {
    if (OpState.VCCP == 18) SupplyPinSwitch(3, 1, 0, 18);
    PowerOffPar();
}


// VPP (and RESET# at the same level on the 44-pin parts so set) for as long
// as the object lives.
class Hv26 {
public:
    Hv26() {
        VppPinSwitch(s26.vpp, 1, pg.Vpp / 10);
        if (s26.ResetHv26) VppPinSwitch(s26.ResetPin26, 1, pg.Vpp / 10);
    }
    ~Hv26() {
        if (s26.ResetHv26) VppPinSwitch(s26.ResetPin26, 0, kPinOffLevel);
        VppPinSwitch(s26.vpp, 0, kPinOffLevel);
        HwFunc.DelayMs(10);
    }
    Hv26(const Hv26&) = delete;
    Hv26& operator=(const Hv26&) = delete;
};

void UnlockBlocks26() {
    for (std::uint32_t b : s26.blocks) {
        SetAddr32(b * (ByteWide() ? 8192 : 4096));
        HwFunc.WrReg(reg::kDataLo, kIntelLockSetup);
        HwFunc.WrReg(reg::kDataLo, kIntelUnlock);
        HwFunc.Delay(100);
    }
    SetAddr32(ChipStart);
}

int Id26() {
    if (const int r = Resolve26(); r != 1) return r;
    PowerScope power(PowerOff26);
    ResetVHH(kOpRead);
    return ReadIdIntel() == 1 ? 1 : -1;
}

int Rd26(int type) {
    if (const int r = Resolve26(); r != 1) return r;
    PowerScope power(PowerOff26);
    ResetVHH(type);
    HwFunc.WrReg(reg::kCtl4, kCtl4Read);
    return ByteWide() ? RdLoopRom8(type) : RdLoopRom16All(type);
}

int PgmCell26() { return IntelUsbProgramCell(); }

int Pgm26() {
    if (const int r = Resolve26(); r != 1) return r;
    PowerScope power(PowerOff26);
    ResetVHH(kOpProgram);
    if (CurMfgNo == kMfgMacronix) HwFunc.WrReg(reg::kCtl4, kCtl4Macronix);
    Hv26 hv;
    HwFunc.DelayMs(100);
    if (SubAlgo1 == 1) UnlockBlocks26();
    int r;
    if (ByteWide()) {
        OpState.blankchar = 0xFF;
        r = PgmLoopByte(PgmCell26);
    } else {
        OpState.blankcharxx = 0xFFFF;
        r = PgmLoopWordAll(PgmCell26);
    }
    if (r == 1) r = FinalPollingCheck(ChipEnd);
    return r;
}

// The programmer's poll sees DQ7 only, which a refused or failed erase also
// sets: the status register then says whether the block took it. Cleared
// afterwards.
int EraseStatus26(std::uint32_t addr) {
    HwFunc.WrReg(reg::kDataLo, kIntelReadStatus);
    if (USB_RdRom(512) != 1) return -1;
    const auto status = static_cast<std::uint16_t>(UsbRbWord(0));
    HwFunc.WrReg(reg::kDataLo, kIntelClearStatus);
    if (!IntelEraseFailed(status)) return 1;
    OpState.CurAddr = addr;
    LogPrintf(" Block Erase Error!");
    return -1;
}

// Every block of the row; the first that fails ends the erase (the later
// blocks would hide it).
int EraBlocks26() {
    if (SubAlgo1 == 1) UnlockBlocks26();
    for (std::uint32_t b : s26.blocks) {
        const std::uint32_t a = b * 4096 * (ByteWide() ? 2 : 1);
        OpState.CurAddr = a;
        if (const int r = CheckEvent(a); r != 1) return r;
        SetAddr32(a);
        IntelUsbHighAddress(a);
        HwFunc.WrReg(reg::kDataLo, kIntelEraseSetup);
        HwFunc.WrReg(reg::kDataLo, kIntelConfirm);
        OpState.pgm_d = kIntelReady;
        if (const int r = PulseUntilPoll(kPollD7, kBlockTries, false); r != 1) return r;
        if (EraseStatus26(a) != 1) return -1;
    }
    return 1;
}

int Era26() {
    if (const int r = Resolve26(); r != 1) return r;
    PowerScope power(PowerOff26);
    ResetVHH(kOpProgram);
    Hv26 hv;
    HwFunc.DelayMs(100);
    return EraBlocks26();
}

// ---- Block protection bits (no programming voltage) ----

int WaitStatus26(int count) {
    for (int i = 0; i < count; ++i) {
        HwFunc.WrReg(reg::kDataLo, kIntelReadStatus);
        if (USB_RdRom(512) != 1) return -1;
        if (UsbRbWord(0) == kIntelReady) return 1;
        HwFunc.DelayMs(1);
        HwFunc.Delay(1);
    }
    DbgPrintf("Status            Error - i:% 2d", count);
    return -1;
}

int ClearAllNvmp26() {
    SetAddr32(kClearAllNvmpAddr);
    IntelUsbHighAddress(kClearAllNvmpAddr);
    HwFunc.WrReg(reg::kDataLo, kClearAllNvmp);
    HwFunc.WrReg(reg::kDataLo, kIntelConfirm);
    const int r = WaitStatus26(100);
    DbgPrintf(r == 1 ? "ClearAllNVMP PASS" : " ---------------> ClearAllNVMP FAIL");
    return r;
}

void LockBlocks26() {
    const auto marks = SectorProtByte.Get();
    HwFunc.WrReg(reg::kDataHi, 0);
    int n = 0;
    for (std::size_t i = 0; i < s26.blocks.size() && i < marks.size(); ++i) {
        if (!marks[i]) continue;
        SetAddr32(s26.blocks[i] * 4096 + 3);
        HwFunc.Delay(10);
        HwFunc.WrReg(reg::kDataLo, kNvmpSetup);
        HwFunc.Delay(10);
        HwFunc.WrReg(reg::kDataLo, kNvmpSet);
        HwFunc.Delay(10);
        HwFunc.DelayMs(1);
        ++n;
    }
    DbgPrintf("Protected blocks : % 3d", n);
}

// The dialog's routines run outside an operation: the device's logic goes in
// first (nothing is sent when it is in already).
int DialogSetUp26() {
    if (const int r = Resolve26(); r != 1) return r;
    return HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) == 1 ? 1 : -1;
}

int SecProtRd26() {
    if (const int r = DialogSetUp26(); r != 1) return r;
    auto marks = SectorProtByte.Get();
    PowerScope power(PowerOff26);
    ResetVHH(kOpRead);
    for (std::size_t i = 0; i < s26.blocks.size() && i < marks.size(); ++i) {
        WrAddr32Data16(s26.blocks[i] * 4096 + 3, kReadProtect);
        if (USB_RdRom(512) != 1) return -1;
        marks[i] = (UsbRbWord(0) & 1) == 0 ? 1 : 0;
        WrAddr32Data16(0, kIntelReadArray);
    }
    return 1;
}

// Every protection bit cleared, then (in a second power cycle) the marked
// blocks set. A clear that fails ends the write with -1.
int SecProtWr26() {
    if (const int r = DialogSetUp26(); r != 1) return r;
    {
        PowerScope power(PowerOff26);
        ResetVHH(kOpRead);
        if (ClearAllNvmp26() != 1) return -1;
    }
    HwFunc.DelayMs(100);
    PowerScope power(PowerOff26);
    ResetVHH(kOpRead);
    LockBlocks26();
    return UsbFlush() == 1 ? 1 : -1;
}

int Option26() { return ShowDevOptionOf(kAlgoIntelUsbBootBlock); }

}  // namespace

std::vector<std::pair<const char*, std::function<int()>>> IntelUsbBootBlockOptionRoutines() {
    return {{"RdBlockLockM28W", SecProtRd26}, {"PgmBlockLockM28W", SecProtWr26}};
}

void RegisterIntelUsbBootBlockFlash() {
    AlgoRecord r;
    r.ReadId = Id26;
    r.Read = Rd26;
    r.Program = Pgm26;
    r.Erase = Era26;
    r.Option = Option26;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbBootBlock, r);
}

}  // namespace fennick
