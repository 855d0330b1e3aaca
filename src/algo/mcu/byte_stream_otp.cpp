// The clocked byte stream. Read gathers the stream into the compare buffer
// and then de-interleaves it: the even stream positions carry the first half
// of the range, the odd ones the second half. Program sends the buffer in
// address order. Buffer positions 2048 to 2559 are reserved: Program sends 0
// there and blank check passes whatever they hold. The blank value is 0.
#include "algo/mcu/byte_stream_otp.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kDataGroup = 1;
constexpr int kClock = 14, kModeA = 35, kModeB = 33;
constexpr std::uint32_t kStep = 256;
constexpr std::uint32_t kReservedFirst = 0x800, kReservedLast = 0x9FF;
constexpr int kProgram = 1, kRead = 2;
constexpr int kBlank = 0, kStore = 2;

bool Reserved(std::uint32_t idx) { return idx >= kReservedFirst && idx <= kReservedLast; }

std::uint32_t DecodeByte() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

void PowerOff_440() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.VppOnOff(0, 0);
    HwFunc.DelayMs(10);
    UsbFlush();
}

void Init_440(int type, std::optional<PowerScope>& power) {
    SetPinGroup(kDataGroup, {17, 18, 19, 20, 23, 24, 25, 26});
    USB_Func.ReadFunc = DecodeByte;
    OpState.blankchar = 0;
    OpState.VCCP = type == kProgram ? pg.Vccp / 10 : OpState.VCCV;
    power.emplace([] {
        PowerOff_440();
        PowerDownSocket();
    });
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {kModeA, kModeB, kClock}) HwFunc.SetPin(pin, kLvLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    if (type == kProgram) HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.DelayMs(100);
    UsbFlush();
}

void ReadModeEntry() {
    HwFunc.SetPin(kModeA, kLvHigh);
    HwFunc.Delay(1);
    PulseN_440(kModeB, kPulseHighLow, 14);
    HwFunc.Delay(10);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.Delay(10);
    PulseN_440(kClock, kPulseHighLow, 4);
    HwFunc.Delay(1);
}

void WriteModeEntry() {
    HwFunc.SetPin(kModeA, kLvHigh);
    HwFunc.Delay(1);
    PulseN_440(kClock, kPulseHighLow, 2);
    HwFunc.SetPin(kClock, kLvHigh);
    HwFunc.Delay(1);
}

// One stream byte: the bus is sampled, then the clock moves the stream on.
void ReadByte() {
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    PulseN_440(kClock, kPulseHighLow, 1);
}

void WriteByte(std::uint8_t v) {
    HwFunc.SetGroup(kDataGroup, 0, 7, v);
    PulseN_440(kClock, kPulseLowHigh, 2);
}

// The stream position that carries buffer index idx of n bytes.
std::uint32_t StreamPos(std::uint32_t idx, std::uint32_t n) {
    const std::uint32_t evens = (n + 1) / 2;
    return idx < evens ? idx * 2 : (idx - evens) * 2 + 1;
}

// The stream always starts at the part's first byte: a range that starts
// above it would put the data into the wrong cells, so it is refused before
// power-up.
bool StartsAtZero() {
    if (ChipStart == 0) return true;
    LogLine("The byte stream starts at the first byte: the range must start at 0.");
    return false;
}

}  // namespace

void PulseN_440(int pin, int mode, int n) {
    const bool highFirst = mode == kPulseHighLow;
    for (int i = 0; i < n; ++i) {
        HwFunc.SetPin(pin, highFirst ? kLvHigh : kLvLow);
        HwFunc.Delay(1);
        HwFunc.SetPin(pin, highFirst ? kLvLow : kLvHigh);
        HwFunc.Delay(1);
    }
}

int Rd_440(int type) {
    if (!StartsAtZero()) return -1;
    if (ChipEnd < ChipStart) return 1;
    const std::uint32_t n = ChipEnd - ChipStart + 1;
    ReserveCmpBuf(n);
    {
        std::optional<PowerScope> power;
        Init_440(kRead, power);
        ReadModeEntry();
        // The stream in steps of 256 bytes; the last step takes what is left.
        for (std::uint32_t s = 0; s < n; s += kStep) {
            if (const int c = CheckEvent(ChipStart + s); c != 1) return c;
            const std::uint32_t count = std::min(kStep, n - s);
            for (std::uint32_t k = 0; k < count; ++k) {
                ReadByte();
                if (LptDirect) CmpBuf[s + k] = static_cast<std::uint8_t>(OpState.read_d);
            }
            if (!LptDirect) {
                if (UsbExecute() != 1) return -1;
                for (std::uint32_t k = 0; k < count; ++k) CmpBuf[s + k] = static_cast<std::uint8_t>(DecodeByte());
            }
        }
    }
    // Even stream positions first, then the odd ones, into consecutive
    // buffer positions.
    for (std::uint32_t idx = 0; idx < n; ++idx) {
        const std::uint8_t v = CmpBuf[StreamPos(idx, n)];
        const std::uint32_t at = BufStart + idx;
        OpState.CurAddr = ChipStart + idx;
        if (type == kStore) {
            SetBufByte(at, v);
        } else if (type == kBlank) {
            if (v != 0 && !Reserved(idx)) {
                LogPrintf("Not blank at %06Xh: %02Xh.", at, v);
                return -1;
            }
        } else if (v != GetBufByte(at)) {
            LogPrintf("Verify error at %06Xh: read %02Xh, buffer %02Xh.", at, v, GetBufByte(at));
            return -1;
        }
    }
    return 1;
}

int Pgm_440() {
    if (!StartsAtZero()) return -1;
    std::optional<PowerScope> power;
    Init_440(kProgram, power);
    WriteModeEntry();
    for (std::uint32_t a = ChipStart, idx = 0; a <= ChipEnd && a >= ChipStart; ++a, ++idx) {
        if (const int c = CheckEvent(a); c != 1) return c;
        OpState.CurAddr = a;
        OpState.pgm_d = Reserved(idx) ? 0 : GetBufByte(BufStart + idx);
        WriteByte(static_cast<std::uint8_t>(OpState.pgm_d));
    }
    power.reset();
    return 1;
}

void RegisterByteStreamOtp() {
    AlgoRecord r;
    r.Group = 6;
    r.Read = Rd_440;
    r.Program = Pgm_440;
    AddAlgoRecord(AlgoTableId::Main, kAlgoByteStream, r);
}

}  // namespace fennick
