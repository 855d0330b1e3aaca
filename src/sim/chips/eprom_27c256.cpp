// 27C256: 32K x 8 UV EPROM / OTP in the 28-pin JEDEC byte-wide pinout.
// Reads with VCC up and /CE, /OE low. Programs with VPP at 12.75 V on pin 1:
// a /CE pulse with /OE high writes the data lines into the addressed byte,
// and programming can only clear bits. More than 14 V on VPP or 7 V on VCC
// damages the part. With 11.5 to 13 V on A9 the outputs give the electronic
// signature instead of the array: the maker's code at A0 low, the device code
// at A0 high.
#include <array>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 28;
constexpr int kVpp = 1, kGnd = 14, kCe = 20, kOe = 22, kVcc = 28;
constexpr std::array<int, 15> kAddress{10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2, 26, 27};  // A0..A14
constexpr std::array<int, 8> kData{11, 12, 13, 15, 16, 17, 18, 19};                          // Q0..Q7
constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;
constexpr int kVppProgramMv = 12000, kVppMaxMv = 14000;
constexpr int kA9 = 24, kIdMinMv = 11500, kIdMaxMv = 13000, kA9MaxMv = 14000;
struct Signature {
    std::uint8_t maker, device;
};

class Eprom27C256 : public ChipModel {
public:
    explicit Eprom27C256(Signature id) : array_(32768, 0xFF), id_(id) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(kVcc));
        const int vpp = s.Millivolts(Sock(kVpp));
        const bool grounded = s.Millivolts(Sock(kGnd)) == 0;
        if (vcc > kVccMaxMv && !vccDamage_) {
            vccDamage_ = true;
            s.Damage("27C256: VCC above 7 V");
        }
        if (vpp > kVppMaxMv && !vppDamage_) {
            vppDamage_ = true;
            s.Damage("27C256: VPP above 14 V");
        }
        const int a9 = s.Millivolts(Sock(kA9));
        if (a9 > kA9MaxMv && !a9Damage_) {
            a9Damage_ = true;
            s.Damage("27C256: A9 above 14 V");
        }
        const bool powered = grounded && vcc >= kVccMinMv;
        const int ce = Level(s, kCe), oe = Level(s, kOe);
        if (powered && vpp >= kVppProgramMv) {
            // A falling /CE with /OE high starts a program pulse.
            if (ce == 0 && lastCe_ == 1 && oe == 1) {
                std::uint8_t data = 0;
                for (std::size_t i = 0; i < kData.size(); ++i)
                    if (Level(s, kData[i]) == 1) data = static_cast<std::uint8_t>(data | (1u << i));
                array_[Address(s)] &= data;
            }
        }
        lastCe_ = ce;
        const bool outputs = powered && ce == 0 && oe == 0;
        const bool signature = a9 >= kIdMinMv && a9 <= kIdMaxMv;
        std::uint8_t value = outputs ? array_[Address(s)] : 0;
        if (outputs && signature) {
            Signature id = id_;
            if (s.SocketFaults().wrongId) id.device = static_cast<std::uint8_t>(id.device ^ 0xFF);
            value = Level(s, kAddress[0]) ? id.device : id.maker;
        }
        const auto& f = s.SocketFaults();
        if (outputs && !signature && f.stuckBitMask && Address(s) == (f.stuckBitAddr & 0x7FFF)) value |= f.stuckBitMask;
        for (std::size_t i = 0; i < kData.size(); ++i) s.Drive(Sock(kData[i]), outputs ? (value >> i) & 1 : -1);
    }

private:
    static int Sock(int pin) { return SocketPinOf(pin, kPins); }
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 1 : l;  // an input left open floats high
    }
    std::size_t Address(SocketPins& s) const {
        std::size_t a = 0;
        for (std::size_t i = 0; i < kAddress.size(); ++i)
            if (Level(s, kAddress[i]) == 1) a |= std::size_t{1} << i;
        return a;
    }

    std::vector<std::uint8_t> array_;
    int lastCe_ = 1;
    Signature id_;
    bool vccDamage_ = false, vppDamage_ = false, a9Damage_ = false;
};

// Signatures from the makers' data sheets; a part of no known maker answers
// like an erased byte.
const ChipModelRegistrar kRegistrar("27C256", [] { return std::make_unique<Eprom27C256>(Signature{0xFF, 0xFF}); });
const ChipModelRegistrar kRegistrarA("AT27C256R", [] { return std::make_unique<Eprom27C256>(Signature{0x1E, 0x8C}); });
const ChipModelRegistrar kRegistrarM("M27C256", [] { return std::make_unique<Eprom27C256>(Signature{0x20, 0x8D}); });

}  // namespace
}  // namespace fennick::sim
