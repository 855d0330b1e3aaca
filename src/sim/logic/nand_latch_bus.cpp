// The NAND logic configuration of the parallel-port programmers (models 0, 1
// and 3): it turns the register protocol of the NAND families into command,
// address and data cycles of the chips in the selected sockets.
//
//   register 2  write: 1 command latch (CLE), 2 address latch (ALE), 0 the
//               data phase, 8 the power-up state; read: bit 0 R/B#, high
//               when every selected chip is ready
//   register 4  0 the bus let go (the programmer's reset), 17 idle, 19 read phase (a register-6 read is one RE# cycle),
//               3 one RE# cycle into the data latch
//   register 5  transfer mode 0, 1, 2, 4, 5 or 6; data cycles in only in
//               the write modes 2 and 6
//   register 6  a write is a cycle under the latch (in the data phase a
//               data cycle in); a read under 19 a cycle out, under 3 the
//               latch
//   register 7  0 or 1 (the early small-page parts); configuration 78:
//               the upper data byte (below)
//   socket select (HwFunc.SelSocket: register 3 on models 0 and 1, 14 on
//               model 3), active low: the chip enable of each socket
// Any other value of these registers is an error.
//
// The socket wiring is ours (the programmer's logic image, which sets it on
// real hardware, is not here): the x8 TSOP-48 pinout, CE# 9, RE# 8, WE# 18,
// ALE 17, CLE 16, IO0-IO7 29-32 and 41-44, WP# 19 held high, R/B# 7 read back
// in register 2. On model 3 every socket stays on the supplies; the socket
// select gates the chip enables only, so that the sockets of one gang page
// keep what each was sent while another is addressed.
//
// Configuration 78 is the same logic for 16-bit parts in their TSOP-48
// (our own definition as well): IO0-IO7 on the even pins from 26, IO8-IO15
// on the odd pins beside them. A register-7 write holds the upper byte that
// the next register-6 data cycle drives; in the read phase a register-7 read
// is the data cycle, giving the upper byte and keeping the lower one for the
// register-6 read that follows. Commands and addresses use IO0-IO7 only.
#include <string>

#include "sim/latch_logic.h"
#include "sim/nand_bus_chip.h"

namespace fennick::sim {
namespace {

constexpr int kRegLatch = 2, kRegSelect01 = 3, kRegStrobe = 4, kRegMode = 5, kRegData = 6, kRegSmallParts = 7;
constexpr int kRegSelect3 = 14;
constexpr int kLatchData = 0, kLatchCommand = 1, kLatchAddress = 2, kLatchPowerUp = 8;
constexpr int kStrobeByte = 3, kStrobeIdle = 17, kStrobeRead = 19;
constexpr int kModeWriteSpare = 2, kModeWrite = 6;
constexpr int kGangModel = 3;

const NandWiring kTsop48 = {9, 8, 18, 17, 16, {29, 30, 31, 32, 41, 42, 43, 44}, 1ull << 19};
const NandWiring kTsop48x16 = {
    9, 8, 18, 17, 16, {26, 28, 30, 32, 40, 42, 44, 46}, 1ull << 19, {27, 29, 31, 33, 41, 43, 45, 47}};

bool OneOf(int v, std::initializer_list<int> values) {
    for (int x : values)
        if (v == x) return true;
    return false;
}

class NandLatchBus : public LatchLogic {
public:
    explicit NandLatchBus(bool wide = false) : wide_(wide) {}
    void Loaded(Board& board, int model) override {
        model_ = model;
        if (model_ == kGangModel) board.SelectSockets((1u << board.SocketCount()) - 1);
        selected_ = 0;
    }

    bool Write(Board& board, int reg, int value) override {
        if (reg == SelectReg()) {
            selected_ = ~static_cast<unsigned>(value) & AllSockets(board);
            board.Note(TraceKind::Register, reg, value, "nand socket enable");
            return true;
        }
        switch (reg) {
            case kRegLatch:
                if (!OneOf(value, {kLatchData, kLatchCommand, kLatchAddress, kLatchPowerUp}))
                    return Bad(board, reg, value);
                latch_ = value == kLatchPowerUp ? kLatchData : value;
                return true;
            case kRegStrobe:
                // The programmer's reset clears the register: the bus is let go.
                if (!OneOf(value, {0, kStrobeIdle, kStrobeRead, kStrobeByte})) return Bad(board, reg, value);
                strobe_ = value;
                pendingLow_ = -1;
                if (value == kStrobeByte) latched_ = DataOut(board) & 0xFF;
                return true;
            case kRegMode:
                if (!OneOf(value, {0, 1, 2, 4, 5, 6})) return Bad(board, reg, value);
                mode_ = value;
                return true;
            case kRegSmallParts:
                if (wide_) {
                    high_ = value & 0xFF;
                    return true;
                }
                if (!OneOf(value, {0, 1})) return Bad(board, reg, value);
                return true;
            case kRegData:
                Cycle(board, static_cast<std::uint8_t>(value));
                return true;
            default:
                return false;
        }
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg == kRegLatch) {
            *value = Ready(board) ? 1 : 0;
            return true;
        }
        if (wide_ && reg == kRegSmallParts && strobe_ == kStrobeRead) {
            const int word = DataOut(board);
            pendingLow_ = word & 0xFF;
            *value = word >> 8;
            return true;
        }
        if (reg != kRegData) return false;
        if (strobe_ == kStrobeRead && pendingLow_ >= 0) {
            *value = pendingLow_;
            pendingLow_ = -1;
        } else if (strobe_ == kStrobeRead) {
            *value = DataOut(board) & 0xFF;
        } else if (strobe_ == kStrobeByte) {
            *value = latched_;
        } else {
            board.Error("nand latch: data read outside a read phase");
            *value = 0xFF;
        }
        return true;
    }

private:
    int SelectReg() const { return model_ == kGangModel ? kRegSelect3 : kRegSelect01; }
    static unsigned AllSockets(Board& board) { return (1u << board.SocketCount()) - 1; }
    static bool Bad(Board& board, int reg, int value) {
        board.Error("nand latch: register " + std::to_string(reg) + " value " + std::to_string(value));
        return true;
    }

    // Calls f(chip) for the chip of each selected socket that sits on the wiring.
    template <class F>
    void EachChip(Board& board, F&& f) {
        if (board.SocketFaults().emptySocket) return;
        for (int n = 0; n < board.SocketCount(); ++n) {
            if (!((selected_ >> n) & 1u)) continue;
            auto* chip = board.Sock(n).chip ? board.Sock(n).chip->NandBus() : nullptr;
            if (!chip) continue;
            board.ForSocket(n, [&] {
                if (chip->Reached(board, wide_ ? kTsop48x16 : kTsop48)) f(*chip);
            });
        }
    }

    void Cycle(Board& board, std::uint8_t v) {
        if (strobe_ == 0) {
            if (v != 0) board.Error("nand latch: a cycle with the bus let go");
            return;  // the programmer's reset clearing the register
        }
        if (latch_ == kLatchData && mode_ != kModeWrite && mode_ != kModeWriteSpare) {
            board.Error("nand latch: data cycle in transfer mode " + std::to_string(mode_));
            return;
        }
        EachChip(board, [&](NandBusChip& chip) {
            if (latch_ == kLatchCommand)
                chip.CommandCycle(board, v);
            else if (latch_ == kLatchAddress)
                chip.AddressCycle(board, v);
            else
                chip.DataIn(board, static_cast<std::uint16_t>(wide_ ? (high_ << 8) | v : v));
        });
    }

    // The data lines of several enabled chips: a low output wins. A word on
    // the 16-bit configuration.
    int DataOut(Board& board) {
        const int lines = wide_ ? 0xFFFF : 0xFF;
        int v = lines;
        EachChip(board, [&](NandBusChip& chip) { v &= chip.DataOut(board) & lines; });
        return v;
    }

    // R/B# is wired-and: busy while any enabled chip is busy.
    bool Ready(Board& board) {
        bool ready = true;
        EachChip(board, [&](NandBusChip& chip) {
            if (board.SocketFaults().chipNeverReady || board.NowUs() < chip.BusyUntilUs()) ready = false;
        });
        return ready;
    }

    bool wide_;
    int high_ = 0xFF, pendingLow_ = -1;
    int model_ = 0;
    unsigned selected_ = 0;
    int latch_ = kLatchData, strobe_ = kStrobeIdle, mode_ = 4, latched_ = 0xFF;
};

const LatchLogicRegistrar kNandLatch({77}, [](int) { return std::make_unique<NandLatchBus>(); });
const LatchLogicRegistrar kNandLatch16({78}, [](int) { return std::make_unique<NandLatchBus>(true); });

}  // namespace
}  // namespace fennick::sim
