#include "app/simulator_setup.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "hw/maker_values.h"
#include "platform/host_clock.h"
#include "platform/port_io.h"
#include "platform/usb_port.h"
#include "sim/sim_port_io.h"
#include "sim/sim_usb_port.h"
#include "ui/window_links.h"

namespace fennick {
namespace {

std::shared_ptr<sim::VirtualClock> simClock;
sim::SimUsbPort* simPort = nullptr;  // owned by the platform layer once installed
sim::SimPortIo* simPortIo = nullptr;
std::string note;

// Gang models come with four programmers on the bus, the others with one.
int ProgrammersFor(int model) { return model == 6 || model == 9 ? 4 : 1; }

std::string SerialFor(int model, int i) {
    const char* prefix = model == 8 ? "Y3" : model == 9 ? "H2" : model == 6 ? "H4" : "S";
    return fmt::sprintf("%s-%05d", prefix, i + 1);
}

}  // namespace

bool InstallSimulatorFromEnvironment() {
    const char* folder = std::getenv("FENNICK_SIM");
    if (!folder || !*folder) return false;
    SimulatorSaveChips();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (HwModel == 10 || HwModel == 2 || HwModel < 0 || HwModel > 10) {
        LogPrintfRed("The simulator has no %s; the real ports stay in use.", "programmer of this model");
        return false;
    }
    if (HwModel <= 3) {
        // A parallel-port programmer at the first port address.
        simClock = std::make_shared<sim::VirtualClock>();
        sim::LptProgrammerSetup setup;
        setup.model = HwModel;
        setup.makerTag = Maker().makerTag;
        InstallClock(simClock.get());
        auto io = std::make_unique<sim::SimPortIo>(setup, simClock);
        io->SetImageFolder(folder);
        simPortIo = io.get();
        InstallPortIo(std::move(io));
        note = std::string("simulated ") + sim::ModelNameOf(HwModel);
        return true;
    }
    auto port = std::make_unique<sim::SimUsbPort>();
    port->SetImageFolder(folder);
    for (int i = 0; i < ProgrammersFor(HwModel); ++i) {
        sim::UsbProgrammerSetup setup;
        setup.model = HwModel;
        setup.vendor = Maker().usbVendor;
        setup.makerTag = Maker().makerTag;
        setup.eepromUnlock = Maker().eepromUnlock;
        setup.serial = SerialFor(HwModel, i);
        port->Plug(setup);
    }
    simClock = port->Clock();
    note = port->Describe();
    InstallClock(simClock.get());
    simPort = port.get();
    InstallUsbPort(std::move(port));
    return true;
}

bool SimulatorInstalled() { return !note.empty(); }

bool StartSimulator() {
    if (!InstallSimulatorFromEnvironment()) return false;
    Links().CaptionNote = SimulatorTitleNote;
    Links().SimulateModel = [] { InstallSimulatorFromEnvironment(); };
    return true;
}

void SimulatorSelectDevice(const std::string& deviceName) {
    // The chip sits on the adapter the selected row names and answers its record.
    const auto adapter = static_cast<int>(CurDev.AdtNo);
    const auto algo = static_cast<int>(CurDev.Algo);
    if (simPort && &TheUsbPort() == simPort) simPort->SelectDevice(deviceName, adapter, algo);
    if (simPortIo && &ThePortIo() == simPortIo) simPortIo->SelectDevice(deviceName, adapter, algo);
}

void SimulatorSaveChips() {
    if (simPort && &TheUsbPort() == simPort) simPort->SaveChips();
    if (simPortIo && &ThePortIo() == simPortIo) simPortIo->Programmer().board().SaveChip();
}

std::string SimulatorTitleNote() { return note.empty() ? std::string() : " [" + note + "]"; }

}  // namespace fennick
