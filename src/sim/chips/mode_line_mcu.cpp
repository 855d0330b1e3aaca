// Parallel microcontrollers whose operation a code on mode lines picks. No
// part of these kinds is named: pins follow our algorithms, sizes, limits
// and times are ours (unconfirmed). Both work from 4.5 V (3.0 V for the
// four-line part) and are harmed above 7 V on VCC; erased cells read FFh and
// programming only clears bits.
//
// MODE3-MCU (40-pin layout, VCC socket pin 44, ground 24; 64 KB): three
// mode lines on 15-17, reset 13 (high holds the chip). A rising request pin
// 32 is answered on the ready pin 19 (and, in read mode, data-valid 18 and
// the addressed cell on the data lines) until the request falls. The first
// request after the mode lines change only takes the mode; later ones act:
// mode 7 stores the data lines in the register the address's low byte
// names, mode 1 programs the addressed cell and mode 2 erases the chip, both
// only while registers FBh, FCh, FDh and EFh hold 03h, E7h, 03h and A5h.
//
// MODEKEY-MCU40 and MODEKEY-MCU44 (28 KB in seven 4 KB sectors; VCC on
// socket pin 44 or 46, ground 24): with the enable pin low, a strobe pulse
// at 5500h with AAh on the data lines, after the mode lines showed 15, takes
// the mode on the four mode lines. Then the falling strobe acts: mode 11
// programs the addressed cell, mode 14 erases the sectors whose bits the
// data lines set (200 ms), mode 12 secures the chip. While the strobe is low
// and the data lines are released the chip shows: in mode 11 the written
// byte's complement, mode 3 the cell (00h while secured), mode 14 55h once
// the erase is done, mode 12 55h, mode 2 55h while secured. An erase of
// sector 0 frees a secured chip.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

int Level(SocketPins& s, int pin) {
    const int l = s.DrivenLevel(pin);
    return l >= 0 ? l : 1;
}
template <std::size_t N>
std::uint32_t Bits(SocketPins& s, const std::array<int, N>& pins) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < N; ++i)
        if (s.DrivenLevel(pins[i]) == 1) v |= 1u << i;
    return v;
}
template <std::size_t N>
void DriveBits(SocketPins& s, const std::array<int, N>& pins, int value) {
    for (std::size_t i = 0; i < N; ++i) s.Drive(pins[i], value < 0 ? -1 : (value >> i) & 1);
}
std::uint8_t WithStuck(SocketPins& s, std::uint32_t a, std::size_t size, std::uint8_t v) {
    const auto& f = s.SocketFaults();
    if (f.stuckBitMask && a == f.stuckBitAddr % size) v |= f.stuckBitMask;
    return v;
}

class Mode3Mcu : public ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {40, {20}, {40}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        if (vcc > 7000 && !harmed_) {
            harmed_ = true;
            s.Damage("MODE3-MCU: VCC above 7 V");
        }
        if (vcc < 4500 || s.Millivolts(kGnd) != 0 || Level(s, kReset) == 1) {
            ackedMode_ = -1;
            regs_.fill(0);
            request_ = 0;
            Release(s);
            return;
        }
        const int request = Level(s, kRequest);
        const int mode = static_cast<int>(Bits(s, kMode));
        if (request == 1 && request_ == 0) Act(s, mode);
        request_ = request;
        if (request == 0) {
            Release(s);
            return;
        }
        if (s.SocketFaults().chipNeverReady) {
            s.Drive(kReady, 0);
            s.Drive(kValid, 0);
            return;
        }
        s.Drive(kReady, 1);
        const bool read = mode == 0 && ackedMode_ == 0;
        s.Drive(kValid, read ? 1 : 0);
        const std::uint32_t a = Bits(s, kAddr);
        DriveBits(s, kData, read ? WithStuck(s, a, array_.size(), array_[a]) : -1);
    }

private:
    static constexpr int kVcc = 44, kGnd = 24, kReset = 13, kRequest = 32, kReady = 19, kValid = 18;
    static constexpr std::array<int, 16> kAddr = {5, 6, 7, 8, 9, 10, 11, 12, 25, 26, 27, 28, 29, 30, 14, 31};
    static constexpr std::array<int, 8> kData = {43, 42, 41, 40, 39, 38, 37, 36};
    static constexpr std::array<int, 3> kMode = {15, 16, 17};

    bool Keyed() const { return regs_[0xFB] == 0x03 && regs_[0xFC] == 0xE7 && regs_[0xFD] == 0x03 && regs_[0xEF] == 0xA5; }

    void Act(SocketPins& s, int mode) {
        if (mode != ackedMode_) {
            ackedMode_ = mode;
            return;
        }
        const std::uint32_t a = Bits(s, kAddr);
        const auto d = static_cast<std::uint8_t>(Bits(s, kData));
        if (mode == 7) regs_[a & 0xFF] = d;
        if (mode == 1 && Keyed()) array_[a] &= d;
        if (mode == 2 && Keyed()) std::fill(array_.begin(), array_.end(), 0xFF);
    }
    void Release(SocketPins& s) {
        s.Drive(kReady, -1);
        s.Drive(kValid, -1);
        DriveBits(s, kData, -1);
    }

    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(0x10000, 0xFF);
    std::array<std::uint8_t, 256> regs_{};
    int ackedMode_ = -1, request_ = 0;
    bool harmed_ = false;
};

struct KeyPins {
    int vcc, gnd;
    std::array<int, 15> addr;
    std::array<int, 8> data;
    std::array<int, 4> mode;
    int strobe, enable;
};
constexpr KeyPins kKey40 = {44, 24, {5, 6, 7, 8, 9, 10, 11, 12, 25, 26, 27, 28, 29, 30, 18},
                            {43, 42, 41, 40, 39, 38, 37, 36}, {20, 21, 31, 32}, 19, 13};
constexpr KeyPins kKey44 = {46, 24, {4, 5, 6, 7, 8, 9, 10, 11, 26, 27, 28, 29, 30, 31, 18},
                            {45, 44, 43, 42, 41, 40, 39, 38}, {20, 21, 32, 33}, 19, 12};

class ModeKeyMcu : public ChipModel {
public:
    explicit ModeKeyMcu(const KeyPins& p, int pins) : p_(p), pins_(pins) {}
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {pins_, {pins_ / 2}, {pins_}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(p_.vcc);
        if (vcc > 7000 && !harmed_) {
            harmed_ = true;
            s.Damage("MODEKEY-MCU: VCC above 7 V");
        }
        if (vcc < 3000 || s.Millivolts(p_.gnd) != 0 || Level(s, p_.enable) == 1) {
            if (vcc < 3000) mode_ = -1;
            strobe_ = 1;
            DriveBits(s, p_.data, -1);
            return;
        }
        const int lines = static_cast<int>(Bits(s, p_.mode));
        if (lines == 15) saw15_ = true;
        const int strobe = Level(s, p_.strobe);
        if (strobe == 0 && strobe_ == 1) Strobe(s, lines);
        strobe_ = strobe;
        int out = -1;
        const bool released = s.DrivenLevel(p_.data[0]) < 0;
        if (strobe == 0 && released && !keyStrobe_) {
            const std::uint32_t a = Bits(s, p_.addr) % array_.size();
            switch (mode_) {
                case 11: out = static_cast<std::uint8_t>(~written_); break;
                case 3: out = secured_ ? 0 : WithStuck(s, a, array_.size(), array_[a]); break;
                case 14: out = s.NowUs() >= busyUntil_ && !s.SocketFaults().chipNeverReady ? 0x55 : 0x00; break;
                case 12: out = 0x55; break;
                case 2: out = secured_ ? 0x55 : 0x00; break;
                default: break;
            }
        }
        DriveBits(s, p_.data, out);
    }

private:
    void Strobe(SocketPins& s, int lines) {
        const std::uint32_t a = Bits(s, p_.addr);
        const auto d = static_cast<std::uint8_t>(Bits(s, p_.data));
        keyStrobe_ = saw15_ && a == 0x5500 && d == 0xAA;
        saw15_ = false;
        if (keyStrobe_) {
            mode_ = lines;
            return;
        }
        if (mode_ == 11 && a < array_.size()) {
            array_[a] &= d;
            written_ = d;
        } else if (mode_ == 14) {
            for (std::uint32_t k = 0; k < 7; ++k)
                if (d & (1u << k)) std::fill_n(array_.begin() + k * 0x1000, 0x1000, 0xFF);
            if (d & 1) secured_ = false;
            busyUntil_ = s.NowUs() + 200000;
        } else if (mode_ == 12) {
            secured_ = true;
        }
    }

    KeyPins p_;
    int pins_;
    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(0x7000, 0xFF);
    int mode_ = -1, strobe_ = 1;
    std::uint8_t written_ = 0;
    std::uint64_t busyUntil_ = 0;
    bool saw15_ = false, keyStrobe_ = false, secured_ = false, harmed_ = false;
};

const ChipModelRegistrar kMode3("MODE3-MCU", [] { return std::make_unique<Mode3Mcu>(); });
const ChipModelRegistrar kModeKey40("MODEKEY-MCU40", [] { return std::make_unique<ModeKeyMcu>(kKey40, 40); });
const ChipModelRegistrar kModeKey44("MODEKEY-MCU44", [] { return std::make_unique<ModeKeyMcu>(kKey44, 44); });

}  // namespace
}  // namespace fennick::sim
