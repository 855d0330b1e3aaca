// The fuse tables are data-file items 7330 to 7332 (marked stand-ins in the
// shipped data file: simulator only); SubAlgo 3 has none and is refused.
#include "algo/cpld/xpla3_jtag.h"

#include "algo/cpld/fuse_map_item.h"
#include "algo/cpld/fuse_step.h"
#include "algo/cpld/max7000_xlat.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/bus/jtag.h"
#include "engine/main_records.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {
namespace {

constexpr int kIrLen = 5;
// Instructions.
constexpr std::uint32_t kIrIdcode = 1, kIrAfterId = 9, kIrErase = 10, kIrProgram = 11, kIrRead = 12, kIrDown1 = 13,
                        kIrDown2 = 16;
constexpr std::uint32_t kImage = 80000, kProgramImage = 90000;
constexpr int kIdBits = 32;
constexpr int kSecurityBit = 0, kIspBit = 1;
constexpr int kProgram = 1, kStore = 2, kErase = 5, kSecurity = 7;
constexpr int kAddrPauseUnits = 20, kRowWaitMs = 10, kEraseMs = 100, kEraseTailMs = 5;
constexpr int kAddrTableLen = 208;
constexpr int kAdapter100 = 362;
constexpr int kMsgSecured = 193, kMsgIncorrectId = 208;

struct JtagPinMap {
    int tms, tck, tdi, tdo, enable;
};
constexpr JtagPinMap kPins362{13, 11, 12, 25, 28}, kPinsOther{15, 34, 9, 40, 12};

struct IdName {
    std::uint32_t idcode;
    const char* trace;
};
constexpr IdName kIds[] = {
    {0x0480E093, "XCR3032XL(VQFP44) Selected"}, {0x0480D093, "XCR3032XL(PLCC44) Selected"},
    {0x0484D02B, "XCR3064XL(PLCC44) Selected"}, {0x0484E093, "XCR3064XL(VQFP44) Selected"},
    {0x04889093, "XCR3128XL(VQFP100) Selected"},
};

struct OpContext {
    const Xpla3Geom316* geom = nullptr;
    JtagPinMap pins{};
    std::vector<std::uint16_t> table;
    int isp = 1;
};
OpContext cur;

void Clocks(std::initializer_list<int> tms) {
    for (int t : tms) JtagClock(t, 0);
}

std::uint16_t FuseOf(int row, int bit) {
    return cur.table[static_cast<std::size_t>(row) + static_cast<std::size_t>(bit) * static_cast<std::size_t>(cur.geom->rows)];
}

// The reversed address, least significant bit first: its top bit leads.
void ShiftAddress(int row, bool last) {
    const int a = cur.geom->addrBits;
    const std::uint32_t address = RevBits(RowAddress_316(*cur.geom, row), a);
    for (int i = 0; i < a; ++i) JtagClock(last && i == a - 1 ? 1 : 0, static_cast<int>((address >> i) & 1));
}

void AddressShift(int row) {
    Clocks({1, 0, 0});
    ShiftAddress(row, true);
    JtagClock(0, 0);  // Pause-DR
    HwFunc.Delay(kAddrPauseUnits);
    Clocks({1, 1, 0});
}

int ReadRow(int row) {
    JtagIr(kIrRead);
    AddressShift(row);
    return JtagRdDrBufRev(kImage, cur.geom->rowBits);
}

void ProgramRow(int row) {
    const int n = cur.geom->rowBits;
    JtagIr(kIrProgram);
    Clocks({1, 0, 0});
    for (int i = n - 1; i >= 0; --i) JtagClock(0, GetBufBit(kProgramImage + static_cast<std::uint32_t>(i)));
    ShiftAddress(row, true);
    JtagClock(0, 0);  // Pause-DR
    HwFunc.Delay(kAddrPauseUnits);
    Clocks({1, 1, 0});
    HwFunc.DelayMs(kRowWaitMs);
}

// The special row with every bit 1 but the one given.
void ProgramSpecialRow(int bit, int value) {
    for (int i = 0; i < cur.geom->rowBits; ++i)
        SetBufBit(kProgramImage + static_cast<std::uint32_t>(i), i == bit ? value : 1);
    ProgramRow(cur.geom->rows);
}

void PowerDownXpla3_316() {
    JtagIr(kIrDown1);
    HwFunc.Delay(200);
    JtagIr(kIrDown2);
    Clocks({1, 1});
    JtagReset();
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(1);
}

int InitXpla3_316(int op) {
    auto& s = OpState;
    s.ChkAfterSec = 0;
    s.blankchar = 1;
    s.VCCP = s.VCCV;
    HwFunc.SetPull(0, s.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.DelayMs(1);
    JtagInit(cur.pins.tms, cur.pins.tck, cur.pins.tdi, cur.pins.tdo, kIrLen);
    HwFunc.SetPin(cur.pins.tms, 1);
    HwFunc.SetPin(cur.pins.enable, 1);
    JtagReset();
    JtagClock(0, 0);
    JtagIr(kIrIdcode);
    if (JtagRdDrBuf(kImage, kIdBits) != kSuccess) return kFailure;
    JtagIr(kIrAfterId);
    std::uint32_t id = 0;
    for (int i = 0; i < kIdBits; ++i) id |= static_cast<std::uint32_t>(GetBufBit(kImage + static_cast<std::uint32_t>(i))) << i;
    DbgPrintf("Init() IdCode:%08lX", static_cast<unsigned long>(id));
    const IdName* known = nullptr;
    for (const IdName& k : kIds)
        if (k.idcode == id) known = &k;
    if (!known) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    DbgPrintf("%s", known->trace);
    if (ReadRow(cur.geom->rows) != kSuccess) return kFailure;
    if (GetBufBit(kImage + kSecurityBit) == 0) {
        if (op == kErase) return kSuccess;
        LogMsgNo(kMsgSecured);
        return kFailure;
    }
    const std::uint32_t ispFuse = CurDev.Size - 1;
    if (op == kStore) SetBufBit(ispFuse, GetBufBit(kImage + kIspBit));
    cur.isp = GetBufBit(ispFuse);
    DbgPrintf("ISP_bit : %d", cur.isp);
    return kSuccess;
}

// Type 1: the row's image from the fuse map, then the row written; other
// types: the row read and each bit with a fuse handed to the step.
int RowBitsXpla3_316(int row, int type) {
    for (int i = 0; i < cur.geom->rowBits; ++i) {
        const std::uint16_t fuse = FuseOf(row, i);
        const std::uint32_t at = (type == kProgram ? kProgramImage : kImage) + static_cast<std::uint32_t>(i);
        if (type == kProgram) {
            int bit = 0;  // a bit without a fuse is shifted as 0
            if (fuse != kNoFuse && CpldFuseWrite(fuse, bit) != kSuccess) return kUserBreak;
            SetBufBit(at, bit);
            continue;
        }
        if (fuse == kNoFuse) continue;
        const int r = CpldFuseRead(fuse, GetBufBit(at), type);
        if (r == kFailure) OpState.ErrFlag = 1;
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int RowStepXpla3_316(int row, int type) {
    if (type == kProgram) {
        const int r = RowBitsXpla3_316(row, type);
        if (r != kSuccess) return r;  // a break stops before the row is written
        ProgramRow(row);
        return kSuccess;
    }
    if (ReadRow(row) != kSuccess) return kFailure;
    return RowBitsXpla3_316(row, type);
}

// The variant and its table before any supply; then one power cycle.
template <typename Body>
int Operation(int op, Body body) {
    cur = {};
    if (SubAlgo >= kXpla3Geoms316) {
        LogPrintf("Wrong data!");
        return kFailure;
    }
    cur.geom = &Xpla3GeomTbl_316[SubAlgo];
    if (cur.geom->tableItem == 0) {
        LogPrintf("No fuse table is known for this XPLA3 device (SubAlgo %d).", static_cast<int>(SubAlgo));
        return kFailure;
    }
    if (CurDev.Size < 2) {
        LogPrintf("Wrong data!");
        return kFailure;
    }
    const Xpla3Geom316& g = *cur.geom;
    const std::uint32_t fuses = CurDev.Size - 1;  // the last fuse is the ISP bit
    auto table = LoadFuseMapItem(g.tableItem, static_cast<std::size_t>(g.rows) * static_cast<std::size_t>(g.rowBits),
                                 fuses, "XPLA3 fuse table", [&g, fuses] { return SyntheticTable_316(g, fuses); });
    if (!table) return kFailure;
    cur.table = std::move(table->entries);
    cur.pins = static_cast<int>(CurDev.AdtNo) == kAdapter100 ? kPins362 : kPinsOther;
    PowerScope power([] {
        PowerDownXpla3_316();
        PowerDownSocket();
    });
    if (InitXpla3_316(op) != kSuccess) return kFailure;
    return body();
}

}  // namespace

const std::array<Xpla3Geom316, kXpla3Geoms316> Xpla3GeomTbl_316 = {{
    {114, 7, 104, 7330},
    {123, 8, 208, 7331},
    {266, 8, 208, 7332},
    {304, 9, 516, 0},
}};

std::uint32_t RowAddrTbl_316(int index) {
    if (index < 0 || index >= kAddrTableLen) return 0;
    if (index == 127) return 0x10;
    const auto k = static_cast<std::uint32_t>(index);
    return k ^ (k >> 1);
}

std::uint32_t RowAddress_316(const Xpla3Geom316& g, int row) {
    const std::uint32_t top = 1u << (g.addrBits - 1);
    const int half = g.rows / 2;
    if (row >= g.rows) return top | RowAddrTbl_316(half);
    return row < half ? top | RowAddrTbl_316(row) : RowAddrTbl_316(row - half);
}

std::vector<std::uint16_t> SyntheticTable_316(const Xpla3Geom316& g, std::uint32_t fuses) {
    // The last bit of every row carries no fuse; the others take the fuses
    // row by row.
    std::vector<std::uint16_t> t(static_cast<std::size_t>(g.rows) * static_cast<std::size_t>(g.rowBits), kNoFuse);
    for (int r = 0; r < g.rows; ++r)
        for (int i = 0; i + 1 < g.rowBits; ++i) {
            const auto fuse = static_cast<std::uint32_t>(r) * static_cast<std::uint32_t>(g.rowBits - 1) + static_cast<std::uint32_t>(i);
            if (fuse < fuses) t[static_cast<std::size_t>(r + i * g.rows)] = static_cast<std::uint16_t>(fuse);
        }
    return t;
}

int RdXpla3_316(int type) {
    return Operation(type, [type] {
        for (int row = 0; row < cur.geom->rows; ++row) {
            const int r = RowStepXpla3_316(row, type);
            if (r != kSuccess) return r;
        }
        return kSuccess;
    });
}

int PgmXpla3_316() {
    return Operation(kProgram, [] {
        int r = kSuccess;
        for (int row = 0; row < cur.geom->rows && r == kSuccess; ++row) r = RowStepXpla3_316(row, kProgram);
        if (r == kUserBreak) return r;
        // The special row last, the security bit 1 and the ISP bit from the map.
        ProgramSpecialRow(kIspBit, cur.isp);
        return r;
    });
}

int SecXpla3_316() {
    return Operation(kSecurity, [] {
        JtagIr(kIrProgram);
        ProgramSpecialRow(kSecurityBit, 0);
        return kSuccess;
    });
}

int EraXpla3_316() {
    return Operation(kErase, [] {
        Clocks({1, 1, 0, 0});  // Shift-IR
        for (int i = 0; i < kIrLen; ++i) JtagClock(i == kIrLen - 1 ? 1 : 0, static_cast<int>((kIrErase >> i) & 1));
        Clocks({1, 1, 0});  // Update-IR, Select-DR, Capture-DR
        Clocks({1, 0});     // Exit1-DR, Pause-DR
        HwFunc.Delay(kAddrPauseUnits);
        Clocks({1, 1, 0});  // Exit2-DR, Update-DR, Run-Test/Idle
        HwFunc.DelayMs(kEraseMs);
        Clocks({1, 0, 1, 0});
        HwFunc.DelayMs(kEraseTailMs);
        Clocks({1, 1, 0});
        return kSuccess;
    });
}

void RegisterXpla3() { AddMainRecords({{kAlgoXpla3, RdXpla3_316, PgmXpla3_316, EraXpla3_316, SecXpla3_316}}); }

}  // namespace fennick
