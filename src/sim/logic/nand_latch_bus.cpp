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
//   register 7  0 or 1 (the early small-page parts)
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

bool OneOf(int v, std::initializer_list<int> values) {
    for (int x : values)
        if (v == x) return true;
    return false;
}

class NandLatchBus : public LatchLogic {
public:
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
                if (value == kStrobeByte) latched_ = DataOut(board);
                return true;
            case kRegMode:
                if (!OneOf(value, {0, 1, 2, 4, 5, 6})) return Bad(board, reg, value);
                mode_ = value;
                return true;
            case kRegSmallParts:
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
        if (reg != kRegData) return false;
        if (strobe_ == kStrobeRead) {
            *value = DataOut(board);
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
            auto* chip = dynamic_cast<NandBusChip*>(board.Sock(n).chip.get());
            if (!chip) continue;
            board.ForSocket(n, [&] {
                if (chip->Reached(board, kTsop48)) f(*chip);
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
                chip.DataIn(board, v);
        });
    }

    // The data lines of several enabled chips: a low output wins.
    int DataOut(Board& board) {
        int v = 0xFF;
        EachChip(board, [&](NandBusChip& chip) { v &= chip.DataOut(board) & 0xFF; });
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

    int model_ = 0;
    unsigned selected_ = 0;
    int latch_ = kLatchData, strobe_ = kStrobeIdle, mode_ = 4, latched_ = 0xFF;
};

const LatchLogicRegistrar kNandLatch({77}, [](int) { return std::make_unique<NandLatchBus>(); });

}  // namespace
}  // namespace fennick::sim
