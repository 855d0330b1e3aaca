#include "algo/cpld/lc4000_jtag.h"

#include <initializer_list>
#include <optional>

#include "algo/cpld/fuse_step.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/bus/jtag.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kIrLen = 8;
// Instructions.
constexpr std::uint32_t kIrRowRegister = 1, kIrErase = 3, kIrSecurity = 9, kIrEraseDone = 20, kIrAddressDone = 21,
                        kIrIdcode = 22, kIrReadUser = 23, kIrLoadUser = 26, kIrAddress = 28, kIrLeave = 30,
                        kIrEnter = 33, kIrProgramRow = 39, kIrReadRow = 42, kIrProgramUser = 47;
constexpr int kIdBits = 32;
constexpr int kBlank = 0, kProgram = 1, kStore = 2;
// Scratch bits of the fuse-map view, above every device of the family.
constexpr std::uint32_t kReadImage = 400000, kWriteImage = 401000;
constexpr int kAdapter48 = 372;

constexpr CpldGeom364 Geom(int rows, int rowBits, int addrBits, std::uint32_t eraUs = 100000,
                           std::uint32_t eraDoneUs = 200) {
    return {rows, rowBits, addrBits, 0, 10000, 12000, eraUs, eraDoneUs, 30, 20};
}

constexpr std::uint32_t kMfg = 0x043;
constexpr std::uint32_t kNoVersion = 0x0FFFFFFF, kWhole = 0xFFFFFFFF;
constexpr CpldId364 Id(std::uint32_t part, std::uint32_t version = 0, std::uint32_t mask = kNoVersion) {
    return {version << 28 | part << 12 | kMfg, mask};
}

struct TapPinMap {
    int tdi, tdo, tms, tck;
};

struct PinRow {
    int pins;     // package pin count (0: any other)
    int adapter;  // -1: any adapter
    TapPinMap map;
};

constexpr PinRow kPinRows[] = {
    {28, -1, {25, 32, 18, 11}},         {32, -1, {25, 33, 16, 9}},  {44, -1, {9, 40, 31, 18}},
    {48, kAdapter48, {12, 25, 13, 11}}, {48, -1, {3, 37, 27, 13}},  {0, -1, {12, 25, 13, 11}},
};

std::optional<TapPinMap> PinsOf() {
    const int count = PinInfo(CurDev.PinStyle).PinCount;
    if (count == 0) return std::nullopt;
    for (const PinRow& r : kPinRows)
        if ((r.pins == count || r.pins == 0) && (r.adapter < 0 || static_cast<int>(CurDev.AdtNo) == r.adapter))
            return r.map;
    return std::nullopt;
}

struct OpContext {
    const CpldGeom364* geom = nullptr;
    TapPinMap pins{};
};
OpContext cur;

void PowerUp_364() {
    auto& s = OpState;
    s.ChkAfterSec = 0;
    s.blankchar = 1;
    s.VCCP = s.VCCV;  // every operation runs at the read supply
    HwFunc.SetPull(1, s.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.DelayUs(cur.geom->powerUpUs);
    TapInit(cur.pins.tms, cur.pins.tck, cur.pins.tdi, cur.pins.tdo, kIrLen);
    TapReset();
    for (int tms : {0, 1, 1, 0, 0}) TapClock(tms, 0);  // to Shift-IR
}

void PowerDown_364() {
    TapIrToIdle(kIrLeave);
    TapClock(0, 0);
    HwFunc.DelayUs(cur.geom->idleUs);
    TapClock(0, 0);
    HwFunc.SetPin(cur.pins.tdi, 0);
    HwFunc.SetPin(cur.pins.tms, 0);
    HwFunc.SetPin(cur.pins.tck, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
    HwFunc.DelayMs(50);
}

void Fill(std::uint32_t base, int n, int v) {
    for (int i = 0; i < n; ++i) SetBufBit(base + static_cast<std::uint32_t>(i), v);
}

void InitAddr_364() {
    TapIrToShiftDr(kIrAddress);
    Fill(kWriteImage, cur.geom->addrBits, 0);
    TapDrToShiftIr(kWriteImage, cur.geom->addrBits);
    TapIrToIdle(kIrAddressDone);
    TapWaitToShiftIr(cur.geom->idleUs);
}

// Bits of a row (row -1: the user signature) between the chip's register
// images and the fuse map: built for programming (type 1) or handed to the
// per-fuse step. 1, -1 on a failing fuse, 3 when the user broke off.
int RowBits_364(int row, int type) {
    const int n = row < 0 ? CurDev.UesLen : cur.geom->rowBits;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t fuse = FuseOf_364(cur.geom->rowBits, row, i);
        if (type == kProgram) {
            int bit = 1;
            const int r = CpldFuseWrite(fuse, bit);
            SetBufBit(kWriteImage + static_cast<std::uint32_t>(i), bit);
            if (r != kSuccess) return r;
            continue;
        }
        const int r = CpldFuseRead(fuse, GetBufBit(kReadImage + static_cast<std::uint32_t>(i)), type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

// A break while a row or the signature is being built leaves the port in
// Shift-DR under a program instruction. Passing Run-Test/Idle from there
// would write what the register holds; the walk goes through
// Test-Logic-Reset instead, so that the power-down finds Shift-IR.
int BrokenOff(int r) {
    TapReset();
    TapResetToShiftIr();
    return r;
}

// A variant outside the tables or a package without pins is refused before
// any supply goes on; every other exit powers the socket down.
template <typename Body>
int Operation(Body body) {
    cur = {};
    if (SubAlgo >= kCpldIds364 || SubAlgo1 >= kCpldGeoms364) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    cur.geom = &CpldGeomTbl_364[SubAlgo1];
    const auto pins = PinsOf();
    if (!pins) return RefusePinMap("JTAG port");
    cur.pins = *pins;
    PowerScope power([] {
        PowerDown_364();
        PowerDownSocket();
    });
    PowerUp_364();
    return body();
}

}  // namespace

const std::array<CpldGeom364, kCpldGeoms364> CpldGeomTbl_364 = {{
    Geom(100, 172, 68),
    Geom(95, 352, 68),
    Geom(100, 356, 138),
    Geom(100, 740, 196),
    Geom(95, 1592, 260),
    Geom(95, 1592, 260),
    Geom(100, 1624, 324),
    Geom(95, 2616, 388),
    Geom(95, 3632, 516),
    Geom(45, 132, 32, 50000, 60),
}};

const std::array<CpldId364, kCpldIds364> CpldIdTbl_364 = {{
    Id(0x1805),       Id(0x1805),       Id(0x1804),       Id(0x1809),       Id(0x1809),
    Id(0x1808),       Id(0x180D),       Id(0x180D),       Id(0x180C),       Id(0x1811),
    Id(0x1811),       Id(0x1810),       Id(0x1815),       Id(0x1815),       Id(0x1814),
    Id(0x1825),       Id(0x1825),       Id(0x1824),       Id(0x1815),       Id(0x1815),
    Id(0x1814),       Id(0x181D),       Id(0x181D),       Id(0x181C),       Id(0x1821),
    Id(0x1821),       Id(0x1820),       Id(0x187D, 0, kWhole), Id(0x187D, 0, kWhole), Id(0x187C),
    Id(0x187C, 1, kWhole), Id(0x1804, 1, kWhole), Id(0x180C, 1, kWhole), Id(0x1810, 1, kWhole),
}};

std::uint32_t FuseOf_364(int rowBits, int row, int bit) {
    if (row < 0)  // the signature shifts its last bit first
        return CurDev.UesAddr + static_cast<std::uint32_t>(CurDev.UesLen - 1 - bit);
    return static_cast<std::uint32_t>(row) * static_cast<std::uint32_t>(rowBits) + static_cast<std::uint32_t>(bit);
}

int RdId_364() {
    if (SubAlgo >= kCpldIds364) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    const CpldId364 want = CpldIdTbl_364[SubAlgo];
    pg.MfgId = static_cast<std::int32_t>((want.code & want.mask) >> 16);
    pg.DevId = static_cast<std::int32_t>(want.code & want.mask & 0xFFFF);
    return Operation([want] {
        TapIrToShiftDr(kIrIdcode);
        if (TapRdDrBuf(kReadImage, kIdBits) != kSuccess) return kFailure;
        std::uint32_t id = 0;
        for (int i = 0; i < kIdBits; ++i)
            id |= static_cast<std::uint32_t>(GetBufBit(kReadImage + static_cast<std::uint32_t>(i)) & 1) << i;
        IdRd = static_cast<int>((want.mask & id) >> 16);
        IdRd2 = static_cast<int>(want.mask & id & 0xFFFF);
        DbgPrintf("%08lx %08lx", static_cast<unsigned long>(id), static_cast<unsigned long>(want.code));
        DbgPrintf("%08lx %08lx", static_cast<unsigned long>(IdRd), static_cast<unsigned long>(IdRd2));
        return kSuccess;
    });
}

int Rd_364(int type) {
    return Operation([type] {
        const CpldGeom364& g = *cur.geom;
        InitAddr_364();
        Fill(kWriteImage, g.rowBits, 0);
        SetBufBit(kWriteImage + static_cast<std::uint32_t>(g.rowBits - 1), 1);
        TapIrToShiftDr(kIrRowRegister);
        TapDrToShiftIr(kWriteImage, g.rowBits);
        int r = kSuccess;
        for (int row = 0; row < g.rows && r == kSuccess; ++row) {
            TapIrToIdle(kIrReadRow);
            TapWaitToShiftDr(g.rowReadUs);
            if (TapRdDrBuf(kReadImage, g.rowBits) != kSuccess) return kFailure;
            r = RowBits_364(row, type);
        }
        // Verify and the check after security leave the signature out.
        if (r == kSuccess && (type == kStore || type == kBlank) && CurDev.UesLen > 0) {
            TapIrToIdle(kIrReadUser);
            TapWaitToShiftDr(g.rowReadUs);
            if (TapRdDrBuf(kReadImage, CurDev.UesLen) != kSuccess) return kFailure;
            r = RowBits_364(-1, type);
        }
        TapResetToShiftIr();
        return r;
    });
}

int Pgm_364() {
    return Operation([] {
        const CpldGeom364& g = *cur.geom;
        InitAddr_364();
        TapIrToShiftIr(kIrEnter);
        TapIrToShiftDr(kIrProgramRow);
        int r = RowBits_364(0, kProgram);
        if (r != kSuccess) return BrokenOff(r);
        TapDrToIdle(kWriteImage, g.rowBits);
        // Each row is written by the wait in Run-Test/Idle while the next is
        // built; a break stops before the next row goes in.
        for (int row = 0; row < g.rows; ++row) {
            TapWaitToShiftDr(g.pgmUs);
            if (row == g.rows - 1) break;
            r = RowBits_364(row + 1, kProgram);
            if (r != kSuccess) return BrokenOff(r);
            TapDrToIdle(kWriteImage, g.rowBits);
        }
        TapResetToShiftIr();
        if (CurDev.UesLen > 0) {
            TapIrToShiftDr(kIrLoadUser);
            r = RowBits_364(-1, kProgram);
            if (r != kSuccess) return BrokenOff(r);
            TapDrToIdle(kWriteImage, CurDev.UesLen);
            TapWaitToShiftIr(g.pgmUs);
            TapIrToIdle(kIrProgramUser);
            TapWaitToShiftIr(g.pgmUs);
        }
        return kSuccess;
    });
}

int Era_364() {
    return Operation([] {
        InitAddr_364();
        TapIrToIdle(kIrErase);
        TapWaitToShiftIr(cur.geom->eraUs);
        TapIrToIdle(kIrEraseDone);
        TapWaitToShiftIr(cur.geom->eraDoneUs);
        return kSuccess;
    });
}

int Sec_364() {
    return Operation([] {
        InitAddr_364();
        TapIrToIdle(kIrSecurity);
        TapWaitToShiftIr(cur.geom->pgmUs);
        return kSuccess;
    });
}

void RegisterLc4000() {
    AlgoRecord r;
    r.Group = 99;
    r.Kind = 0;
    r.ReadId = [] { return RdId_364(); };
    r.Read = [](int type) { return Rd_364(type); };
    r.Program = [] { return Pgm_364(); };
    r.Erase = [] { return Era_364(); };
    r.Security = [] { return Sec_364(); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoLc4000, r);
}

}  // namespace fennick
