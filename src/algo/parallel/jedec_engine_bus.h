// The parallel engine of the bus-engine programmers as a JedecBus: command
// cycles through the address and data registers, block reads into the ROM
// read-back, socket pins driven by their engine function, and the
// programming supply switched onto a pin.
#pragma once

#include "algo/parallel/jedec_commands.h"
#include "catalogue/current_device.h"
#include "engine/bus/parallel_engine.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

class EngineJedecBus : public JedecBus {
public:
    void Write(std::uint32_t address, std::uint32_t data, JedecForm form) override {
        switch (form) {
            case JedecForm::Addr16Byte:
                return WrAddr16Data8(address, data);
            case JedecForm::Addr16Word:
                return WrAddr16Data16(address, data);
            case JedecForm::Addr32Byte:
                return WrAddr32Data8(address, data);
            case JedecForm::Addr32Word:
                return WrAddr32Data16(address, data);
        }
    }
    void SetAddress(std::uint32_t address) override { SetAddr32(address); }
    void SetAddressLow(std::uint8_t low) override { HwFunc.WrReg(kParRegAddr0, low); }
    int Read(std::span<std::uint16_t> words) override {
        if (RdParBlock(static_cast<int>(words.size())) != 1) return -1;
        for (std::size_t i = 0; i < words.size(); ++i) words[i] = UsbRbWord(static_cast<int>(i));
        return 1;
    }
    void Pin(int pin, int level) override { SetParPinFunc(pin, level ? kParFuncHigh : kParFuncLow); }
    void HighVoltage(int pin, bool on) override { HwFunc.VppPin(pin, on ? 1 : 0); }
    void Latch(int latch, int value) override { HwFunc.WrReg(latch, value); }
    void Level(int channel, int level) override { HwFunc.SetLevel(channel, level); }
    void DelayUs(std::uint32_t us) override { HwFunc.Delay(us); }
    void DelayMs(std::uint32_t ms) override { HwFunc.DelayMs(ms); }
};

// The option dialogs call the protection routines outside an operation: the
// read level is then the device's own, not the one an earlier operation (of
// another device, perhaps a 5 V one) left behind.
inline void DialogReadLevel() { OpState.VCCV = pg.VccN; }

}  // namespace fennick
