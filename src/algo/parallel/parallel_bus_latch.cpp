// The latch-bus transport of the parallel-port models: numbered registers of
// the loaded logic configuration hold the address (0 to 2), the gate and
// socket select (3), the control lines (4), the bus mode (5) and the data
// (6 and 7). Every call acts at once.
#include <algorithm>

#include "algo/parallel/parallel_bus.h"
#include "buffer/device_buffer.h"
#include "core/program_state.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kRegAddr0 = 0, kRegAddr1 = 1, kRegAddr2 = 2, kRegGate = 3, kRegControl = 4, kRegMode = 5, kRegData = 6,
              kRegDataHigh = 7;
constexpr int kGateRest = 255, kGateOpen = 0;
constexpr int kCtlIdle = 31, kCtlRead = 15, kCtlPulse = 21;
constexpr int kModeSetup = 8, kModeAutoRead = 9, kModeStrobed = 1;

class LatchBus : public ParallelBus {
public:
    explicit LatchBus(const BusSetup& s) : s_(s), strobed_(s.strobedReads) {}

    int PowerUp(int vcc, int pull) override {
        HwFunc.SetPull(0, pull);
        HwFunc.SetLevels(s_.restLevel, 0, 0, 0);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(100);
        // The latches hold the range's first address before VCC goes on.
        Address(ChipStart, true);
        Rest();
        HwFunc.WrReg(kRegControl, kCtlIdle);
        HwFunc.WrReg(kRegMode, kModeSetup);
        HwFunc.VccOnOff(1, vcc);
        HwFunc.DelayMs(static_cast<std::uint32_t>(s_.settleMs));
        vcc_ = vcc;
        return 1;
    }

    void PowerDown() override {
        HwFunc.WrReg(kRegControl, kCtlIdle);
        Rest();
        HwFunc.VccOnOff(0, vcc_);
        HwFunc.GndOnOff(0);
    }

    // A supply switched per pulse is not held for the run.
    void Vpp(int level) override {
        if (s_.vppOnOe) return;
        HwFunc.VppOnOff(level ? 1 : 0, level);
    }

    void HighVoltage(int pin, int level) override {
        if (level) {
            HwFunc.SetLevel(pin % 2 ? 1 : 2, level);
            HwFunc.VppPin(pin, 1);
        } else {
            HwFunc.VppPin(pin, 0);
        }
    }

    void Write(std::uint32_t address, std::uint32_t data) override {
        Address(address, false);
        if (s_.dataWidth > 8) HwFunc.WrReg(kRegDataHigh, static_cast<int>((data >> 8) & 0xFF));
        HwFunc.WrReg(kRegData, static_cast<int>(data & 0xFF));
    }

    void ProgramPulse(std::uint32_t address, std::uint32_t data, std::uint32_t us) override {
        Write(address, data);
        Strobe(us);
    }

    void PinErasePulse(int pin, int, std::uint32_t us) override {
        HwFunc.WrReg(kRegAddr0, 0);
        HwFunc.VppPin(pin, 1);
        Strobe(us);
        HwFunc.VppPin(pin, 0);
    }

    void OeErasePulse(int a9Pin, int oePin, std::uint32_t us) override {
        HwFunc.WrReg(kRegAddr0, 0);
        HwFunc.VppPin(a9Pin, 1);
        HwFunc.WrReg(kRegGate, kGateRest);
        HwFunc.WrReg(kRegControl, kCtlPulse);
        HwFunc.VppPin(oePin, 1);
        HwFunc.DelayUs(us);
        HwFunc.VppPin(oePin, 0);
        HwFunc.WrReg(kRegGate, kGateOpen);
        HwFunc.VppPin(a9Pin, 0);
        HwFunc.WrReg(kRegControl, kCtlIdle);
    }

    int ReadBlock(std::uint32_t address, std::span<std::uint16_t> cells) override {
        Address(address, true);
        if (cells.size() > 1) HwFunc.WrReg(kRegMode, strobed_ ? kModeStrobed : kModeAutoRead);
        HwFunc.WrReg(kRegControl, kCtlRead);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::uint32_t a = address + static_cast<std::uint32_t>(i);
            // The counter steps the low 16 bits; the bank goes out at its boundary.
            if (i > 0 && (a & 0xFFFF) == 0) {
                HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
                high_ = a >> 16;
            }
            if (strobed_) {
                HwFunc.WrReg(kRegControl, kCtlRead);
                HwFunc.WrReg(kRegControl, kCtlRead);
            }
            int v = HwFunc.RdReg(kRegData);
            if (s_.dataWidth > 8) v |= HwFunc.RdReg(kRegDataHigh) << 8;
            cells[i] = static_cast<std::uint16_t>(v);
            if (strobed_) HwFunc.WrReg(kRegControl, kCtlIdle);
        }
        if (cells.size() > 1) HwFunc.WrReg(kRegMode, mode_ == BusMode::Read ? ReadMode() : kModeSetup);
        if (mode_ != BusMode::Read) HwFunc.WrReg(kRegControl, kCtlIdle);
        return 1;
    }

    int Poll() override { return 1; }

    void Ce(BusLine level) override {
        HwFunc.WrReg(kRegGate, level == BusLine::Low ? (~(1 << OpState.SocketNo) & 0xFF) : kGateRest);
    }

    void SelectSocket(int mask) override { HwFunc.WrReg(kRegGate, mask & 0xFF); }

    int Flush() override { return 1; }

    void EnterMode(BusMode m) override {
        mode_ = m;
        switch (m) {
            case BusMode::Program:
            case BusMode::EraseReady:
                if (s_.gateOpen) HwFunc.WrReg(kRegGate, kGateOpen);
                break;
            case BusMode::Read:
                HwFunc.WrReg(kRegMode, ReadMode());
                Ce(BusLine::Low);
                HwFunc.WrReg(kRegControl, kCtlRead);
                if (s_.toggleAddressOnRead) {
                    HwFunc.WrReg(kRegAddr1, 0xFF);
                    HwFunc.WrReg(kRegAddr1, 0);
                }
                break;
            default:
                break;
        }
    }

    int BlockCells() const override { return 0x4000; }

private:
    // The row's pulse routine on what the bus holds: the gate, the
    // programming supply or the control lines carry it.
    void Strobe(std::uint32_t us) {
        switch (s_.strobe) {
            case 0:  // the gate carries the pulse
                HwFunc.WrReg(kRegControl, kCtlPulse);
                HwFunc.WrReg(kRegGate, kGateRest);
                HwFunc.DelayUs(us);
                HwFunc.WrReg(kRegGate, kGateOpen);
                break;
            case 1:  // the programming supply only inside the pulse
                HwFunc.WrReg(kRegGate, kGateRest);
                HwFunc.WrReg(kRegControl, kCtlPulse);
                HwFunc.VppOnOff(1, s_.vpp);
                HwFunc.DelayUs(us);
                HwFunc.VppOnOff(0, 0);
                HwFunc.WrReg(kRegGate, kGateOpen);
                break;
            default:  // the control lines
                HwFunc.WrReg(kRegControl, kCtlPulse);
                HwFunc.DelayUs(us);
                break;
        }
        // The pulse ends here, so that the next cell's strobe is a fresh edge.
        HwFunc.WrReg(kRegControl, kCtlIdle);
    }

    // The socket gate's rest value.
    void Rest() {
        if (s_.selectSockets)
            HwFunc.SelSocket(kGateRest);
        else
            HwFunc.WrReg(kRegGate, kGateRest);
    }

    int ReadMode() const { return strobed_ ? kModeStrobed : kModeAutoRead; }

    // The whole address for the first cell and whenever its bank changes.
    void Address(std::uint32_t a, bool whole) {
        HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
        HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        if (whole || !known_ || (a >> 16) != high_) {
            HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
            high_ = a >> 16;
            known_ = true;
        }
    }

    BusSetup s_;
    int vcc_ = 0;
    bool strobed_;
    std::uint32_t high_ = 0;
    bool known_ = false;
    BusMode mode_ = BusMode::Idle;
};

}  // namespace

std::unique_ptr<ParallelBus> OpenLatchBus(const BusSetup& setup) { return std::make_unique<LatchBus>(setup); }

}  // namespace fennick
