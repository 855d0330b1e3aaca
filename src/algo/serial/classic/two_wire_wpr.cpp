// Algorithm 14 never looks at an acknowledge: SDA is driven low in every
// ninth clock and each page waits the fixed write time. Algorithm 16 releases
// SDA for the acknowledge and waits for the end of each write by acknowledge
// polling. Both reach the register at the top of the part with the enable
// values 0x02 and 0x06 before it takes a new value.
#include "algo/serial/classic/two_wire_wpr.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "algo/serial/classic/eeprom_settings.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/bus/two_wire_master.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr std::uint8_t kChangeAlgoGroup = 4;
constexpr int kReadBatch = 256;
constexpr int kPollTries = 100;
constexpr std::uint32_t kPollDelay = 100;
constexpr std::uint32_t kBusWait = 3;
constexpr int kAddrGroup = 0;

struct WprPins {
    std::uint8_t a0, a1, a2, sda, scl, wp;
};

// By the package's pin count.
constexpr KeyedPinMap<WprPins> kPins14[] = {
    {8, {21, 22, 23, 25, 26, 27}},
    {14, {18, 19, 23, 25, 26, 30}},
    {16, {17, 18, 23, 25, 26, 31}},
    {20, {48, 17, 21, 27, 28, 32}},
};
constexpr KeyedPinMap<WprPins> kPins16[] = {
    {8, {21, 22, 23, 25, 26, 27}},
    {14, {18, 19, 23, 25, 26, 30}},
    {20, {48, 17, 21, 27, 28, 32}},
};
// Algorithm 16, SubAlgo 2 on a 14-pin package.
constexpr WprPins kPins16Sub2Pkg14{48, 21, 22, 26, 27, 28};
constexpr std::uint8_t kFreePin = 48;  // outside every package of the family

// A0..A2 levels of algorithm 14 by SubAlgo1 (bit 0 = A0).
constexpr std::array<std::uint8_t, 4> kAddrPattern14 = {2, 5, 4, 7};

struct Family {
    int algo;
    WprPins pins{};
    TwoWireScheme scheme{};
    std::uint32_t reg = 0;  // byte address of the protect register
    TwoWireMaster bus;
    int vccMs = 10;
};

Family fam;

std::uint32_t LastAddress() { return CurDev.Size ? CurDev.Size - 1 : 0; }

// The set-up's choices: pins, address scheme and register address. False
// (logged) when the package or the variant has none.
bool Choose(int algo) {
    fam.algo = algo;
    const int pins = PackagePinCount();
    std::optional<WprPins> map;
    if (algo == kAlgoWpr14) {
        map = PinMapFor<WprPins>(kPins14, pins);
        if (map && SubAlgo1 == 2) map->a0 = kFreePin;
        // Base 0x80 for SubAlgo 0, 0x00 for every other one-byte scheme; 2
        // has two address bytes.
        switch (SubAlgo) {
            case 0: fam.scheme = {0x80, 7, 0x7E, 1, 0x81, true}; break;
            case 2: fam.scheme = {0xA0, 0, 0, 2, 0xA1, false}; break;
            default: fam.scheme = {0x00, 7, 0x7E, 1, 0x01, true}; break;
        }
        // The register sits in the last page of the part; two-byte parts
        // reach it at 0xFFFF.
        fam.reg = SubAlgo == 2 ? 0xFFFF : (LastAddress() | 0xFF);
        fam.vccMs = 100;
    } else {
        map = PinMapFor<WprPins>(kPins16, pins);
        if (map && SubAlgo == 2) map->a0 = kFreePin;
        if (map && SubAlgo == 2 && pins == 14) map = kPins16Sub2Pkg14;
        switch (SubAlgo) {
            case 0: fam.scheme = {0xA0, 0, 0, 2, 0xA1, false}; fam.reg = 0xFFFF; break;
            case 1: fam.scheme = {0xA0, 7, 0x1E, 1, 0xA1, false}; fam.reg = 0x0FFF; break;
            case 2: fam.scheme = {0x80, 7, 0x7E, 1, 0x81, false}; fam.reg = 0x1FFF; break;
            default:
                // Without an address phase the data would land wherever the
                // part's counter stands.
                DbgPrintf("Wrong setting SubAlgo:%d", static_cast<int>(SubAlgo));
                return false;
        }
        fam.vccMs = 10;
    }
    if (!map) {
        RefusePinMap("two-wire EEPROM");
        return false;
    }
    fam.pins = *map;
    TwoWirePins bus{.sda = map->sda, .scl = map->scl, .wait = kBusWait, .waitQueued = true, .waitBefore = true,
                    .startEnd = -1, .stopEnd = 0, .conditionWait = kBusWait};
    fam.bus.UsePins(bus);
    fam.bus.ack = algo == kAlgoWpr14 ? AckPolicy::DriveLow : AckPolicy::Release;
    return true;
}

void PowerOff() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
}

int PowerOn(int op) {
    USB_Func.ReadFunc = fam.bus.ReadBackDecoder();
    USB_Func.VfyPage = kReadBatch;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    USB_Func.PgmPage = std::max(pg.Page, 1);
    OpState.AddrMod = 16;
    SetPinGroup(kAddrGroup, {fam.pins.a0, fam.pins.a1, fam.pins.a2});
    const int pattern = fam.algo == kAlgoWpr14 ? kAddrPattern14[SubAlgo1 & 3] : 0;
    const std::array<PinLevel, 5> rest = {{{fam.pins.a0, static_cast<std::uint8_t>(pattern & 1)},
                                           {fam.pins.a1, static_cast<std::uint8_t>((pattern >> 1) & 1)},
                                           {fam.pins.a2, static_cast<std::uint8_t>((pattern >> 2) & 1)},
                                           {fam.pins.scl, kLvLow},
                                           {fam.pins.wp, kLvHigh}}};
    PinPowerUp up;
    up.pull = 1;
    up.rest = rest;
    up.beforeVcc = 100;
    up.vccMs = static_cast<std::uint32_t>(fam.vccMs);
    return PinPowerOn(up, op);
}

// Powers the part for the operation; result -1 when the variant or package
// has no set-up (then nothing is switched on).
PowerScope Prepare(int algo, int op, int& result) {
    if (!Choose(algo)) {
        result = -1;
        return PowerScope([] {});
    }
    result = PowerOn(op);
    return PowerScope([] {
        PowerOff();
        PowerDownSocket();
    });
}

void WriteProtectPin(int level) {
    HwFunc.DelayQ(kBusWait);
    HwFunc.SetPin(fam.pins.wp, level);
    HwFunc.DelayQ(kBusWait);
}

// A byte read with ReadByte, on every model. -1 when the transfer failed.
int TakeByte() {
    if (LptDirect) return static_cast<int>(OpState.read_d & 0xFF);
    if (UsbExecute() != 1) return -1;
    return static_cast<int>(fam.bus.DecodeByte());
}

int ReadArray(int algo, int type) {
    int r = 0;
    PowerScope power = Prepare(algo, 2, r);
    if (r != 1) return -1;
    // The part reads on from where it is addressed: at ChipStart.
    fam.bus.Address(fam.scheme, ChipStart);
    fam.bus.TurnToRead(fam.scheme, ChipStart);
    r = RdLoop8(ChipStart, ChipEnd, [] {
        fam.bus.ReadByte(true);
        return 1;
    }, type);
    fam.bus.Stop();
    return r;
}

// The cells of the running page step from the buffer.
void SendPageData() {
    const int cells = CurPageCells();
    const int step = std::max(OpState.BuffInc, 1);
    for (int i = 0; i < cells; ++i) {
        const long long at = OpState.Cur + static_cast<long long>(i) * step;
        if (at < 0 || at >= static_cast<long long>(kBufWindowSize)) break;
        OpState.pgm_d = Buffer8[at];
        fam.bus.WriteByte(Buffer8[at]);
    }
}

// Write enable and register write enable, as algorithm 14 sends them: the
// second write follows a repeated start.
void Enable14() {
    fam.bus.Address(fam.scheme, fam.reg);
    fam.bus.WriteByte(0x02);
    fam.bus.Address(fam.scheme, fam.reg);
    fam.bus.WriteByte(0x06);
}

void RegisterWrite16(int value) {
    fam.bus.Address(fam.scheme, fam.reg);
    fam.bus.WriteByte(value);
    fam.bus.Stop();
}

int PollWrite(std::uint32_t address) {
    return fam.bus.PollAck(WriteDeviceByte(fam.scheme, address), kPollTries, kPollDelay);
}

int RegisterValue(const SvField<std::uint8_t>& bp, const SvField<std::uint8_t>& wpen) {
    return ((bp.Get() & 3) << 3) | ((wpen.Get() & 1) << 7);
}

void StoreRegister(int value, const SvField<std::uint8_t>& bp, const SvField<std::uint8_t>& wpen) {
    LogPrintf(" Protect Register : %02X", value);
    bp.Set(static_cast<std::uint8_t>((value >> 3) & 3));
    wpen.Set(static_cast<std::uint8_t>((value >> 7) & 1));
}

int ShowOpt24xxx() { return ShowDevOptionOf(CurDev.Algo); }

}  // namespace

int Rd24xxx_14(int type) { return ReadArray(kAlgoWpr14, type); }
int Rd24xxx_16(int type) { return ReadArray(kAlgoWpr16, type); }

int Pgm24xxx_14() {
    int r = 0;
    PowerScope power = Prepare(kAlgoWpr14, 1, r);
    if (r != 1) return -1;
    Enable14();
    WriteProtectPin(kLvLow);
    r = PgmLoop8Page(ChipStart, ChipEnd, [] {
        fam.bus.Address(fam.scheme, OpState.CurAddr);
        SendPageData();
        fam.bus.Stop();
        HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
        return 1;
    });
    WriteProtectPin(kLvHigh);
    return r;
}

int Pgm24xxx_16() {
    int r = 0;
    PowerScope power = Prepare(kAlgoWpr16, 1, r);
    if (r != 1) return -1;
    RegisterWrite16(0x02);
    WriteProtectPin(kLvLow);
    r = PgmLoop8Page(ChipStart, ChipEnd, [] {
        fam.bus.Address(fam.scheme, OpState.CurAddr);
        SendPageData();
        fam.bus.Stop();
        return PollWrite(OpState.CurAddr);
    });
    WriteProtectPin(kLvHigh);
    return r;
}

// The protect register into its option fields; `ack`: the byte read is
// acknowledged before the stop.
int ReadProtectRegister(int algo, bool ack, const SvField<std::uint8_t>& bp, const SvField<std::uint8_t>& wpen) {
    int r = 0;
    int value = -1;
    {
        PowerScope power = Prepare(algo, 2, r);
        if (r != 1) return -1;
        fam.bus.Address(fam.scheme, fam.reg);
        fam.bus.TurnToRead(fam.scheme, fam.reg);
        fam.bus.ReadByte(ack);
        fam.bus.Stop();
        value = TakeByte();
    }
    if (value < 0) return -1;
    StoreRegister(value, bp, wpen);
    return 1;
}

int RdProtReg24xxx_14() { return ReadProtectRegister(kAlgoWpr14, true, svWpr14BlockProtect, svWpr14Wpen); }
int RdProtReg24xxx_16() { return ReadProtectRegister(kAlgoWpr16, false, svWpr16BlockProtect, svWpr16Wpen); }

int PgmProtReg24xxx_14() {
    const int value = RegisterValue(svWpr14BlockProtect, svWpr14Wpen);
    int r = 0;
    PowerScope power = Prepare(kAlgoWpr14, 1, r);
    if (r != 1) return -1;
    Enable14();
    WriteProtectPin(kLvLow);
    fam.bus.Address(fam.scheme, fam.reg);
    fam.bus.WriteByte(value | 0x02);
    fam.bus.Stop();
    HwFunc.DelayMs(10);
    WriteProtectPin(kLvHigh);
    power.Off();
    // Nothing is acknowledged on this bus: only a read of the register tells
    // that the part took it; a failed transfer is a failure.
    return UsbFlush() == -1 ? -1 : 1;
}

int Opt24xxxPgmStatus() {
    const int value = RegisterValue(svWpr16BlockProtect, svWpr16Wpen);
    DbgPrintf("Opt24xxxPgmStatus() %X", value);
    int r = 0;
    PowerScope power = Prepare(kAlgoWpr16, 1, r);
    if (r != 1) return -1;
    WriteProtectPin(kLvLow);
    RegisterWrite16(0x02);
    RegisterWrite16(0x06);
    RegisterWrite16(value | 0x02);
    r = PollWrite(fam.reg);
    WriteProtectPin(kLvHigh);
    return r;
}

void RegisterTwoWireWpr() {
    AlgoRecord r14;
    r14.Group = kChangeAlgoGroup;
    r14.Read = Rd24xxx_14;
    r14.Program = Pgm24xxx_14;
    r14.Security = PgmProtReg24xxx_14;
    r14.Option = ShowOpt24xxx;
    AddAlgoRecord(AlgoTableId::Main, kAlgoWpr14, r14);
    AlgoRecord r16 = r14;
    r16.Read = Rd24xxx_16;
    r16.Program = Pgm24xxx_16;
    r16.Security = Opt24xxxPgmStatus;
    AddAlgoRecord(AlgoTableId::Main, kAlgoWpr16, r16);
}

}  // namespace fennick
