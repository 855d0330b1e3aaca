// A bench for the hardware layer's tests: a simulated bus with programmers, the
// data items as stand-ins, and the program state reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "hw/connection.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "hw/hw_services.h"
#include "hw/maker_values.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "platform/host_clock.h"
#include "platform/port_io.h"
#include "platform/stand_in.h"
#include "sim/sim_port_io.h"
#include "sim/sim_usb_port.h"
#include "support/recording_frontend.h"
#include "support/unplug.h"

namespace fennick::test {

// Firmware and test-logic stand-ins of every USB model.
inline std::map<int, std::vector<std::uint8_t>> StandInItems() {
    std::map<int, std::vector<std::uint8_t>> items;
    for (int item : {3000, 3030, 3031, 3032, 3033, 3034, 3035})
        items[item] = MakeStandIn(item, "USB controller firmware", 8192);
    for (int item : {3047, 4047}) items[item] = MakeStandIn(item, "pin-level test logic", 3000);
    for (int item : {4, 1004, 2004, 2070}) items[item] = MakeStandIn(item, "parallel-port logic", 8838);
    return items;
}

// Hands the port to the program while keeping a way to reach its programmers.
class ForwardingPort : public UsbPort {
public:
    ForwardingPort(sim::SimUsbPort* port, bool real) : port_(port), real_(real) {}
    std::vector<UsbDeviceInfo> Enumerate(std::uint16_t vendor) override { return port_->Enumerate(vendor); }
    std::unique_ptr<UsbDevice> Open(const UsbDeviceInfo& d, UsbStatus* why) override { return port_->Open(d, why); }
    bool IsReal() const override { return real_; }
    std::string Describe() const override { return port_->Describe(); }

private:
    sim::SimUsbPort* port_;
    bool real_;
};

// A parallel port that opens at every base and has nothing on it.
class EmptyParallelPort : public PortIo {
public:
    bool Open(std::uint16_t, std::string*) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    bool WriteData(std::uint8_t) override { return true; }
    bool WriteControl(std::uint8_t) override { return true; }
    bool ReadStatus(std::uint8_t& value) override {
        value = 0x80;
        return true;
    }
    bool IsReal() const override { return false; }
    std::string Describe() const override { return "empty"; }
};

class SimBench : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetServices();
        ResetMakerValues();
        Maker().usbVendor = 0x1234;
        ResetHwFunc();
        ClearBindSlots();
        ResetUsbTransport();
        ResetUsbQueue();
        CurDev = CurDevRecord{};
        items = StandInItems();
        SetDataItemReader([this](int item) -> std::optional<std::vector<std::uint8_t>> {
            auto it = items.find(item);
            if (it == items.end()) return std::nullopt;
            return it->second;
        });
        RegisterHwServices();
        InstallPortIo(std::make_unique<EmptyParallelPort>());
        InstallUsbDriverSet(true);
        NewBus();
    }

    // A fresh bus with no programmer on it.
    void NewBus() {
        ResetUsbTransport();
        port = std::make_unique<sim::SimUsbPort>();
        InstallClock(port->Clock().get());
        UsePort(false);
    }

    void TearDown() override { UnplugHardware(); }

    // The port the program sees: the simulator, or the simulator posing as
    // real hardware.
    void UsePort(bool real) { InstallUsbPort(std::make_unique<ForwardingPort>(port.get(), real)); }

    sim::UsbProgrammer& Plug(int model, const std::string& serial = "Y3-00001", int maxPacket = 512) {
        sim::UsbProgrammerSetup s;
        s.model = model;
        s.vendor = Maker().usbVendor;
        s.makerTag = Maker().makerTag;
        s.eepromUnlock = Maker().eepromUnlock;
        s.serial = serial;
        s.maxPacket = maxPacket;
        return port->Plug(s);
    }

    int Connect(int model, int type) {
        HwModel = model;
        ModelName = DefaultModelName(model);
        return ConnectProgrammer(type);
    }

    // A parallel-port programmer at the given base, on the bus's clock.
    sim::LptProgrammer& PlugParallel(int model, std::uint16_t base = 0x378) {
        sim::LptProgrammerSetup s;
        s.model = model;
        s.base = base;
        s.makerTag = Maker().makerTag;
        auto p = std::make_unique<sim::SimPortIo>(s, port->Clock());
        auto& prog = p->Programmer();
        InstallPortIo(std::move(p));
        return prog;
    }

    static std::vector<std::string> Errors(sim::UsbProgrammer& p) { return p.trace().Errors(); }

    // Safe defaults for a run: no insertion test or identifier check, a blank
    // check before and a verify after programming, nothing extra after Auto.
    static void RunSettings() {
        svInsertTest.Set(0);
        svIdCheck.Set(0);
        svBlankBeforePgm.Set(1);
        svVfyAfterPgm.Set(1);
        svEraseBeforePgm.Set(0);
        svChecksumDevAfterAuto.Set(0);
    }

    RecordingFrontend ui;
    std::map<int, std::vector<std::uint8_t>> items;
    std::unique_ptr<sim::SimUsbPort> port;
};

}  // namespace fennick::test
