// The paged-EPROM configuration of the parallel-port programmers' memory bus
// (configuration 286), led to a 28-pin EPROM at the bottom of the socket.
// The meaning of the control codes is this simulator's own definition:
// - registers 0-2 hold the address; 0 and 1 are a 16-bit counter that steps
//   after each data read in read mode 9 (mode 8 and 0 read without it);
// - register 3 is the socket gate: bit n low selects socket n. The control
//   lines act only while some socket is selected (writes reach every socket
//   at once); a read cycle hears the selected sockets, all of them when none is;
// - register 4 is the control code, active-low bits: bit 1 CE#, bit 3 the
//   programming strobe (PGM# where the wiring has it, else CE#), bit 4 OE#
//   with the data lines let go; with OE# high register 6 drives the data
//   lines. The codes are 31 idle, 15 read, 21 program, 17 program strobe
//   alone, 29 chip enable, 19 the erase strobe; any other value is an error;
// - a write of registers 0-3 under a code that holds the programming strobe
//   raises it first (a newly selected socket waits for its data), and a
//   write of register 6 then lowers it again once the data are on the lines
//   (one pulse a byte);
// - a read of register 6 is one read cycle: CE# and OE# low, the data
//   sampled, the lines back as the code says;
// - register 7 is the wiring: 3 the paged parts (A0-A13, PGM# and the page
//   strobe on package pin 27), 1 the 64 KB parts with OE#/VPP shared
//   (A0-A15, no PGM#).
// High voltage on VPP, OE# and A9 comes from the programmer's supply
// switches, which outrank the logic's drivers.
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "sim/latch_logic.h"
#include "sim/logic/eprom_bus.h"

namespace fennick::sim {
namespace {

constexpr int kAddr0 = 0, kAddr1 = 1, kAddr2 = 2, kGate = 3, kControl = 4, kMode = 5, kData = 6, kWiring = 7,
              kLastBusReg = 10;
constexpr int kCeBit = 0x02, kStrobeBit = 0x08, kOeBit = 0x10;
constexpr std::array<int, 6> kCodes{31, 15, 21, 17, 29, 19};
constexpr int kModeRead = 9, kModeSetup = 8;
// Register 7 values and the byte-wide socket schemes they lead to.
constexpr int kWiringPaged = 3, kWiringShared = 1;
constexpr int kSchemePaged = 2, kSchemeShared = 4;

class EpromRegisterBus : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        Bus(board);
        switch (reg) {
            case kAddr0:
            case kAddr1:
            case kAddr2: {
                if (Strobing()) {
                    strobeUp_ = true;
                    Lines(board);
                }
                const int shift = 8 * reg;
                address_ = (address_ & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value & 0xFF) << shift);
                bus_->Address(address_);
                return true;
            }
            case kGate:
                // A socket selected under a programming code waits for its
                // data: the strobe starts with the next data write.
                if (Strobing()) strobeUp_ = true;
                gate_ = value & 0xFF;
                Lines(board);
                return true;
            case kControl:
                if (std::find(kCodes.begin(), kCodes.end(), value) == kCodes.end()) {
                    // The programmer's reset clears the register.
                    if (value != 0) board.Error("paged-EPROM bus: control code " + std::to_string(value));
                    value = 31;
                }
                control_ = value;
                strobeUp_ = false;
                Lines(board);
                return true;
            case kMode:
                if (value != 0 && value != kModeSetup && value != kModeRead)
                    board.Error("paged-EPROM bus: read mode " + std::to_string(value));
                mode_ = value;
                return true;
            case kData:
                data_ = static_cast<std::uint8_t>(value);
                Lines(board);  // the data first, the strobe still up
                strobeUp_ = false;
                Lines(board);
                return true;
            case kWiring:
                if (value == kWiringPaged || value == kWiringShared) {
                    wiring_ = EpromSchemeOf(value == kWiringPaged ? kSchemePaged : kSchemeShared);
                    bus_->SetScheme(wiring_);
                    bus_->Address(address_);
                    Lines(board);
                } else if (value != 0) {
                    board.Error("paged-EPROM bus: wiring " + std::to_string(value));
                }
                board.Note(TraceKind::Register, reg, value, "socket wiring");
                return true;
            default:
                if (reg <= kLastBusReg) {
                    if (value != 0) board.Error("paged-EPROM bus: register " + std::to_string(reg));
                    return true;
                }
                return false;
        }
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg != kData) return false;
        Bus(board);
        const unsigned selected = Selected(board);
        board.SetOutputSockets(selected ? selected : All(board));
        bus_->ReleaseData();
        bus_->Oe(0);
        bus_->Ce(0);
        *value = bus_->SampleData();
        board.SetOutputSockets(All(board));
        Lines(board);
        if (mode_ == kModeRead) {
            address_ = (address_ & ~0xFFFFu) | ((address_ + 1) & 0xFFFFu);
            bus_->Address(address_);
        }
        return true;
    }

private:
    void Bus(Board& board) {
        if (bus_) return;
        bus_ = std::make_unique<EpromBusDriver>(board);
        bus_->SetScheme(wiring_);
    }
    static unsigned All(Board& board) { return (1u << std::max(1, board.SocketCount())) - 1; }
    unsigned Selected(Board& board) const { return ~static_cast<unsigned>(gate_) & All(board); }
    bool Strobing() const { return !(control_ & kStrobeBit); }

    // OE# and the data first, then the strobe, then CE#: a page strobe that
    // rises with CE# still low loads the page register.
    void Lines(Board& board) {
        const bool oeLow = !(control_ & kOeBit);
        if (oeLow)
            bus_->ReleaseData();
        else
            bus_->Data(data_);
        bus_->Oe(oeLow ? 0 : 1);
        const bool acting = Selected(board) != 0;
        const bool strobe = acting && Strobing() && !strobeUp_;
        const bool ce = acting && !(control_ & kCeBit);
        if (wiring_->pgm) {
            bus_->Pgm(strobe ? 0 : 1);
            bus_->Ce(ce ? 0 : 1);
        } else {
            // CE# is the programming strobe: it rises with the strobe.
            bus_->Ce(strobe || (ce && !(Strobing() && strobeUp_)) ? 0 : 1);
        }
    }

    std::unique_ptr<EpromBusDriver> bus_;
    const EpromScheme* wiring_ = EpromSchemeOf(kSchemePaged);
    std::uint32_t address_ = 0;
    std::uint8_t data_ = 0xFF;
    int gate_ = 0xFF, control_ = 31, mode_ = kModeSetup;
    bool strobeUp_ = false;
};

const LatchLogicRegistrar kRegistrar({286}, [](int) { return std::make_unique<EpromRegisterBus>(); });

}  // namespace
}  // namespace fennick::sim
