// Random-access memories for the RAM test: byte-wide static RAMs in the JEDEC
// DIP pinouts, and dynamic RAMs organised by 1 or 4 bits whose multiplexed
// address is latched as the row at the falling RAS and as the column at the
// falling CAS. A DRAM write is an early write (WE low before CAS falls): the
// data in are stored at CAS. With WE high a x1 part drives DOUT while CAS is
// low, a x4 part its data lines while CAS and OE are low. An SRAM takes the
// data lines at the rising edge of WE while selected (CE low, CE2 high where
// it has one) and drives them while selected with OE low and WE high.
//
// Cells are the main array (a byte a cell: one bit, a nibble or a byte). A
// stuck bit stays 1 in the cell at its address, so a pattern with the bit 0
// fails there. A coupling fault forces bits of one cell to 1 on a write
// that sets the coupling bits of another (or of the same) cell. Nothing decays: refresh is not modelled. Supplies are 4.5 to
// 5.5 V; above 7 V harms the part.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500, kVccMaxMv = 5500, kVccAbsMaxMv = 7000;

// Package pins; 0 ends a list or marks a line the part lacks.
struct RamRow {
    const char* name;
    int pins;
    bool dynamic;
    int width;                          // bits a cell
    std::array<std::uint8_t, 19> addr;  // A0 upwards
    std::array<std::uint8_t, 8> data;   // DQ0 upwards (x1: DIN, DOUT)
    int vcc, gnd;
    int ce, ce2, oe, we;                // SRAM; DRAM: ras, cas in ce, ce2
};

// clang-format off
constexpr std::array<RamRow, 12> kRows = {{
    // 64K x1 and 256K x1 (pin 1 is A8 on the larger part).
    {"4164",   16, true, 1, {5, 7, 6, 12, 11, 10, 13, 9},            {2, 14},          8, 16, 4, 15, 0, 3},
    {"41256",  16, true, 1, {5, 7, 6, 12, 11, 10, 13, 9, 1},         {2, 14},          8, 16, 4, 15, 0, 3},
    // 1M x1 in DIP18 and 4M x1 in DIP20 (the 4M x1 pinout is unconfirmed).
    {"511000", 18, true, 1, {5, 6, 7, 8, 10, 11, 12, 13, 14, 15},    {1, 17},          9, 18, 3, 16, 0, 2},
    {"514100", 20, true, 1, {6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 5}, {1, 19},          10, 20, 3, 18, 0, 2},
    // 64K x4 in DIP18 and 256K x4 in DIP20.
    {"4464",   18, true, 4, {14, 13, 12, 11, 8, 7, 6, 10},           {2, 3, 15, 17},   9, 18, 5, 16, 1, 4},
    // 16K x4 in the 4464's DIP18 pinout with seven lines, A0-A6 (unconfirmed).
    {"4416",   18, true, 4, {14, 13, 12, 11, 8, 7, 6},               {2, 3, 15, 17},   9, 18, 5, 16, 1, 4},
    {"514256", 20, true, 4, {6, 7, 8, 9, 11, 12, 13, 14, 15},        {1, 2, 18, 19},   10, 20, 4, 17, 16, 3},
    // Byte-wide static RAMs: 2K (DIP24), 8K and 32K (DIP28), 128K and 512K (DIP32).
    {"6116",   24, false, 8, {8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 19},   {9, 10, 11, 13, 14, 15, 16, 17}, 24, 12, 18, 0, 20, 21},
    {"6264",   28, false, 8, {10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2},
                                                                     {11, 12, 13, 15, 16, 17, 18, 19}, 28, 14, 20, 26, 22, 27},
    {"62256",  28, false, 8, {10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2, 26, 1},
                                                                     {11, 12, 13, 15, 16, 17, 18, 19}, 28, 14, 20, 0, 22, 27},
    {"628128", 32, false, 8, {12, 11, 10, 9, 8, 7, 6, 5, 27, 26, 23, 25, 4, 28, 3, 31, 2},
                                                                     {13, 14, 15, 17, 18, 19, 20, 21}, 32, 16, 22, 30, 24, 29},
    {"628512", 32, false, 8, {12, 11, 10, 9, 8, 7, 6, 5, 27, 26, 23, 25, 4, 28, 3, 31, 2, 30, 1},
                                                                     {13, 14, 15, 17, 18, 19, 20, 21}, 32, 16, 22, 0, 24, 29},
}};
// clang-format on

int Lines(const RamRow& r) {
    int n = 0;
    while (n < static_cast<int>(r.addr.size()) && r.addr[static_cast<std::size_t>(n)]) ++n;
    return n;
}

class TestRam : public ChipModel {
public:
    explicit TestRam(const RamRow& row)
        : row_(row), lines_(Lines(row)),
          cells_(row.dynamic ? std::size_t{1} << (2 * lines_) : std::size_t{1} << lines_, 0) {}

    std::vector<std::uint8_t>& Array() override { return cells_; }
    ProbePins Probe() const override { return {row_.pins, {row_.gnd}, {row_.vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(row_.vcc));
        if (vcc > kVccAbsMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(row_.name) + ": VCC above 7 V");
        }
        if (vcc < kVccMinMv || vcc > kVccMaxMv || s.Millivolts(Sock(row_.gnd)) != 0) {
            Release(s);
            rasWas_ = casWas_ = weWas_ = 1;
            return;
        }
        if (row_.dynamic)
            Dram(s);
        else
            Sram(s);
    }

private:
    int Sock(int pin) const { return SocketPinOf(pin, row_.pins); }
    int Lv(SocketPins& s, int pin, int undriven = 1) const {
        if (!pin) return undriven;
        const int l = s.DrivenLevel(Sock(pin));
        if (l >= 0) return l;
        const int mv = s.Millivolts(Sock(pin));
        return mv < 0 ? undriven : mv >= 1500 ? 1 : 0;
    }
    std::uint32_t Address(SocketPins& s) const {
        std::uint32_t a = 0;
        for (int i = 0; i < lines_; ++i) a |= static_cast<std::uint32_t>(Lv(s, row_.addr[static_cast<std::size_t>(i)], 0)) << i;
        return a;
    }
    std::uint8_t DataIn(SocketPins& s, int first, int count) const {
        std::uint8_t v = 0;
        for (int i = 0; i < count; ++i)
            v = static_cast<std::uint8_t>(v | (Lv(s, row_.data[static_cast<std::size_t>(first + i)], 0) << i));
        return v;
    }
    void DriveData(SocketPins& s, int first, int count, std::uint8_t v) {
        for (int i = 0; i < count; ++i) s.Drive(Sock(row_.data[static_cast<std::size_t>(first + i)]), (v >> i) & 1);
    }
    void ReleaseData(SocketPins& s) {
        for (int p : row_.data)
            if (p) s.Drive(Sock(p), -1);
    }
    void Release(SocketPins& s) { ReleaseData(s); }

    std::uint8_t Cell(SocketPins& s, std::uint32_t i) const {
        std::uint8_t v = cells_[i % cells_.size()];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && i == f.stuckBitAddr % cells_.size()) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return static_cast<std::uint8_t>(v & Mask());
    }
    void Store(SocketPins& s, std::uint32_t i, std::uint8_t v) {
        const std::size_t n = cells_.size();
        cells_[i % n] = v;
        const auto& f = s.SocketFaults();
        if (f.coupleFromBits && i % n == f.coupleFromAddr % n && (v & f.coupleFromBits) == f.coupleFromBits)
            cells_[f.coupleToAddr % n] = static_cast<std::uint8_t>(cells_[f.coupleToAddr % n] | f.coupleToBits);
    }
    std::uint8_t Mask() const { return static_cast<std::uint8_t>(row_.width >= 8 ? 0xFF : (1u << row_.width) - 1); }

    void Dram(SocketPins& s) {
        const int ras = Lv(s, row_.ce), cas = Lv(s, row_.ce2), we = Lv(s, row_.we);
        if (!ras && rasWas_) row_addr_ = Address(s);
        if (ras) casActive_ = false;
        if (!cas && casWas_ && !ras) {
            casActive_ = true;
            const std::uint32_t i = (row_addr_ << lines_) | Address(s);
            cell_ = i;
            if (!we) {
                const std::uint8_t v = row_.width == 1 ? DataIn(s, 0, 1) : DataIn(s, 0, 4);
                Store(s, i, v);
            }
            writeCycle_ = !we;
        }
        if (cas) casActive_ = false;
        rasWas_ = ras;
        casWas_ = cas;
        const bool out = casActive_ && !writeCycle_ && we && (row_.width == 1 || !Lv(s, row_.oe));
        if (row_.width == 1) {
            if (out)
                s.Drive(Sock(row_.data[1]), Cell(s, cell_) & 1);
            else
                s.Drive(Sock(row_.data[1]), -1);
        } else if (out) {
            DriveData(s, 0, 4, Cell(s, cell_));
        } else {
            ReleaseData(s);
        }
    }

    void Sram(SocketPins& s) {
        const bool selected = !Lv(s, row_.ce) && (!row_.ce2 || Lv(s, row_.ce2, 0));
        const int we = Lv(s, row_.we);
        const std::uint32_t a = Address(s);
        if (selected && we && !weWas_) Store(s, a, DataIn(s, 0, 8));
        weWas_ = selected ? we : 1;
        if (selected && we && !Lv(s, row_.oe))
            DriveData(s, 0, 8, Cell(s, a));
        else
            ReleaseData(s);
    }

    const RamRow& row_;
    int lines_;
    std::vector<std::uint8_t> cells_;
    bool damaged_ = false, casActive_ = false, writeCycle_ = false;
    int rasWas_ = 1, casWas_ = 1, weWas_ = 1;
    std::uint32_t row_addr_ = 0, cell_ = 0;
};

struct Registrations {
    Registrations() {
        for (const RamRow& r : kRows) RegisterChipModel(r.name, [&r] { return std::make_unique<TestRam>(r); });
    }
};
const Registrations kRegistrations;

}  // namespace
}  // namespace fennick::sim
