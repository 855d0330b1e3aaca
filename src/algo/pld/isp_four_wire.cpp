// Four-wire ISP PLDs. The part runs a small state machine clocked by SCLK:
// with MODE high a clock moves it (SDI high: on to the next state, low: back
// to the identifier), with MODE low it shifts. Commands are shifted in five
// bits least significant first and take effect on the MODE strobe (MODE
// high with SDI high for one clock); a timed command runs from the clock
// after its strobe until the next strobe.
//
// 361, the 22V10 kind: 132-bit rows with a 6-bit address behind them, a
// 20-bit architecture register, a user signature row and a security cell.
// 372, the switch-matrix parts: a 24-bit register carrying 11, 16 or 22
// data bits and the row's address or selector.
#include "algo/pld/isp_four_wire.h"

#include <array>
#include <optional>
#include <span>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."
constexpr int kLow = 0, kHigh = 1;
constexpr int kVcc = 50;
constexpr int kQueueFlushBytes = 32568;

// Command codes of both records.
constexpr int kCmdShiftData = 2, kCmdBulkErase = 3, kCmdProgram = 7, kCmdVerify = 10;
constexpr int kCmdShiftArch_361 = 20;

struct IspPins {
    int sdo, sclk, mode, sdi;
};

// Record 361 -------------------------------------------------------------

constexpr int kPkgDip = 0, kPkgPlcc = 1;
constexpr KeyedPinMap<IspPins> kPins_361[] = {{kPkgDip, {11, 18, 25, 32}}, {kPkgPlcc, {32, 11, 18, 25}}};
constexpr int kId_361 = 0x08;
constexpr int kArrayRows_361 = 44, kUesRow_361 = 44, kArchRow_361 = 45;
constexpr int kRowBits_361 = 132, kArchBits_361 = 20, kAddrBits_361 = 6;
constexpr std::uint32_t kFuses_361 = 5892, kArchBase_361 = 5808, kUesBase_361 = 5828;
constexpr int kSecurityRow_361 = 61;
constexpr std::array<int, kArchBits_361> ArchFuses_361 = {1,  0,  3,  2,  5,  4,  7,  6,  9,  8,
                                                          11, 10, 13, 12, 15, 14, 17, 16, 19, 18};
constexpr std::uint32_t kProgramMs_361 = 80, kEraseMs_361 = 100, kVerifyDelay_361 = 25;

IspPins Pins_361;

void ClkBit_361(int bit) {
    HwFunc.SetPin(Pins_361.sdi, bit);
    PinPulse(Pins_361.sclk, kPulseHighLow);
    HwFunc.SetPin(Pins_361.sdi, kLow);
}

void ModeStrobe_361() {
    HwFunc.SetPin(Pins_361.mode, kHigh);
    ClkBit_361(1);
    HwFunc.SetPin(Pins_361.mode, kLow);
}

// keep 1 leaves SDI high after the strobe, ready to shift data out.
void Cmd_361(int code, int keep) {
    for (int i = 0; i < 5; ++i) ClkBit_361((code >> i) & 1);
    if (keep == 0) {
        ModeStrobe_361();
        return;
    }
    HwFunc.SetPin(Pins_361.mode, kHigh);
    HwFunc.SetPin(Pins_361.sdi, kHigh);
    PinPulse(Pins_361.sclk, kPulseHighLow);
    HwFunc.SetPin(Pins_361.mode, kLow);
}

void ShiftRow_361(int row) {
    for (int i = 0; i < kAddrBits_361; ++i) ClkBit_361((row >> i) & 1);
}

void FlushFullQueue() {
    if (!LptDirect && UsbQueueLen >= kQueueFlushBytes) UsbFlush();
}

void PowerDown_361() {
    HwFunc.SetPin(Pins_361.mode, kHigh);
    ClkBit_361(0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    UsbFlush();
}

// The pins by package kind: 1, or -1 with nothing powered.
int PinsFor_361() {
    const auto pins = PinMapFor<IspPins>(kPins_361, PinInfo(CurDev.PinStyle).PkgKind);
    if (!pins) {
        LogPrintf("-Worng Selecting!");
        return kFailure;
    }
    Pins_361 = *pins;
    return kSuccess;
}

int PowerUp_361() {
    OpState.ChkAfterSec = 0;
    OpState.VCCP = kVcc;
    HwFunc.SetPull(0, kVcc);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pins_361.mode, kLow);
    HwFunc.SetPin(Pins_361.sdi, kLow);
    HwFunc.SetPin(Pins_361.sclk, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(50);

    // The identifier: MODE high for one clock with SDI low, then eight bits out.
    HwFunc.SetPin(Pins_361.mode, kHigh);
    ClkBit_361(0);
    HwFunc.SetPin(Pins_361.mode, kLow);
    PinSampler samples;
    for (int i = 0; i < 8; ++i) {
        samples.Sample(Pins_361.sdo);
        if (i < 7) ClkBit_361(0);
    }
    if (samples.Collect() != 1) {
        PowerDown_361();
        return kFailure;
    }
    const int id = static_cast<int>(samples.NextBits(8));
    OpState.read_d = static_cast<std::uint32_t>(id);
    DbgPrintf("Init() ID:%02x", id);
    ModeStrobe_361();
    if (id == kId_361) return kSuccess;
    PowerDown_361();
    LogMsgNo(kMsgIncorrectId);
    return kFailure;
}

// Powers the part for one operation: the power-down and the idle socket on
// every exit once the power-up has begun.
struct Session_361 {
    Session_361() = default;
    ~Session_361() {
        if (up) PowerDown_361();
        PowerDownSocket();
    }
    bool up = false;
};

int Bits_361(int row) { return row == kArchRow_361 ? kArchBits_361 : kRowBits_361; }
std::uint32_t Fuse_361(int row, int bit) {
    if (row < kArrayRows_361) return static_cast<std::uint32_t>(row + kArrayRows_361 * bit);
    if (row == kUesRow_361) return kUesBase_361 + static_cast<std::uint32_t>(bit);
    return kArchBase_361 + static_cast<std::uint32_t>(ArchFuses_361[static_cast<std::size_t>(bit)]);
}

// The row's fuses through the per-fuse step; the user signature row shifts
// 132 bits, of which only those inside the map are compared.
int Step_361(int row, int bit, std::uint32_t value, int type) {
    const std::uint32_t fuse = Fuse_361(row, bit);
    if (fuse >= kFuses_361) return kSuccess;
    return PldFuseBit(fuse, 0, value, type);
}

int Read_361(int type) {
    if (PinsFor_361() != kSuccess) return kFailure;
    Session_361 session;
    if (PowerUp_361() != kSuccess) return kFailure;
    session.up = true;
    PinSampler samples;
    int r = kSuccess;
    for (int row = 0; row <= kArchRow_361; ++row) {
        if (row == 0) {
            Cmd_361(kCmdShiftData, 0);
            for (int i = 0; i < kRowBits_361; ++i) ClkBit_361(1);
            ShiftRow_361(0);
            ModeStrobe_361();
        } else if (row == kArchRow_361) {
            Cmd_361(kCmdShiftArch_361, 0);
            for (int i = 0; i < kArchBits_361; ++i) ClkBit_361(1);
            ModeStrobe_361();
        }
        // The addressed row (or the architecture) into the register.
        Cmd_361(kCmdVerify, 0);
        ClkBit_361(0);
        HwFunc.Delay(kVerifyDelay_361);
        ModeStrobe_361();
        Cmd_361(row == kArchRow_361 ? kCmdShiftArch_361 : kCmdShiftData, 1);
        const int bits = Bits_361(row);
        for (int j = 0; j < bits; ++j) {
            samples.Sample(Pins_361.sdo);
            if (j + 1 < bits) ClkBit_361(0);
            if (!LptDirect) continue;
            OpState.read_d = static_cast<std::uint32_t>(samples.Next());
            r = Step_361(row, j, OpState.read_d, type);
            if (r != kSuccess) return r;
        }
        if (row <= kUesRow_361) {
            ShiftRow_361(0);
            ShiftRow_361(row + 1);
        }
        ModeStrobe_361();
    }
    if (LptDirect) return r;
    if (samples.Collect() != 1) return kFailure;
    for (int row = 0; row <= kArchRow_361; ++row)
        for (int j = 0; j < Bits_361(row); ++j) {
            OpState.read_d = static_cast<std::uint32_t>(samples.Next());
            r = Step_361(row, j, OpState.read_d, type);
            if (r != kSuccess) return r;
        }
    return r;
}

// The program command on the register shifted last, for the time the part
// needs.
void ProgramPulse_361() {
    FlushFullQueue();
    Cmd_361(kCmdProgram, 0);
    ClkBit_361(0);
    HwFunc.DelayMs(kProgramMs_361);
    ModeStrobe_361();
}

int Program_361() {
    if (PinsFor_361() != kSuccess) return kFailure;
    Session_361 session;
    if (PowerUp_361() != kSuccess) return kFailure;
    session.up = true;
    for (int row = 0; row <= kArchRow_361; ++row) {
        Cmd_361(row == kArchRow_361 ? kCmdShiftArch_361 : kCmdShiftData, 0);
        for (int j = 0; j < Bits_361(row); ++j) {
            const std::uint32_t fuse = Fuse_361(row, j);
            if (const int r = UpdateProgress(fuse); r != kSuccess) return r;
            OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(fuse));
            ClkBit_361(static_cast<int>(OpState.pgm_d));
        }
        if (row != kArchRow_361) ShiftRow_361(row);
        ModeStrobe_361();
        ProgramPulse_361();
        UsbFlush();
    }
    return kSuccess;
}

int Security_361() {
    if (PinsFor_361() != kSuccess) return kFailure;
    Session_361 session;
    if (PowerUp_361() != kSuccess) return kFailure;
    session.up = true;
    Cmd_361(kCmdShiftData, 0);
    ShiftRow_361(kSecurityRow_361);
    ModeStrobe_361();
    ProgramPulse_361();
    return kSuccess;
}

int Erase_361() {
    if (PinsFor_361() != kSuccess) return kFailure;
    Session_361 session;
    if (PowerUp_361() != kSuccess) return kFailure;
    session.up = true;
    FlushFullQueue();
    Cmd_361(kCmdBulkErase, 0);
    ClkBit_361(0);
    HwFunc.DelayMs(kEraseMs_361);
    ModeStrobe_361();
    return kSuccess;
}

// Record 372 -------------------------------------------------------------

struct GdsPins {
    IspPins pins;
    int id;
};
constexpr KeyedPinMap<GdsPins> kPins_372[] = {
    {20, {{31, 28, 21, 18}, 0x70}},
    {24, {{33, 28, 21, 16}, 0x71}},
    {28, {{25, 28, 21, 14}, 0x72}},
};
constexpr std::uint32_t kPgmMs_372 = 50, kEraseMs_372 = 200, kVerifyDelay_372 = 50;

struct RowGroup_372 {
    int rows, bits;
    std::uint32_t base;
};
// A: 4-bit addresses 0-10; B: addresses 11 and 12; C: selectors 1-3 after the data.
constexpr RowGroup_372 kGroups_372[] = {{11, 11, 0}, {2, 16, 121}, {3, 22, 153}};
constexpr int kGroupA = 0, kGroupB = 1, kGroupC = 2;

GdsPins Pins_372;

void Clk_372() {
    HwFunc.Delay(5);
    HwFunc.SetPin(Pins_372.pins.sclk, kHigh);
    HwFunc.Delay(5);
    HwFunc.SetPin(Pins_372.pins.sclk, kLow);
    HwFunc.Delay(5);
}

void ModeBit_372(int mode, int bit) {
    HwFunc.SetPin(Pins_372.pins.mode, mode);
    HwFunc.SetPin(Pins_372.pins.sdi, bit);
    Clk_372();
    HwFunc.SetPin(Pins_372.pins.sdi, kLow);
    HwFunc.SetPin(Pins_372.pins.mode, kLow);
}

void Strobe_372() { ModeBit_372(1, 1); }

void Cmd_372(int code) {
    for (int i = 0; i < 5; ++i) {
        HwFunc.SetPin(Pins_372.pins.sdi, (code >> i) & 1);
        Clk_372();
    }
}

void Clocks_372(int n) {
    for (int i = 0; i < n; ++i) Clk_372();
}

void Bit_372(int bit) {
    HwFunc.SetPin(Pins_372.pins.sdi, bit);
    Clk_372();
}

void ShiftAddr_372(int a) {
    HwFunc.SetPin(Pins_372.pins.sdi, kHigh);
    Clocks_372(2);
    for (int i = 0; i < 4; ++i) Bit_372((a >> i) & 1);
    HwFunc.SetPin(Pins_372.pins.sdi, kLow);
    Clocks_372(2);
}

void VfyLoad_372() {
    Cmd_372(kCmdVerify);
    Strobe_372();
    ModeBit_372(0, 0);
    HwFunc.Delay(kVerifyDelay_372);
    Strobe_372();
    Cmd_372(kCmdShiftData);
    Strobe_372();
}

void PgmPulse_372(std::uint32_t ms) {
    UsbFlush();
    Cmd_372(kCmdProgram);
    Strobe_372();
    ModeBit_372(0, 0);
    HwFunc.DelayMs(ms);
    Strobe_372();
}

void PowerDown_372() {
    HwFunc.SetPin(Pins_372.pins.mode, kHigh);
    HwFunc.SetPin(Pins_372.pins.sdi, kLow);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(50);
    UsbFlush();
}

// The pins and identifier by pin count: 1, or -1 before any supply.
int PinsFor_372() {
    const auto pins = PinMapFor<GdsPins>(kPins_372, PackagePinCount());
    if (!pins) {
        LogPrintf("Worng define!!!");
        return kFailure;
    }
    Pins_372 = *pins;
    return kSuccess;
}

// 1, or -1 after "Incorrect device ID." (the caller powers down).
int PowerUp_372() {
    OpState.VCCP = OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pins_372.pins.sclk, kLow);
    HwFunc.SetPin(Pins_372.pins.sdi, kLow);
    HwFunc.SetPin(Pins_372.pins.mode, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    ModeBit_372(1, 0);
    PinSampler samples;
    for (int i = 0; i < 8; ++i) {
        samples.Sample(Pins_372.pins.sdo);
        Clk_372();
    }
    if (samples.Collect() != 1) return kFailure;
    const int id = static_cast<int>(samples.NextBits(8));
    DbgPrintf("Init() ID:%02x", id);
    if (id != Pins_372.id) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    Strobe_372();
    return kSuccess;
}

// Every operation ends with the power-down, also after a refused identifier.
struct Session_372 {
    ~Session_372() {
        PowerDown_372();
        PowerDownSocket();
    }
};

std::uint32_t Fuse_372(int group, int row, int bit) {
    const RowGroup_372& g = kGroups_372[group];
    return g.base + static_cast<std::uint32_t>(row * g.bits + bit);
}

// The two selector bits of group C, least significant first.
void Selector_372(int s) {
    Bit_372(s & 1);
    Bit_372((s >> 1) & 1);
}

int Program_372() {
    if (PinsFor_372() != kSuccess) return kFailure;
    Session_372 session;
    if (PowerUp_372() != kSuccess) return kFailure;
    for (int group = kGroupA; group <= kGroupC; ++group)
        for (int row = 0; row < kGroups_372[group].rows; ++row) {
            Cmd_372(kCmdShiftData);
            Strobe_372();
            if (group == kGroupA) {
                HwFunc.SetPin(Pins_372.pins.sdi, kHigh);
                Clocks_372(5);
            }
            for (int k = 0; k < kGroups_372[group].bits; ++k) {
                const std::uint32_t fuse = Fuse_372(group, row, k);
                if (const int r = UpdateProgress(fuse); r != kSuccess) return r;
                OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(fuse));
                Bit_372(static_cast<int>(OpState.pgm_d));
            }
            if (group == kGroupC) {
                Selector_372(row + 1);
                HwFunc.SetPin(Pins_372.pins.sdi, kLow);
            } else {
                ShiftAddr_372(group == kGroupA ? row : 11 + row);
            }
            Strobe_372();
            PgmPulse_372(kPgmMs_372);
        }
    return kSuccess;
}

// One walk of the read: the device is driven in the first pass only; every
// pass hands the values to the step (the direct models at once).
int Read_372(int type) {
    if (PinsFor_372() != kSuccess) return kFailure;
    Session_372 session;
    if (PowerUp_372() != kSuccess) return kFailure;
    PinSampler samples;
    int r = kSuccess;
    auto readBit = [&](int group, int row, int k) {
        samples.Sample(Pins_372.pins.sdo);
        Clk_372();
        if (!LptDirect) return kSuccess;
        OpState.read_d = static_cast<std::uint32_t>(samples.Next());
        return PldFuseBit(Fuse_372(group, row, k), 0, OpState.read_d, type);
    };
    Cmd_372(kCmdShiftData);
    Strobe_372();
    Clocks_372(16);
    ShiftAddr_372(0);
    Strobe_372();
    for (int row = 0; row < kGroups_372[kGroupA].rows; ++row) {
        VfyLoad_372();
        Clocks_372(5);
        for (int k = 0; k < kGroups_372[kGroupA].bits; ++k)
            if ((r = readBit(kGroupA, row, k)) != kSuccess) return r;
        ShiftAddr_372(row + 1);
        Strobe_372();
    }
    for (int row = 0; row < kGroups_372[kGroupB].rows; ++row) {
        VfyLoad_372();
        for (int k = 0; k < kGroups_372[kGroupB].bits; ++k)
            if ((r = readBit(kGroupB, row, k)) != kSuccess) return r;
        ShiftAddr_372(12 + row);
        Strobe_372();
    }
    Cmd_372(kCmdShiftData);
    Strobe_372();
    Clocks_372(22);
    Selector_372(1);
    HwFunc.SetPin(Pins_372.pins.sdi, kLow);
    Strobe_372();
    for (int row = 0; row < kGroups_372[kGroupC].rows; ++row) {
        VfyLoad_372();
        for (int k = 0; k < kGroups_372[kGroupC].bits; ++k)
            if ((r = readBit(kGroupC, row, k)) != kSuccess) return r;
        Selector_372(row + 2);
        HwFunc.SetPin(Pins_372.pins.sdi, kLow);
        Strobe_372();
    }
    if (LptDirect) return r;
    if (samples.Collect() != 1) return kFailure;
    for (int group = kGroupA; group <= kGroupC; ++group)
        for (int row = 0; row < kGroups_372[group].rows; ++row)
            for (int k = 0; k < kGroups_372[group].bits; ++k) {
                OpState.read_d = static_cast<std::uint32_t>(samples.Next());
                r = PldFuseBit(Fuse_372(group, row, k), 0, OpState.read_d, type);
                if (r != kSuccess) return r;
            }
    return r;
}

int Erase_372() {
    if (PinsFor_372() != kSuccess) return kFailure;
    Session_372 session;
    const int r = PowerUp_372();
    if (r != kSuccess) return r;
    UsbFlush();
    Cmd_372(kCmdBulkErase);
    Strobe_372();
    ModeBit_372(0, 0);
    HwFunc.DelayMs(kEraseMs_372);
    Strobe_372();
    return r;
}

}  // namespace

int RowBits_361(int row) { return row < 0 || row > kArchRow_361 ? 0 : Bits_361(row); }
int RowFuse_361(int row, int bit) {
    if (bit < 0 || bit >= RowBits_361(row)) return -1;
    return static_cast<int>(Fuse_361(row, bit));
}
int RowFuse_372(int group, int row, int bit) {
    if (group < kGroupA || group > kGroupC) return -1;
    const RowGroup_372& g = kGroups_372[group];
    if (row < 0 || row >= g.rows || bit < 0 || bit >= g.bits) return -1;
    return static_cast<int>(Fuse_372(group, row, bit));
}

int Rd_361(int type) { return Read_361(type); }
int Pgm_361() { return Program_361(); }
int Era_361() { return Erase_361(); }
int Sec_361() { return Security_361(); }
int Rd_372(int type) { return Read_372(type); }
int Pgm_372() { return Program_372(); }
int Era_372() { return Erase_372(); }

void RegisterIspFourWire() {
    AlgoRecord r361;
    r361.Group = 99;
    r361.Read = Rd_361;
    r361.Program = Pgm_361;
    r361.Erase = Era_361;
    r361.Security = Sec_361;
    AddAlgoRecord(AlgoTableId::Main, kAlgoIsp22V10, r361);
    AlgoRecord r372;
    r372.Group = 5;
    r372.Read = Rd_372;
    r372.Program = Pgm_372;
    r372.Erase = Era_372;
    AddAlgoRecord(AlgoTableId::Main, kAlgoIspGds, r372);
}

}  // namespace fennick
