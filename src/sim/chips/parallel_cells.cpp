#include "sim/chips/parallel_cells.h"

#include <algorithm>

namespace fennick::sim {

ParallelCellPld::ParallelCellPld(const CellPins& pins, CellKind kind, std::size_t bytes, SecurityCell security)
    : pins_(pins), kind_(kind), security_(security), array_(bytes, kind == CellKind::Erasable ? 0xFF : 0x00) {}

int ParallelCellPld::PulsesGiven(std::uint32_t cell) const {
    const auto it = given_.find(cell);
    return it == given_.end() ? 0 : it->second;
}

bool ParallelCellPld::Secured() const {
    if (security_ == SecurityCell::InArray) return false;
    return kind_ == CellKind::Erasable ? array_.back() != 0xFF : array_.back() != 0;
}

int ParallelCellPld::Sock(int pin) const { return pins_.socketPins ? pin : SocketPinOf(pin, pins_.pins); }

int ParallelCellPld::Level(SocketPins& s, int pin) const { return SocketLevel(s, Sock(pin)); }

int ParallelCellPld::SocketLevel(SocketPins& s, int sock) const {
    if (pins_.groundSwitchedReadsLow && s.GroundSwitched(sock)) return 0;
    const int mv = s.Millivolts(sock);
    if (pins_.highVoltageReadsHigh && mv >= pins_.highVoltageMv) return 1;
    const int l = s.DrivenLevel(sock);
    if (l >= 0) return l;
    if (mv < 0) return pins_.openReadsHigh ? 1 : 0;
    return mv >= pins_.inputHighMv ? 1 : 0;
}

std::uint32_t ParallelCellPld::Bits(SocketPins& s, std::span<const int> pins) const {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < pins.size(); ++i) v |= static_cast<std::uint32_t>(Level(s, pins[i])) << i;
    return v;
}

int ParallelCellPld::Highest(SocketPins& s) const {
    int highest = 0;
    for (int p = 1; p <= pins_.pins; ++p) highest = std::max(highest, SupplyMv(s, p));
    return highest;
}

int ParallelCellPld::SupplyMv(SocketPins& s, int pin) const { return s.Millivolts(SocketPinOf(pin, pins_.pins)); }

bool ParallelCellPld::Powered(SocketPins& s) const {
    const int vcc = SupplyMv(s, pins_.vcc);
    return SupplyMv(s, pins_.gnd) == 0 && vcc >= pins_.vccMinMv && vcc <= pins_.vccMaxMv;
}

void ParallelCellPld::Harm(SocketPins& s, bool over, const std::string& what, unsigned cause) {
    if (!over || (harmed_ & cause)) return;
    harmed_ |= cause;
    s.Damage(std::string(pins_.prefix) + ": " + what);
}

void ParallelCellPld::HarmCheck(SocketPins& s, const char* pinWord) {
    if (harmed_) return;
    const int count = pins_.socketPins ? 48 : pins_.pins;
    for (int p = 1; p <= count && !harmed_; ++p)
        Harm(s, (pins_.socketPins ? s.Millivolts(p) : Mv(s, p)) > pins_.pinMaxMv,
             std::string(pinWord) + std::to_string(p) + " above its limit");
    Harm(s, SupplyMv(s, pins_.vcc) > pins_.vccHarmMv, "VCC above its limit");
}

bool ParallelCellPld::Programmed(std::uint32_t bit) const {
    const std::size_t at = bit / 8;
    if (at >= Cells()) return false;
    const bool set = (array_[at] >> (bit % 8)) & 1;
    return kind_ == CellKind::Erasable ? !set : set;
}

bool ParallelCellPld::Takes(std::uint32_t cell) {
    const int n = ++given_[cell];
    const auto it = needed_.find(cell);
    return n >= (it == needed_.end() ? 1 : it->second);
}

void ParallelCellPld::SetBits(std::size_t byte, std::uint8_t mask) {
    if (byte < array_.size()) array_[byte] = static_cast<std::uint8_t>(array_[byte] | mask);
}

void ParallelCellPld::Pulse(std::uint32_t bit, bool stuck) {
    const bool takes = Takes(bit);
    if (stuck || !takes) return;
    const std::size_t at = bit / 8;
    if (at >= Cells()) return;
    const auto m = static_cast<std::uint8_t>(1u << (bit % 8));
    array_[at] = static_cast<std::uint8_t>(kind_ == CellKind::Erasable ? array_[at] & ~m : array_[at] | m);
}

void ParallelCellPld::ClearBits(std::size_t byte, std::uint8_t mask) {
    if (byte < array_.size()) array_[byte] = static_cast<std::uint8_t>(array_[byte] & ~mask);
}

void ParallelCellPld::Erase(std::size_t bytes) {
    std::fill(array_.begin(), array_.begin() + static_cast<std::ptrdiff_t>(std::min(bytes, array_.size())), 0xFF);
}

void ParallelCellPld::SetLogic(PldLogicKind kind, std::function<bool(int)> fuse) {
    logic_ = PldLogic(kind);
    logicFuse_ = std::move(fuse);
}

bool ParallelCellPld::RunLogicIfIdle(SocketPins& s, bool powered) {
    if (ActsAsLogic() && powered && Highest(s) < pins_.logicMaxMv) {
        const PldLogic::FuseFn fuse =
            logicFuse_ ? logicFuse_ : [this](int n) { return Programmed(static_cast<std::uint32_t>(n)); };
        // The logic's pins are those of the package.
        const int pins = pins_.pins;
        logic_.Run(
            fuse, [&](int pin) { return SocketLevel(s, SocketPinOf(pin, pins)); },
            [&](int pin, int level) { s.Drive(SocketPinOf(pin, pins), level); });
        return true;
    }
    logic_.Stop([](int, int) {});  // the kind's own outputs take over
    return false;
}

}  // namespace fennick::sim
