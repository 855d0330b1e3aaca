// The chip side of the mid-range PIC ICSP frame, shared by the PIC chip
// models: programming-mode entry (with PGC and PGD low when the mode comes
// up, the address counter then at 0), six-bit commands taken on the falling
// clock edges, loads of 16 clocks whose clocks 2 to 15 carry 14 data bits,
// address loads of 24 clocks, and reads that drive the 14 data bits on the
// rising edges of clocks 2 to 15. A busy part ignores the clock.
#pragma once

#include <cstdint>

#include "sim/chip_model.h"

namespace fennick::sim {

class PicIcspTarget : public ChipModel {
protected:
    enum class Phase { Command, Load, Read, Address };

    // The socket pin of the part's data line.
    virtual int PgdSocket() const = 0;
    // A complete six-bit command; it may start a frame (phase_, out_).
    virtual void Execute(SocketPins& s, int cmd) = 0;
    // A load, address or read frame has ended; bits holds the data clocked in.
    virtual void FrameEnded(Phase phase, std::uint32_t bits) = 0;
    // The mode was just entered; the part resets what it keeps per entry.
    virtual void Entered() {}

    // From PinsChanged: mode is the programming-mode condition (powered and
    // MCLR at VIHH), mayEnter any further condition of the entry.
    void Clocked(SocketPins& s, bool mode, bool mayEnter, int pgc, int pgd) {
        if (mode && !inMode_) {
            entered_ = mayEnter && pgc == 0 && pgd == 0;
            pc_ = 0;
            phase_ = Phase::Command;
            bits_ = 0;
            shift_ = 0;
            Entered();
        }
        inMode_ = mode;
        if (!mode || !entered_) {
            s.Drive(PgdSocket(), -1);
            lastPgc_ = pgc;
            return;
        }
        if (pgc != lastPgc_ && s.NowUs() >= busyUntil_) {
            if (pgc == 0)
                Fall(s, pgd);
            else
                Rise(s);
        }
        lastPgc_ = pgc;
    }

    Phase phase_ = Phase::Command;
    std::uint32_t pc_ = 0;
    std::uint16_t out_ = 0;  // the word a read frame drives
    std::uint64_t busyUntil_ = 0;

private:
    void Fall(SocketPins& s, int pgd) {
        if (phase_ == Phase::Command) {
            shift_ |= static_cast<std::uint32_t>(pgd) << bits_;
            if (++bits_ < 6) return;
            const int cmd = static_cast<int>(shift_);
            bits_ = 0;
            shift_ = 0;
            Execute(s, cmd);
            return;
        }
        ++bits_;
        const int last = phase_ == Phase::Address ? 24 : 16;
        if (phase_ != Phase::Read && bits_ >= 2 && bits_ < last)
            shift_ |= static_cast<std::uint32_t>(pgd) << (bits_ - 2);
        if (bits_ < last) return;
        if (phase_ == Phase::Read) s.Drive(PgdSocket(), -1);
        const Phase ended = phase_;
        const std::uint32_t bits = shift_;
        phase_ = Phase::Command;
        bits_ = 0;
        shift_ = 0;
        FrameEnded(ended, bits);
    }

    void Rise(SocketPins& s) {
        if (phase_ != Phase::Read) return;
        const int clock = bits_ + 1;  // rising edge of clock n
        if (clock >= 2 && clock <= 15)
            s.Drive(PgdSocket(), (out_ >> (clock - 2)) & 1);
        else
            s.Drive(PgdSocket(), -1);
    }

    bool inMode_ = false, entered_ = false;
    int lastPgc_ = 0;
    int bits_ = 0;
    std::uint32_t shift_ = 0;
};

}  // namespace fennick::sim
