// The P89C669 (PLCC44, package pin n on socket pin n + 2) in its parallel
// mode. With RST high the chip takes the mode after two PSEN falls, the
// first with 55h on A0..A7, the second with AAh. A0..A16 address the code,
// data on P0, the mode on P3.0, P3.1, P3.7 and P2.6; reads need CE and OE
// low, writes a low PROG pulse with CE low and 12 V on EA/VPP.
// - Mode 1 programs a code byte and reads it back, mode 0 reads it, mode 10
//   reads it for the erase verify; mode 2 reads a special-area byte back.
// - Modes 2 and 15 write and read a special cell by A13..A16: 0 status byte,
//   2 and 3 the boot vectors (blank 00h, programming sets bits), 1 the I2C
//   slave address (blank FFh, programming clears bits), 4 the configuration
//   bit (reads 80h once written with 00h), 5..7 the lock bits 1..3 (written
//   with 00h; cell 5 reads the security status 2, 6 or 14), 6..8 read the
//   identification bytes. A13..A16 = 15 selects the special area at A0..A12.
// - Mode 7 erase pulses clear the code, the special area, the configuration
//   bit and the lock bits (the second pulse since the last erase does);
//   mode 9 clears the status byte, the I2C address and the boot vectors.
// - Lock bit 2 stops reads of code and special area (the data lines float),
//   lock bit 1 their programming.
#include "sim/chips/p89c669.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int Plcc(int packagePin) { return packagePin + 2; }
constexpr std::array<int, 17> kAddr{4, 5, 6, 7, 8, 9, 10, 11, 26, 27, 28, 29, 30, 31, 18, 19, 20};
constexpr std::array<int, 8> kData{45, 44, 43, 42, 41, 40, 39, 38};
constexpr std::array<int, 4> kMode{13, 15, 21, 32};
constexpr int kRst = Plcc(10), kCe = 17, kOe = 33, kProg = 35, kPsen = 34, kVpp = 37, kVcc = Plcc(44), kGnd = Plcc(22);
constexpr std::uint32_t kCodeBytes = 0x18000, kAreaBytes = 0x2000;
constexpr int kAreaSelect = 15;
constexpr std::array<std::uint8_t, 3> kId{0xFF, 0x15, 0x81};  // cells 6, 7, 8
constexpr int kVppMinMv = 11500, kVppMaxMv = 13000, kVccMinMv = 4500, kVccMaxMv = 5500;
constexpr int kErase7ToBlank = 2;

class P89c669Model : public ChipModel, public P89c669State {
public:
    P89c669Model() : code_(kCodeBytes, 0xFF), area_(kAreaBytes, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return code_; }
    ProbePins Probe() const override { return {44, {22}, {44}}; }
    std::uint8_t SpecialCell(int cell) const override {
        if (cell == 5) return static_cast<std::uint8_t>(locks_ << 1);
        if (cell >= 6 && cell <= 8) return kId[static_cast<std::size_t>(cell - 6)];
        return cell >= 0 && cell < 5 ? cells_[static_cast<std::size_t>(cell)] : 0xFF;
    }
    std::span<const std::uint8_t> SpecialArea() const override { return area_; }
    void SetSpecialAreaByte(std::uint32_t offset, std::uint8_t value) override {
        area_[offset & (kAreaBytes - 1)] = value;
    }
    int LockBits() const override { return locks_; }

    void PinsChanged(SocketPins& s) override {
        if (s.Millivolts(kVpp) > kVppMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage("P89C669: VPP above its maximum");
        }
        const int vcc = s.Millivolts(kVcc);
        if (s.Millivolts(kGnd) != 0 || vcc < kVccMinMv || vcc > kVccMaxMv || Level(s, kRst) != 1) {
            stage_ = 0;
            Release(s);
            lastPsen_ = lastProg_ = 1;
            return;
        }
        const int psen = Level(s, kPsen);
        if (psen == 0 && lastPsen_ == 1) {
            const std::uint32_t low = Lines(s, std::span<const int>(kAddr).first(8));
            stage_ = low == 0x55 ? 1 : (stage_ == 1 && low == 0xAA ? 2 : 0);
        }
        lastPsen_ = psen;
        if (stage_ != 2) {
            Release(s);
            return;
        }
        const int prog = Level(s, kProg);
        if (prog == 0 && lastProg_ == 1 && Level(s, kCe) == 0) {
            pulsing_ = true;
            pulseMode_ = static_cast<int>(Lines(s, kMode));
            pulseAddr_ = Lines(s, kAddr);
            pulseData_ = static_cast<std::uint8_t>(Lines(s, kData));
            pulseVpp_ = s.Millivolts(kVpp) >= kVppMinMv;
        } else if (prog == 1 && lastProg_ == 0 && pulsing_) {
            pulsing_ = false;
            if (pulseVpp_) Pulse();
        }
        lastProg_ = prog;
        Outputs(s);
    }

private:
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        if (l == 1 && s.GroundSwitched(pin)) return 0;
        if (l >= 0) return l;
        return s.Millivolts(pin) >= 1500 ? 1 : 0;
    }
    static std::uint32_t Lines(SocketPins& s, std::span<const int> pins) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < pins.size(); ++i) v |= static_cast<std::uint32_t>(Level(s, pins[i])) << i;
        return v;
    }
    static int CellOf(std::uint32_t a) { return static_cast<int>(a >> 13 & 0x0F); }

    void Pulse() {
        const int cell = CellOf(pulseAddr_);
        switch (pulseMode_) {
            case 1:
                if (!(locks_ & 1) && pulseAddr_ < kCodeBytes) code_[pulseAddr_] &= pulseData_;
                break;
            case 2:
                if (cell == kAreaSelect) {
                    if (!(locks_ & 1)) area_[pulseAddr_ & (kAreaBytes - 1)] &= pulseData_;
                } else if (cell == 1) {
                    cells_[1] &= pulseData_;
                } else if (cell == 0 || cell == 2 || cell == 3) {
                    cells_[static_cast<std::size_t>(cell)] |= pulseData_;
                } else if (cell == 4 && pulseData_ == 0) {
                    cells_[4] = 0x80;
                } else if (cell >= 5 && cell <= 7 && pulseData_ == 0) {
                    locks_ |= 1 << (cell - 5);
                }
                break;
            case 7:
                if (++erase7_ >= kErase7ToBlank) {
                    erase7_ = 0;
                    std::fill(code_.begin(), code_.end(), 0xFF);
                    std::fill(area_.begin(), area_.end(), 0xFF);
                    cells_[4] = 0;
                    locks_ = 0;
                }
                break;
            case 9:
                cells_[0] = cells_[2] = cells_[3] = 0x00;
                cells_[1] = 0xFF;
                break;
            default:
                break;
        }
    }
    void Outputs(SocketPins& s) {
        if (Level(s, kCe) != 0 || Level(s, kOe) != 0 || Level(s, kProg) == 0) {
            Release(s);
            return;
        }
        const std::uint32_t a = Lines(s, kAddr);
        const int mode = static_cast<int>(Lines(s, kMode));
        int value = -1;
        if ((mode == 0 || mode == 1 || mode == 10) && a < kCodeBytes && !(locks_ & 2)) {
            value = code_[a];
            const auto& f = s.SocketFaults();
            if (f.stuckBitMask && a == f.stuckBitAddr) value |= f.stuckBitMask;
        } else if (mode == 15 || (mode == 2 && CellOf(a) == kAreaSelect)) {
            const int cell = CellOf(a);
            if (cell == kAreaSelect) {
                if (!(locks_ & 2)) value = area_[a & (kAreaBytes - 1)];
            } else if (cell <= 8) {
                value = SpecialCell(cell);
            }
        }
        if (value < 0) {
            Release(s);
            return;
        }
        for (std::size_t i = 0; i < kData.size(); ++i) s.Drive(kData[i], value >> i & 1);
    }
    static void Release(SocketPins& s) {
        for (int p : kData) s.Drive(p, -1);
    }

    std::vector<std::uint8_t> code_, area_;
    std::array<std::uint8_t, 5> cells_{0x00, 0xFF, 0x00, 0x00, 0x00};
    int locks_ = 0, erase7_ = 0, stage_ = 0;
    int lastPsen_ = 1, lastProg_ = 1;
    bool pulsing_ = false, pulseVpp_ = false, damaged_ = false;
    int pulseMode_ = 0;
    std::uint32_t pulseAddr_ = 0;
    std::uint8_t pulseData_ = 0xFF;
};

const ChipModelRegistrar kRegP89c669("P89C669", [] { return std::make_unique<P89c669Model>(); });

}  // namespace
}  // namespace fennick::sim
