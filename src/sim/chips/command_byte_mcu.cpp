// Microcontrollers driven by command bytes on an 8-bit bus (the records 177
// and 179). No part of these kinds is named: their pins follow the
// programming tables of the records, their supplies the package rows of
// their devices, and their limits and times are ours (unconfirmed). VCC
// works from 4.5 V to 5.5 V; above 7 V harms the chip. Erased cells read
// FFh, programming only clears bits.
//
// A byte is taken over on the clock's second edge: a rising edge on the
// CMDBUS parts (the clock idles high), a falling one on the CMDBUS2 parts
// (it idles low). After the start command 87h a clock whose first phase
// lasted 50 us or more is a programming pulse of the byte on the bus;
// otherwise, with the command strobe high, the byte is a command, and with
// both strobes low the data byte of the command before. The start stays in
// force until an address byte is loaded. 84h and 85h load the address bytes; the mode
// command (F0h, CMDBUS2: 40h) with 02h selects programming, with 04h the
// protection fuse, which three pulses blow. Alone, followed by a read, the
// mode command is the protection query: bit 5 set while the chip is not
// protected. While the read strobe is high the chip shows the addressed
// cell (a protected chip 00h); the CMDBUS parts keep a three-byte signature
// at 0BE2h, above their 2 KB array.
//
// CMDBUS parts answer after a high pulse on their reset pin and 1000 clocks;
// CMDBUS2 parts after 1000 clocks with 3.5 V to 4.5 V on socket pin 27.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

struct Layout {
    bool second;  // a CMDBUS2 part
    int vcc, gnd;
    ProbePins probe;
    std::array<int, 8> data;
    int cmdStrobe, readStrobe, clock, reset;
    std::uint32_t size;
};

constexpr std::array<int, 8> kData40 = {27, 22, 28, 21, 29, 20, 30, 19};
const Layout k40{false, 44, 24, {40, {20}, {40}}, kData40, 18, 31, 25, 32, 0x800};
const Layout k48{false, 48, 24, {48, {24}, {48}}, {29, 20, 30, 19, 31, 18, 32, 17}, 14, 35, 25, 36, 0x800};
const Layout k24{false, 36, 24, {24, {12}, {24}}, kData40, 18, 31, 25, 32, 0x800};
const Layout k16{false, 26, 21, {16, {5}, {10}}, {17, 18, 19, 20, 32, 31, 30, 29}, 28, 27, 24, 23, 0x800};
const Layout k18{false, 20, 29, {18, {14}, {5}}, {16, 17, 18, 19, 33, 32, 31, 30}, 28, 27, 24, 23, 0x800};
const Layout k2_20{true, 29, 20, {20, {6}, {15}}, {15, 16, 17, 18, 34, 33, 32, 31}, 30, 19, 24, 0, 0x1000};
const Layout k2_24{true, 30, 18, {24, {6}, {18}}, {13, 14, 15, 16, 36, 35, 34, 33}, 32, 17, 24, 0, 0x1000};

constexpr int kSupply27 = 27;
constexpr std::uint8_t kAddrLow = 0x84, kAddrHigh = 0x85, kStart = 0x87;
constexpr std::uint32_t kSignatureAt = 0x0BE2;
constexpr std::array<std::uint8_t, 3> kSignature = {0x42, 0x17, 0x70};
constexpr int kEntryClocks = 1000, kFusePulses = 3;
constexpr std::uint64_t kPulseUs = 50;

class CommandByteMcu : public ChipModel {
public:
    explicit CommandByteMcu(const Layout& l) : l_(l), array_(l.size, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return l_.probe; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(l_.vcc);
        if (vcc > 7000 && !harmed_) {
            harmed_ = true;
            s.Damage("COMMAND-BYTE-MCU: VCC above 7 V");
        }
        if (vcc < 4500 || vcc > 5500 || s.Millivolts(l_.gnd) != 0) {
            Restart();
            Release(s);
            return;
        }
        const int clock = s.DrivenLevel(l_.clock), rd = s.DrivenLevel(l_.readStrobe);
        Entry(s, clock);
        if (clock != clock_) {
            const int first = second() ? 1 : 0;
            if (clock == first) phaseFrom_ = s.NowUs();
            if (clock_ == first && clock == 1 - first && ready_) TakeOver(s, s.NowUs() - phaseFrom_);
        }
        if (rd_ == 1 && rd == 0) pending_ = -1;  // a read ends the command it answered
        clock_ = clock;
        rd_ = rd;
        if (ready_ && rd == 1)
            Show(s);
        else
            Release(s);
    }

private:
    bool second() const { return l_.second; }
    std::uint8_t ModeCmd() const { return second() ? 0x40 : 0xF0; }

    void Restart() {
        ready_ = false;
        resetSeen_ = false;
        clocks_ = 0;
        pending_ = -1;
        armed_ = false;
        mode_ = 0;
        clock_ = rd_ = reset_ = -1;
    }

    // The entry: a reset pulse (CMDBUS) or the supply on pin 27 (CMDBUS2),
    // then enough clocks.
    void Entry(SocketPins& s, int clock) {
        if (ready_) return;
        if (!second()) {
            const int reset = s.DrivenLevel(l_.reset);
            if (reset_ == 1 && reset == 0) {
                resetSeen_ = true;
                clocks_ = 0;
            }
            reset_ = reset;
        } else {
            const int mv = s.Millivolts(kSupply27);
            if (mv < 3500 || mv > 4500) {
                clocks_ = 0;
                return;
            }
            resetSeen_ = true;
        }
        if (resetSeen_ && clock_ >= 0 && clock != clock_ && clock == (second() ? 0 : 1))
            ready_ = ++clocks_ >= kEntryClocks;
    }

    std::uint8_t Bus(SocketPins& s) const {
        std::uint8_t d = 0;
        for (std::size_t i = 0; i < l_.data.size(); ++i)
            if (s.DrivenLevel(l_.data[i]) == 1) d = static_cast<std::uint8_t>(d | (1u << i));
        return d;
    }

    void TakeOver(SocketPins& s, std::uint64_t phaseUs) {
        if (s.DrivenLevel(l_.readStrobe) == 1) return;
        const std::uint8_t b = Bus(s);
        if (armed_ && phaseUs >= kPulseUs) return Pulse(b);
        if (s.DrivenLevel(l_.cmdStrobe) == 1) {
            if (b == kStart) armed_ = true;
            pending_ = b == kStart ? -1 : b;
            return;
        }
        if (pending_ >= 0) {
            Execute(static_cast<std::uint8_t>(pending_), b);
            pending_ = -1;
            return;
        }
    }

    void Execute(std::uint8_t cmd, std::uint8_t data) {
        if (cmd == kAddrLow || cmd == kAddrHigh) {
            addr_ = cmd == kAddrLow ? (addr_ & 0xFF00u) | data : (addr_ & 0xFFu) | std::uint32_t{data} << 8;
            armed_ = false;
        } else if (cmd == ModeCmd()) {
            mode_ = data;
        }
    }

    void Pulse(std::uint8_t b) {
        if (mode_ == 0x02 && !protected_ && addr_ < l_.size) array_[addr_] &= b;
        if (mode_ == 0x04 && ++fusePulses_ >= kFusePulses) protected_ = true;
    }

    void Show(SocketPins& s) {
        std::uint8_t v = 0xFF;
        if (pending_ == ModeCmd()) {
            v = protected_ ? 0x00 : 0x20;
        } else if (protected_) {
            v = 0x00;
        } else if (addr_ < l_.size) {
            v = array_[addr_];
            const auto& f = s.SocketFaults();
            if (f.stuckBitMask && addr_ == f.stuckBitAddr % l_.size) v |= f.stuckBitMask;
        } else if (!second() && addr_ >= kSignatureAt && addr_ < kSignatureAt + kSignature.size()) {
            v = kSignature[addr_ - kSignatureAt];
        }
        for (std::size_t i = 0; i < l_.data.size(); ++i) s.Drive(l_.data[i], v >> i & 1);
    }
    void Release(SocketPins& s) {
        for (int p : l_.data) s.Drive(p, -1);
    }

    Layout l_;
    std::vector<std::uint8_t> array_;
    bool ready_ = false, resetSeen_ = false, armed_ = false, protected_ = false, harmed_ = false;
    int clocks_ = 0, pending_ = -1, mode_ = 0, fusePulses_ = 0;
    int clock_ = -1, rd_ = -1, reset_ = -1;
    std::uint32_t addr_ = 0;
    std::uint64_t phaseFrom_ = 0;
};

const ChipModelRegistrar k40Reg("CMDBUS-MCU40", [] { return std::make_unique<CommandByteMcu>(k40); });
const ChipModelRegistrar k48Reg("CMDBUS-MCU48", [] { return std::make_unique<CommandByteMcu>(k48); });
const ChipModelRegistrar k24Reg("CMDBUS-MCU24", [] { return std::make_unique<CommandByteMcu>(k24); });
const ChipModelRegistrar k16Reg("CMDBUS-MCU16", [] { return std::make_unique<CommandByteMcu>(k16); });
const ChipModelRegistrar k18Reg("CMDBUS-MCU18", [] { return std::make_unique<CommandByteMcu>(k18); });
const ChipModelRegistrar k2_20Reg("CMDBUS2-MCU20", [] { return std::make_unique<CommandByteMcu>(k2_20); });
const ChipModelRegistrar k2_24Reg("CMDBUS2-MCU24", [] { return std::make_unique<CommandByteMcu>(k2_24); });

}  // namespace
}  // namespace fennick::sim
