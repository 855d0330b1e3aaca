#include "algo/cpld/onehot_epld_jtag.h"

#include <algorithm>
#include <vector>

#include "algo/cpld/fuse_step.h"
#include "algo/cpld/onehot_tap.h"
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

// Socket pins.
constexpr int kTck = 11, kStrobe = 12, kVppPin = 13, kTdo = 14, kTdi = 15, kTms = 16;
constexpr int kVppLevel = 92, kVppRest = 50;  // 0.1 V
constexpr int kVcc5 = 50, kVcc33 = 33;
constexpr std::uint32_t kIrIdcode = 1, kIrAddress = 3, kIrData = 4, kIrErase = 5, kIrProgram = 6, kIrRead = 7,
                        kIrSecurity = 8, kIrMode = 15, kIrUserCode = 16;
constexpr int kModeArray = 0, kModeExtra = 1;
constexpr int kIdBits = 32;
constexpr int kAddrLast = 79, kDataLast = kDataBits266 - 1;
constexpr std::uint32_t kProgramMs = 50, kEraseMs = 100;
constexpr int kBlank = 0, kProgram = 1;
constexpr int kPowerProgram = 1, kPowerRead = 2;

struct OpContext {
    std::vector<std::uint8_t> addr, data;  // one byte per register bit
    std::uint32_t idCode = 0, userCode = 0;
    FirstFailingFuse fails;
    bool down = false;
};
OpContext cur;

constexpr OneHotTap kTap({.tck = kTck, .tms = kTms, .tdi = kTdi, .clockPulse = kPulseHighLow});

void JtagClk_266(int tms, int tdi) { kTap.Clock(tms, tdi); }
void JtagReset_266() { kTap.Reset(); }
void JtagIr_266(std::uint32_t code) { kTap.Ir(code); }
void JtagMode_266(int m) { kTap.Mode(kIrMode, m); }
void ToShiftDr() { kTap.ToShiftDr(); }
void CloseToIdle() { kTap.CloseToIdle(); }
void ShiftImage(std::uint32_t instruction, const std::vector<std::uint8_t>& image) {
    kTap.ShiftImage(instruction, image);
}
void ShiftAddr_266() { ShiftImage(kIrAddress, cur.addr); }
void ShiftData_266() { ShiftImage(kIrData, cur.data); }

// v = 1 places the single 1 of the one-hot address (row 0).
void LoadAddr_266(std::uint8_t v) {
    std::fill(cur.addr.begin(), cur.addr.end(), 0);
    cur.addr.back() = v;
    ShiftAddr_266();
}
void LoadData_266(std::uint8_t v) {
    std::fill(cur.data.begin(), cur.data.end(), 0);
    cur.data.back() = v;
    ShiftData_266();
}

void NextRow_266() { kTap.NextRow(kIrAddress); }

void PgmStrobe_266(std::uint32_t ms) {
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.DelayMs(ms);
    HwFunc.SetPin(kStrobe, 1);
}

// The identification code (which 0) or the user code (which 1).
void RdId_266(int which) {
    JtagIr_266(which == 0 ? kIrIdcode : kIrUserCode);
    ToShiftDr();
    std::uint32_t v = 0;
    for (int k = 0; k < kIdBits; ++k) {
        v |= static_cast<std::uint32_t>(HwFunc.RdPin(kTdo) & 1) << k;
        JtagClk_266(k == kIdBits - 1 ? 1 : 0, 0);
    }
    CloseToIdle();
    (which == 0 ? cur.idCode : cur.userCode) = v;
}

int RdRow_266(int row, int type) {
    JtagIr_266(kIrRead);
    ToShiftDr();
    HwFunc.SetPin(kStrobe, 0);
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(kDataBits266));
    for (int k = 0; k <= kDataLast; ++k) {
        samples[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(HwFunc.RdPin(kTdo) & 1);
        const int last = k == kDataLast ? 1 : 0;
        JtagClk_266(last, last);
    }
    HwFunc.SetPin(kStrobe, 1);
    CloseToIdle();
    for (int a = 0; a <= kDataLast; ++a) {
        OpState.read_d = samples[static_cast<std::size_t>(kDataLast - a)];
        const int r = FuseMap_266(a, row, type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

void PgmZero_266() {
    std::fill(cur.addr.begin(), cur.addr.end(), 0);
    ShiftAddr_266();
    std::fill(cur.data.begin(), cur.data.end(), 0);
    ShiftData_266();
    JtagIr_266(kIrProgram);
    PgmStrobe_266(kProgramMs);
}

void PowerDown_266() {
    if (cur.down) return;
    cur.down = true;
    JtagReset_266();
    SupplyPinSwitch(1, kVppPin, 0, kVppRest);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
    cur.addr.clear();
    cur.data.clear();
}

bool Accepted(std::uint32_t id) {
    id &= 0x0FFFFFFF;  // the version nibble
    if ((id & 0xFFF) != kMfg266) return false;
    const std::uint32_t part = (id >> 12) & 0xFFFF;
    return std::find(std::begin(kParts266), std::end(kParts266), part) != std::end(kParts266);
}

int PowerUp_266(int mode) {
    cur.idCode = cur.userCode = 0;
    cur.addr.assign(kAddrLast + 1, 0);
    cur.data.assign(kDataLast + 1, 0);
    auto& s = OpState;
    s.ChkAfterSec = 0;
    s.blankchar = 1;
    if (mode == kPowerProgram) {
        s.VCCP = SubAlgo == 0 ? kVcc5 : kVcc33;
        pg.Vccp = s.VCCP * 10;
    } else {
        s.VCCP = s.VCCV;
    }
    HwFunc.SetPull(0, s.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {kTck, kTdi, kTms}) HwFunc.SetPin(pin, 0);
    HwFunc.SetPin(kStrobe, 1);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.DelayMs(1);
    SupplyPinSwitch(1, kVppPin, 1, kVppLevel);
    HwFunc.Delay(10);
    JtagReset_266();
    JtagClk_266(0, 0);
    JtagMode_266(kModeArray);
    RdId_266(0);
    RdId_266(1);
    DbgPrintf("ID:%08lX", static_cast<unsigned long>(cur.idCode));
    if (Accepted(cur.idCode)) return kSuccess;
    PowerDown_266();
    PowerDownSocket();
    LogPrintf(" Incorrect device ID");
    return kFailure;
}

template <typename Body>
int Operation(int mode, Body body) {
    cur = {};
    PowerScope power([] {
        PowerDown_266();
        PowerDownSocket();
    });
    if (PowerUp_266(mode) != kSuccess) return kFailure;
    return body();
}

void SelectExtraRow(int row) {
    if (row != kExtraRow266) return;
    LoadAddr_266(0);
    JtagMode_266(kModeExtra);
}

}  // namespace

int FuseMap_266(int a, int row, int type) {
    auto& s = OpState;
    const bool program = type == kProgram;
    const std::int64_t fuse = OneHotFuse266(a, row, program);
    const bool inverted = row == kExtraRow266;
    if (program) {
        int bit = 1;
        if (fuse != kNoFuse218) {
            const int r = CpldFuseWrite(static_cast<std::uint32_t>(fuse), bit);
            if (inverted) bit = 1 - bit;
            if (r != kSuccess) return r;
        }
        s.pgm_d = static_cast<std::uint32_t>(bit);
        return kSuccess;
    }
    if (fuse == kNoFuse218) return kSuccess;
    int bit = row == kUserCodeRow266 ? static_cast<int>((cur.userCode >> a) & 1) : static_cast<int>(s.read_d & 1);
    if (inverted && type != kBlank) bit = 1 - bit;
    return cur.fails.Check(static_cast<std::uint32_t>(fuse), bit, type);
}

int Rd_266(int type) {
    return Operation(kPowerRead, [type] {
        LoadAddr_266(1);
        LoadData_266(1);
        int result = kSuccess;
        for (int row = 0; row <= kExtraRow266; ++row) {
            SelectExtraRow(row);
            const int r = RdRow_266(row, type);
            if (r != kSuccess) return r;  // a user break
            NextRow_266();
            if (OpState.ErrFlag) {
                result = kFailure;
                break;
            }
        }
        // The user code read at power-up is checked in every case.
        for (int a = 0; a < kUserBits266; ++a) {
            const int r = FuseMap_266(a, kUserCodeRow266, type);
            if (r != kSuccess) return r;
        }
        if (cur.fails.Settle()) result = kFailure;
        return result;
    });
}

int Pgm_266() {
    return Operation(kPowerProgram, [] {
        PgmZero_266();
        LoadAddr_266(1);
        for (int row = 0; row <= kExtraRow266; ++row) {
            SelectExtraRow(row);
            for (int a = 0; a <= kDataLast; ++a) {
                // A break stops before the row's strobe.
                const int r = FuseMap_266(a, row, kProgram);
                if (r != kSuccess) return r;
                cur.data[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(OpState.pgm_d & 1);
            }
            ShiftData_266();
            JtagIr_266(kIrProgram);
            PgmStrobe_266(kProgramMs);
            NextRow_266();
            if (OpState.ErrFlag) return kFailure;
        }
        return kSuccess;
    });
}

int Sec_266() {
    return Operation(kPowerProgram, [] {
        JtagIr_266(kIrSecurity);
        PgmStrobe_266(kProgramMs);
        return kSuccess;
    });
}

int Era_266() {
    return Operation(kPowerProgram, [] {
        std::fill(cur.addr.begin(), cur.addr.end(), 1);  // every row
        ShiftAddr_266();
        std::fill(cur.data.begin(), cur.data.end(), 0);
        ShiftData_266();
        JtagIr_266(kIrErase);
        PgmStrobe_266(kEraseMs);
        return kSuccess;
    });
}

int Opt_266() { return kSuccess; }

void RegisterOneHotEpld() {
    AlgoRecord r;
    r.Group = 99;
    r.Kind = 0;
    r.Read = [](int type) { return Rd_266(type); };
    r.Program = [] { return Pgm_266(); };
    r.Erase = [] { return Era_266(); };
    r.Security = [] { return Sec_266(); };
    r.Option = [] { return Opt_266(); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoOneHotEpld, r);
    // The USB table holds no record of the part (its rows leave the USB
    // models out).
    AlgoRecord none;
    none.Kind = 0xFF;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoOneHotEpld, none);
}

}  // namespace fennick
