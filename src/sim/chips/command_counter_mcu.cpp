// Two small parallel microcontrollers in the 40-pin 8051 layout (VCC on
// socket pin 44, ground on 24, the programming pin on 35). No part of these
// kinds is named: their pins, limits and times are ours (unconfirmed).
//
// COMMAND-WRITE-MCU, 128 KB in two 64 KB banks, erased to FFh: the falling
// edge of the access pin 20 latches the low address byte from the data bus;
// a pulse of the write strobe 39 gives the chip a byte. After 80h the next
// byte is programmed into the addressed cell (bits only cleared); FFh is read
// mode, B0h and C0h select bank 0 and 1, 20h 10h erase the selected bank
// (busy for 40 ms, status bit 7). With the read strobe 32 low the chip shows
// the cell in read mode, the status otherwise.
//
// COUNTED-OTP-MCU, 128 one-time bytes (blank FFh): entered by at least
// 100,000 clocks on pin 18 while pin 30 is high and pin 17 has gone high;
// the level of D0 as pin 30 falls picks read (1) or program (0). The
// counter then stands before cell 0 and each pulse on pin 20 moves it on. A
// low pulse on pin 37 with 10.5 V or more on pin 35 programs the cell; with
// pin 32 low the chip shows it. VCC works from 2.7 V to 4.2 V; more than
// 6.5 V on VCC or 13 V on pin 35 damages it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVcc = 44, kGnd = 24, kVpp = 35;
constexpr std::array<int, 8> kData = {21, 22, 23, 25, 26, 27, 28, 29};

int Level(SocketPins& s, int pin) {
    const int l = s.DrivenLevel(pin);
    return l >= 0 ? l : 1;
}
std::uint8_t DataIn(SocketPins& s) {
    std::uint8_t d = 0;
    for (std::size_t i = 0; i < kData.size(); ++i)
        if (s.DrivenLevel(kData[i]) == 1) d = static_cast<std::uint8_t>(d | (1u << i));
    return d;
}
void DriveData(SocketPins& s, int value) {
    for (std::size_t i = 0; i < kData.size(); ++i) s.Drive(kData[i], value < 0 ? -1 : (value >> i) & 1);
}
std::uint8_t WithStuck(SocketPins& s, std::uint32_t a, std::size_t size, std::uint8_t v) {
    const auto& f = s.SocketFaults();
    if (f.stuckBitMask && a == f.stuckBitAddr % size) v |= f.stuckBitMask;
    return v;
}

class CommandWriteMcu : public ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {40, {20}, {40}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        if (vcc > 7000 && !harmed_) {
            harmed_ = true;
            s.Damage("COMMAND-WRITE-MCU: VCC above 7 V");
        }
        if (vcc < 4500 || s.Millivolts(kGnd) != 0) {
            mode_ = Mode::Read;
            bank_ = 0;
            access_ = wr_ = 1;
            DriveData(s, -1);
            return;
        }
        const int access = Level(s, kAccess), wr = Level(s, kWriteStrobe), rd = Level(s, kReadStrobe);
        if (access == 0 && access_ == 1) low_ = DataIn(s);
        if (wr == 1 && wr_ == 0) Command(s, DataIn(s));
        access_ = access;
        wr_ = wr;
        if (rd != 0) {
            DriveData(s, -1);
            return;
        }
        if (mode_ == Mode::Status) {
            DriveData(s, s.NowUs() < busyUntil_ ? 0x80 : 0x00);
            return;
        }
        const std::uint32_t a = Addr(s);
        DriveData(s, WithStuck(s, a, array_.size(), array_[a]));
    }

private:
    enum class Mode { Read, Program, EraseSetup, Status };
    static constexpr int kAccess = 20, kReadStrobe = 32, kWriteStrobe = 39;
    static constexpr std::array<int, 8> kHigh = {35, 34, 31, 33, 12, 36, 37, 11};
    static constexpr std::uint32_t kBank = 0x10000;

    std::uint32_t Addr(SocketPins& s) const {
        std::uint32_t h = 0;
        for (std::size_t i = 0; i < kHigh.size(); ++i)
            if (s.DrivenLevel(kHigh[i]) == 1) h |= 1u << i;
        return bank_ * kBank + (h << 8) + low_;
    }

    void Command(SocketPins& s, std::uint8_t d) {
        if (mode_ == Mode::Program) {
            if (s.NowUs() >= busyUntil_) array_[Addr(s)] &= d;
            mode_ = Mode::Status;
            busyUntil_ = s.NowUs() + 20;
            return;
        }
        if (mode_ == Mode::EraseSetup) {
            if (d == 0x10) {
                std::fill(array_.begin() + bank_ * kBank, array_.begin() + (bank_ + 1) * kBank, 0xFF);
                busyUntil_ = s.NowUs() + 40000;
                mode_ = Mode::Status;
                return;
            }
            mode_ = Mode::Read;
        }
        switch (d) {
            case 0x80: mode_ = Mode::Program; break;
            case 0xB0: bank_ = 0; mode_ = Mode::Read; break;
            case 0xC0: bank_ = 1; mode_ = Mode::Read; break;
            case 0x20: mode_ = Mode::EraseSetup; break;
            default: mode_ = Mode::Read; break;
        }
    }

    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(2 * kBank, 0xFF);
    Mode mode_ = Mode::Read;
    std::uint32_t bank_ = 0, low_ = 0;
    std::uint64_t busyUntil_ = 0;
    int access_ = 1, wr_ = 1;
    bool harmed_ = false;
};

class CountedOtpMcu : public ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {40, {20}, {40}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc), vpp = s.Millivolts(kVpp);
        if (vcc > 6500) Harm(s, "VCC above 6.5 V");
        if (vpp > 13000) Harm(s, "pin 35 above 13 V");
        if (vcc < 2700 || vcc > 4200 || s.Millivolts(kGnd) != 0) {
            state_ = State::Off;
            clocks_ = 0;
            clock_ = step_ = 0;
            pulse_ = 1;
            DriveData(s, -1);
            return;
        }
        if (state_ == State::Off) state_ = State::Entry;
        const int clock = Level(s, kClock), step = Level(s, kStep), pulse = Level(s, kPulse);
        const int entry = Level(s, kEntryPin);
        if (state_ == State::Entry) {
            if (clock == 1 && clock_ == 0 && entry == 1 && Level(s, kEnable) == 1) ++clocks_;
            if (entry == 0) {
                if (clocks_ >= 100000) {
                    program_ = (DataIn(s) & 1) == 0;
                    state_ = State::Ready;
                    cell_ = -1;
                } else {
                    state_ = State::Refused;
                }
            }
        } else if (state_ == State::Ready) {
            if (step == 1 && step_ == 0 && cell_ < 127) ++cell_;
            if (program_ && pulse == 1 && pulse_ == 0 && vpp >= 10500 && cell_ >= 0)
                array_[static_cast<std::size_t>(cell_)] &= DataIn(s);
        }
        clock_ = clock;
        step_ = step;
        pulse_ = pulse;
        const bool show = state_ == State::Ready && cell_ >= 0 && Level(s, kReadStrobe) == 0;
        const auto a = static_cast<std::uint32_t>(cell_ < 0 ? 0 : cell_);
        DriveData(s, show ? WithStuck(s, a, array_.size(), array_[a]) : -1);
    }

private:
    enum class State { Off, Entry, Refused, Ready };
    static constexpr int kClock = 18, kStep = 20, kPulse = 37, kReadStrobe = 32, kEnable = 17, kEntryPin = 30;

    void Harm(SocketPins& s, const char* what) {
        if (harmed_) return;
        harmed_ = true;
        s.Damage(std::string("COUNTED-OTP-MCU: ") + what);
    }

    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(128, 0xFF);
    State state_ = State::Off;
    int clocks_ = 0, cell_ = -1;
    int clock_ = 0, step_ = 0, pulse_ = 1;
    bool program_ = false, harmed_ = false;
};

const ChipModelRegistrar kCommandWrite("COMMAND-WRITE-MCU", [] { return std::make_unique<CommandWriteMcu>(); });
const ChipModelRegistrar kCountedOtp("COUNTED-OTP-MCU", [] { return std::make_unique<CountedOtpMcu>(); });

}  // namespace
}  // namespace fennick::sim
