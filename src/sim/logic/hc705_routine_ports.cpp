// Parallel-port logic configurations 709 to 715, our own
// definitions (stand-ins) for the 68HC705 resident routines with a
// mask-option byte (709 PLCC44, 715 DIP40), with two option bytes and a nibble answer port
// (710 for the DIP20 parts, 711 for the DIP28 parts) and for the C8A
// group's routine with its address and data ports (712 DIP40, 713 PLCC44,
// 714 QFP44): the programmer's
// side of the part's boot ROM and of the routine's ports, on the socket
// pins that the parts of chips/hc_loader_target.cpp take.
//
// 709 (PLCC44 on its adapter: RESET 16, serial input 29, strobe 26,
// status 30, byte port 6 (bit 0) to 13) and 715 (the DIP40 stand-in on the
// record's 40-pin map: RESET 6, serial input 19, strobe 16, status 20, byte
// port 37 (bit 0) to 44):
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
// (bit 0) to 23, mode lines 35 (bit 0) to 38), 713 and 714 the same on the
// PLCC44 and QFP44 adapters' pins (the USB record's 44-pin maps):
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
    if (value < 0 || value > 0xFF)
        b.Error("routine port register " + std::to_string(reg) + " value " + std::to_string(value));
    b.Note(TraceKind::Register, reg, value, "routine port");
}

// ---- 709, 715 ----

struct MaskOptionLines {
    int reset, rxd, strobe, status;
    std::array<int, 8> port;
};
constexpr MaskOptionLines kMaskPlcc44{16, 29, 26, 30, {6, 7, 8, 9, 10, 11, 12, 13}};
constexpr MaskOptionLines kMaskDip40{6, 19, 16, 20, {37, 38, 39, 40, 41, 42, 43, 44}};

class MaskOptionPort : public LatchLogic {
public:
    explicit MaskOptionPort(const MaskOptionLines& lines) : l_(lines) {}
    bool Write(Board& b, int reg, int value) override {
        CheckByte(b, reg, value);
        switch (reg) {
            case 0:
                DrivePins(b, l_.port, true, value);
                return true;
            case 1:
                control_ = value;
                b.SetDriver(l_.reset, value != 0);
                b.SetLevel(l_.reset, value & 1);
                b.SetDriver(l_.rxd, value != 0);
                b.SetLevel(l_.rxd, 1);
                b.SetDriver(l_.status, false);  // the routine's output
                if (value == 0) b.SetDriver(l_.strobe, false);
                DrivePins(b, l_.port, false, 0);
                return true;
            case 2:
                return true;
            case 3:
                b.SetDriver(l_.strobe, true);
                b.SetLevel(l_.strobe, value & 1);
                return true;
            case 5:
                if (control_ & 1) Frame(b, l_.rxd, static_cast<std::uint8_t>(value), kBitUs);
                return true;
            default:
                return false;  // the programmer's own registers
        }
    }

    bool Read(Board& b, int reg, int* value) override {
        if (reg == 0) return *value = ReadPins(b, l_.port), true;
        if (reg == 1) return *value = b.ReadLevel(l_.status), true;
        return false;
    }

private:
    static constexpr std::uint64_t kBitUs = 105;
    const MaskOptionLines& l_;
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

// ---- 712, 713, 714 ----

struct ReadyByteLines {
    int reset, rxd, strobe;
    std::array<int, 15> request;
    std::array<int, 8> answer;
    std::array<int, 4> mode;
};
constexpr ReadyByteLines kDip40{5,
                                33,
                                40,
                                {15, 14, 13, 12, 11, 10, 9, 8, 32, 31, 30, 29, 28, 27, 26},
                                {16, 17, 18, 19, 20, 21, 22, 23},
                                {35, 36, 37, 38}};
constexpr ReadyByteLines kPlcc44{3,
                                 34,
                                 41,
                                 {14, 13, 12, 11, 10, 9, 8, 7, 33, 32, 31, 30, 29, 28, 27},
                                 {15, 16, 17, 18, 19, 21, 22, 23},
                                 {36, 37, 38, 39}};
constexpr ReadyByteLines kQfp44{5,
                                35,
                                42,
                                {15, 14, 13, 12, 11, 10, 9, 8, 34, 33, 32, 31, 29, 28, 27},
                                {16, 17, 18, 19, 20, 21, 22, 23},
                                {37, 38, 39, 40}};

class ReadyBytePort : public LatchLogic {
public:
    explicit ReadyBytePort(const ReadyByteLines& lines) : l_(lines) {}
    bool Write(Board& b, int reg, int value) override {
        CheckByte(b, reg, value);
        switch (reg) {
            case 0:
                if (value != kHold && value != kRun && value != kOff)
                    b.Error("routine port control " + std::to_string(value));
                Control(b, value);
                return true;
            case 1:
                if (control_ == kRun) Frame(b, l_.rxd, static_cast<std::uint8_t>(value), kBitUs);
                return true;
            case 2:
                DrivePins(b, std::span(l_.request).first(8), true, value);
                return true;
            case 3:
                b.SetDriver(l_.strobe, true);
                b.SetLevel(l_.strobe, value & 1);
                return true;
            case 5:
                DrivePins(b, l_.mode, true, value);
                return true;
            case 6:
                DrivePins(b, std::span(l_.request).subspan(8), true, value);
                return true;
            default:
                return false;  // the programmer's own registers
        }
    }

    bool Read(Board& b, int reg, int* value) override {
        if (reg == 0) return *value = ReadPins(b, l_.answer), true;
        return false;
    }

private:
    static constexpr int kHold = 252, kRun = 253, kOff = 5;
    static constexpr std::uint64_t kBitUs = 112;

    void Control(Board& b, int value) {
        control_ = value;
        const bool on = value != kOff;
        b.SetDriver(l_.reset, on);
        b.SetLevel(l_.reset, value == kRun ? 1 : 0);
        b.SetDriver(l_.rxd, on);
        b.SetLevel(l_.rxd, 1);
        for (int pin : l_.answer) b.SetDriver(pin, false);  // the routine's output
        if (on) return;
        b.SetDriver(l_.strobe, false);
        DrivePins(b, l_.request, false, 0);
        DrivePins(b, l_.mode, false, 0);
    }

    const ReadyByteLines& l_;
    int control_ = kOff;
};

const LatchLogicRegistrar kMaskOption({709, 715}, [](int number) {
    return std::make_unique<MaskOptionPort>(number == 715 ? kMaskDip40 : kMaskPlcc44);
});
const LatchLogicRegistrar kNibble({710, 711}, [](int number) {
    return std::make_unique<NibblePort>(number == 711 ? kDip28 : kDip20);
});
const LatchLogicRegistrar kReadyByte({712, 713, 714}, [](int number) {
    return std::make_unique<ReadyBytePort>(number == 713 ? kPlcc44 : number == 714 ? kQfp44 : kDip40);
});

}  // namespace
}  // namespace fennick::sim
