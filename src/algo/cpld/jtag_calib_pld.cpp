#include "algo/cpld/jtag_calib_pld.h"

#include "algo/cpld/fuse_step.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/bus/jtag.h"
#include "engine/main_records.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kTms = 21, kTck = 9, kTdi = 41, kTdo = 29, kEnable = 13;
constexpr int kPackagePins = 44;
constexpr int kIrLen = 6;
// Instructions.
constexpr std::uint32_t kIrIdcode = 4, kIrMode = 12, kIrAddress = 5, kIrSense = 9, kIrData = 3, kIrEraseA = 6,
                        kIrEraseB = 8;
constexpr std::uint32_t kReadImage = 200000, kWriteImage = 400000;
constexpr int kIdBits = 32, kCounterRows = 8;
constexpr int kProgram = 1, kVerify = 3, kErase = 5;
constexpr int kMsgSecured = 193, kMsgIncorrectId = 208;
constexpr int kFirstUpperRow = 93, kLowRowsWithTwoBits = 93;

// Rows 10-13: position, then the fuse offsets of rows 10, 11, 12 and 13.
constexpr std::array<std::array<int, 5>, 48> kRows10to13 = {{
    {5, 2, 1, 5, 4},         {6, 6, 8, 3, 0},         {7, 7, 11, 9, 10},       {10, 16, 12, 14, 13},
    {11, 17, 15, 20, 23},    {12, 21, 22, 18, 19},    {15, 25, 26, 24, 28},    {16, 35, 32, 27, 29},
    {17, 31, 30, 34, 33},    {20, 40, 36, 38, 37},    {21, 41, 39, 44, 47},    {22, 45, 46, 42, 43},
    {25, 49, 50, 48, 52},    {26, 59, 56, 51, 53},    {27, 55, 54, 58, 57},    {30, 64, 60, 62, 61},
    {31, 65, 63, 68, 71},    {32, 69, 70, 66, 67},    {35, 73, 74, 72, 76},    {36, 83, 80, 75, 77},
    {37, 79, 78, 82, 81},    {40, 88, 84, 86, 85},    {41, 89, 87, 92, 95},    {42, 93, 94, 90, 91},
    {45, 97, 98, 96, 100},   {46, 107, 104, 99, 101}, {47, 103, 102, 106, 105}, {50, 112, 108, 110, 109},
    {51, 113, 111, 116, 119}, {52, 117, 118, 114, 115}, {55, 121, 122, 120, 124}, {56, 131, 128, 123, 125},
    {57, 127, 126, 130, 129}, {60, 136, 132, 134, 133}, {61, 137, 135, 140, 143}, {62, 141, 142, 138, 139},
    {65, 145, 146, 144, 148}, {66, 155, 152, 147, 149}, {67, 151, 150, 154, 153}, {70, 160, 156, 158, 157},
    {71, 161, 159, 164, 167}, {72, 165, 166, 162, 163}, {75, 169, 170, 168, 172}, {76, 179, 176, 171, 173},
    {77, 175, 174, 178, 177}, {80, 184, 185, 181, 182}, {81, 180, 183, 188, 186}, {82, 190, 189, 191, 187},
}};
constexpr std::array<int, 7> kP80 = {1, 2, 85, 86, 3, 84, 0};  // P(80 .. 86)
constexpr std::array<int, 7> kA = {4, 3, 2, 6, 5, 1, 0};       // A(3 .. 9)
constexpr std::array<int, 3> kB = {2, 1, 0};                   // B(0 .. 2)
constexpr std::array<int, 11> kSingleRow = {9, 8, 7, 6, 2, 1, 3, 2, 4, 4, 3};

struct Calibration {
    std::uint32_t progPw = 0, erasePw = 0, lmarg = 0, hmarg = 0;
};

struct OpContext {
    const JpldGeom458* geom = nullptr;
    Calibration cal;
    std::uint32_t counter = 0;
};
OpContext cur;

void Clocks(std::initializer_list<int> tms) {
    for (int t : tms) TapClock(t, 0);
}

std::uint32_t Field(int first, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(GetBufBit(kReadImage + static_cast<std::uint32_t>(first + i))) << i;
    return v;
}

void FillWrite(int n, int v) {
    for (int i = 0; i < n; ++i) SetBufBit(kWriteImage + static_cast<std::uint32_t>(i), v);
}

void AddrImageJpld_458(int row) {
    for (int i = 0; i < cur.geom->addrBits; ++i)
        SetBufBit(kWriteImage + static_cast<std::uint32_t>(i), AddrBit_458(*cur.geom, row, i) ? 1 : 0);
}

int RdRowJpld_458(int row) {
    TapIrToShiftDr(kIrAddress);
    AddrImageJpld_458(row);
    TapDrToShiftIr(kWriteImage, cur.geom->addrBits);
    TapIrToIdle(kIrSense);
    HwFunc.Delay(20);
    Clocks({1, 0, 1, 1, 1, 1, 0, 0});
    TapIrToIdle(kIrData);
    HwFunc.Delay(20);
    Clocks({1, 0, 0});
    return TapRdDrBuf(kReadImage, cur.geom->rowBits);
}

void PgmRowJpld_458(int row) {
    TapIrToShiftDr(kIrData);
    TapDrToShiftIr(kWriteImage, cur.geom->rowBits);
    TapIrToShiftDr(kIrAddress);
    AddrImageJpld_458(row);
    TapDrToIdle(kWriteImage, cur.geom->addrBits);
    TapClock(0, 0);
    HwFunc.DelayUs(cur.cal.progPw * 100);
    UsbFlush();
    Clocks({1, 1, 0, 0});
}

void PulseJpld_458(std::uint32_t instruction, std::uint32_t us) {
    TapIrToIdle(instruction);
    TapWaitToShiftIr(us);
    UsbFlush();
}

int RowBitJpld_458(std::uint32_t fuse, int position, int type) {
    const auto at = static_cast<std::uint32_t>(position);
    return CpldStagedFuse(fuse, kReadImage + at, kWriteImage + at, type);
}

// 1, -1 at the first failing step, 3 when the user broke off.
int RowFusesJpld_458(int row, int type) {
    if (type == kProgram) FillWrite(cur.geom->rowBits, 1);  // positions without a fuse program as 1
    int result = kSuccess;
    ForEachCell_458(*cur.geom, CurDev.Size, row, type, [&](std::uint32_t fuse, int position) {
        if (result == kSuccess) result = RowBitJpld_458(fuse, position, type);
    });
    return result;
}

void PowerDownJpld_458() {
    TapIrToIdle(kIrMode);
    HwFunc.Delay(20);
    Clocks({1, 0, 0});
    SetBufBit(kWriteImage, 0);
    TapDrToShiftIr(kWriteImage, 1);
    HwFunc.Delay(20);
    TapReset();
    HwFunc.SetPin(kEnable, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

bool CalibrationGood(const Calibration& c) {
    return c.progPw != 0 && c.progPw != 0x7FFF && c.erasePw != 0 && c.erasePw != 0x7FFF && c.lmarg != 0 &&
           c.lmarg != 127 && c.hmarg != 0 && c.hmarg != 127;
}

int InitJpld_458(int mode) {
    auto& s = OpState;
    s.ChkAfterSec = 0;
    s.BlankChkAfterEra = 0;
    s.VCCP = s.VCCV;
    DbgPrintf("SubAlgo:%d DeviceSize:%d VCCV:%d", static_cast<int>(SubAlgo), static_cast<int>(CurDev.Size), s.VCCV);
    HwFunc.SetPull(0, s.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.Delay(10);
    HwFunc.SetPin(kEnable, 1);
    HwFunc.DelayMs(20);
    TapInit(kTms, kTck, kTdi, kTdo, kIrLen);
    TapReset();
    Clocks({0, 1, 1, 0, 0});
    TapIrToShiftDr(kIrIdcode);
    if (TapRdDrBuf(kReadImage, kIdBits) != kSuccess) return kFailure;
    const std::uint32_t id = Field(0, kIdBits);
    DbgPrintf("Init() IdCode:%08lX", static_cast<unsigned long>(id));
    if (static_cast<std::int32_t>(id >> 16) != pg.MfgId || static_cast<std::int32_t>(id & 0xFFFF) != pg.DevId) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    TapReset();
    Clocks({0, 1, 1, 0, 0});
    TapIrToIdle(kIrMode);
    HwFunc.Delay(20);
    Clocks({1, 0, 0});
    SetBufBit(kWriteImage, 1);
    TapDrToShiftIr(kWriteImage, 1);
    if (RdRowJpld_458(kCalRow458) != kSuccess) return kFailure;
    Calibration c{Field(0, 16), Field(16, 16), Field(32, 8), Field(40, 8)};
    DbgPrintf(" ProgPW:%3d %4X", c.progPw, c.progPw);
    DbgPrintf("ErasePW:%3d %4X", c.erasePw, c.erasePw);
    DbgPrintf("  Lmarg:%3d %4X", c.lmarg, c.lmarg);
    DbgPrintf("  Hmarg:%3d %4X", c.hmarg, c.hmarg);
    c.progPw &= 0x7FFF, c.erasePw &= 0x7FFF, c.lmarg &= 0x7F, c.hmarg &= 0x7F;
    cur.cal = c;
    const JpldGeom458& g = *cur.geom;
    cur.counter = 0;
    for (int k = 0; k < kCounterRows; ++k) {
        if (RdRowJpld_458(kCounterRow458 + k) != kSuccess) return kFailure;
        cur.counter |= static_cast<std::uint32_t>(GetBufBit(kReadImage + static_cast<std::uint32_t>(g.cnt0))) << (14 - 2 * k);
        cur.counter |= static_cast<std::uint32_t>(GetBufBit(kReadImage + static_cast<std::uint32_t>(g.cnt1))) << (15 - 2 * k);
    }
    if (mode != kErase) {
        if (RdRowJpld_458(g.secRow) != kSuccess) return kFailure;
        if (GetBufBit(kReadImage + static_cast<std::uint32_t>(g.secPos)) == 0) {
            LogMsgNo(kMsgSecured);
            return kFailure;
        }
    }
    DbgPrintf("ProgCounter:%x", cur.counter);
    return CalibrationGood(cur.cal) ? kSuccess : kFailure;
}

// The variant and the package before any supply; then one power cycle.
template <typename Body>
int Operation(int mode, Body body) {
    cur = {};
    if (SubAlgo >= kJpldGeoms458) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    if (PinInfo(CurDev.PinStyle).PinCount != kPackagePins) {
        LogPrintf("Wrong adapter!");
        return kFailure;
    }
    cur.geom = &JpldGeomTbl_458[SubAlgo];
    PowerScope power([] {
        PowerDownJpld_458();
        PowerDownSocket();
    });
    if (InitJpld_458(mode) != kSuccess) return kFailure;
    return body();
}

}  // namespace

const std::array<JpldGeom458, kJpldGeoms458> JpldGeomTbl_458 = {{
    {196, 175, 102, 195, 88, 85, 86, 2, 7501, {0, 88, 0, 0}, 7056, 15034},
    {198, 349, 104, 197, 175, 172, 173, 4, 7579, {0, 87, 175, 262}, 7056, 30348},
}};

bool AddrBit_458(const JpldGeom458& g, int row, int bit) {
    return bit == row || (row < kLowRowsWithTwoBits && bit == row + g.rows);
}

void ForEachCell_458(const JpldGeom458& g, std::uint32_t size, int row, int type,
                     const std::function<void(std::uint32_t, int)>& f) {
    const auto r = static_cast<std::uint32_t>(row);
    if (row >= kFirstUpperRow) {
        if (row >= g.rows) return;
        const std::uint32_t step = static_cast<std::uint32_t>(g.rows - kFirstUpperRow);  // 9 or 11
        for (int k = 0; k < 39; ++k) {
            const std::uint32_t kk = static_cast<std::uint32_t>(k) * step;
            const int p = 5 + 2 * k, pp = 169 - 2 * k;
            f(g.upperBase + r + kk, p);
            if (g.parts == 2) {
                f(14557 + r + kk, pp);
            } else {
                f(14635 + r + kk, p + 87);
                f(22214 + r + kk, pp + 87);
                f(29793 + r + kk, pp + 174);
            }
        }
        // The extra cells beyond the JEDEC map; verify leaves them out.
        const int first = g.parts == 2 ? 94 : 96;
        if (type != kVerify && row >= first) {
            const std::uint32_t base = g.parts == 2 ? 202 : 206;
            const int pos = g.parts == 2 ? 89 : 176;
            f(size + base - 2 * r, pos);
            f(size + base + 1 - 2 * r, pos + 1);
        }
        return;
    }
    for (int part = 0; part < g.parts; ++part) {
        const std::uint32_t F = g.fuseStep * static_cast<std::uint32_t>(part);
        const int O = g.posOffset[static_cast<std::size_t>(part)];
        if (row >= 14 && row <= 91) {
            for (int m = 0; m <= 86; ++m) {
                const int P = m < 80 ? m + 4 : kP80[static_cast<std::size_t>(m - 80)];
                f(F + (r - 14) + 78 * static_cast<std::uint32_t>(m), O + P);
            }
        } else if (row >= 10 && row <= 13) {
            for (const auto& e : kRows10to13)
                f(F + 6786 + static_cast<std::uint32_t>(e[static_cast<std::size_t>(row - 9)]), O + e[0]);
        } else if (row >= 3 && row <= 9) {
            for (int i = 0; i < 16; ++i)
                f(F + 6978 + static_cast<std::uint32_t>(kA[static_cast<std::size_t>(row - 3)] + 7 * i), O + 6 + 5 * i);
        } else if (row >= 0 && row <= 2) {
            for (int i = 0; i < 16; ++i)
                f(F + 7090 + static_cast<std::uint32_t>(kB[static_cast<std::size_t>(row)] + 3 * i), O + 6 + 5 * i);
        }
        for (int k = 0; k < 11; ++k)
            if (kSingleRow[static_cast<std::size_t>(k)] == row)
                f(F + 7138 + static_cast<std::uint32_t>(k), O + (k == 6 || k == 7 || k == 9 ? 83 : 3));
    }
    // Special cells.
    if (g.parts == 2) {
        if (row >= 2 && row <= 5) {
            f(15000 + r, 85), f(15004 + r, 86), f(15008 + r, 88), f(15012 + r, 89), f(15016 + r, 90);
        } else if (row >= 6 && row <= 9) {
            for (int p : {85, 86, 88, 89, 90}) f(15016 + r, p);
        } else if (row == 1) {
            f(7500, 83), f(15001, 171), f(15027, 85), f(15029, 86), f(15031, 88), f(15033, 89);
        } else if (row == 0) {
            f(15026, 85), f(15028, 86), f(15030, 88), f(15032, 89);
        }
    } else {
        if (row >= 2 && row <= 5) {
            f(30314 + r, 172), f(30318 + r, 173), f(30322 + r, 175), f(30326 + r, 176), f(30330 + r, 177);
        } else if (row >= 6 && row <= 9) {
            for (int p : {172, 173, 175, 176, 177}) f(30330 + r, p);
        } else if (row == 1) {
            f(7578, 83), f(15157, 170), f(22736, 258), f(30315, 345);
            f(30341, 172), f(30343, 173), f(30345, 175), f(30347, 176);
        } else if (row == 0) {
            f(30340, 172), f(30342, 173), f(30344, 175), f(30346, 176);
        }
    }
}

int RdJpld_458(int type) {
    return Operation(type, [type] {
        for (int row = 0; row < cur.geom->rows; ++row) {
            if (RdRowJpld_458(row) != kSuccess) return kFailure;
            const int r = RowFusesJpld_458(row, type);
            if (r != kSuccess) return r;
        }
        return kSuccess;
    });
}

int PgmJpld_458() {
    return Operation(kProgram, [] {
        for (int row = 0; row < cur.geom->rows; ++row) {
            const int r = RowFusesJpld_458(row, kProgram);
            if (r != kSuccess) return r;  // a break stops before the row is written
            PgmRowJpld_458(row);
        }
        return kSuccess;
    });
}

int SecJpld_458() {
    return Operation(kProgram, [] {
        FillWrite(cur.geom->rowBits, 1);
        SetBufBit(kWriteImage + static_cast<std::uint32_t>(cur.geom->secPos), 0);
        PgmRowJpld_458(cur.geom->secRow);
        return kSuccess;
    });
}

int EraJpld_458() {
    return Operation(kErase, [] {
        const JpldGeom458& g = *cur.geom;
        PulseJpld_458(kIrEraseA, cur.cal.progPw * 100);
        PulseJpld_458(kIrEraseB, cur.cal.erasePw * 100);
        cur.counter = (cur.counter + 1) & 0xFFFF;
        for (int k = 0; k < kCounterRows; ++k) {
            FillWrite(g.rowBits, 1);
            SetBufBit(kWriteImage + static_cast<std::uint32_t>(g.cnt0), static_cast<int>((cur.counter >> (14 - 2 * k)) & 1));
            SetBufBit(kWriteImage + static_cast<std::uint32_t>(g.cnt1), static_cast<int>((cur.counter >> (15 - 2 * k)) & 1));
            PgmRowJpld_458(kCounterRow458 + k);
        }
        return kSuccess;
    });
}

void RegisterJtagCalibPld() { AddMainRecords({{kAlgoJpld458, RdJpld_458, PgmJpld_458, EraJpld_458, SecJpld_458}}); }

}  // namespace fennick
