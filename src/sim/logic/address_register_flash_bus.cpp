// The word-wide flash configuration of the parallel-port programmers whose
// address lies in registers 8 (bits 0-7), 9 (8-15) and 2 (16-23), with the
// low registers as control lines (configuration 283; our own definition,
// the programmer's logic image is not here). It leads to the 16-bit SOP44
// of the MX29F16 family's positions (package pin n on socket pin n + 2),
// BYTE# (socket pin 35) held high while the bus is driven; high voltage
// switched onto that pin by the programmer outranks the driver.
//   register 4: 48 every line let go (power-up); 49 the bus driven, CE#,
//       OE# and WE# high between cycles; 17 the same with CE# held high
//       (the record's pause after a failed word);
//   register 3: 1 holds CE# high, 0 lets the cycles reach the chip;
//   register 1: 1 the command mode: a register-6 write is a bus write cycle
//       at the address (register 7, written before, the high byte), a
//       register-6 read a read cycle there, register 7 then its high byte;
//       0 and 2 the read set-up;
//   register 0: 0 and 2 the read sequencer's clock (reaches no chip line),
//       1 (with register 1 at 2) the counting read: the counter takes the
//       address, each register-6 read is a read cycle at the counter and
//       each register-7 read gives the high byte and steps the counter's
//       low 16 bits; register 2 sets its bits 16-23;
//   registers 6 and 7 the data, 5 and 10 take 0 only.
// Any other value is an error.
#include <array>
#include <cstdint>
#include <string>

#include "sim/latch_logic.h"
#include "sim/logic/memory_bus_layouts.h"

namespace fennick::sim {
namespace {

constexpr int kSeq = 0, kMode = 1, kAddrHigh = 2, kGate = 3, kControl = 4, kData = 6, kDataHigh = 7, kAddrLow = 8,
              kAddrMid = 9, kLastReg = 10;
constexpr int kCtlReleased = 48, kCtlDriven = 49, kCtlDeselected = 17;
constexpr int kModeCommand = 1, kModeReadSetUp = 2;
constexpr int kSeqCount = 1;

// SOP44 socket pins (package pin + 2).
constexpr std::array<int, 20> kAddrPins = {13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 45};
constexpr std::array<int, 16> kDataPins = {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33};
constexpr int kCe = 14, kOe = 16, kWe = 3, kByte = 35;

class AddressRegisterFlashBus : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        if (reg > kLastReg) return false;
        board.Note(TraceKind::Register, reg, value, "address-register flash bus");
        const int v = value & 0xFF;
        switch (reg) {
            case kAddrLow:
            case kAddrMid:
            case kAddrHigh: {
                const int shift = reg == kAddrLow ? 0 : reg == kAddrMid ? 8 : 16;
                address_ = (address_ & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(v) << shift);
                if (reg == kAddrHigh) counter_ = (counter_ & 0xFFFFu) | (static_cast<std::uint32_t>(v) << 16);
                Lines(board, Cycle::None);
                return true;
            }
            case kSeq:
                if (v > 2) return Bad(board, reg, value);
                counting_ = v == kSeqCount && mode_ == kModeReadSetUp;
                if (v == kSeqCount && !counting_) return Bad(board, reg, value);
                if (counting_) counter_ = address_;
                Lines(board, Cycle::None);
                return true;
            case kMode:
                if (v > 2) return Bad(board, reg, value);
                mode_ = v;
                counting_ = false;
                Lines(board, Cycle::None);
                return true;
            case kGate:
                if (v > 1) return Bad(board, reg, value);
                deselected_ = v == 1;
                Lines(board, Cycle::None);
                return true;
            case kControl:
                if (v != kCtlReleased && v != kCtlDriven && v != kCtlDeselected && v != 0)
                    return Bad(board, reg, value);
                control_ = v;
                Lines(board, Cycle::None);
                return true;
            case kData:
                data_ = static_cast<std::uint16_t>((data_ & 0xFF00) | v);
                if (mode_ == kModeCommand && Reaches()) {
                    Lines(board, Cycle::Write);
                    Lines(board, Cycle::Hold);
                    Lines(board, Cycle::None);
                }
                return true;
            case kDataHigh:
                data_ = static_cast<std::uint16_t>((data_ & 0x00FF) | (v << 8));
                return true;
            default:
                if (v != 0) return Bad(board, reg, value);
                return true;
        }
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg == kDataHigh) {
            *value = latched_ >> 8;
            if (counting_) {
                counter_ = (counter_ & ~0xFFFFu) | ((counter_ + 1) & 0xFFFFu);
                Lines(board, Cycle::None);
            }
            return true;
        }
        if (reg != kData) return false;
        if (!(mode_ == kModeCommand || counting_) || !Reaches()) {
            board.Error("address-register flash bus: data read outside the command and read modes");
            *value = 0xFF;
            return true;
        }
        Lines(board, Cycle::Read);
        std::uint16_t w = 0;
        for (std::size_t i = 0; i < kDataPins.size(); ++i)
            if (board.ReadLevel(kDataPins[i])) w = static_cast<std::uint16_t>(w | (1u << i));
        latched_ = w;
        Lines(board, Cycle::None);
        *value = latched_ & 0xFF;
        return true;
    }

private:
    enum class Cycle { None, Read, Write, Hold };

    bool Bad(Board& board, int reg, int value) {
        board.Error("address-register flash bus: register " + std::to_string(reg) + " value " + std::to_string(value));
        return true;
    }
    bool Driven() const { return control_ == kCtlDriven || control_ == kCtlDeselected; }
    bool Reaches() const { return control_ == kCtlDriven && !deselected_; }

    void Lines(Board& board, Cycle cycle) {
        board.HoldChanges(true);
        const bool bus = Driven();
        const std::uint32_t at = counting_ ? counter_ : address_;
        for (std::size_t i = 0; i < kAddrPins.size(); ++i)
            DriveOrRelease(board, kAddrPins[i], bus ? (at >> i) & 1 : -1);
        const bool driving = bus && (cycle == Cycle::Write || cycle == Cycle::Hold);
        for (std::size_t i = 0; i < kDataPins.size(); ++i)
            DriveOrRelease(board, kDataPins[i], driving ? (data_ >> i) & 1 : -1);
        const bool inCycle = Reaches() && (cycle == Cycle::Read || cycle == Cycle::Write);
        DriveOrRelease(board, kByte, bus ? 1 : -1);
        DriveOrRelease(board, kCe, bus ? (inCycle ? 0 : 1) : -1);
        DriveOrRelease(board, kOe, bus ? (inCycle && cycle == Cycle::Read ? 0 : 1) : -1);
        DriveOrRelease(board, kWe, bus ? (inCycle && cycle == Cycle::Write ? 0 : 1) : -1);
        board.HoldChanges(false);
    }

    int control_ = 0, mode_ = 0;
    bool deselected_ = true, counting_ = false;
    std::uint32_t address_ = 0, counter_ = 0;
    std::uint16_t data_ = 0xFFFF, latched_ = 0xFFFF;
};

const LatchLogicRegistrar kRegistrar({283}, [](int) { return std::make_unique<AddressRegisterFlashBus>(); });

}  // namespace
}  // namespace fennick::sim
