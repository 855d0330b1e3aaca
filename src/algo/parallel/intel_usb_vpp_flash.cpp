#include "algo/parallel/intel_usb_vpp_flash.h"

#include <algorithm>
#include <array>

#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_usb_cells.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kReadMode = 111;
constexpr int kPollD7 = 128;
constexpr int kWaveformSetup = 0xE402, kWaveformPoll = 0xE425;
constexpr int kPinOffLevel = 20;  // 0.1 V: a released high-voltage pin's channel
constexpr int kSetupParallel = 5;

// Register 4 around a data read of the pulse-and-verify loops: the data
// register samples the bus in 37, and 39 goes back to writing.
constexpr int kCtl4Sample = 37, kCtl4Write = 39;

bool NameBegins(const char* prefix) { return CurDevName.rfind(prefix, 0) == 0; }
int PinCount() { return PinInfo(CurDev.PinStyle).PinCount; }


// ============ Algorithm 21: boot-block and uniform-block flash ============

constexpr int kSubAlgoUniform = 99, kSubAlgoChip = 100;
constexpr std::uint32_t kUniformBlock = 0x8000;
constexpr int kBlockTries = 50, kChipTries = 150;
constexpr std::uint8_t kUnlock47 = 0x47;
constexpr std::uint8_t kChipErase21 = 0xA7;

// Rows 6 to 8 are uniform: generated below.
const std::array<std::vector<std::uint32_t>, 11>& Blk21Rows() {
    static const std::array<std::vector<std::uint32_t>, 11> rows = [] {
        auto steps = [](std::uint32_t n) {
            std::vector<std::uint32_t> v;
            for (std::uint32_t i = 0; i < n; ++i) v.push_back(i * 0x100);
            return v;
        };
        return std::array<std::vector<std::uint32_t>, 11>{
            std::vector<std::uint32_t>{0, 0x40, 0x60, 0x80, 0x200},
            std::vector<std::uint32_t>{0, 0x200, 0x380, 0x3A0, 0x3C0},
            std::vector<std::uint32_t>{0, 0x40, 0x60, 0x80, 0x200, 0x400, 0x600},
            std::vector<std::uint32_t>{0, 0x200, 0x400, 0x600, 0x780, 0x7A0, 0x7C0},
            std::vector<std::uint32_t>{0, 0x40, 0x60, 0x80, 0x200, 0x400, 0x600, 0x800, 0xA00, 0xC00, 0xE00},
            std::vector<std::uint32_t>{0, 0x200, 0x400, 0x600, 0x800, 0xA00, 0xC00, 0xE00, 0xF80, 0xFA0, 0xFC0},
            steps(16),
            steps(32),
            steps(8),
            std::vector<std::uint32_t>{0, 0x100, 0x1C0, 0x1D0, 0x1E0},
            std::vector<std::uint32_t>{0, 0x20, 0x30, 0x40, 0x100},
        };
    }();
    return rows;
}

// The two pins that take the programming voltage, by adapter.
struct HvPins {
    int hv1, hv2;
};
HvPins HvPinsOf(std::uint32_t adapter) {
    switch (adapter) {
        case 0:
            return {36, 35};
        case 80:
            return {3, 4};
        case 234:
            return {15, 14};
        case 81:
        case 521:
            return {13, 12};
        default:
            return {5, 9};
    }
}

constexpr std::uint32_t kAdapter56Alt = 521;

// The socket scheme by package and catalogue logic number; none for the
// packages the logic has no routing for.
std::optional<int> Scheme21() {
    const std::uint32_t logic = CurDevEntry.DownNo;
    switch (PinCount()) {
        case 40:
            if (logic == 314) return 4;
            if (logic == 312) return 3;
            return std::nullopt;
        case 44:
            if (logic == 302 || logic == 306) return 1;
            return std::nullopt;
        case 56:
            return CurDev.AdtNo == kAdapter56Alt ? 0 : 2;
        default:
            return std::nullopt;
    }
}

struct State21 {
    int Hv1Pin21 = 0, Hv2Pin21 = 0;  // VPP and the second high-voltage pin
    bool NoHv2Pin21 = false;         // SubAlgo1 bit 1: the second pin stays low
    int scheme = 0;
};
State21 s21;

// The part's pins and its block row (1), or a refusal before any supply is
// on: a package or sub-algorithm without them carries nothing over (-1).
int Resolve21() {
    const auto scheme = Scheme21();
    if (!scheme) {
        LogPrintf("-%s: no socket scheme for a %d-pin package of logic %u", CurDevName.c_str(), PinCount(),
                  CurDevEntry.DownNo);
        return -1;
    }
    s21.scheme = *scheme;
    const HvPins hv = HvPinsOf(CurDev.AdtNo);
    s21.Hv1Pin21 = hv.hv1;
    s21.Hv2Pin21 = hv.hv2;
    s21.NoHv2Pin21 = (SubAlgo1 & 2) != 0;
    return 1;
}

void Setup28F21(int mode) {
    SchNo = s21.scheme;
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = mode == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    if (CurDev.AdtNo == kAdapter56Alt && mode != kOpProgram) OpState.VCCP = 33;
    HwFunc.SetPull(1, NameBegins("E28F004S5") ? 33 : OpState.VCCP);
    PowerOnPar();
    UsbPokeXdata(kWaveformSetup, 40);
    UsbPokeXdata(kWaveformPoll, 30);
}

// The programming voltage on the pins for as long as the object lives (the
// second pin first when it goes off).
class HvPins21 {
public:
    explicit HvPins21(bool both) : both_(both && !s21.NoHv2Pin21) {}
    ~HvPins21() { Off(); }
    HvPins21(const HvPins21&) = delete;
    HvPins21& operator=(const HvPins21&) = delete;
    void On() {
        VppPinSwitch(s21.Hv1Pin21, 1, pg.Vpp / 10);
        if (both_) VppPinSwitch(s21.Hv2Pin21, 1, pg.Vpp / 10);
        on_ = true;
    }
    void Off() {
        if (!on_) return;
        if (both_) VppPinSwitch(s21.Hv2Pin21, 0, kPinOffLevel);
        VppPinSwitch(s21.Hv1Pin21, 0, kPinOffLevel);
        on_ = false;
    }

private:
    bool both_;
    bool on_ = false;
};

void Unlock47F21() {
    WrAddr16Data8(0, kUnlock47);
    WrAddr16Data8(0xFF, kIntelConfirm);
    HwFunc.DelayMs(10);
}

int Id21() {
    if (const int r = Resolve21(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup28F21(kOpRead);
    return ReadIdIntel() == 1 ? 1 : -1;
}

int Rd21(int type) {
    if (const int r = Resolve21(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup28F21(type);
    HwFunc.WrReg(reg::kCtl4, kReadMode);
    HwFunc.DelayMs(10);
    return CurDev.DataWidth == 8 ? RdLoopRom8(type) : RdLoopRom16All(type);
}

int PgmCell21() { return IntelUsbProgramCell(); }

int Pgm21() {
    if (const int r = Resolve21(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup28F21(kOpProgram);
    HvPins21 hv(true);
    hv.On();
    HwFunc.DelayMs(10);
    if (SubAlgo == kSubAlgoChip) Unlock47F21();
    int r;
    if (CurDev.DataWidth == 8) {
        OpState.blankchar = 0xFF;
        r = PgmLoopByte(PgmCell21);
    } else {
        OpState.blankcharxx = 0xFFFF;
        r = PgmLoopWordAll(PgmCell21);
    }
    if (r == 1) r = FinalPollingCheck(ChipEnd);
    return r;
}

// One block: 20h, D0h and the programmer's DQ7 poll.
int EraBlock21(std::uint32_t cell, std::uint8_t firstAt0) {
    SetAddr32(CurDev.DataWidth == 8 ? cell * 2 : cell);
    IntelUsbHighAddress(cell);
    WrAddr16Data8(firstAt0 ? 0 : cell, kIntelEraseSetup);
    WrAddr16Data8(cell, kIntelConfirm);
    return 1;
}

// The programmer's poll sees DQ7 only, which a refused erase also sets: the
// status register then says whether the block took it (a locked block or a
// low programming supply sets the erase-error bit). Cleared afterwards.
int EraseStatus21(std::uint32_t cell) {
    HwFunc.WrReg(reg::kDataLo, kIntelReadStatus);
    if (USB_RdRom(512) != 1) return -1;
    const auto status = static_cast<std::uint16_t>(UsbRbWord(0));
    HwFunc.WrReg(reg::kDataLo, kIntelClearStatus);
    if (!IntelEraseFailed(status)) return 1;
    OpState.CurAddr = cell;
    LogPrintf(" Block Erase Error!");
    return -1;
}

// The poll of one erase, then its status.
int EraseWait21(std::uint32_t cell, int tries) {
    OpState.pgm_d = kIntelReady;
    if (PulseUntilPoll(kPollD7, tries, false) != 1) return -1;
    return EraseStatus21(cell);
}

int ChipEra21() {
    PowerScope power(PowerOffPar);
    Setup28F21(kOpProgram);
    HvPins21 hv(false);
    hv.On();
    HwFunc.DelayMs(10);
    Unlock47F21();
    SetAddr32(0);
    HwFunc.WrReg(reg::kDataLo, kChipErase21);
    HwFunc.WrReg(reg::kDataLo, kIntelConfirm);
    HwFunc.DelayMs(10);
    return EraseWait21(0, kChipTries);
}

// A block that fails its erase ends the erase: the later blocks would hide it.
int UniformEra21() {
    PowerScope power(PowerOffPar);
    Setup28F21(kOpProgram);
    HvPins21 hv(false);
    hv.On();
    HwFunc.DelayMs(10);
    for (std::uint64_t a = ChipStart; a <= ChipEnd; a += kUniformBlock) {
        const auto cell = static_cast<std::uint32_t>(a);
        OpState.CurAddr = cell;
        if (const int r = AddrModCheck(cell); r != 1) return r;
        EraBlock21(cell, 1);
        HwFunc.DelayMs(10);
        if (EraseWait21(cell, kBlockTries) != 1) return -1;
    }
    return 1;
}

int Era21() {
    if (const int r = Resolve21(); r != 1) return r;
    if (SubAlgo == kSubAlgoChip) return ChipEra21();
    if (SubAlgo == kSubAlgoUniform) return UniformEra21();
    const auto blocks = Blk21Tbl(SubAlgo);
    if (!blocks) {
        LogPrintf("-%s: no block table for sub-algorithm %d", CurDevName.c_str(), SubAlgo);
        return -1;
    }
    PowerScope power(PowerOffPar);
    Setup28F21(kOpProgram);
    HvPins21 hv(true);
    hv.On();
    HwFunc.DelayMs(10);
    for (std::size_t i = 0; i < blocks->size(); ++i) {
        const std::uint32_t cell = (*blocks)[i] * 256;
        OpState.CurAddr = cell;
        if (const int r = CheckEvent(cell); r != 1) return r;
        EraBlock21(cell, 0);
        DbgPrintf("i = %02d, Addr = %08x", static_cast<int>(i), cell);
        if (EraseWait21(cell, kBlockTries) != 1) return -1;
    }
    return 1;
}

// ============ Algorithm 2: bulk-erase and four-block byte flash ============

constexpr int kPage2 = 2048;
constexpr std::uint32_t kVerifyFirst = 16, kVerifyBlock = 4096;
constexpr int kQuickPulses = 1000, kQuickPulsesNoZero = 30;
constexpr int kBlockPolls2 = 3000, kChipTries2 = 50;
constexpr int kPin38 = 38;
constexpr int kPin38ReadLevel = 50;
constexpr std::uint8_t kProgramVerify = 0xC0, kEraseVerify = 0xA0;
constexpr std::uint8_t kChipErase2 = 0x30;
constexpr int kLowVccLevel = 40, kLowVccRetry = 50;
constexpr int kCtl4Polled = 63;

enum class Chunk2 { QuickPulse, Polled, Pulsed };

struct State2 {
    Chunk2 chunk = Chunk2::Pulsed;
    bool ZeroMode2 = false;  // every byte of a chunk is programmed to 0
    int retry = 0;
};
State2 s2;

void Setup28F2(int mode) {
    OpState.Page = kPage2;
    s2.ZeroMode2 = false;
    s2.chunk = SubAlgo == 0 || SubAlgo == 4 ? Chunk2::QuickPulse : SubAlgo == 3 ? Chunk2::Polled : Chunk2::Pulsed;
    s2.retry = pg.Retry;
    OpState.VCCP = mode == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    if (pg.MfgId == 0xC2 && pg.DevId == 0xCF) {
        OpState.VCCP = kLowVccLevel;
        s2.retry = kLowVccRetry;
    }
    HwFunc.SetPull(1, OpState.VCCP);
    SchNo = 2;
    HwFunc.WrReg(reg::kScheme, SchNo);
    PowerOnPar();
    HwFunc.WrReg(reg::kSetup, kSetupParallel);
}

// VPP through the shared switch, and with SubAlgo1 1 pin 38 as well; both
// off however the entry ends.
class Vpp2 {
public:
    ~Vpp2() { Off(); }
    // main: the shared switch too; the pin-38 levels on and off.
    void On(bool main, int pin38On, int pin38Off) {
        main_ = main;
        pin38Off_ = pin38Off;
        if (main_) VppOnOff(1);
        if (SubAlgo1 == 1) VppPinSwitch(kPin38, 1, pin38On);
        on_ = true;
    }
    void Off() {
        if (!on_) return;
        if (SubAlgo1 == 1) VppPinSwitch(kPin38, 0, pin38Off_);
        if (main_) VppOnOff(0);
        on_ = false;
    }

private:
    bool on_ = false;
    bool main_ = true;
    int pin38Off_ = 0;
};

int Id2() {
    PowerScope power(PowerOffPar);
    Setup28F2(kOpRead);
    Vpp2 vpp;
    vpp.On(true, kPin38ReadLevel, 0);
    return ReadIdIntel() == 1 ? 1 : -1;
}

int Rd2(int type) {
    PowerScope power(PowerOffPar);
    Setup28F2(type);
    Vpp2 vpp;
    vpp.On(false, kPin38ReadLevel, kPin38ReadLevel);
    HwFunc.WrReg(reg::kCtl4, kReadMode);
    return RdLoopRom8(type);
}

// One data read of the pulse-and-verify loops, queued.
void QueueSample() {
    HwFunc.WrReg(reg::kCtl4, kCtl4Sample);
    HwFunc.RdReg(reg::kDataLo);
    HwFunc.WrReg(reg::kCtl4, kCtl4Write);
}

std::uint8_t ChunkByte(int k) { return s2.ZeroMode2 ? 0 : static_cast<std::uint8_t>(PageCell(8, k)); }

// Quick-pulse programming: every byte of the chunk pulsed and verified in one
// batch a pass; only the bytes that did not verify are pulsed again.
int QpPgm2() {
    const int cells = CurPageCells();
    if (!s2.ZeroMode2 && IsBufBlankChunk8()) return 1;
    ReserveCmpBuf(static_cast<std::size_t>(cells));
    std::fill_n(CmpBuf.begin(), cells, std::uint8_t{1});
    const std::uint32_t base = OpState.CurAddr;
    for (int pass = 1;; ++pass) {
        if (pass >= s2.retry) return -1;
        std::vector<int> pulsed;
        for (int k = 0; k < cells; ++k) {
            if (!CmpBuf[static_cast<std::size_t>(k)]) continue;
            const std::uint8_t v = ChunkByte(k);
            if (v == 0xFF) {
                CmpBuf[static_cast<std::size_t>(k)] = 0;
                continue;
            }
            WrAddr16Data8(base + static_cast<std::uint32_t>(k), kIntelProgram);
            HwFunc.WrReg(reg::kDataLo, v);
            HwFunc.Delay(static_cast<std::uint32_t>(pg.Tpwp));
            HwFunc.WrReg(reg::kDataLo, kProgramVerify);
            HwFunc.Delay(6);
            QueueSample();
            HwFunc.Delay(1);
            pulsed.push_back(k);
        }
        if (pulsed.empty()) return 1;
        if (UsbExecute() != 1) return -1;
        bool mismatch = false;
        for (std::size_t i = 0; i < pulsed.size(); ++i) {
            const int k = pulsed[i];
            if ((UsbRbWord(static_cast<int>(i)) & 0xFF) == ChunkByte(k))
                CmpBuf[static_cast<std::size_t>(k)] = 0;
            else
                mismatch = true;
        }
        if (!mismatch) return 1;
    }
}

int PolledBytes2(bool polled) {
    if (polled) HwFunc.WrReg(reg::kCtl4, kCtl4Polled);
    const std::uint32_t base = OpState.CurAddr;
    for (int k = 0, cells = CurPageCells(); k < cells; ++k) {
        const std::uint8_t v = ChunkByte(k);
        if (v == 0xFF) continue;
        WrAddr16Data8(base + static_cast<std::uint32_t>(k), kIntelProgram);
        HwFunc.WrReg(reg::kDataLo, v);
        if (polled) {
            OpState.pgm_d = v;
            PulseWrData(255, 100);
        } else {
            PulseC4(100);
        }
    }
    return USB_PollingErrCheck() == 1 ? 1 : -1;
}

int QpPgmChunk2() { return QpPgm2(); }
int PolledPgm2() { return PolledBytes2(true); }
int PulsedPgm2() { return PolledBytes2(false); }

int PgmChunk2() {
    switch (s2.chunk) {
        case Chunk2::QuickPulse:
            return QpPgmChunk2();
        case Chunk2::Polled:
            return PolledPgm2();
        case Chunk2::Pulsed:
            break;
    }
    return PulsedPgm2();
}

int Pgm2() {
    PowerScope power(PowerOffPar);
    Setup28F2(kOpProgram);
    Vpp2 vpp;
    vpp.On(true, pg.Vpp / 10, kPin38ReadLevel);
    HwFunc.Delay(100);
    SetAddr32(ChipStart);
    return PgmLoopChunk(PgmChunk2);
}

// Erase verify of one block: A0h at each byte and a read, in one batch; 1
// when every byte reads FFh.
int VerifyErased2(std::uint32_t addr, std::uint32_t n, bool& blank) {
    SetAddr32(addr);
    for (std::uint32_t k = 0; k < n; ++k) {
        WrAddr16Data8(addr + k, kEraseVerify);
        HwFunc.Delay(6);
        QueueSample();
    }
    if (UsbExecute() != 1) return -1;
    blank = true;
    for (std::uint32_t k = 0; k < n; ++k)
        if ((UsbRbWord(static_cast<int>(k)) & 0xFF) != 0xFF) blank = false;
    return 1;
}

// Every byte to 0 first (SubAlgo 0), then erase pulses until every byte
// verifies blank. A pre-program that fails or is stopped ends the erase.
int QuickEra2() {
    int budget = kQuickPulsesNoZero;
    if (SubAlgo == 0) {
        s2.ZeroMode2 = true;
        SetAddr32(ChipStart);
        const int r = PgmLoopChunk(PgmChunk2);
        s2.ZeroMode2 = false;
        if (r != 1) return r == 3 ? 3 : -1;
        ResetStatus();
        budget = kQuickPulses;
    }
    int pulses = 0;
    std::uint32_t addr = 0;
    while (addr < CurDev.Size) {
        const std::uint32_t n = std::min(addr == 0 ? kVerifyFirst : kVerifyBlock, CurDev.Size - addr);
        OpState.CurAddr = addr;
        if (const int r = AddrModCheck(addr); r != 1) return r;
        bool blank = false;
        if (VerifyErased2(addr, n, blank) != 1) return -1;
        if (blank) {
            addr += n;
            continue;
        }
        if (pulses >= budget) return -1;
        HwFunc.WrReg(reg::kDataLo, kIntelEraseSetup);
        HwFunc.WrReg(reg::kDataLo, kIntelEraseSetup);
        HwFunc.DelayMs(10);
        if (UsbFlush() != 1) return -1;
        ++pulses;
    }
    return 1;
}

int BlkEra2(std::uint32_t addr) {
    OpState.CurAddr = addr;
    if (const int r = AddrModCheck(addr); r != 1) return r;
    SetAddr32(addr);
    HwFunc.WrReg(reg::kDataLo, kIntelEraseSetup);
    HwFunc.WrReg(reg::kDataLo, kIntelConfirm);
    for (int i = 0; i < kBlockPolls2; ++i) {
        HwFunc.WrReg(reg::kDataLo, kIntelReadStatus);
        if (USB_RdRom(512) != 1) return -1;
        if (UsbRbWord(0) & kIntelReady) return 1;
    }
    return -1;
}

int BlkEraList2(std::initializer_list<std::uint32_t> blocks) {
    for (std::uint32_t b : blocks)
        if (const int r = BlkEra2(b); r != 1) return r;
    return 1;
}
int BlkEraBottom2() { return BlkEraList2({0, 0x2000, 0x3000, 0x4000}); }
int BlkEraTop2() { return BlkEraList2({0, 0x1C000, 0x1D000, 0x1E000}); }

int ChipEra2() {
    HwFunc.WrReg(reg::kDataLo, kChipErase2);
    HwFunc.WrReg(reg::kDataLo, kChipErase2);
    OpState.pgm_d = kIntelReady;
    return PulseUntilPoll(kPollD7, kChipTries2, true);
}

int Era2() {
    // A sub-algorithm without an erase touches nothing.
    if (SubAlgo > 4) {
        LogPrintf("-%s: no erase for sub-algorithm %d", CurDevName.c_str(), SubAlgo);
        return 0;
    }
    PowerScope power(PowerOffPar);
    Setup28F2(kOpProgram);
    Vpp2 vpp;
    vpp.On(true, pg.Vpp / 10, kPin38ReadLevel);
    HwFunc.Delay(100);
    switch (SubAlgo) {
        case 1:
            return BlkEraBottom2();
        case 2:
            return BlkEraTop2();
        case 3:
            return ChipEra2();
        default:
            return QuickEra2();
    }
}

}  // namespace

std::optional<std::vector<std::uint32_t>> Blk21Tbl(int subAlgo) {
    if (subAlgo < 0 || subAlgo >= static_cast<int>(Blk21Rows().size())) return std::nullopt;
    return Blk21Rows()[static_cast<std::size_t>(subAlgo)];
}

void RegisterIntelUsbVppFlash() {
    AlgoRecord r2;
    r2.ReadId = Id2;
    r2.Read = Rd2;
    r2.Program = Pgm2;
    r2.Erase = Era2;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbBulkFlash, r2);

    AlgoRecord r21;
    r21.ReadId = Id21;
    r21.Read = Rd21;
    r21.Program = Pgm21;
    r21.Erase = Era21;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbBlockFlash, r21);
}

}  // namespace fennick
