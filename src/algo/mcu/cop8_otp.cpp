// COP8 serial programming. The programming voltage raised while DI and the
// mode pin are high, ten clocks and the mode pin low start the mode; every
// transfer is then a frame of nine clocks between CK high and CK low. The
// part steps its code address by itself, one byte a frame or programmed
// byte; with the register-select pin high, RI addresses ECON (32), the
// identifier bytes (30, 31) or the eight further bytes (0 to 7). A read of
// a register answers in the frame after the one that addressed it.
//
// Buffer: code bytes, then ECON at Size - 9, then the eight further bytes.
#include "algo/mcu/cop8_otp.h"

#include <array>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// By package pin count: register select, programming voltage, DI, CK, DO,
// RI, program pulse, mode.
constexpr std::array<Cop8Pins, 5> kPins = {{
    {16, 17, 19, 20, 21, 29, 30, 31, 32},
    {20, 15, 17, 18, 19, 31, 32, 33, 34},
    {28, 11, 13, 14, 15, 35, 36, 37, 38},
    {40, 7, 9, 10, 11, 39, 40, 41, 42},
    {44, 5, 7, 8, 9, 41, 42, 43, 44},
}};

constexpr int kKindReadId = 20, kKindProgram = 1, kKindRead = 2;
constexpr int kTypeRead = 2, kTypeVerify = 3, kTypeCompare = 4;
constexpr int kMsgSecured = 193;
constexpr int kProgramTries = 6;  // fixed; pg.Retry is not used
constexpr std::uint32_t kOptionBytes = 9;  // ECON and registers 0 to 7
constexpr std::uint8_t kEconAlwaysSet = 0x80;
constexpr std::uint8_t kMfgIdReadAsZero = 0x20;

Cop8Pins p{};
PinSampler sampler;
// ECON of the last ReadId: masked with 5Fh as the part's Security builds on
// it, and as read, for the warning of a secured part.
std::uint8_t savedEcon = 0, savedEconRaw = 0;

void Clock(int n) {
    HwFunc.DelayQ(3);
    for (int i = 0; i < n; ++i) {
        HwFunc.SetPin(p.ck, 0);
        HwFunc.DelayQ(3);
        HwFunc.SetPin(p.ck, 1);
        HwFunc.DelayQ(3);
    }
}

// Bits 0 to 7 on DI and/or RI, then the ninth clock; framed by CK.
void SendFrame(int data, int reg) {
    HwFunc.SetPin(p.ck, 1);
    for (int i = 0; i < 8; ++i) {
        if (data >= 0) HwFunc.SetPin(p.di, (data >> i) & 1);
        if (reg >= 0) HwFunc.SetPin(p.ri, (reg >> i) & 1);
        Clock(1);
    }
    Clock(1);
    HwFunc.SetPin(p.ck, 0);
}

void SendByte(std::uint8_t d) { SendFrame(d, -1); }
void SendRegister(int r) { SendFrame(-1, r); }
void SendRegisterData(int r, std::uint8_t d) { SendFrame(d, r); }

// One clock, then eight, DO sampled after each (values through the sampler).
void ReceiveByte() {
    HwFunc.SetPin(p.ck, 1);
    Clock(1);
    for (int i = 0; i < 8; ++i) {
        Clock(1);
        sampler.Sample(p.dout);
    }
    HwFunc.SetPin(p.ck, 0);
}

std::uint8_t NextByte() { return static_cast<std::uint8_t>(sampler.NextBits(8)); }

// Pulses with a completion check on DO, then the over-program pulse.
int ProgramPulses() {
    HwFunc.Delay(3);
    for (int i = 0; i < kProgramTries; ++i) {
        PinPulseUs(p.pgm, kPulseHighLow, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.Delay(3);
        const int done = SamplePinNow(p.dout);
        if (done < 0) return kFailure;
        if (done == 1) {
            PinPulseUs(p.pgm, kPulseHighLow, static_cast<std::uint32_t>(pg.Topwp));
            HwFunc.Delay(3);
            return kSuccess;
        }
    }
    return kFailure;
}

int ProgramByte(std::uint8_t d) {
    SendByte(d);
    return ProgramPulses();
}

int ProgramRegister(int r, std::uint8_t d) {
    SendRegisterData(r, d);
    return ProgramPulses();
}

// The package's pins, a code range the part can be stepped to (it counts
// from 0), or "Wrong setting!" before any supply is switched.
bool TakePins() {
    const auto pins = Cop8PinsOf(PinInfo(CurDev.PinStyle).PinCount);
    if (!pins || CurDev.Size <= kOptionBytes || ChipEnd + 1 < kOptionBytes || ChipEnd >= CurDev.Size) {
        LogLine("Wrong setting!");
        return false;
    }
    if (ChipStart != 0) {
        LogLine("The part counts its addresses from 0: the device range must start at 0.");
        return false;
    }
    p = *pins;
    return true;
}

void Entry(int kind) {
    sampler.Clear();
    USB_Func.VfyPage = 256;
    OpState.blankchar = 0;
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    if (kind != kKindReadId && (savedEconRaw & kCop8EconSecurity)) LogMsgNo(kMsgSecured);
    OpState.VCCP = kind == kKindProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, 50);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    AllPinsLow();
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {p.regSelect, p.di, p.ck, p.ri, p.pgm, p.mode}) HwFunc.SetPin(pin, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.SetPin(p.di, 1);
    HwFunc.SetPin(p.mode, 1);
    HwFunc.DelayQ(3);
    VppPinSwitch(p.vpp, 1, pg.Vpp / 10);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(p.di, 0);
    HwFunc.SetPin(p.ck, 1);
    Clock(10);
    HwFunc.SetPin(p.ck, 0);
    HwFunc.SetPin(p.mode, 0);
}

void Exit() {
    HwFunc.SetPin(p.regSelect, 0);
    HwFunc.SetPin(p.di, 1);
    HwFunc.SetPin(p.mode, 1);
    HwFunc.VppOnOff(0, 50);
    VppPinSwitch(p.vpp, 0, 50);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

template <typename Body>
int Operation(int kind, Body body) {
    if (!TakePins()) return kFailure;
    PowerScope power([] {
        Exit();
        PowerDownSocket();
    });
    Entry(kind);
    return body();
}

// ECON as the part holds it now.
int ReadEcon(std::uint8_t& econ) {
    HwFunc.SetPin(p.regSelect, 1);
    sampler.Clear();
    SendRegister(kCop8RegEcon);
    ReceiveByte();
    if (sampler.Collect() != kSuccess) return kFailure;
    econ = NextByte();
    sampler.Clear();
    return kSuccess;
}

int CellOf(std::uint32_t addr) { return BufStartCell() + static_cast<int>(addr - ChipStart); }

// ECON and registers 0 to 7 after the code: each through the data step at
// its own buffer cell; ECON only under 5Fh on both sides.
int ReadOptionBytes(int type) {
    HwFunc.SetPin(p.regSelect, 1);
    sampler.Clear();
    for (std::uint32_t i = 0; i < kOptionBytes; ++i) {
        SendRegister(i == 0 ? kCop8RegEcon : static_cast<int>(i - 1));
        ReceiveByte();
    }
    HwFunc.SetPin(p.regSelect, 0);
    if (sampler.Collect() != kSuccess) return kFailure;
    ReserveCmpBuf(kOptionBytes);
    for (std::uint32_t i = 0; i < kOptionBytes; ++i) CmpBuf[i] = NextByte();
    sampler.Clear();
    const std::uint32_t econAddr = CurDev.Size - kOptionBytes;
    SetBufPage(0);
    for (std::uint32_t i = 0; i < kOptionBytes; ++i) {
        OpState.CurAddr = econAddr + i;
        OpState.Cur = CellOf(econAddr + i);
        std::uint32_t v = CmpBuf[i];
        if (i == 0) {
            v &= kCop8EconMask;
            if (type == kTypeVerify || type == kTypeCompare)
                v |= Buffer8[OpState.Cur] & static_cast<std::uint8_t>(~kCop8EconMask);
        }
        OpState.read_d = v;
        if (BlkRdVfy8(type) != kSuccess) return kFailure;
    }
    if (type == kTypeRead) LogPrintf(" ECON:%02Xh", CmpBuf[0]);
    return kSuccess;
}

}  // namespace

std::optional<Cop8Pins> Cop8PinsOf(int pinCount) {
    for (const Cop8Pins& row : kPins)
        if (row.pinCount == pinCount) return row;
    return std::nullopt;
}

int RdIdCOP8() {
    return Operation(kKindReadId, [] {
        HwFunc.SetPin(p.regSelect, 1);
        sampler.Clear();
        for (int r : {kCop8RegMfg, kCop8RegDev, kCop8RegEcon}) {
            SendRegister(r);
            ReceiveByte();
        }
        if (sampler.Collect() != kSuccess) return kFailure;
        IdRd = NextByte();
        IdRd2 = NextByte();
        savedEconRaw = NextByte();
        sampler.Clear();
        DbgPrintf("MfgIdRd:%02X, DevIdRd:%02X", IdRd, IdRd2);
        DbgPrintf("COP8Econ:%02X", savedEconRaw);
        savedEcon = savedEconRaw & kCop8EconMask;
        if (IdRd == kMfgIdReadAsZero) IdRd = 0;
        return kSuccess;
    });
}

int RdCOP8(int type) {
    return Operation(kKindRead, [type] {
        HwFunc.SetPin(p.ck, 1);
        Clock(9);
        HwFunc.SetPin(p.ck, 0);
        SetBufPage(0);
        OpState.Cur = CellOf(ChipStart);
        sampler.Clear();
        CellReader r;
        r.Issue = [](std::uint32_t) {
            ReceiveByte();
            return kSuccess;
        };
        r.Value = [] { return static_cast<std::uint32_t>(NextByte()); };
        r.samples = &sampler;
        int result = kSuccess;
        if (ChipEnd >= ChipStart + kOptionBytes) result = WalkRead({ChipStart, ChipEnd - kOptionBytes}, r, type);
        sampler.Clear();
        if (result != kSuccess) return result;
        return ReadOptionBytes(type);
    });
}

int PgmCOP8() {
    return Operation(kKindProgram, [] {
        SetBufPage(0);
        OpState.Cur = CellOf(ChipStart);
        int r = kSuccess;
        if (ChipEnd >= ChipStart + kOptionBytes)
            r = PgmLoop8(ChipStart, ChipEnd - kOptionBytes,
                         [] { return ProgramByte(static_cast<std::uint8_t>(OpState.pgm_d)); });
        if (r != kSuccess) return r;
        const std::uint32_t econAddr = CurDev.Size - kOptionBytes;
        HwFunc.SetPin(p.regSelect, 1);
        OpState.pgm_d = (Buffer8[CellOf(econAddr)] | kEconAlwaysSet) & static_cast<std::uint8_t>(~kCop8EconSecurity);
        DbgPrintf("PgmCOP8() pgm_d:%02X", static_cast<unsigned>(OpState.pgm_d));
        r = ProgramRegister(kCop8RegEcon, static_cast<std::uint8_t>(OpState.pgm_d));
        if (r != kSuccess) return r;
        DbgPrintf("test");
        for (int i = 0; i < 8 && r == kSuccess; ++i) {
            OpState.pgm_d = Buffer8[CellOf(econAddr + 1 + static_cast<std::uint32_t>(i))];
            r = ProgramRegister(i, static_cast<std::uint8_t>(OpState.pgm_d));
        }
        HwFunc.SetPin(p.regSelect, 0);
        return r;
    });
}

// ECON is read from the part in the same power cycle: the value of an
// earlier ReadId may belong to another chip.
int SecCOP8() {
    return Operation(kKindProgram, [] {
        std::uint8_t econ = 0;
        if (ReadEcon(econ) != kSuccess) return kFailure;
        savedEconRaw = econ;
        savedEcon = econ & kCop8EconMask;
        HwFunc.SetPin(p.regSelect, 1);
        OpState.pgm_d = savedEcon | 0xA0;
        return ProgramRegister(kCop8RegEcon, static_cast<std::uint8_t>(OpState.pgm_d));
    });
}

void RegisterCop8Otp() {
    AlgoRecord r;
    r.Group = 11;
    r.ReadId = RdIdCOP8;
    r.Read = RdCOP8;
    r.Program = PgmCOP8;
    r.Security = SecCOP8;
    AddAlgoRecord(AlgoTableId::Main, kAlgoCop8, r);
}

}  // namespace fennick
