// GMS87C1202 OTP microcontroller in its programming mode. Select line S0
// stays low; on a rising strobe the part latches the bus as the high
// address byte (S1 and S2 low) or the low one (S2 high), drives the
// addressed byte onto the bus while the strobe is high (S1 high, S2 low), or
// with S1 and S2 high takes the bus value and sets its 1 bits in the byte
// when the strobe falls, provided the programming voltage is on. Cells start
// at 00h. The code is F800h-FFFFh; configuration byte i sits at F50h +
// 16 x i, byte 10 bit 2 locking the code, which then reads FFh and takes no
// more programming (the configuration bytes still do); being one-time
// programmable, the part keeps the lock for good. Array: the
// 64 KB address space (only those cells exist). Supply and programming
// windows are the model's own (VDD 5 V, VPP 12.5 V), not a data sheet's.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr std::array<int, 8> kData{29, 30, 31, 32, 17, 18, 19, 20};
constexpr int kS0 = 22, kS1 = 23, kS2 = 24, kStrobe = 25;
constexpr int kVdd = 15, kVss = 34, kVpp = 21, kPackagePins = 20;
constexpr int kVddMinMv = 4500, kVddMaxMv = 5500, kVddDamageMv = 7000;
constexpr int kVppMinMv = 12000, kVppMaxMv = 13000, kVppDamageMv = 14000;
constexpr std::uint32_t kCodeFirst = 0xF800, kCfgFirst = 0xF50, kCfgLast = 0xFF0;
constexpr std::uint8_t kLockBit = 0x04;

bool IsCfg(std::uint32_t a) { return a >= kCfgFirst && a <= kCfgLast && (a & 0x0F) == 0; }

class Gms87c1202Chip : public ChipModel {
public:
    Gms87c1202Chip() : image_(0x10000, 0x00) {}

    std::vector<std::uint8_t>& Array() override { return image_; }
    ProbePins Probe() const override {
        const int ofs = 24 - kPackagePins / 2;
        return {kPackagePins, {kVss - ofs}, {kVdd - ofs}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(kVdd), vpp = s.Millivolts(kVpp);
        if (vdd > kVddDamageMv) Harm(s, "VDD above 7 V");
        if (vpp > kVppDamageMv) Harm(s, "VPP above 14 V");
        const bool powered = s.Millivolts(kVss) == 0 && vdd >= kVddMinMv && vdd <= kVddMaxMv;
        if (!powered || s.SocketFaults().emptySocket) {
            lastStrobe_ = -1;
            Release(s);
            return;
        }
        const int strobe = s.DrivenLevel(kStrobe);
        if (strobe == 1 && lastStrobe_ == 0) Rises(s);
        if (strobe == 0 && lastStrobe_ == 1) Falls(s, vpp >= kVppMinMv && vpp <= kVppMaxMv);
        lastStrobe_ = strobe;
    }

private:
    void Harm(SocketPins& s, const char* what) {
        if (damaged_) return;
        damaged_ = true;
        s.Damage(std::string("GMS87C1202: ") + what);
    }

    void Release(SocketPins& s) {
        if (!driving_) return;
        for (int pin : kData) s.Drive(pin, -1);
        driving_ = false;
    }

    std::uint8_t Bus(const SocketPins& s) const {
        std::uint8_t v = 0;
        for (int i = 0; i < 8; ++i)
            if (s.DrivenLevel(kData[static_cast<std::size_t>(i)]) == 1) v = static_cast<std::uint8_t>(v | (1u << i));
        return v;
    }

    std::uint32_t Address() const { return static_cast<std::uint32_t>(high_ << 8 | low_); }
    bool Exists(std::uint32_t a) const { return a >= kCodeFirst || IsCfg(a); }
    bool Locked() const { return image_[kCfgFirst + 16 * 10] & kLockBit; }

    void Rises(SocketPins& s) {
        programming_ = false;
        if (s.DrivenLevel(kS0) != 0) return;
        const bool s1 = s.DrivenLevel(kS1) == 1, s2 = s.DrivenLevel(kS2) == 1;
        if (!s1 && !s2) high_ = Bus(s);
        if (!s1 && s2) low_ = Bus(s);
        if (s1 && !s2) {
            const std::uint32_t a = Address();
            std::uint8_t v = Exists(a) ? image_[a] : 0x00;
            if (a >= kCodeFirst && Locked()) v = 0xFF;
            if (const Faults& f = s.SocketFaults(); f.stuckBitMask && a == f.stuckBitAddr)
                v = static_cast<std::uint8_t>(v | f.stuckBitMask);
            for (int i = 0; i < 8; ++i) s.Drive(kData[static_cast<std::size_t>(i)], (v >> i) & 1);
            driving_ = true;
        }
        if (s1 && s2) {
            programming_ = true;
            data_ = Bus(s);
        }
    }

    void Falls(SocketPins& s, bool vppOn) {
        Release(s);
        if (!programming_ || !vppOn) return;
        programming_ = false;
        const std::uint32_t a = Address();
        if (a >= kCodeFirst && Locked()) return;
        if (Exists(a)) image_[a] = static_cast<std::uint8_t>(image_[a] | data_);
    }

    std::vector<std::uint8_t> image_;
    bool damaged_ = false, driving_ = false, programming_ = false;
    int lastStrobe_ = -1;
    std::uint8_t high_ = 0, low_ = 0, data_ = 0;
};

const ChipModelRegistrar kRegistrar("GMS87C1202", [] { return std::make_unique<Gms87c1202Chip>(); });

}  // namespace
}  // namespace fennick::sim
