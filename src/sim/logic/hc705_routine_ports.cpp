// Parallel-port logic configurations 709, 710, 711 and 712, our own
// definitions (stand-ins) for the 68HC705 resident routines with a
// mask-option byte (709), with two option bytes and a nibble answer port
// (710 for the DIP20 parts, 711 for the DIP28 parts) and for the C8A's
// routine with its address and data ports (712, DIP40): the programmer's
// side of the part's boot ROM and of the routine's ports, on the socket
// pins that the parts of chips/hc_loader_target.cpp take.
//
// 709 (PLCC44 on its adapter: RESET 16, serial input 29, strobe 26,
// status 30, byte port 6 (bit 0) to 13):
//   register 0 written: the byte, driven on the port. Read: the port's
//     levels.
//   register 1 written: 0 lets go of every line; any other value drives
//     RESET with its bit 0 and the serial input high, and lets go of the
//     port. Read: bit 0 the status line.
//   register 2: the boot ROM's rate setting, kept.
//   register 3: bit 0 the strobe.
//   register 5 written, while RESET is released: one asynchronous frame on
//     the serial input (start bit, eight data bits least significant first,
//     stop bit, 105 us a bit on the virtual clock).
// 710 and 711 (RESET 29, answer nibble 27 (bit 0), 26, 25, 24, the last
// also the serial input, strobe 23, status 22; command port 34 (bit 0),
// 15..21 in DIP20, 38 (bit 0), 11..15, 20, 21 in DIP28):
//   register 0 written: 224 holds RESET low and lets go of every line; 230
//     holds RESET low with the serial input high and the strobe low; 231
//     releases RESET and drives the serial input; 243 releases RESET, lets
//     go of the serial input and drives register 3 on the command port.
//     Read: the nibble's levels in bits 0..3.
//   register 1 written, in state 231: one frame on the serial input (105 us
//     a bit for 710, 210 us for 711). Read: bit 0 the status line.
//   register 2: bit 0 the strobe.
//   register 3: the byte for the command port.
// 712 (DIP40 seated at the bottom of the socket: RESET 5, serial input 33,
// strobe 40, request port 15 (bit 0) to 8 and 32 to 26, answer port 16
// (bit 0) to 23, mode lines 35 (bit 0) to 38):
//   register 0 written: 252 holds RESET low with the serial input high; 253
//     releases RESET; 5 lets go of every line. Read: the answer port.
//   register 1 written, while RESET is released: one asynchronous frame on
//     the serial input (112 us a bit, the boot ROM's rate).
//   register 2: bits 0..7 of the request port; register 6: its bits 8..14.
//   register 3: bit 0 the strobe.
//   register 5: the four mode lines.
// Values past a byte are errors; other registers are the programmer's own.
#include <array>
#include <span>
#include <string>

#include "sim/board.h"
#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

void Frame(Board& b, int pin, std::uint8_t byte, std::uint64_t bitUs) {
    const auto bit = [&](int level) {
        b.SetLevel(pin, level);
        b.Clock().Advance(bitUs);
        b.TimePassed();
    };
    bit(0);
    for (int i = 0; i < 8; ++i) bit((byte >> i) & 1);
    bit(1);
}

void DrivePins(Board& b, std::span<const int> pins, bool drive, int value) {
    for (std::size_t i = 0; i < pins.size(); ++i) {
        b.SetDriver(pins[i], drive);
        if (drive) b.SetLevel(pins[i], (value >> i) & 1);
    }
}

int ReadPins(Board& b, std::span<const int> pins) {
    int v = 0;
    for (std::size_t i = 0; i < pins.size(); ++i) v |= b.ReadLevel(pins[i]) << i;
    return v;
}

void CheckByte(Board& b, int reg, int value) {
    if (value < 0 || value > 0xFF) b.Error("routine port register " + std::to_string(reg) + " value " + std::to_string(value));
    b.Note(TraceKind::Register, reg, value, "routine port");
}

// ---- 709 ----

class MaskOptionPort : public LatchLogic {
public:
    bool Write(Board& b, int reg, int value) override {
        CheckByte(b, reg, value);
        switch (reg) {
            case 0:
                DrivePins(b, kPort, true, value);
                return true;
            case 1:
                control_ = value;
                b.SetDriver(kReset, value != 0);
                b.SetLevel(kReset, value & 1);
                b.SetDriver(kRxd, value != 0);
                b.SetLevel(kRxd, 1);
                b.SetDriver(kStatus, false);  // the routine's output
                if (value == 0) b.SetDriver(kStrobe, false);
                DrivePins(b, kPort, false, 0);
                return true;
            case 2:
                return true;
            case 3:
                b.SetDriver(kStrobe, true);
                b.SetLevel(kStrobe, value & 1);
                return true;
            case 5:
                if (control_ & 1) Frame(b, kRxd, static_cast<std::uint8_t>(value), kBitUs);
                return true;
            default:
                return false;  // the programmer's own registers
        }
    }

    bool Read(Board& b, int reg, int* value) override {
        if (reg == 0) return *value = ReadPins(b, kPort), true;
        if (reg == 1) return *value = b.ReadLevel(kStatus), true;
        return false;
    }

private:
    static constexpr int kReset = 16, kRxd = 29, kStrobe = 26, kStatus = 30;
    static constexpr std::array<int, 8> kPort{6, 7, 8, 9, 10, 11, 12, 13};
    static constexpr std::uint64_t kBitUs = 105;
    int control_ = 0;
};

// ---- 710, 711 ----

struct NibbleLines {
    std::array<int, 8> command;
    std::uint64_t bitUs;
};
constexpr NibbleLines kDip20{{34, 15, 16, 17, 18, 19, 20, 21}, 105};
constexpr NibbleLines kDip28{{38, 11, 12, 13, 14, 15, 20, 21}, 210};

class NibblePort : public LatchLogic {
public:
    explicit NibblePort(const NibbleLines& lines) : lines_(lines) {}

    bool Write(Board& b, int reg, int value) override {
        CheckByte(b, reg, value);
        switch (reg) {
            case 0:
                if (value != kOff && value != kHold && value != kUpload && value != kRun)
                    b.Error("routine port control " + std::to_string(value));
                control_ = value;
                Lines(b);
                return true;
            case 1:
                if (control_ == kUpload) Frame(b, kRxd, static_cast<std::uint8_t>(value), lines_.bitUs);
                return true;
            case 2:
                b.SetDriver(kStrobe, true);
                b.SetLevel(kStrobe, value & 1);
                return true;
            case 3:
                command_ = value & 0xFF;
                Lines(b);
                return true;
            default:
                return false;  // the programmer's own registers
        }
    }

    bool Read(Board& b, int reg, int* value) override {
        if (reg == 0) return *value = ReadPins(b, kNibble), true;
        if (reg == 1) return *value = b.ReadLevel(kStatus), true;
        return false;
    }

private:
    static constexpr int kReset = 29, kRxd = 24, kStrobe = 23, kStatus = 22;
    static constexpr std::array<int, 4> kNibble{27, 26, 25, 24};
    static constexpr int kOff = 224, kHold = 230, kUpload = 231, kRun = 243;

    void Lines(Board& b) {
        const bool on = control_ != kOff;
        b.SetDriver(kReset, on);
        b.SetLevel(kReset, control_ == kUpload || control_ == kRun ? 1 : 0);
        b.SetDriver(kStatus, false);  // the routine's output
        if (control_ == kHold) {
            b.SetDriver(kStrobe, true);
            b.SetLevel(kStrobe, 0);
        }
        if (!on) b.SetDriver(kStrobe, false);
        // The serial input is the nibble's bit 3: driven only for the upload.
        DrivePins(b, kNibble, false, 0);
        if (control_ == kHold || control_ == kUpload) {
            b.SetDriver(kRxd, true);
            b.SetLevel(kRxd, 1);
        }
        DrivePins(b, lines_.command, control_ == kRun, command_);
    }

    NibbleLines lines_;
    int control_ = kOff, command_ = 0;
};

// ---- 712 ----

class ReadyBytePort : public LatchLogic {
public:
    bool Write(Board& b, int reg, int value) override {
        CheckByte(b, reg, value);
        switch (reg) {
            case 0:
                if (value != kHold && value != kRun && value != kOff)
                    b.Error("routine port control " + std::to_string(value));
                Control(b, value);
                return true;
            case 1:
                if (control_ == kRun) Frame(b, kRxd, static_cast<std::uint8_t>(value), kBitUs);
                return true;
            case 2:
                DrivePins(b, std::span(kRequest).first(8), true, value);
                return true;
            case 3:
                b.SetDriver(kStrobe, true);
                b.SetLevel(kStrobe, value & 1);
                return true;
            case 5:
                DrivePins(b, kMode, true, value);
                return true;
            case 6:
                DrivePins(b, std::span(kRequest).subspan(8), true, value);
                return true;
            default:
                return false;  // the programmer's own registers
        }
    }

    bool Read(Board& b, int reg, int* value) override {
        if (reg == 0) return *value = ReadPins(b, kAnswer), true;
        return false;
    }

private:
    static constexpr int kReset = 5, kRxd = 33, kStrobe = 40;
    static constexpr std::array<int, 15> kRequest{15, 14, 13, 12, 11, 10, 9, 8, 32, 31, 30, 29, 28, 27, 26};
    static constexpr std::array<int, 8> kAnswer{16, 17, 18, 19, 20, 21, 22, 23};
    static constexpr std::array<int, 4> kMode{35, 36, 37, 38};
    static constexpr int kHold = 252, kRun = 253, kOff = 5;
    static constexpr std::uint64_t kBitUs = 112;

    void Control(Board& b, int value) {
        control_ = value;
        const bool on = value != kOff;
        b.SetDriver(kReset, on);
        b.SetLevel(kReset, value == kRun ? 1 : 0);
        b.SetDriver(kRxd, on);
        b.SetLevel(kRxd, 1);
        for (int pin : kAnswer) b.SetDriver(pin, false);  // the routine's output
        if (on) return;
        b.SetDriver(kStrobe, false);
        DrivePins(b, kRequest, false, 0);
        DrivePins(b, kMode, false, 0);
    }

    int control_ = kOff;
};

const LatchLogicRegistrar kMaskOption({709}, [](int) { return std::make_unique<MaskOptionPort>(); });
const LatchLogicRegistrar kNibble({710, 711}, [](int number) {
    return std::make_unique<NibblePort>(number == 711 ? kDip28 : kDip20);
});
const LatchLogicRegistrar kReadyByte({712}, [](int) { return std::make_unique<ReadyBytePort>(); });

}  // namespace
}  // namespace fennick::sim
