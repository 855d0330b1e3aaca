// GMS34xx 4-bit one-time-programmable microcontrollers in their programming
// mode. Four mode lines say what the chip does, six data lines carry an
// address half or a data nibble, and every step is moved by rising edges of
// the clock pin. The chip leaves reset when its reset pin is released and
// takes the set-up mode from the mode lines then (6 program and read, 4 the
// security fuse, 5 the security check). Within set-up 6:
// - mode 0: the edges of the first step latch bits 9-5 of the address from
//   data lines 0-4, those of the second step bits 4-0;
// - mode 8: the first step latches the high nibble from data lines 0-3, the
//   second the low one;
// - mode 14: every edge programs the loaded byte into the addressed cell
//   (a 1 bit leaves the cell's bit as it is: cells start at FFh);
// - mode 13: from the first edge the chip drives data lines 0-3 with the
//   cell's high nibble in the even steps and the low one in the odd steps.
// A step is eight edges on the parts of the slower set (GMS34004, GMS34112)
// and one edge on the faster GMS34120. The data lines carry a byte's bits
// in reverse order (line 0 the byte's bit 7 in the high nibble). In set-up
// 4 the edges of mode 14 or 12 blow the security fuse; in set-up 5, mode
// 13, data line 5 reads 1 while the fuse is intact. A secured part reads
// 00h and programs nothing. The package rows name no programming-voltage
// pin, so the model does not look for one; VDD must lie within 4.5-5.5 V.
// The array is the code (512 or 1024 bytes); the fuse is the model's own
// state, kept for as long as the chip sits in the socket.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

struct Gms34xxPart {
    int pinCount;
    std::array<int, 4> mode;
    std::array<int, 6> data;
    int clock, reset, vdd, vss;  // socket pins
    int stepEdges;
    std::size_t size;
};

// Socket pins of the parts' packages seated at the bottom of the socket.
constexpr Gms34xxPart k16{16, {19, 20, 21, 22}, {23, 24, 25, 26, 27, 28}, 31, 17, 32, 18, 8, 0x200};
constexpr Gms34xxPart k20{20, {15, 16, 17, 18}, {19, 20, 21, 22, 23, 24}, 27, 29, 34, 25, 8, 0x400};
constexpr Gms34xxPart k24{24, {19, 20, 21, 22}, {23, 26, 27, 28, 29, 30}, 35, 13, 36, 24, 1, 0x400};

constexpr int kVddMinMv = 4500, kVddMaxMv = 5500, kVddDamageMv = 7000;
constexpr int kSetupProgram = 6, kSetupSecurity = 4, kSetupCheck = 5;
constexpr int kModeAddress = 0, kModeData = 8, kModeRead = 13, kModeProgram = 14, kModeFuse = 12;
constexpr int kSecurityLine = 5;

std::uint8_t Reverse(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i)) r = static_cast<std::uint8_t>(r | (0x80u >> i));
    return r;
}

class Gms34xxChip : public ChipModel {
public:
    explicit Gms34xxChip(const Gms34xxPart& p) : p_(p), image_(p.size, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return image_; }
    ProbePins Probe() const override {
        const int ofs = 24 - p_.pinCount / 2;
        return {p_.pinCount, {p_.vss - ofs}, {p_.vdd - ofs}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(p_.vdd);
        if (vdd > kVddDamageMv && !damaged_) {
            damaged_ = true;
            s.Damage("GMS34xx: VDD above 7 V");
        }
        const bool powered = s.Millivolts(p_.vss) == 0 && vdd >= kVddMinMv && vdd <= kVddMaxMv;
        if (!powered || s.SocketFaults().emptySocket || s.DrivenLevel(p_.reset) == 0) {
            setup_ = -1;
            lastClock_ = -1;
            Release(s);
            return;
        }
        if (setup_ < 0) {
            setup_ = Mode(s);
            mode_ = -1;
        }
        const int mode = Mode(s);
        if (mode != mode_) {
            mode_ = mode;
            edges_ = 0;
            Release(s);
        }
        const int clock = Level(s, p_.clock);
        if (clock == 1 && lastClock_ == 0) Edge(s);
        lastClock_ = clock;
    }

private:
    // An input the programmer does not drive is pulled high.
    static int Level(const SocketPins& s, int pin) { return s.DrivenLevel(pin) == 0 ? 0 : 1; }
    int Mode(const SocketPins& s) const {
        int m = 0;
        for (std::size_t i = 0; i < p_.mode.size(); ++i) m |= Level(s, p_.mode[i]) << i;
        return m;
    }
    int Lines(const SocketPins& s, int n) const {
        int v = 0;
        for (int i = 0; i < n; ++i) v |= Level(s, p_.data[static_cast<std::size_t>(i)]) << i;
        return v;
    }
    void Release(SocketPins& s) {
        if (!driving_) return;
        for (int pin : p_.data) s.Drive(pin, -1);
        driving_ = false;
    }

    void Edge(SocketPins& s) {
        const int step = edges_ / p_.stepEdges;  // of the edges before this one
        ++edges_;
        if (setup_ == kSetupSecurity) {
            if (mode_ == kModeProgram || mode_ == kModeFuse) secured_ = true;
            return;
        }
        if (setup_ == kSetupCheck) {
            if (mode_ != kModeRead) return;
            s.Drive(p_.data[kSecurityLine], secured_ ? 0 : 1);
            driving_ = true;
            return;
        }
        if (setup_ != kSetupProgram) return;
        switch (mode_) {
            case kModeAddress:
                if (step == 0) address_ = (address_ & 0x1F) | (Lines(s, 5) << 5);
                if (step == 1) address_ = (address_ & ~0x1F) | Lines(s, 5);
                break;
            case kModeData:
                if (step == 0) wire_ = static_cast<std::uint8_t>((wire_ & 0x0F) | Lines(s, 4) << 4);
                if (step == 1) wire_ = static_cast<std::uint8_t>((wire_ & 0xF0) | Lines(s, 4));
                break;
            case kModeProgram:
                if (!secured_ && Cell() < image_.size()) image_[Cell()] &= Reverse(wire_);
                break;
            case kModeRead: {
                const std::uint8_t out = Out(s.SocketFaults());
                const int nibble = (edges_ / p_.stepEdges) % 2 == 0 ? out >> 4 : out & 0x0F;
                for (int i = 0; i < 4; ++i) s.Drive(p_.data[static_cast<std::size_t>(i)], (nibble >> i) & 1);
                driving_ = true;
                break;
            }
            default:
                break;
        }
    }

    std::size_t Cell() const { return static_cast<std::size_t>(address_) % (1u << 10); }
    // The byte as the data lines carry it.
    std::uint8_t Out(const Faults& f) const {
        if (secured_ || Cell() >= image_.size()) return 0x00;
        std::uint8_t v = image_[Cell()];
        if (f.stuckBitMask && Cell() == f.stuckBitAddr) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return Reverse(v);
    }

    const Gms34xxPart& p_;
    std::vector<std::uint8_t> image_;
    bool damaged_ = false, driving_ = false, secured_ = false;
    int setup_ = -1, mode_ = -1, edges_ = 0, lastClock_ = -1;
    int address_ = 0;
    std::uint8_t wire_ = 0xFF;
};

const ChipModelRegistrar k34004("GMS34004", [] { return std::make_unique<Gms34xxChip>(k16); });
const ChipModelRegistrar k34112("GMS34112", [] { return std::make_unique<Gms34xxChip>(k20); });
const ChipModelRegistrar k34120("GMS34120", [] { return std::make_unique<Gms34xxChip>(k24); });

}  // namespace
}  // namespace fennick::sim
