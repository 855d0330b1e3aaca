// The 4-bit firmware-hub/LPC bus configuration of the second-generation USB
// models. Register 14 chooses the package's pins (2 PLCC32, 3 TSOP40). A
// write of register 1 puts its low nibble on LAD0..LAD3 while the bus is
// driven (register 4 bit 1), and gives one clock (CLK high, then low); a
// queued read of register 1 samples LAD into a read-back word, then gives
// one clock. Register 6: bit 6 the level of LFRAME#, bit 7 that of the
// write control. RST# and INIT# follow register 5 (low while it is 54, as
// the power-up holds it). The ID pins are held low. Register 13 takes the
// timed programming waits; 3, 11 and 12 are taken and noted.
//
// Schemes 0 (PLCC32) and 1 (TSOP40) serve the parts' multiplexed programming
// mode instead: the mode pin IC held high, the address counter in registers
// 8, 9, 10 and 7, put on the 11 address lines as the row (bits 0-10) or the
// column (bits 11-21). Register 6: bit 1 the level of R/C#, bit 2 the column
// on the lines, bit 4 the block read (each word of the device-memory stream
// latches the counter's row and column, reads one byte with OE# low into the
// word's low byte, and steps the counter). Register 6 = 1, 5, 7, 3 thus
// latches the counter into the part. A write of register 1 puts the byte on
// the data lines and pulses WE#. Register 13: 0xC1 waits for the data equal
// to register 12, 0xC2 for DQ7 equal to its bit 7, 0xC4 for DQ6 to stop
// toggling, each for as long as the wait queued after it (a part that has
// not answered by then sets the error latch); 0xC8, 0xD0 and 0xE0 are plain
// waits. The programmer's reset writes 0 to register 14: the pins of the
// PLCC32 scheme are driven only from the first non-zero write of register 6.
#include <array>
#include <optional>

#include "sim/logic_config.h"

namespace fennick::sim {
namespace {

constexpr int kNibble = 1, kCtl3 = 3, kBus = 4, kResetCtl = 5, kLines = 6, kWaveform = 11, kPollData = 12,
              kPollCmd = 13, kScheme = 14;
constexpr int kDriveBit = 0x02, kFrameBit = 0x40, kWriteCtlBit = 0x80;
constexpr int kResetHeld = 54;

struct HubScheme {
    std::array<int, 4> lad, id;
    int frame, clock, reset, init, writeCtl;
    std::array<int, 2> heldHigh;
};
constexpr HubScheme kPlcc32{{21, 22, 23, 25}, {20, 19, 18, 17}, 31, 39, 10, 32, 13, {15, 16}};
constexpr HubScheme kTsop40{{29, 30, 31, 32}, {28, 27, 26, 25}, 42, 13, 16, 41, 21, {23, 28}};

struct MuxScheme {
    std::array<int, 11> addr;  // A0..A10
    std::array<int, 8> data;
    int oe, we, rst, ic, rc;
};
constexpr MuxScheme kMuxPlcc32{
    {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 38}, {21, 22, 23, 25, 26, 27, 28, 29}, 32, 31, 10, 37, 39};
constexpr MuxScheme kMuxTsop40{
    {28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 11}, {29, 30, 31, 32, 36, 37, 38, 39}, 41, 42, 16, 6, 13};
constexpr int kAddr3 = 7, kAddr0 = 8, kAddr1 = 9, kAddr2 = 10;
constexpr int kRcBit = 0x02, kColumnBit = 0x04, kBlockReadBit = 0x10;
constexpr int kPollEqual = 0xC1, kPollDq7 = 0xC2, kPollToggle = 0xC4;

class HubNibbleBus : public LogicConfig {
public:
    explicit HubNibbleBus(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        if (command != kScheme && mux_) return MuxCommand(host, command, value);
        switch (command) {
            case kScheme:
                ReleaseMux(b);
                mux_ = value == 0 ? &kMuxPlcc32 : value == 1 ? &kMuxTsop40 : nullptr;
                muxArmed_ = false;
                scheme_ = value == 2 ? &kPlcc32 : value == 3 ? &kTsop40 : nullptr;
                if (!scheme_ && !mux_) b.Error("hub socket scheme " + std::to_string(value));
                Lines(b);
                return true;
            case kNibble:
                if (!scheme_) return value == 0 || Missing(b);
                if (drive_) {
                    b.HoldChanges(true);
                    for (std::size_t i = 0; i < 4; ++i) Drive(b, scheme_->lad[i], (value >> i) & 1);
                    b.HoldChanges(false);
                }
                Clock(b);
                return true;
            case kBus:
                drive_ = (value & kDriveBit) != 0;
                if (scheme_ && !drive_)
                    for (int p : scheme_->lad) b.SetDriver(p, false);
                return true;
            case kLines:
                lines_ = value;
                Lines(b);
                return true;
            case kResetCtl:
                reset_ = value;
                Lines(b);
                return true;
            case kCtl3:
            case kWaveform:
            case kPollData:
                b.Note(TraceKind::Register, command, value, "control");
                return true;
            case kPollCmd:
                return value == 0xE0 || value == 0 || value == 0xC8 || value == 0xD0;
            default:
                // The programmer's reset clears every register of the image.
                if (command <= 15 && value == 0) return true;
                return false;
        }
    }

    bool Read(LogicHost& host, int reg, std::uint16_t* word) override {
        if (reg != kNibble || mux_) return LogicConfig::Read(host, reg, word);
        Board& b = host.board;
        std::uint16_t n = 0;
        if (scheme_)
            for (std::size_t i = 0; i < 4; ++i)
                if (b.ReadLevel(scheme_->lad[i])) n = static_cast<std::uint16_t>(n | (1u << i));
        *word = n;
        if (scheme_) Clock(b);
        return true;
    }

    void Waited(LogicHost& host, std::uint64_t) override {
        if (!poll_ || !muxArmed_) return;
        const int kind = poll_;
        poll_ = 0;
        Board& b = host.board;
        const std::uint8_t first = Sample(b), second = Sample(b);
        bool done = false;
        if (kind == kPollEqual) done = second == pollData_;
        if (kind == kPollDq7) done = ((second ^ pollData_) & 0x80) == 0;
        if (kind == kPollToggle) done = ((first ^ second) & 0x40) == 0;
        if (!done) {
            b.Note(TraceKind::Register, kPollCmd, kind, "polling timed out");
            host.errorLatch = true;
        }
    }

    void StreamMore(LogicHost& host, std::size_t bytes, std::vector<std::uint8_t>& out) override {
        if (!mux_ || !muxArmed_ || !(muxLines_ & kBlockReadBit)) return;
        Board& b = host.board;
        for (std::size_t i = 0; i < bytes; i += 2) {
            LatchCounter(b);
            out.push_back(Sample(b));
            out.push_back(0);
            ++address_;
        }
    }

private:
    // ---- the multiplexed programming mode ----
    bool MuxCommand(LogicHost& host, int command, int value) {
        Board& b = host.board;
        switch (command) {
            case kAddr0:
            case kAddr1:
            case kAddr2:
            case kAddr3: {
                const int shift = command == kAddr3 ? 24 : 8 * (command - kAddr0);
                address_ = (address_ & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value & 0xFF) << shift);
                if (muxArmed_) AddressLines(b);
                return true;
            }
            case kLines:
                if (!muxArmed_ && value == 0) return true;  // the programmer's reset
                muxLines_ = value;
                if (!muxArmed_) {
                    muxArmed_ = true;
                    MuxControls(b);
                }
                AddressLines(b);
                Drive(b, mux_->rc, (value & kRcBit) ? 1 : 0);
                return true;
            case kNibble:
                if (!muxArmed_) return value == 0 || Missing(b);
                // One write cycle: the byte on the data lines, WE# pulsed low.
                b.HoldChanges(true);
                for (std::size_t i = 0; i < 8; ++i) Drive(b, mux_->data[i], (value >> i) & 1);
                b.HoldChanges(false);
                Drive(b, mux_->we, 0);
                Drive(b, mux_->we, 1);
                for (int p : mux_->data) b.SetDriver(p, false);
                return true;
            case kResetCtl:
                reset_ = value;
                if (muxArmed_) Drive(b, mux_->rst, reset_ == kResetHeld ? 0 : 1);
                return true;
            case kPollData:
                pollData_ = static_cast<std::uint8_t>(value);
                return true;
            case kPollCmd:
                if (value == kPollEqual || value == kPollDq7 || value == kPollToggle) {
                    poll_ = value;
                    return true;
                }
                if (value == 0) poll_ = 0;
                return value == 0 || value == 0xE0 || value == 0xC8 || value == 0xD0;
            case kCtl3:
            case kBus:
            case kWaveform:
                b.Note(TraceKind::Register, command, value, "control");
                return true;
            default:
                if (command <= 15 && value == 0) return true;
                return false;
        }
    }
    // IC high (the multiplexed mode), RST# as register 5 gives it, OE# and
    // WE# high, the data lines released.
    void MuxControls(Board& b) {
        b.HoldChanges(true);
        Drive(b, mux_->ic, 1);
        Drive(b, mux_->rst, reset_ == kResetHeld ? 0 : 1);
        Drive(b, mux_->oe, 1);
        Drive(b, mux_->we, 1);
        for (int p : mux_->data) b.SetDriver(p, false);
        b.HoldChanges(false);
    }
    void PutLines(Board& b, std::uint32_t half) {
        b.HoldChanges(true);
        for (std::size_t i = 0; i < 11; ++i) Drive(b, mux_->addr[i], (half >> i) & 1);
        b.HoldChanges(false);
    }
    void AddressLines(Board& b) {
        PutLines(b, (muxLines_ & kColumnBit) ? (address_ >> 11) & 0x7FF : address_ & 0x7FF);
    }
    // The row on the falling edge of R/C#, the column on its rising edge.
    void LatchCounter(Board& b) {
        PutLines(b, address_ & 0x7FF);
        Drive(b, mux_->rc, 0);
        PutLines(b, (address_ >> 11) & 0x7FF);
        Drive(b, mux_->rc, 1);
    }
    std::uint8_t Sample(Board& b) {
        for (int p : mux_->data) b.SetDriver(p, false);
        Drive(b, mux_->oe, 0);
        std::uint8_t v = 0;
        for (std::size_t i = 0; i < 8; ++i)
            if (b.ReadLevel(mux_->data[i])) v = static_cast<std::uint8_t>(v | (1u << i));
        Drive(b, mux_->oe, 1);
        return v;
    }
    void ReleaseMux(Board& b) {
        if (!mux_ || !muxArmed_) return;
        for (int p : mux_->addr) b.SetDriver(p, false);
        for (int p : mux_->data) b.SetDriver(p, false);
        for (int p : {mux_->oe, mux_->we, mux_->rst, mux_->ic, mux_->rc}) b.SetDriver(p, false);
    }

    static void Drive(Board& b, int pin, int level) {
        b.SetLevel(pin, level);
        b.SetDriver(pin, true);
    }
    bool Missing(Board& b) {
        b.Error("hub bus cycle without a socket scheme");
        return true;
    }
    void Clock(Board& b) {
        Drive(b, scheme_->clock, 1);
        Drive(b, scheme_->clock, 0);
    }
    // The control lines as the registers give them.
    void Lines(Board& b) {
        if (!scheme_) return;
        b.HoldChanges(true);
        Drive(b, scheme_->frame, (lines_ & kFrameBit) ? 1 : 0);
        Drive(b, scheme_->writeCtl, (lines_ & kWriteCtlBit) ? 1 : 0);
        const int up = reset_ == kResetHeld ? 0 : 1;
        Drive(b, scheme_->reset, up);
        Drive(b, scheme_->init, up);
        for (int p : scheme_->id) Drive(b, p, 0);
        for (int p : scheme_->heldHigh) Drive(b, p, 1);
        b.HoldChanges(false);
    }

    int number_;
    const HubScheme* scheme_ = nullptr;
    bool drive_ = true;
    int lines_ = 0xC0, reset_ = 0;
    const MuxScheme* mux_ = nullptr;
    bool muxArmed_ = false;
    int muxLines_ = 0, poll_ = 0;
    std::uint8_t pollData_ = 0;
    std::uint32_t address_ = 0;
};

const LogicRegistrar kGen2(2, {99}, [](int n) { return std::make_unique<HubNibbleBus>(n); });

}  // namespace
}  // namespace fennick::sim
