// CMOS one-time PROMs of the WS57C kind in the 24-pin bipolar PROM pinouts
// (2K, 4K and 8K x 8). A fresh part reads all ones; a programming pulse only
// clears bits. The outputs follow the address while VCC is up and every chip
// select sits at its active level. With VCC up and the programming voltage
// on the chip-select pin 20, the byte on the outputs is taken into the
// addressed cell when the pulse ends, if the pulse lasted long enough; a
// shorter one changes nothing. The select pin at the programming voltage
// also keeps the outputs off. More than 7 V on VCC or 14 V on pin 20 damages
// the part. Pinouts follow our pin maps; the programming window and limits
// are not checked against the data sheets (unconfirmed).
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;
constexpr int kInputHighMv = 2000;
constexpr int kVppProgramMv = 12000, kVppMaxMv = 14000;
constexpr std::uint64_t kMinPulseUs = 100;
constexpr int kPins = 24, kVccPin = 24, kGndPin = 12, kVppPin = 20;

struct Select {
    int pin;     // package pin
    int active;  // level that enables the outputs
};

struct Ws57cLayout {
    std::vector<int> addr;  // package pins of A0 upward
    std::vector<Select> selects;
};

// A0..A7 on 8..1, then 23, 22, 21 (and 19, 18); data on 9..11 and 13..17.
const Ws57cLayout k2Kx8{{8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 21}, {{20, 0}, {19, 1}, {18, 1}}};
const Ws57cLayout k4Kx8{{8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 21, 19}, {{20, 0}, {18, 1}}};
const Ws57cLayout k8Kx8{{8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 21, 19, 18}, {{20, 0}}};
constexpr int kData[8] = {9, 10, 11, 13, 14, 15, 16, 17};

struct Ws57cRow {
    const char* prefix;
    const Ws57cLayout* layout;
};

const Ws57cRow kRows[] = {
    {"WS57C43", &k4Kx8},
    {"WS57C49", &k8Kx8},
    {"WS57C191", &k2Kx8},
    {"WS57C291", &k2Kx8},
};

class Ws57cProm : public ChipModel {
public:
    explicit Ws57cProm(const Ws57cRow& row)
        : row_(row), l_(*row.layout), array_(std::size_t{1} << l_.addr.size(), 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {kGndPin}, {kVccPin}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = Mv(s, kVccPin), vpp = Mv(s, kVppPin);
        Harm(s, vcc > kVccMaxMv, vccHarm_, "VCC above 7 V");
        Harm(s, vpp > kVppMaxMv, vppHarm_, "pin 20 above 14 V");
        const bool powered = Mv(s, kGndPin) == 0 && vcc >= kVccMinMv;
        const bool programming = powered && vpp >= kVppProgramMv;
        if (programming && !programming_) pulseStart_ = s.NowUs();
        if (programming) {
            // What the outputs carry while the pulse lasts is what is taken.
            pulseAddr_ = Address(s);
            pulseData_ = 0;
            for (int i = 0; i < 8; ++i)
                if (Level(s, kData[i]) == 1) pulseData_ = static_cast<std::uint8_t>(pulseData_ | (1u << i));
        } else if (programming_ && powered && s.NowUs() - pulseStart_ >= kMinPulseUs) {
            array_[pulseAddr_] = static_cast<std::uint8_t>(array_[pulseAddr_] & pulseData_);
        }
        programming_ = programming;
        bool outputs = powered && vcc <= kVccMaxMv && vpp < kVppProgramMv;
        for (const Select& sel : l_.selects)
            if (Level(s, sel.pin) != sel.active) outputs = false;
        std::uint8_t value = 0xFF;
        if (outputs) {
            const std::size_t a = Address(s);
            value = array_[a];
            const auto& f = s.SocketFaults();
            // A stuck bit stays 1: programming cannot clear it.
            if (f.stuckBitMask && a == f.stuckBitAddr % array_.size()) value |= f.stuckBitMask;
        }
        for (int i = 0; i < 8; ++i) s.Drive(Sock(kData[i]), outputs ? (value >> i) & 1 : -1);
    }

private:
    static int Sock(int pin) { return SocketPinOf(pin, kPins); }
    static int Mv(SocketPins& s, int pin) { return s.Millivolts(Sock(pin)); }
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(Sock(pin));
        if (l >= 0) return l;
        const int mv = s.Millivolts(Sock(pin));
        return mv < 0 || mv >= kInputHighMv ? 1 : 0;
    }
    std::size_t Address(SocketPins& s) const {
        std::size_t a = 0;
        for (std::size_t i = 0; i < l_.addr.size(); ++i)
            if (Level(s, l_.addr[i]) == 1) a |= std::size_t{1} << i;
        return a;
    }
    void Harm(SocketPins& s, bool over, bool& noted, const char* what) {
        if (over && !noted) {
            noted = true;
            s.Damage(std::string(row_.prefix) + ": " + what);
        }
    }

    Ws57cRow row_;
    Ws57cLayout l_;
    std::vector<std::uint8_t> array_;
    bool programming_ = false;
    std::uint64_t pulseStart_ = 0;
    std::size_t pulseAddr_ = 0;
    std::uint8_t pulseData_ = 0xFF;
    bool vccHarm_ = false, vppHarm_ = false;
};

struct Registrars {
    Registrars() {
        for (const Ws57cRow& row : kRows)
            RegisterChipModel(row.prefix, [&row] { return std::make_unique<Ws57cProm>(row); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
