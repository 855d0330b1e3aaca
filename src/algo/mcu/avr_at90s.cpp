// The AT90S parts (117: 20-, 28-, 40- and 44-pin; 125: 28/32-pin parts with
// a calibration byte) on the older, byte-wise form of the high-voltage
// parallel protocol: one byte select BS, no page buffer and no PAGEL, a WR
// pulse and a RDY wait for every byte. Bytes of FFh are never written: an
// erased cell already holds them. Their parts come from the device list.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "algo/mcu/avr_hvpp.h"
#include "algo/mcu/avr_tiny.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "core/sv_fields_avr.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kModeProgram = 1, kModeRead = 2, kModeErase = 5;
constexpr int kStore = 2;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kAdapter139 = 139;
constexpr int kMsgSecured = 193;  // "Device is secured."

// Pins: D0..D7, RESET, XTAL1, RDY, OE, WR, BS (in the BS1 place), XA0, XA1.
constexpr AvrPinRow kPins117_20 = {{26, 27, 28, 29, 30, 31, 32, 33}, 15, 19, 17, 20, 21, 22, 23, 25, 0, 0};
constexpr AvrPinRow kPins28 = {{24, 25, 26, 27, 28, 29, 33, 34}, 11, 19, 13, 14, 15, 16, 21, 22, 0, 0};
constexpr AvrPinRow kPins117_40Vcc40 = {{5, 6, 7, 8, 9, 10, 11, 12}, 13, 23, 15, 16, 17, 18, 19, 20, 0, 0};
constexpr AvrPinRow kPins117_40 = {{5, 6, 7, 8, 9, 10, 11, 12}, 13, 17, 19, 20, 21, 22, 23, 24, 0, 0};
constexpr AvrPinRow kPins117_44Vcc44 = {{4, 5, 6, 7, 8, 9, 10, 11}, 12, 23, 15, 16, 17, 18, 19, 20, 0, 0};
constexpr AvrPinRow kPins117_44 = {{4, 5, 6, 7, 8, 9, 10, 11}, 12, 16, 18, 19, 20, 21, 22, 23, 0, 0};
constexpr AvrPinRow kPins125_32 = {{23, 24, 25, 26, 27, 28, 34, 35}, 40, 18, 10, 11, 12, 13, 20, 21, 0, 0};

std::optional<AvrPinRow> PinMap(int algo) {
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    const std::string_view vcc = pkg.VccPins;
    if (algo == kAlgoAt90s125) {
        if (pkg.PinCount == 28) return kPins28;
        if (pkg.PinCount == 32) return kPins125_32;
        return std::nullopt;
    }
    switch (pkg.PinCount) {
        case 20: return kPins117_20;
        case 28: return kPins28;
        case 40: return vcc == "40" ? kPins117_40Vcc40 : kPins117_40;
        case 44: return vcc == "44" ? kPins117_44Vcc44 : kPins117_44;
        default: return std::nullopt;
    }
}

// EEPROM bytes by the second sub-algorithm; 125's parts with 10 have none.
std::optional<std::uint32_t> EepromBytes(int algo) {
    static constexpr std::array<std::uint32_t, 4> kBytes = {64, 128, 256, 512};
    if (SubAlgo1 < kBytes.size()) return kBytes[SubAlgo1];
    if (algo == kAlgoAt90s125 && SubAlgo1 == 10) return 0;
    return std::nullopt;
}

AvrHvpp hv;
int vccp = 0;
std::uint32_t eepromBytes = 0;
// What the last ReadId read: the fuse byte, and for 125 the lock byte and
// the calibration byte.
std::uint8_t fuseTp = 0xFF, lockBits = 0xFF, calByte = 0xFF;

SvField<std::uint16_t> LockSelection(int algo) { return algo == kAlgoAt90s117 ? svAt90sLock117 : svAt90sLock125; }

// The EEPROM bytes lie in the buffer from the device's size on, whatever
// part of the flash the range covers.
void CursorToEeprom() {
    SetBufPage(0);
    OpState.Cur = static_cast<int>(CurDev.Size) * std::max(OpState.BuffInc, 1) + OpState.BuffOfs;
}

// ---- Primitives ----

// 117: XTAL1 high-low with a DelayQ(3) after each edge; 125: one unit after
// each edge.
void Xtal_117() {
    HwFunc.SetPin(hv.pins.xtal1, kHigh);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(hv.pins.xtal1, kLow);
    HwFunc.DelayQ(3);
}
void Xtal_125() { PinPulseDly2(hv.pins.xtal1, 3, 1, 1); }

// data := value, XA group := xa, XTAL1 strobe, XA := 0.
void Load_117(int xa, std::uint8_t value) {
    hv.SetData(value);
    hv.SetXa(xa);
    Xtal_117();
    hv.SetXa(kXaAddress);
}
void Load_125(int xa, std::uint8_t value) {
    hv.SetData(value);
    hv.SetXa(xa);
    Xtal_125();
    hv.SetXa(kXaAddress);
}
void Load(int algo, int xa, std::uint8_t value) { algo == kAlgoAt90s117 ? Load_117(xa, value) : Load_125(xa, value); }

// 117: high byte first (BS high), then the low byte (BS low).
void LoadAddr16_117(std::uint32_t address) {
    hv.SetBs1(kHigh);
    Load_117(kXaAddress, static_cast<std::uint8_t>(address >> 8));
    hv.SetBs1(kLow);
    Load_117(kXaAddress, static_cast<std::uint8_t>(address));
}
// 125: low byte first (BS low), then the high byte (BS high), BS low.
void LoadAddr16_125(std::uint32_t address) {
    hv.SetBs1(kLow);
    Load_125(kXaAddress, static_cast<std::uint8_t>(address));
    hv.SetBs1(kHigh);
    Load_125(kXaAddress, static_cast<std::uint8_t>(address >> 8));
    hv.SetBs1(kLow);
}
void LoadAddr16(int algo, std::uint32_t a) { algo == kAlgoAt90s117 ? LoadAddr16_117(a) : LoadAddr16_125(a); }

// The write pulse after a data load: BS high for the high byte, WR, RDY.
int WrPulse_117(int bs) {
    if (bs) hv.SetBs1(kHigh);
    PinPulse(hv.pins.wr, 0);
    const int r = hv.WaitReady(200, 10);
    hv.SetBs1(kLow);
    return r;
}
int WrPulse_125(int bs) {
    if (bs) hv.SetBs1(kHigh);
    HwFunc.Delay(10);
    PinPulseUs(hv.pins.wr, 0, 10);
    HwFunc.Delay(20);
    const int r = hv.WaitReady(100, 12);
    hv.SetBs1(kLow);
    return r;
}
int WrPulse(int algo, int bs) { return algo == kAlgoAt90s117 ? WrPulse_117(bs) : WrPulse_125(bs); }

// A byte of FFh is left as the erase left it.
int WrByte(int algo, int bs) {
    if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
    Load(algo, kXaData, static_cast<std::uint8_t>(OpState.pgm_d));
    return WrPulse(algo, bs);
}

// ---- Power ----

void PowerOff_117() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.SetPin(hv.pins.reset, kLow);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, vccp);
    HwFunc.DelayMs(100);
}

void PowerOff_125() {
    // RESET comes down through 5 V before it is switched off.
    if (CurDev.AdtNo == kAdapter139)
        VppPinSet(1, 50, 32);
    else
        HwFunc.VppOnOff(1, 50);
    HwFunc.VppOnOff(0, 50);
    HwFunc.SetPin(hv.pins.reset, kFloat);
    HwFunc.Delay(50);
    if (CurDev.AdtNo == kAdapter139)
        VccPinListOnOff(0, vccp, "21,39");
    else
        HwFunc.VccOnOff(0, vccp);
}

void WordRead();

// Command 0x04 and the fuse and lock word: 117 keeps the high byte as
// FUSEtp, 125 the low byte as FUSEtp and the high byte as LOCKBITS.
int ReadFuseWord(int algo) {
    Load(algo, kXaCommand, kAvrReadFuseLock);
    WordRead();
    std::uint16_t w = hv.lastWord;
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        const auto lo = AvrHvpp::Decode();
        w = static_cast<std::uint16_t>(lo | (AvrHvpp::Decode() << 8));
    }
    if (algo == kAlgoAt90s117) {
        fuseTp = static_cast<std::uint8_t>(w >> 8);
    } else {
        fuseTp = static_cast<std::uint8_t>(w);
        lockBits = static_cast<std::uint8_t>(w >> 8);
    }
    return 1;
}

// Power-up and programming-mode entry (type 1 program, 2 read, 5 erase and
// ReadId). 1, or -1 ("Wrong setting!" before any supply when the part has
// no pin map or EEPROM size).
int Init(int algo, int type, std::optional<PowerScope>& power) {
    const auto map = PinMap(algo);
    const auto eeprom = EepromBytes(algo);
    if (!map || !eeprom) {
        LogLine("Wrong setting!");
        return -1;
    }
    hv.pins = map->Pins();
    hv.SetGroups();
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    eepromBytes = *eeprom;
    const AvrPins& p = hv.pins;
    const PinLevel rest[] = {{p.reset, kLow}, {p.bs1, kLow},  {p.wr, kHigh},
                             {p.oe, kHigh},   {p.xtal1, kLow}, {p.xa0, kLow}, {p.xa1, kLow}};
    PinPowerUp up;
    up.pull = 0;
    up.groundMs = 100;
    up.groundFirst = true;
    up.rest = rest;
    up.vccMs = 10;
    power.emplace([algo] {
        algo == kAlgoAt90s117 ? PowerOff_117() : PowerOff_125();
        PowerDownSocket();
    });
    ClearQueuedWaitLatch();
    const int program = type == kModeProgram || type == kModeErase;
    const int on = PinPowerOn(up, program ? kModeProgram : kModeRead);
    vccp = OpState.VCCP;
    if (on != 1) return -1;
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    if (algo == kAlgoAt90s117) {
        HwFunc.Delay(10);
        HwFunc.SetPin(p.reset, kFloat);
    } else {
        HwFunc.SetPin(p.reset, kFloat);
        HwFunc.Delay(20);
    }
    hv.SetData(0xFF);
    if (type != kModeErase) {
        // The lock state of the chip in the socket, read now (not kept from
        // an earlier ReadId, which may have seen another chip); the
        // operation goes on.
        if (ReadFuseWord(algo) != 1) return -1;
        const std::string secured = MsgText(kMsgSecured);
        if (algo == kAlgoAt90s117) {
            if ((fuseTp & 0xC0) == 0x40) LogPrintf("%s(Lock bit 1)", secured.c_str());
            else if (fuseTp < 0x40) LogPrintf("%s(Lock bit 1 and 2)", secured.c_str());
        } else {
            if ((lockBits & 6) == 4) LogLine(" Device Secured!(Lock bit 1)");
            else if ((lockBits & 6) == 0) LogLine(" Device Secured!(Lock bit 1 and 2)");
        }
    }
    return UsbFlush() == -1 ? -1 : 1;
}

// The records' power-ups: their differences are rows of Init.
int Init_117(int type, std::optional<PowerScope>& power) { return Init(kAlgoAt90s117, type, power); }
int Init_125(int type, std::optional<PowerScope>& power) { return Init(kAlgoAt90s125, type, power); }
int InitOf(int algo, int type, std::optional<PowerScope>& power) {
    return algo == kAlgoAt90s117 ? Init_117(type, power) : Init_125(type, power);
}

// ---- Reads ----

// Both bytes of the loaded word: OE low, the low byte, BS high, the high
// byte, OE high, BS low.
void WordRead() { hv.IssueWordRead(0); }

int RdIdBody(int algo) {
    Load(algo, kXaCommand, kAvrReadSignature);
    // Signature 0 (a word on 125: its high byte is the calibration byte),
    // 1 and 2, then command 0x04 and the fuse and lock word.
    std::array<std::uint8_t, 6> got{};
    for (std::uint32_t i = 0; i < 3; ++i) {
        LoadAddr16(algo, i);
        if (algo == kAlgoAt90s125 && i == 0) {
            WordRead();
            if (LptDirect) {
                got[0] = static_cast<std::uint8_t>(hv.lastWord);
                got[3] = static_cast<std::uint8_t>(hv.lastWord >> 8);
            }
        } else {
            hv.IssueRead();
            if (LptDirect) got[i] = static_cast<std::uint8_t>(OpState.read_d);
        }
    }
    Load(algo, kXaCommand, kAvrReadFuseLock);
    WordRead();
    if (LptDirect) {
        got[4] = static_cast<std::uint8_t>(hv.lastWord);
        got[5] = static_cast<std::uint8_t>(hv.lastWord >> 8);
    } else {
        if (UsbExecute() != 1) return -1;
        // Decoded in the order read.
        const int order125[] = {0, 3, 1, 2, 4, 5};
        const int order117[] = {0, 1, 2, 4, 5};
        if (algo == kAlgoAt90s125)
            for (int i : order125) got[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(AvrHvpp::Decode());
        else
            for (int i : order117) got[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(AvrHvpp::Decode());
    }
    if (algo == kAlgoAt90s117) {
        fuseTp = got[5];
    } else {
        fuseTp = got[4];
        lockBits = got[5];
        calByte = got[3];
    }
    DbgPrintf("ID[0]:%02x ID[1]:%02x ID[2]:%02x FUSEtp:%02x", got[0], got[1], got[2], fuseTp);
    if (algo == kAlgoAt90s125) DbgPrintf("CALBYTE:%02x,LOCKBITS:%02x", calByte, lockBits);
    IdRd = got[0];
    IdRd2 = got[1];
    return 1;
}

int RdId(int algo) {
    std::optional<PowerScope> power;
    if (InitOf(algo, kModeErase, power) != 1) return -1;
    return FinishWithWaits(RdIdBody(algo));
}

int Read(int algo, int type) {
    int r;
    {
        std::optional<PowerScope> power;
        if (InitOf(algo, kModeRead, power) != 1) return -1;
        Load(algo, kXaCommand, kAvrReadFlash);
        r = WalkRead(DeviceRange(), WordPairReader(hv, ChipStart, [algo](std::uint32_t w) { LoadAddr16(algo, w); }, 0),
                     type);
        // The EEPROM follows the flash in every pass, the blank check too:
        // a chip erase clears it on these parts.
        if (r == 1 && eepromBytes > 0) {
            Load(algo, kXaCommand, kAvrReadEeprom);
            CellReader eeprom;
            eeprom.Issue = [algo](std::uint32_t addr) {
                LoadAddr16(algo, addr);
                hv.IssueRead();
                return 1;
            };
            CursorToEeprom();
            r = WalkRead({0, eepromBytes - 1}, eeprom, type);
        }
        r = FinishWithWaits(r);
    }
    // The fuse byte of the chip in the socket, read at the power-up.
    if (r == 1 && type == kStore) svAt90sFuse.Set(fuseTp);
    return r;
}

// ---- Programming ----

int ProgramArrays(int algo) {
    Load(algo, kXaCommand, kAvrWriteFlash);
    CellWriter flash;
    flash.Cell = [algo](std::uint32_t addr) {
        if (addr % 2 == 0 || addr == ChipStart) LoadAddr16(algo, addr / 2);
        return WrByte(algo, static_cast<int>(addr % 2));
    };
    int r = WalkProgram(DeviceRange(), flash);
    if (r != 1 || eepromBytes == 0) return r;
    Load(algo, kXaCommand, kAvrWriteEeprom);
    CellWriter eeprom;
    eeprom.Cell = [algo](std::uint32_t addr) {
        LoadAddr16(algo, addr);
        return WrByte(algo, 0);
    };
    CursorToEeprom();
    return WalkProgram({0, eepromBytes - 1}, eeprom);
}

// 117: the fuse byte with the bits of no fuse erased, a 1.5 ms WR pulse, and
// SPIEN and FSTRT (bits 5 and 0) read back by ReadId.
int PgmFuse_117() {
    const auto value = static_cast<std::uint8_t>(svAt90sFuse.Get() | 0xDE);
    DbgPrintf("FUSE:%x", value);
    {
        std::optional<PowerScope> power;
        if (Init_117(kModeProgram, power) != 1) return -1;
        Load_117(kXaCommand, kAvrWriteFuse);
        Load_117(kXaData, value);
        PinPulseUs(hv.pins.wr, 0, 1500);
        if (FinishWithWaits(1) != 1) return -1;
    }
    if (RdId(kAlgoAt90s117) != 1) return -1;
    return (value & 0x21) == (fuseTp & 0x21) ? 1 : -1;
}

// 125: the forced bits of the part group erased, the rest from the setting.
int PgmFuse_125() {
    const std::uint8_t forced = SubAlgo == 0 ? 0xC0 : 0xE0;
    const auto value = static_cast<std::uint8_t>(forced | svAt90sFuse.Get());
    DbgPrintf("FUSE:%x", value);
    {
        std::optional<PowerScope> power;
        if (Init_125(kModeProgram, power) != 1) return -1;
        Load_125(kXaCommand, kAvrWriteFuse);
        Load_125(kXaData, value);
        if (FinishWithWaits(WrPulse_125(0)) != 1) return -1;
    }
    if (RdId(kAlgoAt90s125) != 1) return -1;
    return ((value ^ fuseTp) & static_cast<std::uint8_t>(~forced)) == 0 ? 1 : -1;
}

int Program(int algo) {
    if (algo == kAlgoAt90s125 && SubAlgo != 0 && SubAlgo != 1 && PinMap(algo)) {
        // No forced fuse bits are known for another group.
        LogLine("Wrong setting!");
        return -1;
    }
    int r;
    {
        std::optional<PowerScope> power;
        if (InitOf(algo, kModeProgram, power) != 1) return -1;
        r = FinishWithWaits(ProgramArrays(algo));
    }
    if (r != 1) return r;
    return algo == kAlgoAt90s117 ? PgmFuse_117() : PgmFuse_125();
}

int Erase(int algo) {
    {
        std::optional<PowerScope> power;
        if (InitOf(algo, kModeErase, power) != 1) return -1;
        if (algo == kAlgoAt90s117 && SubAlgo == 0 && SubAlgo1 == 1) HwFunc.SetLevel(4, vccp - 21);
        Load(algo, kXaCommand, kAvrChipErase);
        if (algo == kAlgoAt90s117) {
            PinPulseUs(hv.pins.wr, 0, 10000);
        } else {
            PinPulse(hv.pins.wr, 0);
            HwFunc.DelayMs(10);
        }
        if (FinishWithWaits(1) != 1) return -1;
    }
    RdId(algo);
    return 1;
}

int Security(int algo) {
    const int selection = LockSelection(algo).Get();
    if (selection == 0) return 1;
    if (selection != 1 && selection != 2) {
        LogLine("Wrong setting!");
        return -1;
    }
    std::optional<PowerScope> power;
    if (InitOf(algo, kModeProgram, power) != 1) return -1;
    Load(algo, kXaCommand, kAvrWriteLock);
    Load(algo, kXaData, selection == 1 ? 0xFD : 0xF9);
    return FinishWithWaits(WrPulse(algo, 0));
}

void Register(int algo, int (*id)(), int (*rd)(int), int (*pgm)(), int (*era)(), int (*sec)()) {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = id;
    r.Read = rd;
    r.Program = pgm;
    r.Erase = era;
    r.Security = sec;
    r.Option = DevOptionRoutine(algo);
    AddAlgoRecord(AlgoTableId::Main, algo, r);
}

}  // namespace

int RdId_117() { return RdId(kAlgoAt90s117); }
int Rd_117(int type) { return Read(kAlgoAt90s117, type); }
int Pgm_117() { return Program(kAlgoAt90s117); }
int Era_117() { return Erase(kAlgoAt90s117); }
int Sec_117() { return Security(kAlgoAt90s117); }
int RdId_125() { return RdId(kAlgoAt90s125); }
int Rd_125(int type) { return Read(kAlgoAt90s125, type); }
int Pgm_125() { return Program(kAlgoAt90s125); }
int Era_125() { return Erase(kAlgoAt90s125); }
int Sec_125() { return Security(kAlgoAt90s125); }

void RegisterAvrAt90s() {
    Register(kAlgoAt90s117, RdId_117, Rd_117, Pgm_117, Era_117, Sec_117);
    Register(kAlgoAt90s125, RdId_125, Rd_125, Pgm_125, Era_125, Sec_125);
}

}  // namespace fennick
