#include "algo/cpld/atf150x_jtag.h"

#include <array>
#include <optional>

#include "algo/cpld/fuse_step.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/bus/jtag.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {
namespace {

constexpr int kIrLen = 10;
// Instructions.
constexpr std::uint32_t kIrMode = 0x280, kIrIdcode = 0x059, kIrAddress = 0x2A1, kIrData0 = 0x290, kIrRead = 0x28C,
                        kIrProgram = 0x29E, kIrEnd = 0x2BF, kIrErase = 0x2B3;
constexpr std::uint32_t kModeEnter = 0x1B9, kModeLeave = 0;
constexpr int kAddressBits = 11, kModeBits = 10, kIdBits = 32;
constexpr int kVppLevel = 110, kVppOffLevel = 50;  // 0.1 V
constexpr int kMsgIncorrectId = 208;
// Kind-0 rows 108 to 127 do not exist.
constexpr int kGapFirst = 108, kGapLast = 127;
constexpr int kMidFirst = 12, kHighFirst = 128, kLastFirst = 224;
constexpr int kColumnStride = 96;
// The security row (kind 2) and its check: the kind-1 register read after
// addressing kind 2 shows the security state one bit past its end.
constexpr std::uint32_t kSecurityAddress = 0x200;
constexpr int kSecurityBits = 4, kSecurityCheckBits = 33, kSecurityCheckBit = 32;

constexpr int kProgram = 1, kVerify = 3;

struct JtagPinMap {
    int tms, tck, tdi, tdo, vpp;
};

struct Timing {
    std::uint32_t id;
    int PgmWidth, RdWait, EraWidth;
};

struct AtfRow {
    int algo;
    int length;       // kind-0 data register
    int lastRow;      // last kind-0 row
    int topPosition;  // position of bit 0 of a kind-0 row
    int rowBits;      // bits of rows 0 to 223
    std::uint32_t lowBase, highOffset, lastOffset;
    int lastStride, lastBits;
    int tailFrom;              // last rows: bits from here on run forward (0: none)
    std::uint32_t tailOffset;  // ... at row + tailOffset - 5 i
    std::uint32_t kind1, kind2, kind3;
    int kind2Bits;
    std::uint32_t readImage, writeImage;
    int specialPins;  // pin count that takes the first map
    JtagPinMap special, other;
    int pullLevel;
    bool idIs208;  // the refusal logs message 208, else " Invalid ID"
    bool traceVcc;
    std::array<Timing, 4> ids;
};

constexpr JtagPinMap kPins44{15, 34, 9, 40, 46};
constexpr JtagPinMap kPinsOther{7, 8, 5, 6, 13};
constexpr JtagPinMap kPins100{13, 11, 12, 25, 14};

constexpr AtfRow kRows[] = {
    {kAlgoAtf1504,
     166,
     232,
     165,
     160,
     30720,
     15232,
     32416,
     9,
     166,
     0,
     0,
     34134,
     34166,
     34170,
     4,
     50000,
     60000,
     44,
     kPins44,
     kPinsOther,
     30,
     false,
     false,
     {{{0x0150403F, 20, 20, 200}, {0x0150503F, 20, 20, 200}, {0x0151403F, 20, 20, 200}, {0x0151503F, 50, 20, 200}}}},
    {kAlgoAtf1508,
     326,
     250,
     325,
     320,
     61440,
     30592,
     65056,
     27,
     326,
     0,
     0,
     74082,
     74114,
     74118,
     4,
     80000,
     90000,
     100,
     kPins100,
     kPinsOther,
     33,
     false,
     false,
     {{{0x0150803F, 20, 20, 200}, {0x0150903F, 20, 20, 200}, {0x0151803F, 20, 20, 200}, {0x0151903F, 50, 20, 200}}}},
    {kAlgoAtf1502,
     86,
     228,
     79,
     80,
     15360,
     7552,
     16096,
     5,
     80,
     80,
     16921,
     16750,
     16782,
     16786,
     3,
     50000,
     60000,
     0,
     kPins44,
     kPins44,
     30,
     true,
     true,
     {{{0x0150203F, 20, 20, 200}, {0x0150303F, 20, 20, 200}, {0x0151203F, 20, 20, 100}, {0x0151303F, 30, 20, 210}}}},
};

const AtfRow* RowOf(int algo) {
    for (const AtfRow& r : kRows)
        if (r.algo == algo) return &r;
    return nullptr;
}

int LengthOf(const AtfRow& r, int kind) {
    switch (kind) {
        case 0:
            return r.length;
        case 1:
            return 32;
        case 2:
            return 4;
        case 3:
            return 16;
        default:
            return 0;
    }
}

template <typename F>
bool RowMapAtf1504_249(const AtfRow& d, int kind, int row, F f) {
    if (kind != 0) {
        if (row != 0 || kind < 1 || kind > 3) return false;
        const int n = kind == 1 ? 32 : kind == 2 ? d.kind2Bits : 16;
        const std::uint32_t base = kind == 1 ? d.kind1 : kind == 2 ? d.kind2 : d.kind3;
        const int top = LengthOf(d, kind) - 1;
        for (int i = 0; i < n; ++i) f(base + static_cast<std::uint32_t>(i), top - i);
        return true;
    }
    if (row < 0 || row > d.lastRow || (row >= kGapFirst && row <= kGapLast)) return false;
    const auto r = static_cast<std::uint32_t>(row);
    if (row >= kLastFirst) {
        for (int i = 0; i < d.lastBits; ++i)
            f(r + d.lastOffset + static_cast<std::uint32_t>(d.lastStride * i), d.topPosition - i);
        if (d.tailFrom > 0)
            for (int i = d.tailFrom; i < d.length; ++i) f(r + d.tailOffset - static_cast<std::uint32_t>(5 * i), i);
        return true;
    }
    for (int i = 0; i < d.rowBits; ++i) {
        const auto step = static_cast<std::uint32_t>(kColumnStride * i);
        const std::uint32_t fuse =
            row < kMidFirst    ? d.lowBase + static_cast<std::uint32_t>(d.rowBits) * r + static_cast<std::uint32_t>(i)
            : row < kHighFirst ? r - kMidFirst + step
                               : r + d.highOffset + step;
        f(fuse, d.topPosition - i);
    }
    return true;
}

// The module's state of one operation: the device row, its pins and the
// timings its identifier chose.
struct OpContext {
    const AtfRow* row = nullptr;
    JtagPinMap pins{};
    Timing timing{};
};
OpContext cur;

std::optional<JtagPinMap> PinsOf(const AtfRow& d) {
    const int count = PinInfo(CurDev.PinStyle).PinCount;
    if (count == 0) return std::nullopt;
    return count == d.specialPins || d.specialPins == 0 ? d.special : d.other;
}

void PowerDown() {
    JtagReset();
    JtagIr(kIrMode);
    JtagWrDr(kModeLeave, kModeBits);
    HwFunc.SetPin(cur.pins.tms, 1);
    HwFunc.DelayMs(50);
    VppPinSwitch(cur.pins.vpp, 0, kVppOffLevel);
    HwFunc.SetPin(cur.pins.vpp, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(50);
}

int PowerUpAtf1504_249() {
    const AtfRow& d = *cur.row;
    auto& s = OpState;
    s.ChkAfterSec = 0;  // Security checks itself
    s.blankchar = 1;
    s.VCCP = s.VCCV;
    if (d.traceVcc) DbgPrintf("VCCP:%d", s.VCCP);
    HwFunc.SetPull(0, d.pullLevel);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.DelayMs(1);
    JtagInit(cur.pins.tms, cur.pins.tck, cur.pins.tdi, cur.pins.tdo, kIrLen);
    HwFunc.SetPin(cur.pins.tms, 1);
    VppPinSwitch(cur.pins.vpp, 1, kVppLevel);
    HwFunc.SetPin(cur.pins.vpp, 2);  // the supply alone drives it
    HwFunc.DelayMs(50);
    JtagReset();
    JtagClock(0, 0);  // Run-Test/Idle
    JtagIr(kIrMode);
    JtagWrDr(kModeEnter, kModeBits);
    JtagIr(kIrIdcode);
    if (JtagRdDrBuf(d.readImage, kIdBits) != kSuccess) return kFailure;
    std::uint32_t id = 0;
    for (int i = 0; i < kIdBits; ++i)
        id |= static_cast<std::uint32_t>(GetBufBit(d.readImage + static_cast<std::uint32_t>(i)) & 1) << i;
    if (d.algo != kAlgoAtf1508) DbgPrintf("%08lx", static_cast<unsigned long>(id));
    for (const Timing& t : d.ids)
        if (t.id == id) {
            cur.timing = t;
            return kSuccess;
        }
    if (d.idIs208)
        LogMsgNo(kMsgIncorrectId);
    else
        LogPrintf(" Invalid ID");
    return kFailure;
}

// Pins looked up, then one power cycle around the body: no supply goes on
// for a package without a pin map, and every exit switches the socket off.
template <typename Body>
int Operation(int algo, Body body) {
    cur = {};
    cur.row = RowOf(algo);
    if (!cur.row) return kFailure;
    const auto pins = PinsOf(*cur.row);
    if (!pins) return RefusePinMap("JTAG port");
    cur.pins = *pins;
    PowerScope power([] {
        PowerDown();
        PowerDownSocket();
    });
    if (PowerUpAtf1504_249() != kSuccess) return kFailure;
    return body();
}

void Address(int kind, int row) {
    JtagIr(kIrAddress);
    JtagWrDr((static_cast<std::uint32_t>(kind) << 8) | static_cast<std::uint32_t>(row), kAddressBits);
}

void Pulse(int ms) {
    JtagIr(kIrProgram);
    HwFunc.DelayMs(static_cast<std::uint32_t>(ms));
    JtagIr(kIrEnd);
}

// One row: programmed from the buffer (mode 1) or read and handed to the
// per-fuse step. 1, -1 (a fuse failed) or 3 (the user broke off, before the
// row's pulse when programming).
int RowOpAtf1504_249(int kind, int row, int mode) {
    const AtfRow& d = *cur.row;
    const int length = LengthOf(d, kind);
    const auto data = kIrData0 + static_cast<std::uint32_t>(kind);
    Address(kind, row);
    if (mode == kProgram) {
        JtagIr(data);
        // Positions no fuse maps are sent as 1.
        for (int p = 0; p < length; ++p) SetBufBit(d.writeImage + static_cast<std::uint32_t>(p), 1);
        int result = kSuccess;
        RowMapAtf1504_249(d, kind, row, [&](std::uint32_t fuse, int position) {
            int bit = 1;
            if (CpldFuseWrite(fuse, bit) != kSuccess) result = kUserBreak;
            SetBufBit(d.writeImage + static_cast<std::uint32_t>(position), bit);
        });
        if (result != kSuccess) return result;
        JtagWrDrBuf(d.writeImage, length);
        Pulse(cur.timing.PgmWidth);
        return kSuccess;
    }
    JtagIr(kIrRead);
    HwFunc.DelayMs(static_cast<std::uint32_t>(cur.timing.RdWait));
    JtagIr(data);
    if (JtagRdDrBuf(d.readImage, length) != kSuccess) return kFailure;
    int result = kSuccess;
    RowMapAtf1504_249(d, kind, row, [&](std::uint32_t fuse, int position) {
        if (result != kSuccess) return;
        result = CpldFuseRead(fuse, GetBufBit(d.readImage + static_cast<std::uint32_t>(position)), mode);
    });
    return result;
}

// Kind-0 rows from..to (the gap skipped), then the given kinds.
template <typename F>
int EachRow(int from, int to, F f) {
    for (int row = from; row <= to; ++row) {
        if (row >= kGapFirst && row <= kGapLast) continue;
        const int r = f(row);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int Read(int algo, int type) {
    return Operation(algo, [type] {
        int r = EachRow(0, cur.row->lastRow, [type](int row) { return RowOpAtf1504_249(0, row, type); });
        for (int kind = 1; kind <= 3 && r == kSuccess; ++kind) r = RowOpAtf1504_249(kind, 0, type);
        return r;
    });
}

int Program(int algo) {
    return Operation(algo, [] {
        for (int p = 0; p < 6; ++p) SetBufBit(cur.row->writeImage + static_cast<std::uint32_t>(p), 1);
        int r = EachRow(0, cur.row->lastRow, [](int row) { return RowOpAtf1504_249(0, row, kProgram); });
        if (r == kSuccess) r = RowOpAtf1504_249(2, 0, kProgram);
        if (r == kSuccess) r = RowOpAtf1504_249(3, 0, kProgram);
        if (r == kSuccess) r = EachRow(kLastFirst, cur.row->lastRow, [](int row) { return RowOpAtf1504_249(0, row, kVerify); });
        if (r == kSuccess) r = RowOpAtf1504_249(1, 0, kProgram);
        return r;
    });
}

int Erase(int algo) {
    return Operation(algo, [] {
        JtagIr(kIrErase);
        Pulse(cur.timing.EraWidth);
        return kSuccess;
    });
}

// The security bit read back: 1 when it is set.
int SecChkAtf1504_249() {
    const std::uint32_t image = cur.row->readImage;
    Address(2, 0);
    JtagIr(kIrRead);
    HwFunc.DelayMs(static_cast<std::uint32_t>(cur.timing.RdWait));
    JtagIr(kIrData0 + 1);
    if (JtagRdDrBuf(image, kSecurityCheckBits) != kSuccess) return kFailure;
    return GetBufBit(image + kSecurityCheckBit) == 1 ? kSuccess : kFailure;
}

int Security(int algo) {
    const int r = Operation(algo, [] {
        const std::uint32_t w = cur.row->writeImage;
        for (int p = 0; p < kSecurityBits; ++p) SetBufBit(w + static_cast<std::uint32_t>(p), p == 3 ? 0 : 1);
        Address(2, 0);
        JtagIr(kIrData0 + 2);
        JtagWrDrBuf(w, kSecurityBits);
        Pulse(cur.timing.PgmWidth);
        return kSuccess;
    });
    if (r != kSuccess) return r;
    // The check runs in a power cycle of its own.
    return Operation(algo, SecChkAtf1504_249);
}

// The records' entries.
int RdAtf1504_249(int type) { return Read(kAlgoAtf1504, type); }
int PgmAtf1504_249() { return Program(kAlgoAtf1504); }
int EraAtf1504_249() { return Erase(kAlgoAtf1504); }
int SecAtf1504_249() { return Security(kAlgoAtf1504); }
int RdAtf1508_298(int type) { return Read(kAlgoAtf1508, type); }
int PgmAtf1508_298() { return Program(kAlgoAtf1508); }
int EraAtf1508_298() { return Erase(kAlgoAtf1508); }
int SecAtf1508_298() { return Security(kAlgoAtf1508); }
int RdAtf1502_314(int type) { return Read(kAlgoAtf1502, type); }
int PgmAtf1502_314() { return Program(kAlgoAtf1502); }
int EraAtf1502_314() { return Erase(kAlgoAtf1502); }
int SecAtf1502_314() { return Security(kAlgoAtf1502); }

struct AtfEntries {
    int algo;
    int (*read)(int);
    int (*program)();
    int (*erase)();
    int (*security)();
};
constexpr AtfEntries kEntries[] = {
    {kAlgoAtf1504, RdAtf1504_249, PgmAtf1504_249, EraAtf1504_249, SecAtf1504_249},
    {kAlgoAtf1508, RdAtf1508_298, PgmAtf1508_298, EraAtf1508_298, SecAtf1508_298},
    {kAlgoAtf1502, RdAtf1502_314, PgmAtf1502_314, EraAtf1502_314, SecAtf1502_314},
};

}  // namespace

bool ForEachAtfFuse(int algo, int kind, int row, const std::function<void(std::uint32_t, int)>& f) {
    const AtfRow* d = RowOf(algo);
    return d && RowMapAtf1504_249(*d, kind, row, f);
}

int AtfRowLength(int algo, int kind) {
    const AtfRow* d = RowOf(algo);
    return d ? LengthOf(*d, kind) : 0;
}

int AtfLastRow(int algo) {
    const AtfRow* d = RowOf(algo);
    return d ? d->lastRow : 0;
}

void RegisterAtf150x() {
    static_assert(std::size(kEntries) == std::size(kRows));
    for (const AtfEntries& e : kEntries) {
        AlgoRecord r;
        r.Group = 99;
        r.Kind = 0;
        r.Read = e.read;
        r.Program = e.program;
        r.Erase = e.erase;
        r.Security = e.security;
        AddAlgoRecord(AlgoTableId::Main, e.algo, r);
    }
}

}  // namespace fennick
