// The byte-wide EPROM configuration of the parallel-port programmers: a latch
// bus in the low registers. Registers 0 to 2 hold the address (a 16-bit
// counter in 0 and 1 that steps after each data read in the bus modes 9 and
// 1), register 6 the data byte (written: driven while OE# is high; read: the
// data lines), register 3 the socket gate (bit 0 low holds CE# low; set, it
// raises the CE/PGM line of the 24-pin parts), register 4 the control lines
// (bit 1 low: CE# low, bit 3 low: PGM# low, bit 4 low: OE# low and the data
// lines released) and register 5 the bus mode. The lines lead to the 28-pin
// position of the socket (scheme 3 of the byte-wide schemes).
#include "sim/latch_logic.h"
#include "sim/logic/eprom_bus.h"

namespace fennick::sim {
namespace {

constexpr int kAddr0 = 0, kAddr1 = 1, kAddr2 = 2, kGate = 3, kControl = 4, kMode = 5, kData = 6, kDataHigh = 7,
              kFlag = 8, kLastBusReg = 11;
constexpr int kCeBit = 0x02, kPgmBit = 0x08, kOeBit = 0x10;
constexpr int kModeSetup = 8, kModeAutoRead = 9, kModeStrobed = 1;

class EpromLatchBus : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        Bus(board);
        switch (reg) {
            case kAddr0:
                address_ = (address_ & ~0xFFu) | static_cast<std::uint32_t>(value);
                break;
            case kAddr1:
                address_ = (address_ & ~0xFF00u) | (static_cast<std::uint32_t>(value) << 8);
                board.Note(TraceKind::Register, reg, value, "address bits 8-15");
                break;
            case kAddr2:
                address_ = (address_ & 0xFFFFu) | (static_cast<std::uint32_t>(value & 0x0F) << 16);
                break;
            case kGate:
                gate_ = value;
                Lines(board);
                return true;
            case kControl:
                control_ = value;
                Lines(board);
                return true;
            case kMode:
                if (value != kModeSetup && value != kModeAutoRead && value != kModeStrobed && value != 0)
                    board.Error("latch-bus mode " + std::to_string(value));
                mode_ = value;
                return true;
            case kData:
                data_ = static_cast<std::uint8_t>(value);
                Lines(board);
                return true;
            case kDataHigh:
            case kFlag:
                board.Note(TraceKind::Register, reg, value, "latch bus");
                return true;
            default:
                // The programmer's reset clears the rest of the bus registers.
                if (reg <= kLastBusReg) {
                    if (value != 0) board.Error("latch-bus register " + std::to_string(reg));
                    return true;
                }
                return false;
        }
        bus_->Address(address_);
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg != kData) return false;
        Bus(board);
        *value = bus_->SampleData();
        if (mode_ == kModeAutoRead || mode_ == kModeStrobed) {
            address_ = (address_ & ~0xFFFFu) | ((address_ + 1) & 0xFFFFu);
            bus_->Address(address_);
        }
        return true;
    }

private:
    void Bus(Board& board) {
        if (bus_) return;
        bus_ = std::make_unique<EpromBusDriver>(board);
        bus_->SetScheme(EpromSchemeOf(3));
    }
    void Lines(Board& board) {
        const bool oeLow = !(control_ & kOeBit);
        if (oeLow)
            bus_->ReleaseData();
        else
            bus_->Data(data_);
        bus_->Oe(oeLow ? 0 : 1);
        bus_->Pgm((control_ & kPgmBit) ? 1 : 0);
        const bool ceLow = !(control_ & kCeBit);
        if (board.SocketCount() > 1) {
            // A gang board gates each socket by its own bit: while some are
            // selected, a socket whose bit is set keeps its outputs off the
            // data lines; with none selected (or CE# low by the control
            // register) every chip answers for itself.
            const unsigned all = (1u << board.SocketCount()) - 1;
            const unsigned gated = ~static_cast<unsigned>(gate_) & all;
            board.SetOutputSockets(ceLow || gated == 0 ? all : gated);
            bus_->Ce((gated != 0 || ceLow) ? 0 : 1);
            return;
        }
        bus_->Ce(((gate_ & 1) == 0 || ceLow) ? 0 : 1);
    }

    std::unique_ptr<EpromBusDriver> bus_;
    std::uint32_t address_ = 0;
    std::uint8_t data_ = 0xFF;
    int gate_ = 0xFF, control_ = 0x1F, mode_ = kModeSetup;
};

const LatchLogicRegistrar kRegistrar({2}, [](int) { return std::make_unique<EpromLatchBus>(); });

}  // namespace
}  // namespace fennick::sim
