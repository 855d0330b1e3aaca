#include "algo/cpld/byte_lane_epld.h"

#include <array>
#include <vector>

#include "algo/cpld/fuse_step.h"
#include "algo/cpld/lane_epld_map.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

// Register form: the logic configuration's registers.
constexpr int kRegControl = 0, kRegJtag = 1, kRegStrobe = 4, kRegLanes = 9, kRegTdo = 10;
constexpr int kTckBit = 0x01, kTdiBit = 0x02, kTmsBit = 0x04;
constexpr int kControlOff = 0, kControlOn = 2, kControlReadRow = 3;
constexpr int kStrobeActive = 5, kStrobeIdle = 1, kStrobeReadRow = 3, kStrobeBeforePower = 3, kStrobeAfterPower = 2;
// Pin form: socket pins.
constexpr int kTck = 11, kStrobe = 12, kTdo = 14, kTdi = 15, kTms = 16;
constexpr int kGroupLanes = 0, kGroupSpare = 1;
// Both forms: the programming supply on pin 13.
constexpr int kVppPin = 13, kVppLevel = 92, kVppRest = 50;  // 0.1 V
constexpr int kVcc = 50;

constexpr int kIrBits = 5;
constexpr std::uint32_t kIrAddress = 3, kIrErase = 5, kIrProgram = 6, kIrSecurity = 8, kIrIdcode = 12,
                        kIrWriteLanes = 13, kIrReadLanes = 14, kIrMode = 15;
constexpr int kIdBits = 7;
constexpr int kModeWord[] = {0, 0, 0, 1, 0};
constexpr int kAddrBits = 80;
constexpr int kLanesReleased = 255;
constexpr std::uint32_t kProgramMs = 50, kEraseMs = 100;
constexpr int kProgram = 1;
constexpr int kPowerProgram = 1;

struct OpContext {
    bool pins = false;  // the pin form (USB models)
    FirstFailingFuse fails;
    bool down = false;  // powered down already (a refused identifier)
};
OpContext cur;

// One clock: TMS and TDI set with TCK low, TCK high, TCK low.
void Clk(int tms, int tdi) {
    if (cur.pins) {
        HwFunc.SetPin(kTms, tms);
        HwFunc.SetPin(kTdi, tdi);
        PinPulse(kTck, kPulseHighLow);
        return;
    }
    const int b = (tms ? kTmsBit : 0) | (tdi ? kTdiBit : 0);
    HwFunc.WrReg(kRegJtag, b);
    HwFunc.WrReg(kRegJtag, b | kTckBit);
    HwFunc.WrReg(kRegJtag, b);
}

// TDO: at once in the register form; queued in the pin form (0 until the
// queue has run).
int Tdo() { return cur.pins ? HwFunc.RdPin(kTdo) & 1 : HwFunc.RdReg(kRegTdo) & 1; }

void Lanes(int value) {
    if (cur.pins)
        HwFunc.SetGroup(kGroupLanes, 0, kLanes218 - 1, static_cast<std::uint64_t>(value));
    else
        HwFunc.WrReg(kRegLanes, value);
}

void ToShiftDr() {
    Clk(1, 0);
    Clk(0, 0);
    Clk(0, 0);
}
void CloseToIdle() {
    Clk(1, 0);
    Clk(0, 0);
}

// The instruction from Run-Test/Idle, TDO sampled and dropped before each
// bit (the pin form runs the queue after it and drains the samples).
void ShiftIr(std::uint32_t code) {
    for (int tms : {1, 1, 0, 0}) Clk(tms, 0);
    for (int i = 0; i < kIrBits; ++i) {
        Tdo();
        Clk(i == kIrBits - 1 ? 1 : 0, static_cast<int>((code >> i) & 1));
    }
    CloseToIdle();
}
void JtagIrReg_218(std::uint32_t code) { ShiftIr(code); }
void JtagIr_218D(std::uint32_t code) {
    ShiftIr(code);
    if (UsbExecute() == 1)
        for (int i = 0; i < kIrBits; ++i) HwFunc.GetPin(kTdo);
}
void JtagIr(std::uint32_t code) {
    if (cur.pins)
        JtagIr_218D(code);
    else
        JtagIrReg_218(code);
}

void PgmStrobe_218(std::uint32_t ms) {
    HwFunc.WrReg(kRegStrobe, kStrobeActive);
    HwFunc.DelayMs(ms);
    HwFunc.WrReg(kRegStrobe, kStrobeIdle);
}
void PgmStrobe_218D(std::uint32_t ms) {
    HwFunc.SetPin(kStrobe, 1);
    HwFunc.DelayMs(ms);
    HwFunc.SetPin(kStrobe, 0);
}
void PgmStrobe(std::uint32_t ms) {
    if (cur.pins)
        PgmStrobe_218D(ms);
    else
        PgmStrobe_218(ms);
}

// The address register: 80 bits of one value, or the one-hot address of
// row 0 (79 zeros and a final 1).
void ShiftAddr(int value, bool oneHot) {
    JtagIr(kIrAddress);
    ToShiftDr();
    for (int i = 0; i < kAddrBits; ++i) {
        const bool last = i == kAddrBits - 1;
        Clk(last ? 1 : 0, last && oneHot ? 1 : value);
    }
    CloseToIdle();
}

// The one-hot address moves on to the next row.
void NextRow() {
    JtagIr(kIrAddress);
    ToShiftDr();
    Clk(1, 0);
    CloseToIdle();
}

// A row of lanes into the data register, one value a cycle; lanes released
// after it.
template <typename Value>
int ShiftLanes(Value value) {
    JtagIr(kIrWriteLanes);
    ToShiftDr();
    for (int c = 0; c < kColumns218; ++c) {
        int v = 0;
        const int r = value(c, v);
        if (r != kSuccess) return r;
        Lanes(v);
        Clk(c == kColumns218 - 1 ? 1 : 0, 0);
    }
    Lanes(kLanesReleased);
    CloseToIdle();
    return kSuccess;
}
int ZeroLanes() {
    return ShiftLanes([](int, int& v) {
        v = 0;
        return kSuccess;
    });
}

void PowerDown() {
    if (cur.down) return;
    cur.down = true;
    for (int i = 0; i < 5; ++i) Clk(1, 0);
    if (cur.pins) {
        HwFunc.FloatGroup(kGroupLanes, 0, kLanes218 - 1);
        HwFunc.SetPin(kVppPin, 0);
    } else {
        HwFunc.WrReg(kRegStrobe, kStrobeBeforePower);
        HwFunc.WrReg(kRegControl, kControlOff);
    }
    SupplyPinSwitch(1, kVppPin, 0, kVppRest);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    if (!cur.pins) HwFunc.WrReg(kRegStrobe, kStrobeAfterPower);
    UsbFlush();
}
void PowerDown_218() { PowerDown(); }
void PowerDown_218D() { PowerDown(); }

void Supplies(int mode) {
    auto& s = OpState;
    s.ChkAfterSec = 0;
    s.blankchar = 1;
    if (mode == kPowerProgram) {
        pg.Vccp = kVcc * 10;
        s.VCCP = kVcc;
    } else {
        s.VCCP = s.VCCV;
    }
    HwFunc.SetPull(0, s.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
}

// Test-Logic-Reset, Run-Test/Idle, the mode word, then the seven
// identification bits; the identifier they form.
std::uint32_t EnterAndIdentify() {
    for (int i = 0; i < 5; ++i) Clk(1, 0);
    Clk(0, 0);
    JtagIr(kIrMode);
    ToShiftDr();
    for (int i = 0; i < 5; ++i) Clk(i == 4 ? 1 : 0, kModeWord[i]);
    CloseToIdle();
    JtagIr(kIrIdcode);
    ToShiftDr();
    std::uint32_t id = 0;
    for (int i = 0; i < kIdBits; ++i) {
        id |= static_cast<std::uint32_t>(Tdo()) << i;
        Clk(i == kIdBits - 1 ? 1 : 0, 0);
    }
    CloseToIdle();
    if (cur.pins) {
        id = 0;
        if (UsbExecute() == 1)
            for (int i = 0; i < kIdBits; ++i) id |= static_cast<std::uint32_t>(HwFunc.GetPin(kTdo) & 1) << i;
        DbgPrintf("ID:0x%02X", static_cast<unsigned>(id));
    }
    return id;
}

int Identified(std::uint32_t id) {
    if (id == kIdByteLane218) return kSuccess;
    PowerDown();
    PowerDownSocket();
    LogPrintf(" Incorrect device ID");
    return kFailure;
}

int PowerUp_218(int mode) {
    Supplies(mode);
    HwFunc.WrReg(kRegStrobe, kStrobeBeforePower);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    SupplyPinSwitch(1, kVppPin, 1, kVppLevel);
    HwFunc.WrReg(kRegControl, kControlOn);
    HwFunc.Delay(10);
    HwFunc.WrReg(kRegStrobe, kStrobeIdle);
    return Identified(EnterAndIdentify());
}

int PowerUp_218D(int mode) {
    SetPinGroup(kGroupLanes, {26, 27, 28, 29, 30, 31, 32, 33});
    SetPinGroup(kGroupSpare, {17, 18, 19, 20, 21, 22, 25});
    Supplies(mode);
    ReleasePins(1, 48);
    for (int pin : {kTms, kTdi, kTck, kStrobe, kVppPin}) HwFunc.SetPin(pin, 0);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    SupplyPinSwitch(1, kVppPin, 1, kVppLevel);
    HwFunc.SetPin(kVppPin, 2);  // the logic driver off the supplied pin
    HwFunc.Delay(10);
    return Identified(EnterAndIdentify());
}

// One power cycle; the scope powers the socket down on every exit.
template <typename Body>
int Operation(bool pins, Body body) {
    cur = {};
    cur.pins = pins;
    PowerScope power([] {
        if (cur.pins)
            PowerDown_218D();
        else
            PowerDown_218();
        PowerDownSocket();
    });
    if ((pins ? PowerUp_218D(kPowerProgram) : PowerUp_218(kPowerProgram)) != kSuccess) return kFailure;
    return body();
}

// The lanes of one row read back, cycle c carrying column 98 - c.
int ReadRowLanes(int row, int type) {
    JtagIr(kIrReadLanes);
    ToShiftDr();
    int result = kSuccess;
    if (!cur.pins) {
        HwFunc.WrReg(kRegStrobe, kStrobeReadRow);
        HwFunc.WrReg(kRegControl, kControlReadRow);
        for (int c = 0; c < kColumns218; ++c) {
            OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdReg(kRegLanes) & 0xFF);
            if (result == kSuccess) result = FuseLanes_218(c, row, type);
            Clk(0, 0);
        }
        HwFunc.WrReg(kRegControl, kControlOn);
        HwFunc.WrReg(kRegStrobe, kStrobeIdle);
        Clk(1, 0);
        CloseToIdle();
        return result;
    }
    HwFunc.FloatGroup(kGroupLanes, 0, kLanes218 - 1);
    HwFunc.SetPin(kStrobe, 1);
    for (int c = 0; c < kColumns218; ++c) {
        HwFunc.RdGroup(kGroupLanes, 0, kLanes218 - 1);
        Clk(0, 0);
    }
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.SetGroup(kGroupLanes, 0, kLanes218 - 1, kLanesReleased);
    Clk(1, 0);
    CloseToIdle();
    if (UsbExecute() != 1) return kFailure;
    for (int c = 0; c < kColumns218; ++c) {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupLanes, 0, kLanes218 - 1));
        if (result == kSuccess) result = FuseLanes_218D(c, row, type);
    }
    return result;
}

int RowLoop_218(bool pins, int type) {
    return Operation(pins, [type] {
        if (type == kProgram) {
            ShiftAddr(0, false);  // a zero row at no address
            ZeroLanes();
            JtagIr(kIrProgram);
            PgmStrobe(kProgramMs);
            ShiftAddr(0, true);
        } else {
            ShiftAddr(0, true);
            ZeroLanes();  // clears the data register
        }
        for (int row = 0; row < kRows218; ++row) {
            if (type == kProgram) {
                // A break stops before the row's strobe.
                const int r = ShiftLanes([row](int c, int& v) {
                    const int got = FuseLanes_218(c, row, kProgram);
                    v = static_cast<int>(OpState.pgm_d);
                    return got;
                });
                if (r != kSuccess) return r;
                JtagIr(kIrProgram);
                PgmStrobe(kProgramMs);
            } else {
                const int r = ReadRowLanes(row, type);
                if (r != kSuccess) return r;
            }
            NextRow();
            if (OpState.ErrFlag) {
                cur.fails.Settle();
                return kFailure;
            }
        }
        return kSuccess;
    });
}

int Security(bool pins) {
    return Operation(pins, [] {
        JtagIr(kIrSecurity);
        PgmStrobe(kProgramMs);
        return kSuccess;
    });
}

int Erase(bool pins) {
    return Operation(pins, [] {
        ShiftAddr(1, false);  // every row
        JtagIr(kIrErase);
        PgmStrobe(kEraseMs);
        return kSuccess;
    });
}

}  // namespace

int FuseLanes_218(int cycle, int row, int type) {
    const bool program = type == kProgram;
    const int column = program ? cycle : kColumns218 - 1 - cycle;
    std::uint32_t lanes = 0;
    for (int k = 0; k < kLanes218; ++k) {
        const std::int64_t fuse = LaneFuse(k, row, column, program, CfgBitOfs_218);
        if (program) {
            int bit = 1;
            if (fuse != kNoFuse218 && CpldFuseWrite(static_cast<std::uint32_t>(fuse), bit) != kSuccess)
                return kUserBreak;
            lanes |= static_cast<std::uint32_t>(bit) << k;
            continue;
        }
        if (fuse == kNoFuse218) continue;
        const int r =
            cur.fails.Check(static_cast<std::uint32_t>(fuse), static_cast<int>((OpState.read_d >> k) & 1), type);
        if (r != kSuccess) return r;
    }
    if (program) OpState.pgm_d = lanes;
    return kSuccess;
}

int FuseLanes_218D(int cycle, int row, int type) { return FuseLanes_218(cycle, row, type); }

int Rd_218(int type) { return RowLoop_218(false, type); }
int Pgm_218() { return RowLoop_218(false, kProgram); }
int Era_218() { return Erase(false); }
int Sec_218() { return Security(false); }
int Rd_218D(int type) { return RowLoop_218(true, type); }
int Pgm_218D() { return RowLoop_218(true, kProgram); }
int Era_218D() { return Erase(true); }
int Sec_218D() { return Security(true); }

void RegisterByteLaneEpld() {
    AlgoRecord r;
    r.Group = 99;
    r.Kind = 0;
    r.Read = [](int type) { return Rd_218(type); };
    r.Program = [] { return Pgm_218(); };
    r.Erase = [] { return Era_218(); };
    r.Security = [] { return Sec_218(); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoByteLaneEpld, r);
    AlgoRecord u;
    u.Group = 99;
    u.Kind = 0;
    u.Read = [](int type) { return Rd_218D(type); };
    u.Program = [] { return Pgm_218D(); };
    u.Erase = [] { return Era_218D(); };
    u.Security = [] { return Sec_218D(); };
    AddAlgoRecord(AlgoTableId::Usb, kAlgoByteLaneEpld, u);
}

}  // namespace fennick
