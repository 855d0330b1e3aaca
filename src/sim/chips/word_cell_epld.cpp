// A one-time-programmable EPLD with a parallel cell port, in DIP24 (VCC 24,
// GND 12; socket pins 36 and 24). Ten address pins (socket 14-23: six column
// bits, then four row bits) select a cell; socket pin 23 at 11 V or more
// selects the second plane of cells instead of row bit 3. With the strobe
// (socket 25) low the data pins (26-35, bit 0 first) show the cell inverted:
// a programmed bit reads low. The strobe at 11 V or more for 100 us or more
// is one programming pulse: every bit whose data pin is driven high takes
// it, and is programmed once it has had the pulses it needs (one unless a
// test asks more). With socket pin 15 at 11 V during the pulse it sets the
// security cell instead: a secured part reads every bit as programmed.
// Cells never return to unprogrammed.
//
// The array persists as two bytes a cell, plane by plane, 16 rows of 64
// columns. The supply limits (VCC from 4.5 V, damage above 7.0 V; damage
// above 13.5 V on any pin) are this model's own, not a data sheet's.
#include "sim/chips/word_cell_epld.h"

#include <limits>
#include <map>
#include <string>
#include <tuple>

#include "sim/chips/parallel_cells.h"

namespace fennick::sim {
namespace {

constexpr int kVcc = 36, kGnd = 24, kStrobe = 25, kExtra = 23, kSecurity = 15;
constexpr int kAddr0 = 14, kData0 = 26;
constexpr int kVccMinMv = 4500, kVccMaxMv = 7000, kHighMv = 11000, kPinMaxMv = 13500;
constexpr std::uint64_t kPulseMinUs = 100;
constexpr int kRows = 16, kColumns = 64;

// Socket pins that read only what the programmer drives (an open pin reads
// 0); VCC has no upper window, only its harm limit.
CellPins WordPins() {
    CellPins p{"PWORD-EPLD-22V10", 24, 24, 12, true};
    p.vccMaxMv = std::numeric_limits<int>::max();
    p.openReadsHigh = false;
    p.inputHighMv = std::numeric_limits<int>::max();
    return p;
}

// On the parallel cell model: bit b of the cell at byte i is image bit
// 8 i + b, which is also what the pulse counts name. The security cell is
// not kept in the image.
class WordCellEpld : public ParallelCellPld, public WordCellChip {
public:
    WordCellEpld() : ParallelCellPld(WordPins(), CellKind::OneTime, 2 * kRows * kColumns * 2, SecurityCell::InArray) {}

    std::uint32_t Word(int plane, int row, int column) const override {
        const std::size_t i = Index(plane, row, column);
        return static_cast<std::uint32_t>(array_[i] | (array_[i + 1] << 8)) & 0x3FF;
    }
    void NeedPulses(int plane, int row, int column, int bit, int n) override {
        ParallelCellPld::NeedPulses(Bit(Index(plane, row, column), bit), n);
    }
    using ParallelCellPld::NeedPulses;
    std::vector<std::uint64_t> Pulses(int plane, int row, int column) const override {
        const auto it = widths_.find(Index(plane, row, column));
        return it == widths_.end() ? std::vector<std::uint64_t>{} : it->second;
    }
    bool Secured() const override { return secured_; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        Harm(s, vcc > kVccMaxMv, "VCC above 7.0 V");
        for (int p = 13; p <= 35; ++p) Harm(s, s.Millivolts(p) > kPinMaxMv, "a pin above 13.5 V");
        const bool powered = Powered(s);
        if (!powered) {
            Release(s);
            strobeHigh_ = false;
            return;
        }
        const bool hv = s.Millivolts(kStrobe) >= kHighMv;
        if (hv && !strobeHigh_) {
            strobeHigh_ = true;
            roseUs_ = s.NowUs();
        } else if (!hv && strobeHigh_) {
            strobeHigh_ = false;
            Pulse(s, s.NowUs() - roseUs_);
        }
        if (!hv && s.DrivenLevel(kStrobe) == 0) {
            const auto [plane, row, column] = Address(s);
            const std::uint32_t w = secured_ ? 0x3FF : Word(plane, row, column);
            for (int b = 0; b < 10; ++b) s.Drive(kData0 + b, ((w >> b) & 1u) ? 0 : 1);
        } else {
            Release(s);
        }
    }

private:
    static std::size_t Index(int plane, int row, int column) {
        return static_cast<std::size_t>((((plane & 1) * kRows + (row & 15)) * kColumns + (column & 63)) * 2);
    }
    static std::uint32_t Bit(std::size_t index, int bit) {
        return static_cast<std::uint32_t>(8 * index) + static_cast<std::uint32_t>(bit);
    }
    std::tuple<int, int, int> Address(SocketPins& s) const {
        int a = 0;
        for (int b = 0; b < 10; ++b) a |= Level(s, kAddr0 + b) << b;
        const bool extra = s.Millivolts(kExtra) >= kHighMv;
        if (extra) a &= ~(1 << 9);
        return {extra ? 1 : 0, a >> 6, a & 63};
    }
    void Release(SocketPins& s) {
        for (int b = 0; b < 10; ++b) s.Drive(kData0 + b, -1);
    }
    void Pulse(SocketPins& s, std::uint64_t us) {
        if (us < kPulseMinUs) return;
        if (s.Millivolts(kSecurity) >= kHighMv) {
            secured_ = true;
            return;
        }
        const auto [plane, row, column] = Address(s);
        const std::size_t i = Index(plane, row, column);
        widths_[i].push_back(us);
        const Faults& f = s.SocketFaults();
        std::uint32_t stuck = 0;
        if (f.stuckBitMask && f.stuckBitAddr == i) stuck |= f.stuckBitMask;
        if (f.stuckBitMask && f.stuckBitAddr == i + 1) stuck |= static_cast<std::uint32_t>(f.stuckBitMask) << 8;
        for (int b = 0; b < 10; ++b) {
            if (s.DrivenLevel(kData0 + b) != 1 || ((stuck >> b) & 1u)) continue;
            ParallelCellPld::Pulse(Bit(i, b), false);
        }
    }

    std::map<std::size_t, std::vector<std::uint64_t>> widths_;
    bool secured_ = false, strobeHigh_ = false;
    std::uint64_t roseUs_ = 0;
};

const ChipModelRegistrar kRegistrar("PWORD-EPLD-22V10", [] { return std::make_unique<WordCellEpld>(); });

}  // namespace
}  // namespace fennick::sim
