// The USB register transport: the parallel logic image of the second
// generation, with the address in registers 8, 9, 10 and 7, the data byte in
// register 1 (high byte in 2), the control lines in registers 3 and 4, OE#
// routing for a programming supply on OE# in register 5 and the socket
// scheme in register 14. Reads come back through the device-memory stream.
#include <algorithm>

#include "algo/parallel/parallel_bus.h"
#include "core/program_state.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kRegData = reg::kDataLo, kRegDataHigh = reg::kDataHi, kRegCtl3 = reg::kCtl3, kRegCtl4 = reg::kCtl4,
              kRegVppRoute = reg::kCtl5, kRegWaveform = reg::kSetup, kRegScheme = reg::kScheme;
// Register 3: CE# (bit 0); 31 idle at power-down, 1 and 0 around an erase.
constexpr int kCeHigh = 255, kCeLow = 254, kCtl3Off = 31, kEraseCeHigh = 1, kEraseCeLow = 0;
// Register 4: 46/47 around power-up, 15 program set-up, 11 PGM# low, 79 read,
// 111 erase.
constexpr int kCtlPowerOff = 46, kCtlPowerOn = 47, kCtlProgram = 15, kCtlPgmLow = 11, kCtlRead = 79, kCtlErase = 111;
// Register 5: 55 OE# driven by the logic, 23 OE# left to the programming
// supply, 54 and 52 around power-up and power-down.
constexpr int kOeDriven = 55, kOeToVpp = 23, kRoutePowerUp = 54, kRouteOff = 52;
constexpr int kOePin = 32;  // OE# of every scheme that shares it with VPP
constexpr int kRestLevel = 50;
constexpr std::uint32_t kWaveformA = 0xE402, kWaveformB = 0xE425;
constexpr int kWaveformValue = 25;
constexpr int kBlockCells = 0x4000;

class UsbRegisterBus : public ParallelBus {
public:
    explicit UsbRegisterBus(const BusSetup& s) : s_(s) {}

    int PowerUp(int vcc, int pull) override {
        if (s_.scheme < 0) return -1;
        HwFunc.SetPull(HwModel == 8 ? 0 : 2, pull);
        SchNo = s_.scheme;
        HwFunc.WrReg(kRegScheme, s_.scheme);
        HwFunc.WrReg(kRegWaveform, 5);
        if (UsbPokeXdata(kWaveformA, kWaveformValue) != 1 || UsbPokeXdata(kWaveformB, kWaveformValue) != 1) return -1;
        HwFunc.SetLevels(0, 0, 0, 0);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(100);
        HwFunc.WrReg(kRegCtl3, kCeHigh);
        HwFunc.WrReg(kRegCtl4, kCtlPowerOff);
        HwFunc.VccOnOff(1, vcc);
        HwFunc.WrReg(kRegCtl4, kCtlPowerOn);
        HwFunc.WrReg(kRegVppRoute, kRoutePowerUp);
        HwFunc.DelayMs(100);
        HwFunc.WrReg(kRegVppRoute, kOeDriven);
        HwFunc.WrReg(kRegCtl3, kCeLow);
        HwFunc.DelayMs(1);
        vcc_ = vcc;
        return 1;
    }

    void PowerDown() override {
        HwFunc.WrReg(kRegCtl3, kCtl3Off);
        HwFunc.WrReg(kRegCtl4, kCtlPowerOff);
        HwFunc.WrReg(kRegVppRoute, kRouteOff);
        HwFunc.VccOnOff(0, vcc_);
        HwFunc.GndOnOff(0);
        UsbFlush();
    }

    void Vpp(int level) override {
        // With VPP on OE#, the supply goes on per pulse; channel 2 holds its level.
        if (s_.vppOnOe) {
            HwFunc.SetLevel(2, level ? level : kRestLevel);
            return;
        }
        HwFunc.VppOnOff(level ? 1 : 0, level);
    }

    void HighVoltage(int pin, int level) override {
        const int channel = pin % 2 ? 1 : 2;
        if (level) {
            HwFunc.VppPin(pin, 1);
            HwFunc.SetLevel(channel, level);
            HwFunc.Delay(10);
        } else {
            HwFunc.VppPin(pin, 0);
        }
    }

    void Write(std::uint32_t address, std::uint32_t data) override {
        Address(address);
        if (s_.dataWidth > 8) HwFunc.WrReg(kRegDataHigh, static_cast<int>((data >> 8) & 0xFF));
        HwFunc.WrReg(kRegData, static_cast<int>(data & 0xFF));
    }

    void ProgramPulse(std::uint32_t address, std::uint32_t data, std::uint32_t us) override {
        Write(address, data);
        Strobe(us);
    }

    void OeErasePulse(int a9Pin, int oePin, std::uint32_t us) override {
        Address(0);
        HwFunc.VppPin(a9Pin, 1);
        HwFunc.Delay(10);
        HwFunc.WrReg(kRegCtl3, kEraseCeHigh);
        HwFunc.Delay(100);
        HwFunc.VppPin(oePin, 1);
        HwFunc.Delay(100);
        HwFunc.WrReg(kRegCtl3, kEraseCeLow);
        HwFunc.DelayUs(us);
        HwFunc.WrReg(kRegCtl3, kEraseCeHigh);
        HwFunc.Delay(100);
        HwFunc.VppPin(oePin, 0);
        HwFunc.Delay(100);
        HwFunc.VppPin(a9Pin, 0);
        HwFunc.Delay(100);
        HwFunc.WrReg(kRegCtl3, kEraseCeLow);
    }

    int ReadBlock(std::uint32_t address, std::span<std::uint16_t> cells) override {
        Address(address);
        // A program's read-back is the plain read whatever the part's read mode.
        HwFunc.WrReg(kRegCtl4, mode_ == BusMode::Read && s_.readMode ? s_.readMode : kCtlRead);
        const int r = USB_RdRom(static_cast<int>(cells.size() * 2));
        HwFunc.WrReg(kRegCtl4, mode_ == BusMode::Read ? (s_.readMode ? s_.readMode : kCtlRead) : kCtlProgram);
        if (r != 1) return -1;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::uint16_t w = UsbRbWord(static_cast<int>(i));
            cells[i] = s_.dataWidth > 8 ? w : static_cast<std::uint16_t>(w & 0xFF);
        }
        return 1;
    }

    int Poll() override { return USB_PollingErrCheck(); }

    void Ce(BusLine level) override { HwFunc.WrReg(kRegCtl3, level == BusLine::Low ? kCeLow : kCeHigh); }

    int Flush() override { return UsbFlush(); }

    void EnterMode(BusMode m) override {
        afterRead_ = mode_ == BusMode::Read;
        mode_ = m;
        switch (m) {
            case BusMode::Program:
                HwFunc.WrReg(kRegCtl4, kCtlProgram);
                HwFunc.WrReg(kRegCtl3, kCeHigh);
                if (s_.holdCe) HwFunc.WrReg(kRegCtl3, kCeLow);
                break;
            case BusMode::Read:
                HwFunc.WrReg(kRegCtl4, s_.readMode ? s_.readMode : kCtlRead);
                if (s_.toggleAddressOnRead) {
                    HwFunc.WrReg(reg::kAddr0, 0xFF);
                    HwFunc.WrReg(reg::kAddr0, 0);
                }
                break;
            case BusMode::Erase:
                HwFunc.WrReg(kRegCtl3, kEraseCeHigh);
                break;
            case BusMode::EraseReady:
                if (s_.holdCe) HwFunc.WrReg(kRegCtl3, kEraseCeLow);
                break;
            case BusMode::ErasePulse:
                // A blank check in between left CE# to the reads.
                if (afterRead_) HwFunc.WrReg(kRegCtl3, s_.holdCe ? kEraseCeLow : kEraseCeHigh);
                HwFunc.WrReg(kRegCtl4, kCtlErase);
                if (s_.plainErase) HwFunc.WrReg(kRegCtl4, kCtlRead);
                break;
            default:
                break;
        }
    }

    int BlockCells() const override { return kBlockCells; }

private:
    static void Address(std::uint32_t a) { SetAddr32(a); }

    // The strobe kinds of the 27-series rows: 0 a high pulse on register 3
    // (2716-style CE/PGM), 1 the programming supply onto OE# around a CE#
    // pulse, 2 a PGM# pulse, 3 a CE# pulse.
    void Strobe(std::uint32_t us) {
        switch (s_.strobe) {
            case 0:
                HwFunc.WrReg(kRegCtl3, kCeHigh);
                HwFunc.DelayUs(us);
                HwFunc.WrReg(kRegCtl3, kCeLow);
                HwFunc.Delay(10);
                break;
            case 1:
                HwFunc.VppPin(kOePin, 1);
                if (HwModel != 4) HwFunc.SetLevel(2, s_.vpp);
                HwFunc.WrReg(kRegVppRoute, kOeToVpp);
                HwFunc.Delay(5);
                HwFunc.WrReg(kRegCtl3, kCeLow);
                HwFunc.DelayUs(us);
                HwFunc.WrReg(kRegCtl3, kCeHigh);
                if (HwModel == 4) HwFunc.Delay(5);
                HwFunc.WrReg(kRegVppRoute, kOeDriven);
                if (HwModel != 4) HwFunc.SetLevel(2, kRestLevel);
                HwFunc.VppPin(kOePin, 0);
                HwFunc.Delay(HwModel == 4 ? 5 : 1);
                break;
            case 2:
                HwFunc.Delay(5);
                HwFunc.WrReg(kRegCtl4, kCtlPgmLow);
                HwFunc.DelayUs(us);
                HwFunc.WrReg(kRegCtl4, kCtlProgram);
                HwFunc.Delay(5);
                break;
            default:
                HwFunc.Delay(5);
                HwFunc.WrReg(kRegCtl3, kCeLow);
                HwFunc.DelayUs(us);
                HwFunc.WrReg(kRegCtl3, kCeHigh);
                HwFunc.Delay(5);
                break;
        }
    }

    BusSetup s_;
    int vcc_ = 0;
    BusMode mode_ = BusMode::Idle;
    bool afterRead_ = false;
};

}  // namespace

std::unique_ptr<ParallelBus> OpenUsbRegisterBus(const BusSetup& setup) {
    return std::make_unique<UsbRegisterBus>(setup);
}

}  // namespace fennick
