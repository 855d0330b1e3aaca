// The word-wide EPROM configuration of the second-generation USB models
// (configuration 15): the address counter in registers 8, 9, 10 and 7, the
// data word in registers 2 (high byte, held) and 1 (low byte; a write there
// puts the whole word on the lines), CE# in bit 0 of register 3, the read
// mode (OE# low, data released) in bit 6 of register 4 and PGM# in its bit
// 2, OE# handed over to the programming supply while bit 5 of register 5 is
// clear (except for reads), the socket scheme in register 14, and in bit 0
// of register 6 the pin after A16 of the 40- and 44-pin schemes as A17
// instead of PGM#. Reads of the device-memory stream make their own read
// cycles from the address counter, a word each, whatever register 4 holds.
// The data drivers come on with a write of register 1 and go off for any
// read: leaving the read mode does not drive the lines again.
//
// The scheme routing is this configuration's own: 0 the 40-pin DIP, 1 the
// 44-pin PLCC, 2 the 42-pin DIP (pin 32 left to the programming supply), 3
// the 44-pin SOP, 6 the 42-pin DIP with A20 on pin 32, 7 the 48-pin TSOP with
// BYTE# held high.
#include <array>
#include <string>

#include "sim/logic_config.h"

namespace fennick::sim {
namespace {

constexpr int kData = 1, kDataHigh = 2, kControl3 = 3, kControl4 = 4, kVppRoute = 5, kVariant = 6, kAddr3 = 7,
              kAddr0 = 8, kAddr1 = 9, kAddr2 = 10, kWaveform = 11, kScheme = 14;
constexpr int kCeBit = 0x01, kPgmBit = 0x04, kReadBit = 0x40, kOeDrivenBit = 0x20, kA17Bit = 0x01;

// Socket pins of one scheme; 0: no such line.
struct WordScheme {
    std::array<std::uint8_t, 21> addr;  // A0..A20
    std::array<std::uint8_t, 16> data;  // D0..D15
    int ce, oe;
    int pgmOrA17;  // the pin after A16 (0: none)
    int byteHigh;  // BYTE# held high (0: none)
};

constexpr WordScheme kDip40{{25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42},
                            {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
                            6,
                            24,
                            43,
                            0};
constexpr WordScheme kPlcc44{{26, 27, 28, 29, 30, 31, 32, 33, 34, 37, 38, 39, 40, 41, 42, 43, 44},
                             {23, 22, 21, 20, 19, 18, 17, 16, 13, 12, 11, 10, 9, 8, 7, 6},
                             5,
                             24,
                             45,
                             0};
#define DIP42_ADDR 13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 45
#define DIP42_DATA {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33}
constexpr WordScheme kDip42{{DIP42_ADDR}, DIP42_DATA, 14, 16, 0, 0};
constexpr WordScheme kDip42A20{{DIP42_ADDR, 35}, DIP42_DATA, 14, 16, 0, 0};
#undef DIP42_ADDR
#undef DIP42_DATA
constexpr WordScheme kSop44{{13, 12, 11, 10, 9, 8, 7, 6, 45, 44, 43, 42, 41, 40, 39, 38, 37, 5, 4, 46},
                            {17, 19, 21, 23, 27, 29, 31, 33, 18, 20, 22, 24, 28, 30, 32, 34},
                            14,
                            16,
                            0,
                            0};
constexpr WordScheme kTsop48{{23, 22, 21, 20, 19, 18, 17, 16, 10, 9, 8, 7, 6, 5, 4, 3, 2, 15, 14, 11, 13},
                             {28, 30, 32, 34, 39, 41, 43, 45, 29, 31, 33, 35, 40, 42, 44, 46},
                             24,
                             27,
                             0,
                             1};

const WordScheme* WordSchemeOf(int number) {
    switch (number) {
        case 0: return &kDip40;
        case 1: return &kPlcc44;
        case 2: return &kDip42;
        case 3: return &kSop44;
        case 6: return &kDip42A20;
        case 7: return &kTsop48;
        default: return nullptr;
    }
}

class EpromUsbRegistersWord : public LogicConfig {
public:
    explicit EpromUsbRegistersWord(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        switch (command) {
            case kScheme:
                s_ = WordSchemeOf(value);
                // The programmer's reset writes 0, which is a scheme of its own.
                if (!s_) b.Error("word EPROM socket scheme " + std::to_string(value));
                Lines(b);
                return true;
            case kVariant:
                variant_ = value;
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
                dataOn_ = !(control4_ & kReadBit);
                if (dataOn_) DriveData(b);
                return true;
            case kControl3:
                control3_ = value;
                Lines(b);
                return true;
            case kControl4:
                control4_ = value;
                Lines(b);
                return true;
            case kVppRoute:
                vppRoute_ = value;
                Lines(b);
                return true;
            case kWaveform:
                b.Note(TraceKind::Register, command, value, "bus waveform");
                return true;
            default:
                // The programmer's reset clears every register of the image.
                if (command <= 15 && value == 0) return true;
                return false;
        }
    }

    void StreamMore(LogicHost& host, std::size_t bytes, std::vector<std::uint8_t>& out) override {
        Board& b = host.board;
        if (!s_) {
            out.insert(out.end(), bytes, 0xFF);
            return;
        }
        dataOn_ = false;
        ReleaseData(b);
        Line(b, s_->oe, 0);
        for (std::size_t i = 0; i < bytes; i += 2) {
            Address(b);
            std::uint16_t v = 0;
            for (std::size_t k = 0; k < s_->data.size(); ++k)
                if (b.ReadLevel(s_->data[k])) v = static_cast<std::uint16_t>(v | (1u << k));
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            ++address_;
        }
        Address(b);
        Lines(b);
    }

private:
    bool A17OnPgm() const { return (variant_ & kA17Bit) != 0; }

    void Line(Board& b, int pin, int level) {
        if (pin < 1 || pin > kPins) return;
        b.SetLevel(pin, level);
        b.SetDriver(pin, true);
    }
    void Address(Board& b) {
        if (!s_) return;
        for (std::size_t i = 0; i < s_->addr.size(); ++i) Line(b, s_->addr[i], static_cast<int>((address_ >> i) & 1));
        if (s_->pgmOrA17 && A17OnPgm()) Line(b, s_->pgmOrA17, static_cast<int>((address_ >> 17) & 1));
    }
    void DriveData(Board& b) {
        if (!s_) return;
        for (std::size_t k = 0; k < s_->data.size(); ++k) Line(b, s_->data[k], (data_ >> k) & 1);
    }
    void ReleaseData(Board& b) {
        if (!s_) return;
        for (int pin : s_->data) b.SetDriver(pin, false);
    }
    // The lines as the registers hold them.
    void Lines(Board& b) {
        if (!s_) return;
        const bool reading = (control4_ & kReadBit) != 0;
        if (reading) dataOn_ = false;
        if (dataOn_)
            DriveData(b);
        else
            ReleaseData(b);
        Line(b, s_->ce, control3_ & kCeBit);
        if (reading)
            Line(b, s_->oe, 0);
        else if (vppRoute_ & kOeDrivenBit)
            Line(b, s_->oe, 1);
        else
            b.SetDriver(s_->oe, false);
        if (s_->pgmOrA17 && !A17OnPgm()) Line(b, s_->pgmOrA17, (control4_ & kPgmBit) ? 1 : 0);
        if (s_->byteHigh) Line(b, s_->byteHigh, 1);
        Address(b);
    }

    int number_;
    const WordScheme* s_ = nullptr;
    std::uint32_t address_ = 0;
    std::uint16_t data_ = 0xFFFF;
    int control3_ = 0xFF, control4_ = 0, vppRoute_ = kOeDrivenBit, variant_ = 0;
    bool dataOn_ = false;
};

const LogicRegistrar kGen2(2, {15}, [](int n) { return std::make_unique<EpromUsbRegistersWord>(n); });

}  // namespace
}  // namespace fennick::sim
