// The register-bus EPROM microcontroller test part (REGBUS-170-4K, DIP40):
// 4 KB of electrically erasable cells behind a 16-bit address bus (A0-A15
// on socket pins 5-20), data lines D0-D7 on 25-32, five mode lines (40, 41,
// 42, 43, 33 for bits 0-4), a standby line (36, high: the chip ignores its
// strobes), an erase strobe (37, low active), an output enable (38, low
// active), a program strobe (39), and a pulse window (22, low active).
// VDD on pin 44 (4.0-5.5 V), VSS on 24, the programming voltage on 35.
// - With the output enable low the addressed cell is on the data lines in
//   every mode but 14.
// - Mode 12 programs: a rising program strobe in the window with 12 V or
//   more burns the data lines' 0 bits into the cell.
// - Mode 15: an erase strobe in the window with 13.5 V or more sets every
//   cell to FFh; mode 13: the same clears the security bit.
// - Mode 14: a program strobe sets the security bit, after which the cells
//   read 00h and take no program pulse.
// Past 4 KB the bus reads FFh. These are the model's own rules: no data
// sheet names such a part.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/byte_bus_output.h"

namespace fennick::sim {
namespace {

constexpr std::array<int, 8> kData = {25, 26, 27, 28, 29, 30, 31, 32};
constexpr std::array<int, 5> kMode = {40, 41, 42, 43, 33};
constexpr int kFirstAddr = 5, kStandby = 36, kErase = 37, kOutputEnable = 38, kProgram = 39, kWindow = 22;
constexpr int kVdd = 44, kVss = 24, kVpp = 35, kPackagePins = 40;
constexpr int kVddMinMv = 4000, kVddMaxMv = 5500, kVddDamageMv = 7000;
constexpr int kVppProgramMv = 12000, kVppEraseMv = 13500, kVppDamageMv = 15000;
constexpr int kModeMemory = 12, kModeErase = 15, kModeFree = 13, kModeSecurity = 14;
constexpr std::size_t kCells = 0x1000;

class RegBusEpromChip : public ChipModel {
public:
    RegBusEpromChip() : image_(kCells, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return image_; }
    ProbePins Probe() const override {
        const int ofs = 24 - kPackagePins / 2;
        return {kPackagePins, {kVss - ofs}, {kVdd - ofs}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(kVdd), vpp = s.Millivolts(kVpp);
        if (!damaged_ && (vdd > kVddDamageMv || vpp > kVppDamageMv)) {
            damaged_ = true;
            s.Damage(vdd > kVddDamageMv ? "register-bus part: VDD above 7 V" : "register-bus part: VPP above 15 V");
        }
        const bool powered = s.Millivolts(kVss) == 0 && vdd >= kVddMinMv && vdd <= kVddMaxMv;
        if (!powered || s.SocketFaults().emptySocket || s.DrivenLevel(kStandby) != 0) {
            lastProgram_ = lastErase_ = -1;
            Release(s);
            return;
        }
        const int mode = Lines(s, kMode.data(), kMode.size());
        const int program = s.DrivenLevel(kProgram) == 1, erase = s.DrivenLevel(kErase) == 0;
        const bool window = s.DrivenLevel(kWindow) == 0;
        if (program && lastProgram_ == 0 && window) Program(s, mode, vpp);
        if (erase && lastErase_ == 0 && window && vpp >= kVppEraseMv) {
            if (mode == kModeErase) std::fill(image_.begin(), image_.end(), 0xFF);
            if (mode == kModeFree) secured_ = false;
        }
        lastProgram_ = program;
        lastErase_ = erase;
        if (mode != kModeSecurity && s.DrivenLevel(kOutputEnable) == 0)
            Output(s);
        else
            Release(s);
    }

private:
    static int Lines(const SocketPins& s, const int* pins, std::size_t n) {
        int v = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (s.DrivenLevel(pins[i]) == 1) v |= 1 << i;
        return v;
    }
    std::size_t Address(const SocketPins& s) const {
        std::size_t a = 0;
        for (int i = 0; i < 16; ++i)
            if (s.DrivenLevel(kFirstAddr + i) == 1) a |= std::size_t{1} << i;
        return a;
    }
    void Program(const SocketPins& s, int mode, int vpp) {
        if (vpp < kVppProgramMv) return;
        if (mode == kModeSecurity) secured_ = true;
        const std::size_t a = Address(s);
        if (mode == kModeMemory && !secured_ && a < kCells)
            image_[a] &= static_cast<std::uint8_t>(Lines(s, kData.data(), kData.size()));
    }
    void Output(SocketPins& s) { out_.Drive(s, image_, Address(s), secured_); }
    void Release(SocketPins& s) { out_.Release(s); }

    std::vector<std::uint8_t> image_;
    ByteBusOutput out_{kData};
    bool damaged_ = false, secured_ = false;
    int lastProgram_ = -1, lastErase_ = -1;
};

const ChipModelRegistrar kRegistrar("REGBUS-170", [] { return std::make_unique<RegBusEpromChip>(); });

}  // namespace
}  // namespace fennick::sim
