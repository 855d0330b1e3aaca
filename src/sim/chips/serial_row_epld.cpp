// Serial-row EPLDs. Powered, with 11 V or more on its VPP pin, the part
// listens on its serial register: each rising clock takes the data pin's bit
// and moves the bit on data out one place on. A rising edge on the pulse pin
// with read select high loads the row whose address (Gray code, most
// significant bit first, bit 6 the upper half of the 84-row part) were the
// last bits clocked in; data out then shows its bit 0, and each clock the
// next one. A pulse of 1 ms or more with program select high writes the
// last row address clocked with the register bits clocked before it (the
// first bit clocked is bit 0); cells only go from 1 to 0. A pulse of 50 ms
// or more with both selects low erases every cell to 1. The security cell
// is one cell of the array: programmed, the part reads its rows as all 0,
// and the security read address shows the cell in every bit.
//
// The array persists as one byte a cell (1 erased), row by row.
//
// The supply and pulse limits and the package pins are this model's own
// assumptions, not values from a data sheet: VCC from 2.7 V (damage above
// 7.0 V), the programming mode from 11.0 V (damage above 13.5 V).
#include "sim/chips/serial_row_epld.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 2700, kVccMaxMv = 7000;
constexpr int kVppModeMv = 11000, kVppMaxMv = 13500;
constexpr std::uint64_t kProgramMinUs = 1000, kEraseMinUs = 50000;

struct Layout {
    int rows, halfRows, addrBits, bits;
    int secRow, secBit, secReadAddr;
};
// Socket pins.
struct Pins {
    int pinCount, vcc, gnd;  // package pins, for the probes
    int vccSocket, gndSocket;
    int pulse, readSel, progSel, dataIn, clock, dataOut, vpp;
};
struct Row {
    const char* name;
    Layout layout;
    Pins pins;
};

constexpr Layout k84{84, 42, 7, 255, 82, 254, 62};
constexpr Layout k46{46, 0, 6, 132, 45, 0, 47};
// The 84-row part in a 48-pin package (VCC 48, GND 24) by its two pin sets;
// the 46-row part in DIP24 (VCC 24, GND 12) and DIP28 (VCC 28, GND 14).
const Row kRows[] = {
    {"SROW84-EPLD", k84, {48, 48, 24, 48, 24, 4, 6, 9, 7, 8, 43, 3}},
    {"SROW84L-EPLD", k84, {48, 48, 24, 48, 24, 4, 6, 7, 9, 34, 40, 3}},
    {"SROW46-EPLD", k46, {24, 24, 12, 36, 24, 15, 16, 18, 17, 19, 33, 13}},
    {"SROW46L-EPLD", k46, {24, 24, 12, 36, 24, 15, 16, 18, 17, 19, 33, 13}},
    {"SROW46P28-EPLD", k46, {28, 28, 14, 38, 24, 14, 15, 17, 16, 19, 35, 12}},
};

int GrayInverse(int g) {
    int v = 0;
    for (; g; g >>= 1) v ^= g;
    return v;
}

class SerialRowEpld : public SerialRowChip {
public:
    explicit SerialRowEpld(const Row& row)
        : row_(row), array_(static_cast<std::size_t>(row.layout.rows * row.layout.bits), 1) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {row_.pins.pinCount, {row_.pins.gnd}, {row_.pins.vcc}}; }

    int Cell(int row, int bit) const override { return array_[Index(row, bit)] & 1; }
    void StickCell(int row, int bit) override { stuck_.push_back(Index(row, bit)); }
    bool Secured() const override { return Cell(row_.layout.secRow, row_.layout.secBit) == 0; }

    void PinsChanged(SocketPins& s) override {
        const Pins& p = row_.pins;
        const int vcc = s.Millivolts(p.vccSocket), vpp = s.Millivolts(p.vpp);
        if (vcc > kVccMaxMv) Harm(s, "VCC above 7.0 V");
        if (vpp > kVppMaxMv) Harm(s, "VPP above 13.5 V");
        const bool powered = s.Millivolts(p.gndSocket) == 0 && vcc >= kVccMinMv;
        if (!powered || vpp < kVppModeMv) {
            inMode_ = false;
            s.Drive(p.dataOut, -1);
            return;
        }
        if (!inMode_) {
            inMode_ = true;
            shifted_.clear();
            loaded_.assign(static_cast<std::size_t>(row_.layout.bits), 1);
            outPos_ = row_.layout.bits;
            lastClock_ = Level(s, p.clock), lastPulse_ = Level(s, p.pulse);
        }
        const int clock = Level(s, p.clock), pulse = Level(s, p.pulse);
        if (clock == 1 && lastClock_ == 0) {
            shifted_.push_back(static_cast<std::uint8_t>(Level(s, p.dataIn)));
            ++outPos_;
        }
        if (pulse == 1 && lastPulse_ == 0) {
            pulseRoseUs_ = s.NowUs();
            if (Level(s, p.readSel) && !Level(s, p.progSel)) Load(s);
        }
        if (pulse == 0 && lastPulse_ == 1) Pulse(s, s.NowUs() - pulseRoseUs_);
        lastClock_ = clock, lastPulse_ = pulse;
        const int out = outPos_ < row_.layout.bits ? loaded_[static_cast<std::size_t>(outPos_)] : 1;
        s.Drive(p.dataOut, out);
    }

private:
    std::size_t Index(int row, int bit) const { return static_cast<std::size_t>(row * row_.layout.bits + bit); }
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? 0 : l;  // the part holds its open inputs low
    }
    // The row address of the last bits clocked in, -1 for none.
    int Address() const {
        const int n = row_.layout.addrBits;
        if (static_cast<int>(shifted_.size()) < n) return -1;
        int a = 0;
        for (std::size_t k = shifted_.size() - static_cast<std::size_t>(n); k < shifted_.size(); ++k)
            a = (a << 1) | shifted_[k];
        return a;
    }
    int RowOf(int address) const {
        const Layout& l = row_.layout;
        if (address < 0) return -1;
        int r = GrayInverse(address & 63);
        if (l.halfRows) {
            if (r >= l.halfRows) return -1;
            if (address & 64) r += l.halfRows;
        }
        return r < l.rows ? r : -1;
    }
    bool StuckAt(SocketPins& s, std::size_t i) const {
        const Faults& f = s.SocketFaults();
        return std::find(stuck_.begin(), stuck_.end(), i) != stuck_.end() || (f.stuckBitMask && f.stuckBitAddr == i);
    }

    void Load(SocketPins&) {
        const Layout& l = row_.layout;
        const int a = Address();
        const int r = RowOf(a);
        for (int j = 0; j < l.bits; ++j) {
            int v = 1;
            if (a == l.secReadAddr)
                v = Cell(l.secRow, l.secBit);
            else if (r >= 0)
                v = Secured() ? 0 : Cell(r, j);
            loaded_[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(v);
        }
        outPos_ = 0;
        shifted_.clear();
    }

    void Pulse(SocketPins& s, std::uint64_t heldUs) {
        const Pins& p = row_.pins;
        const Layout& l = row_.layout;
        if (Level(s, p.progSel)) {
            const int r = RowOf(Address());
            const auto data = static_cast<int>(shifted_.size()) - l.addrBits;
            if (heldUs >= kProgramMinUs && r >= 0 && data >= l.bits)
                for (int j = 0; j < l.bits; ++j) {
                    const std::size_t i = Index(r, j);
                    if (shifted_[static_cast<std::size_t>(j)] == 0 && !StuckAt(s, i)) array_[i] = 0;
                }
            shifted_.clear();
        } else if (!Level(s, p.readSel) && heldUs >= kEraseMinUs) {
            std::fill(array_.begin(), array_.end(), 1);
            shifted_.clear();
        }
    }

    void Harm(SocketPins& s, const char* what) {
        if (harmed_) return;
        harmed_ = true;
        s.Damage(std::string(row_.name) + ": " + what);
    }

    Row row_;
    std::vector<std::uint8_t> array_;
    std::vector<std::size_t> stuck_;
    std::vector<std::uint8_t> shifted_, loaded_;
    int outPos_ = 0;
    bool inMode_ = false, harmed_ = false;
    int lastClock_ = 0, lastPulse_ = 0;
    std::uint64_t pulseRoseUs_ = 0;
};

struct Registrars {
    Registrars() {
        for (const Row& r : kRows) RegisterChipModel(r.name, [&r] { return std::make_unique<SerialRowEpld>(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
