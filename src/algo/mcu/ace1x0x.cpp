// The ACE1x0x command words. A word is 32 bits, most significant first, each
// latched by a clock pulse: opcode byte, address (16 bits), data byte. The
// load pin then goes low for the part to take the word; a write ends when the
// part raises its serial output (ready), a read leaves the byte it names in
// the output register, which the next word shifts out during its bits 23 to
// 30. So every read of an area begins with a priming word, and the word that
// fetches byte n names address n + 1.
#include "algo/mcu/ace1x0x.h"

#include <array>
#include <cstdint>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// Socket pins.
constexpr int kClock = 25, kDataIn = 22, kDataOut = 26, kLoad = 21, kHeldHigh = 23;
constexpr int kEntryLevel = 120, kLogicLevel = 50;  // 0.1 V: the 12-V pulse on the load pin, then 5.0 V
constexpr int kReadyPolls = 200;
constexpr std::uint32_t kReadyPollUs = 100;
constexpr int kFirstSampledBit = 23, kSampledBits = 8;  // bit positions counted from the MSB
constexpr int kSetupProgram = 1, kSetupRead = 2;
constexpr int kTypeRead = 2;

// One row an area: addresses (last included) and the opcode words.
struct AceArea {
    int area;
    std::uint32_t first, last;
    std::uint32_t writeOp, readOp;
};
constexpr AceArea kDataArea{kAceDataEeprom, 64, 127, 0x20000000, 0x21000000};
// Code area by SubAlgo.
constexpr std::array<AceArea, 2> kCodeAreas = {{
    {kAceCode, 2048, 4095, 0x10000000, 0x11000000},
    {kAceCode, 3072, 4095, 0x10000000, 0x11000000},
}};
constexpr std::uint32_t kIr1Write = 0x2000BB00, kIr1Read = 0x2100BB00;

const AceArea* AreaRow(std::uint32_t addr, int subAlgo) {
    if (addr >= kDataArea.first && addr <= kDataArea.last) return &kDataArea;
    if (subAlgo >= 0 && subAlgo < static_cast<int>(kCodeAreas.size())) {
        const AceArea& c = kCodeAreas[static_cast<std::size_t>(subAlgo)];
        if (addr >= c.first && addr <= c.last) return &c;
    }
    return nullptr;
}

void PowerOff_338() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
    AllPinsLow();
    HwFunc.DelayMs(100);
}

void Init_338(int type, std::optional<PowerScope>& power) {
    USB_Func.ReadFunc = GetBits_338;
    USB_Func.VfyPage = USB_Func.PgmPage = 256;
    OpState.Page = 256;
    OpState.ChkAfterSec = 0;
    OpState.VCCP = type == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    power.emplace([] {
        PowerOff_338();
        PowerDownSocket();
    });
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    AllPinsLow();
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kClock, kLvLow);
    HwFunc.SetPin(kDataIn, kLvLow);
    HwFunc.SetPin(kLoad, kLvHigh);
    HwFunc.SetPin(kHeldHigh, kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    VppPinSwitch(kLoad, 1, kEntryLevel);
    HwFunc.Delay(50);
    VppPinSwitch(kLoad, 0, kLogicLevel);
    HwFunc.Delay(50);
    Clock_338(1);
}

// The 32 bits of a word; with sample, the output pin is read after the
// clocks of bits 23 to 30 (read_d bit 7 first).
void ShiftWord(std::uint32_t word, bool sample) {
    if (sample && LptDirect) OpState.read_d = 0;
    for (int i = 0; i < 32; ++i) {
        HwFunc.SetPin(kDataIn, (word >> (31 - i)) & 1 ? kLvHigh : kLvLow);
        Clock_338(1);
        if (sample && i >= kFirstSampledBit && i < kFirstSampledBit + kSampledBits) {
            const int level = HwFunc.RdPin(kDataOut);
            if (LptDirect) OpState.read_d = (OpState.read_d << 1) | static_cast<std::uint32_t>(level & 1);
        }
    }
}

std::optional<std::uint32_t> Ir1BufferPos() {
    if (SplitMode != 0 || kAce1x0xIr1Addr < ChipStart || kAce1x0xIr1Addr > ChipEnd) return std::nullopt;
    return BufStart + (kAce1x0xIr1Addr - ChipStart);
}

// The queued models' time-out latch of the ready waits: a wait that timed
// out fails the operation before it returns.
int ReadyLatch(int r) {
    if (r == 1 && !LptDirect && USB_PollingErrCheck() != 1) return -1;
    return r;
}

}  // namespace

int Ace1x0xAreaOf(std::uint32_t addr, int subAlgo) {
    const AceArea* a = AreaRow(addr, subAlgo);
    return a ? a->area : kAceSkipped;
}

void Clock_338(int d) {
    HwFunc.DelayQ(static_cast<std::uint32_t>(d));
    HwFunc.SetPin(kClock, kLvHigh);
    HwFunc.DelayQ(static_cast<std::uint32_t>(d));
    HwFunc.SetPin(kClock, kLvLow);
    HwFunc.DelayQ(static_cast<std::uint32_t>(d));
}

int WrCmd_338(std::uint32_t word) {
    ShiftWord(word, false);
    HwFunc.SetPin(kLoad, kLvLow);
    Clock_338(5);
    Clock_338(5);
    HwFunc.Delay(100);
    const int r = PollPin(kDataOut, 1, kReadyPollUs, kReadyPolls);
    HwFunc.SetPin(kLoad, kLvHigh);
    return r;
}

void RdCmd_338(std::uint32_t word, bool sample) {
    ShiftWord(word, sample);
    HwFunc.SetPin(kLoad, kLvLow);
    Clock_338(5);
    Clock_338(5);
    HwFunc.SetPin(kLoad, kLvHigh);
}

// Eight readings of the output pin, most significant bit first.
std::uint32_t GetBits_338() {
    std::uint32_t v = 0;
    for (int i = 0; i < kSampledBits; ++i) v = (v << 1) | static_cast<std::uint32_t>(HwFunc.GetPin(kDataOut) & 1);
    OpState.read_d = v & 0xFF;
    return OpState.read_d;
}

int AreaOf_338(std::uint32_t addr) { return Ace1x0xAreaOf(addr, SubAlgo); }

int SelAddr_338(std::uint32_t addr) { return AreaOf_338(addr) == kAceSkipped ? -1 : 1; }

int Pgm_338() {
    std::optional<PowerScope> power;
    Init_338(kSetupProgram, power);
    const int r = PgmLoop8(ChipStart, ChipEnd, [] {
        const AceArea* a = AreaRow(OpState.CurAddr, SubAlgo);
        if (!a) return 1;
        return WrCmd_338(a->writeOp | (OpState.CurAddr << 8) | (OpState.pgm_d & 0xFF));
    });
    return ReadyLatch(r);
}

int Rd_338(int type) {
    std::optional<PowerScope> power;
    Init_338(kSetupRead, power);
    const auto read = [] {
        const std::uint32_t addr = OpState.CurAddr;
        const AceArea* a = AreaRow(addr, SubAlgo);
        // The first byte of an area, or of a range that starts inside one,
        // needs its priming word.
        if (addr == a->first || addr == ChipStart) RdCmd_338(a->readOp | (addr << 8), false);
        RdCmd_338(a->readOp | ((addr + 1) << 8), true);
        return 1;
    };
    int r = RdLoop8Skip(ChipStart, ChipEnd, read, nullptr, SelAddr_338, type);
    if (r == 1 && type == kTypeRead) {
        RdCmd_338(kIr1Read, false);
        RdCmd_338(kIr1Read, true);
        if (UsbRdData(GetBits_338) < 0) return -1;
        // IR1 goes where the range puts address 0BBh (0BBh itself when the
        // buffer mirrors the part); a range without it leaves the buffer be,
        // so that no byte of the data read is overwritten.
        if (const auto at = Ir1BufferPos()) SetBufByte(*at, static_cast<std::uint8_t>(OpState.read_d));
    }
    return r;
}

int SecACE1x0x() {
    std::optional<PowerScope> power;
    Init_338(kSetupProgram, power);
    OpState.pgm_d = GetBufByte(kAce1x0xIr1Addr);
    int ret = ReadyLatch(WrCmd_338(kIr1Write | OpState.pgm_d));
    DbgPrintf("SecACE1x0x() pgm_d:%02X ret:%d", OpState.pgm_d, ret);
    if (ret == 1) {
        RdCmd_338(kIr1Read, true);
        if (UsbRdData(GetBits_338) < 0) return -1;
        DbgPrintf("SecACE1x0x() pgm_d:%02X read_d:%02X", OpState.pgm_d, OpState.read_d);
        if (OpState.read_d != OpState.pgm_d) ret = -1;
    }
    return ret;
}

void RegisterAce1x0x() {
    AlgoRecord r;
    r.Group = 9;
    r.Read = Rd_338;
    r.Program = Pgm_338;
    r.Security = SecACE1x0x;
    r.Option = DevOptionRoutine(kAlgoAce1x0x);
    AddAlgoRecord(AlgoTableId::Main, kAlgoAce1x0x, r);
}

}  // namespace fennick
