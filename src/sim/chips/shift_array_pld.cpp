// Shift-register array PLDs in their programming mode (a 40-pin package:
// VCC pin 40, ground pin 20). With VCC up and 9 V or more on the
// programming-supply pin:
// - a rising row clock shifts the row-data pin into the row register (one
//   bit a row: row 0 is the first position), or, on the parts with 64 rows,
//   into a 6-bit row address, least significant bit first; rows 44-55 of
//   those parts do not exist;
// - a rising data clock shifts the data lines (2, 4 or 8) into the column
//   register as one word: after a row's worth of clocks the first word
//   shifted holds column 0;
// - a strobe pulse of 20 ms or more with the program-mode pin high writes
//   the register into every selected row (bits only go to 0); with the
//   erase-mode pin high (50 ms or more) it erases the whole part, security
//   included (the 6-bit row address of the 64-row parts cannot select every
//   row), and with both pins high it secures the part;
// - the strobe raised with neither pin high, after a marker word (all ones)
//   was the last one shifted, shows the selected row on the data lines, the
//   last column first and one column further down each data clock.
// The signature row of the parts that have one reads complemented (an
// erased cell shows 0). A secured part shows 0 in every cell and takes no
// writes until the next erase. Harm above 7 V on VCC and
// the logic pins and above 12 V on the programming-supply pin. Thresholds
// and times are the simulator's choice (unconfirmed).
//
// The array persists as one byte a cell, row x columns + column, then the
// security byte (FFh open).
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500, kLogicMaxMv = 7000;
constexpr int kSupplyMinMv = 9000, kSupplyMaxMv = 12000;
constexpr std::uint64_t kWriteUs = 20000, kEraseUs = 50000, kSecureUs = 20000;
constexpr int kVccPin = 44, kGndPin = 24;  // socket pins of package pins 40 and 20
constexpr int kAdapter82 = 82;

// Socket pins.
struct ShiftPins {
    int dclk, rclk, rdat, stb, pgm, era, vpp;
    std::array<int, 8> data;
};
constexpr ShiftPins kSub0{13, 15, 17, 12, 14, 37, 11, {18, 26}};
constexpr ShiftPins kSub0Adt82{13, 35, 17, 12, 34, 37, 15, {19, 30}};
constexpr ShiftPins kSub12{11, 14, 19, 13, 16, 15, 12, {17, 18, 20, 21}};
constexpr ShiftPins kSub456{11, 37, 17, 13, 14, 15, 12, {30, 16, 31, 32}};
constexpr ShiftPins kSub456Adt82{15, 37, 17, 13, 34, 35, 12, {11, 16, 33, 38}};
constexpr ShiftPins kSub789{11, 14, 25, 13, 16, 15, 12, {26, 27, 28, 29, 30, 31, 32, 33}};

struct ShiftPart {
    const char* name;
    int rows, columns, width;
    bool addressedRows;  // 6-bit row address, rows 44-55 absent
    int signatureRow;    // -1 none
    const ShiftPins* pins;
    const ShiftPins* pins82;  // on adapter 82 (null: the same)
};

constexpr ShiftPart kParts[] = {
    {"SHIFTARRAY-7756", 62, 72, 2, false, 61, &kSub0, &kSub0Adt82},
    {"SHIFTARRAY-12080", 61, 56, 4, false, -1, &kSub12, nullptr},
    {"SHIFTARRAY-15552", 61, 72, 4, false, -1, &kSub12, nullptr},
    {"SHIFTARRAY-12832", 64, 70, 4, true, -1, &kSub456, &kSub456Adt82},
    {"SHIFTARRAY-15136", 62, 70, 4, false, 61, &kSub456, &kSub456Adt82},
    {"SHIFTARRAY-11936", 50, 66, 4, false, -1, &kSub456, &kSub456Adt82},
    {"SHIFTARRAY-23232", 61, 54, 8, false, -1, &kSub789, nullptr},
    {"SHIFTARRAY-30144", 61, 70, 8, false, -1, &kSub789, nullptr},
    {"SHIFTARRAY-36992", 74, 70, 8, false, 73, &kSub789, nullptr},
};

class ShiftArrayPld : public ChipModel {
public:
    explicit ShiftArrayPld(const ShiftPart& part)
        : part_(part),
          pins_(part.pins),
          array_(static_cast<std::size_t>(part.rows * part.columns + 1), 0xFF),
          selected_(static_cast<std::size_t>(part.rows), 0),
          column_(static_cast<std::size_t>(part.columns), 0) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {40, {20}, {40}}; }
    bool SeatOn(int adapter) override {
        if (adapter == kAdapter82 && part_.pins82) pins_ = part_.pins82;
        return true;
    }

    void PinsChanged(SocketPins& s) override {
        CheckLimits(s);
        const ShiftPins& p = *pins_;
        const bool powered =
            s.Millivolts(kGndPin) == 0 && s.Millivolts(kVccPin) >= kVccMinMv && s.Millivolts(p.vpp) >= kSupplyMinMv;
        const bool rclk = High(s, p.rclk), dclk = High(s, p.dclk), stb = High(s, p.stb);
        if (!powered) {
            reading_ = false;
        } else {
            if (rclk && !lastRclk_) ShiftRow(High(s, p.rdat));
            if (dclk && !lastDclk_) {
                if (reading_)
                    ++readIndex_;
                else
                    ShiftColumn(DataWord(s));
            }
            if (stb && !lastStb_) {
                stbFromUs_ = s.NowUs();
                if (!High(s, p.pgm) && !High(s, p.era)) {
                    reading_ = column_[0] == Mask();
                    readIndex_ = 0;
                }
            }
            if (!stb && lastStb_) {
                reading_ = false;
                Strobe(s, s.NowUs() - stbFromUs_);
            }
        }
        lastRclk_ = rclk, lastDclk_ = dclk, lastStb_ = stb;

        const int row = SelectedRow();
        if (reading_ && row >= 0 && readIndex_ < part_.columns) {
            const std::uint8_t v = Shown(s, row, part_.columns - 1 - readIndex_);
            for (int i = 0; i < part_.width; ++i) s.Drive(p.data[U(i)], (v >> i) & 1);
            driving_ = true;
        } else if (driving_) {
            for (int i = 0; i < part_.width; ++i) s.Drive(p.data[U(i)], -1);
            driving_ = false;
        }
    }

private:
    static std::size_t U(int i) { return static_cast<std::size_t>(i); }
    static bool High(SocketPins& s, int pin) { return s.DrivenLevel(pin) == 1; }
    std::uint8_t Mask() const { return static_cast<std::uint8_t>((1u << part_.width) - 1); }
    std::uint8_t& Security() { return array_.back(); }
    bool Secured() const { return array_.back() != 0xFF; }
    std::size_t Cell(int row, int column) const { return U(row * part_.columns + column); }

    std::uint8_t DataWord(SocketPins& s) const {
        std::uint8_t w = 0;
        for (int i = 0; i < part_.width; ++i)
            if (High(s, pins_->data[U(i)])) w |= static_cast<std::uint8_t>(1u << i);
        return w;
    }
    void ShiftRow(bool bit) {
        if (part_.addressedRows) {
            address_ = (address_ >> 1) | (bit ? 0x20 : 0);
            return;
        }
        for (std::size_t k = selected_.size() - 1; k > 0; --k) selected_[k] = selected_[k - 1];
        selected_[0] = bit ? 1 : 0;
    }
    void ShiftColumn(std::uint8_t word) {
        for (std::size_t k = column_.size() - 1; k > 0; --k) column_[k] = column_[k - 1];
        column_[0] = word;
    }
    bool Exists(int row) const {
        return row >= 0 && row < part_.rows && !(part_.addressedRows && row >= 44 && row <= 55);
    }
    bool Selected(int row) const {
        if (part_.addressedRows) return row == address_ && Exists(row);
        return selected_[U(row)] != 0;
    }
    int SelectedRow() const {
        for (int r = 0; r < part_.rows; ++r)
            if (Exists(r) && Selected(r)) return r;
        return -1;
    }

    // A stuck bit (socket faults: cell index and mask) stays 1.
    std::uint8_t Stuck(SocketPins& s, std::size_t cell) const {
        const auto& f = s.SocketFaults();
        return f.stuckBitMask && f.stuckBitAddr == cell ? f.stuckBitMask : 0;
    }
    std::uint8_t Shown(SocketPins& s, int row, int column) const {
        if (Secured()) return 0;
        const std::size_t cell = Cell(row, column);
        const auto v = static_cast<std::uint8_t>((array_[cell] | Stuck(s, cell)) & Mask());
        return row == part_.signatureRow ? static_cast<std::uint8_t>(~v & Mask()) : v;
    }

    void Strobe(SocketPins& s, std::uint64_t heldUs) {
        const bool pgm = High(s, pins_->pgm), era = High(s, pins_->era);
        if (pgm && era) {
            if (heldUs >= kSecureUs) Security() = 0;
            return;
        }
        if (era) {
            if (heldUs < kEraseUs) return;
            std::fill(array_.begin(), array_.end(), 0xFF);  // the whole array and the security cell
            return;
        }
        if (!pgm || heldUs < kWriteUs || Secured()) return;
        for (int r = 0; r < part_.rows; ++r) {
            if (!Exists(r) || !Selected(r)) continue;
            for (int c = 0; c < part_.columns; ++c) {
                const std::size_t cell = Cell(r, c);
                const std::uint8_t word = column_[U(part_.columns - 1 - c)];
                array_[cell] &= static_cast<std::uint8_t>(word | ~Mask() | Stuck(s, cell));
            }
        }
    }

    void CheckLimits(SocketPins& s) {
        for (int pin = 5; pin <= 44; ++pin) {
            const int limit = pin == pins_->vpp ? kSupplyMaxMv : kLogicMaxMv;
            if (s.Millivolts(pin) > limit && !harmed_) {
                harmed_ = true;
                s.Damage(std::string(part_.name) + ": socket pin " + std::to_string(pin) + " above its limit");
            }
        }
    }

    ShiftPart part_;
    const ShiftPins* pins_;
    std::vector<std::uint8_t> array_;
    std::vector<std::uint8_t> selected_;
    std::vector<std::uint8_t> column_;
    int address_ = 0, readIndex_ = 0;
    bool reading_ = false, driving_ = false, harmed_ = false;
    bool lastRclk_ = false, lastDclk_ = false, lastStb_ = false;
    std::uint64_t stbFromUs_ = 0;
};

struct Registrars {
    Registrars() {
        for (const ShiftPart& p : kParts)
            RegisterChipModel(p.name, [&p] { return std::make_unique<ShiftArrayPld>(p); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
