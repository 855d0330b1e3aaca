// 87LPC76x one-time-programmable 8051 parts in their serial programming
// mode. With VDD on and the programming voltage on RST the part takes bytes
// on its data line, least significant bit first, each bit on a rising edge
// of the clock. A byte is a command, or the operand of the command before it:
//
//   2 + data   latch the byte to program      8 + byte   address bits 0..7
//   4          eight bits out                 10 + byte  address bits 8..15
//   6          address + 1                    12 / 14    program pulse on / off
//
// After command 4 the part drives bit i of the byte at the address while the
// clock is low and moves to the next bit on the rising edge. A program pulse
// of at least kMinPulseUs clears the latched byte's 0 bits at the address
// (one-time cells: bits only go from 1 to 0). The part holds code memory
// from 0, a 32-byte area at FCE0h..FCFFh and the configuration bytes UCFG0
// and UCFG1 at FD00h and FD01h; its signature bytes at FC30h, FC31h and
// FC60h only read.
//
// Two security bits in UCFG1, programmed (0) for good since the cells are
// one-time: SB1 stops every further program pulse on the code and the
// 32-byte area, SB2 stops their reads as well (they give 00h); the
// configuration bytes and the signature still read, and the other security
// bit can still be programmed. Which UCFG1 bits they are (bit 4 for SB1,
// bit 5 for SB2) and the 00h of a stopped read are this model's own.
//
// On the eight-socket board each socket's data line is socket pin s + 1 and
// its clock socket pin 41 + s; supplies and RST are shared.
//
// The supply, programming-voltage and pulse limits below are this model's
// own assumptions, not values taken from a data sheet: VDD 2.7 to 6.0 V
// (damage above 7.0 V), programming mode from 11.0 V on RST (damage above
// 13.5 V).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVddMinMv = 2700, kVddMaxMv = 7000;
constexpr int kVppModeMv = 11000, kVppMaxMv = 13500;
constexpr std::uint64_t kMinPulseUs = 50;
constexpr std::uint32_t kAreaFirst = 0xFCE0, kAreaSize = 32, kUcfg0 = 0xFD00;
constexpr std::uint8_t kSb1 = 0x10, kSb2 = 0x20;  // in UCFG1

struct Lpc76xRow {
    const char* name;
    std::uint32_t size;
    int pinCount;
    int vdd, vss, rst;  // package pins
    int data, clock;    // socket pins on the single socket
    std::array<std::uint8_t, 3> signature;
};

class Lpc76xOtp : public ChipModel {
public:
    explicit Lpc76xOtp(const Lpc76xRow& row) : row_(row), array_(row.size, 0xFF) {
        area_.fill(0xFF);
        ucfg_.fill(0xFF);
        data_ = row.data;
        clock_ = row.clock;
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {row_.pinCount, {row_.vss}, {row_.vdd}}; }
    void SeatInSocket(int socket, int sockets) override {
        if (sockets <= 1) return;
        data_ = 1 + socket;
        clock_ = 41 + socket;
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(Sock(row_.vdd));
        const int vpp = s.Millivolts(Sock(row_.rst));
        if (vdd > kVddMaxMv) Harm(s, "VDD above 7.0 V");
        if (vpp > kVppMaxMv) Harm(s, "RST/VPP above 13.5 V");
        const bool powered = s.Millivolts(Sock(row_.vss)) == 0 && vdd >= kVddMinMv;
        if (!powered || vpp < kVppModeMv) {
            // Out of the programming mode: the interface starts afresh.
            mode_ = false;
            s.Drive(data_, -1);
            return;
        }
        if (!mode_) {
            mode_ = true;
            bits_ = 0, shift_ = 0, outBits_ = -1, pending_ = 0, pulsing_ = false;
            lastClock_ = Level(s, clock_);
        }
        const int clock = Level(s, clock_);
        const bool rise = clock == 1 && lastClock_ == 0;
        lastClock_ = clock;
        if (rise) {
            if (outBits_ >= 0) {
                if (++outBits_ == 8) outBits_ = -1;
            } else {
                shift_ |= static_cast<unsigned>(Level(s, data_) & 1) << bits_;
                if (++bits_ == 8) {
                    Take(s, static_cast<std::uint8_t>(shift_));
                    bits_ = 0, shift_ = 0;
                }
            }
        }
        int out = -1;
        if (outBits_ >= 0 && clock == 0 && s.DrivenLevel(data_) < 0) out = (outByte_ >> outBits_) & 1;
        s.Drive(data_, out);
    }

private:
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? 0 : l;
    }
    int Sock(int pin) const { return SocketPinOf(pin, row_.pinCount); }
    void Harm(SocketPins& s, const char* what) {
        if (damaged_) return;
        damaged_ = true;
        s.Damage(std::string(row_.name) + ": " + what);
    }

    // The cell at an address, or null where nothing is programmable.
    std::uint8_t* Cell(std::uint32_t a) {
        if (a < array_.size()) return &array_[a];
        if (a >= kAreaFirst && a < kAreaFirst + kAreaSize) return &area_[a - kAreaFirst];
        if (a == kUcfg0 || a == kUcfg0 + 1) return &ucfg_[a - kUcfg0];
        return nullptr;
    }
    // Code and the 32-byte area, which the security bits guard.
    bool Guarded(std::uint32_t a) const { return a < array_.size() || (a >= kAreaFirst && a < kAreaFirst + kAreaSize); }
    bool Secured(std::uint8_t bit) const { return (ucfg_[1] & bit) == 0; }
    std::uint8_t Read(const SocketPins& s, std::uint32_t a) {
        if (a == 0xFC30) return row_.signature[0];
        if (a == 0xFC31) return row_.signature[1];
        if (a == 0xFC60) return row_.signature[2];
        if (Guarded(a) && Secured(kSb2)) return 0x00;
        const std::uint8_t* c = Cell(a);
        std::uint8_t v = c ? *c : 0xFF;
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && f.stuckBitAddr == a) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return v;
    }

    void Take(SocketPins& s, std::uint8_t b) {
        const int cmd = pending_;
        pending_ = 0;
        switch (cmd) {
            case 2:
                latch_ = b;
                return;
            case 8:
                addr_ = (addr_ & 0xFF00u) | b;
                return;
            case 10:
                addr_ = (addr_ & 0x00FFu) | static_cast<std::uint32_t>(b) << 8;
                return;
            default:
                break;
        }
        switch (b) {
            case 2:
            case 8:
            case 10:
                pending_ = b;
                break;
            case 4:
                outByte_ = Read(s, addr_);
                outBits_ = 0;
                break;
            case 6:
                addr_ = (addr_ + 1) & 0xFFFFu;
                break;
            case 12:
                pulsing_ = true;
                pulseFrom_ = s.NowUs();
                break;
            case 14:
                if (pulsing_ && s.NowUs() - pulseFrom_ >= kMinPulseUs &&
                    !(Guarded(addr_) && (Secured(kSb1) || Secured(kSb2))))
                    if (std::uint8_t* c = Cell(addr_)) *c &= latch_;
                pulsing_ = false;
                break;
            default:
                break;  // the part ignores other bytes
        }
    }

    const Lpc76xRow& row_;
    std::vector<std::uint8_t> array_;
    std::array<std::uint8_t, kAreaSize> area_{};
    std::array<std::uint8_t, 2> ucfg_{};
    int data_ = 0, clock_ = 0;
    bool damaged_ = false, mode_ = false, pulsing_ = false;
    int lastClock_ = 0, bits_ = 0, outBits_ = -1, pending_ = 0;
    unsigned shift_ = 0;
    std::uint8_t latch_ = 0xFF, outByte_ = 0xFF;
    std::uint32_t addr_ = 0;
    std::uint64_t pulseFrom_ = 0;
};

// DIP20: VDD 15, VSS 5, RST 4; data P0.4 (pin 17, socket pin 31), clock P0.5
// (pin 16, socket pin 30). The signature bytes are the model's own.
constexpr Lpc76xRow kRows[] = {
    {"87LPC762", 0x0800, 20, 15, 5, 4, 31, 30, {0x15, 0xDD, 0x03}},
    {"87LPC764", 0x1000, 20, 15, 5, 4, 31, 30, {0x15, 0xDD, 0x04}},
    {"87LPC767", 0x1000, 20, 15, 5, 4, 31, 30, {0x15, 0xDD, 0x07}},
    {"87LPC768", 0x1000, 20, 15, 5, 4, 31, 30, {0x15, 0xDD, 0x08}},
    {"87LPC769", 0x1000, 20, 15, 5, 4, 31, 30, {0x15, 0xDD, 0x09}},
};

const struct Registrar {
    Registrar() {
        for (const auto& r : kRows) RegisterChipModel(r.name, [&r] { return std::make_unique<Lpc76xOtp>(r); });
    }
} kRegistrar;

}  // namespace
}  // namespace fennick::sim
