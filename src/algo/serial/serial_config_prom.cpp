#include "algo/serial/serial_config_prom.h"

#include <array>
#include <optional>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/bus/clocked_shift.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kProgramOp = 1, kVerifyOp = 3, kIdentifyOp = 20;
constexpr int kRead = 2;
constexpr int kVppChannels[] = {1, 2};
constexpr std::uint16_t kFlagExtraBits = 0x100;
constexpr std::uint32_t kExpressAt = 0x200A0, kBusyAt = 0x200C0;
constexpr std::uint32_t kOptionPulseUs = 5000;

struct Pins {
    int data, clk, resetOe, ce, ceo, vpp;
};
struct PinRow {
    int pins;
    int adapter;  // -1: any
    Pins p;
};
constexpr PinRow kPinRows[] = {
    {8, -1, {21, 22, 23, 24, 26, 27}},
    {20, 84, {16, 18, 20, 22, 28, 31}},
    {20, -1, {15, 17, 22, 24, 27, 32}},
    {44, -1, {4, 7, 21, 23, 29, 43}},
};

// By SubAlgo: clocks to the identifier and to the reset-polarity bit.
struct Member {
    std::uint32_t countId, polarityAt;
};
constexpr Member kMembers[] = {{2056, 0x800},   {4600, 0x1008},   {19791, 0x4000}, {65632, 0x10000},
                               {26256, 0x6680}, {131168, 0x20000}, {26256, 0x4000}};

struct Run {
    Pins p{};
    Member m{};
    int idle = 0;  // 0.1 V on the VPP pin and the programming channels between pulses
    bool extra = false;
    bool polarity = false, express = false, busy = false;  // the user bits as last read
};
Run run;

std::optional<Pins> PinsOfDevice() {
    const int count = PinInfo(CurDev.PinStyle).PinCount;
    for (const PinRow& r : kPinRows)
        if (r.pins == count && (r.adapter < 0 || r.adapter == static_cast<int>(CurDev.AdtNo))) return r.p;
    return std::nullopt;
}

std::uint32_t DataByteLsb() {
    return DecodeShift({.dataIn = static_cast<std::uint8_t>(run.p.data), .msbFirst = false}, 8);
}

int VppLevel() { return pg.Vpp / 10; }

// The programming channel that feeds the VPP pin: 1 for an odd socket pin,
// 2 for an even one.
int VppPinChannel() { return run.p.vpp % 2 ? kVppChannels[0] : kVppChannels[1]; }

void Clock() {
    HwFunc.SetPin(run.p.clk, kLow);
    HwFunc.SetPin(run.p.clk, kHigh);
}
void Clocks(std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) Clock();
}

void ProgramPulse(std::uint32_t us) {
    for (int c : kVppChannels) HwFunc.SetLevel(c, VppLevel());
    HwFunc.DelayUs(us);
    for (int c : kVppChannels) HwFunc.SetLevel(c, run.idle);
}

void NextPage() {
    HwFunc.SetPin(run.p.resetOe, kLow);
    Clock();
    HwFunc.SetPin(run.p.resetOe, kHigh);
}

void WriteByteLsb(std::uint8_t b) {
    for (int i = 0; i < 8; ++i) {
        HwFunc.SetPin(run.p.data, (b >> i) & 1);
        Clock();
    }
}

void PowerOff() {
    HwFunc.SetPin(run.p.data, kFloat);
    HwFunc.SetPin(run.p.clk, kLow);
    HwFunc.GndPin(run.p.ce, 0);
    HwFunc.Delay(10);
    HwFunc.SetPin(run.p.ce, kLow);
    HwFunc.SetPin(run.p.resetOe, kLow);
    HwFunc.DelayMs(1);
    HwFunc.VppPin(run.p.vpp, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

void Setup(int op) {
    USB_Func.ReadFunc = DataByteLsb;
    USB_Func.VfyPage = 1024;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    USB_Func.PgmPage = pg.Page;
    const int read = OpState.VCCV;
    run.idle = read;
    if (op == kProgramOp || op == kVerifyOp) run.idle = SubAlgo1 == 1 ? 52 : SubAlgo1 == 2 ? 37 : read;
    OpState.VCCP = op == kProgramOp ? pg.Vccp / 10 : read;
    if (pg.DevId == 19) run.idle = OpState.VCCP = 36;
    DbgPrintf("SubAlgo:%d SubAlgo1:%d CountId:%d", SubAlgo, SubAlgo1, run.m.countId);
    if (HwModel == 6)
        HwFunc.SetPull(1, 27);
    else
        HwFunc.SetPull(0, 33);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    ReleasePins(1, 48);
    HwFunc.SetPin(run.p.clk, kLow);
    HwFunc.SetPin(run.p.ce, kHigh);
    HwFunc.SetPin(run.p.resetOe, kHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.VppPin(run.p.vpp, 1);
    HwFunc.SetLevel(kVppChannels[0], run.idle);
    HwFunc.SetLevel(kVppChannels[1], run.idle);
    HwFunc.Delay(5);
    if (op == kProgramOp || op == kIdentifyOp) {
        HwFunc.SetLevel(VppPinChannel(), VppLevel() - 20);
        HwFunc.SetLevel(VppPinChannel(), VppLevel());
        HwFunc.SetPin(run.p.clk, kHigh);
        HwFunc.SetPin(run.p.clk, kLow);
        HwFunc.SetPin(run.p.clk, kHigh);
        HwFunc.Delay(1);
        HwFunc.SetLevel(VppPinChannel(), run.idle);
        Clock();
    }
}

// The set-up for the operation, its power-down on every exit, then the body.
template <typename Body>
int Operation(int op, Body body) {
    PowerScope power([] {
        PowerOff();
        PowerDownSocket();
    });
    Setup(op);
    return body();
}

// Everything that knows the pins and the member is decided before any
// supply: a package without pins or an unknown SubAlgo fails unpowered.
bool Prepare() {
    const auto p = PinsOfDevice();
    if (!p || SubAlgo >= std::size(kMembers)) {
        LogPrintf("Wrong setting!!!");
        return false;
    }
    run.p = *p;
    run.m = kMembers[SubAlgo];
    run.extra = (CurDev.DevFlags & kFlagExtraBits) != 0;
    return true;
}

std::optional<bool> ReadOption(std::uint32_t clocks) {
    std::optional<bool> bit;
    Operation(kIdentifyOp, [&] {
        HwFunc.SetPin(run.p.data, kHigh);
        HwFunc.SetPin(run.p.ce, kHigh);
        HwFunc.SetPin(run.p.resetOe, kLow);
        Clocks(clocks);
        HwFunc.SetPin(run.p.resetOe, kHigh);
        HwFunc.SetPin(run.p.ce, kLow);
        PinSampler s;
        s.Sample(run.p.ceo);
        if (s.Collect() != 1) return kFailure;
        bit = s.Next() != 0;
        return kSuccess;
    });
    return bit;
}

int ProgramOption(std::uint32_t clocks) {
    return Operation(kProgramOp, [clocks] {
        HwFunc.SetPin(run.p.resetOe, kLow);
        Clocks(clocks);
        HwFunc.SetPin(run.p.resetOe, kHigh);
        for (int i = 0; i < pg.Page; ++i) WriteByteLsb(0);
        HwFunc.SetPin(run.p.data, kFloat);
        const bool ownWidth = pg.DevId == 19 || pg.DevId == 108 || pg.DevId == 124;
        ProgramPulse(ownWidth ? static_cast<std::uint32_t>(pg.Tpwp) : kOptionPulseUs);
        return UsbExecute() == 1 ? kSuccess : kFailure;
    });
}

// The user bits of the part: 1 when all could be read.
int ReadOptions() {
    const auto pol = ReadOption(run.m.polarityAt);
    if (!pol) return kFailure;
    run.polarity = *pol;
    DbgPrintf("Reset Polarity:%d", run.polarity ? 1 : 0);
    if (!run.extra) return kSuccess;
    const auto ex = ReadOption(kExpressAt);
    const auto bu = ReadOption(kBusyAt);
    if (!ex || !bu) return kFailure;
    run.express = *ex;
    run.busy = *bu;
    DbgPrintf("Express Mode:%d", run.express ? 1 : 0);
    DbgPrintf("Busy Pulldown:%d", run.busy ? 1 : 0);
    return kSuccess;
}

}  // namespace

int IdSPromY2_30() {
    if (!Prepare()) return kFailure;
    int r = Operation(kIdentifyOp, [] {
        HwFunc.SetPin(run.p.resetOe, kLow);
        Clocks(run.m.countId);
        HwFunc.SetPin(run.p.resetOe, kHigh);
        HwFunc.SetPin(run.p.ce, kLow);
        PinSampler s;
        for (int i = 0; i < 16; ++i) {
            s.Sample(run.p.data);
            Clock();
        }
        if (s.Collect() != 1) return kFailure;
        std::uint32_t b[2] = {0, 0};
        for (int i = 0; i < 16; ++i) b[i / 8] = (b[i / 8] << 1) | (s.Next() & 1);
        IdRd = static_cast<int>(b[0]);
        IdRd2 = static_cast<int>(b[1]);
        if ((pg.DevId & 0xFF) < 16) IdRd2 >>= 4;
        DbgPrintf("%04x %04x %04x %04x", IdRd, IdRd2, pg.MfgId, pg.DevId);
        return kSuccess;
    });
    if (r == kSuccess) r = ReadOptions();
    return r;
}

int RdSPromY2_30(int type) {
    if (!Prepare()) return kFailure;
    // The user bits are sensed in this operation, not taken from an
    // earlier one: the part in the socket may have changed since.
    if (ReadOptions() != kSuccess) return kFailure;
    if (type == kRead) {
        svXc17ResetBit.Set(run.polarity ? 1 : 0);
        LogPrintf(run.polarity ? " Reset active low." : " Reset active high.(default)");
        if (run.extra) {
            svXc17ExpressMode.Set(run.express ? 1 : 0);
            svXc17BusyPullDown.Set(run.busy ? 1 : 0);
            LogPrintf(run.express ? " Express mode activated.(eight outputs)"
                                  : " Express mode not activated.(serial output, default)");
            LogPrintf(run.busy ? " Busy pull-down enabled." : " Busy pull-down disabled.(default)");
        }
    }
    return Operation(type, [type] {
        HwFunc.SetPin(run.p.clk, kHigh);
        HwFunc.SetPin(run.p.ce, kLow);
        HwFunc.GndPin(run.p.ce, 1);
        HwFunc.Delay(10);
        HwFunc.SetPin(run.p.resetOe, run.polarity ? kHigh : kLow);
        HwFunc.Delay(10);
        // The counter starts at the array's first bit: a range that starts
        // inside the part clocks past the bits before it.
        Clocks(static_cast<std::uint64_t>(ChipStart) * 8);
        return RdLoop8(ChipStart, ChipEnd, [] {
            ClockedInLsb(run.p.data, 8, Clock);
            return kSuccess;
        }, type);
    });
}

int PgmSPromY2_30() {
    if (!Prepare()) return kFailure;
    const int r = Operation(kProgramOp, [] {
        const std::uint32_t page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
        bool first = true;
        CellWriter w;
        w.pageCells = static_cast<int>(page);
        w.Page = [&first, page](std::uint32_t addr, std::span<const std::uint32_t> values) {
            // The location counter starts at page 0: the pages before the
            // range are stepped over; cells of a partly covered page outside
            // the range are clocked in blank and stay as they are.
            if (first)
                for (std::uint32_t i = 0; i < addr / page; ++i) NextPage();
            first = false;
            std::vector<std::uint8_t> bytes(page, 0xFF);
            bool blank = true;
            for (std::size_t i = 0; i < values.size() && addr % page + i < page; ++i) {
                bytes[addr % page + i] = static_cast<std::uint8_t>(values[i]);
                blank = blank && values[i] == 0xFF;
            }
            if (!blank) {
                for (std::uint8_t b : bytes) WriteByteLsb(b);
                HwFunc.SetPin(run.p.data, kFloat);
                ProgramPulse(static_cast<std::uint32_t>(pg.Tpwp));
            }
            NextPage();
            return kSuccess;
        };
        return WalkProgram(DeviceRange(), w);
    });
    if (r != kSuccess) return r;
    // The user bits the settings ask for, then all read back.
    struct Bit {
        bool wanted;
        std::uint32_t at;
    };
    std::vector<Bit> bits{{svXc17ResetBit.Get() != 0, run.m.polarityAt}};
    if (run.extra) {
        bits.push_back({svXc17ExpressMode.Get() != 0, kExpressAt});
        bits.push_back({svXc17BusyPullDown.Get() != 0, kBusyAt});
    }
    for (const Bit& b : bits)
        if (b.wanted && ProgramOption(b.at) != kSuccess) return kFailure;
    if (ReadOptions() != kSuccess) return kFailure;
    const bool read[] = {run.polarity, run.express, run.busy};
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i].wanted && !read[i]) {
            LogPrintf(" User bit not programmed.");
            return kFailure;
        }
    return kSuccess;
}

void RegisterSerialConfigProm() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = IdSPromY2_30;
    r.Read = RdSPromY2_30;
    r.Program = PgmSPromY2_30;
    r.Option = DevOptionRoutine(kAlgoSerialConfigProm);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoSerialConfigProm, r);
}

}  // namespace fennick
