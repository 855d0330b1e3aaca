#include "hw/lpt/yorvane_lpt.h"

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

constexpr int kSelSocketReg0 = 3;
constexpr int kDacReg13 = 13;  // bits 0-1 DAC channel, 2-3 pull, 4-6 EEPROM lines, 7 strobe
constexpr int kSocketReg3 = 14;
constexpr int kBankReg = 15;  // bit 7: registers 16-31 are switch and LED latches
constexpr int kDacCodeReg = 18;
constexpr int kPrescalerReg = 19;
constexpr int kGangReg20 = 20;
constexpr int kPullLevelLatch = 25;
constexpr int kRelayLatch = 28;
constexpr int kMiscLatch = 29;  // 0, 1 supply routing; 2, 5, 6 ground relays; 3, 4 pull; 7 result LED
constexpr int kLedOutput = 7;
constexpr int kGangLedReg = 31;  // model 3, bank set: the sockets' pass LEDs, one bit a socket
constexpr int kNone = -1;

struct Out {
    int latch = kNone;
    int index = 0;
};
struct PinSwitches {
    Out vcc, gnd, gndRelay, vccRelay;
};

// Socket pins 1 to 48.
constexpr std::array<PinSwitches, 48> kPins{{
    {{16, 4}, {22, 6}, {}, {}},           {{17, 3}, {22, 0}, {}, {}},      {{16, 5}, {22, 2}, {}, {}},
    {{17, 2}, {22, 4}, {}, {}},           {{16, 7}, {23, 6}, {}, {}},      {{17, 0}, {23, 0}, {}, {}},
    {{16, 6}, {23, 2}, {}, {}},           {{17, 1}, {23, 4}, {}, {}},      {{16, 1}, {24, 6}, {}, {}},
    {{17, 6}, {24, 0}, {}, {}},           {{16, 0}, {24, 2}, {}, {}},      {{17, 7}, {24, 4}, {}, {}},
    {{16, 2}, {25, 6}, {}, {}},           {{17, 5}, {25, 0}, {}, {}},      {{16, 3}, {25, 2}, {29, 5}, {}},
    {{17, 4}, {25, 4}, {}, {}},           {{20, 3}, {26, 6}, {}, {}},      {{19, 3}, {26, 0}, {}, {}},
    {{20, 2}, {26, 2}, {}, {}},           {{19, 2}, {26, 4}, {}, {}},      {{20, 0}, {27, 6}, {}, {}},
    {{19, 0}, {27, 0}, {}, {}},           {{20, 1}, {27, 2}, {}, {}},      {{19, 1}, {27, 4}, {29, 2}, {}},
    {{20, 6}, {27, 5}, {}, {28, 4}},      {{19, 6}, {27, 3}, {}, {}},      {{20, 7}, {27, 1}, {}, {}},
    {{19, 7}, {27, 7}, {}, {28, 7}},      {{20, 5}, {26, 5}, {}, {}},      {{19, 5}, {26, 3}, {}, {}},
    {{20, 4}, {26, 1}, {}, {}},           {{19, 4}, {26, 7}, {}, {}},      {{18, 3}, {25, 5}, {}, {}},
    {{21, 3}, {25, 3}, {29, 6}, {28, 5}}, {{18, 2}, {25, 1}, {}, {}},      {{21, 2}, {25, 7}, {}, {28, 6}},
    {{18, 0}, {24, 5}, {}, {}},           {{21, 0}, {24, 3}, {}, {28, 3}}, {{18, 1}, {24, 1}, {}, {}},
    {{21, 1}, {24, 7}, {}, {28, 0}},      {{18, 6}, {23, 5}, {}, {}},      {{21, 6}, {23, 3}, {}, {}},
    {{18, 7}, {23, 1}, {}, {}},           {{21, 7}, {23, 7}, {}, {28, 2}}, {{18, 5}, {22, 5}, {}, {}},
    {{21, 5}, {22, 3}, {}, {}},           {{18, 4}, {22, 1}, {}, {}},      {{21, 4}, {22, 7}, {}, {28, 1}},
}};

const PinSwitches* SwitchesOf(int pin) {
    return pin >= 1 && pin <= 48 ? &kPins[static_cast<std::size_t>(pin - 1)] : nullptr;
}

// Programming-supply latches 26-31: one bit per pin by rule.
int VppLatchOf(int pin) { return 26 + 2 * ((pin - 1) / 16) + ((pin - 1) % 2); }
std::uint8_t VppMaskOf(int pin) { return static_cast<std::uint8_t>(0x80 >> (((pin - 1) % 16) / 2)); }

std::uint8_t& Shadow(int r) { return PinLatch[static_cast<std::size_t>(r)]; }

void WrReg(int r, int v) { LptWrReg(r, v); }

void DelayMs(std::uint32_t ms) { LptDelayMs(kPrescalerReg, ms); }
void Delay(std::uint32_t us) { LptDelayUnits10us(us); }
void DelayUs(std::uint32_t us) {
    if (us <= 1000)
        Delay(us);
    else
        DelayMs(us / 1000);
}
void DelaySec(std::uint32_t s) {
    for (std::uint32_t i = 0; i < s; ++i) DelayMs(1000);
}

void CSout(int latch, int index, int state) {
    WrReg(kBankReg, Shadow(kBankReg) | 0x80);
    WrReg(latch, index | (state << 3));
    WrReg(kBankReg, Shadow(kBankReg) & 0x7F);
}

void Switch(const Out& o, int on) {
    if (o.latch != kNone) CSout(o.latch, o.index, on ? 1 : 0);
}

void VppPin(int pin, int on) {
    if (pin < 1 || pin > 48) return;
    const int latch = VppLatchOf(pin);
    Shadow(latch) =
        static_cast<std::uint8_t>(on == 1 ? Shadow(latch) | VppMaskOf(pin) : Shadow(latch) & ~VppMaskOf(pin));
    WrReg(latch, Shadow(latch));
}

void VccPin(int pin, int on) {
    if (auto* s = SwitchesOf(pin)) Switch(s->vcc, on);
}
void GndPin(int pin, int on) {
    if (auto* s = SwitchesOf(pin)) Switch(s->gnd, on);
}
void GndRelayPin(int pin, int on) {
    auto* s = SwitchesOf(pin);
    if (s && s->gndRelay.latch != kNone)
        Switch(s->gndRelay, on);
    else
        GndPin(pin, on);
}

int VccRelayPin(int pin, int state) {
    auto* s = SwitchesOf(pin);
    // The eight-socket model uses latch 28 for its socket supplies instead.
    if (HwModel == 3 || !s || s->vccRelay.latch == kNone) return -1;
    if ((CurDev.Option & 0x30) && AdapterBits == 1) return -1;
    if (state == 2) return 1;
    Switch(s->vccRelay, state);
    return 1;
}

int CalibratedCode(int channel, int level) {
    const int volts = level / 10;
    if (volts < 1 || volts > 25) return -1;
    const int code = IdBuf[static_cast<std::size_t>(27 + 25 * (channel - 1) + volts)] + level % 10;
    return code > 0xFF ? -1 : code;  // past eight bits the code would wrap
}

void SelectDac(int channel) {
    Shadow(kDacReg13) = static_cast<std::uint8_t>((Shadow(kDacReg13) & 0xFC) | ((channel - 1) & 3));
    WrReg(kDacReg13, Shadow(kDacReg13));
}

void SetLevel(int channel, int level) {
    if (channel < 1 || channel > 4) return;
    if (level < 10) level = 10;
    // Low levels need no calibration; the DAC is straight there.
    const int code = level < 33 ? level + 8 : CalibratedCode(channel, level);
    if (code < 0) {
        LogPrintfRed("Supply level %d.%d V is beyond the programmer's range.", level / 10, level % 10);
        return;
    }
    SelectDac(channel);
    WrReg(kDacCodeReg, code);
}

void SetLevels(int l1, int l2, int l3, int l4) {
    const int levels[4] = {l1, l2, l3, l4};
    for (int c = 1; c <= 4; ++c) {
        const int level = std::max(levels[c - 1], 10);
        const int code = CalibratedCode(c, level);
        if (code < 0) {
            LogPrintfRed("Supply level %d.%d V is beyond the programmer's range.", level / 10, level % 10);
            continue;
        }
        SelectDac(c);
        WrReg(kDacCodeReg, code);
    }
}

void SetPull(int mode, int level) {
    CSout(kMiscLatch, 3, 1);
    CSout(kMiscLatch, 4, 1);
    if (level >= 30 && level <= 40) {
        WrReg(kPullLevelLatch, 8);
        WrReg(kPullLevelLatch, 10);
    } else if (level >= 12 && level <= 29) {
        WrReg(kPullLevelLatch, 9);
    }
    // Reaches the hardware with the next write of register 13.
    Shadow(kDacReg13) = mode == 0 ? 0x0C : 0x04;
    WrReg(kPullLevelLatch, 15);
    if (AdapterBits == 1) CSout(kRelayLatch, 2, 1);
}

void Reset() {
    for (int r = 0; r < 32; ++r) Shadow(r) = 0;
    for (int r = 0; r <= 11; ++r) WrReg(r, 0);
    Shadow(kBankReg) = 1;
    WrReg(kBankReg, 0x81);
    // Every switch and LED latch off, the gang adapter's pass LEDs on latch 30
    // with them. Model 3's LED register takes a mask, not an output index, so
    // it gets 0 after its eight writes: no socket shows a pass from the last
    // run. The programming-supply latches 26 to 31 are cleared below without
    // the bank.
    for (int latch = 16; latch <= 31; ++latch)
        for (int k = 0; k < 8; ++k) WrReg(latch, k);
    if (HwModel == 3) WrReg(kGangLedReg, 0);
    WrReg(kBankReg, 1);
    for (int k = 0; k < 8; ++k) WrReg(kPullLevelLatch, k);
    for (int r = 26; r <= 31; ++r) WrReg(r, 0);
    for (int c = 0; c < 4; ++c) {
        WrReg(kDacReg13, c);
        WrReg(kDacCodeReg, 0);
    }
    WrReg(kDacReg13, 8);
    LptTimeBase(kPrescalerReg, 1, 10);
    if (HwModel == 3) {
        WrReg(kGangReg20, 1);
        WrReg(kSocketReg3, 0);
    }
}

int RdIdent(int bits) {
    WrReg(kBankReg, Shadow(kBankReg) | 0x80);
    return LptEepRead(kModel0Eeprom, bits, IdBuf);
}
void EraIdent(int first, int last) { LptEepErase(kModel0Eeprom, first, last); }
void WrIdent(int first, int last) {
    WrReg(kBankReg, 1);
    LptEepWrite(kModel0Eeprom, first, last, IdBuf);
}

int DownLogic(int n) {
    const int item = HwModel == 3 ? n + 1000 : n;
    auto data = ReadHwItem(item);
    if (!data) {
        LogLine("Not Ready!");
        return -1;
    }
    if (!MaySendImage(item, *data, "logic configuration", ThePortIo().IsReal())) return -1;
    CurLogic = -1;
    if (LptSendLogicImage(*data, kLogicBitsModel0) != 1) return -1;
    Shadow(kBankReg) = 1;
    WrReg(kBankReg, 1);
    CurLogic = n;
    return 1;
}

void Restart() {
    if (HwConnected != 1) return;
    HwFunc.Reset();
    LptWriteControl(1);
    SleepMs(10);
    LptWriteControl(0);
}

}  // namespace

int HasGndRelayLpt(int pin) {
    auto* s = SwitchesOf(pin);
    return s && s->gndRelay.latch != kNone ? 1 : -1;
}

void ClockLatch13() {
    WrReg(kDacReg13, Shadow(kDacReg13));
    WrReg(kDacReg13, Shadow(kDacReg13) | 0x80);
}

void RegisterYorvaneLptRoutines() {
    for (int model : {0, 3}) {
        HwFuncTable& t = BindSlots(BindStep::ModelRoutines, model);
        t.WrReg = WrReg;
        t.RdReg = [](int r) { return LptRdReg(r); };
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
        t.GndRelayPin = GndRelayPin;
        t.VccRelayPin = VccRelayPin;
        t.SwSupply = [](int selector, int on) { CSout(kMiscLatch, selector == 19 ? 0 : 1, on ? 1 : 0); };
        t.SetLevel = SetLevel;
        t.SetLevels = SetLevels;
        t.RdIdent = RdIdent;
        t.EraIdent = EraIdent;
        t.WrIdent = WrIdent;
        t.DownLogic = DownLogic;
        t.Restart = Restart;
        t.ResultLed = [](int result) { CSout(kMiscLatch, kLedOutput, result == 1 ? 1 : 0); };
        BindSlots(BindStep::SupplySequences, model).SelSocket =
            model == 3 ? std::function<void(int)>([](int mask) { WrReg(kSocketReg3, mask); })
                       : std::function<void(int)>([](int mask) { WrReg(kSelSocketReg0, mask); });
    }
    // The USB models get the same socket select, though none of their
    // algorithms calls it.
    for (int model = 4; model <= 9; ++model)
        BindSlots(BindStep::SupplySequences, model).SelSocket = [](int mask) { WrReg(kSelSocketReg0, mask); };
}

}  // namespace fennick
