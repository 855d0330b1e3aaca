// The engine on a device buffer with a recording frontend, and a small chip
// kept in memory behind a fixture algorithm record, so that the sequencer's
// chains, results and reports can be driven without a programmer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/device_entry.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "platform/port_io.h"
#include "platform/usb_port.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick::test {

// No programmer stands behind the fixture's chip: the ports in force are no
// real hardware either, so the sequencer treats every device row alike.
class NoHardwareUsbPort : public UsbPort {
public:
    std::vector<UsbDeviceInfo> Enumerate(std::uint16_t) override { return {}; }
    std::unique_ptr<UsbDevice> Open(const UsbDeviceInfo&, UsbStatus*) override { return nullptr; }
    bool IsReal() const override { return false; }
    std::string Describe() const override { return "none"; }
};

class NoHardwarePortIo : public PortIo {
public:
    bool Open(std::uint16_t, std::string*) override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    bool WriteData(std::uint8_t) override { return false; }
    bool WriteControl(std::uint8_t) override { return false; }
    bool ReadStatus(std::uint8_t&) override { return false; }
    bool IsReal() const override { return false; }
    std::string Describe() const override { return "none"; }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallUsbPort(std::make_unique<NoHardwareUsbPort>());
        InstallPortIo(std::make_unique<NoHardwarePortIo>());
        ResetProgramState();
        ResetServices();
        ResetHwFunc();
        ResetSequencer();
        ResetCurrentDevice();
        ClearLinkFailure();
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        RegisterEngineServices();
        CurDev.DataWidth = 8;
        CurDev.OpFlags = kOpBlank | kOpProgram | kOpRead | kOpVerify | kOpCompare | kOpErase | kOpSecurity;
        CurDev.Size = 256;
        ChipStart = 0;
        ChipEnd = 255;
        BufStart = 0;
        BufEnd = 255;
        pg.VccN = 50;
        pg.VccL = 50;
        pg.VccH = 50;
        // Options that the default settings switch on: off unless a test wants them.
        svInsertTest.Set(0);
        svIdCheck.Set(0);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        svEraseBeforePgm.Set(0);
        svVfyAfterRd.Set(0);
        svChecksumDevAfterAuto.Set(0);
    }
    void TearDown() override {
        FreeBuffers();
        BufHooks() = {};
        ResetHwFunc();
        ResetServices();
        ResetProgramState();
        InstallPortIo(nullptr);
        InstallUsbPort(nullptr);
    }

    TempDir dir;
    RecordingFrontend ui;
};

// A 256-byte chip in memory: erase sets every cell to 0xFF, programming only
// clears bits, and VccPin powers it. The algorithm record reads and programs
// it cell by cell through the data steps, as a family's loop does.
class FixtureChipTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        HwModel = 0;
        LptDirect = 1;
        AdapterBits = 0;
        chip.assign(256, 0xFF);
        HwFunc.Reset = [this] {
            powered = false;
            ++resets;
        };
        HwFunc.VccPin = [this](int, int on) { powered = on != 0; };
        HwFunc.ResultLed = [this](int r) { leds.push_back(r); };
        HwFunc.DownLogic = [](int) { return 1; };
        HwFunc.RdVfy8 = BlkRdVfy8;
        Svc().ConnectProgrammer = [](int) { return 1; };
        Svc().BeepResult = [this](int r) { beeps.push_back(r); };
        Svc().PostGangStatus = [this](int code) { gang.push_back(code); };
        BindRecord();
    }

    void BindRecord() {
        CurAlgoOps.ReadId = [this] {
            HwFunc.VccPin(28, 1);
            IdRd = chipMfg;
            IdRd2 = chipDev;
            return 1;
        };
        CurAlgoOps.Read = [this](int type) { return ReadChip(type); };
        CurAlgoOps.Program = [this] { return ProgramChip(); };
        CurAlgoOps.Erase = [this] {
            calls.push_back("erase");
            HwFunc.VccPin(28, 1);
            if (eraseResult == 1) std::fill(chip.begin(), chip.end(), 0xFF);
            return eraseResult;
        };
        CurAlgoOps.Security = [this] {
            calls.push_back("security");
            return 1;
        };
    }

    int ReadChip(int type) {
        calls.push_back("read" + std::to_string(type));
        HwFunc.VccPin(28, 1);
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
            OpState.CurAddr = a;
            if (int e = CheckEvent(a); e != 1) return e;
            std::uint8_t v = chip[a];
            if (a == stuckAddr) v |= stuckMask;
            OpState.read_d = v;
            if (HwFunc.RdVfy8(type) == -1) {
                if (type != kRdStore) LogLine("cell failed");
                return -1;
            }
        }
        return 1;
    }

    int ProgramChip() {
        calls.push_back("program");
        HwFunc.VccPin(28, 1);
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
            OpState.CurAddr = a;
            OpState.pgm_d = Buffer8[OpState.Cur & 0xFFFF];
            chip[a] &= static_cast<std::uint8_t>(OpState.pgm_d);
            if (a == stuckAddr) chip[a] |= stuckMask;
            if (throwAt == a) throw std::runtime_error("fault in the algorithm");
            OpState.Cur += OpState.BuffInc;
        }
        return programResult;
    }

    int Run(int opCode) {
        int mark = LogLineCount();
        const int r = RunOp(mark, opCode);
        EXPECT_FALSE(powered) << "the socket stays powered after operation " << opCode;
        return r;
    }

    void FillBuffer(std::uint8_t (*f)(int)) {
        for (int i = 0; i < 256; ++i) Buffer8[i] = f(i);
    }

    std::vector<std::uint8_t> chip;
    std::vector<std::string> calls;
    std::vector<int> leds, beeps, gang;
    bool powered = false;
    int resets = 0;
    int eraseResult = 1, programResult = 1;
    int chipMfg = 0, chipDev = 0;
    std::uint32_t stuckAddr = 0xFFFFFFFF;
    std::uint8_t stuckMask = 0;
    std::uint32_t throwAt = 0xFFFFFFFF;
};

}  // namespace fennick::test
