// Firmware-hub/LPC flash, serial-frame flash and the register-mapped NAND
// part, each bus cycle made pin by pin. On the queued models a read's pin
// samples come back after the queue has run, in the order they were taken.
#include "algo/parallel/pin_driver_bus_flash.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "algo/parallel/fwh_block_table.h"
#include "algo/parallel/pin_driver_frame.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1;

int SupplyOf(int mode) { return PinDriverSupply(mode); }
void GroundUp() { PinDriverGroundUp(); }
void Group(int g, std::initializer_list<int> pins) { PinDriverGroup(g, pins); }

// ============================================================ record 401

constexpr int kAlgo401 = 401;
constexpr int kLadGroup = 0, kIdGroup = 1;
constexpr int kSubAlgoLpc = 2;
constexpr std::uint32_t kFwhWindow = 0x0FE00000;    // array in the 28-bit firmware-hub space
constexpr std::uint32_t kLpcWindow = 0xFFE00000;    // array in the 32-bit LPC space
constexpr std::uint32_t kLockRegOffset = 0x5FFFFE;  // block start - this = its lock register
constexpr std::uint32_t kLpcEraseOffset = 0x200000;
constexpr std::uint32_t kIdAddr = 0xFFBC0000;
constexpr std::uint32_t kFwhBlock = 128;
constexpr std::uint8_t kStartFwhRead = 0xD, kStartFwhWrite = 0xE, kStartLpc = 0x0;
constexpr std::uint8_t kLpcMemRead = 0x4, kLpcMemWrite = 0x6, kSize128 = 0x7, kSize1 = 0x0;
constexpr std::uint8_t kBlockErase = 0x20, kConfirm = 0xD0, kReadId = 0x90;

struct Fwh401Pins {
    int pins;
    std::array<int, 4> lad, id;
    int frame, clock, reset, init, writeCtl, ready;
    std::array<int, 2> heldHigh;
};
constexpr std::array<Fwh401Pins, 2> kFwh401 = {{
    {32, {21, 22, 23, 25}, {20, 19, 18, 17}, 31, 39, 10, 32, 13, 14, {15, 16}},
    {40, {29, 30, 31, 32}, {28, 27, 26, 25}, 42, 13, 16, 41, 21, 22, {23, 28}},
}};
Fwh401Pins fwh;
// Queued models: where each sampled nibble goes (byte -1: RdValue).
struct LadSample {
    int index, shift;
};
std::vector<LadSample> ladSamples;

bool Lpc() { return SubAlgo == kSubAlgoLpc; }

void ClockFwh401() {
    HwFunc.SetPin(fwh.clock, kHigh);
    HwFunc.SetPin(fwh.clock, kLow);
    HwFunc.DelayQ(3);
}

// One nibble on LAD0..LAD3 and one clock.
void NibbleFwh401(std::uint32_t n) {
    HwFunc.SetGroup(kLadGroup, 0, 3, n & 0xF);
    ClockFwh401();
}

void AddressFwh401(std::uint32_t a, int nibbles) {
    for (int i = nibbles - 1; i >= 0; --i) NibbleFwh401(a >> (4 * i));
}

void StartFwh401(std::uint8_t start) {
    HwFunc.SetPin(fwh.frame, kLow);
    NibbleFwh401(start);
    HwFunc.SetPin(fwh.frame, kHigh);
}

void FloatLad() { HwFunc.FloatGroup(kLadGroup, 0, 3); }

void PutNibble(int index, int shift, std::uint32_t v) {
    const std::uint32_t mask = 0xFu << shift;
    if (index < 0) {
        OpState.read_d = (OpState.read_d & ~mask) | (v << shift);
    } else {
        auto& b = CmpBuf[static_cast<std::size_t>(index)];
        b = static_cast<std::uint8_t>((b & ~mask) | (v << shift));
    }
}

// Samples LAD into bits shift..shift+3 of the byte at CmpBuf[index] (-1:
// RdValue); on the queued models it is taken after the queue has run.
void SampleLad(int index, int shift) {
    const auto v = static_cast<std::uint32_t>(HwFunc.RdGroup(kLadGroup, 0, 3) & 0xF);
    if (LptDirect)
        PutNibble(index, shift, v);
    else
        ladSamples.push_back({index, shift});
}

int CollectLad() {
    if (LptDirect) return 1;
    if (UsbExecute() != 1) return -1;
    for (const LadSample& at : ladSamples)
        PutNibble(at.index, at.shift, static_cast<std::uint32_t>(HwFunc.GetGroup(kLadGroup, 0, 3) & 0xF));
    ladSamples.clear();
    return 1;
}

void DataNibblesIn(int index) {
    SampleLad(index, 0);
    ClockFwh401();
    SampleLad(index, 4);
    ClockFwh401();
}

// Firmware-hub read of 128 bytes into CmpBuf.
void RdBlkFwh401(std::uint32_t address) {
    StartFwh401(kStartFwhRead);
    NibbleFwh401(0);  // IDSEL
    AddressFwh401(address, 7);
    NibbleFwh401(kSize128);
    FloatLad();
    for (int i = 0; i < 3; ++i) ClockFwh401();
    for (int i = 0; i < static_cast<int>(kFwhBlock); ++i) DataNibblesIn(i);
    NibbleFwh401(0xF);
    NibbleFwh401(0xF);
}

void WrFwh401(std::uint32_t address, std::uint8_t data) {
    StartFwh401(kStartFwhWrite);
    NibbleFwh401(0);
    AddressFwh401(address, 7);
    NibbleFwh401(kSize1);
    NibbleFwh401(data);
    NibbleFwh401(data >> 4);
    FloatLad();
    for (int i = 0; i < 5; ++i) ClockFwh401();
}

// LPC memory read of one byte into RdValue (index -1) or CmpBuf[index].
void RdLpc401(std::uint32_t address, int index = -1) {
    StartFwh401(kStartLpc);
    NibbleFwh401(kLpcMemRead);
    AddressFwh401(address, 8);
    FloatLad();
    for (int i = 0; i < 3; ++i) ClockFwh401();
    if (index < 0) {
        SampleLad(-1, 0);
        ClockFwh401();
        SampleLad(-1, 4);
        ClockFwh401();
    } else {
        DataNibblesIn(index);
    }
    NibbleFwh401(0xF);
    NibbleFwh401(0xF);
}

void WrLpc401(std::uint32_t address, std::uint8_t data) {
    StartFwh401(kStartLpc);
    NibbleFwh401(kLpcMemWrite);
    AddressFwh401(address, 8);
    NibbleFwh401(data);
    NibbleFwh401(data >> 4);
    FloatLad();
    for (int i = 0; i < 5; ++i) ClockFwh401();
}

PowerScope SetupFwh401(int mode, int& ok) {
    ok = -1;
    const int pins = PackagePinCount();
    const auto* row =
        std::find_if(kFwh401.begin(), kFwh401.end(), [pins](const Fwh401Pins& r) { return r.pins == pins; });
    if (row == kFwh401.end()) {
        RefusePinMap("firmware hub");
        return PowerScope([] {});
    }
    fwh = *row;
    ladSamples.clear();
    USB_Func.VfyPage = static_cast<std::int32_t>(kFwhBlock);
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    USB_Func.PgmPage = std::max(pg.Page, 1);
    SupplyOf(mode);
    Group(kLadGroup, {fwh.lad[0], fwh.lad[1], fwh.lad[2], fwh.lad[3]});
    Group(kIdGroup, {fwh.id[0], fwh.id[1], fwh.id[2], fwh.id[3]});
    HwFunc.SetPull(mode == 1 ? 1 : 0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(fwh.reset, kLow);
    HwFunc.SetPin(fwh.init, kLow);
    for (int p : {fwh.heldHigh[0], fwh.heldHigh[1], fwh.writeCtl, fwh.frame}) HwFunc.SetPin(p, kHigh);
    HwFunc.SetPin(fwh.clock, kLow);
    HwFunc.SetGroup(kIdGroup, 0, 3, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(fwh.reset, kHigh);
    HwFunc.SetPin(fwh.init, kHigh);
    ok = 1;
    return PowerScope([] {
        // PowerDownFwh401
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, OpState.VCCP);
        PowerDownSocket();
    });
}

// The start of block i of a FwhBlockTbl row.
std::uint32_t BlockAddrFwh401(int i, int row) { return FwhBlockAddr(i, row); }

// The page stream needs the device's page size; refused before any supply.
int RefusePage401() {
    LogPrintf("-%s: no page size", CurDevName.c_str());
    return -1;
}

// The page stream of the programming mode: one firmware-hub write start,
// then every byte of the page, with the write control low throughout.
int PgmPageFwh401() {
    if (IsBufBlankChunk8()) return 1;
    const int n = CurPageCells();
    HwFunc.SetPin(fwh.writeCtl, kLow);
    StartFwh401(kStartFwhWrite);
    NibbleFwh401(0);
    AddressFwh401(OpState.CurAddr | kFwhWindow, 7);
    NibbleFwh401(kSize1);
    for (int k = 0; k < n; ++k) {
        const std::uint32_t b = PageCell(8, k);
        NibbleFwh401(b);
        NibbleFwh401(b >> 4);
    }
    HwFunc.SetPin(fwh.writeCtl, kHigh);
    return PollPin(fwh.ready, kHigh, 1, 100);
}

// ============================================================ record 95

constexpr int kAlgo95 = 95;
constexpr int kSelect95 = 23, kClock95 = 24, kDataIn95 = 25, kDataOut95 = 26, kWrite95 = 21, kHold95 = 28;
constexpr std::uint8_t kSerRead = 0xFF, kSerId = 0x90, kSerProgram = 0x10, kSerErase = 0x60;

void SendSer95(std::uint32_t b) {
    for (int bit = 7; bit >= 0; --bit) {
        HwFunc.SetPin(kDataIn95, static_cast<int>((b >> bit) & 1));
        PinPulse(kClock95, kPulseHighLow);
    }
}

// Direct models: the byte into RdValue. Queued models: eight samples that
// the decoder assembles after the queue has run.
int RecvSer95() {
    OpState.read_d = 0;
    for (int bit = 7; bit >= 0; --bit) {
        PinPulse(kClock95, kPulseHighLow);
        const int v = HwFunc.RdPin(kDataOut95);
        if (LptDirect) OpState.read_d |= static_cast<std::uint32_t>(v & 1) << bit;
    }
    return 1;
}

void FrameSer95(std::initializer_list<std::uint32_t> bytes) {
    HwFunc.SetPin(kSelect95, kLow);
    for (std::uint32_t b : bytes) SendSer95(b);
}

PowerScope SetupSer95(int mode) {
    USB_Func.ReadFunc = [] {
        std::uint32_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 1) | static_cast<std::uint32_t>(HwFunc.GetPin(kDataOut95) & 1);
        OpState.read_d = v;
        return v;
    };
    USB_Func.VfyPage = USB_Func.PgmPage = 256;
    SupplyOf(mode);
    GroundUp();
    ReleasePins(1, 48);
    HwFunc.SetPin(kHold95, kHigh);
    HwFunc.SetPin(kWrite95, kLow);
    HwFunc.SetPin(kSelect95, kHigh);
    HwFunc.SetPin(kClock95, kLow);
    HwFunc.SetPin(kDataIn95, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    return PowerScope([] {
        // PowerDownSer95
        HwFunc.SetPin(kSelect95, kHigh);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        HwFunc.GndOnOff(0);
        HwFunc.Delay(100);
        HwFunc.Reset();
        PowerDownSocket();
    });
}

// ============================================================ record 410

constexpr int kAlgo410 = 410;
constexpr int kDqGroup = 0, kRegGroup = 1;
constexpr int kAvd410 = 24, kWe410 = 10, kOe410 = 28, kCe410 = 31, kHigh410 = 26;
constexpr std::uint32_t kRegMaker = 0xF000, kRegDevice = 0xF001, kRegStartAddr1 = 0xF100, kRegStartAddr2 = 0xF101,
                        kRegStartAddr8 = 0xF107, kRegStartBuffer = 0xF200, kRegCommand = 0xF220, kRegStatus = 0xF240,
                        kRegInterrupt = 0xF241, kRegUnlockStart = 0xF24C, kRegUnlockEnd = 0xF24D,
                        kRegEccStatus = 0xFF00;
constexpr std::uint32_t kDataRam = 0x0200, kSpareRam = 0x8010;
constexpr std::uint32_t kDataWords = 1024, kSpareWords = 32;
constexpr std::uint32_t kBufferSector0 = 0x800;
constexpr std::uint16_t kCmdLoad = 0x00, kCmdProgram = 0x80, kCmdUnlock = 0x23, kCmdResetCore = 0xF0, kCmdReset = 0xF3;
constexpr std::uint16_t kIntDone = 0x8000, kStatusLocked = 0x4000, kStatusPgmError = 0x0200;
constexpr int kIntPolls = 10;

void AddrReg410(std::uint32_t reg) {
    HwFunc.SetGroup(kRegGroup, 0, 15, reg);
    PinPulse(kAvd410, kPulseLowHigh);
}

void WrDevReg410(std::uint32_t reg, std::uint32_t value) {
    AddrReg410(reg);
    HwFunc.SetGroup(kDqGroup, 0, 15, value);
    PinPulse(kWe410, kPulseLowHigh);
    HwFunc.FloatGroup(kDqGroup, 0, 15);
}

// Queues (or makes) the read; the value is RdValue on the direct models.
void IssueRdReg410(std::uint32_t reg) {
    AddrReg410(reg);
    HwFunc.FloatGroup(kDqGroup, 0, 15);
    HwFunc.SetPin(kOe410, kLow);
    const auto v = HwFunc.RdGroup(kDqGroup, 0, 15);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFFFF);
    HwFunc.SetPin(kOe410, kHigh);
}

// One register's value now; -1 when the transfer failed.
std::int64_t RdDevReg410(std::uint32_t reg) {
    IssueRdReg410(reg);
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDqGroup, 0, 15) & 0xFFFF);
    }
    return OpState.read_d;
}

// Reads the interrupt register until its done bit shows; 1, or -1.
int WaitInt410() {
    for (int i = 0; i < kIntPolls; ++i) {
        const auto v = RdDevReg410(kRegInterrupt);
        if (v < 0) return -1;
        if (v & kIntDone) return 1;
    }
    return -1;
}

PowerScope SetupReg410(int mode) {
    SupplyOf(mode);
    Group(kDqGroup, {29, 32, 34, 36, 39, 41, 43, 46, 30, 33, 35, 37, 40, 42, 45, 47});
    Group(kRegGroup, {25, 23, 22, 21, 20, 19, 18, 17, 8, 7, 6, 5, 4, 3, 2, 1, 48, 16, 15, 9, 12, 13, 11, 14});
    GroundUp();
    ReleasePins(1, 48);
    for (int p : {kAvd410, kWe410, kOe410, kHigh410, kCe410}) HwFunc.SetPin(p, kHigh);
    HwFunc.SetGroup(kRegGroup, 0, 23, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(kCe410, kLow);
    HwFunc.Delay(100);
    WrDevReg410(kRegCommand, kCmdResetCore);
    WrDevReg410(kRegCommand, kCmdReset);
    return PowerScope([] {
        // PowerDownReg410
        HwFunc.SetPin(kCe410, kHigh);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.GndOnOff(0);
        PowerDownSocket();
    });
}

// Block 0, page 0 into the buffer RAM; 1 when the controller reports no
// lock and the ECC status no error.
int LoadPage410() {
    for (std::uint32_t reg : {kRegInterrupt, kRegStartAddr1, kRegStartAddr8}) WrDevReg410(reg, 0);
    WrDevReg410(kRegStartBuffer, kBufferSector0);
    WrDevReg410(kRegStartAddr2, 0);
    WrDevReg410(kRegCommand, kCmdLoad);
    if (WaitInt410() != 1) return -1;
    const auto status = RdDevReg410(kRegStatus);
    const auto ecc = RdDevReg410(kRegEccStatus);
    if (status < 0 || ecc < 0) return -1;
    return !(status & kStatusLocked) && ((ecc & 0xFF) == 0 || ecc == 1) ? 1 : -1;
}

std::uint32_t BufWord(std::uint32_t i) {
    return GetBufByte(BufStart + 2 * i) | (static_cast<std::uint32_t>(GetBufByte(BufStart + 2 * i + 1)) << 8);
}

}  // namespace

// ------------------------------------------------------------ record 401

int IdFwh401() {
    int ok = 0;
    PowerScope power = SetupFwh401(2, ok);
    if (ok != 1) return -1;
    if (Lpc()) {
        RdLpc401(kIdAddr);
        if (CollectLad() != 1) return -1;
        IdRd = static_cast<int>(OpState.read_d & 0xFF);
        RdLpc401(kIdAddr + 1);
        if (CollectLad() != 1) return -1;
        IdRd2 = static_cast<int>(OpState.read_d & 0xFF);
        return 1;
    }
    WrFwh401(0, kReadId);
    ReserveCmpBuf(kFwhBlock);
    RdBlkFwh401(kIdAddr & 0x0FFFFFFF);
    if (CollectLad() != 1) return -1;
    IdRd = CmpBuf[0];
    IdRd2 = CmpBuf[1];
    return 1;
}

int RdFwh401(int type) {
    int ok = 0;
    PowerScope power = SetupFwh401(2, ok);
    if (ok != 1) return -1;
    return RdLoop8Blk(
        ChipStart, ChipEnd,
        [] {
            if (Lpc()) {
                for (std::uint32_t i = 0; i < kFwhBlock; ++i)
                    RdLpc401((OpState.CurAddr + i) | kLpcWindow, static_cast<int>(i));
            } else {
                RdBlkFwh401((OpState.CurAddr | kFwhWindow) & 0x0FFFFFFF);
            }
            return CollectLad();
        },
        type);
}

int PgmFwh401() {
    if (pg.Page < 1) return RefusePage401();
    int ok = 0;
    PowerScope power = SetupFwh401(1, ok);
    if (ok != 1) return -1;
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    const int r = PgmLoop8Page(ChipStart, ChipEnd, PgmPageFwh401);
    HwFunc.VppOnOff(0, 0);
    HwFunc.Delay(10);
    return r;
}

// Each block of the layout row: its lock register cleared, then the block
// erase command. A row without blocks erases nothing and fails.
int EraFwh401() {
    const auto starts = FwhBlockStarts(SubAlgo1, CurDev.Size);
    if (starts.empty()) {
        LogPrintf("-No erase block layout for this device (row %d).", static_cast<int>(SubAlgo1));
        return -1;
    }
    int ok = 0;
    PowerScope power = SetupFwh401(1, ok);
    if (ok != 1) return -1;
    for (std::uint32_t i = 0; i < starts.size(); ++i) {
        const std::uint32_t a = BlockAddrFwh401(static_cast<int>(i), SubAlgo1);
        if (const int r = AddrModCheck(a); r != 1) return r;
        if (Lpc()) {
            WrLpc401(a - kLockRegOffset, 0);
            HwFunc.DelayMs(1);
            WrLpc401(a - kLpcEraseOffset, kBlockErase);
            WrLpc401(a - kLpcEraseOffset, kConfirm);
        } else {
            WrFwh401((a - kLockRegOffset) & 0x0FFFFFFF, 0);
            HwFunc.DelayMs(1);
            WrFwh401((a + kFwhWindow) & 0x0FFFFFFF, kBlockErase);
            WrFwh401((a + kFwhWindow) & 0x0FFFFFFF, kConfirm);
        }
        HwFunc.DelayMs(25);
    }
    return UsbFlush() == -1 ? -1 : 1;
}

// ------------------------------------------------------------ record 95

int IdSer95() {
    PowerScope power = SetupSer95(2);
    std::array<int*, 2> ids = {&IdRd, &IdRd2};
    for (std::uint32_t i = 0; i < ids.size(); ++i) {
        FrameSer95({kSerId, 0, 0, i});
        RecvSer95();
        HwFunc.SetPin(kSelect95, kHigh);
        if (!LptDirect) {
            if (UsbExecute() != 1) return -1;
            USB_Func.ReadFunc();
        }
        *ids[i] = static_cast<int>(OpState.read_d & 0xFF);
    }
    return 1;
}

// The read command carries the range's first address, so that the part
// streams from ChipStart.
int RdSer95(int type) {
    PowerScope power = SetupSer95(2);
    FrameSer95({kSerRead, ChipStart >> 16, ChipStart >> 8, ChipStart, 0, 0});
    return RdLoop8(ChipStart, ChipEnd, RecvSer95, type);
}

int PgmSer95() {
    PowerScope power = SetupSer95(1);
    HwFunc.SetPin(kWrite95, kHigh);
    const int r = PgmLoop8(ChipStart, ChipEnd, [] {
        const std::uint32_t a = OpState.CurAddr;
        FrameSer95({kSerProgram, a >> 16, a >> 8, a, OpState.pgm_d, 0});
        HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
        HwFunc.SetPin(kSelect95, kHigh);
        return 1;
    });
    HwFunc.SetPin(kWrite95, kLow);
    return r;
}

int EraSer95() {
    PowerScope power = SetupSer95(1);
    HwFunc.SetPin(kWrite95, kHigh);
    FrameSer95({kSerErase, 0, 0, 0, kConfirm, 0});
    HwFunc.DelayMs(100);
    HwFunc.SetPin(kSelect95, kHigh);
    HwFunc.SetPin(kWrite95, kLow);
    return UsbFlush() == -1 ? -1 : 1;
}

// ------------------------------------------------------------ record 410

int IdReg410() {
    PowerScope power = SetupReg410(2);
    const auto maker = RdDevReg410(kRegMaker);
    const auto device = RdDevReg410(kRegDevice);
    if (maker < 0 || device < 0) return -1;
    IdRd = static_cast<int>(maker);
    IdRd2 = static_cast<int>(device);
    return 1;
}

// Block 0, page 0: 1,024 data words and 32 spare words, whatever the range.
// A read stores them; blank check, verify and compare judge them through the
// data step, so the buffer keeps the user's data.
int RdPage410(int type) {
    PowerScope power = SetupReg410(2);
    if (LoadPage410() != 1) return -1;
    std::vector<std::uint32_t> words;
    words.reserve(kDataWords + kSpareWords);
    const auto issue = [&words](std::uint32_t reg) {
        IssueRdReg410(reg);
        if (LptDirect) words.push_back(OpState.read_d);
    };
    for (std::uint32_t i = 0; i < kDataWords; ++i) issue(kDataRam + i);
    for (std::uint32_t i = 0; i < kSpareWords; ++i) issue(kSpareRam + i);
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        for (std::uint32_t i = 0; i < kDataWords + kSpareWords; ++i)
            words.push_back(static_cast<std::uint32_t>(HwFunc.GetGroup(kDqGroup, 0, 15) & 0xFFFF));
    }
    std::size_t next = 0;
    CellReader rd;
    rd.width = 16;
    rd.Issue = [](std::uint32_t) { return 1; };
    rd.Value = [&words, &next] { return words[next++]; };
    return WalkRead({0, kDataWords + kSpareWords - 1}, rd, type);
}

int PgmPage410() {
    PowerScope power = SetupReg410(1);
    for (std::uint32_t reg : {kRegInterrupt, kRegStartAddr1, kRegStartAddr2, kRegUnlockStart, kRegUnlockEnd})
        WrDevReg410(reg, 0);
    WrDevReg410(kRegCommand, kCmdUnlock);
    HwFunc.Delay(200);
    WrDevReg410(kRegInterrupt, 0);
    WrDevReg410(kRegStartAddr2, 0);
    for (std::uint32_t i = 0; i < kDataWords; ++i) WrDevReg410(kDataRam + i, BufWord(i));
    for (std::uint32_t i = 0; i < kSpareWords; ++i) WrDevReg410(kSpareRam + i, BufWord(kDataWords + i));
    WrDevReg410(kRegStartAddr1, 0);
    WrDevReg410(kRegStartAddr8, 0);
    WrDevReg410(kRegStartBuffer, kBufferSector0);
    WrDevReg410(kRegCommand, kCmdProgram);
    if (WaitInt410() != 1) return -1;
    const auto status = RdDevReg410(kRegStatus);
    if (status < 0) return -1;
    if (status & kStatusPgmError) {
        LogPrintf("%04x", static_cast<unsigned>(status));
        return -1;
    }
    return 1;
}

// No erase is known for the part: the command answers "not available".
int EraReg410() { return OpNotAvail(); }

void RegisterPinDriverBusFlash() {
    const PinDriverRecord records[] = {
        {kAlgo401, IdFwh401, RdFwh401, PgmFwh401, EraFwh401},
        {kAlgo95, IdSer95, RdSer95, PgmSer95, EraSer95},
        {kAlgo410, IdReg410, RdPage410, PgmPage410, EraReg410},
    };
    AddPinDriverRecords(records);
}

}  // namespace fennick
