// Electrically erasable GAL-type parts with a shifted row address (the
// 22V10, 18V10, 20RA10 and 26CV12 classes), as their programming sheets
// describe them. With the edit supply on VPP and the part powered, one
// shift register carries a row's data and, behind it, a six-bit row
// address: a rising clock edge moves the register one place towards data
// out and takes data in at its far end. A strobe pulse with program/verify
// low loads the addressed row into the register; with program/verify high
// it writes the register into the row (cells only go from 1 to 0, and only
// with a long enough pulse and enough voltage). While the architecture-mode
// pin is high the clock and strobe reach the short register of the
// output-cell fuses instead. Row 58 is the electronic signature, row 61 the
// security cell; the bulk erase (architecture mode, program/verify and the
// part's erase pins high around a long strobe) clears every cell and the
// security cell. A secured part reads its array as all ones.
//
// The 22V10 kinds take no erase pins: in architecture mode a program strobe
// of the erase length is the bulk erase, a shorter one writes the
// architecture register. Whatever else is high then does not matter.
//
// On the eight-socket board a part's architecture-mode pin is its own line.
//
// The 20XV10 latches the row address at each strobe and senses the row
// latched before: a load brings in the row of the previous strobe's address
// (a write's address included). It comes up latched on the signature row.
//
// Powered without the edit supply, a part of the 22V10 map works as the logic
// its fuse map describes.
//
// The array persists as the fuse map in JEDEC numbering (fuse n is bit n % 8
// of byte n / 8, up to the end of the user-signature row), then one byte for
// the security cell (0xFF open).
#include "sim/chips/gal_shifted_row.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "sim/chips/row_strobe.h"
#include "sim/chips/serial_row_part.h"

namespace fennick::sim {
namespace {

struct ShiftedChipRow {
    const char* name;
    int pinCount, vcc, gnd, vpp, progVerify, arch, clock, dataIn, strobe, dataOut;
    std::array<int, 4> erase;  // package pins that must be high for the bulk erase (0 ends)
    int rows, bits, uesRow, uesFuse, uesBits;
    int archFirst, archCount;
    bool archPairs;  // the register's bits are the fuses from archFirst with pairs swapped; else downward from it
    int algorithmCode, deviceCode, maker;
    int programMinMv, vppMaxMv;
    std::uint32_t pulseMinUs, eraseMinUs;
    // Parts of the 20RA10 map whose row address is on six pins instead
    // (address bits 0 .. 5; the first 0 means shifted).
    std::array<int, 6> rowPins{};
    // The parts with a full signature: its coded values, what VCC must
    // reach for a write, and the row of used product terms (address 45).
    int vccMinMv = 4000;
    std::array<int, 5> codes{};  // verify, erase, program, programming voltage, read voltage
    int programVccMinMv = 0;
    bool termRow = false;
    // A secured part reads its architecture fuses as ones too.
    bool securityHidesArch = false;
    // A load senses the row latched at the strobe before.
    bool readsBehind = false;
    // Architecture bit j is fuse archFirst + archOrder[j] (archCount entries).
    const int* archOrder = nullptr;
    // The address of the row of used terms (or used columns).
    int termRowAddress = 45;
    // Architecture registers whose bit j runs over `archWays` groups of
    // fuses from archFirst, the last group first (0: as archPairs says).
    int archWays = 0;
    // A part without erase pins: an architecture-mode program strobe held
    // this long is the bulk erase (0: the erase pins decide).
    std::uint32_t archEraseMinUs = 0;
};

// The shortest architecture strobe a 22V10 kind takes for its bulk erase.
// These parts erase in 100 ms and program with 80 ms at most (the longest
// pulse of the algorithm-code tables); the parts coding their own widths
// code 100 ms to erase and 10 ms to program.
constexpr std::uint32_t kErase22V10Us = 90000;

constexpr int kArch20XV10[] = {30, 20, 21, 22, 23, 24, 10, 11, 12, 13, 14, 0,  1, 2, 3, 4,
                               29, 28, 27, 26, 25, 19, 18, 17, 16, 15, 9,  8,  7, 6, 5};

// Values chosen for the simulator; the signature codes follow the layout the
// programming sheets give.
constexpr ShiftedChipRow kRows[] = {
    // The 22V10 kinds erase on a long architecture strobe (above).
    {"GAL22V10D", 24, 24, 12, 2, 3, 8, 10, 11, 13, 14, {}, 44, 132, 44, 5828, 132, 5808, 20, true, 0, 72, 161, 14000,
     17000, 8000, 80000, {}, 4000, {}, 0, false, false, false, nullptr, 45, 0, kErase22V10Us},
    {"GAL22V10D(PLCC28)",
     28,
     28,
     14,
     3,
     4,
     10,
     12,
     13,
     16,
     17,
     {},
     44,
     132,
     44,
     5828,
     132,
     5808,
     20,
     true,
     0,
     72,
     161,
     14000,
     17000,
     8000,
     80000,
     {},
     4000,
     {},
     0,
     false,
     false,
     false,
     nullptr,
     45,
     0,
     kErase22V10Us},
    {"GAL20RA10", 24,   24, 12,   2,  3,     8, 10, 11,  13,    14,    {4, 6, 7}, 40,   80,
     40,          3210, 80, 3209, 10, false, 0, 96, 161, 14000, 17000, 8000,      80000},
    {"GAL20RA10(PLCC28)", 28, 28, 14, 3, 4, 10, 12, 13, 16, 17, {5, 7, 9}, 40, 80, 40, 3210, 80, 3209, 10, false, 0, 96,
     161, 14000, 17000, 8000, 80000},
    {"GAL18V10", 20, 20,   10, 2,  19,  4,     6,     7,    8,     9,  {5, 18, 3, 16}, 36, 96, 44,    3476, 96,
     3456,       20, true, 0,  80, 161, 14000, 17000, 8000, 80000, {}, 4000,           {}, 0,  false, true},
    {"GAL26CV12", 28,   7,   21,   2,  3,    10, 12, 13,  14,    15,    {11, 4, 9, 6}, 52,   122,
     52,          6368, 122, 6344, 24, true, 0,  88, 161, 14000, 17000, 8000,          80000},
    // Row 40 is the architecture row (10 bits), row 41 the user signature.
    {"PALCE20RA10",
     24,
     24,
     12,
     2,
     22,
     0,
     10,
     11,
     13,
     15,
     {},
     40,
     80,
     41,
     3210,
     64,
     3200,
     10,
     false,
     0,
     0,
     0,
     14000,
     17000,
     30000,
     30000,
     {21, 3, 4, 5, 8, 9}},
    {"PALCE20RA10(PLCC28)", 28, 28, 14, 3, 26, 0, 12, 13, 16, 18, {}, 40, 80, 41, 3210, 64, 3200, 10, false, 0, 0, 0,
     14000, 17000, 30000, 30000, {25, 4, 5, 6, 10, 11}},
    // 40 rows of 40 bits, a 31-bit architecture register in its own order.
    {"GAL20XV10", 24, 24, 12, 2, 3, 8, 10, 11, 13, 14, {4, 6, 7, 9}, 40, 40, 44, 1631, 40, 1600, 31, false, 0, 101,
     161, 14000, 17000, 8000, 80000, {}, 4000, {}, 0, false, false, true, kArch20XV10},
    {"GAL20XV10(PLCC28)", 28, 28, 14, 3, 4, 10, 12, 13, 16, 17, {5, 7, 9, 11}, 40, 40, 44, 1631, 40, 1600, 31, false,
     0, 101, 161, 14000, 17000, 8000, 80000, {}, 4000, {}, 0, false, false, true, kArch20XV10},
    // The 26V12 kinds whose signature codes their programming: 150-bit rows
    // with a 48-bit architecture register of four fuses an output cell, and
    // the 3.3 V part with 122-bit rows that programs at 5 V; both keep a row
    // of used columns at address 53.
    {"GAL26V12", 28, 7, 21, 2, 3, 10, 12, 13, 14, 15, {11, 4, 9, 6}, 52, 150, 52, 7848, 150, 7800, 48, false, 5, 0x5D,
     161, 14000, 17000, 8000, 80000, {}, 4000, {2, 3, 4, 20, 10}, 0, true, false, false, nullptr, 53, 4},
    {"GAL26CLV12", 28, 7, 21, 2, 3, 10, 12, 13, 14, 15, {11, 4, 9, 6}, 52, 122, 52, 6368, 122, 6344, 24, true, 0x15,
     0x59, 161, 14000, 17000, 8000, 80000, {}, 2700, {2, 3, 4, 20, 10}, 4500, true, false, false, nullptr, 53},
    // 3.3 V part that programs at 5 V; it keeps the row of used terms.
    {"GAL22LV10D", 28, 28, 14, 3, 4, 10, 12, 13, 16, 17, {}, 44, 132, 44, 5828, 132, 5808, 20, true, 21, 73, 161,
     14000, 17000, 8000, 80000, {}, 2700, {2, 3, 3, 20, 10}, 4500, true, true, false, nullptr, 45, 0, kErase22V10Us},
    // The 24-pin 3.3 V part that programs at its own VCC, without the row of
    // used terms.
    {"GAL22LV10C", 24, 24, 12, 2, 3, 8, 10, 11, 13, 14, {}, 44, 132, 44, 5828, 132, 5808, 20, true, 37, 72, 161,
     14000, 17000, 8000, 80000, {}, 2700, {2, 3, 3, 20, 10}, 0, false, true, false, nullptr, 45, 0, kErase22V10Us},
};

constexpr int kSignatureRow = 58, kSecurityRow = 61, kEraseRow = 63;
constexpr int kAddressBits = 6;
constexpr int kEditMinMv = 9500;

class GalShiftedRow : public SerialRowPart {
public:
    explicit GalShiftedRow(const ShiftedChipRow& row)
        : SerialRowPart(row.pinCount, MapBytesOf(row) + 1 + TermBytesOf(row), MapBytesOf(row), LogicOf(row)),
          row_(row),
          reg_(static_cast<std::size_t>(row.bits + kAddressBits), 0),
          archReg_(static_cast<std::size_t>(row.archCount), 0) {
        SetGangPins(row.dataOut, row.arch);
    }

    ProbePins Probe() const override { return {row_.pinCount, {row_.gnd}, {row_.vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(row_.vcc));
        const int vpp = s.Millivolts(Sock(row_.vpp));
        supplies_.Check(s, row_.name, vcc, vpp, row_.vppMaxMv);
        const bool powered = s.Millivolts(Sock(row_.gnd)) == 0 && vcc >= row_.vccMinMv;
        const bool edit = powered && vpp >= kEditMinMv;
        if (!edit) latched_ = kSignatureRow;
        const int clock = Level(s, row_.clock), strobe = Level(s, row_.strobe), pv = Level(s, row_.progVerify);
        const bool arch = row_.arch != 0 && Level(s, row_.arch) == 1;
        if (edit) {
            if (clock == 1 && lastClock_ == 0) Shift(arch ? archReg_ : reg_, Level(s, row_.dataIn), Length(s, arch));
            strobe_.Edge(
                strobe, pv, s.NowUs(), [&](std::uint64_t held) { Write(s, arch, held, vpp); }, [&] { Load(s, arch); });
        }
        lastClock_ = clock;
        strobe_.Settle(strobe);
        if (Logic(s, powered && !edit)) return;
        s.Drive(Sock(row_.dataOut), edit ? (arch ? archReg_[0] : reg_[0]) : -1);
    }

private:
    // The 22V10 map works as logic.
    static PldLogicKind LogicOf(const ShiftedChipRow& r) {
        return r.rows == 44 && r.bits == 132 && r.rowPins[0] == 0 ? PldLogicKind::Cells22V10 : PldLogicKind::None;
    }
    static std::size_t MapBytesOf(const ShiftedChipRow& r) {
        return static_cast<std::size_t>((r.uesFuse + r.uesBits + 7) / 8);
    }
    static std::size_t TermBytesOf(const ShiftedChipRow& r) {
        return r.termRow ? static_cast<std::size_t>((r.bits + 7) / 8) : 0;
    }

    int MapBytes() const { return static_cast<int>(MapBytesOf(row_)); }
    void ClearTerm(int t) {
        array_[static_cast<std::size_t>(MapBytes() + 1 + t / 8)] &= static_cast<std::uint8_t>(~(1u << (t % 8)));
    }
    bool Term(int t) const { return (array_[static_cast<std::size_t>(MapBytes() + 1 + t / 8)] >> (t % 8)) & 1; }

    bool Parallel() const { return row_.rowPins[0] != 0; }
    int Address(SocketPins& s) const {
        if (Parallel()) {
            int a = 0;
            for (int i = 0; i < kAddressBits; ++i) a |= Level(s, row_.rowPins[static_cast<std::size_t>(i)]) << i;
            return a;
        }
        int a = 0;
        for (int i = 0; i < kAddressBits; ++i) a |= reg_[static_cast<std::size_t>(row_.bits + i)] << i;
        return a;
    }
    int ArchFuse(int j) const {
        if (row_.archOrder) return row_.archFirst + row_.archOrder[j];
        if (row_.archWays)
            return row_.archFirst + (row_.archWays - 1 - j % row_.archWays) * (row_.archCount / row_.archWays) +
                   j / row_.archWays;
        return row_.archPairs ? row_.archFirst + (j ^ 1) : row_.archFirst - j;
    }
    // The fuse of bit j of a row, -1 for none.
    int FuseOf(int row, int j) const {
        if (Parallel()) {
            // Each group of eight bits runs down eight product terms.
            if (row < row_.rows)
                return j < row_.bits ? (j / 8 + 1) * 8 * row_.rows - (j % 8 + 1) * row_.rows + row : -1;
            if (row == row_.rows) return j < row_.archCount ? row_.archFirst + j : -1;
        }
        if (row < row_.rows) return row + row_.rows * j;
        if (row == row_.uesRow) return j < row_.uesBits ? row_.uesFuse + j : -1;
        return -1;
    }

    // A parallel-address row is as long as its bits; the shifted register
    // also holds the address.
    static void Shift(std::vector<std::uint8_t>& reg, int dataIn, std::size_t length) {
        for (std::size_t i = 0; i + 1 < length; ++i) reg[i] = reg[i + 1];
        reg[length - 1] = static_cast<std::uint8_t>(dataIn);
    }
    std::size_t Length(SocketPins& s, bool arch) const {
        if (arch) return archReg_.size();
        if (Parallel()) return static_cast<std::size_t>(Address(s) == row_.rows ? row_.archCount : row_.bits);
        return reg_.size();
    }

    void Load(SocketPins& s, bool arch) {
        if (arch) {
            for (int j = 0; j < row_.archCount; ++j)
                archReg_[static_cast<std::size_t>(j)] =
                    (row_.securityHidesArch && Secured()) || Fuse(ArchFuse(j)) || Stuck(s, ArchFuse(j));
            return;
        }
        int row = Address(s);
        if (row_.readsBehind) std::swap(row, latched_);
        if (row == kSignatureRow && !Parallel()) {
            std::fill(reg_.begin(), reg_.begin() + row_.bits, 0);
            const int maker = s.SocketFaults().wrongId ? 64 : row_.maker;
            auto put = [&](int first, int count, int value) {
                for (int i = 0; i < count && first + i < row_.bits; ++i)
                    reg_[static_cast<std::size_t>(first + i)] = static_cast<std::uint8_t>((value >> i) & 1);
            };
            put(8, 8, row_.algorithmCode);
            put(16, 8, row_.deviceCode);
            put(24, 8, maker);
            const int widths[5] = {2, 3, 4, 5, 5};
            for (int k = 0, at = 32; k < 5; at += widths[k], ++k)
                put(at, widths[k], row_.codes[static_cast<std::size_t>(k)]);
            return;
        }
        if (row == row_.termRowAddress && row_.termRow) {
            for (int t = 0; t < row_.bits; ++t) reg_[static_cast<std::size_t>(t)] = Term(t);
            return;
        }
        const bool array = row < row_.rows;
        for (int j = 0; j < row_.bits; ++j) {
            const int fuse = FuseOf(row, j);
            reg_[static_cast<std::size_t>(j)] =
                fuse < 0 || (array && Secured()) || Fuse(fuse) || Stuck(s, fuse) ? 1 : 0;
        }
    }

    // False for a part without erase pins.
    bool ErasePinsHigh(SocketPins& s) const {
        if (row_.erase[0] == 0) return false;
        for (int p : row_.erase)
            if (p != 0 && Level(s, p) != 1) return false;
        return true;
    }

    void Write(SocketPins& s, bool arch, std::uint64_t heldUs, int vpp) {
        if (vpp < row_.programMinMv || s.Millivolts(Sock(row_.vcc)) < row_.programVccMinMv) return;
        if (arch && !Parallel() && ErasePinsHigh(s)) {
            if (heldUs >= row_.eraseMinUs) std::fill(array_.begin(), array_.end(), 0xFF);
            return;
        }
        if (arch && row_.archEraseMinUs != 0 && heldUs >= row_.archEraseMinUs) {
            std::fill(array_.begin(), array_.end(), 0xFF);
            return;
        }
        const int row = Address(s);
        if (!arch) latched_ = row;
        if (Parallel() && row == kEraseRow) {
            if (Level(s, row_.dataIn) == 1 && heldUs >= row_.eraseMinUs) std::fill(array_.begin(), array_.end(), 0xFF);
            return;
        }
        if (heldUs < row_.pulseMinUs || Secured()) return;
        if (arch) {
            for (int j = 0; j < row_.archCount; ++j)
                if (!archReg_[static_cast<std::size_t>(j)]) Clear(ArchFuse(j));
            return;
        }
        if (row == kSecurityRow) {
            Security() = 0;
            return;
        }
        if (row == row_.termRowAddress && row_.termRow) {
            for (int t = 0; t < row_.bits; ++t)
                if (!reg_[static_cast<std::size_t>(t)]) ClearTerm(t);
            return;
        }
        for (int j = 0; j < row_.bits; ++j) {
            const int fuse = FuseOf(row, j);
            if (fuse >= 0 && !reg_[static_cast<std::size_t>(j)]) Clear(fuse);
        }
    }

    ShiftedChipRow row_;
    std::vector<std::uint8_t> reg_, archReg_;
    int lastClock_ = 1;
    RowStrobe strobe_;
    SupplyGuard supplies_;
    int latched_ = kSignatureRow;
};

struct Registrars {
    Registrars() {
        for (const ShiftedChipRow& r : kRows)
            RegisterChipModel(r.name, [&r] { return std::make_unique<GalShiftedRow>(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

std::unique_ptr<ChipModel> MakeGalShiftedChip(std::string_view name, const std::array<int, 5>* codes) {
    for (const ShiftedChipRow& r : kRows) {
        if (name != r.name) continue;
        ShiftedChipRow row = r;
        if (codes) row.codes = *codes;
        return std::make_unique<GalShiftedRow>(row);
    }
    return nullptr;
}

std::unique_ptr<ChipModel> MakeGalShiftedChipWithId(std::string_view name, int algorithmCode, int deviceCode,
                                                    int maker) {
    for (const ShiftedChipRow& r : kRows) {
        if (name != r.name) continue;
        ShiftedChipRow row = r;
        row.algorithmCode = algorithmCode, row.deviceCode = deviceCode, row.maker = maker;
        return std::make_unique<GalShiftedRow>(row);
    }
    return nullptr;
}

std::unique_ptr<ChipModel> MakeGalShiftedChipAs(std::string_view name, std::string_view signatureOf) {
    const ShiftedChipRow* part = nullptr;
    const ShiftedChipRow* other = nullptr;
    for (const ShiftedChipRow& r : kRows) {
        if (name == r.name) part = &r;
        if (signatureOf == r.name) other = &r;
    }
    if (!part || !other) return nullptr;
    ShiftedChipRow row = *part;
    row.algorithmCode = other->algorithmCode, row.deviceCode = other->deviceCode, row.maker = other->maker;
    row.codes = other->codes;
    row.vccMinMv = other->vccMinMv, row.programVccMinMv = other->programVccMinMv;
    row.termRow = other->termRow;
    return std::make_unique<GalShiftedRow>(row);
}

}  // namespace fennick::sim
