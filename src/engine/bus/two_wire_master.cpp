#include "engine/bus/two_wire_master.h"

#include "engine/bounded_wait.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1, kRelease = 2;
// Engine commands and the busy bit of the command register.
constexpr int kShiftOut = 9, kShiftIn = 8, kAckClock = 1, kBusyBit = 0x02;
constexpr int kTransmit = 1, kReceive = 3;
// A byte at the engine's clock takes well under a millisecond. A break is
// left to the loop round the transfer: taken here it would read as an
// engine that does not answer.
constexpr WaitBudget kEngineBudget{.tries = 1000, .delayUs = 10, .breakable = false};

std::uint8_t AddressBits(const TwoWireScheme& s, std::uint32_t a) {
    const std::uint32_t v = s.shift >= 0 ? a >> s.shift : a << -s.shift;
    return static_cast<std::uint8_t>(v & s.mask);
}

}  // namespace

std::uint8_t WriteDeviceByte(const TwoWireScheme& s, std::uint32_t a) {
    return static_cast<std::uint8_t>(s.base | AddressBits(s, a));
}

std::uint8_t ReadDeviceByte(const TwoWireScheme& s, std::uint32_t a) {
    return static_cast<std::uint8_t>(s.readBase | (s.readBlock ? AddressBits(s, a) : 0));
}

void TwoWireMaster::UsePins(const TwoWirePins& pins) {
    pins_ = pins;
    engine_ = false;
    fault_ = false;
    acks_.Clear();
    skips_.clear();
}

void TwoWireMaster::UseEngine() {
    engine_ = true;
    fault_ = false;
    acks_.Clear();
    skips_.clear();
}

void TwoWireMaster::Set(int pin, int level) const {
    auto wait = [this] {
        if (pins_.wait == 0) return;
        if (pins_.waitQueued)
            HwFunc.DelayQ(pins_.wait);
        else
            HwFunc.Delay(pins_.wait);
    };
    if (pins_.waitBefore) wait();
    HwFunc.SetPin(pin, level);
    if (!pins_.waitBefore) wait();
}

void TwoWireMaster::Clock() const {
    Set(pins_.scl, kHigh);
    Set(pins_.scl, kLow);
}

void TwoWireMaster::EngineWait() {
    if (fault_) return;
    const auto outcome = WaitUntil(kEngineBudget, [] { return (HwFunc.RdReg(kTwEngCommand) & kBusyBit) ? 0 : 1; });
    if (outcome != WaitOutcome::Ready) fault_ = true;
}

void TwoWireMaster::EngineCondition(const int (&seq)[4]) {
    for (int v : seq) HwFunc.WrReg(kTwEngCondition, v);
}

void TwoWireMaster::Start() {
    if (engine_) {
        EngineCondition({1, 3, 2, 12});
        return;
    }
    Set(pins_.sda, kHigh);
    Set(pins_.scl, kHigh);
    Set(pins_.sda, kLow);
    Set(pins_.scl, kLow);
    if (pins_.startEnd >= 0) Set(pins_.sda, pins_.startEnd);
    if (pins_.conditionWait != 0) HwFunc.DelayQ(pins_.conditionWait);
}

void TwoWireMaster::Stop() {
    if (engine_) {
        EngineCondition({2, 3, 1, 12});
        return;
    }
    Set(pins_.sda, kLow);
    Set(pins_.scl, kHigh);
    Set(pins_.sda, kHigh);
    Set(pins_.scl, kLow);
    if (pins_.stopEnd >= 0) Set(pins_.sda, pins_.stopEnd);
    if (pins_.conditionWait != 0) HwFunc.DelayQ(pins_.conditionWait);
}

void TwoWireMaster::WriteByte(int byte) {
    if (engine_) {
        HwFunc.WrReg(kTwEngDirection, kTransmit);
        HwFunc.WrReg(kTwEngData, byte & 0xFF);
        HwFunc.WrReg(kTwEngCommand, kShiftOut);
        EngineWait();
        return;
    }
    for (int i = 0; i < 8; ++i) {
        const int bit = msbFirst ? 7 - i : i;
        Set(pins_.sda, (byte >> bit) & 1);
        Clock();
    }
    switch (ack) {
        case AckPolicy::DriveLow:
            Set(pins_.sda, kLow);
            Clock();
            Set(pins_.sda, kRelease);
            break;
        case AckPolicy::Release:
            Set(pins_.sda, kRelease);
            Clock();
            break;
        case AckPolicy::Sample:
            Set(pins_.sda, kRelease);
            Set(pins_.scl, kHigh);
            acks_.Sample(pins_.sda);
            Set(pins_.scl, kLow);
            break;
    }
}

void TwoWireMaster::ReadByte(bool ackIt) {
    if (engine_) {
        HwFunc.WrReg(kTwEngDirection, kReceive);
        HwFunc.WrReg(kTwEngCommand, kShiftIn);
        EngineWait();
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdReg(kTwEngData) & 0xFF);
        if (!ackIt) HwFunc.WrReg(kTwEngData, 0xFF);
        HwFunc.WrReg(kTwEngDirection, kTransmit);
        HwFunc.WrReg(kTwEngCommand, kAckClock);
        EngineWait();
        return;
    }
    if (!LptDirect) skips_.push_back(acks_.Pending());
    acks_.Clear();
    Set(pins_.sda, kRelease);
    std::uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
        const int bit = msbFirst ? 7 - i : i;
        value |= static_cast<std::uint32_t>(HwFunc.RdPin(pins_.sda) & 1) << bit;
        Clock();
    }
    if (LptDirect) OpState.read_d = value;
    Set(pins_.sda, ackIt ? kLow : kHigh);
    Clock();
    Set(pins_.sda, kRelease);
}

std::uint32_t TwoWireMaster::DecodeByte() {
    if (!skips_.empty()) {
        for (int i = 0; i < skips_.front(); ++i) HwFunc.GetPin(pins_.sda);
        skips_.pop_front();
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
        const int bit = msbFirst ? 7 - i : i;
        value |= static_cast<std::uint32_t>(HwFunc.GetPin(pins_.sda) & 1) << bit;
    }
    return value;
}

std::function<std::uint32_t()> TwoWireMaster::ReadBackDecoder() {
    return [this] {
        OpState.read_d = DecodeByte();
        return OpState.read_d;
    };
}

void TwoWireMaster::Address(const TwoWireScheme& s, std::uint32_t address) {
    Start();
    WriteByte(WriteDeviceByte(s, address));
    if (s.addrBytes >= 2) WriteByte(static_cast<int>((address >> 8) & 0xFF));
    if (s.addrBytes >= 1) WriteByte(static_cast<int>(address & 0xFF));
}

void TwoWireMaster::TurnToRead(const TwoWireScheme& s, std::uint32_t address) {
    Start();
    WriteByte(ReadDeviceByte(s, address));
}

int TwoWireMaster::Acked() {
    if (acks_.Collect() != 1) {
        acks_.Clear();
        return -1;
    }
    int all = 1;
    while (acks_.Pending() > 0)
        if (acks_.Next() != 0) all = 0;
    return all;
}

int TwoWireMaster::PollAck(std::uint8_t deviceByte, int tries, std::uint32_t delay) {
    const AckPolicy keep = ack;
    ack = AckPolicy::Sample;
    int result = -1;
    Acked();  // answers of earlier bytes do not count
    for (int i = 0; i < tries; ++i) {
        Start();
        WriteByte(deviceByte);
        Stop();
        if (LptDirect && delay != 0) HwFunc.Delay(delay);
        const int a = Acked();
        if (a < 0) break;
        if (a == 1) {
            result = 1;
            break;
        }
    }
    ack = keep;
    return result;
}

}  // namespace fennick
