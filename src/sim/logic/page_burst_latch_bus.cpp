// The page-program flash configuration of the parallel-port programmers
// (294): byte-wide access to the MX29F16 family in byte mode (BYTE# held
// low, DQ15 the lowest address line A-1) in SOP44 (package pin n on socket
// pin n + 2), with the programmer's write FIFO and burst engine. This
// simulator's own definition of the registers:
// - registers 0, 1, 2: the byte address (bits 0-7, 8-15, 16-23), the
//   logic's counter; bit 0 leads to A-1, the rest to A0 upward;
// - register 4, the control value: 143 idle, 133 command writes, 137 the
//   burst, 197 the protection commands (written as 133's cycles), 207
//   status reads (plain read cycles);
// - register 5, the mode: 8 idle, 9 reads that step the counter, 11 the
//   burst; bit 7 may be added (the logic's low-voltage set, which changes
//   nothing here);
// - register 9: a write is one bus write cycle of the byte at the counter
//   (under 133 or 197); a read is one read cycle there (under 143, 207 or
//   the idle mode of 137), after which the counter steps in mode 9. Under
//   143, from a burst until the next command write, a read gives the
//   logic's poll status instead: bit 7 set when the part's DQ7 equals bit 7
//   of the FIFO's last entry (the part is done), bit 4 set when it is not
//   and DQ5 reads 1;
// - register 12 appends a byte to the write FIFO; the latch-13 strobe
//   empties it in the idle mode and, in the burst mode, arms the burst;
// - registers 7 and 6 take the burst's byte count (high, then low); the
//   write of register 6 under 137 in the burst mode writes that many FIFO
//   entries, from the first, to consecutive bytes from the counter (the
//   counter itself stays);
// - register 8: 1 at power-up; a read gives bit 0, the burst engine busy
//   (never, here: the burst is done when register 6 is written);
// - register 3: the socket gate as in the other latch sets.
// Any other control value, mode or register value is an error.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

constexpr int kAddr2 = 2, kGate = 3, kControl = 4, kMode = 5, kCountLow = 6, kCountHigh = 7, kEngine = 8, kData = 9,
              kFifo = 12, kStrobeLatch = 13;
constexpr int kCtlIdle = 143, kCtlCommand = 133, kCtlBurst = 137, kCtlProtect = 197, kCtlStatus = 207;
constexpr int kModeIdle = 8, kModeCount = 9, kModeBurst = 11, kModeLowVoltage = 0x80;

// SOP44 in byte mode: A0..A19 (A20 on pin 44 of the 32 Mbit part), DQ0..DQ7,
// A-1 on DQ15, CE# 14, OE# 16, WE# 3, BYTE# 35.
constexpr std::array<int, 21> kAddrPins{13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 45, 46};
constexpr std::array<int, 8> kDataPins{17, 19, 21, 23, 26, 28, 30, 32};
constexpr int kAMinus1 = 33, kCe = 14, kOe = 16, kWe = 3, kByte = 35;

class PageBurstLatchBus : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        if (value < 0 || value > 0xFF) board.Error("page burst bus: register " + std::to_string(reg));
        switch (reg) {
            case 0:
            case 1:
            case kAddr2: {
                const int shift = 8 * reg;
                address_ = (address_ & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value & 0xFF) << shift);
                return true;
            }
            case kGate: {
                const unsigned all = (1u << std::max(1, board.SocketCount())) - 1;
                board.SetOutputSockets(~static_cast<unsigned>(value) & all);
                return true;
            }
            case kControl:
                if (value != kCtlIdle && value != kCtlCommand && value != kCtlBurst && value != kCtlProtect &&
                    value != kCtlStatus) {
                    if (value != 0) board.Error("page burst bus: control value " + std::to_string(value));
                    control_ = 0;  // the programmer's reset clears it
                    return true;
                }
                if (!armed_) {
                    armed_ = true;
                    Rest(board);
                }
                control_ = value;
                return true;
            case kMode: {
                const int m = value & ~kModeLowVoltage;
                if (value != 0 && m != kModeIdle && m != kModeCount && m != kModeBurst)
                    board.Error("page burst bus: mode " + std::to_string(value));
                mode_ = value == 0 ? 0 : m;
                return true;
            }
            case kCountHigh:
                count_ = (count_ & 0xFF) | static_cast<std::uint32_t>((value & 0xFF) << 8);
                return true;
            case kCountLow:
                count_ = (count_ & 0xFF00) | static_cast<std::uint32_t>(value & 0xFF);
                if (control_ == kCtlBurst && mode_ == kModeBurst) Burst(board);
                return true;
            case kEngine:
                if (value != 0 && value != 1) board.Error("page burst bus: register 8 value " + std::to_string(value));
                return true;
            case kData:
                if (control_ != kCtlCommand && control_ != kCtlProtect) {
                    if (value == 0) return true;  // the programmer's reset clears it
                    board.Error("page burst bus: data write under control value " + std::to_string(control_));
                    return true;
                }
                polling_ = false;
                WriteCycle(board, address_, value & 0xFF);
                return true;
            case kFifo:
                fifo_.push_back(static_cast<std::uint8_t>(value));
                return true;
            case kStrobeLatch: {
                const bool rising = (value & 0x80) && !(latch13_ & 0x80);
                latch13_ = value;
                if (rising && mode_ == kModeIdle) fifo_.clear();
                if (rising && mode_ == kModeBurst) burstArmed_ = true;
                return false;  // the programmer's own lines on that latch
            }
            case 10:
            case 11:
                if (value != 0) board.Error("page burst bus: register " + std::to_string(reg));
                return true;
            default:
                return false;
        }
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg == kEngine && armed_) return *value = 0, true;
        if (reg != kData) return false;
        if (control_ != kCtlIdle && control_ != kCtlStatus && control_ != kCtlBurst) {
            board.Error("page burst bus: data read under control value " + std::to_string(control_));
            return *value = 0xFF, true;
        }
        const int v = ReadCycle(board, address_);
        if (polling_ && control_ == kCtlIdle) {
            const bool done = ((v ^ fifo_.back()) & 0x80) == 0;
            *value = (done ? 0x80 : 0) | (!done && (v & 0x20) ? 0x10 : 0);
            if (done) polling_ = false;
        } else {
            *value = v;
        }
        if (mode_ == kModeCount) address_ = (address_ + 1) & 0xFFFFFF;
        return true;
    }

private:
    static void Drive(Board& b, int pin, int level) {
        b.SetLevel(pin, level);
        b.SetDriver(pin, true);
    }
    void Rest(Board& b) {
        b.HoldChanges(true);
        Drive(b, kByte, 0);
        Drive(b, kCe, 1);
        Drive(b, kOe, 1);
        Drive(b, kWe, 1);
        for (int p : kDataPins) b.SetDriver(p, false);
        b.HoldChanges(false);
    }
    void AddressLines(Board& b, std::uint32_t a) {
        Drive(b, kAMinus1, static_cast<int>(a & 1));
        for (std::size_t i = 0; i < kAddrPins.size(); ++i) Drive(b, kAddrPins[i], static_cast<int>((a >> (i + 1)) & 1));
    }
    void WriteCycle(Board& b, std::uint32_t a, int v) {
        b.HoldChanges(true);
        AddressLines(b, a);
        for (std::size_t i = 0; i < kDataPins.size(); ++i) Drive(b, kDataPins[i], (v >> i) & 1);
        b.HoldChanges(false);
        Drive(b, kCe, 0);
        Drive(b, kWe, 0);
        Drive(b, kWe, 1);
        Drive(b, kCe, 1);
        for (int p : kDataPins) b.SetDriver(p, false);
    }
    int ReadCycle(Board& b, std::uint32_t a) {
        b.HoldChanges(true);
        AddressLines(b, a);
        for (int p : kDataPins) b.SetDriver(p, false);
        b.HoldChanges(false);
        Drive(b, kCe, 0);
        Drive(b, kOe, 0);
        int v = 0;
        for (std::size_t i = 0; i < kDataPins.size(); ++i)
            if (b.ReadLevel(kDataPins[i])) v |= 1 << i;
        Drive(b, kOe, 1);
        Drive(b, kCe, 1);
        return v;
    }
    void Burst(Board& b) {
        if (!burstArmed_) {
            b.Error("page burst bus: burst without the latch-13 strobe");
            return;
        }
        burstArmed_ = false;
        if (count_ > fifo_.size()) b.Error("page burst bus: burst of more bytes than the FIFO holds");
        const std::uint32_t n = std::min<std::uint32_t>(count_, static_cast<std::uint32_t>(fifo_.size()));
        for (std::uint32_t i = 0; i < n; ++i) WriteCycle(b, (address_ + i) & 0xFFFFFF, fifo_[i]);
        polling_ = !fifo_.empty();
    }

    std::uint32_t address_ = 0, count_ = 0;
    int control_ = 0, mode_ = 0, latch13_ = 0;
    bool armed_ = false, burstArmed_ = false, polling_ = false;
    std::vector<std::uint8_t> fifo_;
};

const LatchLogicRegistrar kRegistrar({294}, [](int) { return std::make_unique<PageBurstLatchBus>(); });

}  // namespace
}  // namespace fennick::sim
