// The FCB/HSB serial-mode 8051 parts (AT89C51RE2) in PLCC44: 128 KB of
// code flash in two 64 KB banks, the fuse configuration byte FCB and the
// hardware security byte HSB, reached over reset (socket pin 10), a data
// line (16), a frame line (18) and a clock (23).
//
// Frames as the programmer sends them, each bit taken on a rising clock
// edge: a start bit (data fallen low since the last edge; the frame line
// low too marks a command),
// eight bits least significant first, a stop bit (data high). After
// power-up with reset high the commands 55h and AAh link the part; once
// reset falls it pulls the frame line low (the acknowledge) until the next
// command. Commands: 40h bank select, 0Ah open, 0Bh signature byte, 16h
// FCB (0) or HSB (1), 10h read start, 11h load a byte, each followed by two
// data frames of address (high byte first) and 11h by the byte; 12h opens
// the page latch, 13h writes it into the selected bank (a cell only loses 1
// bits), 1Bh erases the code flash, 18h with two data frames (index, value)
// writes FCB or HSB. 30h starts the read stream.
//
// Read frames: whenever a read is due and the programmer lets the data
// line go, the part pulls it low, then puts bit 7 to bit 0 of its byte on
// the line at the next eight rising edges, and lets go once the programmer
// drives the stop bit. A signature, FCB or HSB read and the read start give
// one byte; the read start's byte is the cell of its address. 30h moves
// to the next cell and from then on every read frame gives a cell and moves
// on, until the next command. What the part does with the clocks between
// (the gaps and write waits) is not known: it ignores them.
//
// The identification bytes (58h, D7h), the erased value FFh and the supply
// limits (VCC 4.5 to 5.5 V, damage above 6.5 V) are this model's own.
//
// HSB bits 2..0 are the lock bits FLB2..FLB0, a bit at 0 programmed. With
// any of them programmed the page writes (13h) leave the code flash as it
// is; with FLB1 or FLB2 programmed every code read gives FFh as well. The
// signature, FCB and HSB still read. A write of HSB (18h, index 1) takes the
// lock bits only from 1 to 0; the chip erase (1Bh) sets them back to 1, and
// only the erase does. What each level stops, and that the erase frees the
// part, is the model's own reading of the lock levels.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 44, kVcc = 44, kVss = 22;
constexpr int kReset = 10, kData = 16, kFrame = 18, kClock = 23;
constexpr int kVccMinMv = 4500, kVccMaxMv = 6500;
constexpr std::uint32_t kBank = 0x10000, kSize = 0x20000;
constexpr std::uint8_t kBlank = 0xFF, kMfgId = 0x58, kDevId = 0xD7;
constexpr std::uint32_t kHsb = 1;  // index of HSB among the configuration bytes
constexpr std::uint8_t kLockBits = 0x07, kReadLockBits = 0x06;  // FLB2..FLB0; FLB2, FLB1

class Re2SerialFlash : public ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return flash_; }
    ProbePins Probe() const override { return {kPins, {kVss}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(SocketPinOf(kVcc, kPins));
        if (vcc > kVccMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage("AT89C51RE2: VCC above 6.5 V");
        }
        if (s.Millivolts(SocketPinOf(kVss, kPins)) != 0 || vcc < kVccMinMv) {
            if (powered_) {
                s.Drive(kData, -1);
                s.Drive(kFrame, -1);
            }
            powered_ = false;
            return;
        }
        if (!powered_) {
            powered_ = true;
            linked_ = ack_ = false;
            stream_ = false;
            due_ = false;
            out_ = -1;
            bit_ = -1;
            lastData_ = -1;
            sync_ = 0;
            pending_ = 0;
            clock_ = Level(s, kClock);
        }
        const int clock = Level(s, kClock);
        const bool rise = clock == 1 && clock_ == 0;
        clock_ = clock;
        if (rise) Edge(s);
        // The read frame's stop bit: the programmer drives the line again.
        if (out_ >= 8 && s.DrivenLevel(kData) >= 0) EndRead(s);
        int data = -1;
        if (s.DrivenLevel(kData) < 0) {
            if (out_ < 0 && due_) out_ = 0;  // the frame's start: the line pulled low
            if (out_ == 0) data = 0;
            if (out_ > 0) data = (outByte_ >> (8 - std::min(out_, 8))) & 1;
        }
        s.Drive(kData, data);
        s.Drive(kFrame, ack_ && Level(s, kReset) == 0 && s.DrivenLevel(kFrame) < 0 ? 0 : -1);
    }

private:
    static int Level(SocketPins& s, int pin) { return s.DrivenLevel(pin) == 1 ? 1 : 0; }

    void Edge(SocketPins& s) {
        const int data = s.DrivenLevel(kData);
        const int before = lastData_;
        lastData_ = data;
        if (out_ >= 0 && out_ < 8) {
            if (data < 0) {
                ++out_;  // the next bit of the byte
                return;
            }
            out_ = -1;  // the programmer starts a frame of its own
        } else if (out_ >= 8) {
            return;
        }
        if (bit_ < 0) {
            // A start bit is the line falling since the last edge: a line
            // held low through a write wait starts no frames.
            if (data == 0 && before != 0) {
                command_ = s.DrivenLevel(kFrame) == 0;
                bit_ = 0;
                shift_ = 0;
            }
            return;
        }
        if (bit_ < 8) {
            if (data < 0) {
                bit_ = -1;
            } else {
                shift_ |= static_cast<unsigned>(data) << bit_++;
            }
            return;
        }
        bit_ = -1;
        if (data != 1) return;
        const auto b = static_cast<std::uint8_t>(shift_);
        if (command_) {
            Command(s, b);
        } else {
            Data(s, b);
        }
    }

    void EndRead(SocketPins& s) {
        out_ = -1;
        due_ = stream_;
        if (stream_) {
            ++cell_;
            outByte_ = Cell(s, cell_);
        }
    }
    // The cell of a bank address as a read gives it.
    std::uint8_t Cell(SocketPins& s, std::uint32_t a) const {
        if (ReadsLocked()) return kBlank;
        const std::uint32_t at = (bank_ * kBank + (a & 0xFFFF)) % kSize;
        const auto& f = s.SocketFaults();
        const bool stuck = f.stuckBitMask && at == f.stuckBitAddr % kSize;
        return static_cast<std::uint8_t>(flash_[at] | (stuck ? f.stuckBitMask : 0));
    }
    // Any lock bit programmed stops code writes; FLB1 or FLB2 also reads.
    bool WritesLocked() const { return (cfg_[kHsb] & kLockBits) != kLockBits; }
    bool ReadsLocked() const { return (cfg_[kHsb] & kReadLockBits) != kReadLockBits; }
    void Due(std::uint8_t v) {
        outByte_ = v;
        due_ = true;
    }

    void Command(SocketPins& s, std::uint8_t c) {
        ack_ = false;
        stream_ = due_ = false;
        out_ = -1;
        pending_ = 0;
        if (!linked_) {
            if (Level(s, kReset) != 1) return;
            sync_ = c == 0x55 ? 1 : (sync_ == 1 && c == 0xAA ? 2 : 0);
            if (sync_ == 2) {
                linked_ = true;
                ack_ = true;
            }
            return;
        }
        switch (c) {
            case 0x40:
            case 0x0A:
            case 0x0B:
            case 0x16:
            case 0x10:
            case 0x11:
            case 0x18:
                pending_ = c;
                frames_ = 0;
                address_ = 0;
                break;
            case 0x12:
                latch_.clear();
                break;
            case 0x13:
                if (!WritesLocked())
                    for (const auto& [a, v] : latch_) flash_[(bank_ * kBank + a) % kSize] &= v;
                latch_.clear();
                break;
            case 0x1B:
                std::fill(flash_.begin(), flash_.end(), kBlank);
                cfg_[kHsb] |= kLockBits;
                break;
            case 0x30:
                stream_ = true;
                ++cell_;
                Due(Cell(s, cell_));
                break;
            default:
                break;
        }
    }

    void Data(SocketPins& s, std::uint8_t b) {
        if (!pending_) return;
        ++frames_;
        if (pending_ == 0x18) {
            if (frames_ == 1) {
                address_ = b;
            } else {
                if (address_ == kHsb) {
                    // Lock bits are only programmed here; the erase clears them.
                    cfg_[kHsb] = static_cast<std::uint8_t>((b & ~kLockBits) | (b & cfg_[kHsb] & kLockBits));
                } else if (address_ < cfg_.size()) {
                    cfg_[address_] = b;
                }
                pending_ = 0;
            }
            return;
        }
        if (frames_ <= 2) {
            address_ = address_ << 8 | b;
            if (frames_ < 2) return;
        }
        switch (pending_) {
            case 0x40:
                bank_ = address_ & 1;
                break;
            case 0x0B:
                Due(address_ == 0x30 ? kMfgId : address_ == 0x31 ? kDevId : kBlank);
                break;
            case 0x16:
                Due(address_ < cfg_.size() ? cfg_[address_] : kBlank);
                break;
            case 0x10:
                cell_ = address_ & 0xFFFF;
                Due(Cell(s, cell_));
                break;
            case 0x11:
                if (frames_ == 2) return;  // the byte follows
                latch_.emplace_back(address_ & 0xFFFF, b);
                break;
            default:
                break;
        }
        pending_ = 0;
    }

    std::vector<std::uint8_t> flash_ = std::vector<std::uint8_t>(kSize, kBlank);
    std::array<std::uint8_t, 2> cfg_{kBlank, kBlank};  // FCB, HSB
    std::vector<std::pair<std::uint32_t, std::uint8_t>> latch_;
    bool powered_ = false, damaged_ = false, linked_ = false, ack_ = false, stream_ = false, due_ = false;
    bool command_ = false;
    int clock_ = 0, bit_ = -1, out_ = -1, sync_ = 0, frames_ = 0, lastData_ = -1;
    unsigned shift_ = 0;
    std::uint8_t pending_ = 0, outByte_ = 0;
    std::uint32_t address_ = 0, bank_ = 0, cell_ = 0;
};

const ChipModelRegistrar kAt89c51re2("AT89C51RE2", [] { return std::make_unique<Re2SerialFlash>(); });

}  // namespace
}  // namespace fennick::sim
