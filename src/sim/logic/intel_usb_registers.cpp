// The Intel-command flash configurations of the second-generation USB models
// (configurations 6, 262, 263 and 508): the address counter in registers 8,
// 9, 10 and 7, the data word in registers 2 (high byte, held) and 1 (low
// byte; a write there is one bus write cycle: OE# high, the word on the
// lines, CE# and WE# low together, then back), CE# in bit 0 of register 3,
// the read mode (OE# low, data released) in bit 6 of register 4, reads of
// registers 1 and 2 that sample the data lines, the polling commands of
// register 13 with the expected data in register 12, and the socket scheme
// in register 14.
// Reads of the device-memory stream make their own read cycles from the
// address counter, a cell each, whatever register 4 holds.
//
// The scheme routing is this configuration's own: each scheme passes the bus
// straight to one package as the socket carries it, with RESET#, WP# and
// BYTE# held high (508 is the byte-wide one: its SOP44 holds BYTE# low). A
// line whose programming-voltage switch is closed is left to the switch.
// Register 6 holds a buffer command; 1 in register 15 writes it at the
// address counter once the wait queued after it has passed (the part is free
// for the next buffer by then).
//
// Scheme 3 of configuration 6 carries a 28-pin EPROM at the bottom of the
// socket (pin n on socket pin n + 10), erased and programmed with the
// programming supply on OE#/VPP: a write of register 1 only puts the byte on
// the data lines; out of the read mode CE# goes low only while bit 2 of
// register 4 (the program strobe) is clear with bit 0 of register 3 low, and
// OE# is handed over to the programming supply while bit 5 of register 4 is
// clear.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/logic_config.h"

namespace fennick::sim {
namespace {

constexpr int kData = 1, kDataHigh = 2, kControl3 = 3, kControl4 = 4, kSupplyCtl = 5, kBufferCmd = 6, kAddr3 = 7,
              kAddr0 = 8, kAddr1 = 9, kAddr2 = 10, kWaveform = 11, kPollData = 12, kPollCmd = 13, kScheme = 14,
              kStrobe = 15;
constexpr int kCeBit = 0x01, kReadBit = 0x40, kStrobeBit = 0x04, kOeDrivenBit = 0x20;
constexpr int kPollEqual = 0xC1, kPollDq7 = 0xC2, kPollToggle = 0xC4, kWaitC8 = 0xC8, kWaitD0 = 0xD0, kWaitE0 = 0xE0;
constexpr int kSchemeLatch = 0x40;
constexpr int kSchemeAdapterConfig = 96;

struct Routing {
    std::vector<int> addr;  // A0 up
    std::vector<int> data;  // DQ0 up: 8 or 16 lines
    int we, ce, oe;
    std::vector<int> heldHigh{};  // RESET#, WP#, BYTE#
    std::array<int, 2> dies{};    // the die selects of a two-die part (low), from bits dieBit and dieBit + 1 of register 3
    int dieBit = 1;
    bool strobed = false;  // an EPROM: CE# from the program strobe, OE# shared with VPP
    bool bankOnCtl5 = false;  // the second die's select from bit 2 of register 5, the first's from bit 0 of register 3
    std::vector<int> heldLow{};  // BYTE# of a byte-mode scheme
};

// 32-pin DIP, pin n on socket pin n + 8.
const Routing kDip32{{20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38},
                     {21, 22, 23, 25, 26, 27, 28, 29},
                     39,
                     30,
                     32};
// 40-pin TSOP, byte-wide (28F008SA pinout), pin n on socket pin n + 4.
const Routing kTsop40Byte{{28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 12, 11, 10, 9, 8, 7, 6, 5},
                          {29, 30, 31, 32, 36, 37, 38, 39},
                          42,
                          13,
                          41,
                          {16}};
// 40-pin TSOP of the byte-wide boot-block parts.
const Routing kTsop40Boot{{25, 24, 23, 22, 21, 20, 19, 18, 12, 11, 40, 10, 9, 8, 7, 6, 5, 44, 17, 41, 42},
                          {29, 30, 31, 32, 36, 37, 38, 39},
                          13,
                          26,
                          28,
                          {14, 16}};
// 48-pin TSOP, word-wide, pin n on socket pin n.
const Routing kTsop48{{25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 15, 10, 9},
                      {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
                      11,
                      26,
                      28,
                      {12, 14}};
// 44-pin SOP, word-wide, pin n on socket pin n + 2.
const Routing kSop44{{13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4},
                     {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33},
                     45,
                     14,
                     16,
                     {46, 35}};
// The same SOP44 in byte mode: BYTE# (35) held low, DQ15 (33) the lowest
// address line A-1, the bytes on DQ0..DQ7.
const Routing kSop44Byte{{33, 13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4},
                         {17, 19, 21, 23, 26, 28, 30, 32},
                         45,
                         14,
                         16,
                         {46},
                         {},
                         1,
                         false,
                         false,
                         {35}};
// 56-pin TSOP, word-wide, on its adapter.
const Routing kTsop56{{25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 4, 3, 2, 47, 45, 1},
                      {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
                      43,
                      6,
                      24,
                      {48}};
// 56-pin TSOP, byte-wide (the 28F016SA pinout), with the die selects of the
// two-die part.
const Routing kTsop56Byte{{25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 14, 13, 12, 11},
                          {23, 22, 21, 20, 19, 18, 17, 16},
                          43,
                          6,
                          24,
                          {7},
                          {10, 9}};
// 56-pin TSOP, word-wide, of the two-die parts that have a CE# for each die
// and none in common: register 3 bit 0 selects the first die, bit 1 the
// second.
const Routing kTsop56TwoDie{{25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 4, 3, 2, 47, 45, 1},
                            {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
                            43,
                            0,
                            24,
                            {48},
                            {6, 46},
                            0};
// 56-pin TSOP, word-wide, of the two-bank parts: the same lines, the first
// bank enabled by bit 0 of register 3, the second by bit 2 of register 5.
const Routing kTsop56TwoBank{{25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 4, 3, 2, 47, 45, 1},
                             {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
                             43,
                             0,
                             24,
                             {48},
                             {6, 46},
                             0,
                             false,
                             true};
// The 56-pin and 64-ball factory-programmed parts on their adapter.
const Routing kAdapter266{{25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 46, 47, 48, 3,
                           2, 1},
                          {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
                          4,
                          6,
                          24,
                          {15}};

// 28-pin EPROM (27C512 pinout, OE#/VPP on pin 22), pin n on socket pin n + 10.
const Routing kDip28Eprom{{20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11},
                          {21, 22, 23, 25, 26, 27, 28, 29},
                          0,
                          30,
                          32,
                          {},
                          {},
                          1,
                          true};

const Routing* RoutingOf(int logic, int scheme) {
    switch (logic) {
        case 6:
            return scheme == 2 ? &kDip32 : scheme == 3 ? &kDip28Eprom : scheme == 4 ? &kTsop40Byte : nullptr;
        case 262:
            switch (scheme) {
                case 0:
                    return &kTsop48;
                case 1:
                    return &kSop44;
                case 2:
                case 3:  // the 72-pin adapter leads the lines of its part to the 56-pin routing's socket pins
                    return &kTsop56;
                case 4:
                    return &kTsop40Boot;
                default:
                    return nullptr;
            }
        case 508:
            // The byte-wide schemes: SOP44 in byte mode, the boot-block TSOP40.
            return scheme == 1 ? &kSop44Byte : scheme == 3 ? &kTsop40Boot : nullptr;
        case 263:
            switch (scheme) {
                case 0:
                    return &kTsop56TwoBank;
                case 1:
                    return &kAdapter266;
                case 2:
                    return &kTsop56Byte;
                case 3:
                    return &kTsop56TwoDie;
                default:
                    return nullptr;
            }
        default:
            return nullptr;
    }
}

class IntelUsbRegisters : public LogicConfig {
public:
    explicit IntelUsbRegisters(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        switch (command) {
            case kScheme:
                if (value & kSchemeLatch) return true;  // the latch strobe: no latch on these schemes
                OeSupply(b, false);
                r_ = RoutingOf(number_, value);
                // The programmer's reset writes 0: no scheme until the next
                // set-up; 96 holds the lines for an adapter's configuration.
                if (!r_ && value != 0 && value != kSchemeAdapterConfig) b.Error("Intel flash socket scheme " + std::to_string(value));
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
                control5_ = value;
                b.Note(TraceKind::Register, command, value, "control");
                if (r_ && r_->bankOnCtl5) Lines(b);
                return true;
            case kWaveform:
                b.Note(TraceKind::Register, command, value, "control");
                return true;
            case kBufferCmd:
                bufferCmd_ = static_cast<std::uint8_t>(value);
                return true;
            case kStrobe:
                strobe_ = value == 1;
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
                    case kWaitE0:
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

    bool Read(LogicHost& host, int reg, std::uint16_t* word) override {
        if (reg != kData && reg != kDataHigh) return LogicConfig::Read(host, reg, word);
        const std::uint16_t v = r_ ? Sample(host.board) : 0xFFFF;
        if (r_) Lines(host.board);
        *word = static_cast<std::uint16_t>(reg == kData ? v & 0xFF : v >> 8);
        return true;
    }

    void Waited(LogicHost& host, std::uint64_t) override {
        if (strobe_ && r_) {
            strobe_ = false;
            const std::uint16_t held = data_;
            data_ = bufferCmd_;
            WriteCycle(host.board);
            data_ = held;
        }
        if (!poll_ || !r_) return;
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
        if (!r_) {
            out.insert(out.end(), bytes, 0xFF);
            return;
        }
        ReleaseData(b);
        Line(b, r_->ce, 0);
        for (std::size_t i = 0; i < bytes; i += 2) {
            Address(b);
            const std::uint16_t v = Sample(b);
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(r_->data.size() == 8 ? 0 : v >> 8));
            ++address_;
        }
        Address(b);
        Lines(b);
    }

private:
    void Line(Board& b, int pin, int level) {
        if (pin < 1 || pin > kPins) return;
        if (b.Pin(pin).vpp) {
            b.SetDriver(pin, false);
            return;
        }
        b.SetLevel(pin, level);
        b.SetDriver(pin, true);
    }
    void Address(Board& b) {
        if (!r_) return;
        b.HoldChanges(true);
        for (std::size_t i = 0; i < r_->addr.size(); ++i) Line(b, r_->addr[i], static_cast<int>((address_ >> i) & 1));
        b.HoldChanges(false);
    }
    void DriveData(Board& b) {
        b.HoldChanges(true);
        for (std::size_t k = 0; k < r_->data.size(); ++k) Line(b, r_->data[k], (data_ >> k) & 1);
        b.HoldChanges(false);
    }
    void ReleaseData(Board& b) {
        if (!r_) return;
        for (int pin : r_->data) b.SetDriver(pin, false);
    }
    bool Reading() const { return (control4_ & kReadBit) != 0; }
    // The programming supply's switch on OE# of the EPROM scheme.
    void OeSupply(Board& b, bool on) {
        if (oeSupply_ == on || !r_) return;
        oeSupply_ = on;
        b.SetSwitch(r_->oe, SwitchKind::Vpp, on);
    }
    void EpromLines(Board& b) {
        const bool reading = Reading();
        OeSupply(b, !reading && !(control4_ & kOeDrivenBit));
        if (reading) {
            ReleaseData(b);
            Line(b, r_->oe, 0);
        } else {
            DriveData(b);
            Line(b, r_->oe, 1);
        }
        const int ce = control3_ & kCeBit;
        Line(b, r_->ce, reading ? ce : ce | ((control4_ & kStrobeBit) ? 1 : 0));
        Address(b);
    }
    void Lines(Board& b) {
        if (!r_) return;
        if (r_->strobed) return EpromLines(b);
        for (int pin : r_->heldHigh) Line(b, pin, 1);
        for (int pin : r_->heldLow) Line(b, pin, 0);
        Line(b, r_->we, 1);
        if (Reading()) {
            ReleaseData(b);
            Line(b, r_->oe, 0);
        } else {
            Line(b, r_->oe, 1);
        }
        Line(b, r_->ce, control3_ & kCeBit);
        for (std::size_t d = 0; d < r_->dies.size(); ++d) {
            if (!r_->dies[d]) continue;
            if (r_->bankOnCtl5)
                Line(b, r_->dies[d], d == 0 ? control3_ & kCeBit : (control5_ >> 2) & 1);
            else
                Line(b, r_->dies[d], (control3_ >> (static_cast<int>(d) + r_->dieBit)) & 1);
        }
        Address(b);
    }
    void WriteCycle(Board& b) {
        char at[24];
        std::snprintf(at, sizeof at, "bus write %X", address_);
        b.Note(TraceKind::Register, kData, data_, at);
        if (!r_) return;
        if (r_->strobed) {
            Address(b);
            if (!Reading()) DriveData(b);
            return;
        }
        Line(b, r_->oe, 1);
        Address(b);
        DriveData(b);
        Line(b, r_->ce, 0);
        Line(b, r_->we, 0);
        Line(b, r_->we, 1);
        ReleaseData(b);
        Lines(b);
    }
    std::uint16_t Sample(Board& b) {
        // An EPROM with CE# low and VPP on OE# would take a program pulse.
        if (r_->strobed && !Reading()) return 0xFFFF;
        ReleaseData(b);
        Line(b, r_->ce, 0);
        Line(b, r_->oe, 1);
        Line(b, r_->oe, 0);
        std::uint16_t v = 0;
        for (std::size_t k = 0; k < r_->data.size(); ++k)
            if (b.ReadLevel(r_->data[k])) v = static_cast<std::uint16_t>(v | (1u << k));
        Line(b, r_->oe, Reading() ? 0 : 1);
        return v;
    }

    int number_;
    const Routing* r_ = nullptr;
    std::uint32_t address_ = 0;
    std::uint16_t data_ = 0xFFFF;
    std::uint8_t pollData_ = 0;
    int control3_ = 0xFF, control4_ = 0, control5_ = 0xFF;
    int poll_ = 0;
    std::uint8_t bufferCmd_ = 0;
    bool strobe_ = false;
    bool oeSupply_ = false;
};

const LogicRegistrar kGen2(2, {6, 262, 263, 508}, [](int n) { return std::make_unique<IntelUsbRegisters>(n); });

}  // namespace
}  // namespace fennick::sim
