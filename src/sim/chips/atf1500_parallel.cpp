// ATF1500-type CPLDs in their parallel programming mode, on the 44-pin
// adapter (socket pins: VCC 5, 17, 25, 37; ground 12, 24, 32, 44). With the
// part powered and 11 V on socket pin 3, eight pins (6 .. 11, 14, 15, bit 0
// first) address a row and a 177-stage shift register reaches it: a rising
// clock (pin 45) moves it one stage towards data out (pin 26) and takes data
// in (pin 13) at its far end. A strobe pulse (pin 4) with program enable
// (pin 46) low loads the addressed row into the register; with program
// enable high it writes the row from the stages' inputs, that is what the
// register would hold after one more clock (so bit 176 is the level standing
// on data in). Cells only go from 1 to 0, and only for a pulse of at least
// kMinProgramUs. Row 246 is the bulk erase (at least kMinEraseUs), which
// clears the security cell too; row 255 holds the 12-character signature
// (last character first, least significant bit first). Bit 176 of row 0 is
// the security cell: once it is 0 the array reads as zeros and takes no
// programming until an erase. The high-voltage entry sequence of the older
// parts is not modelled (a trace shows it).
//
// The image keeps rows 0 .. 151 and then row 254, 23 bytes each.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVppPin = 3, kStrobe = 4, kDataIn = 13, kClock = 45, kDataOut = 26, kProgramEnable = 46;
constexpr std::array<int, 8> kAddress{6, 7, 8, 9, 10, 11, 14, 15};
constexpr std::array<int, 4> kVcc{5, 17, 25, 37}, kGnd{12, 24, 32, 44};
constexpr int kRowBits = 177, kRowBytes = 23, kArrayRows = 152, kExtraRow = 254, kEraseRow = 246, kSignatureRow = 255;
constexpr int kSecurityBit = 176;
// The model's own figures.
constexpr int kVccMinMv = 4500, kVccHarmMv = 7000, kVppMinMv = 10500, kHighHarmMv = 13000;
constexpr std::uint64_t kMinProgramUs = 1000, kMinEraseUs = 20000;

struct Atf1500Row {
    const char* name;
    const char* signature;  // twelve characters
};
const Atf1500Row kRows[] = {
    {"ATF1500", "001F15000000"},
    {"ATF1500A", "001F1500A000"},
};

class Atf1500 : public ChipModel {
public:
    explicit Atf1500(const Atf1500Row& row)
        : row_(row), array_(static_cast<std::size_t>(kRowBytes) * (kArrayRows + 1), 0xFF) {}
    std::vector<std::uint8_t>& Array() override { return array_; }
    // Package pins: the adapter takes package pin n to socket pin n + 2.
    ProbePins Probe() const override { return {44, {10, 22, 30, 42}, {3, 15, 23, 35}}; }

    void PinsChanged(SocketPins& s) override {
        bool powered = true;
        for (int p : kVcc) {
            const int mv = s.Millivolts(p);
            if (mv > kVccHarmMv) Harm(s, "VCC above 7 V");
            powered = powered && mv >= kVccMinMv;
        }
        for (int p : kGnd) powered = powered && s.Millivolts(p) == 0;
        for (int p : {kVppPin, kClock})
            if (s.Millivolts(p) > kHighHarmMv) Harm(s, "high voltage above 13 V");
        const bool mode = powered && s.Millivolts(kVppPin) >= kVppMinMv;
        const int clock = Level(s, kClock), strobe = Level(s, kStrobe), enable = Level(s, kProgramEnable);
        const int dataIn = Level(s, kDataIn);
        if (!mode) {
            lastClock_ = clock, lastStrobe_ = strobe;
            s.Drive(kDataOut, -1);
            return;
        }
        if (clock == 1 && lastClock_ == 0) {
            std::rotate(reg_.begin(), reg_.begin() + 1, reg_.end());
            reg_.back() = static_cast<std::uint8_t>(dataIn);
        }
        if (strobe == 0 && lastStrobe_ == 1) {
            fallUs_ = s.NowUs();
            writing_ = enable == 1;
        }
        if (strobe == 1 && lastStrobe_ == 0) {
            if (writing_ && enable == 1)
                Write(s, s.NowUs() - fallUs_, dataIn);
            else if (!writing_)
                Load(s);
        }
        lastClock_ = clock, lastStrobe_ = strobe;
        s.Drive(kDataOut, reg_[0]);
    }

private:
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? 1 : l;  // an open input floats high
    }
    void Harm(SocketPins& s, const char* what) {
        if (harmed_) return;
        harmed_ = true;
        s.Damage(std::string(row_.name) + ": " + what);
    }
    int Address(SocketPins& s) const {
        int v = 0;
        for (std::size_t i = 0; i < kAddress.size(); ++i) v |= Level(s, kAddress[i]) << i;
        return v;
    }
    // Row of the image, -1 for an address without cells.
    static int Stored(int row) { return row < kArrayRows ? row : row == kExtraRow ? kArrayRows : -1; }
    std::size_t At(int stored, int bit) const {
        return static_cast<std::size_t>(stored) * kRowBytes + static_cast<std::size_t>(bit / 8);
    }
    int Cell(int stored, int bit) const { return (array_[At(stored, bit)] >> (bit % 8)) & 1; }
    bool Secured() const { return Cell(0, kSecurityBit) == 0; }

    void Load(SocketPins& s) {
        const int row = Address(s);
        reg_.fill(0);
        if (row == kSignatureRow) {
            std::string text = row_.signature;
            if (s.SocketFaults().wrongId) text[0] = '9';
            for (int i = 0; i < 96; ++i)
                reg_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                    (static_cast<unsigned char>(text[static_cast<std::size_t>(11 - i / 8)]) >> (i % 8)) & 1);
            return;
        }
        const int stored = Stored(row);
        if (stored < 0 || Secured()) return;
        for (int b = 0; b < kRowBits; ++b)
            reg_[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(Cell(stored, b));
    }

    void Write(SocketPins& s, std::uint64_t heldUs, int dataIn) {
        const int row = Address(s);
        if (row == kEraseRow) {
            if (heldUs >= kMinEraseUs) std::fill(array_.begin(), array_.end(), 0xFF);
            return;
        }
        const int stored = Stored(row);
        if (stored < 0 || heldUs < kMinProgramUs || Secured()) return;
        const Faults& f = s.SocketFaults();
        for (int b = 0; b < kRowBits; ++b) {
            const int bit = b + 1 < kRowBits ? reg_[static_cast<std::size_t>(b + 1)] : dataIn;
            const std::size_t at = At(stored, b);
            const bool stuck = f.stuckBitMask && at == f.stuckBitAddr && ((f.stuckBitMask >> (b % 8)) & 1);
            if (bit == 0 && !stuck) array_[at] = static_cast<std::uint8_t>(array_[at] & ~(1u << (b % 8)));
        }
    }

    Atf1500Row row_;
    std::vector<std::uint8_t> array_;
    std::array<std::uint8_t, kRowBits> reg_{};
    int lastClock_ = 1, lastStrobe_ = 1;
    bool writing_ = false, harmed_ = false;
    std::uint64_t fallUs_ = 0;
};

struct Registrars {
    Registrars() {
        for (const Atf1500Row& r : kRows) RegisterChipModel(r.name, [&r] { return std::make_unique<Atf1500>(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
