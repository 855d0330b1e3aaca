// The page-programmed microcontroller with a command interface (48-pin
// socket layout, VCC on pin 34, ground on pin 15): with the command-mode pin
// high, the first byte written is a command. 40h takes the address bus as
// the page's place and the following bytes into the page from there (within
// the 128-byte page); the write starts after the 128th byte or when the
// status is first read. Two 20h bytes erase the chip to FFh. While the read
// strobe is low the chip shows the status (bit 7 ready, bit 6 success) in
// command mode, else the addressed cell. Programming only clears bits; a
// page write takes 2 ms, an erase 600 ms. Reset high holds the chip idle.
// More than 7 V on VCC damages it. No part of this kind is named: the pins,
// times and the 64 KB size are ours (unconfirmed).
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVcc = 34, kGnd = 15;
constexpr int kReset = 6, kReadStrobe = 24, kWriteStrobe = 7, kCmdMode = 8;
constexpr std::array<int, 8> kData = {23, 22, 21, 20, 19, 18, 17, 16};
constexpr std::array<int, 21> kAddr = {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36,
                                       37, 38, 39, 40, 41, 42, 43, 14, 13, 12};
constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;
constexpr std::uint32_t kSize = 0x10000, kPage = 128;
constexpr std::uint64_t kPageUs = 2000, kEraseUs = 600000;

class PageStatusMcu : public ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {48, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        if (vcc > kVccMaxMv && !harmed_) {
            harmed_ = true;
            s.Damage("PAGE-STATUS-MCU: VCC above 7 V");
        }
        const bool powered = vcc >= kVccMinMv && s.Millivolts(kGnd) == 0;
        if (!powered || Level(s, kReset) == 1) {
            Idle();
            busyUntil_ = 0;
            Release(s);
            wr_ = rd_ = 1;
            return;
        }
        const int cmd = Level(s, kCmdMode), wr = Level(s, kWriteStrobe), rd = Level(s, kReadStrobe);
        if (cmd == 0) {
            if (state_ == State::Load) StartWrite(s);
            Idle();
        } else if (wr == 1 && wr_ == 0 && !Busy(s)) {
            Written(s, DataIn(s));
        }
        if (cmd == 1 && rd == 0 && rd_ == 1 && state_ == State::Load) StartWrite(s);
        wr_ = wr;
        rd_ = rd;
        if (rd != 0) {
            Release(s);
            return;
        }
        std::uint8_t v = 0;
        if (cmd == 1) {
            v = Busy(s) ? 0x00 : static_cast<std::uint8_t>(0x80 | (ok_ ? 0x40 : 0));
        } else {
            const std::uint32_t a = Address(s) % kSize;
            v = array_[a];
            const auto& f = s.SocketFaults();
            if (f.stuckBitMask && a == f.stuckBitAddr % kSize) v |= f.stuckBitMask;
        }
        for (std::size_t i = 0; i < kData.size(); ++i) s.Drive(kData[i], (v >> i) & 1);
    }

private:
    enum class State { Command, Load, Erase2 };

    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l >= 0 ? l : 1;  // inputs pulled up inside the chip
    }
    static std::uint8_t DataIn(SocketPins& s) {
        std::uint8_t d = 0;
        for (std::size_t i = 0; i < kData.size(); ++i)
            if (s.DrivenLevel(kData[i]) == 1) d = static_cast<std::uint8_t>(d | (1u << i));
        return d;
    }
    static std::uint32_t Address(SocketPins& s) {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < kAddr.size(); ++i)
            if (s.DrivenLevel(kAddr[i]) == 1) a |= 1u << i;
        return a;
    }
    static void Release(SocketPins& s) {
        for (int p : kData) s.Drive(p, -1);
    }
    bool Busy(SocketPins& s) const {
        return s.SocketFaults().chipNeverReady || s.NowUs() < busyUntil_;
    }
    void Idle() {
        state_ = State::Command;
        count_ = 0;
    }

    void Written(SocketPins& s, std::uint8_t d) {
        switch (state_) {
            case State::Command:
                if (d == 0x40) {
                    base_ = Address(s) % kSize;
                    count_ = 0;
                    page_.clear();
                    state_ = State::Load;
                } else if (d == 0x20) {
                    state_ = State::Erase2;
                } else {
                    ok_ = false;  // an unknown command fails
                }
                return;
            case State::Load:
                page_.push_back(d);
                if (++count_ == kPage) StartWrite(s);
                return;
            case State::Erase2:
                if (d == 0x20) {
                    std::fill(array_.begin(), array_.end(), 0xFF);
                    ok_ = true;
                    busyUntil_ = s.NowUs() + kEraseUs;
                } else {
                    ok_ = false;
                }
                state_ = State::Command;
                return;
        }
    }

    // The loaded bytes from the page's place, wrapping inside the page.
    void StartWrite(SocketPins& s) {
        const std::uint32_t start = base_ - base_ % kPage;
        for (std::size_t i = 0; i < page_.size(); ++i) {
            const std::uint32_t a = start + (base_ + static_cast<std::uint32_t>(i)) % kPage;
            array_[a] &= page_[i];
        }
        page_.clear();
        ok_ = true;
        busyUntil_ = s.NowUs() + kPageUs;
        state_ = State::Command;
    }

    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(kSize, 0xFF);
    std::vector<std::uint8_t> page_;
    State state_ = State::Command;
    std::uint32_t base_ = 0, count_ = 0;
    std::uint64_t busyUntil_ = 0;
    int wr_ = 1, rd_ = 1;
    bool ok_ = true, harmed_ = false;
};

const ChipModelRegistrar kRegistrar("PAGE-STATUS-MCU", [] { return std::make_unique<PageStatusMcu>(); });

}  // namespace
}  // namespace fennick::sim
