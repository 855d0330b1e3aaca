// 16V8- and 20V8-type PLDs with 64-bit rows, as the programmer sees them.
// Powered, with the edit supply at 8.5 V or more, the part listens to its
// four mode pins: in mode 1 a rising clock edge takes the data pin into the
// six-bit row address (most significant bit first), in mode 2 into the
// 64-bit row register. A strobe pulse in mode 3 writes the register into the
// addressed row (a register bit 0 clears its cell; cells only go from 1 to
// 0), provided the edit supply is at the part's programming level; row 59 is
// the security cell. A strobe pulse in mode 0 of 50 ms or more, or in mode
// 14 of 200 ms or more, erases every cell and the security cell.
//
// Mode 4 shows the addressed row on the eight outputs: output b carries the
// cells 8b to 8b + 7, the last of them first, and each clock moves to the
// one before. In the array rows and the two rows after them an output shows
// its cells only when the last bit of its eight in the register was 1 when
// mode 4 began (the read marker); rows 60 and up show without one. Row 58
// shows the identification byte of the 20-pin parts; the 24/28-pin parts
// show theirs in any mode while their shift-data pin stands at 8.5 V or
// more. A secured part reads its array rows as all ones.
//
// On the eight-socket board mode entry 2 of socket s is socket pin s + 1 and
// output bit 0 socket pin 48 - s; the other lines are shared.
//
// Powered without the edit supply, a 20-pin part works as logic in the
// complex architecture (SYN and AC0 set), with the 16V8 map in JEDEC
// numbering: eight output cells on pins 19 down to 12, each with eight
// product terms of the 32 array columns (input or feedback, true and
// complement; a cell 0 connects the column), the first term enabling the
// output when AC1 is set, the other seven ORed, XOR set for active high.
// Pins 1 and 11 are inputs, outputs 18 to 13 feed back; open inputs float
// high. The other architectures and the 24/28-pin parts leave their outputs
// off, and so do the parts on the eight-socket board, whose output lines are
// shared.
//
// The limits are this model's own: VCC from 4.5 V (harm above 7.0 V), the
// edit mode from 8.5 V, writes from 10 ms; the programming level and the
// edit-supply limit are each row's.
#include "sim/chips/row64_pld.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fennick::sim {
namespace {

constexpr Row64Package kDip20{20, 20, 10, 1, 2, 3, 8, {4, 5, 6, 7}, {12, 13, 14, 15, 16, 17, 18, 19}};
constexpr Row64Package kDip24{24, 24, 12, 1, 2, 3, 8, {4, 5, 6, 7}, {15, 16, 17, 18, 19, 20, 21, 22}};
constexpr Row64Package kPlcc28{28, 28, 14, 2, 3, 4, 10, {5, 6, 7, 9}, {18, 19, 20, 21, 23, 24, 25, 26}};

// Identification bytes and levels chosen for the simulator.
constexpr Row64ChipRow kRows[] = {
    {"PALCE16V8", &kDip20, 32, 128, false, 13000, 14500},
    {"PALCE16V8Z", &kDip20, 32, 64, false, 8500, 11000},
    {"PALCE20V8", &kDip24, 40, 1, true, 13000, 14500},
    {"PALCE20V8(PLCC28)", &kPlcc28, 40, 1, true, 13000, 14500},
    {"PALCE20V8Z", &kDip24, 40, 64, true, 8500, 11000},
};

constexpr int kVccMinMv = 4500, kLogicMaxMv = 7000, kEditMinMv = 8500, kIdMinMv = 8500;
constexpr std::uint64_t kWriteMinUs = 10000, kEraseMinUs = 50000, kLongEraseMinUs = 200000;
constexpr int kRows64 = 64, kCells = 64;
constexpr int kModeAddress = 1, kModeData = 2, kModeProgram = 3, kModeRead = 4, kModeErase = 0,
              kModeLongErase = 14;
constexpr int kIdRow = 58, kSecurityRow = 59, kFirstArchRow = 60;

class Row64Pld : public Row64Chip {
public:
    explicit Row64Pld(const Row64ChipRow& row)
        : row_(row), array_(kRow64SecurityByte + 1, 0xFF) {
        const Row64Package& p = *row.package;
        for (std::size_t i = 0; i < mode_.size(); ++i) mode_[i] = Sock(p.mode[i]);
        for (std::size_t i = 0; i < out_.size(); ++i) out_[i] = Sock(p.outputs[i]);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {row_.package->pinCount, {row_.package->gnd}, {row_.package->vcc}}; }
    void SeatInSocket(int socket, int sockets) override {
        if (sockets <= 1) return;
        gang_ = true;
        mode_[2] = 1 + socket;
        out_[0] = 48 - socket;
    }

    void StickCell(int row, int cell) override { stuck_.push_back(Row64CellByte(row, cell) * 8 + Idx(cell % 8)); }

    void PinsChanged(SocketPins& s) override {
        const Row64Package& p = *row_.package;
        CheckLimits(s);
        const int vcc = s.Millivolts(Sock(p.vcc));
        const bool powered = s.Millivolts(Sock(p.gnd)) == 0 && vcc >= kVccMinMv;
        const bool id = powered && row_.idOnDataPin && s.Millivolts(Sock(p.data)) >= kIdMinMv;
        const bool edit = powered && !id && s.Millivolts(Sock(p.editSupply)) >= kEditMinMv;
        if (!edit) {
            inEdit_ = false;
            reading_ = false;
        } else if (!inEdit_) {
            // Entering the edit mode: the registers start afresh.
            inEdit_ = true;
            address_ = 0, register_ = 0, reading_ = false;
            lastClock_ = High(s, Sock(p.clock)), lastStrobe_ = High(s, Sock(p.strobe));
            lastMode_ = Mode(s);
        }
        if (inEdit_) Step(s);

        if (id) {
            const std::uint32_t value = Id(s);
            for (std::size_t k = 0; k < out_.size(); ++k) s.Drive(out_[k], static_cast<int>((value >> k) & 1));
            driving_ = true;
        } else if (reading_) {
            ShowWord(s);
            driving_ = true;
        } else if (driving_) {
            for (int pin : out_) s.Drive(pin, -1);
            driving_ = false;
        }
        const bool logic = powered && !id && !edit && !gang_ && row_.arrayRows == kLogicColumns && ComplexMode(s);
        if (logic)
            RunLogic(s);
        else if (logicDriving_)
            ReleaseCells(s);
    }

private:
    static std::size_t Idx(int i) { return static_cast<std::size_t>(i); }
    int Sock(int pin) const { return SocketPinOf(pin, row_.package->pinCount); }
    static bool High(SocketPins& s, int socketPin) { return s.DrivenLevel(socketPin) == 1; }
    int Mode(SocketPins& s) const {
        int m = 0;
        for (std::size_t i = 0; i < mode_.size(); ++i) m |= static_cast<int>(High(s, mode_[i])) << i;
        return m;
    }

    void CheckLimits(SocketPins& s) {
        const Row64Package& p = *row_.package;
        auto check = [&](int pin, int limit, const char* what) {
            if (s.Millivolts(Sock(pin)) > limit && !harmed_) {
                harmed_ = true;
                s.Damage(std::string(row_.name) + ": " + what);
            }
        };
        check(p.vcc, kLogicMaxMv, "VCC above its limit");
        check(p.editSupply, row_.hvMaxMv, "edit supply above its limit");
        check(p.data, row_.idOnDataPin ? row_.hvMaxMv : kLogicMaxMv, "shift-data pin above its limit");
        check(p.clock, kLogicMaxMv, "shift clock above its limit");
        check(p.strobe, kLogicMaxMv, "strobe above its limit");
    }

    void Step(SocketPins& s) {
        const Row64Package& p = *row_.package;
        const int mode = Mode(s);
        const bool clock = High(s, Sock(p.clock)), strobe = High(s, Sock(p.strobe));
        if (mode != lastMode_) {
            reading_ = mode == kModeRead;
            if (reading_) {
                word_ = 0;
                // The read markers: the last bit of each output's eight.
                markers_ = 0;
                for (int b = 0; b < 8; ++b)
                    if ((register_ >> (kCells - 1 - (8 * b + 7))) & 1) markers_ |= 1u << b;
            }
        }
        if (clock && !lastClock_) {
            const std::uint64_t bit = High(s, Sock(p.data)) ? 1 : 0;
            if (mode == kModeAddress) address_ = ((address_ << 1) | static_cast<int>(bit)) & (kRows64 - 1);
            if (mode == kModeData) register_ = (register_ << 1) | bit;
            if (mode == kModeRead) ++word_;
        }
        if (strobe && !lastStrobe_) strobeRoseUs_ = s.NowUs();
        if (!strobe && lastStrobe_) Strobe(s, mode, s.NowUs() - strobeRoseUs_);
        lastClock_ = clock, lastStrobe_ = strobe, lastMode_ = mode;
    }

    bool Cell(SocketPins& s, int row, int cell) const {
        const std::size_t byte = Row64CellByte(row, cell);
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && f.stuckBitAddr == byte && ((f.stuckBitMask >> (cell % 8)) & 1)) return true;
        if (std::find(stuck_.begin(), stuck_.end(), byte * 8 + Idx(cell % 8)) != stuck_.end()) return true;
        return (array_[byte] >> (cell % 8)) & 1;
    }
    // Another part's byte: one bit of it differs.
    std::uint32_t Id(SocketPins& s) const { return s.SocketFaults().wrongId ? row_.id ^ 0x04 : row_.id; }
    bool Secured() const { return array_[kRow64SecurityByte] != 0xFF; }

    void ShowWord(SocketPins& s) {
        const bool marked = address_ < row_.arrayRows + 2;
        for (int b = 0; b < 8; ++b) {
            int level = -1;
            const int cell = 8 * b + 7 - word_;
            if (address_ == kIdRow && !row_.idOnDataPin) {
                level = word_ == 0 ? static_cast<int>((Id(s) >> b) & 1) : -1;
            } else if (cell >= 8 * b && (!marked || ((markers_ >> b) & 1))) {
                level = (address_ < row_.arrayRows && Secured()) || Cell(s, address_, cell) ? 1 : 0;
            }
            s.Drive(out_[Idx(b)], level);
        }
    }

    // ---- Logic ----

    static constexpr int kLogicColumns = 32, kLogicCells = 8, kTermsPerCell = 8;
    static constexpr int kXorFuse = 2048, kAc1Fuse = 2120, kPtdFuse = 2128, kSynFuse = 2192, kAc0Fuse = 2193;
    // The pin of each column pair, and of each output cell.
    static constexpr std::array<int, 16> kColumnPins = {2, 1, 3, 18, 4, 17, 5, 16, 6, 15, 7, 14, 8, 13, 9, 11};
    static constexpr std::array<int, kLogicCells> kCellPins = {19, 18, 17, 16, 15, 14, 13, 12};

    // A fuse of the 16V8 map (JEDEC numbering) as the cell that holds it.
    bool Fuse(SocketPins& s, int n) const {
        if (n < kXorFuse) return Cell(s, n % kLogicColumns, 63 - n / kLogicColumns);
        if (n < kXorFuse + 8) return Cell(s, kFirstArchRow, 8 * (kXorFuse + 7 - n) + 7);
        if (n >= kAc1Fuse && n < kPtdFuse) return Cell(s, kFirstArchRow + 1, 8 * (kAc1Fuse + 7 - n) + 7);
        if (n >= kPtdFuse && n < kSynFuse) return Cell(s, kLogicColumns + 1, n - kPtdFuse);
        if (n == kSynFuse) return Cell(s, kFirstArchRow + 2, 63);
        return Cell(s, kFirstArchRow + 3, 63);  // AC0
    }
    bool ComplexMode(SocketPins& s) const { return Fuse(s, kSynFuse) && Fuse(s, kAc0Fuse); }

    int Level(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 1 : l;
    }
    using Columns = std::array<int, kColumnPins.size()>;
    Columns ColumnLevels(SocketPins& s, const std::array<int, kLogicCells>& out) const {
        Columns levels;
        for (std::size_t i = 0; i < kColumnPins.size(); ++i) {
            levels[i] = Level(s, kColumnPins[i]);
            for (std::size_t n = 0; n < kCellPins.size(); ++n)
                if (kCellPins[n] == kColumnPins[i] && out[n] >= 0) levels[i] = out[n];
        }
        return levels;
    }
    bool Term(SocketPins& s, int t, const Columns& levels) const {
        if (!Fuse(s, kPtdFuse + t)) return false;
        for (int c = 0; c < kLogicColumns; ++c) {
            if (Fuse(s, t * kLogicColumns + c)) continue;
            const int v = levels[static_cast<std::size_t>(c / 2)];
            if ((c % 2 ? !v : v) == 0) return false;
        }
        return true;
    }
    void RunLogic(SocketPins& s) {
        std::array<int, kLogicCells> out;
        out.fill(-1);
        // Feedback settles within a few passes for any design without a loop.
        for (int pass = 0; pass < 4; ++pass) {
            std::array<int, kLogicCells> next;
            const Columns levels = ColumnLevels(s, out);
            for (int n = 0; n < kLogicCells; ++n) {
                const int base = n * kTermsPerCell;
                const bool enabled = !Fuse(s, kAc1Fuse + n) || Term(s, base, levels);
                bool sum = false;
                for (int t = 1; t < kTermsPerCell; ++t) sum = sum || Term(s, base + t, levels);
                next[static_cast<std::size_t>(n)] = enabled ? (Fuse(s, kXorFuse + n) ? sum : !sum) : -1;
            }
            if (next == out) break;
            out = next;
        }
        for (std::size_t n = 0; n < kCellPins.size(); ++n) s.Drive(Sock(kCellPins[n]), out[n]);
        logicDriving_ = true;
    }
    void ReleaseCells(SocketPins& s) {
        for (int pin : kCellPins) s.Drive(Sock(pin), -1);
        logicDriving_ = false;
    }

    bool ProgramLevel(SocketPins& s) const {
        return s.Millivolts(Sock(row_.package->editSupply)) >= row_.programMinMv;
    }

    void Strobe(SocketPins& s, int mode, std::uint64_t heldUs) {
        if (!ProgramLevel(s)) return;
        if ((mode == kModeErase && heldUs >= kEraseMinUs) || (mode == kModeLongErase && heldUs >= kLongEraseMinUs)) {
            std::fill(array_.begin(), array_.end(), 0xFF);
            return;
        }
        if (mode != kModeProgram || heldUs < kWriteMinUs || Secured() || address_ == kIdRow) return;
        if (address_ == kSecurityRow) {
            array_[kRow64SecurityByte] = 0;
            return;
        }
        for (int j = 0; j < kCells; ++j)
            if (!((register_ >> (kCells - 1 - j)) & 1))
                array_[Row64CellByte(address_, j)] &= static_cast<std::uint8_t>(~(1u << (j % 8)));
    }

    Row64ChipRow row_;
    std::vector<std::uint8_t> array_;
    std::array<int, 4> mode_{};
    std::array<int, 8> out_{};
    bool inEdit_ = false, reading_ = false, driving_ = false, harmed_ = false, gang_ = false, logicDriving_ = false;
    bool lastClock_ = false, lastStrobe_ = false;
    int lastMode_ = 0, address_ = 0, word_ = 0;
    std::uint64_t register_ = 0, strobeRoseUs_ = 0;
    std::uint32_t markers_ = 0;
    std::vector<std::size_t> stuck_;  // cells (byte * 8 + bit) that stay 1
};

struct Registrars {
    Registrars() {
        for (const Row64ChipRow& r : kRows) RegisterChipModel(r.name, [&r] { return MakeRow64Chip(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

const Row64ChipRow* FindRow64ChipRow(std::string_view name) {
    for (const Row64ChipRow& r : kRows)
        if (name == r.name) return &r;
    return nullptr;
}

std::unique_ptr<ChipModel> MakeRow64Chip(const Row64ChipRow& row) { return std::make_unique<Row64Pld>(row); }

}  // namespace fennick::sim
