// PIC16C5x parallel program/verify mode. With VPP on MCLR the program
// counter sits at the configuration word (FFFh); each OSC1 clock moves it on
// by one (the word of the current address is on the port while OSC1 is
// high), and a low pulse on T0CKI programs the word driven onto the port.
// RA0-RA3 carry bits 0-3, RB0-RB7 bits 4-11. OTP parts can only clear bits:
// a word is pulsed until it reads back right, at most eight times.
#include "algo/pic/pic16c5x_parallel.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo = 110;
constexpr int kSetupProgram = 1, kSetupRead = 2;
constexpr int kDataGroup = 0;
constexpr int kDataBits = 12;
constexpr std::uint16_t kWordMask = 0xFFF;  // also the blank word
constexpr std::uint32_t kCfgAddr = 0xFFF;
constexpr int kPulseTries = 8;
constexpr int kUsbOverPulses = 11;  // the queued models' second pulse, in units of pg.Tpwp
constexpr std::uint32_t kCfgPulseUs = 10000;
constexpr int kReadBatch = 256;

// Socket pins by the package's pin count.
struct Pins16C5x {
    std::array<std::uint8_t, kDataBits> data;  // D0-D3 = RA0-RA3, D4-D11 = RB0-RB7
    std::uint8_t strobe;                       // T0CKI, the program strobe
    std::uint8_t clock;                        // OSC1, the address clock
    std::uint8_t osc2;                         // held high
};
constexpr std::array<KeyedPinMap<Pins16C5x>, 2> kPinMaps = {{
    {18, {{32, 33, 16, 17, 21, 22, 23, 24, 25, 26, 27, 28}, 18, 31, 30}},
    {28, {{16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}, 11, 37, 36}},
}};

Pins16C5x pins;

std::uint32_t GetWord16C5x() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, kDataBits - 1) & kWordMask);
    return OpState.read_d;
}

void PowerOff16C5x() {
    HwFunc.VppOnOff(0, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, 0);
    HwFunc.GndOnOff(0);
    AllPinsLow();
}

// Set-up and mode entry; the scope powers down. result -1 with nothing
// switched on for a package without pins here.
PowerScope Init16C5x(int op, int& result) {
    result = kFailure;
    OptPicLoadCfg();
    const auto map = PinMapFor<Pins16C5x>(kPinMaps, PackagePinCount());
    if (!HavePinMap(map, "PIC16C5x parallel mode")) return PowerScope([] {});
    pins = *map;
    USB_Func.ReadFunc = GetWord16C5x;
    USB_Func.VfyPage = kReadBatch;
    SetPinGroup(kDataGroup, {pins.data[0], pins.data[1], pins.data[2], pins.data[3], pins.data[4], pins.data[5],
                             pins.data[6], pins.data[7], pins.data[8], pins.data[9], pins.data[10], pins.data[11]});
    OpState.blankcharxx = kWordMask;
    OpState.DataMask = kWordMask;
    OpState.AddrMod = 16;
    OpState.VCCP = op == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(pins.strobe, kLvHigh);
    HwFunc.SetPin(pins.clock, kLvLow);
    HwFunc.SetPin(pins.osc2, kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    result = HwLinkFailed() ? kFailure : kSuccess;
    return PowerScope([] {
        PowerOff16C5x();
        PowerDownSocket();
    });
}

// ---- Bus cycles ----

void Increment() {
    HwFunc.DelayQ(2);
    HwFunc.SetPin(pins.clock, kLvHigh);
    HwFunc.DelayQ(2);
    HwFunc.SetPin(pins.clock, kLvLow);
}

// Steps the counter n times (to ChipStart, or on to the IDs).
void Increments(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) Increment();
}

void ReadGroup() {
    const auto v = HwFunc.RdGroup(kDataGroup, 0, kDataBits - 1);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & kWordMask);
}

// The word of the current address, and on to the next.
void ReadCycle() {
    HwFunc.DelayQ(2);
    HwFunc.SetPin(pins.clock, kLvHigh);
    HwFunc.DelayQ(2);
    ReadGroup();
    HwFunc.SetPin(pins.clock, kLvLow);
}

void ProgramPulse(std::uint32_t us) {
    HwFunc.SetGroup(kDataGroup, 0, kDataBits - 1, OpState.pgm_d);
    HwFunc.SetPin(pins.strobe, kLvLow);
    HwFunc.DelayUs(us);
    HwFunc.SetPin(pins.strobe, kLvHigh);
    HwFunc.FloatGroup(kDataGroup, 0, kDataBits - 1);
    HwFunc.DelayQ(2);
}

// The word just programmed, into read_d on every model.
int VerifyRead() {
    HwFunc.SetPin(pins.strobe, kLvLow);
    ReadGroup();
    HwFunc.SetPin(pins.strobe, kLvHigh);
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        USB_Func.ReadFunc();
    }
    return kSuccess;
}

std::uint32_t Tpwp() { return static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)); }

// The counter steps from word 0 to the first ID word: the part's whole
// program memory, whatever end the user's range has (the range's end would
// land the ID pulses on program words).
std::uint32_t StepsToIds() { return CurDev.Size; }

// ---- Operations ----

int Read16C5x(int type) {
    {
        int r = kFailure;
        PowerScope power = Init16C5x(kSetupRead, r);
        if (r != kSuccess) return r;
        // From the configuration word to word 0, then on to the range's start.
        Increment();
        Increments(ChipStart);
        r = RdLoop16(
            ChipStart, ChipEnd,
            [] {
                ReadCycle();
                return kSuccess;
            },
            type);
        if (r != kSuccess) return r;
    }
    if (type == 2) {
        RdConfigPIC16C5x();
        OptPicRefresh();
    }
    return kSuccess;
}

int Pgm16C5x() {
    int r = kFailure;
    PowerScope power = Init16C5x(kSetupProgram, r);
    if (r != kSuccess) return r;
    Increment();
    Increments(ChipStart);
    return PgmLoop16(ChipStart, ChipEnd, [] {
        OpState.pgm_d &= kWordMask;
        if (OpState.pgm_d != kWordMask) {
            if (LptDirect) {
                bool ok = false;
                for (int i = 0; i < kPulseTries && !ok; ++i) {
                    ProgramPulse(Tpwp());
                    VerifyRead();
                    ok = OpState.read_d == OpState.pgm_d;
                }
                if (!ok) return kFailure;
            } else {
                // The queued models pulse without reading back; Verify checks.
                ProgramPulse(Tpwp());
                ProgramPulse(kUsbOverPulses * Tpwp());
            }
        }
        Increment();
        return kSuccess;
    });
}

}  // namespace

Sec16C5xWord Sec16C5xWordOf(std::uint32_t cfgWord, int subAlgo, bool otpName) {
    std::uint32_t w = cfgWord & kWordMask;
    std::uint16_t filter = 0x000F;
    if (otpName) {
        w |= 0x3;
        filter = 0x0FFF;
    }
    if (subAlgo % 2 == 0 || (cfgWord & 0x8) != 0)
        w |= 0xFF0;
    else
        w &= 0xF;
    return {static_cast<std::uint16_t>(w), filter};
}

void RdConfigPIC16C5x() {
    std::array<std::uint32_t, 5> words{};  // the configuration word, then the IDs
    {
        int r = kFailure;
        PowerScope power = Init16C5x(kSetupRead, r);
        if (r != kSuccess) return;
        ReadCycle();
        words[0] = OpState.read_d;
        Increments(StepsToIds());
        for (std::size_t i = 1; i < words.size(); ++i) {
            ReadCycle();
            words[i] = OpState.read_d;
        }
        if (!LptDirect) {
            if (UsbExecute() != 1) return;
            for (auto& w : words) w = USB_Func.ReadFunc();
        }
    }
    PicCfgWord = words[0];
    SetPicBufWord(kCfgAddr, static_cast<std::uint16_t>(words[0]));
    DbgPrintf("RdConfigPIC16C5x() PicConfigWord:%04x", words[0]);
    for (std::uint32_t i = 0; i < 4; ++i) {
        DbgPrintf("RdConfigPIC16C5x() ID[i]:%04x", words[i + 1]);
        PicIdNibbles[i] = words[i + 1] & 0xFu;
        SetPicBufWord(ChipEnd + 1 + i, static_cast<std::uint16_t>(words[i + 1] & 0xF));
    }
    SetBufPage(0);
}

int SecPIC16C5x() {
    // The working word comes from the buffer (the dialog or the file put it
    // there), never from an earlier device or read.
    OptPicLoadCfg();
    const bool otp = CurDevEntry.Name.find("OTP") != std::string::npos;
    const Sec16C5xWord sec = Sec16C5xWordOf(PicCfgWord, SubAlgo, otp);
    int r = kFailure;
    PowerScope power = Init16C5x(kSetupProgram, r);
    if (r != kSuccess) return r;
    OpState.pgm_d = sec.word;
    ProgramPulse(kCfgPulseUs);
    if (VerifyRead() != kSuccess) return kFailure;
    DbgPrintf("Sec() pgm_d:%04x, read_d:%04x, Filter:%04x", OpState.pgm_d, OpState.read_d, sec.filter);
    if ((OpState.read_d & sec.filter) != (OpState.pgm_d & sec.filter)) return kFailure;
    Increments(1 + StepsToIds());
    for (std::uint32_t i = 0; i < 4; ++i) {
        OpState.pgm_d = PicIdNibbles[i] & 0xFu;
        ProgramPulse(Tpwp());
        if (VerifyRead() != kSuccess) return kFailure;
        if ((OpState.read_d & 0xF) != OpState.pgm_d) return kFailure;
        Increment();
    }
    return kSuccess;
}

void RegisterPic16C5x() {
    AlgoRecord r;
    r.Group = 3;
    r.Read = Read16C5x;
    r.Program = Pgm16C5x;
    r.Security = SecPIC16C5x;
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
    auto& slot = PicCfgRoutineSlotOf(PicCfgRoutines::Pic16C5x);
    slot.read = RdConfigPIC16C5x;
    slot.program = SecPIC16C5x;
}

}  // namespace fennick
