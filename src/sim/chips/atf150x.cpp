// ATF150xAS-class CPLDs behind their JTAG port (10-bit instructions). The
// chip keeps its configuration as rows of data-register bits, erased to 1:
//   0x280   programming mode: Update-DR with 0x1B9 enters, with 0 leaves;
//   0x059   the 32-bit identifier;
//   0x2A1   the 11-bit address: row kind (bits 10-8) and row;
//   0x290 + kind  the data register of that kind (kind 0 a whole array row,
//           1: 32 bits, 2: 4 bits, 3: 16 bits); under kind 1 a 33rd bit
//           shows the security state;
//   0x28C   senses the addressed row into the data register, valid after
//           kSenseUs;
//   0x29E ... 0x2BF  a programming pulse: the register's zeros go into the
//           addressed row (cells only go from 1 to 0); after 0x2B3 the same
//           pulse erases everything, security included.
// Programming and erasing need the 11 V supply on the chip's high-voltage
// pin and pulses of at least kMinProgramUs or kMinEraseUs. A chip whose
// security cell (bit 3 of the kind-2 row) is programmed senses only zeros
// from the next entry into programming mode on, until an erase.
#include <algorithm>

#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t kIrMode = 0x280, kIrIdcode = 0x059, kIrAddress = 0x2A1, kIrData0 = 0x290, kIrRead = 0x28C,
                        kIrProgram = 0x29E, kIrEnd = 0x2BF, kIrErase = 0x2B3;
constexpr std::uint64_t kModeEnter = 0x1B9;
constexpr int kIrLen = 10;
constexpr std::uint64_t kSenseUs = 10'000, kMinProgramUs = 10'000, kMinEraseUs = 100'000;
constexpr int kVppMinMv = 10'500, kVppMaxMv = 11'500, kVppHarmMv = 13'000;
constexpr int kGapFirst = 108, kGapLast = 127;
constexpr int kSecurityPosition = 3;

struct AtfChipRow {
    const char* name;
    std::uint32_t idcode;
    int length;   // kind-0 register
    int lastRow;  // last kind-0 row
    TapWiring wiring;
    int vppPin;
    ProbePins probe;  // what the insertion test sees; empty on the larger adapters
};

TapWiring Wiring(int tms, int tck, int tdi, int tdo, std::vector<int> vcc, std::vector<int> gnd) {
    TapWiring w;
    w.tms = tms;
    w.tck = tck;
    w.tdi = tdi;
    w.tdo = tdo;
    w.rails = {{std::move(vcc), 4500, 5750}};
    w.gnd = std::move(gnd);
    return w;
}

const ProbePins kPlcc44{44, {10, 22, 30, 42}, {3, 15, 23, 35}};

const AtfChipRow kChips[] = {
    {"ATF1502AS", 0x0150203F, 86, 228, Wiring(15, 34, 9, 40, {5, 17, 25, 37}, {12, 24, 32, 44}), 46, kPlcc44},
    {"ATF1504AS", 0x0150403F, 166, 232, Wiring(15, 34, 9, 40, {5, 17, 25, 37}, {12, 24, 32, 44}), 46, kPlcc44},
    {"ATF1504AS(PLCC84)", 0x0150403F, 166, 232, Wiring(7, 8, 5, 6, {3, 27}, {4, 28}), 13, {}},
    {"ATF1508AS", 0x0150803F, 326, 250, Wiring(7, 8, 5, 6, {3, 27}, {4, 28}), 13, {}},
    {"ATF1508AS(TQFP100)", 0x0150803F, 326, 250, Wiring(13, 11, 12, 25, {3, 27}, {4, 28}), 14, {}},
};

class Atf150x : public TapChip {
public:
    explicit Atf150x(const AtfChipRow& row)
        : TapChip(row.wiring, kIrLen, kIrIdcode),
          row_(row),
          rowBytes_((row.length + 7) / 8),
          array_(static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(row.lastRow + 4), 0xFF) {}
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return row_.probe; }

private:
    // Rows are stored one after the other: kind 0 rows 0..last, then the
    // kind 1, 2 and 3 rows.
    long long RowIndex(std::uint32_t address) const {
        const int kind = static_cast<int>(address >> 8) & 7, row = static_cast<int>(address & 0xFF);
        if (kind == 0) return row > row_.lastRow || (row >= kGapFirst && row <= kGapLast) ? -1 : row;
        if (kind > 3 || row != 0) return -1;
        return row_.lastRow + kind;
    }
    int LengthOf(int kind) const { return kind == 0 ? row_.length : kind == 1 ? 32 : kind == 2 ? 4 : 16; }
    int Cell(long long index, int position) const {
        const std::size_t at = static_cast<std::size_t>(index) * static_cast<std::size_t>(rowBytes_) +
                               static_cast<std::size_t>(position / 8);
        return (array_[at] >> (position % 8)) & 1;
    }
    void Clear(long long index, int position) {
        const std::size_t at = static_cast<std::size_t>(index) * static_cast<std::size_t>(rowBytes_) +
                               static_cast<std::size_t>(position / 8);
        array_[at] = static_cast<std::uint8_t>(array_[at] & ~(1u << (position % 8)));
    }
    bool Secured() const { return Cell(row_.lastRow + 2, kSecurityPosition) == 0; }
    bool VppOk() {
        const int mv = Socket().Millivolts(row_.vppPin);
        if (mv > kVppHarmMv) Socket().Damage("programming supply above the chip's limit");
        return mv >= kVppMinMv && mv <= kVppMaxMv;
    }

    void PowerLost() override {
        mode_ = false;
        pulseAt_ = 0;
        pulsing_ = false;
        sense_.clear();
    }

    void CaptureDr(std::uint32_t ir) override {
        if (ir == kIrIdcode) return Capture(row_.idcode, 32);
        if (ir == kIrAddress) return Capture(address_, 11);
        if (ir == kIrMode) return Capture(0, 10);
        if (ir >= kIrData0 && ir <= kIrData0 + 3 && mode_) {
            const int kind = static_cast<int>(ir - kIrData0);
            const int n = LengthOf(kind);
            std::vector<int> bits(static_cast<std::size_t>(n), 0);
            // A row sensed too early, or of a secured chip, reads as zeros.
            if (Now() >= senseReady_ && !locked_)
                for (int p = 0; p < n && static_cast<std::size_t>(p) < sense_.size(); ++p)
                    bits[static_cast<std::size_t>(p)] = sense_[static_cast<std::size_t>(p)];
            if (kind == 1) bits.push_back(Secured() ? 1 : 0);
            captured_ = bits;
        }
    }
    int OutBit(std::size_t i) override {
        const std::uint32_t ir = Instruction();
        if (ir >= kIrData0 && ir <= kIrData0 + 3 && mode_) return i < captured_.size() ? captured_[i] : 0;
        return TapChip::OutBit(i);
    }

    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        if (ir == kIrMode) {
            const std::uint64_t v = LastBits(in, 10);
            if (v == kModeEnter) {
                mode_ = true;
                locked_ = Secured();
            } else if (v == 0) {
                mode_ = false;
            }
            return;
        }
        if (!mode_) return;
        if (ir == kIrAddress) {
            address_ = static_cast<std::uint32_t>(LastBits(in, 11));
            return;
        }
        if (ir >= kIrData0 && ir <= kIrData0 + 3) {
            const int n = LengthOf(static_cast<int>(ir - kIrData0));
            latch_.assign(static_cast<std::size_t>(n), 1);
            const std::size_t from =
                in.size() > static_cast<std::size_t>(n) ? in.size() - static_cast<std::size_t>(n) : 0;
            for (std::size_t i = from; i < in.size(); ++i) latch_[i - from] = in[i];
            latchKind_ = static_cast<int>(ir - kIrData0);
        }
    }

    void UpdateIr(std::uint32_t ir) override {
        if (!mode_) return;
        if (ir == kIrRead) {
            const long long index = RowIndex(address_);
            sense_.assign(static_cast<std::size_t>(LengthOf(static_cast<int>(address_ >> 8) & 3)), 0);
            if (index >= 0)
                for (std::size_t p = 0; p < sense_.size(); ++p) sense_[p] = Cell(index, static_cast<int>(p));
            senseReady_ = Now() + kSenseUs;
        } else if (ir == kIrErase) {
            eraseArmed_ = true;
        } else if (ir == kIrProgram) {
            pulsing_ = VppOk();
            pulseAt_ = Now();
        } else if (ir == kIrEnd) {
            if (pulsing_ && VppOk()) Finish(Now() - pulseAt_);
            pulsing_ = false;
            eraseArmed_ = false;
        }
    }

    void Finish(std::uint64_t us) {
        if (eraseArmed_) {
            if (us >= kMinEraseUs) std::fill(array_.begin(), array_.end(), 0xFF);
            return;
        }
        if (us < kMinProgramUs) return;
        const long long index = RowIndex(address_);
        const int kind = static_cast<int>(address_ >> 8) & 7;
        if (index < 0 || kind != latchKind_) return;
        for (std::size_t p = 0; p < latch_.size(); ++p)
            if (latch_[p] == 0) Clear(index, static_cast<int>(p));
    }

    const AtfChipRow& row_;
    int rowBytes_;
    std::vector<std::uint8_t> array_;
    std::vector<int> sense_, latch_, captured_;
    std::uint32_t address_ = 0;
    int latchKind_ = -1;
    bool mode_ = false, locked_ = false, pulsing_ = false, eraseArmed_ = false;
    std::uint64_t pulseAt_ = 0, senseReady_ = 0;
};

struct Registrars {
    Registrars() {
        for (const AtfChipRow& row : kChips)
            RegisterChipModel(row.name, [&row] { return std::make_unique<Atf150x>(row); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
