// A bench for the chip families: the program's own data file and catalogue
// with every family registered, the simulated programmer of a model with a
// catalogue device's chip in its socket, and the sequencer's operations run
// as the main window runs them.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "algo/families/families.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "catalogue/device_registration.h"
#include "core/data_file.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/link_state.h"
#include "hw/sim_bench.h"
#include "support/temp_dir.h"

namespace fennick::test {

class FamilyBench : public SimBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        std::filesystem::copy_file(std::filesystem::path(FENNICK_TEST_BIN_DIR) / "fq.dat",
                                   std::filesystem::path(dir.path()) / "fq.dat");
        LibraryPath = dir.path();
        DatFileName = "fq.dat";
        ResetDeviceList();
        ClearAlgoRecords();
        ClearRegistrations();
        RegisterFamilies();
        BuildCatalogue();
        SetDataItemReader([](int item) -> std::optional<std::vector<std::uint8_t>> {
            auto v = ReadDatItem(item);
            if (v.size() <= 4) return std::nullopt;
            return v;
        });
        ASSERT_EQ(AllocBuffers(), 1);
        ResetSequencer();
        RegisterEngineServices();
    }
    void TearDown() override {
        FreeBuffers();
        BufHooks() = {};
        CloseDatFile();
        ClearAlgoRecords();
        ClearRegistrations();
        ResetDeviceList();
        SimBench::TearDown();
    }

    static const DeviceEntry* FindDevice(const std::string& name) {
        for (const auto& e : DeviceList)
            if (e.Name == name) return &e;
        return nullptr;
    }
    // The row of the name that the programmer model offers (the last one
    // where several do), or null.
    static const DeviceEntry* FindDeviceOn(const std::string& name, int model) {
        const DeviceEntry* found = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && (e.Models & ModelBit(model)) && IsDevSupportedOn(e, model)) found = &e;
        return found;
    }

    // The device on a fresh simulated programmer of the model, connected and
    // selected again as a user does (its own logic configuration goes in).
    // False when the programmer does not connect.
    bool Use(const DeviceEntry& dev, int model, bool emptySocket = false) {
        NewBus();
        CurLogic = -1;  // the new programmer holds no logic configuration yet
        usb = nullptr;
        lpt = nullptr;
        if (IsParallelModel(model)) {
            sim::LptProgrammerSetup s;
            s.model = model;
            s.makerTag = Maker().makerTag;
            auto io = std::make_unique<sim::SimPortIo>(s, port->Clock());
            io->SetImageFolder(chips.path());
            io->SelectDevice(dev.Name, static_cast<int>(dev.AdtNo), dev.Algo);
            lpt = &io->Programmer();
            board = &io->Programmer().board();
            faults = &io->Programmer().faults();
            trace = &io->Programmer().trace();
            InstallPortIo(std::move(io));
        } else {
            auto& p = Plug(model);
            usb = &p;
            port->SetImageFolder(chips.path());
            port->SelectDevice(dev.Name, static_cast<int>(dev.AdtNo), dev.Algo);
            board = &p.board();
            faults = &p.faults();
            trace = &p.trace();
        }
        faults->emptySocket = emptySocket;
        SplitMode = 0;
        SetCurDev(dev, 0);
        RunSettings();
        if (Connect(model, kConnectStartup) != 1) return false;
        SetCurDev(dev, 0);
        BindHwFunc();
        return true;
    }

    // One command through the sequencer, Yes to every question; the socket
    // must be unpowered and the chip unharmed afterwards.
    int Run(int code) {
        ClearLinkFailure();
        ui.answers.assign(64, true);
        int mark = LogLineCount();
        const int r = RunOp(mark, code);
        EXPECT_FALSE(board->AnySupplyOn()) << "command " << code << " left the socket powered" << PoweredPins();
        EXPECT_TRUE(board->Sock().damage.empty())
            << "the chip was harmed: " << (board->Sock().damage.empty() ? "" : board->Sock().damage.front());
        return r;
    }

    // Programs cells first .. first + n - 1 from a split buffer of bufBytes
    // bytes (the part takes its odd lane); fill(i) sets buffer cell i for
    // i < 2n. Gives Program's result.
    template <typename Fill>
    int ProgramSplitLane(std::uint32_t first, std::uint32_t n, std::uint32_t bufBytes, Fill fill) {
        ChipStart = first;
        ChipEnd = first + n - 1;
        BufStart = 0;
        BufEnd = bufBytes - 1;
        for (std::uint32_t i = 0; i < 2 * n; ++i) fill(i);
        SplitMode = 2;
        const int r = Run(kCmdProgram);
        SplitMode = 0;
        return r;
    }

    // Transfers of the programmer in use so far: USB requests and bulk
    // transfers, or port accesses.
    int Transfers() const { return usb ? usb->Transfers() : lpt ? lpt->Transfers() : 0; }

    std::vector<std::uint8_t>& Chip() { return board->Sock().chip->Array(); }

    // The pins whose supply switches are closed, as text.
    std::string PoweredPins() const {
        std::string out;
        for (int p = 1; p <= sim::kPins; ++p) {
            const auto& s = board->Pin(p);
            if (s.vcc) out += " vcc" + std::to_string(p);
            if (s.vpp) out += " vpp" + std::to_string(p);
            if (s.gnd) out += " gnd" + std::to_string(p);
            if (s.vccRelay) out += " vccRelay" + std::to_string(p);
            if (s.gndRelay) out += " gndRelay" + std::to_string(p);
        }
        return out;
    }

    TempDir dir, chips;
    sim::Board* board = nullptr;
    sim::Faults* faults = nullptr;
    sim::Trace* trace = nullptr;
    sim::UsbProgrammer* usb = nullptr;  // the programmer on a USB model
    sim::LptProgrammer* lpt = nullptr;  // the programmer on a parallel-port model
};

}  // namespace fennick::test
