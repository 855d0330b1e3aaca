#include "hw/lpt/dunmere.h"

#include <algorithm>
#include <array>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "hw/connection.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "hw/lpt/lpt_protocol.h"
#include "hw/pin_latch.h"
#include "platform/host_clock.h"
#include "platform/port_io.h"

namespace fennick {
namespace {

constexpr int kModel = 1;
constexpr int kSelSocketReg = 3;
constexpr int kEepromReg = 13;
constexpr int kPullReg = 14;
constexpr int kLogicDoneReg = 15;
constexpr int kPrescalerReg = 18;
constexpr int kDacSelectReg = 19;
constexpr int kDacCodeReg = 20;
constexpr int kVppLatchLow = 27, kVppLatchHigh = 28;
constexpr int kGndLatch = 29, kVccLatch = 30, kSharedLatch = 31;
constexpr int kPullOutput = 1;  // of the shared latch
constexpr int kCalVppBase = 27, kCalVccBase = 52;
constexpr int kMaxCalVolts = 25;
constexpr int kNoPin = 99;
constexpr int kSpecialLogic = 70;

// Switch lists: the position p (1..16) of a socket pin selects the output.
constexpr std::array<int, 16> kVppPins{5, 11, 34, 35, 15, 14, 38, 9, 16, 17, 39, 30, 27, 19, 32, 33};
constexpr std::array<int, 16> kVccPins{40, 12, 15, 44, 36, 34, 30, 38, 99, 99, 29, 28, 99, 99, 99, 25};
constexpr std::array<int, 16> kGndPins{16, 14, 20, 33, 25, 29, 35, 18, 99, 99, 99, 99, 24, 15, 34, 99};

int PositionOf(const std::array<int, 16>& list, int pin) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == pin && pin != kNoPin) return static_cast<int>(i);
    return -1;
}

void WrReg(int r, int v) { LptWrReg(r, v); }
int RdReg(int r) { return LptRdReg(r); }

void Delay(std::uint32_t us) { LptDelayUnits10us(us); }
void DelayMs(std::uint32_t ms) { LptDelayMs(kPrescalerReg, ms); }
void DelayUs(std::uint32_t us) {
    if (us <= 1000)
        Delay(us);
    else
        DelayMs(us / 1000);
}
void DelaySec(std::uint32_t s) {
    for (std::uint32_t i = 0; i < 2 * s; ++i) DelayMs(500);
}

void CSout(int latch, int index, int state) { WrReg(latch, index | (state << 3)); }

void VppPin(int pin, int on) {
    const int p = PositionOf(kVppPins, pin);
    if (p < 0) return;
    const int latch = p < 8 ? kVppLatchLow : kVppLatchHigh;
    const auto mask = static_cast<std::uint8_t>(1u << (p % 8));
    auto& shadow = PinLatch[static_cast<std::size_t>(latch)];
    shadow = static_cast<std::uint8_t>(on == 1 ? shadow | mask : shadow & ~mask);
    WrReg(latch, shadow);
}

void VccPin(int pin, int on) {
    const int p = PositionOf(kVccPins, pin);
    if (p >= 0) CSout(p < 8 ? kVccLatch : kSharedLatch, p % 8, on ? 1 : 0);
}

void GndPin(int pin, int on) {
    const int p = PositionOf(kGndPins, pin);
    if (p >= 0) CSout(p < 8 ? kGndLatch : kSharedLatch, p % 8, on ? 1 : 0);
}

void SwSupply(int selector, int on) { CSout(kGndLatch, selector == 19 ? 0 : 1, on ? 1 : 0); }

void SetLevel(int channel, int level) {
    if (level < 10) level = 10;
    const int volts = level / 10, tenths = level % 10;
    if (volts > kMaxCalVolts) {
        // The calibration table ends at 25 V; a level past it is refused
        // rather than read from beyond the table.
        LogPrintfRed("Supply level %d.%d V is beyond the programmer's range.", volts, tenths);
        return;
    }
    const bool vpp = channel == 1 || channel == 2;
    const int code = IdBuf[static_cast<std::size_t>((vpp ? kCalVppBase : kCalVccBase) + volts)] + tenths;
    if (code > 0xFF) {
        // The tenths would carry the code past the DAC's eight bits and
        // wrap it to a level near nothing.
        LogPrintfRed("Supply level %d.%d V is beyond the programmer's range.", volts, tenths);
        return;
    }
    WrReg(kDacCodeReg, code);
    WrReg(kDacSelectReg, vpp ? 1 : 0);
}

void SetLevels(int a, int, int, int d) {
    SetLevel(1, std::max(a, 10));
    SetLevel(4, std::max(d, 10));
}

void SetPull(int, int) {
    CSout(kSharedLatch, kPullOutput, 1);
    WrReg(kPullReg, 1);
    WrReg(kEepromReg, 0x80);
}

void Reset() {
    WrReg(kEepromReg, 0);
    for (int r = 0; r < 32; ++r) PinLatch[static_cast<std::size_t>(r)] = 0;
    for (int r = 0; r <= 11; ++r) WrReg(r, 0);
    PinLatch[kLogicDoneReg] = 1;
    WrReg(kLogicDoneReg, 1);
    WrReg(kVppLatchLow, 0);
    WrReg(kVppLatchHigh, 0);
    for (int latch : {kGndLatch, kVccLatch, kSharedLatch})
        for (int k = 0; k < 8; ++k) CSout(latch, k, 0);
    SetLevels(0, 0, 0, 0);
    WrReg(kPullReg, 0);
    LptTimeBase(kPrescalerReg, 1, 10);
}

int SendImage(int image) {
    const int item = image + 2000;
    auto data = ReadHwItem(item);
    if (!data) {
        LogLine("Not Ready!");
        return -1;
    }
    if (!MaySendImage(item, *data, "logic configuration", ThePortIo().IsReal())) return -1;
    CurLogic = -1;  // the old configuration is gone from here on
    if (LptSendLogicImage(*data, kLogicBitsModel1) != 1) return -1;
    PinLatch[kLogicDoneReg] = 1;
    WrReg(kLogicDoneReg, 1);
    return 1;
}

int DownLogic(int n) {
    // Some families run on the clock logic unless their option asks otherwise.
    const int a = static_cast<int>(CurDev.Algo);
    const bool clockFamily =
        a == 111 || a == 112 || a == 114 || a == 155 || a == 156 || a == 395 || a == 403 || a == 404;
    const bool ownLogic = (CurDev.Option & 0x100) && !(CurDev.Option & 0x8000);
    const bool special = (clockFamily && !ownLogic) || a == 121;
    const int image = special ? kSpecialLogic : n;
    if (SendImage(image) != 1) return -1;
    CurLogic = special ? 47 : image;
    return 1;
}

int RdIdent(int bits) { return LptEepRead(kModel1Eeprom, bits, IdBuf); }
void EraIdent(int first, int last) { LptEepErase(kModel1Eeprom, first, last); }
void WrIdent(int first, int last) {
    WrReg(kLogicDoneReg, 1);
    LptEepWrite(kModel1Eeprom, first, last, IdBuf);
}

void Restart() {
    if (HwConnected != 1) return;
    HwFunc.Reset();
    LptWriteControl(1);
    SleepMs(10);
    LptWriteControl(0);
    SleepMs(10);
}

}  // namespace

bool DnSwitchReaches(DnSwitch kind, int pin) {
    const auto& list = kind == DnSwitch::Vpp ? kVppPins : kind == DnSwitch::Vcc ? kVccPins : kGndPins;
    return PositionOf(list, pin) >= 0;
}

int DownLogicNoDn(int n) {
    if (SendImage(n) != 1) return -1;
    CurLogic = n;
    return 1;
}

void RegisterDunmereRoutines() {
    HwFuncTable& t = BindSlots(BindStep::ModelRoutines, kModel);
    t.WrReg = WrReg;
    t.RdReg = RdReg;
    t.Delay = Delay;
    t.DelayUs = DelayUs;
    t.DelayMs = DelayMs;
    t.DelaySec = DelaySec;
    t.Reset = Reset;
    t.CSout = CSout;
    t.SetPull = SetPull;
    t.VppPin = VppPin;
    t.VccPin = VccPin;
    t.GndPin = GndPin;
    t.SwSupply = SwSupply;
    t.SetLevel = SetLevel;
    t.SetLevels = SetLevels;
    t.RdIdent = RdIdent;
    t.EraIdent = EraIdent;
    t.WrIdent = WrIdent;
    t.DownLogic = DownLogic;
    t.Restart = Restart;
    t.ResultLed = [](int) {};
    HwFuncTable& s = BindSlots(BindStep::SupplySequences, kModel);
    s.SelSocket = [](int value) { WrReg(kSelSocketReg, value); };
}

}  // namespace fennick
