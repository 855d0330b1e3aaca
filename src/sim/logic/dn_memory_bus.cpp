// The memory-bus configurations of the Dunmere (model 1): registers 0-2 hold
// the address (bits 0-7, 8-15, 16-23), 3 the socket enables (active low; bit
// 0 is the socket's CE#), 4 the bus control, 5 the mode, 6 and 7 the data
// bytes. A write of register 6 strobes WE# while the control is a write
// (25, or 0x81 for the flash with programming supply) with the byte, or the
// word of registers 7 and 6; a read of register 6 makes a read cycle (CE#,
// OE# low; not under a write control) and latches the high byte for
// register 7. In the counting modes (9, 3 and 1) the low 16 address bits
// step after every data transfer; the host writes register 2 at each 64 K
// boundary itself.
//
// Configuration 12 leads to a byte-wide part of 28 pins, 13 to one of 32
// pins, 14 to a word-wide part of 40 pins (VPP on pin 1), each seated at the
// bottom of the socket.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/latch_logic.h"
#include "sim/logic/memory_bus_layouts.h"

namespace fennick::sim {
namespace {

constexpr int kAddr0 = 0, kAddr1 = 1, kAddr2 = 2, kEnable = 3, kControl = 4, kMode = 5, kData = 6, kDataHigh = 7;
constexpr int kIdle = 31, kRead = 15, kWrite = 25, kFlashWrite = 0x81, kFlashStatus = 0x83;

bool Counting(int mode) { return mode == 9 || mode == 3 || mode == 1; }

class DnMemoryBus : public LatchLogic {
public:
    explicit DnMemoryBus(const BusLayout& layout) : l_(layout) {}

    bool Write(Board& board, int reg, int value) override {
        switch (reg) {
            case kAddr0:
                address_ = (address_ & ~0xFFu) | static_cast<std::uint32_t>(value & 0xFF);
                break;
            case kAddr1:
                address_ = (address_ & ~0xFF00u) | (static_cast<std::uint32_t>(value & 0xFF) << 8);
                break;
            case kAddr2:
                address_ = (address_ & 0xFFFFu) | (static_cast<std::uint32_t>(value & 0xFF) << 16);
                break;
            case kEnable:
                enable_ = value;
                break;
            case kControl:
                // 0 is what the programmer's reset leaves.
                if (value != 0 && value != kIdle && value != kRead && value != kWrite && value != kFlashWrite &&
                    value != kFlashStatus)
                    board.Error("memory bus control " + std::to_string(value));
                control_ = value;
                break;
            case kMode:
                if (value != 0 && value != 1 && value != 2 && value != 3 && value != 9)
                    board.Error("memory bus mode " + std::to_string(value));
                mode_ = value;
                return true;
            case kDataHigh:
                data_ = static_cast<std::uint16_t>((data_ & 0x00FF) | ((value & 0xFF) << 8));
                return true;
            case kData:
                data_ = static_cast<std::uint16_t>((data_ & 0xFF00) | (value & 0xFF));
                if (control_ == kWrite || control_ == kFlashWrite) {
                    Lines(board, Strobe::Write);
                    Lines(board, Strobe::None);
                    if (Counting(mode_)) Step();
                }
                return true;
            default:
                return false;
        }
        Lines(board, Strobe::None);
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg == kDataHigh) {
            *value = latched_ >> 8;
            return true;
        }
        if (reg != kData) return false;
        // A write control keeps the bus driving the data lines: reading then
        // would fight the chip's outputs.
        if (control_ == kWrite || control_ == kFlashWrite)
            board.Error("memory bus read with write control " + std::to_string(control_));
        Lines(board, Strobe::Read);
        std::uint16_t v = 0;
        for (std::size_t i = 0; i < l_.data.size(); ++i)
            if (board.ReadLevel(Sock(l_.data[i]))) v = static_cast<std::uint16_t>(v | (1u << i));
        latched_ = v;
        *value = v & 0xFF;
        Lines(board, Strobe::None);
        if (Counting(mode_)) Step();
        return true;
    }

private:
    enum class Strobe { None, Write, Read };

    int Sock(int packagePin) const { return SocketPinOf(packagePin, l_.pins); }

    void Step() { address_ = (address_ & ~0xFFFFu) | ((address_ + 1) & 0xFFFFu); }

    void Line(Board& board, int packagePin, int level) const {
        board.SetLevel(Sock(packagePin), level);
        board.SetDriver(Sock(packagePin), true);
    }

    void Lines(Board& board, Strobe strobe) {
        board.HoldChanges(true);
        for (std::size_t i = 0; i < l_.address.size(); ++i)
            Line(board, l_.address[i], static_cast<int>((address_ >> i) & 1));
        const bool selected = (enable_ & 1) == 0;
        if (strobe == Strobe::Read) {
            for (int p : l_.data) board.SetDriver(Sock(p), false);
            Line(board, l_.we, 1);
            Line(board, l_.oe, 0);
            Line(board, l_.ce, selected ? 0 : 1);
            board.HoldChanges(false);
            return;
        }
        Line(board, l_.oe, 1);
        Line(board, l_.we, 1);
        for (std::size_t i = 0; i < l_.data.size(); ++i) Line(board, l_.data[i], (data_ >> i) & 1);
        const bool active = control_ != kIdle && control_ != 0;
        Line(board, l_.ce, selected && (active || strobe == Strobe::Write) ? 0 : 1);
        board.HoldChanges(false);
        if (strobe == Strobe::Write) {
            board.HoldChanges(true);
            Line(board, l_.ce, selected ? 0 : 1);
            Line(board, l_.we, 0);
            board.HoldChanges(false);
        }
    }

    const BusLayout& l_;
    std::uint32_t address_ = 0;
    std::uint16_t data_ = 0xFFFF, latched_ = 0xFFFF;
    int enable_ = 0xFF, control_ = kIdle, mode_ = 0;
};

const LatchLogicRegistrar kByte28Reg({12}, [](int) { return std::make_unique<DnMemoryBus>(kByte28); });
const LatchLogicRegistrar kByte32Reg({13}, [](int) { return std::make_unique<DnMemoryBus>(kByte32); });
const LatchLogicRegistrar kWord40Reg({14}, [](int) { return std::make_unique<DnMemoryBus>(kWord40); });

}  // namespace
}  // namespace fennick::sim
