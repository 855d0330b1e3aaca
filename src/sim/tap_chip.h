// Chips behind an IEEE 1149.1 test access port: the sixteen controller
// states, stepped on the rising edge of TCK with TMS and TDI sampled there;
// TDO changes on the falling edge and is driven only in the two shift
// states. A chip model says what its instructions capture and what an update
// of a data register does; the port does the shifting, of any length, and
// forgets everything when the supply goes.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {

enum class TapState {
    Reset,
    Idle,
    SelectDr,
    CaptureDr,
    ShiftDr,
    Exit1Dr,
    PauseDr,
    Exit2Dr,
    UpdateDr,
    SelectIr,
    CaptureIr,
    ShiftIr,
    Exit1Ir,
    PauseIr,
    Exit2Ir,
    UpdateIr,
};

TapState NextTapState(TapState s, int tms);

// A supply of the chip: every pin must carry it; above its limit the chip
// is harmed.
struct TapRail {
    std::vector<int> pins;
    int minMv = 3000, maxMv = 4000;
};

// Socket pins of the port and the supplies the chip needs.
struct TapWiring {
    int tck = 0, tms = 0, tdi = 0, tdo = 0;
    std::vector<TapRail> rails;
    std::vector<int> gnd;  // every ground at 0 V
};

class TapChip : public ChipModel {
public:
    TapChip(TapWiring wiring, int irLen, std::uint32_t resetInstruction);
    void PinsChanged(SocketPins& s) final;
    ProbePins Probe() const override { return {}; }

protected:
    // The chip lost its supply: volatile state goes.
    virtual void PowerLost() {}
    // Entering Capture-DR under the instruction: Capture() the register.
    virtual void CaptureDr(std::uint32_t instruction) = 0;
    // Update-DR: the bits shifted in, first first.
    virtual void UpdateDr(std::uint32_t instruction, const std::vector<int>& in) {
        (void)instruction;
        (void)in;
    }
    // Update-IR with the new instruction.
    virtual void UpdateIr(std::uint32_t instruction) { (void)instruction; }
    // Every rising edge of TCK, after the controller has moved (a chip that
    // acts on the time it spends in Run-Test/Idle watches it here).
    virtual void StateChanged(TapState before, TapState after) {
        (void)before;
        (void)after;
    }
    // Bit i of the data register being shifted out; the default reads what
    // Capture() stored and gives 0 past its end.
    virtual int OutBit(std::size_t i) { return i < captured_.size() ? captured_[i] : 0; }
    // What the instruction register captures (the standard's 01 in its low
    // bits; a chip may show status bits above them).
    virtual std::uint64_t IrCapture() const { return 0x01; }

    void Capture(std::uint64_t value, int length);
    // The value of the last n bits shifted in (the register's contents after
    // a shift of its length or more), first-in bit lowest.
    static std::uint64_t LastBits(const std::vector<int>& in, int n);
    std::uint32_t Instruction() const { return ir_; }
    SocketPins& Socket() { return *socket_; }
    // Leads TDO to another socket pin (a gang board's per-socket line).
    void SetTdoPin(int pin) { w_.tdo = pin; }
    std::uint64_t Now() const { return socket_->NowUs(); }

private:
    void Rise(int tms, int tdi);

    TapWiring w_;
    int irLen_;
    std::uint32_t resetIr_;
    TapState state_ = TapState::Reset;
    std::uint32_t ir_;
    std::vector<int> captured_, in_;
    std::size_t pos_ = 0;
    int lastTck_ = 0;
    int tdo_ = -1;
    bool damaged_ = false;
    SocketPins* socket_ = nullptr;
};

}  // namespace fennick::sim
