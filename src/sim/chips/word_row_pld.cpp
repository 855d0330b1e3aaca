// The strobed-row-address PLD (160 product terms of 40 inputs, sixteen
// outputs), as the programmer sees it. Powered, with the read enable raised
// to 9 V the outputs 0-7 show the identification value. With the edit supply
// on (9 V or more), a rising clock edge moves the 160-bit row
// register one place and takes the data pin into it; the address strobe
// takes the row address from six pins (which are outputs too). A strobe
// pulse with the programming-mode select high writes the register into the
// addressed row under the programming supply: a register cell 1 programs
// its cell, which is then the fuse value 0 (the part keeps its data
// inverted); with the erase-mode select high as well, the pulse erases
// every cell and the security cell. Row 46 is the security cell: a secured
// part shows all outputs high in every row and takes no more writes. With
// the read enable high at logic level the addressed row is on the outputs,
// one word a clock: ten words of the array rows, one of the architecture
// rows. An array row shows only on the outputs whose read marker (the last
// bit of its ten-bit group in the register) was set when the row was
// addressed; the others stay off. Too much voltage on VCC, on a supply pin
// or on any other pin harms the part.
//
// The array persists as the fuse map in its JEDEC numbering (fuse n is bit
// n % 8 of byte n / 8), then one byte for the security cell (0xFF open).
#include "sim/chips/word_row_pld.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fennick::sim {
namespace {

// Socket pins of the programmer's map less the package's offset (24-pin: 12,
// 28-pin carrier of the 24-pin die: 10).
constexpr StrobedRowPackage kDip24{24, 24, 12, 1, 2, 6, 8, 11, 13, 14, 15, 23,
                                   {3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 18, 19, 20, 21, 22},
                                   {17, 18, 19, 20, 21, 22}};
constexpr StrobedRowPackage kPlcc28{28, 28, 14, 2, 3, 7, 9, 13, 16, 17, 18, 27,
                                    {4, 5, 6, 7, 8, 9, 10, 12, 18, 20, 21, 22, 23, 24, 25, 26},
                                    {21, 22, 23, 24, 25, 26}};

// Values chosen for the simulator.
constexpr WordRowChipRow kRows[] = {
    {"PALCE610", &kDip24, 0xFC, 4500, 8500, 8500, 8500, 14000, 50000, 50000},
    {"PALCE610(PLCC28)", &kPlcc28, 0xFC, 4500, 8500, 8500, 8500, 14000, 50000, 50000},
};

constexpr int kRowCells = 160, kOutputs = 16, kWalkRows = 47;
constexpr int kArrayRows = 40, kLastArchIndex = 45, kSecurityRow = 46;
constexpr int kFuses = 6482, kInputs = 40, kTermsPerOutput = 10;
constexpr int kLogicMaxMv = 7000;
// Physical row of each walk index: the array rows hold the inputs in this order.
constexpr std::array<int, kWalkRows> kRowOrder = {
    19, 17, 15, 13, 11, 9,  7,  5,  3,  1,  2,  0,  6,  4,  10, 8,  14, 12, 18, 16, 22, 20, 26, 24,
    30, 28, 34, 32, 38, 36, 27, 25, 31, 29, 35, 33, 39, 37, 23, 21, 40, 42, 44, 43, 41, 45, 46};

class StrobedRowPld : public ChipModel {
public:
    explicit StrobedRowPld(const WordRowChipRow& row)
        : row_(row), array_(static_cast<std::size_t>((kFuses + 7) / 8 + 1), 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {row_.package->pinCount, {row_.package->gnd}, {row_.package->vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const StrobedRowPackage& p = *row_.package;
        CheckLimits(s);
        const int vcc = s.Millivolts(Sock(p.vcc));
        const bool powered = s.Millivolts(Sock(p.gnd)) == 0 && vcc >= row_.vccMinMv;
        const bool id = powered && s.Millivolts(Sock(p.readEnable)) >= row_.idMinMv;
        const bool edit = powered && !id && s.Millivolts(Sock(p.editSupply)) >= row_.editMinMv;
        const int clock = High(s, p.clock), strobe = High(s, p.strobe), astb = High(s, p.addrStrobe);
        const bool reading = edit && High(s, p.readEnable);
        if (edit) {
            if (clock && !lastClock_) {
                for (int c = kRowCells - 1; c > 0; --c) reg_[Idx(c)] = reg_[Idx(c - 1)];
                reg_[0] = static_cast<std::uint8_t>(High(s, p.data));
                if (reading) ++word_;
            }
            if (astb && !lastAstb_) {
                row_addr_ = 0;
                for (int i = 0; i < 6; ++i) row_addr_ |= High(s, p.row[Idx(i)]) << i;
                word_ = 0;
                TakeMarkers();
            }
            if (strobe && !lastStrobe_) strobeRiseUs_ = s.NowUs();
            if (!strobe && lastStrobe_ && High(s, p.progSelect)) Write(s, s.NowUs() - strobeRiseUs_);
        } else {
            row_addr_ = -1;
        }
        lastClock_ = clock, lastStrobe_ = strobe, lastAstb_ = astb;

        if (id) {
            // Another part's value: one bit of it differs.
            const std::uint32_t value = s.SocketFaults().wrongId ? row_.id ^ 0x04 : row_.id;
            for (int k = 0; k < kOutputs; ++k)
                s.Drive(Sock(p.outputs[Idx(k)]), k < 8 ? static_cast<int>((value >> k) & 1) : -1);
            driving_ = true;
        } else if (reading && row_addr_ >= 0) {
            const std::uint32_t w = Word(s);
            const bool array = IndexOf(row_addr_) >= 0 && IndexOf(row_addr_) < kArrayRows;
            for (int k = 0; k < kOutputs; ++k) {
                // An array row shows only on the outputs whose marker was set.
                const bool shown = !array || ((markers_ >> OutputOf(k)) & 1);
                s.Drive(Sock(p.outputs[Idx(k)]), shown ? static_cast<int>((w >> k) & 1) : -1);
            }
            driving_ = true;
        } else if (driving_) {
            for (int pin : p.outputs) s.Drive(Sock(pin), -1);
            driving_ = false;
        }
    }

private:
    static std::size_t Idx(int i) { return static_cast<std::size_t>(i); }
    int Sock(int pin) const { return SocketPinOf(pin, row_.package->pinCount); }
    bool High(SocketPins& s, int pin) const { return s.DrivenLevel(Sock(pin)) == 1; }

    void CheckLimits(SocketPins& s) {
        const StrobedRowPackage& p = *row_.package;
        for (int pin = 1; pin <= p.pinCount; ++pin) {
            const bool supply = pin == p.editSupply || pin == p.progSupply || pin == p.readEnable;
            const int limit = supply ? row_.hvMaxMv : kLogicMaxMv;
            if (s.Millivolts(Sock(pin)) > limit && !harmed_) {
                harmed_ = true;
                s.Damage(std::string(row_.name) + ": pin " + std::to_string(pin) + " above its limit");
            }
        }
    }

    bool Fuse(int n) const { return (array_[Idx(n / 8)] >> (n % 8)) & 1; }
    void Clear(int n) { array_[Idx(n / 8)] &= static_cast<std::uint8_t>(~(1u << (n % 8))); }
    std::uint8_t& Security() { return array_[Idx((kFuses + 7) / 8)]; }
    bool Secured() { return Security() != 0xFF; }
    int Stuck(SocketPins& s, int fuse) const {
        const auto& f = s.SocketFaults();
        return f.stuckBitMask && static_cast<std::uint32_t>(fuse / 8) == f.stuckBitAddr &&
               ((f.stuckBitMask >> (fuse % 8)) & 1);
    }

    // The read markers the register holds when a row is addressed: the last
    // bit of each ten-bit group selects one output for reading. Group g
    // (shifted g-th, its last bit in cell 150 - 10g) is output 15 - g for the
    // first eight groups and g - 8 for the others, as the terms are shifted.
    void TakeMarkers() {
        markers_ = 0;
        for (int g = 0; g < kOutputs; ++g)
            if (reg_[Idx(150 - 10 * g)]) markers_ |= 1u << (g < 8 ? 15 - g : g - 8);
    }

    // The walk index of a physical row (-1: none).
    static int IndexOf(int row) {
        for (int i = 0; i < kWalkRows; ++i)
            if (kRowOrder[Idx(i)] == row) return i;
        return -1;
    }
    // The cell behind word bit k of an architecture row of index i (40-45).
    static int ArchFuse(int i, int k) {
        if (i == kLastArchIndex) return k == 9 ? 6480 : k == 8 ? 6481 : -1;
        return k <= 7 ? 6400 + i + 5 * k : 6435 + i - 5 * k;
    }
    // The output of word bit k in the array rows.
    static int OutputOf(int k) { return k >= 8 ? 15 - k : k + 8; }

    std::uint32_t Word(SocketPins& s) {
        if (Secured()) return 0xFFFF;
        const int i = IndexOf(row_addr_);
        std::uint32_t w = 0;
        for (int k = 0; k < kOutputs; ++k) {
            int fuse = -1;
            if (i >= 0 && i < kArrayRows) {
                if (word_ < kTermsPerOutput) fuse = (kTermsPerOutput * OutputOf(k) + word_) * kInputs + i;
            } else if (i >= kArrayRows && i <= kLastArchIndex) {
                fuse = ArchFuse(i, k);
            }
            // A cell reads inverted: an intact fuse (1) shows 0.
            if (fuse >= 0 && !(Fuse(fuse) || Stuck(s, fuse))) w |= 1u << k;
        }
        return w;
    }

    void Write(SocketPins& s, std::uint64_t heldUs) {
        const StrobedRowPackage& p = *row_.package;
        if (s.Millivolts(Sock(p.progSupply)) < row_.programMinMv) return;
        if (High(s, p.eraseSelect)) {
            if (heldUs >= row_.eraseMinUs) std::fill(array_.begin(), array_.end(), 0xFF);
            return;
        }
        if (heldUs < row_.pulseMinUs || Secured() || row_addr_ < 0) return;
        if (row_addr_ == kSecurityRow) {
            Security() = 0;
            return;
        }
        const int i = IndexOf(row_addr_);
        if (i < 0) return;
        if (i < kArrayRows) {
            // Register cell c holds the bit shifted c clocks ago: the first
            // of a row's 160 bits is in cell 159.
            for (int c = 0; c < kRowCells; ++c) {
                const int j = kRowCells - 1 - c;
                const int term = j < 80 ? 159 - j : 10 * ((j - 80) / 10) + 9 - (j - 80) % 10;
                if (reg_[Idx(c)]) Clear(term * kInputs + i);
            }
            return;
        }
        // The architecture rows take ten copies of each cell; group h counts
        // from the last shifted.
        for (int h = 0; h < kOutputs; ++h) {
            const int fuse = ArchFuse(i, (h + 8) % kOutputs);
            if (fuse >= 0 && reg_[Idx(10 * h)]) Clear(fuse);
        }
    }

    WordRowChipRow row_;
    std::vector<std::uint8_t> array_;
    std::array<std::uint8_t, kRowCells> reg_{};
    int row_addr_ = -1, word_ = 0;
    std::uint32_t markers_ = 0;  // outputs selected for reading
    bool lastClock_ = false, lastStrobe_ = false, lastAstb_ = false;
    std::uint64_t strobeRiseUs_ = 0;
    bool harmed_ = false, driving_ = false;
};

struct Registrars {
    Registrars() {
        for (const WordRowChipRow& r : kRows) RegisterChipModel(r.name, [&r] { return MakeWordRowChip(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

const WordRowChipRow* FindWordRowChipRow(std::string_view name) {
    for (const WordRowChipRow& r : kRows)
        if (name == r.name) return &r;
    return nullptr;
}

std::unique_ptr<ChipModel> MakeWordRowChip(const WordRowChipRow& row) { return std::make_unique<StrobedRowPld>(row); }

}  // namespace fennick::sim
