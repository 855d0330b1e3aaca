// The page-write configurations of the parallel-port programmers (models 0
// and 3): the latch bus of the EPROM configurations with a write FIFO and a
// burst engine in front of it. The meaning of the registers below is our own
// definition; the programmer's logic images that we do not have define
// theirs.
//
// Registers 0 to 2 hold the address (a 16-bit counter in 0 and 1 that steps
// after each read of register 6 in the bus modes 9 and 1), register 3 the
// socket gate (bit n clear lets socket n drive the data lines; 255 none),
// register 4 the control (31 idle, 15 read: CE# and OE# low, 25 burst
// write), register 5 the mode (0 idle, 9 and 1 counting reads, 8 the word
// configuration's set-up, 6 a burst whose entries carry their address, 3 a
// burst of data entries written from the counter on), registers 6 and 7 the
// data. Register 12 takes the FIFO's bytes: an entry is the address low and
// high byte (bursts in mode 6 only), then the data byte, or the data low and
// high byte in the word configuration. A rising edge of bit 7 of register
// 13 (the programmer's latch strobe) empties the FIFO while the mode is 0
// and arms it for reading in a burst mode. Writing register 10 (the entry
// count's low byte; register 9 holds the high byte) while the control is 25
// starts the burst: the engine writes that many entries with a WE# strobe
// each, 1 us an entry, and bit 0 of register 2 reads 1 while it runs. After
// a burst the address registers hold the last entry's address; an entry
// left in the FIFO is dropped by the next strobe.
//
// Configuration 20 leads to a byte-wide part of 28 pins, 21 to one of 32
// pins, 22 to a word-wide part of 40 pins, each seated at the bottom of the
// socket.
#include <cstdint>
#include <deque>
#include <string>

#include "sim/chip_model.h"
#include "sim/latch_logic.h"
#include "sim/logic/memory_bus_layouts.h"

namespace fennick::sim {
namespace {

constexpr int kAddr2 = 2, kGate = 3, kControl = 4, kMode = 5, kData = 6, kDataHigh = 7,
              kCountHigh = 9, kCountLow = 10, kFifo = 12, kStrobeLatch = 13, kLastBusReg = 12;
constexpr int kIdle = 31, kRead = 15, kBurst = 25;
constexpr int kModeIdle = 0, kModeStrobed = 1, kModeDataBurst = 3, kModeAddrBurst = 6, kModeSetup = 8,
              kModeCount = 9;
constexpr std::uint64_t kEntryUs = 1;

class PageWriteLatchBus : public LatchLogic {
public:
    explicit PageWriteLatchBus(const BusLayout& layout) : l_(layout) {}

    bool Write(Board& board, int reg, int value) override {
        if (LatchAddressByte(address_, reg, value)) {
            Lines(board, Strobe::None);
            return true;
        }
        switch (reg) {
            case kGate:
                gate_ = value;
                break;
            case kControl:
                if (value != 0 && value != kIdle && value != kRead && value != kBurst)
                    board.Error("page-write bus control " + std::to_string(value));
                control_ = value;
                break;
            case kMode:
                if (value != kModeIdle && value != kModeStrobed && value != kModeDataBurst &&
                    value != kModeAddrBurst && value != kModeSetup && value != kModeCount)
                    board.Error("page-write bus mode " + std::to_string(value));
                mode_ = value;
                return true;
            case kData:
                data_ = static_cast<std::uint16_t>((data_ & 0xFF00) | (value & 0xFF));
                break;
            case kDataHigh:
                data_ = static_cast<std::uint16_t>((data_ & 0x00FF) | ((value & 0xFF) << 8));
                break;
            case kCountHigh:
                count_ = (count_ & 0xFF) | ((value & 0xFF) << 8);
                board.Note(TraceKind::Register, reg, value, "burst count");
                return true;
            case kCountLow:
                count_ = (count_ & 0xFF00) | (value & 0xFF);
                board.Note(TraceKind::Register, reg, value, "burst count");
                if (control_ == kBurst) Burst(board);
                return true;
            case kFifo:
                fifo_.push_back(static_cast<std::uint8_t>(value));
                return true;
            case kStrobeLatch: {
                const bool rising = (value & 0x80) && !(latch13_ & 0x80);
                latch13_ = value;
                if (rising) {
                    if (mode_ == kModeIdle) fifo_.clear();
                    armed_ = mode_ != kModeIdle;
                }
                return false;  // the programmer's own lines on that latch
            }
            default:
                if (reg <= kLastBusReg) {
                    board.Note(TraceKind::Register, reg, value, "page-write bus");
                    return true;
                }
                return false;
        }
        Lines(board, Strobe::None);
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg == kAddr2) {
            *value = board.NowUs() < busyUntil_ ? 1 : 0;
            return true;
        }
        if (reg == kDataHigh) {
            *value = latched_ >> 8;
            return true;
        }
        if (reg != kData) return false;
        if (control_ != kRead) board.Error("page-write bus read with control " + std::to_string(control_));
        if (board.NowUs() < busyUntil_) board.Error("page-write bus read during a burst");
        Lines(board, Strobe::Read);
        std::uint16_t v = 0;
        for (std::size_t i = 0; i < l_.data.size(); ++i)
            if (board.ReadLevel(Sock(l_.data[i]))) v = static_cast<std::uint16_t>(v | (1u << i));
        latched_ = v;
        *value = v & 0xFF;
        Lines(board, Strobe::None);
        if (mode_ == kModeCount || mode_ == kModeStrobed) Step();
        return true;
    }

private:
    enum class Strobe { None, Write, Read };

    bool Word() const { return l_.data.size() > 8; }
    int Sock(int packagePin) const { return SocketPinOf(packagePin, l_.pins); }
    void Step() { address_ = (address_ & ~0xFFFFu) | ((address_ + 1) & 0xFFFFu); }

    std::uint8_t Pop(Board& board) {
        if (fifo_.empty()) {
            board.Error("burst past the end of the write FIFO");
            return 0xFF;
        }
        const std::uint8_t b = fifo_.front();
        fifo_.pop_front();
        return b;
    }

    void Burst(Board& board) {
        if (!armed_) board.Error("burst with the write FIFO not armed");
        if (mode_ != kModeAddrBurst && !(mode_ == kModeDataBurst && Word()))
            board.Error("burst in bus mode " + std::to_string(mode_));
        board.Note(TraceKind::Register, kCountLow, count_, "burst");
        for (int n = 0; n < count_; ++n) {
            if (mode_ == kModeAddrBurst) {
                const std::uint32_t lo = Pop(board);
                const std::uint32_t hi = Pop(board);
                address_ = (address_ & ~0xFFFFu) | lo | (hi << 8);
            } else if (n > 0) {
                Step();
            }
            std::uint16_t d = Pop(board);
            if (Word()) d = static_cast<std::uint16_t>(d | (Pop(board) << 8));
            data_ = d;
            Lines(board, Strobe::Write);
            Lines(board, Strobe::None);
        }
        armed_ = false;
        busyUntil_ = board.NowUs() + kEntryUs * static_cast<std::uint64_t>(count_);
    }

    void Line(Board& board, int packagePin, int level) const { DriveLine(board, Sock(packagePin), level); }

    void Lines(Board& board, Strobe strobe) {
        board.HoldChanges(true);
        GateOutputs(board, gate_);
        for (std::size_t i = 0; i < l_.address.size(); ++i)
            Line(board, l_.address[i], static_cast<int>((address_ >> i) & 1));
        if (strobe == Strobe::Read) {
            for (int p : l_.data) board.SetDriver(Sock(p), false);
            Line(board, l_.we, 1);
            Line(board, l_.oe, 0);
            Line(board, l_.ce, 0);
            board.HoldChanges(false);
            return;
        }
        Line(board, l_.oe, 1);
        Line(board, l_.we, 1);
        for (std::size_t i = 0; i < l_.data.size(); ++i) Line(board, l_.data[i], (data_ >> i) & 1);
        Line(board, l_.ce, strobe == Strobe::Write ? 0 : 1);
        board.HoldChanges(false);
        if (strobe == Strobe::Write) {
            board.HoldChanges(true);
            Line(board, l_.we, 0);
            board.HoldChanges(false);
        }
    }

    const BusLayout& l_;
    std::uint32_t address_ = 0;
    std::uint16_t data_ = 0xFFFF, latched_ = 0xFFFF;
    int gate_ = 0xFF, control_ = kIdle, mode_ = kModeIdle, count_ = 0, latch13_ = 0;
    bool armed_ = false;
    std::deque<std::uint8_t> fifo_;
    std::uint64_t busyUntil_ = 0;
};

const LatchLogicRegistrar kByte28Reg({20}, [](int) { return std::make_unique<PageWriteLatchBus>(kByte28); });
const LatchLogicRegistrar kByte32Reg({21}, [](int) { return std::make_unique<PageWriteLatchBus>(kByte32); });
const LatchLogicRegistrar kWord40Reg({22}, [](int) { return std::make_unique<PageWriteLatchBus>(kWord40); });

}  // namespace
}  // namespace fennick::sim
