// A test access port as IEEE 1149.1 describes it, in an 8-pin package at the
// bottom of the socket (TCK 1, TMS 2, TDI 3, TDO 4, GND 5, VCC 8). An 8-bit
// instruction register captures 01 and selects the 32-bit identification
// register (after reset too), the 1-bit bypass register (all ones, and every
// instruction it does not know), or a 16-bit user data register that keeps
// what was last shifted into it. It runs from 3 V up; a chip without supply
// forgets its state.
#include "sim/chips/jtag_tap.h"

#include <algorithm>

namespace fennick::sim {
namespace {

constexpr int kPins = 8;
constexpr int kTck = 1, kTms = 2, kTdi = 3, kTdo = 4, kGnd = 5, kVcc = 8;
constexpr int kIrLen = 8;
constexpr std::uint32_t kIdCode = 0x0A5B6C01;  // the simulator's own part: any code with bit 0 set
constexpr std::uint32_t kIdcodeInstr = 0x01, kUserInstr = 0x02;
constexpr int kUserLen = 16;

int Sock(int pin) { return SocketPinOf(pin, kPins); }

class JtagTap : public TapChip {
public:
    JtagTap()
        : TapChip({Sock(kTck), Sock(kTms), Sock(kTdi), Sock(kTdo), {{{Sock(kVcc)}, 3000, 4000}}, {Sock(kGnd)}}, kIrLen,
                  kIdcodeInstr) {}
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {kGnd}, {kVcc}}; }

private:
    void CaptureDr(std::uint32_t ir) override {
        if (ir == kIdcodeInstr) Capture(kIdCode, 32);
        if (ir == kUserInstr) Capture(user_, kUserLen);
    }
    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        if (ir == kUserInstr) user_ = static_cast<std::uint32_t>(LastBits(in, kUserLen));
    }

    std::vector<std::uint8_t> array_;  // a TAP has no memory array of its own
    std::uint32_t user_ = 0;
};

const ChipModelRegistrar kRegistrar("JTAG-TAP", [] { return std::make_unique<JtagTap>(); });

}  // namespace

std::vector<int> ShiftedStages(const std::vector<int>& old, const std::vector<int>& in) {
    const std::size_t n = old.size(), k = in.size();
    std::vector<int> out(n);
    for (std::size_t j = 0; j < n; ++j) out[j] = j + k < n ? old[j + k] : in[j + k - n];
    return out;
}

RowTapChip::RowTapChip(RowTapSetup setup)
    : TapChip(setup.wiring, setup.irLen, setup.idInstr),
      s_(std::move(setup)),
      rowBytes_((s_.rowBits + 7) / 8),
      userBytes_((s_.userBits + 7) / 8),
      array_(static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(s_.rows) +
                 static_cast<std::size_t>(userBytes_) + 1,
             0xFF) {
    PowerLost();
}

const TapInstr* RowTapChip::Find(std::uint32_t code) const {
    for (const TapInstr& t : s_.instructions)
        if (t.code == code) return &t;
    return nullptr;
}

std::size_t RowTapChip::At(int row, int bit) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(rowBytes_) + static_cast<std::size_t>(bit / 8);
}

int RowTapChip::Cell(int row, int bit) const { return (array_[At(row, bit)] >> (bit % 8)) & 1; }

void RowTapChip::Clear(int row, int bit) {
    std::uint8_t& b = array_[At(row, bit)];
    b = static_cast<std::uint8_t>(b & ~(1u << (bit % 8)));
}

std::uint64_t RowTapChip::RegisterValue(std::uint32_t code) const {
    for (const auto& [c, stages] : registers_)
        if (c == code) {
            std::uint64_t v = 0;
            for (std::size_t j = 0; j < stages.size() && j < 64; ++j) v |= static_cast<std::uint64_t>(stages[j] & 1) << j;
            return v;
        }
    return 0;
}

int RowTapChip::SelectedRow() const {
    if (s_.addressing == TapAddressing::AutoIncrement) return counter_ < s_.rows ? counter_ : -1;
    const int n = static_cast<int>(address_.size());
    if (s_.addressing == TapAddressing::OneHot) {
        int row = -1, ones = 0;
        for (int j = 0; j < n; ++j)
            if (address_[static_cast<std::size_t>(j)]) ++ones, row = n - 1 - j;
        return ones == 1 && row < s_.rows ? row : -1;
    }
    std::uint64_t v = 0;
    for (int j = 0; j < n && j < 64; ++j) v |= static_cast<std::uint64_t>(address_[static_cast<std::size_t>(j)] & 1) << j;
    if (s_.addressing == TapAddressing::Gray)
        for (std::uint64_t shift = v >> 1; shift; shift >>= 1) v ^= shift;
    return v < static_cast<std::uint64_t>(s_.rows) ? static_cast<int>(v) : -1;
}

void RowTapChip::PowerLost() {
    address_.assign(static_cast<std::size_t>(s_.addrBits), 0);
    latch_.assign(static_cast<std::size_t>(s_.rowBits), 1);
    userLatch_.assign(static_cast<std::size_t>(s_.userBits), 1);
    sensed_.clear();
    registers_.clear();
    counter_ = 0;
    programMode_ = false;
    armed_ = nullptr;
    idleSince_.reset();
}

void RowTapChip::Sense(int row) {
    const int n = row < 0 ? s_.rowBits : BitsOf(row);
    sensed_.assign(static_cast<std::size_t>(n), 0);
    if (row < 0 || (Secured() && HidesWhenSecured(row))) return;
    for (int p = 0; p < n; ++p) sensed_[static_cast<std::size_t>(p)] = Cell(row, p);
}

void RowTapChip::Program(int row, const std::vector<int>& latch) {
    if (row < 0 || (s_.needsProgramMode && !programMode_)) return;
    const int n = std::min(BitsOf(row), static_cast<int>(latch.size()));
    // A stuck cell of the row store (its byte and bits in the image) stays 1.
    const Faults& f = Socket().SocketFaults();
    for (int p = 0; p < n; ++p) {
        const bool stuck = f.stuckBitMask && At(row, p) == f.stuckBitAddr && ((f.stuckBitMask >> (p % 8)) & 1);
        if (latch[static_cast<std::size_t>(p)] == 0 && !stuck) Clear(row, p);
    }
}

void RowTapChip::Step() {
    if (s_.addressing == TapAddressing::AutoIncrement) ++counter_;
}

void RowTapChip::Perform(const TapInstr& t) {
    switch (t.op) {
        case TapOp::AddressInit:
            counter_ = 0;
            break;
        case TapOp::ReadRow:
            Sense(SelectedRow());
            break;
        case TapOp::ReadUser:
            Sense(s_.rows);
            break;
        case TapOp::ProgramRow: {
            const int row = SelectedRow();
            Program(row, latch_);
            if (row >= 0) Step();
            break;
        }
        case TapOp::ProgramUser:
            Program(s_.rows, userLatch_);
            break;
        case TapOp::Erase:
            std::fill(array_.begin(), array_.end(), 0xFF);
            break;
        case TapOp::Secure:
            array_.back() = 0;
            break;
        default:
            break;
    }
}

namespace {

bool Timed(TapOp op) {
    switch (op) {
        case TapOp::AddressInit:
        case TapOp::ReadRow:
        case TapOp::ReadUser:
        case TapOp::ProgramRow:
        case TapOp::ProgramUser:
        case TapOp::Erase:
        case TapOp::Secure:
            return true;
        default:
            return false;
    }
}

std::vector<int>* StagesOf(std::vector<std::pair<std::uint32_t, std::vector<int>>>& regs, const TapInstr& t) {
    for (auto& [c, stages] : regs)
        if (c == t.code) return &stages;
    regs.emplace_back(t.code, std::vector<int>(static_cast<std::size_t>(t.length), 0));
    return &regs.back().second;
}

}  // namespace

void RowTapChip::CaptureDr(std::uint32_t ir) {
    out_.clear();
    outValid_ = false;
    const TapInstr* t = Find(ir);
    if (!t) return;  // bypass
    auto give = [this](std::vector<int> bits) {
        out_ = std::move(bits);
        outValid_ = true;
    };
    switch (t->op) {
        case TapOp::Idcode:
            Capture(s_.idcode, 32);
            break;
        case TapOp::Address:
            give(address_);
            break;
        case TapOp::Register:
            give(*StagesOf(registers_, *t));
            break;
        case TapOp::LoadRow:
        case TapOp::ProgramRow:
            give(latch_);
            break;
        case TapOp::LoadUser:
            give(userLatch_);
            break;
        case TapOp::ReadRow:
        case TapOp::ReadUser: {
            std::vector<int> bits = sensed_;
            if (t->op == TapOp::ReadRow && s_.readReversed) std::reverse(bits.begin(), bits.end());
            give(std::move(bits));
            break;
        }
        default:
            break;
    }
}

int RowTapChip::OutBit(std::size_t i) {
    if (outValid_) return i < out_.size() ? out_[i] : 0;
    return TapChip::OutBit(i);
}

void RowTapChip::UpdateDr(std::uint32_t ir, const std::vector<int>& in) {
    const TapInstr* t = Find(ir);
    if (!t) return;
    switch (t->op) {
        case TapOp::Address:
            address_ = ShiftedStages(address_, in);
            break;
        case TapOp::Register: {
            std::vector<int>& stages = *StagesOf(registers_, *t);
            stages = ShiftedStages(stages, in);
            break;
        }
        case TapOp::LoadRow:
            latch_ = ShiftedStages(latch_, in);
            break;
        case TapOp::ProgramRow:
            latch_ = ShiftedStages(latch_, in);
            armed_ = t;  // each row loaded is written by the wait that follows
            break;
        case TapOp::LoadUser:
            userLatch_ = ShiftedStages(userLatch_, in);
            break;
        case TapOp::ReadRow:
            Step();
            break;
        default:
            break;
    }
}

void RowTapChip::UpdateIr(std::uint32_t ir) {
    irLog_.push_back(ir);
    const TapInstr* t = Find(ir);
    armed_ = t && Timed(t->op) ? t : nullptr;
    if (!t) return;
    if (t->op == TapOp::EnterProgram) programMode_ = true;
    if (t->op == TapOp::LeaveProgram) programMode_ = false;
}

void RowTapChip::StateChanged(TapState before, TapState after) {
    if (after == TapState::Idle && before != TapState::Idle) idleSince_ = Now();
    if (before != TapState::Idle || after == TapState::Idle) return;
    const TapInstr* t = armed_;
    const std::optional<std::uint64_t> since = idleSince_;
    armed_ = nullptr;
    idleSince_.reset();
    if (t && since && Now() - *since >= t->minUs) Perform(*t);
}

}  // namespace fennick::sim
