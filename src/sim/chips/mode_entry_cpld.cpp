// JTAG CPLDs that a sequence on three pins outside the port puts into
// programming mode (the sequence itself is not modelled: the chip is taken
// to be in that mode once it has supply), with 10-bit instructions:
//   0x059  the identifier            0x2A4  10-bit register: 0x1B9 unlocks the rest
//   0x292  8-bit mode value, most significant bit first (3 read, 2 program);
//          0x290 and 0x291 prepare it and go back to idle
//   0x2A1  16-bit address, most significant bit first: (row << 5) | sub-row
//   0x2A2  256-bit register of a full row, 0x2A3 8 bits of a sub-row of the
//          last row and, as a ninth bit, the security state (1 secured);
//          under mode 3 they capture the addressed cells, under mode 2 an
//          update loads them
//   0x2A6  the loaded register's zeros into the addressed row, when the port
//          waits at least kProgramUs in Run-Test/Idle
//   0x293  bulk erase (timed), security included       0x2A5  leave
// Cell s of a row is the s-th bit shifted. The security cell is the first
// bit of one sub-row; once it is 0 the array reads as zeros and takes no
// programming until an erase. The core runs at 1.8 V, the I/O bank at 3.3 V
// on the auxiliary pins.
#include "sim/chips/jtag_tap.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t kIrIdcode = 0x059, kIrUnlock = 0x2A4, kIrModePrepare = 0x290, kIrModeValue = 0x292,
                        kIrToIdle = 0x291, kIrAddress = 0x2A1, kIrRowData = 0x2A2, kIrSubRowData = 0x2A3,
                        kIrProgram = 0x2A6, kIrErase = 0x293, kIrLeave = 0x2A5;
constexpr std::uint64_t kUnlockValue = 0x1B9;
constexpr int kModeRead = 3, kModeProgram = 2;
constexpr int kRowBits = 256, kSubRowBits = 8;
// The model's own figures: shortest program and erase waits that take.
constexpr std::uint64_t kProgramUs = 2'000, kEraseUs = 500'000;

struct ModeEntryChip {
    const char* name;
    std::uint32_t idcode;
    int lastRow, subRows, securitySubRow;
    int tms, tck, tdi, tdo;
    std::vector<int> core, io, gnd;
    ProbePins probe;  // package pins; none on the 100-pin adapter
};

// TQFP44 sits two pins down in the socket (package pin n on socket pin n + 2).
const ProbePins kTq44Probe{44, {10, 22, 30, 42}, {3, 23}};

const ModeEntryChip kChips[] = {
    {"ATF1502BE", 0x0156203F, 65, 10, 7, 15, 34, 9, 40, {5, 25}, {17, 37}, {12, 24, 32, 44}, kTq44Probe},
    {"ATF1504BE", 0x0154403F, 132, 28, 25, 15, 34, 9, 40, {5, 25}, {17, 37}, {12, 24, 32, 44}, kTq44Probe},
    {"ATF1504BE(TQFP100)", 0x0154403F, 132, 28, 25, 13, 11, 12, 25, {3, 27}, {38}, {4, 28}, {}},
};

std::uint32_t Reversed(std::uint64_t v, int n) {
    std::uint32_t r = 0;
    for (int i = 0; i < n; ++i)
        if ((v >> i) & 1) r |= 1u << (n - 1 - i);
    return r;
}

RowTapSetup SetupOf(const ModeEntryChip& c) {
    RowTapSetup s;
    s.wiring.tck = c.tck;
    s.wiring.tms = c.tms;
    s.wiring.tdi = c.tdi;
    s.wiring.tdo = c.tdo;
    s.wiring.rails = {{c.core, 1650, 2200}, {c.io, 3000, 4000}};
    s.wiring.gnd = c.gnd;
    s.irLen = 10;
    s.idInstr = kIrIdcode;
    s.idcode = c.idcode;
    s.rows = c.lastRow + c.subRows;  // the sub-rows of the last row after the full rows
    s.rowBits = kRowBits;
    s.instructions = {
        {kIrIdcode, TapOp::Idcode},       {kIrUnlock, TapOp::Register, 0, 10},
        {kIrModePrepare, TapOp::Nothing}, {kIrModeValue, TapOp::Register, 0, 8},
        {kIrToIdle, TapOp::Nothing},      {kIrAddress, TapOp::Register, 0, 16},
        {kIrRowData, TapOp::Nothing},     {kIrSubRowData, TapOp::Nothing},
        {kIrProgram, TapOp::Nothing},     {kIrErase, TapOp::Erase, kEraseUs},
        {kIrLeave, TapOp::Nothing},
    };
    s.probe = c.probe;
    return s;
}

class ModeEntryCpld : public RowTapChip {
public:
    explicit ModeEntryCpld(const ModeEntryChip& c) : RowTapChip(SetupOf(c)), c_(c) {}

private:
    bool Unlocked() const { return RegisterValue(kIrUnlock) == kUnlockValue; }
    int Mode() const { return static_cast<int>(Reversed(RegisterValue(kIrModeValue), 8)); }
    bool ChipSecured() const { return Cell(c_.lastRow + c_.securitySubRow, 0) == 0; }
    // The store row of the address for a register of n bits, -1 for none.
    int Target(int n) const {
        const std::uint32_t a = Reversed(RegisterValue(kIrAddress), 16);
        const int row = static_cast<int>(a >> 5), sub = static_cast<int>(a & 31);
        if (n == kRowBits) return row < c_.lastRow ? row : -1;
        return row == c_.lastRow && sub < c_.subRows ? c_.lastRow + sub : -1;
    }
    static bool Mine(std::uint32_t ir) { return ir == kIrRowData || ir == kIrSubRowData; }
    static int BitsFor(std::uint32_t ir) { return ir == kIrRowData ? kRowBits : kSubRowBits; }

    int BitsOf(int row) const override { return row < c_.lastRow ? kRowBits : kSubRowBits; }

    void PowerLost() override {
        RowTapChip::PowerLost();
        out_.clear();
        latch_.clear();
        armed_ = false;
        idleSince_ = 0;
    }

    void CaptureDr(std::uint32_t ir) override {
        if (!Mine(ir)) return RowTapChip::CaptureDr(ir);
        const int n = BitsFor(ir);
        out_.assign(static_cast<std::size_t>(n), 0);
        const int row = Target(n);
        if (Unlocked() && Mode() == kModeRead && row >= 0 && !ChipSecured())
            for (int p = 0; p < n; ++p) out_[static_cast<std::size_t>(p)] = Cell(row, p);
        if (ir == kIrSubRowData) out_.push_back(ChipSecured() ? 1 : 0);
    }

    int OutBit(std::size_t i) override {
        if (!Mine(Instruction())) return RowTapChip::OutBit(i);
        return i < out_.size() ? out_[i] : 0;
    }

    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        if (!Mine(ir)) return RowTapChip::UpdateDr(ir, in);
        if (!Unlocked() || Mode() != kModeProgram) return;
        latch_ = ShiftedStages(std::vector<int>(static_cast<std::size_t>(BitsFor(ir)), 1), in);
    }

    void UpdateIr(std::uint32_t ir) override {
        RowTapChip::UpdateIr(ir);
        armed_ = ir == kIrProgram;
    }

    void StateChanged(TapState before, TapState after) override {
        RowTapChip::StateChanged(before, after);
        if (after == TapState::Idle && before != TapState::Idle) idleSince_ = Now();
        if (before != TapState::Idle || after == TapState::Idle || !armed_) return;
        armed_ = false;
        if (Now() - idleSince_ < kProgramUs || !Unlocked() || Mode() != kModeProgram || ChipSecured()) return;
        if (const int row = Target(static_cast<int>(latch_.size())); row >= 0) ProgramCells(row, latch_);
    }

    const ModeEntryChip& c_;
    std::vector<int> out_, latch_;
    bool armed_ = false;
    std::uint64_t idleSince_ = 0;
};

struct Registrars {
    Registrars() {
        for (const ModeEntryChip& c : kChips)
            RegisterChipModel(c.name, [&c] { return std::make_unique<ModeEntryCpld>(c); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
