#include "sim/chips/row_scan_cpld.h"

#include <algorithm>

namespace fennick::sim {

RowScanChip::RowScanChip(RowScanSetup setup)
    : TapChip(setup.wiring, setup.irLen, setup.idInstr),
      s_(std::move(setup)),
      rowBytes_((s_.rowBits + 7) / 8),
      array_(static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(s_.rows + 1), 0xFF) {}

std::size_t RowScanChip::At(int row, int bit) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(rowBytes_) + static_cast<std::size_t>(bit / 8);
}

int RowScanChip::Cell(int row, int bit) const { return (array_[At(row, bit)] >> (bit % 8)) & 1; }

bool RowScanChip::Secured() const {
    std::uint32_t mark = 0;
    for (int k = 0; k < s_.markBits; ++k) mark |= static_cast<std::uint32_t>(Cell(s_.rows, s_.markFirst + k)) << k;
    return mark == s_.markSecured;
}

void RowScanChip::PowerLost() {
    programMode_ = false;
    address_ = -1;
    out_.clear();
    armed_ = Armed::None;
    idle_.Reset();
}

void RowScanChip::Write(int row, const std::vector<int>& cells) {
    if (row < 0 || (row < s_.rows && Secured())) return;
    // A stuck cell of the image (its byte and bits) stays 1.
    const Faults& f = Socket().SocketFaults();
    for (int p = 0; p < s_.rowBits; ++p) {
        const bool stuck = f.stuckBitMask && At(row, p) == f.stuckBitAddr && ((f.stuckBitMask >> (p % 8)) & 1);
        if (cells[static_cast<std::size_t>(p)] == 0 && !stuck)
            array_[At(row, p)] = static_cast<std::uint8_t>(array_[At(row, p)] & ~(1u << (p % 8)));
    }
}

void RowScanChip::UpdateIr(std::uint32_t ir) {
    irLog_.push_back(ir);
    if (s_.enter >= 0 && ir == static_cast<std::uint32_t>(s_.enter)) programMode_ = true;
    if (std::find(s_.leave.begin(), s_.leave.end(), ir) != s_.leave.end()) programMode_ = false;
    const bool mayWork = programMode_ || s_.enter < 0;
    armed_ = ir == s_.erase && mayWork ? Armed::Erase : Armed::None;
}

void RowScanChip::CaptureDr(std::uint32_t ir) {
    out_.clear();
    if (ir == s_.idInstr) {
        Capture(s_.idcode, 32);
        return;
    }
    if (ir != s_.read) return;  // bypass and the registers the model keeps nothing of
    out_.assign(static_cast<std::size_t>(s_.rowBits), 0);
    const bool mayWork = programMode_ || s_.enter < 0;
    if (!mayWork || address_ < 0 || (address_ < s_.rows && Secured())) return;
    // The last cell leaves first.
    for (int p = 0; p < s_.rowBits; ++p) out_[static_cast<std::size_t>(s_.rowBits - 1 - p)] = Cell(address_, p);
}

int RowScanChip::OutBit(std::size_t i) {
    if (Instruction() == s_.idInstr) return TapChip::OutBit(i);
    return i < out_.size() ? out_[i] : 0;
}

void RowScanChip::UpdateDr(std::uint32_t ir, const std::vector<int>& in) {
    const int a = s_.addrBits, n = s_.rowBits;
    if (static_cast<int>(in.size()) < a) return;
    std::uint32_t address = 0;
    for (int k = 0; k < a; ++k) address = address << 1 | static_cast<std::uint32_t>(in[in.size() - static_cast<std::size_t>(a - k)] & 1);
    const int row = s_.rowOf ? s_.rowOf(address) : -1;
    const bool mayWork = programMode_ || s_.enter < 0;
    if (ir == s_.read) address_ = row;
    if (ir == s_.program && mayWork && static_cast<int>(in.size()) >= a + n) {
        // The data before the address, its last cell first.
        const std::size_t first = in.size() - static_cast<std::size_t>(a + n);
        armedCells_.assign(static_cast<std::size_t>(n), 1);
        for (int p = 0; p < n; ++p) armedCells_[static_cast<std::size_t>(p)] = in[first + static_cast<std::size_t>(n - 1 - p)];
        armed_ = Armed::Program;
        armedRow_ = row;
    }
    if (ir == s_.erase && mayWork) armed_ = Armed::Erase;
}

void RowScanChip::StateChanged(TapState before, TapState after) {
    const auto left = idle_.Moved(before, after, Now());
    if (!left) return;
    const std::uint64_t waited = *left;
    const Armed armed = armed_;
    armed_ = Armed::None;
    if (armed == Armed::Program && waited >= s_.programUs) Write(armedRow_, armedCells_);
    if (armed == Armed::Erase && waited >= s_.eraseUs) std::fill(array_.begin(), array_.end(), 0xFF);
}

}  // namespace fennick::sim
