// The bus-engine transport: every socket pin of the pinout gets its signal
// function in the programmer's parallel engine, which then performs the bus
// write cycles (a strobe of the time in register 121), the block reads and,
// for EPROMs in byte mode, the pulse-and-verify of each byte with its own
// error latch.
#include "algo/parallel/parallel_bus.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "engine/bus/par_pin_map.h"
#include "engine/bus/parallel_engine.h"
#include "engine/pin_ops.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kBusSpeed = 10;  // lcBusSpeed of the EPROM cycles
constexpr int kEpromTiming = 0;
constexpr int kRestLevel = 50;

class EngineBus : public ParallelBus {
public:
    explicit EngineBus(const BusSetup& s) : s_(s) {}

    int PowerUp(int vcc, int pull) override {
        DbgPrintf("----------------> 270x0Y3");
        ClearParPinMap();
        const BusPinout& p = s_.pins;
        for (std::size_t i = 0; i < p.addr.size(); ++i) ParPinMap.Addr[i] = p.addr[i];
        for (std::size_t i = 0; i < p.data.size() && static_cast<int>(i) < s_.dataWidth; ++i)
            ParPinMap.Data[i] = p.data[i];
        auto ctrl = [](ParCtrl c, std::uint8_t pin) { ParPinMap.C(c) = pin ? pin : kParNoCtrl; };
        ctrl(kCtrlCe, p.ce);
        ctrl(kCtrlOe, p.oe);
        ctrl(kCtrlWe, p.we);
        ctrl(kCtrlVpp, p.vpp);
        ctrl(kCtrlVcc, p.vcc);
        ctrl(kCtrlGnd, p.gnd);
        ctrl(kCtrlSpare1, p.spare);
        if (LoadParPinMap() != 1) {
            DbgPrintf("Wrong pin info");
            return -1;
        }
        HwFunc.WrReg(kParRegBusTiming, kEpromTiming);
        HwFunc.WrReg(kParRegBusSpeed, kBusSpeed);
        DbgPrintf("lcBusSpeed:%d", kBusSpeed);
        // The program pulse width and the over-program width.
        SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp));
        strobe_ = static_cast<std::uint32_t>(pg.Tpwp);
        SetParTopwp(static_cast<std::uint32_t>(pg.Topwp));
        HwFunc.SetPull(0, pull);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(1);
        HwFunc.VccOnOff(1, vcc);
        HwFunc.DelayMs(10);
        if (p.vpp) SetParPinFunc(p.vpp, kParFuncHigh);
        HwFunc.WrReg(kParRegEngine, 1);
        HwFunc.WrReg(kParRegClearError, 0);
        vcc_ = vcc;
        return 1;
    }

    void PowerDown() override {
        SetParPinFunc(s_.pins.oe, kParFuncHigh);
        SetParPinFunc(s_.pins.ce, kParFuncHigh);
        HwFunc.WrReg(kParRegEngine, 0);
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, vcc_);
        HwFunc.GndOnOff(0);
        UsbFlush();
    }

    // The VPP pin takes the supply (released by the engine) or goes back high.
    void Vpp(int level) override {
        if (s_.vppOnOe || !s_.pins.vpp) return;
        HwFunc.VppOnOff(level ? 1 : 0, level);
        SetParPinFunc(s_.pins.vpp, level ? kParFuncFloat : kParFuncHigh);
    }

    void HighVoltage(int pin, int level) override {
        VppPinSwitch(pin, level ? 1 : 0, level ? level : kRestLevel);
        HwFunc.Delay(10);
    }

    void Write(std::uint32_t address, std::uint32_t data) override {
        if (s_.dataWidth > 8)
            WrAddr32Data16(address, static_cast<std::uint16_t>(data));
        else
            WrAddr32Data8(address, static_cast<std::uint8_t>(data));
    }

    void ProgramPulse(std::uint32_t address, std::uint32_t data, std::uint32_t us) override {
        Strobe(us);
        if (mode_ == BusMode::Program && s_.engineProgram) {
            // The engine pulses, verifies and over-programs the byte itself.
            SetAddr32(address);
            HwFunc.WrReg(kParRegBytePgm, static_cast<int>(data & 0xFF));
            return;
        }
        if (s_.vppOnOe) {
            HwFunc.VppPin(s_.pins.oe, 1);
            HwFunc.SetLevel(2, s_.vpp);
            if (s_.vpp > 13) HwFunc.Delay(10);
            Write(address, data);
            HwFunc.SetLevel(2, kRestLevel);
            HwFunc.VppPin(s_.pins.oe, 0);
            HwFunc.Delay(1);
            return;
        }
        Write(address, data);
    }

    // The write cycle's strobe (register 121) is the erase pulse.
    void OeErasePulse(int a9Pin, int oePin, std::uint32_t us) override {
        Strobe(us);
        SetAddr32(0);
        Ce(BusLine::Engine);
        HwFunc.VppPin(a9Pin, 1);
        HwFunc.VppPin(oePin, 1);
        HwFunc.WrReg(kParRegDataLow, 0xFF);
        HwFunc.VppPin(oePin, 0);
        HwFunc.VppPin(a9Pin, 0);
        HwFunc.Delay(10);
        Ce(BusLine::Low);
        ProgramWidthAgain();
    }

    void PinErasePulse(int pin, int level, std::uint32_t us) override {
        ParallelBus::PinErasePulse(pin, level, us);
        ProgramWidthAgain();
    }

    int ReadBlock(std::uint32_t address, std::span<std::uint16_t> cells) override {
        SetAddr32(address);
        if (RdParBlock(static_cast<int>(cells.size())) != 1) return -1;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::uint16_t w = UsbRbWord(static_cast<int>(i));
            cells[i] = s_.dataWidth > 8 ? w : static_cast<std::uint16_t>(w & 0xFF);
        }
        return 1;
    }

    int Poll() override { return USB_PollingErrCheck(); }

    void Ce(BusLine level) override {
        SetParPinFunc(s_.pins.ce, level == BusLine::Low    ? kParFuncLow
                                  : level == BusLine::High ? kParFuncHigh
                                                           : kParFuncCe);
        HwFunc.Delay(10);
    }

    void Oe(BusLine level) override {
        SetParPinFunc(s_.pins.oe, level == BusLine::Low    ? kParFuncLow
                                  : level == BusLine::High ? kParFuncHigh
                                                           : kParFuncOe);
    }

    int Flush() override { return UsbFlush(); }

    void EnterMode(BusMode m) override {
        afterRead_ = mode_ == BusMode::Read;
        mode_ = m;
        switch (m) {
            case BusMode::Program:
                if (s_.engineProgram && s_.pulseHigh) HwFunc.WrReg(kParRegPulseHigh, 1);
                if (s_.holdCe) Ce(BusLine::Low);
                break;
            case BusMode::EraseReady:
                if (s_.holdCe) Ce(BusLine::Low);
                break;
            case BusMode::ErasePulse:
                // A blank check in between took CE# for its reads.
                if (afterRead_) Ce(s_.holdCe ? BusLine::Low : BusLine::Engine);
                break;
            case BusMode::Read:
                Ce(BusLine::Low);
                break;
            default:
                break;
        }
    }

    int BlockCells() const override { return 0x4000; }

private:
    // After an erase pulse the write strobe is the program pulse again.
    void ProgramWidthAgain() {
        Strobe(static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.Delay(10);
    }

    void Strobe(std::uint32_t us) {
        if (us == strobe_) return;
        SetParPollTime(us);
        strobe_ = us;
    }

    BusSetup s_;
    int vcc_ = 0;
    std::uint32_t strobe_ = 0;
    BusMode mode_ = BusMode::Idle;
    bool afterRead_ = false;
};

}  // namespace

std::unique_ptr<ParallelBus> OpenEngineBus(const BusSetup& setup) { return std::make_unique<EngineBus>(setup); }

}  // namespace fennick
