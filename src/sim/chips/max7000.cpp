// MAX 7000 EPLDs in their parallel programming mode on a socket adapter.
// Per logic array block (LAB) the chip has an 80-stage column register
// loaded on the rising edge of DCLK from its data input, and two one-hot
// row registers (main array and second array) shifted on the rising edge of
// RCLK from RSEL (both pins high) and RSEL2. Cells are erased to 1:
// - sense: SEN rising while SCLK is high (and PGM low) starts a sense of
//   the selected row at the columns whose column-register stage holds 1,
//   highest first; each further rising SCLK moves to the next marked
//   column; each LAB's data output shows its cell; SEN low ends it;
// - program: a PULSE# low time of at least half the signature's program
//   width with PGM and SEN high clears the cells of the selected rows whose
//   column stage holds 0;
// - erase: the same pulse with PGM and ERA high sets every cell but the
//   signature row (main row 0) back to 1.
// Pulses count only with the programming supply within its window. A chip
// with a 0 anywhere in row 0 of its second array is secured: it senses its
// other rows as 0 until an erase.
#include <algorithm>
#include <array>
#include <string>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kColumns = 80;
constexpr int kVppMinMv = 11'000, kVppMaxMv = 13'500, kVppHarmMv = 14'000;
constexpr int kVccMinMv = 4'000, kVccMaxMv = 5'750;
constexpr int kTbeMs[8] = {10, 20, 30, 40, 60, 100, 200, 500};
constexpr int kTpgMs[32] = {2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26,  28,  30,  34,
                            36, 38, 40, 44, 48, 52, 56, 60, 66, 72, 80, 90, 100, 130, 160, 200};

// Where the signature bytes lie in row 0: pairs over LABs 0 and 1 at
// columns 5n and 5n + 1 with bytes 8 and 9 at 5n + 2 of LAB 0 (2 LABs);
// LABs 0 to 3 at 5n with bytes 8 and 9 at 5n + 1 of LAB 0 (4 LABs); LABs 0 to
// 4 at 5n (8 LABs).
enum class SigLayout { Lab2, Lab4, Lab8 };

struct Max7kChipRow {
    const char* name;
    SigLayout layout;
    int labs, mainRows, secondRows;
    std::array<int, 8> din, dout;
    int rsel0, rsel1, rsel2, dclk, rclk, sclk, sen, pgm, pulse, era, era2, vpp;
    std::array<int, 4> vcc, gnd;  // socket pins, 0 ends
    std::array<std::uint8_t, 10> signature;
    // Row address bus in place of the row registers (mainRows rows, no
    // second array): RADDR bit 7 set takes bits 5 and 6 from RADDRX.
    bool addressBus = false;
    std::array<int, 8> raddr{};
    std::array<int, 2> raddrx{};
    int sigRow = 0;       // row of the signature
    int securityRow = 0;  // 0: row 0 of the second array
    // The PLCC44 parts sit on the adapter that shows the insertion test the
    // package's ground and supply pins; the PLCC84 adapters show nothing.
    bool plcc44 = false;
};

// PLCC44 ground and supply pins, as the insertion test sees them.
const ProbePins kPlcc44Probe{44, {10, 22, 30, 42}, {3, 15, 23, 35}};

// clang-format off
// EPM7032 in PLCC44 on its programming adapter: "ALTERA98", erase code 5,
// program code 9, programming-voltage code 5, revision 0.
constexpr Max7kChipRow kEpm7032{"EPM7032", SigLayout::Lab2, 2, 108, 21,
    {7, 43}, {23, 26}, 41, 40, 39, 6, 34, 45, 15, 20, 3, 9, 42, 46, {5, 17, 25, 37}, {12, 24, 32, 44},
    {'A', 'L', 'T', 'E', 'R', 'A', '9', '8', (5 << 5) | 9, (5 << 5) | 0},
    false, {}, {}, 0, 0, true};
// EPM7064 in PLCC44 on the same adapter (its 4-LAB pins), revision 1.
constexpr Max7kChipRow kEpm7064{"EPM7064", SigLayout::Lab4, 4, 108, 37,
    {13, 22, 27, 36}, {6, 15, 34, 43}, 20, 21, 23, 42, 18, 45, 40, 39, 3, 9, 38, 46, {5, 17, 25, 37}, {12, 24, 32, 44},
    {'A', 'L', 'T', 'E', 'R', 'A', '9', '4', (5 << 5) | 9, (5 << 5) | 1},
    false, {}, {}, 0, 0, true};
// 8-LAB parts in PLCC84 on the 8-LAB adapter: the EPM7128 (second array of
// 57 rows) and the EPM7128E (106 main rows, 77 second rows).
constexpr Max7kChipRow kEpm7128{"EPM7128", SigLayout::Lab8, 8, 108, 57,
    {27, 36, 40, 47, 2, 8, 1, 11}, {32, 33, 37, 41, 7, 13, 18, 23}, 45, 4, 6, 17, 26, 22, 25, 38, 20, 12, 10, 30,
    {3, 35}, {19, 43}, {'A', 'L', 'T', 'E', 'R', 'A', '9', '6', (5 << 5) | 9, (5 << 5) | 0},
    false, {}, {}, 0, 0};
constexpr Max7kChipRow kEpm7128E{"EPM7128E", SigLayout::Lab8, 8, 106, 77,
    {27, 36, 40, 47, 2, 8, 1, 11}, {32, 33, 37, 41, 7, 13, 18, 23}, 45, 4, 6, 17, 26, 22, 25, 38, 20, 12, 10, 30,
    {3, 35}, {19, 43}, {'A', 'L', 'T', 'E', 'R', 'A', '9', '7', (5 << 5) | 9, (5 << 5) | 2},
    false, {}, {}, 0, 0};
// EPM7096 in PLCC84 on its row-address adapter: 240 rows a LAB, signature
// in row 124, security in row 116; an erase takes the signature row too.
constexpr Max7kChipRow kEpm7096{"EPM7096", SigLayout::Lab8, 6, 240, 0,
    {29, 38, 48, 1, 10, 12}, {32, 33, 39, 9, 16, 23}, 0, 0, 0, 18, 0, 22, 21, 11, 25, 34, 27, 30, {3, 35}, {19, 43},
    {'A', 'L', 'T', 'E', 'R', 'A', '9', '6', (5 << 5) | 9, (5 << 5) | 0},
    true, {41, 42, 45, 47, 2, 4, 5, 7}, {37, 40}, 124, 116};
// clang-format on

class Max7000 : public ChipModel {
public:
    explicit Max7000(const Max7kChipRow& row)
        : row_(row),
          rowsPerLab_(row.mainRows + row.secondRows),
          array_(static_cast<std::size_t>(row.labs * rowsPerLab_ * kColumns / 8), 0xFF) {
        WriteSignature();
        PowerLost();
    }
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return row_.plcc44 ? kPlcc44Probe : ProbePins{}; }

    void PinsChanged(SocketPins& s) override {
        bool powered = true;
        for (int p : row_.vcc)
            if (p) {
                const int mv = s.Millivolts(p);
                if (mv > kVccMaxMv + 500 && !harmed_)
                    Harm(s, "supply above the chip's limit on pin " + std::to_string(p));
                if (mv < kVccMinMv || mv > kVccMaxMv) powered = false;
            }
        for (int p : row_.gnd)
            if (p && s.Millivolts(p) != 0) powered = false;
        if (s.Millivolts(row_.vpp) > kVppHarmMv && !harmed_) Harm(s, "programming supply above the chip's limit");
        if (!powered) {
            if (on_) PowerLost();
            on_ = false;
            for (int k = 0; k < row_.labs; ++k) s.Drive(row_.dout[static_cast<std::size_t>(k)], -1);
            return;
        }
        on_ = true;
        const auto level = [&s](int pin) { return pin != 0 && s.DrivenLevel(pin) == 1 ? 1 : 0; };
        const int dclk = level(row_.dclk), rclk = level(row_.rclk), sclk = level(row_.sclk), sen = level(row_.sen),
                  pulse = level(row_.pulse);
        if (dclk && !dclk_)
            for (int k = 0; k < row_.labs; ++k) {
                auto& reg = column_[static_cast<std::size_t>(k)];
                std::rotate(reg.rbegin(), reg.rbegin() + 1, reg.rend());
                reg[0] = level(row_.din[static_cast<std::size_t>(k)]);
            }
        if (rclk && !rclk_ && !row_.addressBus) {
            std::rotate(main_.rbegin(), main_.rbegin() + 1, main_.rend());
            main_[0] = level(row_.rsel0) && level(row_.rsel1) ? 1 : 0;
            std::rotate(second_.rbegin(), second_.rbegin() + 1, second_.rend());
            second_[0] = level(row_.rsel2);
        }
        const bool pgm = level(row_.pgm) == 1;
        if (row_.addressBus) {
            int a = 0;
            for (int i = 0; i < 8; ++i) a |= level(row_.raddr[static_cast<std::size_t>(i)]) << i;
            if (a & 0x80) a |= level(row_.raddrx[0]) << 5 | level(row_.raddrx[1]) << 6;
            address_ = a;
        }
        if (sen && !sen_ && !pgm) {
            marked_.clear();
            for (int c = kColumns - 1; c >= 0; --c)
                if (column_[0][static_cast<std::size_t>(c)]) marked_.push_back(c);
            sensing_ = true;
            at_ = 0;
        } else if (sensing_ && sclk && !sclk_) {
            ++at_;
        }
        if (!sen) sensing_ = false;
        if (!pulse && pulse_) pulseAt_ = s.NowUs();
        if (pulse && !pulse_ && pgm) Pulse(s, s.NowUs() - pulseAt_, level(row_.era) == 1, sen == 1);
        dclk_ = dclk;
        rclk_ = rclk;
        sclk_ = sclk;
        sen_ = sen;
        pulse_ = pulse;
        for (int k = 0; k < row_.labs; ++k) s.Drive(row_.dout[static_cast<std::size_t>(k)], sensing_ ? Sensed(k) : -1);
    }

private:
    void Harm(SocketPins& s, const std::string& what) {
        harmed_ = true;
        s.Damage(what);
    }
    void PowerLost() {
        for (auto& reg : column_) reg.fill(0);
        main_.assign(static_cast<std::size_t>(row_.mainRows), 0);
        second_.assign(static_cast<std::size_t>(row_.secondRows), 0);
        sensing_ = false;
        dclk_ = rclk_ = sclk_ = sen_ = 0;
        pulse_ = 1;
    }
    std::size_t Index(int lab, int row, int column) const {
        return (static_cast<std::size_t>(lab) * static_cast<std::size_t>(rowsPerLab_) + static_cast<std::size_t>(row)) *
                   kColumns +
               static_cast<std::size_t>(column);
    }
    int Cell(int lab, int row, int column) const {
        const std::size_t i = Index(lab, row, column);
        return (array_[i / 8] >> (i % 8)) & 1;
    }
    void Set(int lab, int row, int column, int v) {
        const std::size_t i = Index(lab, row, column);
        if (v)
            array_[i / 8] = static_cast<std::uint8_t>(array_[i / 8] | (1u << (i % 8)));
        else
            array_[i / 8] = static_cast<std::uint8_t>(array_[i / 8] & ~(1u << (i % 8)));
    }
    // Rows 0 .. mainRows-1 are the main array, the second array follows.
    std::vector<int> Selected() const {
        std::vector<int> rows;
        if (row_.addressBus) {
            if (row_.mainRows > 0) rows.push_back(address_ < row_.mainRows ? address_ : -1);
            if (rows.back() < 0) rows.clear();
            return rows;
        }
        for (int r = 0; r < row_.mainRows; ++r)
            if (main_[static_cast<std::size_t>(r)]) rows.push_back(r);
        for (int r = 0; r < row_.secondRows; ++r)
            if (second_[static_cast<std::size_t>(r)]) rows.push_back(row_.mainRows + r);
        return rows;
    }
    bool Secured() const {
        for (int k = 0; k < row_.labs; ++k)
            for (int c = 0; c < kColumns; ++c)
                if (!Cell(k, row_.addressBus ? row_.securityRow : row_.mainRows, c)) return true;
        return false;
    }
    int Sensed(int lab) const {
        if (at_ >= marked_.size()) return 1;
        const int column = marked_[at_];
        int v = 1;
        for (int r : Selected()) {
            if (r != row_.sigRow && Secured()) return 0;
            v &= Cell(lab, r, column);
        }
        return v;
    }
    void Pulse(SocketPins& s, std::uint64_t us, bool erase, bool sense) {
        const int vpp = s.Millivolts(row_.vpp);
        if (vpp < kVppMinMv || vpp > kVppMaxMv) return;
        const int tbe = kTbeMs[row_.signature[8] >> 5], tpg = kTpgMs[row_.signature[8] & 31];
        if (erase) {
            if (us * 2 < static_cast<std::uint64_t>(tbe) * 1000) return;
            for (int k = 0; k < row_.labs; ++k)
                for (int r = 0; r < rowsPerLab_; ++r)
                    if (r != row_.sigRow || row_.addressBus)
                        for (int c = 0; c < kColumns; ++c) Set(k, r, c, 1);
            return;
        }
        if (!sense || us * 2 < static_cast<std::uint64_t>(tpg) * 1000) return;
        for (int r : Selected())
            for (int k = 0; k < row_.labs; ++k)
                for (int c = 0; c < kColumns; ++c)
                    if (!column_[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)]) Set(k, r, c, 0);
    }
    // Row 0: columns 5n (+1) of LABs 0 and 1 hold bytes 0 to 7, columns
    // 5n + 2 of LAB 0 bytes 8 and 9, the earliest column the top bit.
    void WriteSignature() {
        const auto put = [this](int lab, int offset, std::uint8_t hi, std::uint8_t lo) {
            for (int n = 0; n < 16; ++n) {
                const int bit = n < 8 ? (hi >> (7 - n)) & 1 : (lo >> (15 - n)) & 1;
                Set(lab, row_.sigRow, 5 * n + offset, bit);
            }
        };
        const auto& b = row_.signature;
        switch (row_.layout) {
            case SigLayout::Lab2:
                for (int off = 0; off < 2; ++off)
                    for (int j = 0; j < 2; ++j) put(j, off, b[4 * off + 2 * j], b[4 * off + 2 * j + 1]);
                put(0, 2, b[8], b[9]);
                break;
            case SigLayout::Lab4:
                for (int j = 0; j < 4; ++j) put(j, 0, b[2 * j], b[2 * j + 1]);
                put(0, 1, b[8], b[9]);
                break;
            case SigLayout::Lab8:
                for (int j = 0; j < 5; ++j) put(j, 0, b[2 * j], b[2 * j + 1]);
                break;
        }
    }

    const Max7kChipRow& row_;
    int rowsPerLab_;
    std::vector<std::uint8_t> array_;
    std::array<std::array<int, kColumns>, 8> column_{};
    std::vector<int> main_, second_, marked_;
    std::size_t at_ = 0;
    int address_ = 0;
    bool sensing_ = false, on_ = false, harmed_ = false;
    int dclk_ = 0, rclk_ = 0, sclk_ = 0, sen_ = 0, pulse_ = 1;
    std::uint64_t pulseAt_ = 0;
};

const ChipModelRegistrar kEpm7032Registrar("EPM7032", [] { return std::make_unique<Max7000>(kEpm7032); });
const ChipModelRegistrar kEpm7064Registrar("EPM7064", [] { return std::make_unique<Max7000>(kEpm7064); });
const ChipModelRegistrar kEpm7128Registrar("EPM7128", [] { return std::make_unique<Max7000>(kEpm7128); });
const ChipModelRegistrar kEpm7096Registrar("EPM7096", [] { return std::make_unique<Max7000>(kEpm7096); });
const ChipModelRegistrar kEpm7128ERegistrar("EPM7128E", [] { return std::make_unique<Max7000>(kEpm7128E); });

}  // namespace
}  // namespace fennick::sim
