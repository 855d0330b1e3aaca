// Erasable serial-row PLDs with output-block rows, as the programmer sees
// them. Powered, with the edit supply raised, the part takes a row address
// serially (the 22V10, 26V12 and 20RA10 kinds while the address enable is
// high, taken by the rising latch; the 16-output kind while the row-address
// mode pin is high, taken when it falls) and otherwise shifts the data pin
// into its row register on each rising clock. A strobe pulse under the
// programming supply writes the register into the addressed row: a register
// cell 0 programs its cell (fuse value 0); with an erase select high the
// pulse counts towards the erase of every cell, the security cell and the
// term-use row. Writing the security row secures the part: its rows then
// read as programmed cells and take no more writes; the signature row still
// reads. Reading: the read select falls (16-output kind: the shift enable
// falls) with the row addressed; each output whose read marker is set in
// the register then shows its block of the row, one product term a clock,
// and the architecture rows show one cell an output. The 16-output kind
// shows its cells inverted. Too much voltage on a pin harms the part.
//
// The array persists as the fuse map in its JEDEC numbering (fuse n is bit
// n % 8 of byte n / 8), one byte for the security cell (0xFF open), then
// the term-use row where the part has one (cell p in bit p % 8 of byte p / 8).
#include "sim/chips/output_block_pld.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace fennick::sim {

enum class RowProtocol { Latched, ModeLine };

// The row address and read controls of a package, in package pins.
struct OutputBlockPackage {
    int pinCount, vcc, gnd;
    int clock, data, editSupply, progSupply, strobe;
    std::array<int, 2> eraseSelects;  // 0: none
    int latch, enable, readSelect;    // latched kinds
    int shiftEnable, rowMode;         // 16-output kind
    std::array<int, 16> outputs;      // word bit k on outputs[k]; 0 ends
};

struct OutputBlockLayout {
    struct ArchRow {
        int row;
        std::vector<int> fuse, position;  // an output's cell and the register position it takes; -1 none
    };
    RowProtocol protocol;
    int length, inputs, addrBits, outputs;
    std::vector<int> termAt;         // register position (first shifted 0) -> product term
    std::vector<int> marker, count;  // an output's read marker position and block length
    std::vector<ArchRow> arch;
    int signatureRow, securityRow, termUseRow;  // -1: none
    int fuses;
    bool inverted;
};

namespace {

std::size_t U(int i) { return static_cast<std::size_t>(i); }

// Kinds whose position p holds product term length - 1 - p and whose
// outputs read the blocks that begin at `bases`.
OutputBlockLayout Reversed(int length, int inputs, std::vector<int> bases, std::vector<int> counts) {
    OutputBlockLayout l{RowProtocol::Latched,
                        length,
                        inputs,
                        6,
                        static_cast<int>(bases.size()),
                        {},
                        {},
                        counts,
                        {},
                        58,
                        -1,
                        -1,
                        0,
                        false};
    for (int p = 0; p < length; ++p) l.termAt.push_back(length - 1 - p);
    for (int base : bases) l.marker.push_back(length - 1 - base);
    return l;
}

OutputBlockLayout Layout22V10() {
    OutputBlockLayout l =
        Reversed(132, 44, {122, 111, 98, 83, 66, 49, 34, 21, 10, 0}, {10, 11, 13, 15, 17, 17, 15, 13, 11, 10});
    const std::vector<int> runs = {6, 14, 22, 46, 54, 70, 86, 102, 110, 126};
    for (int row : {60, 61}) {
        OutputBlockLayout::ArchRow a{row, {}, runs};
        for (int m = 0; m < 10; ++m) a.fuse.push_back(5826 + (row - 60) - 2 * m);
        l.arch.push_back(a);
    }
    l.securityRow = 59;
    l.termUseRow = 57;
    l.fuses = 5828;
    return l;
}

OutputBlockLayout Layout26V12(std::vector<int> runEnds) {
    OutputBlockLayout l = Reversed(150, 52, {140, 131, 120, 107, 92, 75, 58, 43, 30, 19, 10, 0},
                                   {10, 9, 11, 13, 15, 17, 17, 15, 13, 11, 9, 10});
    for (int t = 0; t < 4; ++t) {
        OutputBlockLayout::ArchRow a{60 + t, {}, runEnds};
        for (int o = 0; o < 12; ++o) a.fuse.push_back(7811 + 12 * t - o);
        l.arch.push_back(a);
    }
    l.securityRow = 59;
    l.fuses = 7848;
    return l;
}

OutputBlockLayout Layout20RA10() {
    std::vector<int> bases, counts;
    for (int o = 0; o < 10; ++o) bases.push_back(8 * o), counts.push_back(8);
    OutputBlockLayout l = Reversed(80, 40, bases, counts);
    OutputBlockLayout::ArchRow a{63, {}, {}};
    for (int o = 0; o < 10; ++o) a.fuse.push_back(3200 + o), a.position.push_back(72 - 8 * o);
    l.arch.push_back(a);
    l.signatureRow = 40;
    l.securityRow = 62;
    l.fuses = 3210;
    return l;
}

// The 16-output kind: each output's terms in the order they are shifted
// (runs of ascending terms), its architecture cells in rows 61-68 and its
// cell in row 69.
struct Runs {
    std::vector<std::pair<int, int>> runs;
};
OutputBlockLayout Layout29M16(const std::array<Runs, 16>& order, const std::array<int, 16>& archFirst,
                              const std::array<int, 16>& resetFuse, int fuses) {
    OutputBlockLayout l{RowProtocol::ModeLine, 0, 58, 7, 16, {}, {}, {}, {}, 58, 60, -1, fuses, true};
    for (const Runs& r : order) {
        int n = 0;
        for (auto [first, last] : r.runs)
            for (int t = first; t <= last; ++t, ++n) l.termAt.push_back(t);
        l.count.push_back(n);
        l.marker.push_back(static_cast<int>(l.termAt.size()) - 1);
    }
    l.length = static_cast<int>(l.termAt.size());
    for (int t = 0; t < 9; ++t) {
        OutputBlockLayout::ArchRow a{61 + t, {}, l.marker};
        for (int o = 0; o < 16; ++o)
            a.fuse.push_back(t < 8 ? archFirst[U(o)] + t : resetFuse[U(o)] ? resetFuse[U(o)] : -1);
        l.arch.push_back(a);
    }
    return l;
}

const OutputBlockLayout k22V10 = Layout22V10();
const OutputBlockLayout k26V12A = Layout26V12({6, 14, 22, 30, 54, 70, 78, 94, 110, 126, 134, 142});
const OutputBlockLayout k26V12B = Layout26V12({10, 22, 35, 48, 61, 74, 87, 100, 113, 126, 138, 149});
const OutputBlockLayout k20RA10 = Layout20RA10();
const OutputBlockLayout k29M16 = Layout29M16(
    {{{{{8, 8}, {0, 7}}},
      {{{17, 24}}},
      {{{33, 44}}},
      {{{57, 72}}},
      {{{89, 104}}},
      {{{121, 132}}},
      {{{145, 152}}},
      {{{161, 169}}},
      {{{170, 177}}},
      {{{153, 160}}},
      {{{133, 144}}},
      {{{105, 120}}},
      {{{73, 88}}},
      {{{45, 56}}},
      {{{25, 32}}},
      {{{9, 16}}}}},
    {10324, 10340, 10356, 10374, 10392, 10410, 10428, 10444, 10452, 10436, 10419, 10401, 10383, 10365, 10348, 10332},
    {0, 0, 10364, 10382, 10400, 10418, 0, 0, 0, 0, 10427, 10409, 10391, 10373, 0, 0}, 10460);
const OutputBlockLayout k29MA16 = Layout29M16(
    {{{{{9, 9}, {8, 8}, {10, 10}, {0, 7}}},
      {{{22, 29}}},
      {{{38, 49}}},
      {{{62, 77}}},
      {{{94, 109}}},
      {{{126, 137}}},
      {{{150, 157}}},
      {{{166, 173}, {176, 176}, {175, 175}, {174, 174}}},
      {{{186, 186}, {185, 185}, {187, 187}, {177, 184}}},
      {{{158, 165}}},
      {{{138, 149}}},
      {{{110, 125}}},
      {{{78, 93}}},
      {{{50, 61}}},
      {{{30, 37}}},
      {{{11, 18}, {21, 21}, {20, 20}, {19, 19}}}}},
    {10904, 10920, 10936, 10954, 10972, 10990, 11008, 11024, 11032, 11016, 10999, 10981, 10963, 10945, 10928, 10912},
    {0, 0, 10944, 10962, 10980, 10998, 0, 0, 0, 0, 11007, 10989, 10971, 10953, 0, 0}, 11040);

// Packages in package pins (DIP24: socket pin less 12; 28 pins: less 10).
constexpr OutputBlockPackage k22V10Dip24{
    24, 24, 12, 1, 2, 3, 4, 9, {11, 7}, 5, 6, 10, 0, 0, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23}};
constexpr OutputBlockPackage k22V10Plcc28{
    28, 28, 14, 2, 3, 4, 5, 11, {13, 9}, 6, 7, 12, 0, 0, {17, 18, 19, 20, 21, 23, 24, 25, 26, 27}};
constexpr OutputBlockPackage k26V12Dip28{
    28, 7, 21, 1, 2, 3, 4, 11, {13, 8}, 5, 6, 12, 0, 0, {15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27}};
constexpr OutputBlockPackage k20RA10Dip24{
    24, 24, 12, 1, 2, 3, 4, 9, {7, 0}, 5, 6, 10, 0, 0, {23, 22, 21, 20, 19, 18, 17, 16, 15, 14}};
constexpr OutputBlockPackage k20RA10Plcc28{
    28, 28, 14, 2, 3, 4, 5, 11, {9, 0}, 6, 7, 12, 0, 0, {27, 26, 25, 24, 23, 21, 20, 19, 18, 17}};
constexpr OutputBlockPackage k29M16Dip24{
    24, 24, 12, 1, 21, 11, 23, 9, {4, 8}, 0, 0, 0, 2, 14, {3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 18, 19, 20, 21, 22}};
constexpr OutputBlockPackage k29M16Plcc28{
    28, 28, 14, 2,       25,
    13, 27, 11, {5, 10}, 0,
    0,  0,  3,  17,      {4, 5, 6, 7, 9, 10, 11, 12, 18, 19, 20, 21, 23, 24, 25, 26}};

// Values chosen for the simulator (silicon IDs, supply windows and erase
// times are not from the parts' data sheets).
const OutputBlockChipRow kRows[] = {
    {"PALCE22V10", &k22V10, &k22V10Dip24, 2u << 6, 4500, 8500, 12500, 14500, 20000, 200000, 1},
    {"PALCE22V10(PLCC28)", &k22V10, &k22V10Plcc28, 3u << 6, 4500, 8500, 12500, 14500, 20000, 200000, 1},
    {"SERROW-22V10-PT", &k22V10, &k22V10Dip24, 15u << 6, 4500, 8500, 12500, 14500, 20000, 200000, 4},
    {"SERROW-22V10-LV", &k22V10, &k22V10Dip24, 9u << 6, 4000, 8000, 8500, 11000, 20000, 40000, 1},
    {"PALCE26V12", &k26V12A, &k26V12Dip28, 0x000, 4000, 8500, 12500, 14500, 20000, 200000, 4},
    {"SERROW-26V12-B", &k26V12B, &k26V12Dip28, 0xC00, 4000, 8500, 9000, 11000, 20000, 80000, 1},
    {"PALCE29M16", &k29M16, &k29M16Dip24, 0x0660, 4500, 8500, 9000, 11000, 20000, 80000, 1},
    {"PALCE29M16(PLCC28)", &k29M16, &k29M16Plcc28, 0x0660, 4500, 8500, 9000, 11000, 20000, 80000, 1},
    {"PALCE29MA16", &k29MA16, &k29M16Dip24, 0x6006, 4500, 8500, 9000, 11000, 20000, 80000, 1},
    {"SERROW-20RA10", &k20RA10, &k20RA10Dip24, 0x005, 4500, 8500, 9000, 11000, 20000, 40000, 1},
    {"SERROW-20RA10(PLCC28)", &k20RA10, &k20RA10Plcc28, 0x005, 4500, 8500, 9000, 11000, 20000, 40000, 1},
};

constexpr int kLogicMaxMv = 7000, kMaxCells = 188;

class OutputBlockPld : public ChipModel {
public:
    explicit OutputBlockPld(const OutputBlockChipRow& row)
        : row_(row),
          array_(U((row.layout->fuses + 7) / 8 + 1 + (row.layout->termUseRow >= 0 ? (row.layout->length + 7) / 8 : 0)),
                 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {row_.package->pinCount, {row_.package->gnd}, {row_.package->vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const OutputBlockPackage& p = *row_.package;
        const OutputBlockLayout& l = *row_.layout;
        CheckLimits(s);
        const bool powered = s.Millivolts(Sock(p.gnd)) == 0 && s.Millivolts(Sock(p.vcc)) >= row_.vccMinMv;
        const bool edit = powered && s.Millivolts(Sock(p.editSupply)) >= row_.editMinMv;
        const int clock = High(s, p.clock), strobe = High(s, p.strobe);
        const bool latched = l.protocol == RowProtocol::Latched;
        const int addressing = latched ? High(s, p.enable) : High(s, p.rowMode);
        const int take = latched ? High(s, p.latch) : addressing;
        const int readCtl = latched ? High(s, p.readSelect) : High(s, p.shiftEnable);
        if (!powered) eraseCount_ = 0;
        if (edit) {
            if (clock && !lastClock_) {
                if (addressing) {
                    addr_ = (addr_ >> 1) | (High(s, p.data) << (l.addrBits - 1));
                } else if (reading_) {
                    ++word_;
                } else {
                    for (int c = kMaxCells - 1; c > 0; --c) reg_[U(c)] = reg_[U(c - 1)];
                    reg_[0] = static_cast<std::uint8_t>(High(s, p.data));
                }
            }
            // Latched kinds take the address on the rising latch while the
            // enable is high; the 16-output kind when its mode pin falls.
            if (latched ? (take && !lastTake_ && addressing) : (!take && lastTake_)) {
                row_addr_ = addr_;
                reading_ = false;
            }
            if (!readCtl && lastReadCtl_ && row_addr_ >= 0) {
                reading_ = true;
                word_ = 0;
                for (int o = 0; o < l.outputs; ++o) shown_[U(o)] = Cell(l.marker[U(o)]) != 0;
            }
            if (readCtl) reading_ = false;
            if (strobe && !lastStrobe_) strobeRiseUs_ = s.NowUs();
            if (!strobe && lastStrobe_) Pulse(s, s.NowUs() - strobeRiseUs_);
        } else {
            row_addr_ = -1;
            reading_ = false;
        }
        lastClock_ = clock, lastStrobe_ = strobe, lastTake_ = take, lastReadCtl_ = readCtl;

        if (edit && reading_) {
            for (int o = 0; o < l.outputs; ++o) s.Drive(Sock(p.outputs[U(o)]), Output(s, o));
            driving_ = true;
        } else if (driving_) {
            for (int pin : p.outputs)
                if (pin) s.Drive(Sock(pin), -1);
            driving_ = false;
        }
    }

private:
    int Sock(int pin) const { return SocketPinOf(pin, row_.package->pinCount); }
    bool High(SocketPins& s, int pin) const { return pin && s.DrivenLevel(Sock(pin)) == 1; }
    // Register position p: the p-th of the last `length` bits shifted.
    int Cell(int p) const { return reg_[U(row_.layout->length - 1 - p)]; }

    void CheckLimits(SocketPins& s) {
        const OutputBlockPackage& p = *row_.package;
        for (int pin = 1; pin <= p.pinCount; ++pin) {
            const bool supply = pin == p.editSupply || pin == p.progSupply;
            const int limit = supply ? row_.hvMaxMv : kLogicMaxMv;
            if (s.Millivolts(Sock(pin)) > limit && !harmed_) {
                harmed_ = true;
                s.Damage(std::string(row_.name) + ": pin " + std::to_string(pin) + " above its limit");
            }
        }
    }

    bool Fuse(int n) const { return (array_[U(n / 8)] >> (n % 8)) & 1; }
    void Clear(int n) { array_[U(n / 8)] &= static_cast<std::uint8_t>(~(1u << (n % 8))); }
    std::size_t SecurityByte() const { return U((row_.layout->fuses + 7) / 8); }
    bool Secured() const { return array_[SecurityByte()] != 0xFF; }
    bool Stuck(SocketPins& s, int fuse) const {
        const auto& f = s.SocketFaults();
        return f.stuckBitMask && static_cast<std::uint32_t>(fuse / 8) == f.stuckBitAddr &&
               ((f.stuckBitMask >> (fuse % 8)) & 1);
    }
    int CellValue(SocketPins& s, int fuse) const { return fuse >= 0 && (Fuse(fuse) || Stuck(s, fuse)) ? 1 : 0; }
    const OutputBlockLayout::ArchRow* Arch(int row) const {
        for (const auto& a : row_.layout->arch)
            if (a.row == row) return &a;
        return nullptr;
    }

    // What output o drives now: 0, 1 or -1 (off).
    int Output(SocketPins& s, int o) const {
        const OutputBlockLayout& l = *row_.layout;
        if (row_addr_ == l.signatureRow) {
            // Another part: one bit of the silicon ID differs.
            if (s.SocketFaults().wrongId) return static_cast<int>(((row_.signature ^ 0x0100) >> o) & 1);
            return static_cast<int>((row_.signature >> o) & 1);
        }
        int value = -1;
        if (row_addr_ < l.inputs) {
            if (!shown_[U(o)]) return -1;
            value = 0;
            if (word_ < l.count[U(o)]) {
                const int term = l.termAt[U(l.marker[U(o)] - word_)];
                value = CellValue(s, term * l.inputs + row_addr_);
            }
        } else if (const auto* a = Arch(row_addr_)) {
            value = CellValue(s, a->fuse[U(o)]);
        } else {
            value = 0;
        }
        if (Secured()) return 0;
        return l.inverted ? value ^ 1 : value;
    }

    void Pulse(SocketPins& s, std::uint64_t heldUs) {
        const OutputBlockPackage& p = *row_.package;
        const OutputBlockLayout& l = *row_.layout;
        if (s.Millivolts(Sock(p.progSupply)) < row_.programMinMv) return;
        if (High(s, p.eraseSelects[0]) || High(s, p.eraseSelects[1])) {
            if (heldUs >= row_.eraseMinUs && ++eraseCount_ >= row_.erasePulses) {
                std::fill(array_.begin(), array_.end(), 0xFF);
                eraseCount_ = 0;
            }
            return;
        }
        if (heldUs < row_.pulseMinUs || Secured() || row_addr_ < 0) return;
        if (row_addr_ == l.securityRow) {
            array_[SecurityByte()] = 0;
            return;
        }
        if (row_addr_ == l.termUseRow) {
            for (int c = 0; c < l.length; ++c)
                if (!Cell(c)) array_[SecurityByte() + 1 + U(c / 8)] &= static_cast<std::uint8_t>(~(1u << (c % 8)));
            return;
        }
        if (row_addr_ < l.inputs) {
            for (int c = 0; c < l.length; ++c)
                if (!Cell(c)) Clear(l.termAt[U(c)] * l.inputs + row_addr_);
            return;
        }
        if (const auto* a = Arch(row_addr_))
            for (std::size_t o = 0; o < a->fuse.size(); ++o)
                if (a->fuse[o] >= 0 && !Cell(a->position[o])) Clear(a->fuse[o]);
    }

    OutputBlockChipRow row_;
    std::vector<std::uint8_t> array_;
    std::array<std::uint8_t, kMaxCells> reg_{};
    std::array<bool, 16> shown_{};
    int addr_ = 0, row_addr_ = -1, word_ = 0, eraseCount_ = 0;
    bool reading_ = false;
    bool lastClock_ = false, lastStrobe_ = false, lastTake_ = false, lastReadCtl_ = false;
    std::uint64_t strobeRiseUs_ = 0;
    bool harmed_ = false, driving_ = false;
};

struct Registrars {
    Registrars() {
        for (const OutputBlockChipRow& r : kRows) RegisterChipModel(r.name, [&r] { return MakeOutputBlockChip(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

const OutputBlockChipRow* FindOutputBlockChipRow(std::string_view name) {
    for (const OutputBlockChipRow& r : kRows)
        if (name == r.name) return &r;
    return nullptr;
}

std::unique_ptr<ChipModel> MakeOutputBlockChip(const OutputBlockChipRow& row) {
    return std::make_unique<OutputBlockPld>(row);
}

}  // namespace fennick::sim
