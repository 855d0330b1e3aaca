#include "algo/serial/serial_prom_37lv.h"

#include <array>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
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

// Socket pins.
constexpr int kData = 21, kClk = 22, kResetOe = 23, kCe = 24, kSense = 26, kVpp = 27;
constexpr int kTimingPin = 1;  // toggled as the timing step of every clock edge
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kVppChannel = 1;  // pin 27 is odd
constexpr int kIdleProgram = 60, kIdleRead = 50;
constexpr int kProgramOp = 1, kIdentifyOp = 20;
constexpr int kRead = 2;
constexpr std::uint32_t kWord = 4;

int timing = 0;
int idle = kIdleRead;

void TogglePin1() {
    timing ^= 1;
    HwFunc.SetPin(kTimingPin, timing);
}

void Clock() {
    TogglePin1();
    HwFunc.SetPin(kClk, kLow);
    TogglePin1();
    HwFunc.SetPin(kClk, kHigh);
}

void Clocks(std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) Clock();
}

void WriteByte(std::uint8_t b) {
    for (int i = 0; i < 8; ++i) {
        HwFunc.SetPin(kData, (b >> i) & 1);
        Clock();
    }
}

std::uint32_t DataByte() {
    std::uint32_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint32_t>(HwFunc.GetPin(kData) & 1) << i;
    return v;
}

void PowerUp(int op) {
    USB_Func.ReadFunc = DataByte;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = kWord;
    OpState.Page = kWord;
    idle = op == kProgramOp ? kIdleProgram : kIdleRead;
    OpState.VCCP = op == kProgramOp ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kData, kFloat);
    for (int p : {kClk, kCe, kResetOe}) HwFunc.SetPin(p, kHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(10);
    HwFunc.VppPin(kVpp, 1);
    HwFunc.SetLevel(kVppChannel, idle);
    HwFunc.Delay(10);
    if (op == kProgramOp || op == kIdentifyOp) {
        HwFunc.SetLevel(kVppChannel, pg.Vpp / 10);
        HwFunc.DelayQ(3);
        Clocks(2);
        HwFunc.SetLevel(kVppChannel, idle);
        HwFunc.DelayQ(3);
        Clock();
    }
}

void PowerDown() {
    for (int p : {kCe, kResetOe, kClk}) HwFunc.SetPin(p, kLow);
    HwFunc.DelayMs(1);
    HwFunc.VppPin(kVpp, 0);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

template <typename Body>
int Operation(int op, Body body) {
    PowerScope power([] {
        PowerDown();
        PowerDownSocket();
    });
    PowerUp(op);
    return body();
}

void Pulse() {
    HwFunc.SetLevel(kVppChannel, pg.Vpp / 10);
    HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.SetLevel(kVppChannel, idle);
}

// The identifier location, the polarity on the sense pin, then the two
// identifier bytes. The polarity: 1 when the reset is active low.
int ReadIdAndPolarity(bool& activeLow, std::array<std::uint8_t, 2>& id) {
    return Operation(kIdentifyOp, [&] {
        HwFunc.SetPin(kResetOe, kLow);
        HwFunc.SetPin(kCe, kHigh);
        Clocks(SubAlgo == 2 ? 4104 : 2056);
        HwFunc.SetPin(kResetOe, kHigh);
        HwFunc.SetPin(kCe, kLow);
        PinSampler s;
        s.Sample(kSense);
        for (int i = 0; i < 16; ++i) {
            HwFunc.SetPin(kClk, kLow);
            s.Sample(kData);
            HwFunc.SetPin(kClk, kHigh);
        }
        if (s.Collect() != 1) return kFailure;
        activeLow = s.Next() != 0;
        id[0] = static_cast<std::uint8_t>(s.NextBits(8));
        id[1] = static_cast<std::uint8_t>(s.NextBits(8));
        DbgPrintf("Id37LVxxY2() ResetPolarity:%d", activeLow ? 1 : 0);
        return kSuccess;
    });
}

}  // namespace

int Id37LVxxY2() {
    bool activeLow = false;
    std::array<std::uint8_t, 2> id{};
    const int r = ReadIdAndPolarity(activeLow, id);
    if (r != kSuccess) return r;
    IdRd = id[0];
    IdRd2 = id[1];
    return kSuccess;
}

int Rd37LVxxY2(int type) {
    // The polarity decides the level of RESET/OE during the read: it is
    // sensed in this operation, never taken from an earlier one.
    bool activeLow = false;
    std::array<std::uint8_t, 2> id{};
    if (ReadIdAndPolarity(activeLow, id) != kSuccess) return kFailure;
    if (type == kRead) {
        LogPrintf(activeLow ? " Reset active low." : " Reset active high.(default)");
        svXc17ResetBit34.Set(activeLow ? 1 : 0);
    }
    return Operation(2, [type, activeLow] {
        HwFunc.SetPin(kCe, kLow);
        HwFunc.SetPin(kResetOe, activeLow ? kHigh : kLow);  // the inactive level
        // The counter starts at the array's first bit.
        Clocks(static_cast<std::uint64_t>(ChipStart) * 8);
        return RdLoop8(ChipStart, ChipEnd, [] {
            std::uint32_t v = 0;
            for (int i = 0; i < 8; ++i) {
                HwFunc.SetPin(kClk, kLow);
                v |= static_cast<std::uint32_t>(HwFunc.RdPin(kData) & 1) << i;
                HwFunc.SetPin(kClk, kHigh);
            }
            if (LptDirect) OpState.read_d = v;
            if ((OpState.CurAddr & 3) == 3) {
                HwFunc.SetPin(kCe, kHigh);
                HwFunc.SetPin(kCe, kLow);
            }
            return kSuccess;
        }, type);
    });
}

int Pgm37LVxxY2() {
    const int r = Operation(kProgramOp, [] {
        bool first = true;
        CellWriter w;
        w.pageCells = static_cast<int>(kWord);
        w.Page = [&first](std::uint32_t addr, std::span<const std::uint32_t> values) {
            // The word counter starts at 0: the words before the range are
            // stepped over, and the cells of a partly covered word outside
            // the range go out blank and stay as they are.
            auto next = [] {
                HwFunc.SetPin(kResetOe, kLow);
                Clock();
                HwFunc.SetPin(kResetOe, kHigh);
            };
            if (first)
                for (std::uint32_t i = 0; i < addr / kWord; ++i) next();
            first = false;
            std::array<std::uint8_t, kWord> word{0xFF, 0xFF, 0xFF, 0xFF};
            bool blank = true;
            for (std::size_t i = 0; i < values.size() && addr % kWord + i < kWord; ++i) {
                word[addr % kWord + i] = static_cast<std::uint8_t>(values[i]);
                blank = blank && values[i] == 0xFF;
            }
            if (!blank) {
                HwFunc.SetPin(kData, kFloat);
                HwFunc.SetPin(kCe, kLow);
                TogglePin1();
                HwFunc.SetPin(kCe, kHigh);
                TogglePin1();
                for (std::uint8_t b : word) WriteByte(b);
                Pulse();
            }
            next();
            return kSuccess;
        };
        return WalkProgram(DeviceRange(), w);
    });
    if (r != kSuccess || svXc17ResetBit34.Get() == 0) return r;
    // The polarity word follows the array: its place is the part's size,
    // not the end of the range programmed.
    return Operation(kProgramOp, [] {
        HwFunc.SetPin(kResetOe, kLow);
        Clocks(CurDev.Size / kWord);
        HwFunc.SetPin(kResetOe, kHigh);
        for (std::uint32_t i = 0; i < kWord; ++i) WriteByte(0);
        Pulse();
        return UsbExecute() == 1 ? kSuccess : kFailure;
    });
}

void RegisterSerialProm37Lv() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id37LVxxY2;
    r.Read = Rd37LVxxY2;
    r.Program = Pgm37LVxxY2;
    r.Option = DevOptionRoutine(kAlgoSerialProm37Lv);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoSerialProm37Lv, r);
}

}  // namespace fennick
