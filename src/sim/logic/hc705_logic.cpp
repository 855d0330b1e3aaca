// Logic configurations of the 68HC705 loader and bootloader records.
//
// USB models (506 of the second generation for the loader record 137, 706
// of both for the bootloader feed 134): the pin-level set (levels, drivers,
// clock outputs, pin waits) with registers of its own: 9, the bootloader's
// counter clock, and 10 (noted), and on 506 register 11, a byte port that
// drives the byte on socket pins 27 (bit 0) to 20 and gives one high pulse
// on pin 46, the loader's shift clock.
//
// Parallel-port models: no chip model stands behind these registers, so the
// sets keep what is written for a record's steps to be followed, and answer
// the status a working part would give while a chip is in the socket:
//   705 the register handshake: register 1 bit 0 is the routine's ready line;
//   706 the bootloader feeds: register 3 bit 0 (busy) reads clear, register 1
//       bit 0 (the port bootloader's verify status) reads set;
//   707 the RAM download: a 16 KB RAM behind an address counter (register 4:
//       2 resets the counter, 4 enables a write of register 3; register 7
//       advances), and a chip that reads it through once after register 0 = 3,
//       its address in registers 0 and 1, then sets register 4 bit 0 (done).
#include <array>
#include <string>
#include <vector>

#include "sim/latch_logic.h"
#include "sim/logic_config.h"
#include "sim/pin_wait.h"
#include "sim/queued_pin_wait.h"

namespace fennick::sim {
namespace {

constexpr int kCmdWaitPin = 7, kCmdClockDivider = 8, kCmdCounterClock = 9, kCmdSetup10 = 10, kCmdBytePort = 11,
              kCmdPulse12 = 12;
constexpr int kBytePortFirst = 27, kShiftClock = 46;

class Hc705PinLogic : public LogicConfig, public PinWaitLogic {
public:
    explicit Hc705PinLogic(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        if (PinCommand(b, command, value)) return true;
        switch (command) {
            case kCmdWaitPin:
                wait_.Command(host, command, value);
                return true;
            case 3:
            case 4:
            case 5:
            case 6:
            case 13:
            case 14:
            case 15:
                // Sent by models 5 to 7 beside the pin commands; the pins
                // follow from those.
                if (host.model < 5 || host.model > 7) return false;
                b.Note(TraceKind::Register, command, value);
                return true;
            case kCmdClockDivider:
            case kCmdCounterClock:
            case kCmdSetup10:
            case kCmdPulse12:
                b.Note(TraceKind::Register, command, value);
                return true;
            case kCmdBytePort:
                if (number_ != 506) return false;
                b.Note(TraceKind::Register, command, value, "byte port");
                for (int bit = 0; bit < 8; ++bit) {
                    b.SetDriver(kBytePortFirst - bit, true);
                    b.SetLevel(kBytePortFirst - bit, (value >> bit) & 1);
                }
                b.SetDriver(kShiftClock, true);
                b.SetLevel(kShiftClock, 1);
                b.SetLevel(kShiftClock, 0);
                return true;
            default:
                return false;
        }
    }

    void Waited(LogicHost& host, std::uint64_t) override { wait_.Waited(host); }
    State PinWaitState() const override { return wait_.State(); }

private:
    int number_;
    QueuedPinWait wait_;
};

std::unique_ptr<LogicConfig> MakePins(int n) { return std::make_unique<Hc705PinLogic>(n); }
const LogicRegistrar kGen2(2, {506, 706}, MakePins);
const LogicRegistrar kGen3(3, {706}, MakePins);

class Hc705Registers : public LatchLogic {
public:
    explicit Hc705Registers(int number) : number_(number), ram_(number == 707 ? 0x4000 : 0, 0) {}

    bool Write(Board& board, int reg, int value) override {
        if (reg > 7) return false;
        if (value < 0 || value > 0xFF)
            board.Error("handshake register " + std::to_string(reg) + " value " + std::to_string(value));
        regs_[static_cast<std::size_t>(reg)] = value & 0xFF;
        board.Note(TraceKind::Register, reg, value, "handshake register");
        if (number_ == 707) Ram(reg, value & 0xFF);
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        const bool chip = !board.SocketFaults().emptySocket && board.AnySupplyOn();
        switch (number_) {
            case 705:
                if (reg == 1) return *value = chip ? 0x01 : 0x00, true;
                if (reg == 0) return *value = chip ? 0x00 : 0xFF, true;
                return false;
            case 706:
                if (reg == 3) return *value = chip ? 0x00 : 0x01, true;
                if (reg == 1) return *value = chip ? 0x01 : 0x00, true;
                if (reg == 0 || reg == 2) return *value = chip ? 0x00 : 0xFF, true;
                return false;
            case 707:
                if (reg == 3) return *value = ram_[counter_ & 0x3FFF], true;
                if (reg == 0 || reg == 1) {
                    // The chip steps through the image while it is read.
                    if (running_ && chip && reg == 0 && chipAt_ < 0x3FFF) chipAt_ = std::min(chipAt_ + 0x400, 0x3FFF);
                    const int a = running_ && chip ? chipAt_ : 0;
                    return *value = reg == 0 ? (a & 0xFF) : (a >> 8), true;
                }
                if (reg == 4) return *value = running_ && chip && chipAt_ == 0x3FFF ? 0x01 : 0x00, true;
                return false;
            default: return false;
        }
    }

private:
    void Ram(int reg, int value) {
        if (reg == 4) {
            if (value & 2) counter_ = 0;
            writeEnable_ = (value & 4) != 0;
        } else if (reg == 3 && writeEnable_) {
            ram_[counter_ & 0x3FFF] = static_cast<std::uint8_t>(value);
        } else if (reg == 7) {
            ++counter_;
        } else if (reg == 0) {
            running_ = value == 3;
            if (!running_) chipAt_ = 0;
        }
    }

    int number_;
    std::array<int, 8> regs_{};
    std::vector<std::uint8_t> ram_;
    int counter_ = 0, chipAt_ = 0;
    bool writeEnable_ = false, running_ = false;
};

const LatchLogicRegistrar kRegistrar({705, 706, 707},
                                     [](int number) { return std::make_unique<Hc705Registers>(number); });

}  // namespace
}  // namespace fennick::sim
