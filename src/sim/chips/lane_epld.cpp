// 54,096-fuse JTAG EPLDs whose rows are eight lanes of 99 cells, selected by
// an 80-bit one-hot address register (a single 1; one bit shifted in moves
// it to the next row). A programming strobe on socket pin 12, with the
// programming supply on pin 13, does what the instruction says: write the
// row latch's zeros into the selected row, erase the rows whose address
// stage is 1 (all of them: the security cell too), or secure the chip. The
// sixteen cells a lane of rows 66-79 are sensed at other register positions
// than they are written from (14, 19, 25, 30, ... for 14, 15, 25, 26, ...).
// A secured chip senses its array rows as zeros until an erase.
//
// The byte-lane part (5-bit instructions) has an eight-bit data port on
// socket pins 26-33: instruction 13 takes one bit of each lane a clock from
// the port, instruction 14 drives the port with the sensed row, last column
// first, while pin 12 is high; its identification register is 7 bits wide
// (instruction 12). The one-hot part with user code (6-bit instructions)
// shifts its 792-bit row through TDI and TDO (instruction 4 loads the
// latch, 7 senses the row and shifts it out last cell first), strobes low,
// keeps a further row selected by the mode word's first bit, and reads the
// 32-bit user code written with row 79 through instruction 16.
#include <algorithm>
#include <array>

#include "sim/chips/jtag_tap.h"
#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr int kLanes = 8, kColumns = 99, kArrayRows = 80, kRowBits = kLanes * kColumns;
constexpr int kStrobePin = 12, kVppPin = 13;
constexpr int kFirstLanePin = 26;
constexpr int kVppMinMv = 8500, kVppMaxMv = 13000;
constexpr int kAddrBits = 80;
constexpr std::uint64_t kProgramUs = 40'000, kEraseUs = 80'000;
constexpr int kModeBits = 5;
constexpr std::uint64_t kModeEntered = 0x08;  // the mode word's fourth bit
constexpr std::array<int, 16> kWriteCols = {14, 15, 25, 26, 36, 37, 47, 48, 58, 59, 69, 70, 80, 81, 91, 92};
constexpr std::array<int, 16> kSenseCols = {14, 19, 25, 30, 36, 41, 47, 52, 58, 63, 69, 74, 80, 85, 91, 96};
constexpr int kFirstSparseRow = 66;

struct LaneKind {
    const char* name;
    bool byteLanes;  // the data port on pins 26-33 (else TDI/TDO and the user code)
    int irLen;
    std::uint32_t idInstr;
    std::uint32_t idcode;
    int idBits;
    int minMv, maxMv;
};

// Instructions of the two parts.
struct Codes {
    std::uint32_t address, erase, program, secure, mode, load, sense, user;
};
constexpr Codes kByteLaneCodes{3, 5, 6, 8, 15, 13, 14, 0xFF};
constexpr Codes kOneHotCodes{3, 5, 6, 8, 15, 4, 7, 16};

const LaneKind kKinds[] = {
    {"JTAG-BYTELANE", true, 5, 12, 0x16, 7, 4500, 5500},
    {"JTAG-LANE-UC5", false, 6, 1, 0x07568003, 32, 4500, 5500},
    {"JTAG-LANE-UC3", false, 6, 1, 0x0756C003, 32, 3000, 3600},
};

TapWiring WiringOf(const LaneKind& k) {
    TapWiring w;
    w.tck = 11;
    w.tms = 16;
    w.tdi = 15;
    w.tdo = 14;
    w.rails = {{{10, 34}, k.minMv, k.maxMv}};
    w.gnd = {9, 35};
    return w;
}

// User-code bit b sits at data-register position UserPos(b) of row 79.
int UserPos(int b) {
    if (b < 8) return 397 + b;
    if (b < 16) return 298 + 15 - b;
    if (b < 24) return b - 15;
    return 694 + 31 - b;
}

class LaneTap : public TapChip {
public:
    explicit LaneTap(const LaneKind& k)
        : TapChip(WiringOf(k), k.irLen, k.idInstr),
          k_(k),
          c_(k.byteLanes ? kByteLaneCodes : kOneHotCodes),
          rows_(k.byteLanes ? kArrayRows : kArrayRows + 1),
          array_(static_cast<std::size_t>((rows_ * kRowBits + 7) / 8) + 1, 0xFF) {
        PowerLost();
    }
    std::vector<std::uint8_t>& Array() { return array_; }

    // After the port has seen the pins: the strobe and the data port.
    void Pins(SocketPins& s) {
        const bool powered = Powered(s);
        const int level = s.DrivenLevel(kStrobePin);
        const bool active = powered && level == (k_.byteLanes ? 1 : 0);
        if (active && !strobing_) {
            strobing_ = true;
            strobeSince_ = s.NowUs();
            strobeIr_ = Instruction();
        } else if (!active && strobing_) {
            strobing_ = false;
            if (powered) Strobed(s, s.NowUs() - strobeSince_);
        }
        if (!k_.byteLanes) return;
        const bool out = powered && Instruction() == c_.sense && shifting_ && level == 1;
        for (int lane = 0; lane < kLanes; ++lane) {
            int v = -1;
            if (out) v = outIdx_ < kColumns ? sensed_[Pos(lane, kColumns - 1 - outIdx_)] : 1;
            s.Drive(kFirstLanePin + lane, v);
        }
    }

private:
    static std::size_t Pos(int lane, int column) { return static_cast<std::size_t>(lane * kColumns + column); }
    std::size_t Cell(int row, std::size_t pos) const { return static_cast<std::size_t>(row) * kRowBits + pos; }
    int Bit(std::size_t i) const { return (array_[i / 8] >> (i % 8)) & 1; }
    bool Secured() const { return array_.back() == 0; }

    bool Powered(SocketPins& s) const {
        for (int p : {10, 34})
            if (s.Millivolts(p) < k_.minMv || s.Millivolts(p) > k_.maxMv) return false;
        for (int p : {9, 35})
            if (s.Millivolts(p) != 0) return false;
        return true;
    }

    int SelectedRow() const {
        if (!k_.byteLanes && (mode_ & 1)) return kArrayRows;
        int row = -1, ones = 0;
        for (int j = 0; j < kAddrBits; ++j)
            if (address_[static_cast<std::size_t>(j)]) ++ones, row = kAddrBits - 1 - j;
        return ones == 1 ? row : -1;
    }

    // The sensed row, by register position.
    void Sense() {
        sensed_.assign(kRowBits, 0);
        const int row = SelectedRow();
        if (row < 0 || (Secured() && row < kArrayRows)) return;
        for (int lane = 0; lane < kLanes; ++lane)
            for (int col = 0; col < kColumns; ++col) {
                int from = col;
                if (row >= kFirstSparseRow && row < kArrayRows) {
                    const auto sense = std::find(kSenseCols.begin(), kSenseCols.end(), col);
                    if (sense != kSenseCols.end())
                        from = kWriteCols[static_cast<std::size_t>(sense - kSenseCols.begin())];
                    else if (std::find(kWriteCols.begin(), kWriteCols.end(), col) != kWriteCols.end())
                        from = -1;
                }
                sensed_[Pos(lane, col)] = from < 0 ? 1 : Bit(Cell(row, Pos(lane, from)));
            }
    }

    void Strobed(SocketPins& s, std::uint64_t us) {
        const int vpp = s.Millivolts(kVppPin);
        if (vpp > kVppMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage("programming supply above the chip's limit on pin 13");
        }
        if (vpp < kVppMinMv || (mode_ & kModeEntered) == 0) return;
        if (strobeIr_ == c_.program && us >= kProgramUs) {
            const int row = SelectedRow();
            if (row < 0) return;
            const Faults& f = s.SocketFaults();
            for (std::size_t p = 0; p < kRowBits; ++p) {
                const std::size_t i = Cell(row, p);
                const bool stuck = f.stuckBitMask && i / 8 == f.stuckBitAddr && ((f.stuckBitMask >> (i % 8)) & 1);
                if (latch_[p] == 0 && !stuck)
                    array_[i / 8] = static_cast<std::uint8_t>(array_[i / 8] & ~(1u << (i % 8)));
            }
        } else if (strobeIr_ == c_.erase && us >= kEraseUs) {
            const bool all = std::all_of(address_.begin(), address_.end(), [](int v) { return v == 1; });
            for (int row = 0; row < rows_; ++row) {
                const bool chosen = all || (row < kAddrBits && address_[static_cast<std::size_t>(kAddrBits - 1 - row)]);
                if (!chosen) continue;
                for (std::size_t p = 0; p < kRowBits; ++p) {
                    const std::size_t i = Cell(row, p);
                    array_[i / 8] = static_cast<std::uint8_t>(array_[i / 8] | (1u << (i % 8)));
                }
            }
            if (all) array_.back() = 0xFF;
        } else if (strobeIr_ == c_.secure && us >= kProgramUs) {
            array_.back() = 0;
        }
    }

    void PowerLost() override {
        address_.assign(kAddrBits, 0);
        latch_.assign(kRowBits, 1);
        sensed_.assign(kRowBits, 0);
        lanesIn_.clear();
        mode_ = 0;
        shifting_ = false;
        strobing_ = false;
        outIdx_ = 0;
    }

    void CaptureDr(std::uint32_t ir) override {
        if (ir == k_.idInstr) Capture(Socket().SocketFaults().wrongId ? k_.idcode ^ 0x3 : k_.idcode, k_.idBits);
        if (ir == c_.address) Capture(0, kAddrBits);
        if (ir == c_.sense) {
            Sense();
            outIdx_ = 0;
            if (!k_.byteLanes) {
                std::vector<int> bits(sensed_.rbegin(), sensed_.rend());
                out_ = bits;
            }
        }
        if (ir == c_.user && !k_.byteLanes) {
            std::uint64_t code = 0;
            for (int b = 0; b < 32; ++b)
                code |= static_cast<std::uint64_t>(Bit(Cell(kArrayRows - 1, static_cast<std::size_t>(UserPos(b)))))
                        << b;
            Capture(code, 32);
        }
        lanesIn_.clear();
    }

    int OutBit(std::size_t i) override {
        if (!k_.byteLanes && Instruction() == c_.sense) return i < out_.size() ? out_[i] : 0;
        return TapChip::OutBit(i);
    }

    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        if (ir == c_.address) address_ = ShiftedStages(address_, in);
        if (ir == c_.mode) mode_ = LastBits(in, kModeBits);
        if (ir == c_.load && !k_.byteLanes) latch_ = ShiftedStages(latch_, in);
        if (ir == c_.load && k_.byteLanes)
            for (int lane = 0; lane < kLanes; ++lane) {
                std::vector<int> old(latch_.begin() + lane * kColumns, latch_.begin() + (lane + 1) * kColumns);
                std::vector<int> got;
                for (const auto& bits : lanesIn_) got.push_back(bits[static_cast<std::size_t>(lane)]);
                const std::vector<int> now = ShiftedStages(old, got);
                std::copy(now.begin(), now.end(), latch_.begin() + lane * kColumns);
            }
    }

    void StateChanged(TapState before, TapState after) override {
        shifting_ = after == TapState::ShiftDr;
        if (before != TapState::ShiftDr) return;
        ++outIdx_;
        if (k_.byteLanes && Instruction() == c_.load) {
            std::array<int, kLanes> bits{};
            for (int lane = 0; lane < kLanes; ++lane) {
                const int l = Socket().DrivenLevel(kFirstLanePin + lane);
                bits[static_cast<std::size_t>(lane)] = l < 0 ? 1 : l;
            }
            lanesIn_.push_back(bits);
        }
    }

    const LaneKind& k_;
    Codes c_;
    int rows_;
    std::vector<std::uint8_t> array_;
    std::vector<int> address_, latch_, sensed_, out_;
    std::vector<std::array<int, kLanes>> lanesIn_;
    std::uint64_t mode_ = 0;
    bool shifting_ = false, strobing_ = false, damaged_ = false;
    std::uint64_t strobeSince_ = 0;
    std::uint32_t strobeIr_ = 0;
    int outIdx_ = 0;
};

class LaneEpld : public ChipModel {
public:
    explicit LaneEpld(const LaneKind& k) : tap_(k) {}
    void PinsChanged(SocketPins& s) override {
        tap_.PinsChanged(s);
        tap_.Pins(s);
    }
    std::vector<std::uint8_t>& Array() override { return tap_.Array(); }
    // Package pins of socket pins 9, 35 (ground) and 10, 34 (VCC) on the
    // 44-pin adapter.
    ProbePins Probe() const override { return {44, {7, 33}, {8, 32}}; }

private:
    LaneTap tap_;
};

struct Registrars {
    Registrars() {
        for (const LaneKind& k : kKinds) RegisterChipModel(k.name, [&k] { return std::make_unique<LaneEpld>(k); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
