// The serial command OTP records. Record 156 places its pins by SubAlgo and
// may drive the clock open-drain through the ground switch; record 157
// places them by the package and adds an erase. Both address the stream at
// ChipStart (the command's two address bytes), so a range that starts above
// 0 meets the cells it names; a range from 0 sends 00h 00h as before.
#include "algo/mcu/serial_cmd_otp.h"

#include <cstdint>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kProgram = 1, kRead = 2;
constexpr int kCmdRead = 0x61, kCmdProgram = 0x60, kCmdProtect = 0xE0, kEnd = 0xFF;

struct Row156 {
    int subAlgos[4];  // 0 ends the list (SubAlgo 0 stands first where it has a row)
    int n;
    SerialOtpPins pins;
};
constexpr Row156 kPins156[] = {
    {{0, 2, 3, 8}, 4, {23, 22, 21}}, {{1}, 1, {14, 13, 1}},      {{4}, 1, {17, 16, 15}},
    {{5, 7, 14}, 3, {20, 19, 18}},   {{6}, 1, {23, 22, 18}},     {{9}, 1, {34, 35, 19}},
    {{10, 11, 20}, 3, {34, 35, 20}}, {{12}, 1, {36, 37, 5}},     {{13}, 1, {38, 39, 15}},
    {{15}, 1, {32, 33, 21}},         {{16}, 1, {18, 16, 17}},
};
struct Row157 {
    int pinCount;
    SerialOtpPins pins;
};
constexpr Row157 kPins157[] = {{8, {26, 27, 24}}, {16, {30, 31, 20}}, {20, {32, 33, 19}}, {24, {34, 35, 31}}};

SerialOtpPins pins{};
int algo = kAlgoSerialOtp156;
bool openDrain = false;

// The clock of record 156 open-drain through the ground switch, or driven.
void Ck(int level) {
    if (openDrain)
        HwFunc.GndPin(pins.ck, level ? 0 : 1);
    else
        HwFunc.SetPin(pins.ck, level ? kLvHigh : kLvLow);
}
void Da(int level) { HwFunc.SetPin(pins.da, level ? kLvHigh : kLvLow); }

void Clock() {
    if (algo == kAlgoSerialOtp156) {
        Ck(1);
        Ck(0);
    } else {
        PinPulse(pins.ck, kPulseHighLow);
    }
}

void Start() {
    Ck(1);
    Da(1);
    Ck(0);
    Da(0);
}
void Stop() {
    Da(1);
    Ck(1);
    Da(0);
    Ck(0);
}

void SendByte(int v) {
    for (int b = 7; b >= 0; --b) {
        Da((v >> b) & 1);
        Clock();
    }
    Clock();
    HwFunc.SetPin(pins.da, kLvFloat);
}

// Eight samples of the data line, most significant first, then the ninth
// clock.
void ReceiveByte(PinSampler& s) {
    for (int b = 7; b >= 0; --b) {
        s.Sample(pins.da);
        Clock();
    }
    Clock();
}
std::uint32_t Assemble(PinSampler& s) {
    std::uint32_t v = 0;
    for (int b = 0; b < 8; ++b) v = v << 1 | static_cast<std::uint32_t>(s.Next());
    OpState.read_d = v;
    return v;
}

bool Place(int a) {
    SerialOtpPins p{};
    if (!SerialOtpPinsOf(a, SubAlgo, PinInfo(CurDev.PinStyle).PinCount, p)) {
        LogLine("Wrong setting!");
        return false;
    }
    pins = p;
    algo = a;
    openDrain = a == kAlgoSerialOtp156 && HwModel != 1 && SubAlgo1 != 0;
    return true;
}

void Exit() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.GndOnOff(0);
    UsbFlush();
    PowerDownSocket();
}

void Pages(int n) {
    USB_Func.VfyPage = n;
    if (algo == kAlgoSerialOtp157) USB_Func.PgmPage = n;
}

void Entry(int kind) {
    Pages(256);
    OpState.ChkAfterSec = 1;
    OpState.secchar = 0;
    OpState.VCCP = kind == kProgram ? pg.Vccp / 10 : OpState.VCCV;
    if (algo == kAlgoSerialOtp156) {
        DbgPrintf("Init() SubAlgo:%d Option:%04X", static_cast<int>(SubAlgo), static_cast<int>(CurDev.DevFlags));
        HwFunc.SetPull((CurDev.DevFlags >> 8) & 1, OpState.VCCP);
    } else {
        HwFunc.SetPull(0, OpState.VCCP);
    }
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(pins.hp, kLvLow);
    Ck(0);
    Da(0);
    if (algo == kAlgoSerialOtp156) {
        if (SubAlgo1 == 0) Ck(1);
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(5);
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        HwFunc.Delay(20);
    } else {
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(10);
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        HwFunc.SetPin(pins.hp, kLvFloat);
        HwFunc.DelayMs(10);
    }
}

void Command(int cmd) {
    Start();
    SendByte(cmd);
    SendByte(static_cast<int>(ChipStart >> 8 & 0xFF));
    SendByte(static_cast<int>(ChipStart & 0xFF));
}

int Read(int a, int type) {
    if (!Place(a)) return -1;
    PowerScope power(Exit);
    Entry(kRead);
    Command(kCmdRead);
    PinSampler s;
    CellReader r;
    r.samples = &s;
    r.Issue = [&s](std::uint32_t) {
        ReceiveByte(s);
        return 1;
    };
    r.Value = [&s] { return Assemble(s); };
    const int res = WalkRead(DeviceRange(), r, type);
    if (a == kAlgoSerialOtp156 || res == 1) {
        SendByte(kEnd);
        Stop();
    }
    return res;
}

int Program(int a) {
    if (!Place(a)) return -1;
    PowerScope power(Exit);
    Entry(kProgram);
    Command(kCmdProgram);
    const auto send = [] {
        SendByte(static_cast<int>(OpState.pgm_d & 0xFF));
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        return 1;
    };
    // Record 157 ends the transaction only after the last address.
    const int res = PgmLoop8(ChipStart, ChipEnd, send);
    if (a == kAlgoSerialOtp156 || res == 1) {
        SendByte(kEnd);
        Stop();
    }
    return res;
}

int Protect(int a) {
    if (!Place(a)) return -1;
    PowerScope power(Exit);
    Entry(kProgram);
    Start();
    for (int v : {kCmdProtect, 0x0E, 0x3F, 0x00}) SendByte(v);
    if (a == kAlgoSerialOtp156) HwFunc.Delay(10);
    SendByte(kEnd);
    Stop();
    return 1;
}

}  // namespace

bool SerialOtpPinsOf(int a, int subAlgo, int pinCount, SerialOtpPins& out) {
    if (a == kAlgoSerialOtp156) {
        for (const auto& r : kPins156)
            for (int i = 0; i < r.n; ++i)
                if (r.subAlgos[i] == subAlgo) {
                    out = r.pins;
                    return true;
                }
        return false;
    }
    for (const auto& r : kPins157)
        if (r.pinCount == pinCount) {
            out = r.pins;
            return true;
        }
    return false;
}

int Rd_156(int type) { return Read(kAlgoSerialOtp156, type); }
int Pgm_156() { return Program(kAlgoSerialOtp156); }
int Sec_156() { return Protect(kAlgoSerialOtp156); }
int Rd_157(int type) { return Read(kAlgoSerialOtp157, type); }
int Pgm_157() { return Program(kAlgoSerialOtp157); }
int Sec_157() { return Protect(kAlgoSerialOtp157); }

int Era_157() {
    if (!Place(kAlgoSerialOtp157)) return -1;
    PowerScope power(Exit);
    Entry(kProgram);
    Start();
    for (int v : {kCmdProtect, 0x55, 0x5A, 0xAA}) SendByte(v);
    HwFunc.DelayMs(20);
    SendByte(kEnd);
    Stop();
    return 1;
}

void RegisterSerialCmdOtp() {
    AlgoRecord r;
    r.Group = 6;
    r.Read = Rd_156;
    r.Program = Pgm_156;
    r.Security = Sec_156;
    AddAlgoRecord(AlgoTableId::Main, kAlgoSerialOtp156, r);
    r.Read = Rd_157;
    r.Program = Pgm_157;
    r.Security = Sec_157;
    r.Erase = Era_157;
    AddAlgoRecord(AlgoTableId::Main, kAlgoSerialOtp157, r);
}

}  // namespace fennick
