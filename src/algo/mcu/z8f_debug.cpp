// The debug line carries asynchronous characters (start bit 0, eight data
// bits least significant first, stop bit 1); the part measures the bit time
// from the synchronisation character 80h. Every command goes out after the
// queue has been sent, and every byte read back costs one execute. Program
// and Erase do not read back: only Read(type) finds a byte that did not
// take. The option byte at address 0 is written by Security only, after
// Program, because it takes effect at the part's next reset.
#include "algo/mcu/z8f_debug.h"

#include <cstdint>
#include <initializer_list>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/own_address.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1;
constexpr int kPinDbg = 22, kPinXin = 23, kPinReset = 24;
constexpr int kClockKHz = 1000;
constexpr std::uint32_t kBitUnits = 14, kStopUnits = 24, kByteGapUnits = 13;
constexpr int kKindProgram = 1, kKindErase = 5, kTypeBlank = 0, kTypeVerify = 3;

// Debugger commands and the flash controller.
constexpr std::uint8_t kSync = 0x80;
constexpr std::uint8_t kCmdCtlWrite = 0x04, kCtlDebug = 0xE0;
constexpr std::uint8_t kCmdRegWrite = 0x08, kCmdMemWrite = 0x0A, kCmdMemRead = 0x0B;
constexpr std::uint8_t kRegFctl = 0xF8, kRegFps = 0xF9, kRegFfreqH = 0xFA, kRegFfreqL = 0xFB;
constexpr std::uint8_t kFreqH = 0x15, kFreqL = 0x9A;
constexpr std::uint8_t kUnlock1 = 0x73, kUnlock2 = 0x8C, kMassErase = 0x63;

PinSampler sampler;

void SendChar(std::uint8_t b) {
    HwFunc.SetPin(kPinDbg, kLow);
    HwFunc.Delay(kBitUnits);
    for (int i = 0; i < 8; ++i) {
        HwFunc.SetPin(kPinDbg, (b >> i) & 1);
        HwFunc.Delay(kBitUnits);
    }
    HwFunc.SetPin(kPinDbg, kHigh);
    HwFunc.Delay(kStopUnits);
}

// One command: what is queued goes out first.
void SendCmd(std::initializer_list<std::uint8_t> bytes) {
    UsbFlush();
    for (std::uint8_t b : bytes) SendChar(b);
}

void RegWrite(std::uint8_t reg, std::uint8_t value) { SendCmd({kCmdRegWrite, 0x0F, reg, 0x01, value}); }

void MemWrite(std::uint32_t addr, std::uint8_t d) {
    SendCmd({kCmdMemWrite, static_cast<std::uint8_t>(addr >> 8), static_cast<std::uint8_t>(addr), 0x00, 0x01, d});
}

// The part's answer: the line released for its start bit, then eight samples
// a bit time apart.
int MemRead(std::uint32_t addr) {
    SendCmd({kCmdMemRead, static_cast<std::uint8_t>(addr >> 8), static_cast<std::uint8_t>(addr), 0x00, 0x01});
    ReleasePins(kPinDbg, kPinDbg);
    HwFunc.Delay(kBitUnits);
    sampler.Clear();
    for (int i = 0; i < 8; ++i) {
        sampler.Sample(kPinDbg);
        HwFunc.Delay(kBitUnits);
    }
    if (sampler.Collect() != 1) return -1;  // runs the queue
    OpState.read_d = static_cast<std::uint32_t>(sampler.NextBits(8));
    HwFunc.SetPin(kPinDbg, kHigh);
    HwFunc.Delay(kStopUnits);
    return 1;
}

void ExitZ8f() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    ReleasePins(1, 48);
    HwFunc.DelayMs(10);
    PowerDownSocket();
}

PowerScope EntryZ8f(int kind) {
    OpState.AddrMod = 32;
    UsbFlush();
    OpState.VCCP = kind == kKindProgram || kind == kKindErase ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kPinReset, kLow);
    HwFunc.SetPin(kPinDbg, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    UsbSetClk(kClockKHz);
    UsbClkOut(kPinXin, 1);
    HwFunc.Delay(5);
    HwFunc.SetPin(kPinDbg, kHigh);
    HwFunc.Delay(kBitUnits);
    SendCmd({kSync, 0xEB, 0x5A, 0x70, 0xCD});  // debug entry, sent in reset
    HwFunc.DelayMs(10);
    HwFunc.SetPin(kPinReset, kHigh);
    HwFunc.DelayMs(10);
    SendCmd({kSync, kCmdCtlWrite, kCtlDebug});
    HwFunc.DelayMs(10);
    SendCmd({kSync});
    RegWrite(kRegFfreqH, kFreqH);
    RegWrite(kRegFfreqL, kFreqL);
    RegWrite(kRegFctl, kUnlock1);
    RegWrite(kRegFctl, kUnlock2);
    HwFunc.DelayMs(20);
    return PowerScope(ExitZ8f);
}

int PgmZ8f() {
    PowerScope power = EntryZ8f(kKindProgram);
    MemWrite(0, 0xFF);  // the option bytes stay erased until Security
    MemWrite(1, 0xFF);
    int r = 0;
    for (std::uint32_t a = 2; a <= ChipEnd; ++a) {
        r = CheckEvent(a);
        if (r != 1) return r;
        MemWrite(a, GetBufByte(a));
        HwFunc.Delay(kByteGapUnits);
    }
    return r;
}

int RdZ8f(int type) {
    PowerScope power = EntryZ8f(2);
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        AtOwnAddress(a);
        if (const int r = CheckEvent(a); r != 1) return r;
        if (MemRead(a) != 1) return -1;
        // Blank check and verify pass over the option bytes.
        if ((type == kTypeBlank || type == kTypeVerify) && a < 2) continue;
        if (BlkRdVfy8(type) != 1) return -1;
    }
    return 1;
}

int SecZ8f() {
    PowerScope power = EntryZ8f(kKindProgram);
    MemWrite(0, GetBufByte(0));
    return UsbFlush() == -1 ? -1 : 1;
}

int EraZ8f() {
    PowerScope power = EntryZ8f(kKindErase);
    for (std::uint8_t v : {kUnlock1, kUnlock2}) RegWrite(kRegFctl, v);
    RegWrite(kRegFps, 0x00);
    for (std::uint8_t v : {kUnlock1, kUnlock2, kMassErase}) RegWrite(kRegFctl, v);
    HwFunc.DelayMs(100);
    return UsbFlush() == -1 ? -1 : 1;
}

}  // namespace

void RegisterZ8fDebug() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = RdZ8f;
    r.Program = PgmZ8f;
    r.Erase = EraZ8f;
    r.Security = SecZ8f;
    r.Option = DevOptionRoutine(kAlgoZ8fDebug);
    AddAlgoRecord(AlgoTableId::Main, kAlgoZ8fDebug, r);
}

}  // namespace fennick
