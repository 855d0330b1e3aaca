// The single-wire debug configurations: the pin-level commands plus the
// programmer's debug bit generator. Register 9 starts one bit slot on every
// pin whose clock output is on; register 6 answers what came back: the line
// level of the last slot (bit 0, the programmer's debug input) on the
// background-debug configuration, a whole received byte on the byte-framed
// one. Register 10 sets the receiver up and register 14 holds the socket
// scheme; neither changes what the chip sees here.
#include <vector>

#include "sim/debug_wire_chip.h"
#include "sim/logic_config.h"

namespace fennick::sim {
namespace {

constexpr int kCmdClockDivider = 8, kCmdBit = 9, kCmdReceive = 10, kCmdScheme = 14;
constexpr int kRegInput = 6;

// Logic 499: background debug (bit codes 40 and 144); logic 520: the
// byte-framed link (bit codes 5 and 94, 7 closes a received byte); logic
// 505: the pulse-width link (50 a 1, 130 a 0, 160 a receive slot), whose
// input answers like the background one.
constexpr int kLogicBackground = 499;
constexpr int kLogicByteFramed = 520;
constexpr int kLogicPulseWidth = 505;

class SingleWireDebugLogic : public LogicConfig {
public:
    explicit SingleWireDebugLogic(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        if (PinCommand(b, command, value)) return true;
        switch (command) {
            case kCmdBit:
                return Bit(b, value);
            case kCmdClockDivider:
            case kCmdReceive:
            case kCmdScheme:
                b.Note(TraceKind::Register, command, value,
                       command == kCmdScheme    ? "socket scheme"
                       : command == kCmdReceive ? "receiver"
                                                : "clock divider");
                return true;
            default:
                return false;
        }
    }

    bool Read(LogicHost& host, int reg, std::uint16_t* word) override {
        if (reg != kRegInput) return LogicConfig::Read(host, reg, word);
        if (number_ == kLogicBackground || number_ == kLogicPulseWidth) {
            *word = static_cast<std::uint16_t>(lastLine_ & 1);
            return true;
        }
        int byte = -1;
        if (DebugWireChip* chip = Chip(host.board)) byte = chip->WireRecvByte(host.board, Routed(host.board));
        // An idle line is pulled high.
        *word = static_cast<std::uint16_t>(byte < 0 ? 0xFF : byte);
        return true;
    }

private:
    bool Bit(Board& b, int value) {
        if (value == 0) return true;  // the generator idles (reset)
        int hostBit = -1;
        if (number_ == kLogicBackground) {
            if (value == 40) hostBit = 1;
            if (value == 144) hostBit = 0;
        } else if (number_ == kLogicPulseWidth) {
            if (value == 50 || value == 160) hostBit = 1;
            if (value == 130) hostBit = 0;
        } else {
            if (value == 5) hostBit = 1;
            if (value == 94) hostBit = 0;
            if (value == 7) return true;  // end of a received byte
        }
        if (hostBit < 0) {
            b.Error("debug bit code " + std::to_string(value));
            return true;
        }
        lastLine_ = hostBit;
        if (DebugWireChip* chip = Chip(b)) lastLine_ = chip->WireSlot(b, Routed(b), hostBit);
        return true;
    }

    static DebugWireChip* Chip(Board& b) {
        if (b.SocketFaults().emptySocket || !b.Sock().chip) return nullptr;
        return dynamic_cast<DebugWireChip*>(b.Sock().chip.get());
    }

    static std::vector<int> Routed(Board& b) {
        std::vector<int> pins;
        for (int p = 1; p <= kPins; ++p)
            if (b.Pin(p).clock && b.SocketFaults().openPin != p) pins.push_back(p);
        return pins;
    }

    int number_;
    int lastLine_ = 1;
};

std::unique_ptr<LogicConfig> Make(int n) { return std::make_unique<SingleWireDebugLogic>(n); }

const LogicRegistrar kGen2(2, {kLogicBackground, kLogicByteFramed, kLogicPulseWidth}, Make);
const LogicRegistrar kGen3(3, {kLogicBackground, kLogicByteFramed, kLogicPulseWidth}, Make);

}  // namespace
}  // namespace fennick::sim
