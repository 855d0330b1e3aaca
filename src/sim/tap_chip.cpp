#include "sim/tap_chip.h"

#include <string>

namespace fennick::sim {

TapState NextTapState(TapState s, int tms) {
    using S = TapState;
    switch (s) {
        case S::Reset:
            return tms ? S::Reset : S::Idle;
        case S::Idle:
            return tms ? S::SelectDr : S::Idle;
        case S::SelectDr:
            return tms ? S::SelectIr : S::CaptureDr;
        case S::CaptureDr:
        case S::ShiftDr:
            return tms ? S::Exit1Dr : S::ShiftDr;
        case S::Exit1Dr:
            return tms ? S::UpdateDr : S::PauseDr;
        case S::PauseDr:
            return tms ? S::Exit2Dr : S::PauseDr;
        case S::Exit2Dr:
            return tms ? S::UpdateDr : S::ShiftDr;
        case S::UpdateDr:
        case S::UpdateIr:
            return tms ? S::SelectDr : S::Idle;
        case S::SelectIr:
            return tms ? S::Reset : S::CaptureIr;
        case S::CaptureIr:
        case S::ShiftIr:
            return tms ? S::Exit1Ir : S::ShiftIr;
        case S::Exit1Ir:
            return tms ? S::UpdateIr : S::PauseIr;
        case S::PauseIr:
            return tms ? S::Exit2Ir : S::PauseIr;
        case S::Exit2Ir:
            return tms ? S::UpdateIr : S::ShiftIr;
    }
    return S::Reset;
}

TapChip::TapChip(TapWiring wiring, int irLen, std::uint32_t resetInstruction)
    : w_(std::move(wiring)), irLen_(irLen), resetIr_(resetInstruction), ir_(resetInstruction) {}

void TapChip::Capture(std::uint64_t value, int length) {
    captured_.clear();
    for (int i = 0; i < length; ++i) captured_.push_back(i < 64 ? static_cast<int>((value >> i) & 1) : 0);
}

std::uint64_t TapChip::LastBits(const std::vector<int>& in, int n) {
    std::uint64_t v = 0;
    const std::size_t from = in.size() > static_cast<std::size_t>(n) ? in.size() - static_cast<std::size_t>(n) : 0;
    for (std::size_t i = from; i < in.size() && i - from < 64; ++i) v |= static_cast<std::uint64_t>(in[i] & 1) << (i - from);
    return v;
}

void TapChip::PinsChanged(SocketPins& s) {
    socket_ = &s;
    bool powered = true;
    for (const TapRail& rail : w_.rails)
        for (int p : rail.pins) {
            const int mv = s.Millivolts(p);
            if (mv > rail.maxMv && !damaged_) {
                damaged_ = true;
                s.Damage("supply above the chip's limit on pin " + std::to_string(p));
            }
            if (mv < rail.minMv) powered = false;
        }
    for (int p : w_.gnd)
        if (s.Millivolts(p) != 0) powered = false;
    if (!powered) {
        if (state_ != TapState::Reset || ir_ != resetIr_) PowerLost();
        state_ = TapState::Reset;
        ir_ = resetIr_;
        lastTck_ = 0;
        tdo_ = -1;
        s.Drive(w_.tdo, -1);
        return;
    }
    const auto level = [&s](int pin) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? 1 : l;  // TMS and TDI have pull-ups
    };
    const int tck = s.DrivenLevel(w_.tck) == 1 ? 1 : 0;
    if (tck == 1 && lastTck_ == 0) Rise(level(w_.tms), level(w_.tdi));
    if (tck == 0 && lastTck_ == 1) {
        if (state_ == TapState::ShiftDr)
            tdo_ = OutBit(pos_);
        else if (state_ == TapState::ShiftIr)
            tdo_ = pos_ < captured_.size() ? captured_[pos_] : 0;
        else
            tdo_ = -1;
    }
    lastTck_ = tck;
    s.Drive(w_.tdo, tdo_);
}

void TapChip::Rise(int tms, int tdi) {
    switch (state_) {
        case TapState::CaptureIr:
            Capture(IrCapture(), irLen_);
            in_.clear();
            pos_ = 0;
            break;
        case TapState::CaptureDr:
            Capture(0, 1);  // bypass, unless the chip captures a register of its own
            CaptureDr(ir_);
            in_.clear();
            pos_ = 0;
            break;
        case TapState::ShiftIr:
        case TapState::ShiftDr:
            in_.push_back(tdi & 1);
            ++pos_;
            break;
        case TapState::UpdateIr:
            break;
        case TapState::UpdateDr:
            break;
        default:
            break;
    }
    const TapState before = state_;
    state_ = NextTapState(state_, tms);
    if (state_ == TapState::UpdateIr && before != TapState::UpdateIr) {
        ir_ = static_cast<std::uint32_t>(LastBits(in_, irLen_));
        UpdateIr(ir_);
    }
    if (state_ == TapState::UpdateDr && before != TapState::UpdateDr) UpdateDr(ir_, in_);
    if (state_ == TapState::Reset) ir_ = resetIr_;
    StateChanged(before, state_);
}

}  // namespace fennick::sim
