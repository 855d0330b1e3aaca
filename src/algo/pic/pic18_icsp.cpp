#include "algo/pic/pic18_icsp.h"

#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1, kRelease = 2;

std::uint32_t Decode(int bits) {
    Pic18Icsp* l = ActivePic18();
    const int pin = l ? l->dat() : 0;
    std::uint32_t v = 0;
    for (int b = 0; b < bits; ++b) v |= static_cast<std::uint32_t>(HwFunc.GetPin(pin) & 1) << b;
    OpState.read_d = v;
    return v;
}

}  // namespace

Pic18Icsp*& ActivePic18() {
    static Pic18Icsp* link = nullptr;
    return link;
}

std::uint32_t Pic18Rd8Cb() { return Decode(8); }
std::uint32_t Pic18Rd16Cb() { return Decode(16); }

void Pic18Icsp::Wait(const Pic18Wait& w) {
    switch (w.kind) {
        case Pic18Wait::None:
            break;
        case Pic18Wait::Units:
            HwFunc.Delay(w.n);
            break;
        case Pic18Wait::Quarter:
            HwFunc.DelayQ(w.n);
            break;
        case Pic18Wait::Us:
            HwFunc.DelayUs(w.n);
            break;
    }
}

void Pic18Icsp::SendBits(std::uint32_t value, int count, bool hold) {
    Wait(t_.sendStart);
    for (int bit = 0; bit < count; ++bit) {
        HwFunc.SetPin(clk_, kHigh);
        HwFunc.SetPin(dat_, static_cast<int>((value >> bit) & 1));
        Wait(t_.bitHigh);
        if (!(hold && bit == count - 1)) HwFunc.SetPin(clk_, kLow);
        Wait(t_.bitLow);
    }
    Wait(t_.sendEnd);
}

void Pic18Icsp::Instr(int cmd, std::uint16_t operand, bool hold) {
    SendBits(static_cast<std::uint32_t>(cmd), 4);
    SendBits(operand, 16, hold);
}

void Pic18Icsp::SetTablePtr(std::uint32_t a) {
    Core(static_cast<std::uint16_t>(kP18Movlw | ((a >> 16) & 0xFF)));
    Core(kP18MovwfTblptrU);
    Core(static_cast<std::uint16_t>(kP18Movlw | ((a >> 8) & 0xFF)));
    Core(kP18MovwfTblptrH);
    Core(static_cast<std::uint16_t>(kP18Movlw | (a & 0xFF)));
    Core(kP18MovwfTblptrL);
}

void Pic18Icsp::SetTablePtrLowFirst(std::uint32_t a) {
    Core(static_cast<std::uint16_t>(kP18Movlw | (a & 0xFF)));
    Core(kP18MovwfTblptrL);
    Core(static_cast<std::uint16_t>(kP18Movlw | ((a >> 8) & 0xFF)));
    Core(kP18MovwfTblptrH);
    Core(static_cast<std::uint16_t>(kP18Movlw | ((a >> 16) & 0x3F)));
    Core(kP18MovwfTblptrU);
}

void Pic18Icsp::SetEepromAddr(std::uint32_t a, bool high) {
    Core(static_cast<std::uint16_t>(kP18Movlw | (a & 0xFF)));
    Core(kP18MovwfEeadr);
    if (!high) return;
    Core(static_cast<std::uint16_t>(kP18Movlw | ((a >> 8) & 0xFF)));
    Core(kP18MovwfEeadrh);
}

template <class Sample>
void Pic18Icsp::ReadBits(Sample&& sample) {
    HwFunc.SetPin(dat_, kRelease);
    for (int bit = 0; bit < 8; ++bit) {
        HwFunc.SetPin(clk_, kHigh);
        Wait(t_.readHigh);
        sample(bit);
        HwFunc.SetPin(clk_, kLow);
        Wait(t_.readLow);
    }
}

void Pic18Icsp::ReadByte() {
    std::uint32_t v = 0;
    ReadBits([&](int bit) { v |= static_cast<std::uint32_t>(HwFunc.RdPin(dat_) & 1) << bit; });
    if (LptDirect) {
        last_ = static_cast<std::uint8_t>(v);
        OpState.read_d = v;
    }
}

void Pic18Icsp::ReadClocks() {
    ReadBits([](int) {});
}

void Pic18Icsp::ReadByteInto(PinSampler& samples) {
    ReadBits([&](int) { samples.Sample(dat_); });
}

void Pic18Icsp::ReadCmd(int cmd) {
    SendBits(static_cast<std::uint32_t>(cmd), 4);
    SendBits(0, 8);
    ReadByte();
}

void Pic18Icsp::ReadCmdInto(int cmd, PinSampler& samples) {
    SendBits(static_cast<std::uint32_t>(cmd), 4);
    SendBits(0, 8);
    ReadByteInto(samples);
}

void Pic18Icsp::ProgramHold(std::uint32_t us, bool hold) {
    SendBits(kP18Core, 4, hold);
    HwFunc.DelayUs(us);
    HwFunc.SetPin(clk_, kLow);
    Wait(t_.holdRest);
    SendBits(0, 16);
}

void Pic18Icsp::ProgramPulse(int cmd, std::uint16_t operand, std::uint32_t us) {
    SendBits(operand, 16);
    SendBits(static_cast<std::uint32_t>(cmd), 4, true);
    HwFunc.DelayUs(us);
    HwFunc.SetPin(clk_, kLow);
}

void Pic18Icsp::ClockLow() { HwFunc.SetPin(clk_, kLow); }
void Pic18Icsp::DataLow() { HwFunc.SetPin(dat_, kLow); }

}  // namespace fennick
