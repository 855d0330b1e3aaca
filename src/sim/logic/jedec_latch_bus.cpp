#include "sim/logic/jedec_latch_bus.h"

#include <algorithm>
#include <string>

#include "sim/latch_logic.h"

namespace fennick::sim {

namespace {

constexpr int kAddr0 = 0, kAddr1 = 1, kAddr2 = 2, kGate = 3, kControl = 4, kReadMode = 5, kData = 6, kDataHigh = 7,
              kCycleMode = 8, kOptions = 9, kLastBusReg = 11;
constexpr int kReadSingle = 0, kReadIncrement = 1;
constexpr int kCycleModePlain = 4, kCycleModeCommand = 8;

// Before the first control value: every line let go.
constexpr JedecControl kReleased{
    0, LatchLine::Float, LatchLine::Float, LatchLine::Float, LatchLine::Float, false, false, false};

class JedecLatchBus : public LatchLogic {
public:
    explicit JedecLatchBus(const JedecCodeSet& set) : set_(set) {}

    bool Write(Board& board, int reg, int value) override {
        switch (reg) {
            case kAddr0:
            case kAddr1:
            case kAddr2: {
                const int shift = 8 * reg;
                address_ = (address_ & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value & 0xFF) << shift);
                byteBit_ = false;
                Lines(board, Cycle::None);
                return true;
            }
            case kGate: {
                if (TwoDies()) {
                    dieSelect_ = static_cast<unsigned>(value);
                    board.SetOutputSockets(~0u);
                    board.Note(TraceKind::Register, reg, value, "die select");
                    Lines(board, Cycle::None);
                    return true;
                }
                const unsigned all = (1u << std::max(1, board.SocketCount())) - 1;
                board.SetOutputSockets(~static_cast<unsigned>(value) & all);
                board.Note(TraceKind::Register, reg, value, "socket gate");
                return true;
            }
            case kControl: {
                const auto it = std::find_if(set_.controls.begin(), set_.controls.end(),
                                             [&](const JedecControl& c) { return c.value == value; });
                if (it == set_.controls.end()) {
                    // The programmer's reset clears the register.
                    if (value != 0) board.Error(std::string(set_.name) + ": control value " + std::to_string(value));
                    control_ = &kReleased;
                } else {
                    control_ = &*it;
                }
                highWritten_ = false;
                Lines(board, Cycle::None);
                return true;
            }
            case kReadMode:
                if (value != kReadSingle && value != CountingMode() && (set_.plainMode == 0 || value != set_.plainMode) &&
                    (set_.streamMode == 0 || value != set_.streamMode) &&
                    std::find(set_.plainModes.begin(), set_.plainModes.end(), value) == set_.plainModes.end())
                    board.Error(std::string(set_.name) + ": read mode " + std::to_string(value));
                readMode_ = value;
                return true;
            case kData:
                data_ = static_cast<std::uint16_t>((data_ & 0xFF00) | (value & 0xFF));
                if (set_.strobeHigh) return true;
                if (control_->strobe) WriteCycle(board);
                highWritten_ = false;
                if (set_.streamMode != 0 && readMode_ == set_.streamMode) Advance(board);
                return true;
            case kDataHigh:
                data_ = static_cast<std::uint16_t>((data_ & 0x00FF) | ((value & 0xFF) << 8));
                highWritten_ = true;
                if (set_.strobeHigh && control_->strobe) WriteCycle(board);
                return true;
            case kCycleMode:
                if (value != kCycleModePlain && value != kCycleModeCommand && value != 0 &&
                    std::find(set_.cycleModes.begin(), set_.cycleModes.end(), value) == set_.cycleModes.end())
                    board.Error(std::string(set_.name) + ": cycle mode " + std::to_string(value));
                cycleMode_ = value;
                highWritten_ = dataNext_ = false;  // a frame starts with a command byte
                board.Note(TraceKind::Register, reg, value, "cycle mode");
                return true;
            case kOptions:
                if (value != 0 && std::find(set_.options.begin(), set_.options.end(), value) == set_.options.end())
                    board.Error(std::string(set_.name) + ": option " + std::to_string(value));
                board.Note(TraceKind::Register, reg, value, "family options");
                return true;
            default:
                if (reg <= kLastBusReg) {
                    if (value != 0) board.Error(std::string(set_.name) + ": register " + std::to_string(reg));
                    return true;
                }
                return false;
        }
    }

    bool Read(Board& board, int reg, int* value) override {
        if (set_.highFirst && (reg == kData || reg == kDataHigh)) {
            if (reg == kDataHigh) {
                if (!ReadCycle(board)) return *value = 0xFF, true;
                *value = latched_ >> 8;
            } else {
                *value = latched_ & 0xFF;
                Step(board);
            }
            return true;
        }
        if (reg == kDataHigh) {
            *value = latched_ >> 8;
            if (P().width > 8) Step(board);
            return true;
        }
        if (reg != kData) return false;
        if (!ReadCycle(board)) return *value = 0xFF, true;
        *value = latched_ & 0xFF;
        if (P().width <= 8) Step(board);
        return true;
    }

private:
    // One read cycle into the latch; false (an error) when the control value
    // does not sample.
    bool ReadCycle(Board& board) {
        if (!control_->sample) {
            board.Error(std::string(set_.name) + ": data read under control value " +
                        std::to_string(control_->value));
            return false;
        }
        Lines(board, Cycle::Read);
        std::uint16_t v = 0;
        for (int i = 0; i < P().width; ++i) {
            const int pin = P().data[static_cast<std::size_t>(i)];
            if (pin && board.ReadLevel(pin)) v = static_cast<std::uint16_t>(v | (1u << i));
        }
        latched_ = v;
        Lines(board, Cycle::None);
        return true;
    }

    // Write: the strobe low with the data driven; Hold: the strobe back up,
    // the data still driven (the chip takes it at that edge).
    enum class Cycle { None, Read, Write, Hold };

    const JedecLatchPins& P() const { return *set_.pins; }
    bool TwoDies() const { return set_.dieCe[0] != 0; }

    // The counter steps its low 16 bits after a read cycle in the increment mode.
    int CountingMode() const { return set_.countingMode ? set_.countingMode : kReadIncrement; }

    void Step(Board& board) {
        if (readMode_ == CountingMode()) Advance(board);
    }
    // The next cell: the byte select first where the set has one.
    void Advance(Board& board) {
        if (P().byteSelect) byteBit_ = !byteBit_;
        if (!byteBit_) address_ = (address_ & ~0xFFFFu) | ((address_ + 1) & 0xFFFFu);
        Lines(board, Cycle::None);
    }

    void WriteCycle(Board& board) {
        std::uint32_t at = address_;
        const bool data = highWritten_ || dataNext_;
        dataNext_ = false;
        if (cycleMode_ == kCycleModeCommand && !data) {
            const std::uint32_t command = (data_ & 0xFF) == 0x55 ? set_.unlock2 : set_.unlock1;
            at = (address_ & ~0xFFFFu) | (command & 0xFFFFu);
            dataNext_ = P().width <= 8 && (data_ & 0xFF) == 0xA0;
        }
        const std::uint32_t held = address_;
        address_ = at;
        Lines(board, Cycle::Write);
        Lines(board, Cycle::Hold);
        Lines(board, Cycle::None);
        address_ = held;
    }

    static void Drive(Board& board, int pin, LatchLine level) {
        if (!pin) return;
        if (level == LatchLine::Float) {
            board.SetDriver(pin, false);
            return;
        }
        board.SetLevel(pin, level == LatchLine::High ? 1 : 0);
        board.SetDriver(pin, true);
    }

    void Lines(Board& board, Cycle cycle) {
        const JedecControl& c = *control_;
        board.HoldChanges(true);
        const LatchLine bus = c.bus ? LatchLine::Low : LatchLine::Float;
        for (int i = 0; i < 24; ++i) {
            const LatchLine l = bus == LatchLine::Float ? bus
                                : ((address_ >> i) & 1) ? LatchLine::High
                                                        : LatchLine::Low;
            Drive(board, P().addr[static_cast<std::size_t>(i)], l);
        }
        const bool writing = cycle == Cycle::Write;
        const bool driving = writing || cycle == Cycle::Hold;
        for (int i = 0; i < P().width; ++i) {
            const LatchLine l = !driving ? LatchLine::Float : ((data_ >> i) & 1) ? LatchLine::High : LatchLine::Low;
            Drive(board, P().data[static_cast<std::size_t>(i)], l);
        }
        Drive(board, P().byteHigh, c.bus ? LatchLine::High : LatchLine::Float);
        Drive(board, P().byteLow, c.bus ? LatchLine::Low : LatchLine::Float);
        Drive(board, P().byteSelect, bus == LatchLine::Float ? bus : byteBit_ ? LatchLine::High : LatchLine::Low);
        const LatchLine ce = writing || cycle == Cycle::Read ? LatchLine::Low : c.ce;
        if (TwoDies()) {
            // A die left unselected keeps CE# high; the lines of both let go
            // together with the bus.
            for (std::size_t die = 0; die < set_.dieCe.size(); ++die)
                Drive(board, set_.dieCe[die], ce != LatchLine::Float && ((dieSelect_ >> die) & 1u) ? LatchLine::High : ce);
        } else {
            Drive(board, P().ce, ce);
        }
        Drive(board, P().oe, cycle == Cycle::Read ? LatchLine::Low : c.oe);
        Drive(board, P().we, writing ? LatchLine::Low : c.we);
        Drive(board, P().reset, c.reset);
        board.HoldChanges(false);
    }

    const JedecCodeSet& set_;
    const JedecControl* control_ = &kReleased;
    std::uint32_t address_ = 0;
    std::uint16_t data_ = 0xFFFF, latched_ = 0xFFFF;
    bool highWritten_ = false;
    bool dataNext_ = false;  // a byte-wide set's program command came last
    bool byteBit_ = false;   // the byte-select line of a byte-serial set
    int readMode_ = kReadSingle, cycleMode_ = kCycleModePlain;
    unsigned dieSelect_ = ~0u;  // a two-die set: neither die until register 3 says
};

}  // namespace

void RegisterJedecCodeSet(std::vector<int> numbers, const JedecCodeSet& set) {
    RegisterLatchLogic(std::move(numbers), [&set](int) { return std::make_unique<JedecLatchBus>(set); });
}

}  // namespace fennick::sim
