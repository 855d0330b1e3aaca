#include "algo/mcu/swim_link.h"

#include <algorithm>

#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kRegBit = 9, kRegReceive = 10, kRegInput = 6, kRegScheme = 14;
constexpr int kBitOne = 5, kBitZero = 94, kByteDone = 7, kReceiveSetup = 40;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kMsgSyncFail = 185;
constexpr std::uint8_t kCsrValue = 0xA2;
constexpr std::uint8_t kEop = 0x04;
constexpr int kPollRounds = 100;

struct PinRoles {
    int pins;
    int rst, swim, floating, scheme;
};
constexpr PinRoles kRoles[] = {
    {20, 18, 22, 32, 0},
    {32, 9, 13, 34, 3},
    {44, 9, 47, 46, 1},
    {48, 1, 6, 42, 2},
};

// Command headers: a 0 start bit, three command bits, a parity bit.
constexpr std::uint8_t kHeader[] = {0b00000, 0b00011, 0b00101};

void SendBit(int bit) {
    HwFunc.WrReg(kRegBit, bit ? kBitOne : kBitZero);
    HwFunc.DelayQ(3);
}

}  // namespace

std::uint32_t Stm8RdValue() {
    OpState.read_d = UsbRbWord(UsbRbIdx++) & 0xFF;
    return OpState.read_d;
}

bool SwimLink::PinsOfPackage() {
    int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == 28 && v->twentyEightPin) pins = 20;
    for (const PinRoles& r : kRoles)
        if (r.pins == pins) {
            RstPin = r.rst;
            SwimPin = r.swim;
            FloatPin = r.floating;
            SchNo = r.scheme;
            return true;
        }
    // Nothing carries over from the previous device: without roles the
    // operation stops before any supply is switched.
    LogPrintf("Wrong setting!");
    return false;
}

bool SwimLink::Usable() {
    // A block is one frame, whose count is one byte.
    if (pg.Page < 1 || pg.Page > 255) {
        LogPrintf("Wrong setting!");
        return false;
    }
    return PinsOfPackage();
}

int SwimLink::Stm8Init(int type) {
    USB_Func.ReadFunc = Stm8RdValue;
    USB_Func.VfyPage = USB_Func.PgmPage = pg.Page;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    DbgPrintf("Page : %d", pg.Page);
    OpState.blankchar = 0;
    OpState.DataMask = 0xFF;
    EepromSize = SubAlgo1 < v->eepromBySubAlgo1.size() ? v->eepromBySubAlgo1[SubAlgo1] : v->otherEeprom;
    DbgPrintf("EepromSize = %04x", EepromSize);
    EnPin = 2;
    HwFunc.WrReg(kRegScheme, SchNo);
    DbgPrintf("SchNo = %04x", SchNo);
    Vccp = (type == 1 || type == 5) ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = Vccp;
    HwFunc.SetPull(1, Vccp);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    ReleasePins(1, 48);
    HwFunc.SetPin(FloatPin, kFloat);
    UsbFlush();
    HwFunc.SetPin(RstPin, kLow);
    HwFunc.SetPin(SwimPin, kLow);
    HwFunc.VccOnOff(1, Vccp);
    HwFunc.DelayMs(250);
    UsbFlush();
    if (SwimEnter() != kSuccess) {
        LogMsgNo(kMsgSyncFail);
        return kFailure;
    }
    return kSuccess;
}

int SwimLink::SwimEnter() {
    HwFunc.SetPin(EnPin, kLow);
    HwFunc.SetPin(SwimPin, kHigh);
    HwFunc.DelayMs(10);
    PinPulseUs(SwimPin, kPulseLowHigh, 17000);
    HwFunc.DelayMs(50);
    HwFunc.SetPin(SwimPin, kLow);
    HwFunc.DelayMs(1);
    HwFunc.SetPin(SwimPin, kHigh);
    HwFunc.DelayMs(1);
    // The activation train: a long low, four 500 us and four 250 us pulses.
    PinPulseUs(SwimPin, kPulseLowHigh, 1000);
    HwFunc.Delay(500);
    for (int i = 0; i < 4; ++i) {
        PinPulseUs(SwimPin, kPulseLowHigh, 500);
        HwFunc.Delay(i < 3 ? 500 : 250);
    }
    for (int i = 0; i < 4; ++i) {
        PinPulseUs(SwimPin, kPulseLowHigh, 250);
        if (i < 3) HwFunc.Delay(250);
    }
    HwFunc.SetPin(SwimPin, kHigh);
    HwFunc.SetPin(SwimPin, kFloat);
    HwFunc.DelayMs(3);
    UsbClkOut(SwimPin, 1);
    HwFunc.WrReg(kRegReceive, kReceiveSetup);
    UsbFlush();
    SwimSendCmd(SwimCmd::Srst);
    SwimWrite1(kSwimCsr, kCsrValue);
    HwFunc.DelayMs(7);
    HwFunc.SetPin(RstPin, kHigh);
    HwFunc.DelayMs(7);
    UsbFlush();
    SwimRead1(v->iapsr);
    SwimWrite1(v->dukr, 0xAE);
    SwimWrite1(v->dukr, 0x56);
    SwimWrite1(v->pukr, 0x56);
    SwimWrite1(v->pukr, 0xAE);
    SwimRead1(v->iapsr);
    const int csr = SwimRead1(kSwimCsr);
    if (csr == kCsrValue) return kSuccess;
    if (v->traceEntryFailure) DbgPrintf("\n return SWIM %04x", csr);
    return kFailure;
}

void SwimLink::SwimReenter() {
    SwimSendCmd(SwimCmd::Srst);
    UsbFlush();
    SwimWrite1(kSwimCsr, kCsrValue);
    SwimRead1(v->iapsr);
    SwimWrite1(v->dukr, 0xAE);
    SwimWrite1(v->dukr, 0x56);
    SwimWrite1(v->pukr, 0x56);
    SwimWrite1(v->pukr, 0xAE);
    SwimRead1(v->iapsr);
    SwimRead1(kSwimCsr);
    HwFunc.DelayMs(25);
}

void SwimLink::SwimSendCmd(SwimCmd cmd) {
    const std::uint8_t h = kHeader[static_cast<int>(cmd)];
    for (int b = 4; b >= 0; --b) SendBit((h >> b) & 1);
    HwFunc.DelayQ(4);
}

void SwimLink::SwimSendByte(std::uint8_t byte) {
    int parity = 0;
    for (int b = 0; b < 8; ++b) parity ^= (byte >> b) & 1;
    const unsigned frame = (static_cast<unsigned>(byte) << 1) | static_cast<unsigned>(parity);
    for (int b = 9; b >= 0; --b) SendBit((frame >> b) & 1);
    HwFunc.DelayQ(2);
}

void SwimLink::SwimRecvByte() {
    HwFunc.SetPin(SwimPin, kHigh);
    HwFunc.WrReg(kRegReceive, kReceiveSetup);
    HwFunc.DelayQ(35);
    HwFunc.RdReg(kRegInput);
    HwFunc.WrReg(kRegBit, kByteDone);
}

void SwimLink::WriteBlockHeader(std::uint32_t address, int n) {
    SwimSendCmd(SwimCmd::Wotf);
    SwimSendByte(static_cast<std::uint8_t>(n));
    SwimSendByte(static_cast<std::uint8_t>(address >> 16));
    SwimSendByte(static_cast<std::uint8_t>(address >> 8));
    SwimSendByte(static_cast<std::uint8_t>(address));
}

int SwimLink::SwimWrite1(std::uint32_t address, std::uint8_t byte) {
    WriteBlockHeader(address, 1);
    SwimSendByte(byte);
    UsbFlush();
    return kSuccess;
}

int SwimLink::SwimRead1(std::uint32_t address) {
    SwimSendCmd(SwimCmd::Rotf);
    SwimSendByte(1);
    SwimSendByte(static_cast<std::uint8_t>(address >> 16));
    SwimSendByte(static_cast<std::uint8_t>(address >> 8));
    SwimSendByte(static_cast<std::uint8_t>(address));
    SwimRecvByte();
    UsbFlush();
    // A failed transfer gives no value: nothing stale passes as the chip's.
    if (UsbExecute() != 1) return -1;
    UsbRbIdx = 0;
    return static_cast<int>(Stm8RdValue());
}

int SwimLink::ReadBlock(std::uint32_t address, int n, std::vector<std::uint8_t>& out) {
    SwimSendCmd(SwimCmd::Rotf);
    SwimSendByte(static_cast<std::uint8_t>(n));
    SwimSendByte(static_cast<std::uint8_t>(address >> 16));
    SwimSendByte(static_cast<std::uint8_t>(address >> 8));
    SwimSendByte(static_cast<std::uint8_t>(address));
    for (int i = 0; i < n; ++i) SwimRecvByte();
    if (UsbExecute() != 1) return kFailure;
    UsbRbIdx = 0;
    out.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(Stm8RdValue());
    return kSuccess;
}

void SwimLink::WriteCr2(std::uint8_t value) {
    if (v->ncr2) {
        WriteBlockHeader(v->cr2, 2);
        SwimSendByte(value);
        SwimSendByte(static_cast<std::uint8_t>(~value));
        UsbFlush();
    } else {
        SwimWrite1(v->cr2, value);
    }
}

int SwimLink::Stm8PollEop() {
    for (int round = 0; round < kPollRounds; ++round) {
        HwFunc.DelayQ(100);
        const int s = SwimRead1(v->iapsr);
        if (s < 0) return kFailure;
        if (s & kEop) return kSuccess;
    }
    DbgPrintf("STM8S PollingCheck Error !!");
    return kFailure;
}

void SwimLink::SwimPowerOff() {
    HwFunc.SetPin(RstPin, kHigh);
    UsbClkOut(SwimPin, 0);
    HwFunc.DelayMs(20);
    HwFunc.GndPin(SwimPin, 1);
    HwFunc.DelayMs(20);
    HwFunc.VccOnOff(0, Vccp);
    HwFunc.DelayMs(100);
    HwFunc.GndOnOff(0);
    HwFunc.DelayMs(100);
    HwFunc.Reset();
    HwFunc.DelayMs(200);
}

}  // namespace fennick
