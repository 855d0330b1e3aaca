// Word-wide flash packages of several JEDEC dies behind separate chip
// enables (the S71PL / S71GL kind). Each die is the JEDEC NOR model of its
// own array; the package leads the 48-pin TSOP's bus to every die and each
// die's CE# to a socket pin of its own: die 0 on CE# (26), die 1 on 14,
// die 2 on 12 and die 3 on 47, the pins that a single part uses for WP#,
// RESET# and BYTE# (the dies' own RESET# and WP# are held high in the
// package). The dies keep their cells one after the other in Array().
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/jedec_nor.h"
#include "sim/faults.h"

namespace fennick::sim {
namespace {

constexpr int kCe = 26, kVcc = 37;
constexpr std::array<int, 4> kDieCe{kCe, 14, 12, 47};
constexpr std::array<int, 3> kTiedHigh{12, 14, 47};  // RESET#, WP#/ACC and BYTE# of a die

struct MultiDieRow {
    const char* prefix;
    int dies;
    JedecWordDie die;
};

// The socket as one die sees it: its own CE# on pin 26, the die-select
// pins of the others as its tied-high inputs, and the socket's faults moved
// to the die's own addresses.
class DieSocket : public SocketPins {
public:
    DieSocket(SocketPins& s, int die, std::uint32_t dieBytes, const Faults& f) : s_(s), die_(die) {
        faults_ = f;
        const std::uint32_t words = dieBytes / 2, first = static_cast<std::uint32_t>(die) * words;
        if (f.stuckBitMask && f.stuckBitAddr >= first && f.stuckBitAddr < first + words)
            faults_.stuckBitAddr = f.stuckBitAddr - first;
        else
            faults_.stuckBitMask = 0;
        const std::int64_t from = static_cast<std::int64_t>(die) * dieBytes;
        if (f.chipNeverReadyFrom >= 0)
            faults_.chipNeverReadyFrom =
                f.chipNeverReadyFrom < from + dieBytes ? std::max<std::int64_t>(f.chipNeverReadyFrom - from, 0) : -1;
    }
    int Millivolts(int pin) const override {
        if (pin == kCe) return s_.Millivolts(kDieCe[static_cast<std::size_t>(die_)]);
        if (TiedHigh(pin)) return s_.Millivolts(kVcc);
        return s_.Millivolts(pin);
    }
    int DrivenLevel(int pin) const override {
        if (pin == kCe) return s_.DrivenLevel(kDieCe[static_cast<std::size_t>(die_)]);
        if (TiedHigh(pin)) return 1;
        return s_.DrivenLevel(pin);
    }
    bool GroundSwitched(int pin) const override { return s_.GroundSwitched(pin); }
    void Drive(int pin, int level) override {
        if (pin != kCe && !TiedHigh(pin)) s_.Drive(pin, level);
    }
    std::uint64_t NowUs() const override { return s_.NowUs(); }
    void Damage(const std::string& what) override { s_.Damage("die " + std::to_string(die_) + ": " + what); }
    const Faults& SocketFaults() const override { return faults_; }

private:
    static bool TiedHigh(int pin) {
        for (int p : kTiedHigh)
            if (p == pin) return true;
        return false;
    }
    SocketPins& s_;
    int die_;
    Faults faults_;
};

class MultiDieNor : public ChipModel {
public:
    explicit MultiDieNor(const MultiDieRow& row)
        : row_(row), whole_(static_cast<std::size_t>(row.dies) * row.die.bytes, 0xFF) {
        for (int i = 0; i < row.dies; ++i)
            dies_.push_back(MakeJedecWordDie(row.die, std::span<std::uint8_t>(whole_).subspan(
                                                          static_cast<std::size_t>(i) * row.die.bytes, row.die.bytes)));
    }
    void PinsChanged(SocketPins& s) override {
        // The dies not selected first: a die that releases the bus must not
        // undo the one that drives it.
        std::vector<int> order;
        for (int i = 0; i < row_.dies; ++i)
            if (!Selected(s, i)) order.push_back(i);
        for (int i = 0; i < row_.dies; ++i)
            if (Selected(s, i)) order.push_back(i);
        for (int i : order) {
            DieSocket view(s, i, row_.die.bytes, s.SocketFaults());
            dies_[static_cast<std::size_t>(i)]->PinsChanged(view);
        }
    }
    std::vector<std::uint8_t>& Array() override { return whole_; }
    ProbePins Probe() const override { return dies_.front()->Probe(); }

private:
    bool Selected(SocketPins& s, int die) const {
        const int pin = kDieCe[static_cast<std::size_t>(die)];
        const int l = s.DrivenLevel(pin);
        return l == 0 || (l < 0 && s.Millivolts(pin) >= 0 && s.Millivolts(pin) < 1500);
    }
    const MultiDieRow& row_;
    std::vector<std::unique_ptr<ChipModel>> dies_;
    std::vector<std::uint8_t> whole_;
};

// Packages of one or two dies of the GL and PL kinds (die layouts and
// identifiers not checked against the data sheets: uniform 64 KB sectors).
constexpr MultiDieRow kS71gl064n{"S71GL064N", 1, {"S71GL064N", 0x800000, 0x01, 0x227E}};
constexpr MultiDieRow kS71gl032n{"S71GL032N", 1, {"S71GL032N", 0x400000, 0x01, 0x227E}};
constexpr MultiDieRow kS71pl032j{"S71PL032J", 1, {"S71PL032J", 0x400000, 0x01, 0x227E}};
constexpr MultiDieRow kS71pl129j{"S71PL129J", 2, {"S71PL129J", 0x800000, 0x01, 0x227E}};
// The 128 Mbit one-die PL parts (NB0, NC0) take the short unlock addresses.
constexpr MultiDieRow kS71pl127n{"S71PL127N", 1, {"S71PL127N", 0x1000000, 0x01, 0x227E}};

template <const MultiDieRow& Row>
ChipModelFactory Factory() {
    return [] { return std::make_unique<MultiDieNor>(Row); };
}

const ChipModelRegistrar kRegGl064n("S71GL064N", Factory<kS71gl064n>());
const ChipModelRegistrar kRegGl032n("S71GL032N", Factory<kS71gl032n>());
const ChipModelRegistrar kRegPl032j("S71PL032J", Factory<kS71pl032j>());
const ChipModelRegistrar kRegPl129j("S71PL129J", Factory<kS71pl129j>());
const ChipModelRegistrar kRegPl127n("S71PL127N", Factory<kS71pl127n>());

}  // namespace
}  // namespace fennick::sim
