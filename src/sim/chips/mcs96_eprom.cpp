// 87C196-family (MCS-96) microcontrollers in slave programming mode on
// their programming adapter. With VCC up and the reset pin low the part
// waits; reset rising with the mode pins at 5 (MD0 and MD2 high) enters
// slave programming. A falling edge of the latch strobe takes a word from
// the 16-bit bus: an odd value is a program command for the word at the
// address below it, an even one a read from that byte address. A low pulse
// of the program/read strobe then moves one word: a read drives the bus
// while the strobe is low and steps the address by two when the read-mode
// pin is low; a program pulse clears the bits that are 0 in the bus word
// (EPROM cells are erased to FFFFh), provided the programming voltage is
// on both VPP pins. Erasure needs ultraviolet light, which no programmer
// gives.
//
// CCB0 (byte address 2018h) holds the lock bits: bit 6 cleared protects the
// EPROM against reading (every word reads FFFFh but CCB0), bit 7 cleared
// against programming. The identifier word is read at 0070h. Array: the
// part's byte image from 0, EPROM from 2000h. Supply and programming
// windows are the model's own (VCC 5 V, VPP 12.5 V), not a data sheet's.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

struct Mcs96Part {
    const char* name;
    std::uint32_t bytes;  // image size: EPROM end
    std::uint16_t id;
    std::array<int, 4> md;
    int latch, strobe, readMode;
};

constexpr Mcs96Part kParts[] = {
    {"87C196KC", 0x6000, 0x89C6, {10, 9, 8, 7}, 13, 12, 11},
    {"87C196KD", 0xA000, 0x89CD, {10, 9, 8, 7}, 13, 12, 11},
    {"87C196CA", 0x6000, 0x89CA, {8, 9, 11, 10}, 13, 14, 24},
    {"87C196MC", 0x6000, 0x89CC, {11, 12, 13, 14}, 9, 8, 7},
};

constexpr std::array<int, 16> kBus{42, 41, 40, 39, 38, 37, 36, 33, 32, 31, 30, 29, 28, 27, 26, 25};
constexpr int kReset = 16, kVpp = 5, kVppSwitched = 35, kVcc = 44, kGnd = 43;
constexpr int kVccMinMv = 4500, kVccMaxMv = 5500, kVccDamageMv = 7000;
constexpr int kVppMinMv = 12000, kVppMaxMv = 13000, kVppDamageMv = 14000;
constexpr std::uint32_t kEprom = 0x2000, kCcb0 = 0x2018, kIdAddr = 0x0070;
constexpr int kSlaveMode = 5;

class Mcs96Chip : public ChipModel {
public:
    explicit Mcs96Chip(const Mcs96Part& p) : part_(p), image_(p.bytes, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return image_; }
    ProbePins Probe() const override { return {48, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        for (int pin : {kVpp, kVppSwitched})
            if (s.Millivolts(pin) > kVppDamageMv) Harm(s, "VPP above 14 V");
        if (vcc > kVccDamageMv) Harm(s, "VCC above 7 V");
        const bool powered = s.Millivolts(kGnd) == 0 && vcc >= kVccMinMv && vcc <= kVccMaxMv;
        if (!powered || s.SocketFaults().emptySocket) {
            slave_ = false;
            lastReset_ = lastLatch_ = lastStrobe_ = -1;
            Release(s);
            return;
        }
        const int reset = s.DrivenLevel(kReset);
        if (reset == 0) {
            slave_ = false;
            Release(s);
        } else if (reset == 1 && lastReset_ == 0) {
            int mode = 0;
            for (int i = 0; i < 4; ++i) mode |= (s.DrivenLevel(part_.md[static_cast<std::size_t>(i)]) == 1) << i;
            slave_ = mode == kSlaveMode;
            command_ = Command::None;
        }
        lastReset_ = reset;
        if (!slave_) return;
        const int latch = s.DrivenLevel(part_.latch);
        const int strobe = s.DrivenLevel(part_.strobe);
        if (latch == 0 && lastLatch_ == 1) Latch(s);
        if (strobe == 0 && lastStrobe_ == 1) StrobeFalls(s);
        if (strobe == 1 && lastStrobe_ == 0) StrobeRises(s);
        lastLatch_ = latch;
        lastStrobe_ = strobe;
    }

private:
    enum class Command { None, Read, Program };

    void Harm(SocketPins& s, const char* what) {
        if (damaged_) return;
        damaged_ = true;
        s.Damage(std::string(part_.name) + ": " + what);
    }

    void Release(SocketPins& s) {
        if (!driving_) return;
        for (int pin : kBus) s.Drive(pin, -1);
        driving_ = false;
    }

    std::uint16_t Bus(const SocketPins& s) const {
        std::uint16_t v = 0;
        for (int i = 0; i < 16; ++i)
            if (s.DrivenLevel(kBus[static_cast<std::size_t>(i)]) == 1) v = static_cast<std::uint16_t>(v | (1u << i));
        return v;
    }

    void Latch(SocketPins& s) {
        const std::uint16_t v = Bus(s);
        address_ = v & 0xFFFEu;
        command_ = (v & 1) ? Command::Program : Command::Read;
    }

    std::uint16_t Word(std::uint32_t a) const {
        if (a == kIdAddr) return part_.id;
        if (a < kEprom || a + 1 >= image_.size()) return 0xFFFF;
        if (a != kCcb0 && !(Ccb0() & 0x40)) return 0xFFFF;
        return static_cast<std::uint16_t>(image_[a] | (image_[a + 1] << 8));
    }

    std::uint16_t Ccb0() const { return static_cast<std::uint16_t>(image_[kCcb0] | (image_[kCcb0 + 1] << 8)); }

    void StrobeFalls(SocketPins& s) {
        if (command_ == Command::Read) {
            std::uint16_t w = Word(address_);
            if (const Faults& f = s.SocketFaults(); f.stuckBitMask && address_ / 2 == f.stuckBitAddr)
                w = static_cast<std::uint16_t>(w | f.stuckBitMask);
            for (int i = 0; i < 16; ++i) s.Drive(kBus[static_cast<std::size_t>(i)], (w >> i) & 1);
            driving_ = true;
        } else if (command_ == Command::Program) {
            data_ = Bus(s);
        }
    }

    void StrobeRises(SocketPins& s) {
        if (command_ == Command::Read) {
            Release(s);
            if (s.DrivenLevel(part_.readMode) == 0) address_ += 2;
            return;
        }
        if (command_ != Command::Program) return;
        const auto inWindow = [&](int pin) {
            const int mv = s.Millivolts(pin);
            return mv >= kVppMinMv && mv <= kVppMaxMv;
        };
        if (!inWindow(kVpp) || !inWindow(kVppSwitched)) return;
        if (address_ < kEprom || address_ + 1 >= image_.size()) return;
        if (!(Ccb0() & 0x80) && address_ != kCcb0) return;
        std::uint16_t keep = data_;
        if (const Faults& f = s.SocketFaults(); f.stuckBitMask && address_ / 2 == f.stuckBitAddr)
            keep = static_cast<std::uint16_t>(keep | f.stuckBitMask);
        image_[address_] &= static_cast<std::uint8_t>(keep);
        image_[address_ + 1] &= static_cast<std::uint8_t>(keep >> 8);
    }

    Mcs96Part part_;
    std::vector<std::uint8_t> image_;
    bool damaged_ = false, slave_ = false, driving_ = false;
    int lastReset_ = -1, lastLatch_ = -1, lastStrobe_ = -1;
    Command command_ = Command::None;
    std::uint32_t address_ = 0;
    std::uint16_t data_ = 0xFFFF;
};

struct Registrars {
    Registrars() {
        for (const Mcs96Part& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<Mcs96Chip>(p); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
