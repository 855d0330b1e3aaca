// A one-time-programmable EPLD with a parallel cell port. Ten address pins
// select a cell (six column bits, four row bits), ten data pins carry its
// word; the strobe reads the cell while low and programs it while switched
// to the programming voltage. The output-enable, architecture and reset and
// preset cells are reached with address pin 23 at the programming voltage.
// Programming is pulse and verify, as on an EPROM: up to five 400 us pulses,
// each read back, then an over-program pulse of 1200 us for every pulse the
// cell needed. Words read from the data pins are inverted: a fuse-map 1
// reads as a low pin, and an unprogrammed cell reads 0.
#include "algo/cpld/parallel_word_epld.h"

#include <algorithm>
#include <array>
#include <span>

#include "algo/pld/ee_cell_bus.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kPackagePins = 24;
constexpr int kAddrGroup = 0, kDataGroup = 1;
constexpr int kStrobe = 25, kExtraSelect = 23, kSupplyPin = 13, kSecurityPin = 15;
constexpr int kSupplyChannel = 3;
constexpr int kProgram = 1;
constexpr int kVcc5 = 50, kLevel125 = 125, kSupplyRest = 50;
constexpr std::uint32_t kPulseUs = 400, kOverUs = 1200, kPulseCapUs = 50000;
constexpr int kTries = 5;
constexpr std::uint32_t kWordMask = 0x3FF;

// The 22V10 tables of the cycle-counter part.
constexpr std::array<int, 10> BitRows_237{8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
constexpr std::array<std::uint32_t, 10> BitBase_237{88, 484, 968, 1540, 2200, 2948, 3696, 4356, 4928, 5412};
constexpr std::array<std::uint32_t, 10> BitRow16_237{44, 440, 924, 1496, 2156, 2904, 3652, 4312, 4884, 5368};

// The fuse of data bit b (= 9 - i), -1 where the cell has none.
std::array<std::int32_t, 10> Fuses(int kind, int row, int col) {
    std::array<std::int32_t, 10> f{};
    f.fill(-1);
    const auto r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(col);
    for (std::size_t i = 0; i < 10; ++i) {
        auto& x = f[9 - i];
        const auto u = static_cast<std::uint32_t>(i);
        switch (kind) {
            case 0:
                if (row < BitRows_237[i]) x = static_cast<std::int32_t>(BitBase_237[i] + r * 44 + c);
                break;
            case 1:
                x = static_cast<std::int32_t>(BitRow16_237[i] + c);
                break;
            case 2:
                x = static_cast<std::int32_t>(5808 + 2 * u);
                break;
            case 3:
                x = static_cast<std::int32_t>(5809 + 2 * u);
                break;
            default:
                break;
        }
    }
    if (kind == 4) {
        f[6] = static_cast<std::int32_t>(c);
        f[3] = static_cast<std::int32_t>(5764 + c);
    }
    return f;
}

struct Section {
    int row0, rowEnd, col0, colEnd, kind;
};
constexpr Section kWalk[] = {{0, 16, 0, 44, 0}, {7, 8, 0, 44, 1}, {0, 1, 0, 1, 2}, {2, 3, 0, 1, 3}, {15, 16, 0, 44, 4}};

std::uint32_t mask_ = 0;

std::uint32_t RdWordUsb_291() {
    OpState.read_d = static_cast<std::uint32_t>(~HwFunc.GetGroup(kDataGroup, 0, 9)) & kWordMask;
    return OpState.read_d;
}

void PowerUp_291(int mode) {
    USB_Func.ReadFunc = RdWordUsb_291;
    OpState.blankchar = 0;
    OpState.secchar = 1;
    SetPinGroup(kAddrGroup, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
    SetPinGroup(kDataGroup, {26, 27, 28, 29, 30, 31, 32, 33, 34, 35});
    OpState.VCCP = mode == kProgram ? kVcc5 : OpState.VCCV;
    if (mode == kProgram) pg.Vccp = kVcc5 * 10;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(kLevel125, kLevel125, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kStrobe, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(25);
    SupplyPinSwitch(kSupplyChannel, kSupplyPin, 1, kLevel125);
    HwFunc.Delay(100);
}

void PowerDown_291() {
    SupplyPinSwitch(kSupplyChannel, kSupplyPin, 0, kSupplyRest);
    HwFunc.DelayMs(25);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

PowerScope Hold() {
    return PowerScope([] {
        PowerDown_291();
        PowerDownSocket();
    });
}

bool PackageFits() {
    if (PackagePinCount() == kPackagePins) return true;
    RefusePinMap("parallel 10-bit-word EPLD");
    return false;
}

void SetAddr_291(int row, int column, int kind) {
    HwFunc.SetGroup(kAddrGroup, 0, 9, static_cast<std::uint64_t>((row << 6) | column));
    if (kind >= 1 && kind <= 3) HwFunc.VppPin(kExtraSelect, 1);
    HwFunc.DelayQ(5);
}

std::uint32_t RdWord_291() {
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.DelayQ(5);
    OpState.read_d = static_cast<std::uint32_t>(~HwFunc.RdGroup(kDataGroup, 0, 9)) & kWordMask;
    HwFunc.SetPin(kStrobe, 1);
    return OpState.read_d;
}

void PgmPulse_291(std::uint32_t us) {
    us = std::min(us, kPulseCapUs);
    UsbFlush();
    HwFunc.SetGroup(kDataGroup, 0, 9, OpState.pgm_d);
    HwFunc.VppPin(kStrobe, 1);
    HwFunc.DelayUs(us);
    HwFunc.VppPin(kStrobe, 0);
    HwFunc.FloatGroup(kDataGroup, 0, 9);
}

// Judges read_d (types 0, 2, 3, 6) or builds pgm_d and the mask (type 1).
int CellStep_291(int row, int column, int kind, int type) {
    const auto f = Fuses(kind, row, column);
    mask_ = 0;
    OpState.pgm_d = 0;
    for (std::size_t b = 0; b < f.size(); ++b) {
        if (f[b] < 0) continue;
        mask_ |= 1u << b;
        if (const int r = PldFuseBitPack(static_cast<std::uint32_t>(f[b]), static_cast<int>(b), OpState.read_d, type);
            r != kSuccess)
            return r;
    }
    return kSuccess;
}

int RdCell_291(int row, int column, int kind, int index) {
    SetAddr_291(row, column, kind);
    const std::uint32_t w = RdWord_291();
    if (LptDirect) EeKeepWord(index, w);
    HwFunc.VppPin(kExtraSelect, 0);
    return PldProgress(10);
}

int PgmCell_291(int row, int column, int kind) {
    if (const int r = CellStep_291(row, column, kind, kProgram); r != kSuccess) return r;
    const std::uint32_t want = OpState.pgm_d & mask_;
    OpState.pgm_d = want;  // bits outside the mask are driven 0
    SetAddr_291(row, column, kind);
    bool ok = true;
    if (LptDirect) {
        ok = false;
        for (int k = 1; k <= kTries && !ok; ++k) {
            PgmPulse_291(kPulseUs);
            if ((RdWord_291() & mask_) == want) {
                PgmPulse_291(static_cast<std::uint32_t>(k) * kOverUs);
                ok = true;
            }
        }
    } else {
        PgmPulse_291(kPulseUs);
        HwFunc.SetPin(kStrobe, 0);
        HwFunc.DelayQ(5);
        HwFunc.SetPin(kStrobe, 1);
        PgmPulse_291(kOverUs);
    }
    HwFunc.VppPin(kExtraSelect, 0);
    if (PldProgress(10) != kSuccess) return kUserBreak;
    return ok ? kSuccess : kFailure;
}

template <typename Cell>
int Loop(const Section& s, Cell cell) {
    if (s.rowEnd - s.row0 > 1) return PldRowColLoop1(s.row0, s.rowEnd, s.col0, s.colEnd, cell, 0);
    return PldColLoop1(s.row0, s.col0, s.colEnd, cell, 0);
}

}  // namespace

int Rd_291(int type) {
    if (!PackageFits()) return kFailure;
    PowerScope power = Hold();
    PowerUp_291(type);
    for (const Section& s : kWalk) {
        FuseCell cell = [&s](int r, int c, int, int, int index) { return RdCell_291(r, c, s.kind, index); };
        FuseCheck check = [&s](int r, int c, int, int mode) { return CellStep_291(r, c, s.kind, mode); };
        ReserveCmpBuf(static_cast<std::size_t>(2 * (s.rowEnd - s.row0) * (s.colEnd - s.col0)));
        const int res = s.rowEnd - s.row0 > 1 ? PldRowColLoop(s.row0, s.rowEnd, s.col0, s.colEnd, cell, check, 0, type)
                                              : PldColLoop(s.row0, s.col0, s.colEnd, cell, check, 0, type);
        if (res != kSuccess) return res;
    }
    return kSuccess;
}

int Pgm_291() {
    if (!PackageFits()) return kFailure;
    PowerScope power = Hold();
    PowerUp_291(kProgram);
    for (const Section& s : kWalk) {
        FuseCell1 cell = [&s](int r, int c, int) { return PgmCell_291(r, c, s.kind); };
        if (const int res = Loop(s, cell); res != kSuccess) return res;
    }
    return kSuccess;
}

int Sec_291() {
    if (!PackageFits()) return kFailure;
    PowerScope power = Hold();
    PowerUp_291(kProgram);
    UsbFlush();
    HwFunc.VppPin(kSecurityPin, 1);
    HwFunc.VppPin(kStrobe, 1);
    HwFunc.DelayMs(1);
    HwFunc.VppPin(kStrobe, 0);
    HwFunc.VppPin(kSecurityPin, 0);
    return kSuccess;
}

std::vector<std::int32_t> CellFuses_291(int kind, int row, int column) {
    const auto f = Fuses(kind, row, column);
    return {f.begin(), f.end()};
}

void RegisterParallelWordEpld() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = Rd_291;
    r.Program = Pgm_291;
    r.Erase = OpNotAvail;  // one-time cells
    r.Security = Sec_291;
    AddAlgoRecord(AlgoTableId::Main, 291, r);
}

}  // namespace fennick
