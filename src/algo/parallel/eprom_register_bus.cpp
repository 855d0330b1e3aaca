// EPROMs on the bus-register frame (catalogue algorithms 67, 68, 76 and
// 304). The paged parts take 16 KB pages: the page number goes into the
// logic's page latch at every 16 KB boundary. Record 67 pulses the program
// line through its control code, record 68 switches VPP for each pulse; both
// verify every gang socket after each pulse and over-program a verified byte.
// Record 76 writes each byte with one fixed pulse and erases the whole part
// with 12 V on A9 and VPP. Record 304 passes a handshake over every address
// of the device without the buffer.
#include "algo/parallel/eprom_register_bus.h"

#include <algorithm>
#include <cstdint>

#include "algo/parallel/bus_register.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace latch;

constexpr int kAlgoPaged = 67, kAlgoPagedVpp = 68, kAlgoErasable = 76, kAlgoHandshake = 304;

// Control codes of register 4.
constexpr int kCtlIdle = 31, kCtlRead67 = 15, kCtlPulse67 = 21, kCtlPageStrobe = 17, kCtlPulse68 = 29,
              kCtlProgram76 = 21, kCtlErase76 = 19;
// Read modes of register 5.
constexpr int kModeSetup = 8, kModeRead = 9;
constexpr int kLevel5V = 50;      // supply channel 1 between pulses, 0.1 V
constexpr int kLevelErase = 120;  // 12.0 V
constexpr int kLevelAfterErase = 50;
constexpr int kEraseA9Pin = 34;
constexpr std::uint32_t kPageBytes = 0x4000;
constexpr int kSlowPulseUs = 9999;

const JedecLatch& Bus() {
    static const JedecLatch bus(LatchSetup{false, false, false, 8});
    return bus;
}

// ---- records 67 and 68 ----

std::vector<Step> PowerDownEprom67() {
    return {Reg(kRegControl, kCtlIdle), Sockets(kGateAllOff), VccOff(), GroundOff()};
}
std::vector<Step> PowerDownEprom68() { return PowerDownEprom67(); }
std::vector<Step> PowerDownEprom76() {
    return {Sockets(kGateAllOff), Reg(kRegControl, kCtlIdle), VccOff(), GroundOff()};
}

// The paged parts' set-up: register 2 only on record 67.
void SetupPaged(PowerScope& power, int mode, bool bank2, std::vector<Step> down) {
    PowerPlan p;
    p.vcc = FrameVcc(mode);
    if (mode == kModeProgram && pg.Tpwp > kSlowPulseUs) OpState.AddrMod = 16;
    p.pull = p.vcc;
    p.up = {PullMode(0),
            SupplyLevels(kLevel5V, 0),
            GroundOn(),
            Wait(100),
            Reg(kRegAddr0, static_cast<int>(ChipStart & 0xFF)),
            Reg(kRegAddr1, static_cast<int>((ChipStart >> 8) & 0xFF)),
            RegIf(bank2, kRegAddr2, static_cast<int>((ChipStart >> 16) & 0xFF)),
            Sockets(kGateAllOff),
            Reg(kRegControl, kCtlIdle),
            Reg(kRegReadMode, kModeSetup),
            VccOn(),
            Wait(100),
            Reg(kRegOption7, 3)};
    p.down = std::move(down);
    power.Open(std::move(p));
}

void SetupEprom67(PowerScope& power, int mode) { SetupPaged(power, mode, true, PowerDownEprom67()); }
void SetupEprom68(PowerScope& power, int mode) { SetupPaged(power, mode, false, PowerDownEprom68()); }

void LowAddress() {
    Bus().Write(kRegAddr0, static_cast<int>(OpState.CurAddr & 0xFF));
    Bus().Write(kRegAddr1, static_cast<int>((OpState.CurAddr >> 8) & 0xFF));
}

void LatchEprom67(int page) {
    const JedecLatch& bus = Bus();
    bus.Write(kRegData, page);
    bus.Control(kCtlPageStrobe);
    bus.Control(kCtlPulse67);
    bus.Control(kCtlIdle);
    LowAddress();
}

void LatchEprom68(int page) {
    const JedecLatch& bus = Bus();
    bus.Write(kRegData, page);
    bus.Control(kCtlPulse68);
    bus.AllSockets();
    bus.Control(kCtlPageStrobe);
    bus.Control(kCtlPulse68);
    bus.Control(kCtlIdle);
    bus.NoSockets();
    LowAddress();
}

void PulseEprom67(int width) {
    Bus().Control(kCtlPulse67);
    HwFunc.DelayUs(static_cast<std::uint32_t>(width));
}

void PulseEprom68(PowerScope& power, int width) {
    const JedecLatch& bus = Bus();
    bus.NoSockets();
    bus.Control(kCtlPulse68);
    power.VppOn(pg.Vpp / 10);
    bus.AllSockets();
    HwFunc.DelayUs(static_cast<std::uint32_t>(width));
    bus.NoSockets();
    power.VppOff();
}

std::uint16_t Read67() {
    Bus().Control(kCtlRead67);
    return Bus().ReadData() & 0xFF;
}
std::uint16_t Read68() {
    Bus().Control(kCtlIdle);
    return Bus().ReadData() & 0xFF;
}

// Pulse and verify: up to Retry - 1 pulses until every socket reads the
// byte back, then one over-program pulse of Topwp (times the pulses taken
// when Topwpm is 1).
int PgmBytePulsed(const std::function<void(int)>& pulse, std::uint16_t (*read)(), int restGate) {
    const auto value = static_cast<std::uint16_t>(OpState.pgm_d & 0xFF);
    if (value == static_cast<std::uint16_t>(OpState.blankchar)) return kSuccess;
    LowAddress();
    Bus().Write(kRegData, value);
    for (int n = 1; n < pg.Retry; ++n) {
        pulse(pg.Tpwp);
        if (!GangReadBack(Bus(), restGate, read, value)) continue;
        if (pg.Topwp) pulse(pg.Topwpm == 1 ? pg.Topwp * n : pg.Topwp);
        return kSuccess;
    }
    return kFailure;
}

int PgmByteEprom67() { return PgmBytePulsed(PulseEprom67, Read67, kGateAllOn); }
int PgmByteEprom68(PowerScope& power) {
    return PgmBytePulsed([&power](int w) { PulseEprom68(power, w); }, Read68, kGateAllOff);
}

int PgmEprom67() {
    PowerScope power(Bus());
    SetupEprom67(power, kModeProgram);
    Bus().AllSockets();
    power.VppOn(pg.Vpp / 10);
    FrameProgramSpec w;
    w.bank1 = false;
    w.block = kPageBytes;
    w.atBlock = [](std::uint32_t a) {
        HwFunc.SetLevel(1, kLevel5V);
        HwFunc.Delay(100);
        LatchEprom67(static_cast<int>(a >> 14));
        HwFunc.SetLevel(1, pg.Vpp / 10);
        HwFunc.Delay(100);
    };
    const int r = FrameProgram(Bus(), w, [](std::uint32_t) { return PgmByteEprom67(); });
    power.VppOff();
    return r;
}

int PgmEprom68() {
    PowerScope power(Bus());
    SetupEprom68(power, kModeProgram);
    FrameProgramSpec w;
    w.bank1 = w.bank2 = false;
    w.block = kPageBytes;
    w.atBlock = [](std::uint32_t a) { LatchEprom68(static_cast<int>(a >> 14)); };
    return FrameProgram(Bus(), w, [&power](std::uint32_t) { return PgmByteEprom68(power); });
}

int RdEprom67(int type) {
    PowerScope power(Bus());
    SetupEprom67(power, type);
    FrameReadSpec r;
    r.readMode = kModeRead;
    r.block = kPageBytes;
    r.atBlock = [](std::uint32_t a) {
        OpState.CurAddr = a;
        LatchEprom67(static_cast<int>(a >> 14));
    };
    return FrameRead(Bus(), r, type);
}

int RdEprom68(int type) {
    PowerScope power(Bus());
    SetupEprom68(power, type);
    FrameReadSpec r;
    r.readMode = kModeRead;
    r.bank2 = false;
    r.block = kPageBytes;
    r.atBlock = [](std::uint32_t a) {
        OpState.CurAddr = a;
        LatchEprom68(static_cast<int>(a >> 14));
        Bus().SocketOnly(OpState.SocketNo);
    };
    return FrameRead(Bus(), r, type);
}

// ---- record 76 ----

void SetupEprom76(PowerScope& power, int mode) {
    if (GangIdx == 0 && CurOp != kCmdAuto) OpState.BlankChkAfterEra = 1;
    PowerPlan p;
    p.vcc = FrameVcc(mode);
    p.pull = p.vcc;
    p.up = {PullMode(0),          SupplyLevels(kLevel5V, 0),  GroundOn(),          Wait(100), LoadStartAddress(),
            Sockets(kGateAllOff), Reg(kRegControl, kCtlIdle), Reg(kRegOption7, 1), VccOn(),   Wait(100)};
    p.down = PowerDownEprom76();
    power.Open(std::move(p));
}

// One fixed pulse a byte, no read-back (the verify finds a wrong byte).
int PgmEprom76() {
    PowerScope power(Bus());
    SetupEprom76(power, kModeProgram);
    const JedecLatch& bus = Bus();
    power.VppOn(pg.Vpp / 10);
    bus.Control(kCtlProgram76);
    bus.AllSockets();
    const int r = FrameProgram(bus, {}, [&bus](std::uint32_t a) {
        if ((OpState.pgm_d & 0xFF) == 0xFF) return kSuccess;
        bus.Write(kRegAddr0, static_cast<int>(a & 0xFF));
        bus.Write(kRegData, static_cast<int>(OpState.pgm_d & 0xFF));
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        return kSuccess;
    });
    bus.NoSockets();
    power.VppOff();
    return r;
}

int RdEprom76(int type) {
    PowerScope power(Bus());
    SetupEprom76(power, type);
    FrameReadSpec r;
    r.readMode = kModeRead;
    return FrameRead(Bus(), r, type);
}

int EraEprom76() {
    PowerScope power(Bus());
    SetupEprom76(power, kModeProgram);
    const JedecLatch& bus = Bus();
    power.VppOn(kLevelErase);
    bus.AllSockets();
    power.PinHigh(kEraseA9Pin);
    bus.Control(kCtlErase76);
    HwFunc.DelayMs(100);
    bus.Control(kCtlIdle);
    power.PinOff(kEraseA9Pin);
    bus.NoSockets();
    power.VppOff(kLevelAfterErase);
    return kSuccess;
}

// ---- record 304 ----

constexpr int kCtlHandshakeRest = 1, kCtlHandshake = 3;

int PageOf304() {
    switch (SubAlgo1) {
        case 1:
        case 6:
            return 512;
        case 2:
        case 3:
            return 1024;
        default:
            return 256;
    }
}

std::vector<Step> PowerDownLatch304() { return {VccOff(), GroundOff()}; }

void SetupLatch304(PowerScope& power) {
    OpState.Page = static_cast<std::uint32_t>(PageOf304());
    OpState.VCCP = OpState.VCCV;
    PowerPlan p;
    p.vcc = OpState.VCCV;
    p.pull = 33;
    p.up = {PullMode(0),
            LevelsOff(),
            GroundOn(),
            Wait(100),
            RegIf(SubAlgo1 == 7, kRegReadMode, 1),
            RegIf(SubAlgo1 == 8, kRegAddr1, 32),
            RegIf(SubAlgo1 == 10, kRegAddr2, 6),
            Reg(kRegControl, kCtlHandshakeRest),
            VccOn(),
            Wait(100)};
    p.down = PowerDownLatch304();
    power.Open(std::move(p));
}

int Gate() { return Bus().ReadReg(kRegGate) & 0xFF; }

// One address of the pass by SubAlgo: the gate register written and read
// back in the handshake of the logic; false on a wrong read-back.
bool HandshakeStep(std::uint32_t a) {
    const JedecLatch& bus = Bus();
    const auto page = OpState.Page;
    const bool pageEnd = a % page == page - 1;
    switch (SubAlgo) {
        case 0:
            bus.Write(kRegGate, 1);
            bus.Write(kRegGate, 0);
            if ((Gate() & 1) == 0) return false;
            bus.Write(kRegGate, 1);
            if ((Gate() & 1) != 0) return false;
            bus.Write(kRegData, 0);
            if (pageEnd) bus.Write(kRegOption7, 0);
            return true;
        case 1:
            bus.Write(kRegGate, 5);
            bus.Write(kRegReadMode, 0);
            if ((Gate() & 0x0F) != 5) return false;
            bus.Write(kRegGate, 10);
            bus.Write(kRegReadMode, 0);
            if ((Gate() & 0x0F) != 10) return false;
            bus.Write(kRegData, 0);
            if (pageEnd) bus.Write(kRegOption7, 0);
            return true;
        default:
            bus.Write(kRegGate, 0x55);
            if (Gate() != 0x55) return false;
            bus.Write(kRegGate, 0xAA);
            if (Gate() != 0xAA) return false;
            bus.Write(kRegData, 0);
            return true;
    }
}

int PgmLatch304() {
    PowerScope power(Bus());
    SetupLatch304(power);
    const JedecLatch& bus = Bus();
    bus.Control(kCtlHandshake);
    if (SubAlgo == 0)
        for (int n = 0; n < 100; ++n) bus.Write(kRegGate, 1);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) {
        OpState.CurAddr = a;
        if ((a & 0xFF) == 0)
            if (const int e = CheckEvent(a); e != kSuccess) return e;
        if (!HandshakeStep(a)) {
            DbgPrintf("PgmLatch304() handshake failed at %Xh", a);
            // The failure report names the cell by its buffer place.
            if (a >= ChipStart)
                OpState.Cur = BufStartCell() + static_cast<int>(a - ChipStart) * std::max(OpState.BuffInc, 1);
            return kFailure;
        }
    }
    return kSuccess;
}

}  // namespace

void RegisterEpromRegisterBus() {
    AlgoRecord r67;
    r67.Read = RdEprom67;
    r67.Program = PgmEprom67;
    AddAlgoRecord(AlgoTableId::Main, kAlgoPaged, r67);

    AlgoRecord r68;
    r68.Read = RdEprom68;
    r68.Program = PgmEprom68;
    AddAlgoRecord(AlgoTableId::Main, kAlgoPagedVpp, r68);

    AlgoRecord r76;
    r76.Read = RdEprom76;
    r76.Program = PgmEprom76;
    r76.Erase = EraEprom76;
    AddAlgoRecord(AlgoTableId::Main, kAlgoErasable, r76);

    AlgoRecord r304;
    r304.Program = PgmLatch304;
    AddAlgoRecord(AlgoTableId::Main, kAlgoHandshake, r304);
}

}  // namespace fennick
