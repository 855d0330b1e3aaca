// The word-wide NOR flash configurations of the second-generation USB models
// (configurations 337, 338 and 339): the address counter in registers 8, 9,
// 10 and 7, the data word in registers 2 (high byte, held) and 1 (low byte;
// a write there is one bus write cycle of the whole word: OE# high, the word
// on the lines, CE# and WE# low together, then back), CE# in bit 0 of
// register 3, the read mode (OE# low, data released) in bit 6 of register 4,
// the polling commands of register 13 with the expected data in register 12
// (as the byte-wide configuration), and the socket scheme in register 14.
// Register 4 = 11 holds the write strobe active (WE# low) until register 4
// changes again: the pulse of the high-voltage protection methods. Register
// 14 with 40h added strobes registers 8 and 9 into address bits 16-31 (the
// high-address latch; registers 10 and 7 set the same bits directly).
// Reads of the device-memory stream make their own read cycles from the
// address counter, a word each, whatever register 4 holds.
//
// The scheme routing is this configuration's own: schemes 0, 1, 2 and 4 pass
// the bus straight to a 48-pin TSOP (pin n on socket pin n) with RESET#,
// WP#/ACC and BYTE# held high, and so does scheme 3, taken as the 64-ball
// package's adapter leading its lines to the same socket pins; the routings
// of the 56-pin adapters that do not are not defined here. A22 of the
// 128 Mbit parts is led to socket pin 15, where the smaller parts have
// RY/BY# (which this configuration never reads). Configuration 339 leads to the packages of
// several dies instead: bits 0 to 3 of register 3 are the chip enables of
// dies 0 to 3 on socket pins 26, 14, 12 and 47 (a 0 bit enables a die),
// which stay as register 3 holds them during bus cycles.
#include <array>
#include <cstdio>
#include <string>

#include "sim/logic_config.h"

namespace fennick::sim {
namespace {

constexpr int kData = 1, kDataHigh = 2, kControl3 = 3, kControl4 = 4, kSupplyCtl = 5, kAddr3 = 7, kAddr0 = 8,
              kAddr1 = 9, kAddr2 = 10, kWaveform = 11, kPollData = 12, kPollCmd = 13, kScheme = 14;
constexpr int kCeBit = 0x01, kReadBit = 0x40;
constexpr int kWriteStrobe = 11;  // register 4
constexpr int kPollEqual = 0xC1, kPollDq7 = 0xC2, kPollToggle = 0xC4, kWaitC8 = 0xC8, kWaitD0 = 0xD0;
constexpr int kSchemeLatch = 0x40;
constexpr int kMultiDie = 339;
constexpr std::array<int, 3> kDieCe{14, 12, 47};  // dies 1 to 3

struct Tsop48Word {
    std::array<std::uint8_t, 23> addr;  // A0..A22
    std::array<std::uint8_t, 16> data;  // DQ0..DQ15
    int we, ce, oe;
    std::array<int, 3> heldHigh;  // RESET#, WP#/ACC, BYTE#
};
constexpr Tsop48Word kTsop48{{25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 9, 10, 13, 15},
                             {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
                             11,
                             26,
                             28,
                             {12, 14, 47}};

const Tsop48Word* SchemeOf(int number) {
    switch (number) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            return &kTsop48;
        default:
            return nullptr;
    }
}

class NorUsbRegistersWord : public LogicConfig {
public:
    explicit NorUsbRegistersWord(int number) : number_(number), dies_(number == kMultiDie) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        switch (command) {
            case kScheme:
                // The strobe of the high-address latch: registers 8 and 9 become address bits 16-31.
                if (value & kSchemeLatch) {
                    address_ = (address_ & 0xFFFFu) << 16 | (address_ & 0xFFFFu);
                    Address(b);
                    return true;
                }
                s_ = SchemeOf(value);
                if (!s_) b.Error("word NOR socket scheme " + std::to_string(value));
                Lines(b);
                return true;
            case kAddr0:
            case kAddr1:
            case kAddr2:
            case kAddr3: {
                const int shift = command == kAddr3 ? 24 : 8 * (command - kAddr0);
                address_ = (address_ & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value & 0xFF) << shift);
                Address(b);
                return true;
            }
            case kDataHigh:
                data_ = static_cast<std::uint16_t>((data_ & 0x00FF) | ((value & 0xFF) << 8));
                return true;
            case kData:
                data_ = static_cast<std::uint16_t>((data_ & 0xFF00) | (value & 0xFF));
                WriteCycle(b);
                return true;
            case kControl3:
                control3_ = value;
                Lines(b);
                return true;
            case kControl4:
                control4_ = value;
                Lines(b);
                return true;
            case kSupplyCtl:
            case kWaveform:
                b.Note(TraceKind::Register, command, value, "control");
                return true;
            case kPollData:
                pollData_ = static_cast<std::uint8_t>(value);
                return true;
            case kPollCmd:
                b.Note(TraceKind::Register, command, value, "polling command");
                switch (value) {
                    case kPollEqual:
                    case kPollDq7:
                    case kPollToggle:
                        poll_ = value;
                        return true;
                    case kWaitC8:
                    case kWaitD0:
                        return true;
                    case 0:
                        poll_ = 0;
                        return true;
                    default:
                        return false;
                }
            default:
                // The programmer's reset clears every register of the image.
                if (command <= 15 && value == 0) return true;
                return false;
        }
    }

    void Waited(LogicHost& host, std::uint64_t) override {
        if (!poll_ || !s_) return;
        const int kind = poll_;
        poll_ = 0;
        Board& b = host.board;
        const std::uint16_t first = Sample(b);
        const std::uint16_t second = Sample(b);
        bool done = false;
        switch (kind) {
            case kPollEqual:
                done = (second & 0xFF) == pollData_;
                break;
            case kPollDq7:
                done = ((second ^ pollData_) & 0x80) == 0;
                break;
            default:
                done = ((first ^ second) & 0x40) == 0;
                break;
        }
        Lines(b);
        if (!done) {
            b.Note(TraceKind::Register, kPollCmd, kind, "polling timed out");
            host.errorLatch = true;
        }
    }

    void StreamMore(LogicHost& host, std::size_t bytes, std::vector<std::uint8_t>& out) override {
        Board& b = host.board;
        if (!s_) {
            out.insert(out.end(), bytes, 0xFF);
            return;
        }
        ReleaseData(b);
        CeStrobe(b);
        for (std::size_t i = 0; i < bytes; i += 2) {
            Address(b);
            const std::uint16_t v = Sample(b);
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            ++address_;
        }
        Address(b);
        Lines(b);
    }

private:
    void Line(Board& b, int pin, int level) {
        if (pin < 1 || pin > kPins) return;
        b.SetLevel(pin, level);
        b.SetDriver(pin, true);
    }
    void Address(Board& b) {
        if (!s_) return;
        b.HoldChanges(true);
        for (std::size_t i = 0; i < s_->addr.size(); ++i) Line(b, s_->addr[i], static_cast<int>((address_ >> i) & 1));
        b.HoldChanges(false);
    }
    void DriveData(Board& b) {
        b.HoldChanges(true);
        for (std::size_t k = 0; k < s_->data.size(); ++k) Line(b, s_->data[k], (data_ >> k) & 1);
        b.HoldChanges(false);
    }
    void ReleaseData(Board& b) {
        if (!s_) return;
        for (int pin : s_->data) b.SetDriver(pin, false);
    }
    // A single part's CE# goes low for each cycle; the dies keep the enables
    // register 3 gives them.
    void CeStrobe(Board& b) {
        if (!dies_) Line(b, s_->ce, 0);
    }
    bool Reading() const { return (control4_ & kReadBit) != 0; }
    // The lines as the registers hold them.
    void Lines(Board& b) {
        if (!s_) return;
        for (int pin : s_->heldHigh) Line(b, pin, 1);
        if (dies_)
            for (std::size_t k = 0; k < kDieCe.size(); ++k) Line(b, kDieCe[k], (control3_ >> (k + 1)) & 1);
        Line(b, s_->we, control4_ == kWriteStrobe ? 0 : 1);
        if (Reading()) {
            ReleaseData(b);
            Line(b, s_->oe, 0);
        } else {
            Line(b, s_->oe, 1);
        }
        Line(b, s_->ce, control3_ & kCeBit);
        Address(b);
    }
    void WriteCycle(Board& b) {
        char at[24];
        std::snprintf(at, sizeof at, "bus write %X", address_);
        b.Note(TraceKind::Register, kData, data_, at);
        if (!s_) return;
        Line(b, s_->oe, 1);
        Address(b);
        DriveData(b);
        CeStrobe(b);
        Line(b, s_->we, 0);
        Line(b, s_->we, 1);
        ReleaseData(b);
        Lines(b);
    }
    // One read cycle: OE# high, then low, the word, the lines back.
    std::uint16_t Sample(Board& b) {
        ReleaseData(b);
        CeStrobe(b);
        Line(b, s_->oe, 1);
        Line(b, s_->oe, 0);
        std::uint16_t v = 0;
        for (std::size_t k = 0; k < s_->data.size(); ++k)
            if (b.ReadLevel(s_->data[k])) v = static_cast<std::uint16_t>(v | (1u << k));
        Line(b, s_->oe, Reading() ? 0 : 1);
        return v;
    }

    int number_;
    bool dies_;
    const Tsop48Word* s_ = nullptr;
    std::uint32_t address_ = 0;
    std::uint16_t data_ = 0xFFFF;
    std::uint8_t pollData_ = 0;
    int control3_ = 0xFF, control4_ = 0;
    int poll_ = 0;
};

const LogicRegistrar kGen2(2, {337, 338, 339}, [](int n) { return std::make_unique<NorUsbRegistersWord>(n); });
// The third-generation models keep configuration 339 for the multi-die
// record (the other word-wide families move to their bus engine there): the
// same registers, our own definition.
const LogicRegistrar kGen3(3, {339}, [](int n) { return std::make_unique<NorUsbRegistersWord>(n); });

}  // namespace
}  // namespace fennick::sim
