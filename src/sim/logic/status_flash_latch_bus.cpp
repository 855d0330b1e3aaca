// The block-erase flash configuration of the parallel-port programmers
// (models 0 and 3), in the control values of the JEDEC flash families. The
// meaning of the values below is our own definition; the programmer's logic
// images that we do not have define theirs.
//
// Registers 0 to 2 hold the byte address (a 16-bit counter in 0 and 1 that
// steps after each read of register 6 in bus mode 3), register 3 the socket
// gate (bit n clear selects socket n; 0 all, 255 none), register 4 the
// control, register 5 the bus mode (0 or 2: single reads, 3: counting
// reads), register 6 the data; registers 8 and 9 (the cycle mode and the
// family options) drive no line. Register 4: 147 every line at rest (the
// power-up value), 211 idle, 221 the write mode (a write of register 6 is a
// write cycle, WE# strobed with CE# low), 223 the status read (a read of
// register 6 samples the data lines with CE# and OE# low, then back to 221)
// and 219 or 195 the read loop (CE# and OE# held low).
//
// Configuration 25 leads to a word-wide boot-block part in SOP44 on its
// adapter, held in byte mode (BYTE# low, the byte address's bit 0 on
// DQ15/A-1), with RP# held high unless the programming supply is switched
// onto it.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/latch_logic.h"
#include "sim/logic/memory_bus_layouts.h"

namespace fennick::sim {
namespace {

constexpr int kGate = 3, kControl = 4, kMode = 5, kData = 6, kLastBusReg = 11;
constexpr int kRest = 147, kIdle = 211, kWrite = 221, kStatus = 223, kReadLoop = 219, kReadLoopAlt = 195;
constexpr int kModeCount = 3;

// Socket pins of the part on its adapter.
struct ByteModeLayout {
    int lowAddress;            // the byte address's bit 0
    std::vector<int> address;  // A0, A1, ... (word address lines)
    std::vector<int> data;     // DQ0..DQ7
    int ce, oe, we, byteMode, reset;
};

const ByteModeLayout kSop44{33, {13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4},
                            {17, 19, 21, 23, 26, 28, 30, 32}, 14, 16, 45, 35, 46};

class StatusFlashLatchBus : public LatchLogic {
public:
    explicit StatusFlashLatchBus(const ByteModeLayout& l) : l_(l) {}

    bool Write(Board& board, int reg, int value) override {
        if (LatchAddressByte(address_, reg, value)) {
            Lines(board, false);
            return true;
        }
        switch (reg) {
            case kGate:
                gate_ = value;
                break;
            case kControl:
                if (value != 0 && value != kRest && value != kIdle && value != kWrite && value != kStatus &&
                    value != kReadLoop && value != kReadLoopAlt)
                    board.Error("status flash bus control " + std::to_string(value));
                control_ = value;
                break;
            case kMode:
                mode_ = value;
                return true;
            case kData:
                data_ = static_cast<std::uint8_t>(value);
                if (control_ == kWrite) {
                    Lines(board, true);
                    Lines(board, false);
                    return true;
                }
                break;
            default:
                if (reg <= kLastBusReg) {
                    board.Note(TraceKind::Register, reg, value, "status flash bus");
                    return true;
                }
                return false;
        }
        Lines(board, false);
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg != kData) return false;
        if (!Reading()) board.Error("status flash bus read with control " + std::to_string(control_));
        std::uint8_t v = 0;
        for (std::size_t i = 0; i < l_.data.size(); ++i)
            if (board.ReadLevel(l_.data[i])) v = static_cast<std::uint8_t>(v | (1u << i));
        *value = v;
        if (mode_ == kModeCount && control_ != kStatus) {
            address_ = (address_ & ~0xFFFFu) | ((address_ + 1) & 0xFFFFu);
            Lines(board, false);
        }
        return true;
    }

private:
    bool Reading() const { return control_ == kStatus || control_ == kReadLoop || control_ == kReadLoopAlt; }

    static void Line(Board& board, int pin, int level) { DriveLine(board, pin, level); }

    void Lines(Board& board, bool strobe) {
        board.HoldChanges(true);
        const unsigned gated = GateOutputs(board, gate_);
        Line(board, l_.lowAddress, static_cast<int>(address_ & 1));
        for (std::size_t i = 0; i < l_.address.size(); ++i)
            Line(board, l_.address[i], static_cast<int>((address_ >> (i + 1)) & 1));
        Line(board, l_.byteMode, 0);
        const bool reading = Reading();
        const bool active = control_ == kWrite || reading;
        if (reading) {
            for (int p : l_.data) board.SetDriver(p, false);
        } else {
            for (std::size_t i = 0; i < l_.data.size(); ++i) Line(board, l_.data[i], (data_ >> i) & 1);
        }
        Line(board, l_.oe, reading ? 0 : 1);
        Line(board, l_.ce, active && gated != 0 ? 0 : 1);
        Line(board, l_.we, strobe ? 0 : 1);
        if (board.Pin(l_.reset).vpp)
            board.SetDriver(l_.reset, false);
        else
            Line(board, l_.reset, 1);
        board.HoldChanges(false);
    }

    const ByteModeLayout& l_;
    std::uint32_t address_ = 0;
    std::uint8_t data_ = 0xFF;
    int gate_ = 0xFF, control_ = kRest, mode_ = 0;
};

const LatchLogicRegistrar kSop44Reg({25}, [](int) { return std::make_unique<StatusFlashLatchBus>(kSop44); });

}  // namespace
}  // namespace fennick::sim
