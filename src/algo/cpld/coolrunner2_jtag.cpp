// The map tables are data-file items 7317 to 7320 (marked stand-ins in the
// shipped data file: simulator only). Fuses meet the buffer through the
// CPLD per-fuse step, which also carries the user's break.
#include "algo/cpld/coolrunner2_jtag.h"

#include <optional>

#include "algo/cpld/fuse_map_item.h"
#include "algo/cpld/fuse_step.h"
#include "algo/cpld/max7000_xlat.h"
#include "buffer/device_buffer.h"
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

constexpr int kTms = 18, kTck = 19, kTdi = 17, kTdo = 32;
constexpr int kIrLen = 8;
// Instructions.
constexpr std::uint32_t kIrIdcode = 1, kIrEnter = 232, kIrProgram = 234, kIrErase = 237, kIrRead = 238,
                        kIrLeave = 240, kIrLeave2 = 192, kIrBypass = 255;
constexpr std::uint64_t kEnterScan = 0xE8FF;  // 16-bit form of the enter instruction, low byte first
constexpr int kEnterScanBits = 16;
constexpr int kEnterClocks = 800, kReadClocks = 20, kEraseClocks = 100, kLeaveClocks = 20;
constexpr int kRowWaitMs = 12;
constexpr std::uint32_t kImage = 50000, kProgramImage = 60000;
constexpr std::uint32_t kDoneAddress = 5;  // the row after the array, in both variants
constexpr int kIdBits = 32;
constexpr int kProgram = 1, kVerify = 3, kEraseMode = 5;
constexpr int kDoneSet = 5, kDoneAllOnes = 6, kDoneSecure = 7;
constexpr std::uint32_t kSecuredMark = 0x2A, kDoneMask = 0x180, kDoneBits = 0x80;
constexpr int kMsgSecured = 193, kMsgIncorrectId = 208;

struct OpContext {
    const Xc2cDevice317* dev = nullptr;
    std::array<std::vector<std::uint16_t>, kXc2cDevices317> maps;  // by device
    std::vector<std::uint16_t> map;                                 // the device found
    std::uint32_t doneWord = 0;
};
OpContext cur;

// TDO samples inside a scan: judged at once on the port models, queued and
// taken after one execute on the USB models.
class Samples {
public:
    void Take(std::uint32_t bit) {
        HwFunc.DelayQ(3);
        const int v = HwFunc.RdPin(kTdo);
        if (LptDirect)
            SetBufBit(bit, v & 1);
        else
            pending_.push_back(bit);
    }
    int Collect() {
        if (pending_.empty()) return kSuccess;
        const bool ok = UsbExecute() == 1;
        for (std::uint32_t bit : pending_) SetBufBit(bit, ok ? HwFunc.GetPin(kTdo) & 1 : 0);
        pending_.clear();
        return ok ? kSuccess : kFailure;
    }

private:
    std::vector<std::uint32_t> pending_;
};

void Clocks(std::initializer_list<int> tms) {
    for (int t : tms) JtagClock(t, 0);
}

void IdleClocks(int n) {
    for (int i = 0; i < n; ++i) {
        JtagClock(0, 0);
        HwFunc.Delay(1);
    }
}

void EnterIscXc2c_317(int mode) {
    JtagReset();
    JtagClock(0, 0);
    if (mode == kProgram)
        JtagIr(kIrEnter);
    else
        JtagShiftIr(kEnterScan, kEnterScanBits);
    IdleClocks(kEnterClocks);
}

void LeaveIscXc2c_317() {
    JtagIr(kIrLeave);
    IdleClocks(kLeaveClocks);
    JtagIr(kIrLeave);
    Clocks({1, 0, 1, 1});
    for (int i = 0; i < kEnterClocks; ++i) JtagClock(0, 0);
    JtagIr(kIrLeave2);
    JtagClock(0, 0);
    JtagIr(kIrBypass);
    Clocks({1, 1, 1});
    HwFunc.SetPin(kTms, 1);
}

void PowerDownXc2c_317() {
    UsbFlush();
    JtagIr(kIrLeave);
    HwFunc.Delay(200);
    JtagIr(kIrLeave2);
    Clocks({1, 1});
    JtagReset();
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(1);
}

void ShiftAddrXc2c_317(std::uint32_t address) {
    const int n = cur.dev->addrBits;
    for (int i = 0; i < n; ++i) JtagClock(i == n - 1 ? 1 : 0, static_cast<int>((address >> i) & 1));
}

// The JEDEC fuse of a position, kNoFuse for none.
std::uint16_t FuseAt(int row, int position) {
    const int e = MapEntryIndex_317(*cur.dev, row, position);
    return e < 0 ? kNoFuse : cur.map[static_cast<std::size_t>(e)];
}

// Positions with a fuse to the per-fuse step; the first failure or break ends the row.
int RowFusesXc2c_317(int row, int type) {
    for (int p = 0; p < cur.dev->rowLength; ++p) {
        const std::uint16_t fuse = FuseAt(row, p);
        if (fuse == kNoFuse) continue;
        const int r = CpldFuseRead(fuse, GetBufBit(kImage + static_cast<std::uint32_t>(p)), type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int DoneBits() { return cur.dev->variant == 64 ? 9 : 10; }

int RowXc2c_317(int row, int type) {
    const Xc2cDevice317& d = *cur.dev;
    const int length = d.rowLength;
    const bool done = row == d.rows;
    if (type == kProgram) {
        for (int p = 0; p < length; ++p) {
            const std::uint16_t fuse = FuseAt(row, p);
            int bit = 1;  // a position without a fuse keeps the erased value
            if (d.variant == 32 && (p == 0 || p == length - 1))
                bit = 0;
            else if (fuse != kNoFuse && CpldFuseWrite(fuse, bit) != kSuccess)
                return kUserBreak;  // nothing of this row has gone out yet
            SetBufBit(kProgramImage + static_cast<std::uint32_t>(p), bit);
        }
        JtagIr(kIrProgram);
        Clocks({1, 0, 0});
        for (int i = 0; i < length; ++i)
            JtagClock(0, GetBufBit(kProgramImage + static_cast<std::uint32_t>(length - 1 - i)));
        ShiftAddrXc2c_317(RowAddress_317(row, d.addrBits));
        Clocks({1, 0});
        HwFunc.DelayMs(kRowWaitMs);
        return kSuccess;
    }
    if (done)
        for (int i = 0; i < length; ++i) JtagClock(0, 0);
    ShiftAddrXc2c_317(RowAddress_317(row, d.addrBits));
    Clocks({1, 0});
    IdleClocks(kReadClocks);
    if (done) return JtagRdDrBufRev(kImage, length);
    Clocks({1, 0});
    Samples samples;
    for (int i = 0; i <= length; ++i) {
        JtagClock(0, 0);
        if (i < length) samples.Take(kImage + static_cast<std::uint32_t>(length - 1 - i));
    }
    if (samples.Collect() != kSuccess) return kFailure;
    return RowFusesXc2c_317(row, type);
}

// 1 when the DONE row shows the device secured, else -1.
int RdDoneXc2c_317() {
    EnterIscXc2c_317(2);
    JtagIr(kIrRead);
    Clocks({1, 0, 0});
    const int read = RowXc2c_317(cur.dev->rows, 2);
    LeaveIscXc2c_317();
    std::uint32_t word = 0;
    for (int i = 0; i < DoneBits(); ++i) word |= static_cast<std::uint32_t>(GetBufBit(kImage + static_cast<std::uint32_t>(i))) << i;
    if (cur.dev->variant == 32) word >>= 1;
    cur.doneWord = word;
    if (read != kSuccess) return kFailure;
    return (word & 0x7F) == kSecuredMark ? kSuccess : kFailure;
}

void PgmDoneXc2c_317(int kind) {
    const int count = DoneBits();
    std::uint32_t c = kind == kDoneSet ? 510 : kind == kDoneAllOnes ? 511 : RevBits((cur.doneWord & kDoneMask) | kSecuredMark, 9);
    if (cur.dev->variant == 32) c |= 0x200;
    Clocks({1, 0, 0});
    for (int i = 0; i < cur.dev->rowLength - count; ++i) JtagClock(0, 1);
    for (int i = 0; i < count; ++i) JtagClock(0, static_cast<int>((c >> i) & 1));
    ShiftAddrXc2c_317(kDoneAddress);
    Clocks({1, 0});
    HwFunc.DelayMs(kRowWaitMs);
}

// Power-up, identification and the secured check; 1 or -1 (the socket is
// powered down by the operation's scope).
int InitXc2c_317(int mode) {
    auto& s = OpState;
    s.ChkAfterSec = 0;
    s.blankchar = 1;
    s.VCCP = s.VCCV + 1;
    HwFunc.SetPull(0, s.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.DelayMs(200);
    JtagInit(kTms, kTck, kTdi, kTdo, kIrLen);
    HwFunc.SetPin(kTms, 1);
    JtagReset();
    JtagClock(0, 0);
    JtagIr(kIrIdcode);
    Clocks({1, 0, 0});
    Samples samples;
    for (int i = 0; i < kIdBits; ++i) {
        samples.Take(kImage + kIdBits - 1 - static_cast<std::uint32_t>(i));
        JtagClock(i == kIdBits - 1 ? 1 : 0, 0);
    }
    if (samples.Collect() != kSuccess) return kFailure;
    Clocks({1, 0});
    std::uint32_t id = 0;
    for (int i = 0; i < kIdBits; ++i)
        id |= static_cast<std::uint32_t>(GetBufBit(kImage + kIdBits - 1 - static_cast<std::uint32_t>(i))) << i;
    DbgPrintf("Init() IdCode:%08X", id);
    for (std::size_t k = 0; k < Xc2cDeviceTbl_317.size(); ++k)
        if (Xc2cDeviceTbl_317[k].idcode == id) {
            cur.dev = &Xc2cDeviceTbl_317[k];
            cur.map = std::move(cur.maps[k]);
        }
    if (!cur.dev) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    DbgPrintf("%s", cur.dev->name);
    if (RdDoneXc2c_317() == kSuccess && mode != kEraseMode) {
        LogMsgNo(kMsgSecured);
        return kFailure;
    }
    return kSuccess;
}

// The map tables come first: the IDCODE that picks one is read with the
// supply on, and a missing table must stop the operation before that. Then
// one power cycle around the body: every exit switches the socket off.
template <typename Body>
int Operation(int mode, Body body) {
    cur = {};
    for (std::size_t k = 0; k < Xc2cDeviceTbl_317.size(); ++k) {
        const Xc2cDevice317& d = Xc2cDeviceTbl_317[k];
        auto map = LoadFuseMapItem(d.mapItem, MapEntries_317(d), d.fuses, "CoolRunner-II JEDEC map table",
                                   [&d] { return SyntheticMap_317(d); });
        if (!map) return kFailure;
        cur.maps[k] = std::move(map->entries);
    }
    PowerScope power([] {
        PowerDownXc2c_317();
        PowerDownSocket();
    });
    if (InitXc2c_317(mode) != kSuccess) return kFailure;
    return body();
}

}  // namespace

const std::array<Xc2cDevice317, kXc2cDevices317> Xc2cDeviceTbl_317 = {{
    {0x06C1C093, "XC2C32", 260, 6, 48, 32, 12274, 7317},
    {0x06E1C093, "XC2C32A", 260, 6, 48, 32, 12278, 7318},
    {0x06C5E093, "XC2C64", 274, 7, 96, 64, 25808, 7319},
    {0x06E5E093, "XC2C64A", 274, 7, 96, 64, 25812, 7320},
}};

std::size_t MapEntries_317(const Xc2cDevice317& d) {
    const int positions = d.variant == 32 ? d.rowLength - 2 : d.rowLength;
    return static_cast<std::size_t>(d.rows) * static_cast<std::size_t>(positions);
}

int MapEntryIndex_317(const Xc2cDevice317& d, int row, int position) {
    if (row < 0 || row >= d.rows || position < 0 || position >= d.rowLength) return -1;
    if (d.variant == 64) return row + d.rows * position;
    if (position == 0 || position == d.rowLength - 1) return -1;
    return row + d.rows * (position - 1);
}

std::vector<std::uint16_t> SyntheticMap_317(const Xc2cDevice317& d) {
    // Entries in table order take the fuses in turn; the entries beyond the
    // fuse count hold none, as the real tables' unused positions do.
    std::vector<std::uint16_t> map(MapEntries_317(d));
    for (std::size_t e = 0; e < map.size(); ++e) map[e] = e < d.fuses ? static_cast<std::uint16_t>(e) : kNoFuse;
    return map;
}

std::uint32_t RowAddress_317(int row, int addrBits) {
    const auto r = static_cast<std::uint32_t>(row);
    return RevBits(r ^ (r >> 1), addrBits);
}

int RdXc2c_317(int type) {
    return Operation(type, [type] {
        const Xc2cDevice317& d = *cur.dev;
        EnterIscXc2c_317(type);
        JtagIr(kIrRead);
        Clocks({1, 0, 0});
        for (int row = 0; row < d.rows; ++row) {
            const int r = RowXc2c_317(row, type);
            if (r != kSuccess) {
                Clocks({1, 1});  // out of the open scan, so that the power-down finds its way
                return r;
            }
        }
        ShiftAddrXc2c_317(kDoneAddress);
        JtagClock(1, 0);
        LeaveIscXc2c_317();
        if (type == kVerify && (cur.doneWord & kDoneMask) != kDoneBits) {
            EnterIscXc2c_317(kProgram);
            JtagIr(kIrProgram);
            PgmDoneXc2c_317(kDoneSet);
            LeaveIscXc2c_317();
            DbgPrintf("DONE bit was programmed!");
        }
        RdDoneXc2c_317();
        return kSuccess;
    });
}

int PgmXc2c_317() {
    return Operation(kProgram, [] {
        EnterIscXc2c_317(kProgram);
        for (int row = 0; row < cur.dev->rows; ++row) {
            const int r = RowXc2c_317(row, kProgram);
            if (r != kSuccess) return r;
        }
        PgmDoneXc2c_317(kDoneAllOnes);
        LeaveIscXc2c_317();
        return kSuccess;
    });
}

int SecXc2c_317() {
    return Operation(kProgram, [] {
        EnterIscXc2c_317(kProgram);
        JtagIr(kIrProgram);
        PgmDoneXc2c_317(kDoneSecure);
        LeaveIscXc2c_317();
        return kSuccess;
    });
}

int EraXc2c_317() {
    return Operation(kEraseMode, [] {
        EnterIscXc2c_317(kProgram);
        JtagIr(kIrErase);
        for (int i = 0; i < kEraseClocks; ++i) {
            JtagClock(0, 0);
            HwFunc.DelayMs(1);
        }
        LeaveIscXc2c_317();
        return kSuccess;
    });
}

void RegisterCoolRunner2() { AddMainRecords({{kAlgoXc2c, RdXc2c_317, PgmXc2c_317, EraXc2c_317, SecXc2c_317}}); }

}  // namespace fennick
