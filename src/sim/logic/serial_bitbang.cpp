// The bit-banged serial configuration of the second-generation models: the
// host shifts every bit (or, in the 4-line scheme, every nibble) through
// register 1, frames it with the chip-select latch (register 3), and reads
// data back as pin samples in the device-memory stream, one 16-bit sample per
// clock. Register 14 chooses the socket scheme, that is which socket pins
// carry the bus and which sample bit holds the chip's output.
#include <array>
#include <cstdint>
#include <deque>
#include <span>

#include "sim/logic/serial_bus.h"

namespace fennick::sim {
namespace {

constexpr int kRegData = 1, kRegCs = 3, kRegLatch4 = 4, kRegLatch5 = 5, kRegScheme = 14;
// The multi-line transport sets a clock divider with every mode change; the
// host shifts the bits itself here, so it changes nothing.
constexpr int kRegDivider = 115;
// Address latches of the register engine, which the page loops set for every chip.
constexpr int kRegAddr24 = 7, kRegAddr0 = 8, kRegAddr8 = 9, kRegAddr16 = 10;
constexpr int kCsPowerDown = 31;
// Written 5 by the power-up that the 25-series family shares with the EPROMs.
constexpr int kRegPowerUp = 11;
constexpr int kLatch5OutputsOn = 55, kLatch5OutputsOff = 52;
// The values the supply and output latches and the power-up register take:
// the power-up (46, 47; 54, 55; 5), the programming supply's outputs (23),
// the power-down (46; 52); the reset's clearing (0) only within its run.
constexpr std::array kLatch4Values{46, 47};
constexpr std::array kLatch5Values{23, 52, 54, 55};
// On the DataFlash configuration latch 5 also takes the chip's RESET (bit 0)
// and WP (bit 1) levels with the outputs on: 0, 1 and 3.
constexpr std::array kLatch5DataFlash{0, 1, 3};
constexpr std::array kPowerUpValues{5};

template <std::size_t N>
bool Known(const std::array<int, N>& values, int v) {
    for (int x : values)
        if (x == v) return true;
    return false;
}
// A shifted bit or nibble costs this much virtual time.
constexpr std::uint64_t kShiftNs = 500;

struct Scheme {
    int cs, sck, si, so, wp, hold;
    std::uint16_t sampleMask;  // where the chip's output shows in a sample
    bool nibbles;              // four data lines: IO0 = si, IO1 = so, IO2 = wp, IO3 = hold
};

// Socket pins by scheme number; a scheme not listed has no simulated wiring.
constexpr std::array<std::pair<int, Scheme>, 6> kSchemes{{
    {0, {21, 26, 25, 22, 23, 27, 0x01, false}},
    {1, {23, 32, 31, 24, 25, 17, 0x80, false}},
    {2, {24, 22, 21, 28, 25, 23, 0x01, false}},
    {3, {23, 28, 27, 24, 25, 21, 0x01, false}},
    {5, {23, 32, 31, 24, 25, 17, 0x01, false}},
    {6, {21, 26, 25, 22, 23, 27, 0x01, true}},
}};

// The DataFlash configuration (379) wires its scheme 0 to the DataFlash's
// 8-pin pinout: SI 1, SCK 2, RESET 3 (held high as `hold`), CS 4, WP 5, SO 8.
constexpr std::array<std::pair<int, Scheme>, 1> kDataFlashSchemes{{
    {0, {24, 22, 21, 28, 25, 23, 0x01, false}},
}};

using SchemeTable = std::span<const std::pair<int, Scheme>>;

const Scheme* FindScheme(SchemeTable table, int n) {
    for (const auto& [number, scheme] : table)
        if (number == n) return &scheme;
    return nullptr;
}

class SerialBitBang : public LogicConfig {
public:
    SerialBitBang(int number, SchemeTable schemes, bool dataFlashLines = false)
        : number_(number), schemes_(schemes), dataFlashLines_(dataFlashLines) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        const bool resetRun = resetRun_.Take(b, command, value);
        switch (command) {
            case kRegScheme:
                scheme_ = FindScheme(schemes_, value);
                b.Note(TraceKind::Register, command, value, "socket scheme");
                if (!scheme_) b.Error("socket scheme " + std::to_string(value) + " has no simulated wiring");
                // A frame open across the change goes on over the new wiring.
                if (frame_ && scheme_ && selected_) {
                    bus_.Rewire(b, Wiring());
                    return true;
                }
                if (selected_) bus_.Deselect(b);
                selected_ = false;
                if (frame_ && scheme_) {
                    bus_.Select(b, Wiring());
                    selected_ = true;
                }
                return true;
            case kRegCs: {
                // Two active-low selects: bit 0 the chip (the lower die of a
                // two-die part), bit 1 the upper die. 0xFC and 0xFE select the
                // chip, 0xFD, 0xFF and the power-down value 31 release it; the
                // power-up ends with 254, the chip selected before any clock.
                // The programmer's reset clears the latch (0): the lines are
                // not driven then, and the chip counts as released.
                if ((value & ~0x03) != 0xFC && value != kCsPowerDown && !(value == 0 && resetRun)) {
                    b.Error("chip-select latch value " + std::to_string(value));
                    return true;
                }
                b.Note(TraceKind::Register, command, value, "chip-select latch");
                if (value != 0 && (value & 1) == 0) {
                    Flush(b);
                    if (scheme_ && !selected_) {
                        bus_.Select(b, Wiring());
                        selected_ = true;
                    }
                    frame_ = true;
                } else {
                    if (bits_ != 0) b.Error("chip select released inside a byte");
                    bits_ = 0;
                    samples_.clear();
                    if (selected_) bus_.Deselect(b);
                    selected_ = false;
                    frame_ = false;
                }
                return true;
            }
            case kRegLatch4:
                if (!Known(kLatch4Values, value) && !(value == 0 && resetRun)) {
                    b.Error("supply latch value " + std::to_string(value));
                    return true;
                }
                b.Note(TraceKind::Register, command, value, "supply latch");
                return true;
            case kRegLatch5:
                if (dataFlashLines_ && !resetRun && Known(kLatch5DataFlash, value)) {
                    b.Note(TraceKind::Register, command, value, "output latch, RESET and WP levels");
                    Outputs(b, true, (value & 1) != 0, (value & 2) != 0);
                    return true;
                }
                if (!Known(kLatch5Values, value) && !(value == 0 && resetRun)) {
                    b.Error("output latch value " + std::to_string(value));
                    return true;
                }
                b.Note(TraceKind::Register, command, value, "output latch");
                if (value == kLatch5OutputsOn) Outputs(b, true);
                if (value == kLatch5OutputsOff) Outputs(b, false);
                return true;
            case kRegData:
                Shift(b, value);
                return true;
            case kRegPowerUp:
                if (!Known(kPowerUpValues, value) && !(value == 0 && resetRun)) {
                    b.Error("power-up register value " + std::to_string(value));
                    return true;
                }
                b.Note(TraceKind::Register, command, value, "power-up register, not used by the serial bus");
                return true;
            case kRegAddr24:
            case kRegAddr0:
            case kRegAddr8:
            case kRegAddr16:
                b.Note(TraceKind::Register, command, value, "address latch, not used by the serial bus");
                return true;
            case kRegDivider:
                b.Note(TraceKind::Register, command, value, "clock divider, not used when bits are shifted");
                return true;
            default:
                // The other registers up to 15 mean nothing here; the
                // programmer's reset clears them all.
                if (resetRun) {
                    b.Note(TraceKind::Register, command, value, "cleared by the reset");
                    return true;
                }
                return false;
        }
    }

    void StreamMore(LogicHost& host, std::size_t n, std::vector<std::uint8_t>& out) override {
        Board& b = host.board;
        if (bits_ != 0) b.Error("read started inside a byte");
        bits_ = 0;
        const bool nib = scheme_ && scheme_->nibbles;
        const std::uint16_t mask = scheme_ ? scheme_->sampleMask : 1;
        while (n > 0) {
            if (samples_.empty()) {
                const std::uint8_t v = frame_ && scheme_ ? Clock(b, 0xFF) : 0xFF;
                if (nib) {
                    samples_.push_back(static_cast<std::uint16_t>(v >> 4));
                    samples_.push_back(static_cast<std::uint16_t>(v & 0x0F));
                } else {
                    for (int k = 7; k >= 0; --k) samples_.push_back((v >> k) & 1 ? mask : 0);
                }
                // Each sample word is two bytes of the stream.
                for (auto w : samples_) {
                    pendingBytes_.push_back(static_cast<std::uint8_t>(w));
                    pendingBytes_.push_back(static_cast<std::uint8_t>(w >> 8));
                }
                samples_.clear();
            }
            while (n > 0 && !pendingBytes_.empty()) {
                out.push_back(pendingBytes_.front());
                pendingBytes_.pop_front();
                --n;
            }
        }
    }

private:
    SerialWiring Wiring() const {
        SerialWiring w;
        w.cs = scheme_->cs;
        w.sck = scheme_->sck;
        w.io = {scheme_->si, scheme_->so, scheme_->wp, scheme_->hold};
        return w;
    }

    void Outputs(Board& b, bool on, bool holdHigh = true, bool wpHigh = true) {
        if (!scheme_) return;
        const std::array<std::pair<int, int>, 5> levels{{{scheme_->cs, 1},
                                                         {scheme_->sck, 0},
                                                         {scheme_->si, 0},
                                                         {scheme_->wp, wpHigh ? 1 : 0},
                                                         {scheme_->hold, holdHigh ? 1 : 0}}};
        for (auto [pin, level] : levels) {
            if (scheme_->nibbles && pin != scheme_->cs && pin != scheme_->sck) {
                b.SetDriver(pin, false);  // data lines turn round in the 4-line scheme
                continue;
            }
            b.SetLevel(pin, level);
            b.SetDriver(pin, on);
        }
        b.SetDriver(scheme_->so, false);
    }

    std::uint8_t Clock(Board& b, std::uint8_t out) {
        const bool nib = scheme_->nibbles;
        ns_ += (nib ? 2 : 8) * kShiftNs;
        if (ns_ >= 1000) {
            b.Clock().Advance(ns_ / 1000);
            ns_ %= 1000;
        }
        return bus_.Clock(b, out, nib ? 4 : 1);
    }

    void Shift(Board& b, int value) {
        pendingBytes_.clear();
        samples_.clear();
        // Bits shifted with the chip released reach no chip.
        if (!scheme_ || !frame_) return;
        if (scheme_->nibbles) {
            byte_ = static_cast<std::uint8_t>((byte_ << 4) | (value & 0x0F));
            bits_ += 4;
        } else {
            byte_ = static_cast<std::uint8_t>((byte_ << 1) | (value & 1));
            bits_ += 1;
        }
        if (bits_ == 8) {
            bits_ = 0;
            if (frame_) Clock(b, byte_);
        }
    }

    void Flush(Board&) {
        bits_ = 0;
        pendingBytes_.clear();
    }

    int number_;
    SchemeTable schemes_;
    bool dataFlashLines_;
    ResetClearRun resetRun_;
    const Scheme* scheme_ = nullptr;
    bool frame_ = false;
    bool selected_ = false;  // the chips saw the falling edge of the frame
    std::uint8_t byte_ = 0;
    int bits_ = 0;
    std::deque<std::uint16_t> samples_;
    std::deque<std::uint8_t> pendingBytes_;
    std::uint64_t ns_ = 0;
    SerialBus bus_;
};

const LogicRegistrar kRegistrar(2, {221, 224, 225},
                                [](int n) { return std::make_unique<SerialBitBang>(n, kSchemes); });
const LogicRegistrar kDataFlash(2, {379}, [](int n) { return std::make_unique<SerialBitBang>(n, kDataFlashSchemes, true); });

}  // namespace
}  // namespace fennick::sim
