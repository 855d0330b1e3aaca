// Intel-command flash with a multiplexed address bus (the firmware-hub parts
// in their parallel programming mode) on the latch bus of models 0, 1 and 3
// (catalogue algorithm 82). The logic takes the address from registers 0-2
// by the latch sequence 3, 1, 0, 2 on register 3 (row, then column; it rests
// at 2); bytes go through register 6, written with register 4 = 21 and read
// with 23; register 5 = 9 steps the logic's counter after each read for the
// array reads, 10 leaves it for commands and status. Register 7 takes the
// part's reset (0, then 1 at power-up).
#include "algo/parallel/intel_mux_latch.h"

#include <cstdint>

#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_latch_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"

namespace fennick {
namespace {

using namespace intel_latch;

constexpr int kAlgo82 = 82;
constexpr int kOpWrite = 1, kReadType = 2;
constexpr int kCtlWrite = 21, kCtlRest = 23;
constexpr int kModeArray = 9, kModeCommand = 10;
constexpr int kLatchRest = 2;
constexpr int kLatchSequence[] = {3, 1, 0, 2};
constexpr int kRegReset = 7;
constexpr std::uint8_t kResetF0 = 0xF0;
constexpr std::uint32_t kStatusEraseError = 0x20, kStatusProgramError = 0x10, kStatusVppLow = 0x08;
constexpr int kBytePolls = 100, kEraseTries = 3000;
constexpr std::uint32_t kBlock = 0x10000;
// The parts whose erase follows the sector layout of their SubAlgo.
constexpr std::uint16_t kSectorMfgId = 0x20, kSectorDevId = 0x30;

void LatchMux82() {
    for (int v : kLatchSequence) Reg(kRegGate, static_cast<std::uint32_t>(v));
}

void Commands(std::initializer_list<std::uint8_t> bytes) {
    Reg(kRegControl, kCtlWrite);
    for (std::uint8_t b : bytes) Reg(kRegData, b);
    Reg(kRegControl, kCtlRest);
}
std::uint8_t ReadByte() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
    return static_cast<std::uint8_t>(OpState.read_d);
}

void PowerDownMux82() {
    Reg(kRegControl, kCtlRest);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

void SetupMux82(int mode) {
    OpState.VCCP = mode == kOpWrite ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    Address(ChipStart);
    Reg(kRegControl, kCtlRest);
    Reg(kRegGate, kLatchRest);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    Reg(kRegReset, 0);
    Reg(kRegReset, 1);
    HwFunc.DelayMs(2);
}

// The programming supply for the entry, off again (and a short wait) at its end.
class Vpp82 {
public:
    Vpp82() { HwFunc.VppOnOff(1, pg.Vpp / 10); }
    ~Vpp82() {
        HwFunc.VppOnOff(0, 0);
        HwFunc.Delay(100);
    }
    Vpp82(const Vpp82&) = delete;
    Vpp82& operator=(const Vpp82&) = delete;
};

// Up to `tries` status reads (each after `delayMs`) until bit 7.
bool WaitReady(int tries, std::uint32_t delayMs) {
    for (int n = 0; n < tries; ++n) {
        if (delayMs) HwFunc.DelayMs(delayMs);
        if (ReadByte() & kIntelReady) return true;
    }
    return false;
}

int PgmByteMux82(std::uint32_t addr, std::uint32_t value) {
    Reg(kRegAddr0, addr);
    LatchMux82();
    Commands({kIntelProgram, static_cast<std::uint8_t>(value)});
    if (!WaitReady(kBytePolls, 0)) return kFailure;
    return (OpState.read_d & (kStatusProgramError | kStatusVppLow)) ? kFailure : kSuccess;
}

int IdMux82() {
    PowerScope p(PowerDownMux82);
    SetupMux82(kReadType);
    Reg(kRegMode, kModeCommand);
    Commands({kIntelReadId});
    Address(kIntelIdMaker);
    LatchMux82();
    IdRd = ReadByte();
    Reg(kRegAddr0, kIntelIdDevice);
    LatchMux82();
    IdRd2 = ReadByte();
    Commands({kResetF0});
    DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
    return kSuccess;
}

// The set-up leaves the range's first address in the counter, which each
// read then steps on.
int RdMux82(int type) {
    PowerScope p(PowerDownMux82);
    SetupMux82(type);
    Reg(kRegMode, kModeArray);
    CellReader r;
    r.width = 8;
    r.Issue = [](std::uint32_t) {
        LatchMux82();
        ReadByte();
        return kSuccess;
    };
    return WalkRead(DeviceRange(), r, type);
}

int PgmMux82() {
    PowerScope p(PowerDownMux82);
    SetupMux82(kOpWrite);
    Vpp82 vpp;
    Reg(kRegMode, kModeCommand);
    return ProgramCells(8, true, [](std::uint32_t a) { return PgmByteMux82(a, OpState.pgm_d); });
}

// Block by block from address 0: 64 KB blocks, or the sector layout of
// SubAlgo for the parts that have one. A block that reports an erase error
// ends the erase.
int EraMux82() {
    const bool sectors = pg.MfgId == kSectorMfgId && pg.DevId == kSectorDevId;
    if (sectors && SectorSizeAt(0) <= 0) {
        LogPrintfRed("No sector layout %d for %s.", static_cast<int>(SubAlgo), CurDevName);
        return kFailure;
    }
    PowerScope p(PowerDownMux82);
    SetupMux82(kOpWrite);
    Vpp82 vpp;
    Reg(kRegMode, kModeCommand);
    for (std::uint32_t a = 0; a < CurDev.Size;) {
        if (const int e = CheckEvent(a); e != 1) return e;
        Address(a);
        LatchMux82();
        Commands({kIntelEraseSetup, kIntelConfirm});
        if (!WaitReady(kEraseTries, 1)) return kFailure;
        if (OpState.read_d & kStatusEraseError) {
            OpState.CurAddr = a;
            LogPrintf(" Block Erase Error!");
            return kFailure;
        }
        std::uint32_t step = kBlock;
        if (sectors) {
            const std::int64_t size = SectorSizeAt(a);
            if (size <= 0) return kFailure;
            step = static_cast<std::uint32_t>(size);
        }
        a += step;
    }
    return kSuccess;
}

}  // namespace

void RegisterIntelMuxLatch() {
    AlgoRecord r;
    r.Group = 9;
    r.ReadId = IdMux82;
    r.Read = RdMux82;
    r.Program = PgmMux82;
    r.Erase = EraMux82;
    AddAlgoRecord(AlgoTableId::Main, kAlgo82, r);
}

}  // namespace fennick
