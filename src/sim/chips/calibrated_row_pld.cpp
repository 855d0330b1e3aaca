// The 44-pin JTAG PLD with a calibration row, in two sizes (6-bit
// instructions, 3.3 V; TMS 21, TCK 9, TDI 41, TDO 29, the adapter's enable
// on 13):
//   4   the identifier           12  programming mode (one bit: 1 on, 0 off)
//   5   the one-hot row address: bit r, and bit r + X as well for rows below 93
//   9   senses the addressed row (timed)   3  the row register: a capture
//       shifts out what was sensed, an update loads the row latch
//   6   known, nothing the model needs     8  erase (timed)
// In programming mode a wait in Run-Test/Idle after an address update writes
// the latch into the row (programming only clears cells). Erase sets every
// cell but those of the calibration row (row 92: program and erase widths
// in 100 us and two read margins, set at the factory). The security row
// (195 or 197) holds the security cell; while it is 0 the array rows read
// zeros. The identifiers are the catalogue's stand-ins.
#include <algorithm>

#include "sim/chips/idle_wait.h"
#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr int kCalRow = 92;
constexpr std::uint64_t kSenseUs = 20, kProgramUs = 5'000, kEraseUs = 50'000;
constexpr std::uint32_t kProgPw = 100, kErasePw = 1000, kLmarg = 20, kHmarg = 100;

struct Size {
    const char* name;
    std::uint32_t idcode;
    int addrBits, rowBits, x, secRow, secPos;
};
const Size kSizes[] = {
    {"JTAG-PLD44-S0", 0x04580001, 196, 175, 102, 195, 88},
    {"JTAG-PLD44-S1", 0x04580003, 198, 349, 104, 197, 175},
};

class CalibratedRowPld : public TapChip {
public:
    explicit CalibratedRowPld(const Size& s)
        : TapChip({9, 21, 41, 29, {{{5, 27}, 3000, 4000}}, {24, 44}}, 6, 4),
          s_(s),
          rowBytes_((s.rowBits + 7) / 8),
          array_(static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(s.secRow + 1), 0xFF) {
        // The factory's calibration row.
        auto field = [this](int first, int n, std::uint32_t v) {
            for (int i = 0; i < n; ++i)
                if (!((v >> i) & 1)) Clear(kCalRow, first + i, false);
        };
        field(0, 16, kProgPw);
        field(16, 16, kErasePw);
        field(32, 8, kLmarg);
        field(40, 8, kHmarg);
        CalibratedRowPld::PowerLost();
    }
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {44, {22, 42}, {3, 25}}; }

private:
    enum class Armed { None, Sense, Program, Erase };
    std::size_t At(int row, int bit) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(rowBytes_) + static_cast<std::size_t>(bit / 8);
    }
    int Cell(int row, int bit) const { return (array_[At(row, bit)] >> (bit % 8)) & 1; }
    void Clear(int row, int bit, bool faults) {
        const std::size_t at = At(row, bit);
        if (faults) {
            const Faults& f = Socket().SocketFaults();
            if (f.stuckBitMask && at == f.stuckBitAddr && ((f.stuckBitMask >> (bit % 8)) & 1)) return;
        }
        array_[at] = static_cast<std::uint8_t>(array_[at] & ~(1u << (bit % 8)));
    }
    bool Secured() const { return Cell(s_.secRow, s_.secPos) == 0; }
    int Row() const {
        int first = -1;
        std::vector<int> set;
        for (int b = 0; b < s_.addrBits; ++b)
            if (address_[static_cast<std::size_t>(b)]) set.push_back(b);
        if (set.empty()) return -1;
        first = set.front();
        if (first < 93) return set.size() == 2 && set[1] == first + s_.x ? first : -1;
        return set.size() == 1 ? first : -1;
    }
    void PowerLost() override {
        address_.assign(static_cast<std::size_t>(s_.addrBits), 0);
        latch_.assign(static_cast<std::size_t>(s_.rowBits), 1);
        sensed_.assign(static_cast<std::size_t>(s_.rowBits), 0);
        mode_ = false;
        armed_ = Armed::None;
        idle_.Reset();
    }
    void UpdateIr(std::uint32_t ir) override {
        armed_ = ir == 9 ? Armed::Sense : ir == 8 ? Armed::Erase : Armed::None;
    }
    void CaptureDr(std::uint32_t ir) override {
        out_.clear();
        if (ir == 4) Capture(s_.idcode, 32);
        if (ir == 3) out_ = sensed_;
    }
    int OutBit(std::size_t i) override {
        if (Instruction() == 4) return TapChip::OutBit(i);
        return i < out_.size() ? out_[i] : 0;
    }
    static void Take(std::vector<int>& reg, const std::vector<int>& in) {
        const std::size_t n = reg.size(), k = in.size();
        for (std::size_t j = 0; j < n && j < k; ++j) reg[n - 1 - j] = in[k - 1 - j];
    }
    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        if (ir == 12 && !in.empty()) mode_ = in.back() == 1;
        if (ir == 3) Take(latch_, in);
        if (ir == 5) {
            Take(address_, in);
            armed_ = mode_ ? Armed::Program : Armed::None;
        }
    }
    void Perform(Armed a) {
        const int row = Row();
        switch (a) {
            case Armed::Sense:
                sensed_.assign(static_cast<std::size_t>(s_.rowBits), 0);
                if (row < 0 || (Secured() && row < s_.x && row != kCalRow)) break;
                for (int p = 0; p < s_.rowBits; ++p) sensed_[static_cast<std::size_t>(p)] = Cell(row, p);
                break;
            case Armed::Program:
                if (row < 0 || row == kCalRow || (Secured() && row < s_.x)) break;
                for (int p = 0; p < s_.rowBits; ++p)
                    if (!latch_[static_cast<std::size_t>(p)]) Clear(row, p, true);
                break;
            case Armed::Erase:
                if (!mode_) break;
                for (int r = 0; r <= s_.secRow; ++r)
                    if (r != kCalRow)
                        std::fill(array_.begin() + static_cast<long>(At(r, 0)),
                                  array_.begin() + static_cast<long>(At(r, 0)) + rowBytes_, 0xFF);
                break;
            default:
                break;
        }
    }
    void StateChanged(TapState before, TapState after) override {
        const auto waited = idle_.Moved(before, after, Now());
        if (!waited) return;
        const Armed a = armed_;
        armed_ = Armed::None;
        const std::uint64_t need = a == Armed::Sense ? kSenseUs : a == Armed::Erase ? kEraseUs : kProgramUs;
        if (a != Armed::None && *waited >= need) Perform(a);
    }

    const Size& s_;
    int rowBytes_;
    std::vector<std::uint8_t> array_;
    std::vector<int> address_, latch_, sensed_, out_;
    bool mode_ = false;
    Armed armed_ = Armed::None;
    IdleWait idle_;
};

struct Registrars {
    Registrars() {
        for (const Size& s : kSizes)
            RegisterChipModel(s.name, [&s] { return std::make_unique<CalibratedRowPld>(s); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
