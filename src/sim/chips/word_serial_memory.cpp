// Two-wire word-serial memories in 8-pin packages: a clock pin C and one
// bidirectional data pin D, 12 to 18 words of 16 bits, EEPROM cells (a write
// replaces the word). A row of the table gives the pins and the kind:
//
// - entry: with C high, D rises; the long kind then wants D to fall while C
//   stays high, and C to fall; the short kind starts taking bits at once;
// - bits are taken on each falling edge of C, least significant first; the
//   complement kind wants each word followed by its complement, and leaves a
//   word whose complement does not match unwritten;
// - after each word but the last the part writes it (5 ms): it drives D low
//   from the next rising edge of C, high once the word is in, and lets D go
//   on the falling edge; then the next word's bits follow;
// - after the last word it writes that one too and then shifts its words
//   out on D, from word 0, a bit each falling edge of C, whenever the
//   programmer does not drive D itself;
// - the kind with an enable pin takes nothing unless that pin is high.
//
// VCC 2.7 to 5.5 V; above 6.5 V the part is damaged. These are this model's
// own definitions: the wire description names no part.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 8;
constexpr int kVccMinMv = 2700, kVccMaxMv = 6500;
constexpr std::uint64_t kWriteUs = 5000;

struct WordSerialRow {
    const char* name;
    int c, d, enable;  // package pins (enable 0: none)
    int vcc, gnd;
    int words;
    bool complement;  // each word followed by its complement; short entry
};

class WordSerialMemory : public ChipModel {
public:
    explicit WordSerialMemory(const WordSerialRow& row)
        : row_(row), array_(static_cast<std::size_t>(row.words) * 2, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {row_.gnd}, {row_.vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(row_.vcc));
        if (vcc > kVccMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(row_.name) + ": VCC above 6.5 V");
        }
        const bool powered = s.Millivolts(Sock(row_.gnd)) == 0 && vcc >= kVccMinMv;
        const bool enabled = !row_.enable || Level(s, row_.enable) == 1;
        if (!powered || !enabled) {
            if (!powered) state_ = State::Idle;
            s.Drive(Sock(row_.d), -1);
            lastC_ = 0, lastD_ = 0;
            return;
        }
        const int c = Level(s, row_.c);
        const int drivenD = s.DrivenLevel(Sock(row_.d));
        const int d = drivenD < 0 ? lastD_ : drivenD;
        const bool cRise = c == 1 && lastC_ == 0, cFall = c == 0 && lastC_ == 1;
        const bool dRise = d == 1 && lastD_ == 0, dFall = d == 0 && lastD_ == 1;
        lastC_ = c, lastD_ = d;
        if (busyUntil_ && s.NowUs() >= busyUntil_ && !s.SocketFaults().chipNeverReady) busyUntil_ = 0;

        switch (state_) {
            case State::Idle:
                if (c == 1 && dRise) {
                    if (row_.complement) Receive();
                    else state_ = State::EntryHigh;
                }
                break;
            case State::EntryHigh:
                if (c == 1 && dFall) state_ = State::EntryLow;
                break;
            case State::EntryLow:
                if (cFall) Receive();
                break;
            case State::Receive:
                if (cFall) TakeBit(s, d);
                break;
            case State::Ack:
                if (cRise) acking_ = true;
                if (cFall && acking_) {
                    acking_ = false;
                    bits_ = 0, shift_ = 0;
                    state_ = State::Receive;
                }
                break;
            case State::Output:
                if (cFall && ++outBit_ == 16) {
                    outBit_ = 0;
                    outWord_ = (outWord_ + 1) % row_.words;
                }
                break;
        }

        int out = -1;
        if (drivenD < 0) {
            if (state_ == State::Ack && acking_) out = busyUntil_ ? 0 : 1;
            if (state_ == State::Output) out = busyUntil_ ? 0 : static_cast<int>((Word(s, outWord_) >> outBit_) & 1);
        }
        s.Drive(Sock(row_.d), out);
    }

private:
    enum class State { Idle, EntryHigh, EntryLow, Receive, Ack, Output };

    static int Sock(int pin) { return SocketPinOf(pin, kPins); }
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }

    void Receive() {
        state_ = State::Receive;
        bits_ = 0, shift_ = 0, word_ = 0;
    }
    void TakeBit(SocketPins& s, int d) {
        shift_ |= static_cast<std::uint32_t>(d & 1) << bits_;
        if (++bits_ < (row_.complement ? 32 : 16)) return;
        const auto value = static_cast<std::uint16_t>(shift_);
        const bool whole = !row_.complement || static_cast<std::uint16_t>(shift_ >> 16) == static_cast<std::uint16_t>(~value);
        if (whole && word_ < row_.words) {
            array_[2 * static_cast<std::size_t>(word_)] = static_cast<std::uint8_t>(value);
            array_[2 * static_cast<std::size_t>(word_) + 1] = static_cast<std::uint8_t>(value >> 8);
        }
        busyUntil_ = s.SocketFaults().chipNeverReady ? UINT64_MAX : s.NowUs() + kWriteUs;
        ++word_;
        bits_ = 0, shift_ = 0;
        if (word_ >= row_.words) {
            state_ = State::Output;
            outWord_ = 0, outBit_ = 0;
        } else {
            state_ = State::Ack;
            acking_ = false;
        }
    }
    std::uint16_t Word(SocketPins& s, int w) const {
        auto v = static_cast<std::uint16_t>(array_[2 * static_cast<std::size_t>(w)] |
                                            array_[2 * static_cast<std::size_t>(w) + 1] << 8);
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && f.stuckBitAddr % static_cast<std::uint32_t>(row_.words) == static_cast<std::uint32_t>(w))
            v = static_cast<std::uint16_t>(v | f.stuckBitMask);
        return v;
    }

    const WordSerialRow& row_;
    std::vector<std::uint8_t> array_;
    State state_ = State::Idle;
    int lastC_ = 0, lastD_ = 0;
    int bits_ = 0, word_ = 0, outWord_ = 0, outBit_ = 0;
    std::uint32_t shift_ = 0;
    std::uint64_t busyUntil_ = 0;
    bool acking_ = false;
    bool damaged_ = false;
};

// Pins as the algorithm's table puts them: package pins 3 (C) and 6 (D) of
// the DIP, 1 and 4 of the TSSOP, 6/5, 7/8 and 7/6 for the kinds with pins of
// their own; the enable pin next to C.
const WordSerialRow kRows[] = {
    {"WS16X12-DIP8", 3, 6, 0, 8, 5, 12, false},
    {"WS16X12E-TSSOP8", 1, 4, 2, 8, 5, 12, false},
    {"WS16X16C-DIP8", 3, 6, 4, 8, 5, 16, true},
    {"WS16X18E-DIP8", 3, 6, 4, 8, 5, 18, false},
    {"WS16X12N-DIP8", 6, 5, 0, 8, 4, 12, false},
    {"WS16X12N-SOIC8", 7, 8, 0, 3, 4, 12, false},
};

template <int I>
std::unique_ptr<ChipModel> Make() {
    return std::make_unique<WordSerialMemory>(kRows[I]);
}
const ChipModelRegistrar k0(kRows[0].name, Make<0>);
const ChipModelRegistrar k1(kRows[1].name, Make<1>);
const ChipModelRegistrar k2(kRows[2].name, Make<2>);
const ChipModelRegistrar k3(kRows[3].name, Make<3>);
const ChipModelRegistrar k4(kRows[4].name, Make<4>);
const ChipModelRegistrar k5(kRows[5].name, Make<5>);

}  // namespace
}  // namespace fennick::sim
