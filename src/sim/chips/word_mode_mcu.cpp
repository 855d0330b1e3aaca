// The word-organised microcontroller with mode lines (40-pin layout: VCC on
// socket pin 44, ground 24, the programming voltage on 6). No part of this
// kind is named: 4K program words, a 256-byte extra area, its identifier
// (5Ah A5h 01h) and times are ours (unconfirmed). With VCC at 4.5-5.5 V and
// 11.5-13 V on pin 6 the chip takes bytes from the data lines 33-40 on a
// rising edge of pin 41, as address (mode 0 on M0/M1 11 and 12), data (1) or
// command (2); pin 10 high marks the high byte. A rising write strobe 42
// with pin 10 high puts the data word into the page buffer at the low
// address byte's place in the page; a falling start pin 9 runs the command:
// 10h writes the page at the word address (bits only cleared), 11h the data
// byte into the extra area, 80h erases everything, 20h writes the
// configuration byte (bits only cleared). The ready pin 7 is low while it
// runs. With pin 8 low the chip shows, by command, a code byte (pin 10: the
// high one), an extra byte, an identifier byte or the configuration word.
// Configuration bits 1 and 2 cleared secure the chip: code and extra bytes
// then read 00h. More than 7 V on VCC or 14 V on pin 6 damages it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVcc = 44, kGnd = 24, kVpp = 6;
constexpr int kLatch = 41, kWrite = 42, kHigh = 10, kStart = 9, kRead = 8, kReady = 7;
constexpr std::array<int, 8> kData = {33, 34, 35, 36, 37, 38, 39, 40};
constexpr std::array<int, 2> kMode = {11, 12};
constexpr std::uint32_t kWords = 0x1000, kPageWords = 128, kExtra = 256;
constexpr std::array<std::uint8_t, 3> kId = {0x5A, 0xA5, 0x01};

class WordModeMcu : public ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {40, {20}, {40}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc), vpp = s.Millivolts(kVpp);
        if ((vcc > 7000 || vpp > 14000) && !harmed_) {
            harmed_ = true;
            s.Damage("WORD-MODE-MCU: over-voltage");
        }
        if (vcc < 4500 || s.Millivolts(kGnd) != 0 || vpp < 11500) {
            latch_ = write_ = 0;
            start_ = 1;
            cmd_ = 0;
            page_.fill(0xFFFF);
            Release(s);
            return;
        }
        const int latch = Lv(s, kLatch), write = Lv(s, kWrite), start = Lv(s, kStart);
        const bool high = Lv(s, kHigh) == 1;
        if (latch == 1 && latch_ == 0) Latch(s, high);
        if (write == 1 && write_ == 0 && high && cmd_ == 0x10)
            page_[addr_ % kPageWords] = static_cast<std::uint16_t>(data_);
        if (start == 0 && start_ == 1) Start(s);
        latch_ = latch;
        write_ = write;
        start_ = start;
        s.Drive(kReady, s.NowUs() >= busyUntil_ && !s.SocketFaults().chipNeverReady ? 1 : 0);
        if (Lv(s, kRead) != 0 || s.DrivenLevel(kData[0]) >= 0) {
            Release(s, false);
            return;
        }
        for (std::size_t i = 0; i < kData.size(); ++i) s.Drive(kData[i], (Out(s, high) >> i) & 1);
    }

private:
    static int Lv(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l >= 0 ? l : 1;
    }
    static std::uint8_t Bus(SocketPins& s) {
        std::uint8_t d = 0;
        for (std::size_t i = 0; i < kData.size(); ++i)
            if (s.DrivenLevel(kData[i]) == 1) d = static_cast<std::uint8_t>(d | (1u << i));
        return d;
    }
    void Release(SocketPins& s, bool ready = true) {
        for (int p : kData) s.Drive(p, -1);
        if (ready) s.Drive(kReady, -1);
    }
    bool Secured() const { return (config_ & 0x06) == 0; }

    void Latch(SocketPins& s, bool high) {
        const std::uint8_t d = Bus(s);
        const int mode = (Lv(s, kMode[0]) ? 1 : 0) | (Lv(s, kMode[1]) ? 2 : 0);
        if (mode == 2) {
            cmd_ = d;
        } else if (mode == 0) {
            addr_ = high ? (addr_ & 0x00FF) | (std::uint32_t{d} << 8) : (addr_ & 0xFF00) | d;
        } else if (mode == 1) {
            data_ = high ? (data_ & 0x00FF) | (std::uint32_t{d} << 8) : (data_ & 0xFF00) | d;
        }
    }

    void Start(SocketPins& s) {
        std::uint64_t us = 1000;
        switch (cmd_) {
            case 0x10: {
                const std::uint32_t base = (addr_ % kWords) - (addr_ % kWords) % kPageWords;
                for (std::uint32_t i = 0; i < kPageWords; ++i) {
                    const std::size_t at = 2 * static_cast<std::size_t>(base + i);
                    array_[at] &= static_cast<std::uint8_t>(page_[i]);
                    array_[at + 1] &= static_cast<std::uint8_t>(page_[i] >> 8);
                }
                page_.fill(0xFFFF);
                us = 2000;
                break;
            }
            case 0x11: extra_[addr_ % kExtra] = static_cast<std::uint8_t>(data_); break;
            case 0x80:
                std::fill(array_.begin(), array_.end(), 0xFF);
                std::fill(extra_.begin(), extra_.end(), 0xFF);
                config_ = 0xFF;
                us = 10000;
                break;
            case 0x20: config_ &= static_cast<std::uint8_t>(data_); break;
            default: return;
        }
        busyUntil_ = s.NowUs() + us;
    }

    std::uint8_t Out(SocketPins& s, bool high) const {
        switch (cmd_) {
            case 0x02: {
                if (Secured()) return 0;
                const std::size_t at = 2 * static_cast<std::size_t>(addr_ % kWords) + (high ? 1 : 0);
                std::uint8_t v = array_[at];
                const auto& f = s.SocketFaults();
                if (f.stuckBitMask && at == f.stuckBitAddr % array_.size()) v |= f.stuckBitMask;
                return v;
            }
            case 0x03: return Secured() ? 0 : extra_[addr_ % kExtra];
            case 0x08: return kId[addr_ % 3];
            case 0x04: return high ? 0xFF : config_;
            default: return 0xFF;
        }
    }

    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(2 * kWords, 0xFF);
    std::vector<std::uint8_t> extra_ = std::vector<std::uint8_t>(kExtra, 0xFF);
    std::array<std::uint16_t, kPageWords> page_ = [] {
        std::array<std::uint16_t, kPageWords> p{};
        p.fill(0xFFFF);
        return p;
    }();
    std::uint32_t addr_ = 0, data_ = 0, cmd_ = 0;
    std::uint8_t config_ = 0xFF;
    std::uint64_t busyUntil_ = 0;
    int latch_ = 0, write_ = 0, start_ = 1;
    bool harmed_ = false;
};

const ChipModelRegistrar kRegistrar("WORD-MODE-MCU", [] { return std::make_unique<WordModeMcu>(); });

}  // namespace
}  // namespace fennick::sim
