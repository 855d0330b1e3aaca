// The ATtiny26/ATtiny2313 record (380), the ATtiny261/461/861-type record
// (455) and the AT90CAN/AT90USB/AT90PWM record (456): the high-voltage
// parallel protocol with each record's own pins, strobes, power-up and
// settings. Their parts come from the device list. The 20-pin ATtiny parts
// share pins between roles (PAGEL with BS1, BS2 with XA1): a fall of BS1
// after a high byte is the PAGEL strobe that latches the word.
#include "algo/mcu/avr_tiny.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "algo/mcu/avr_hvpp.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "core/sv_fields_avr.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kModeProgram = 1, kModeRead = 2;
constexpr int kBlank = 0, kStore = 2, kVerify = 3;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr std::uint32_t kFuseSettle = 300;  // HwFunc.Delay units after each good fuse byte

bool In(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// ---- Pin maps ----

constexpr AvrPinRow kPins380Tiny2313 = {{26, 27, 28, 29, 30, 31, 32, 33}, 15, 19, 17, 20, 21, 22, 23, 25, 22, 25};
constexpr AvrPinRow kPins20 = {{34, 33, 32, 31, 28, 27, 26, 25}, 24, 21, 23, 22, 15, 18, 16, 17, 18, 17};
constexpr AvrPinRow kPins32 = {{38, 37, 35, 34, 29, 27, 26, 25}, 23, 19, 22, 20, 10, 14, 11, 12, 14, 12};
constexpr AvrPinRow kPins456_64 = {{8, 9, 10, 11, 12, 13, 14, 15}, 7, 16, 17, 18, 19, 20, 21, 22, 23, 39};
constexpr AvrPinRow kPins456_24 = {{20, 21, 28, 32, 33, 34, 35, 36}, 14, 22, 15, 16, 17, 24, 25, 26, 27, 23};

std::optional<AvrPinRow> PinMap(int algo) {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    switch (algo) {
        case kAlgoTiny380:
            if (pins == 20) return CurDevName.starts_with("ATTINY2313") ? kPins380Tiny2313 : kPins20;
            if (pins == 32) return kPins32;
            return std::nullopt;
        case kAlgoTiny455:
            if (pins == 20) return kPins20;
            if (pins == 32) return kPins32;
            return std::nullopt;
        default:
            if (pins == 64) return kPins456_64;
            if (pins == 24) return kPins456_24;
            return std::nullopt;
    }
}

// ---- Strobes ----

// 380: every strobe one unit held and one after.
constexpr AvrStrobe kStrobe380 = {0, 1, 1};
// 455: XTAL1 and WR pulses without waits.
constexpr AvrStrobe kBare = {0, 0, 0};
constexpr AvrStyle kStyle455 = {kBare, kBare, kBare, kBare, kBare, kBare, kBare, kBare, 0};
// 456: command and data loads hold XTAL1 for 10 units, address bytes for 1;
// WR without waits, except the flash page write (1 us); PAGEL 1 us.
constexpr AvrStyle kStyle456 = {
    {0, 10, 10}, {0, 1, 1}, {0, 1, 1}, {0, 10, 10}, kBare, {0, 1, 0, true}, kBare, {0, 1, 0, true}, 5,
};
constexpr AvrStyle kStyle380 = {kStrobe380, kStrobe380, kStrobe380, kStrobe380, kStrobe380,
                                kStrobe380, kStrobe380, kStrobe380, 0};

// ---- Settings and records ----

// EEPROM end address by the second sub-algorithm.
constexpr std::array<std::uint32_t, 3> kEepromEnd455 = {127, 255, 511};
constexpr std::array<std::uint32_t, 6> kEepromEnd456 = {127, 255, 511, 1023, 2047, 4095};
constexpr std::uint32_t kEepromEnd380 = 127;

AvrHvpp hv;
int algo = 0;  // the record of the current power cycle
int vccp = 0;
std::uint32_t eepromEnd = 0;

bool Ext380() { return SubAlgo == 10; }

// 380's strobe of a pin: mode 3 high-low, any other mode low-high, held one
// unit and followed by one.
constexpr int kStrobeHigh380 = 3, kStrobeLow380 = 2;
void Strobe_380(int pin, int mode) { hv.Strobe(pin, mode == kStrobeHigh380, kStrobe380); }

std::uint32_t FuseSetting() {
    return algo == kAlgoTiny380 ? svAvrFuse28728.Get() : svArTiny2xFuse.Get();
}

// A settings record that never held this part's fuses (0) takes the
// part's factory fuses; 0 would program every fuse, clock source included.
std::optional<std::uint32_t> FuseValue(const TinyFuseRecord& rec) {
    std::uint32_t v = FuseSetting();
    if (v == 0) {
        const auto factory = TinyFactoryFuses(algo, SubAlgo);
        if (!factory) return std::nullopt;
        v = *factory;
        if (algo == kAlgoTiny380)
            svAvrFuse28728.Set(v);
        else
            svArTiny2xFuse.Set(v);
    }
    return v | rec.orValue;
}

void StoreFuseLock(const AvrFuseLock& got) {
    if (algo == kAlgoTiny380) {
        svAvrFuse28728.Set(got.fuses);
        svAvrLockBits.Set(static_cast<std::uint16_t>(got.lock | 0xFC));
        return;
    }
    // 455 and 456 keep the fuses of the groups they know only.
    if (In(SubAlgo, {0, 1, 2})) svArTiny2xFuse.Set(got.fuses);
    svTiny2xLockBits.Set(got.lock);
    svTiny2xCalByte.Set(got.calibration);
}

// The EEPROM bytes lie in the buffer from the device's size on. Taking them
// from where a shorter flash range ends would write flash cells of the file
// into the EEPROM, and a read would overwrite those cells.
void CursorToEeprom() {
    const auto cell = static_cast<std::uint32_t>(CurDev.Size) * static_cast<std::uint32_t>(std::max(OpState.BuffInc, 1)) +
                      static_cast<std::uint32_t>(OpState.BuffOfs);
    SetBufPage(cell);
    OpState.Cur = static_cast<int>(cell % 65536);
}

// ---- Power ----

void PowerOff380() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, vccp);
    HwFunc.Reset();
}

void PowerOff455() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.SetPin(hv.pins.reset, kLow);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, vccp);
    UsbFlush();
}

void PowerOff456() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.SetPin(hv.pins.reset, kFloat);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, vccp);
    UsbFlush();
}

// Checks the part's rows before anything is switched: a pin map for the
// package, and for 455 and 456 an EEPROM size and a known part group.
bool RowsKnown(int a) {
    if (!PinMap(a)) return false;
    if (a == kAlgoTiny455) return SubAlgo1 < kEepromEnd455.size() && In(SubAlgo, {0, 1, 2});
    if (a == kAlgoAt90_456) return SubAlgo1 < kEepromEnd456.size() && In(SubAlgo, {0, 1, 2});
    return true;
}

// Power-up and programming-mode entry of the record (type 1 program or
// erase, else read). 1, or -1 ("Wrong setting!" before any supply when a
// row is missing).
int Init(int a, int type, std::optional<PowerScope>& power) {
    if (!RowsKnown(a)) {
        LogLine("Wrong setting!");
        return -1;
    }
    algo = a;
    if (a == kAlgoTiny380 && svAvrFuse28728.Get() == 0) {
        // A settings record never set up for the part: its factory fuses
        // and, with the lock setting 0 as well, no lock bits.
        if (const auto factory = TinyFactoryFuses(a, SubAlgo)) svAvrFuse28728.Set(*factory);
        if (svAvrLockBits.Get() == 0) svAvrLockBits.Set(0xFF);
    }
    hv.pins = PinMap(a)->Pins();
    hv.style = a == kAlgoTiny380 ? kStyle380 : a == kAlgoTiny455 ? kStyle455 : kStyle456;
    hv.SetGroups();
    USB_Func.VfyPage = 256;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    USB_Func.PgmPage = std::max(pg.Page, 1);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = a == kAlgoTiny380 ? 0 : 1;
    eepromEnd = a == kAlgoTiny380 ? kEepromEnd380 : a == kAlgoTiny455 ? kEepromEnd455[SubAlgo1] : kEepromEnd456[SubAlgo1];
    const AvrPins& p = hv.pins;

    PinPowerUp up;
    std::vector<PinLevel> rest;
    if (a == kAlgoTiny380) {
        up.pull = 0;
        up.groundMs = 100;
        up.vccMs = 100;
        rest = {{p.bs1, kLow}, {p.pagel, kLow}, {p.bs2, kLow}, {p.wr, kLow},   {p.oe, kHigh},
                {p.xtal1, kLow}, {p.xa0, kLow}, {p.xa1, kLow}, {p.reset, kLow}};
    } else if (a == kAlgoTiny455) {
        up.pull = 0;
        up.groundMs = 10;
        up.levels = false;  // ground on and 10 ms, the levels left as they are
        up.vccMs = 1;
        rest = {{p.oe, kHigh}, {p.xtal1, kLow}, {p.reset, kLow}};
        DbgPrintf("pg.Page:%d EepromSize:0x%X", pg.Page, eepromEnd + 1);
        DbgPrintf("SubAlgo:%d, SubAlgo1:%d", SubAlgo, SubAlgo1);
    } else {
        up.pull = 1;
        up.groundMs = 100;
        up.vccMs = 1;
        rest = {{p.reset, kLow}, {p.bs1, kLow},   {p.bs2, kLow},   {p.wr, kHigh}, {p.oe, kHigh},
                {p.xtal1, kLow}, {p.pagel, kLow}, {p.xa0, kLow},   {p.xa1, kLow}};
    }
    up.groundFirst = true;
    up.rest = rest;
    // Only the part named exactly ATTINY26 reads at 4.0 V.
    if (a == kAlgoTiny380 && type != kModeProgram && CurDevName == "ATTINY26") {
        up.readOffset = 40 - OpState.VCCV;
    }
    power.emplace([a] {
        if (a == kAlgoTiny380)
            PowerOff380();
        else if (a == kAlgoTiny455)
            PowerOff455();
        else
            PowerOff456();
        PowerDownSocket();
    });
    ClearQueuedWaitLatch();
    const int on = PinPowerOn(up, type == kModeProgram ? kModeProgram : kModeRead);
    vccp = OpState.VCCP;
    if (a == kAlgoTiny380 && CurDevName == "ATTINY26") DbgPrintf("ATTINY26 - VCCP: %d", vccp);
    if (on != 1) return -1;

    const int clocks = a == kAlgoAt90_456 ? 20 : 10;
    for (int i = 0; i < clocks; ++i) {
        if (a == kAlgoTiny380)
            Strobe_380(p.xtal1, kStrobeHigh380);
        else
            hv.Strobe(p.xtal1, true, kBare);
    }
    if (a != kAlgoTiny380) {
        hv.SetBs1(kLow);
        hv.SetBs2(kLow);
        HwFunc.SetPin(p.xa0, kLow);
        HwFunc.SetPin(p.wr, kLow);
        HwFunc.Delay(1);
    }
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    if (a == kAlgoTiny380) {
        HwFunc.DelayMs(100);
        HwFunc.SetPin(p.wr, kHigh);
        HwFunc.SetPin(p.reset, kFloat);
    } else if (a == kAlgoTiny455) {
        HwFunc.SetPin(p.reset, kFloat);
        HwFunc.Delay(50);
        HwFunc.SetPin(p.wr, kHigh);
    } else {
        HwFunc.SetPin(p.reset, kFloat);
        hv.SetData(0xFF);
        HwFunc.SetPin(p.wr, kHigh);
        HwFunc.Delay(300);
    }
    return UsbFlush() == -1 ? -1 : 1;
}

// The records' power-ups: each record's steps are rows of Init.
int Init_380(int type, std::optional<PowerScope>& power) { return Init(kAlgoTiny380, type, power); }
int Init_455(int type, std::optional<PowerScope>& power) { return Init(kAlgoTiny455, type, power); }
int Init_456(int type, std::optional<PowerScope>& power) { return Init(kAlgoAt90_456, type, power); }
int InitOf(int a, int type, std::optional<PowerScope>& power) {
    return a == kAlgoTiny380 ? Init_380(type, power) : a == kAlgoTiny455 ? Init_455(type, power) : Init_456(type, power);
}

// ---- Record 380's own steps ----

// A load: data, XA group, XTAL1 strobe, XA 0; a high byte raises BS1 around
// the strobe.
void Load_380(int xa, std::uint8_t value, bool high = false) {
    hv.SetData(value);
    hv.SetXa(xa);
    if (high) hv.SetBs1(kHigh);
    Strobe_380(hv.pins.xtal1, kStrobeHigh380);
    if (high) hv.SetBs1(kLow);
    hv.SetXa(kXaAddress);
}
void Command_380(std::uint8_t c) { Load_380(kXaCommand, c); }

// Low byte first, then the high byte.
void LoadAddr16_380(std::uint32_t address) {
    Load_380(kXaAddress, static_cast<std::uint8_t>(address));
    Load_380(kXaAddress, static_cast<std::uint8_t>(address >> 8), true);
}

int WrStrobe_380(int tries) {
    Strobe_380(hv.pins.wr, kStrobeLow380);
    return hv.WaitReady(tries);
}

// ---- Fuses and lock bits ----

int ReadFuseLockOf(AvrFuseLock& got) {
    const bool ext = algo != kAlgoTiny380 || Ext380();
    const int r = hv.ReadFuseLock(true, ext, algo != kAlgoTiny380, got);
    if (r != 1) return r;
    if (algo == kAlgoTiny380) {
        DbgPrintf("LockBits:%04x", got.lock);
        DbgPrintf("Fuse    :%04x", got.fuses);
    } else if (algo == kAlgoTiny455) {
        DbgPrintf("Fuse    : 0x%06X", got.fuses);
        DbgPrintf("LockBits: 0x%02X", got.lock);
        DbgPrintf("CALBYTE : 0x%02X", got.calibration);
    } else {
        DbgPrintf("ReadId() LockBits: %04x", got.lock);
        DbgPrintf("ReadId() Fuse    : %06x", got.fuses);
        DbgPrintf("ReadId() CALBYTE : %02x", got.calibration);
    }
    return 1;
}
int RdFuseLock_380(AvrFuseLock& got) { return ReadFuseLockOf(got); }
int RdFuseLock_455(AvrFuseLock& got) { return ReadFuseLockOf(got); }
int RdFuseLock_456(AvrFuseLock& got) { return ReadFuseLockOf(got); }
// The fuse and lock read of the record in the current power cycle.
int RdFuseLock(AvrFuseLock& got) {
    return algo == kAlgoTiny380 ? RdFuseLock_380(got) : algo == kAlgoTiny455 ? RdFuseLock_455(got) : RdFuseLock_456(got);
}

int PgmFuseByte_455(int kind, std::uint8_t value) { return hv.WriteFuseByte(kind, value); }
int PgmFuseByte_456(int kind, std::uint8_t value) { return hv.WriteFuseByte(kind, value); }

// The three fuse bytes with a settle after each good one; 380 gives
// command 0x40 once and a WR strobe a byte.
int WriteFuses(std::uint32_t value, bool ext) {
    if (algo == kAlgoTiny380) {
        Command_380(kAvrWriteFuse);
        const int kinds[] = {kFuseLow, kFuseHigh, kFuseExt};
        for (int kind : kinds) {
            if (kind == kFuseExt && !ext) break;
            Load_380(kXaData, static_cast<std::uint8_t>(value >> (8 * kind)));
            hv.SetBs1(kind == kFuseHigh ? kHigh : kLow);
            hv.SetBs2(kind == kFuseExt ? kHigh : kLow);
            const int r = WrStrobe_380(15);
            hv.SetBs1(kLow);
            hv.SetBs2(kLow);
            if (r != 1) return -1;
        }
        return 1;
    }
    auto byte = algo == kAlgoTiny455 ? PgmFuseByte_455 : PgmFuseByte_456;
    for (int kind : {kFuseLow, kFuseHigh, kFuseExt}) {
        if (byte(kind, static_cast<std::uint8_t>(value >> (8 * kind))) != 1) return -1;
        HwFunc.Delay(kFuseSettle);
    }
    return 1;
}

// Programs the record's fuses and compares what the chip then holds.
int ProgramAndCheckFuses() {
    const auto rec = TinyFuseRecordOf(algo, SubAlgo);
    if (!rec) return 1;  // a group whose fuses the record does not write
    const auto value = FuseValue(*rec);
    if (!value) {
        LogLine("The fuse bits of this part are not set up: choose them in the Option dialog.");
        return -1;
    }
    if (WriteFuses(*value, rec->ext) != 1) return -1;
    AvrFuseLock got;
    if (RdFuseLock(got) != 1) return -1;
    return (got.fuses & rec->mask) == (*value & rec->mask) ? 1 : -1;
}

// ---- Reads ----

// Flash and EEPROM of the part; then (not on a blank check) the fuses and
// lock bits of the chip in the socket, stored (type 2) or compared (type 3).
int ReadBody(int type) {
    const std::uint32_t first = ChipStart;
    int r;
    if (algo == kAlgoTiny380) {
        Command_380(kAvrReadFlash);
        r = WalkRead(DeviceRange(), WordPairReader(hv, first, LoadAddr16_380, 0), type);
    } else {
        hv.Command(kAvrReadFlash);
        const std::uint32_t delay = algo == kAlgoAt90_456 ? 1 : 0;
        CellReader flash;
        flash.Issue = [first, delay](std::uint32_t addr) {
            hv.IssueFlashRead(addr, addr == first, delay);
            return 1;
        };
        r = WalkRead(DeviceRange(), flash, type);
        HwFunc.SetPin(hv.pins.oe, kHigh);
    }
    if (type == kBlank || r != 1) return r;
    if (algo == kAlgoTiny380)
        Command_380(kAvrReadEeprom);
    else
        hv.Command(kAvrReadEeprom);
    CellReader eeprom;
    eeprom.Issue = [](std::uint32_t addr) {
        if (algo == kAlgoTiny380)
            LoadAddr16_380(addr);
        else
            hv.LoadAddr16(addr);
        hv.IssueRead();
        return 1;
    };
    CursorToEeprom();
    r = WalkRead({0, eepromEnd}, eeprom, type);
    if (r != 1) return r;

    // The fuses and lock bits are those of the chip in the socket, read now.
    AvrFuseLock got;
    if (RdFuseLock(got) != 1) return -1;
    if (type == kStore) StoreFuseLock(got);
    if (type != kVerify) return 1;
    if (algo == kAlgoTiny380) {
        const bool same = (got.lock & 3) == (svAvrLockBits.Get() & 3) &&
                          (got.fuses & 0x1FFF) == (svAvrFuse28728.Get() & 0x1FFF);
        return same ? 1 : -1;
    }
    const auto rec = TinyFuseRecordOf(algo, SubAlgo);
    if (!rec || (got.fuses & rec->mask) == (svArTiny2xFuse.Get() & rec->mask)) return 1;
    if (algo == kAlgoTiny455) DbgPrintf("RdATtiny461() Error in \"Fuse\".");
    return -1;
}

int RdIdBody() {
    std::array<std::uint8_t, 4> sig{};
    if (algo == kAlgoTiny380) {
        Command_380(kAvrReadSignature);
        for (std::uint32_t i = 0; i < 4; ++i) {
            LoadAddr16_380(i);
            hv.IssueWordRead(0);
            if (LptDirect) sig[i] = static_cast<std::uint8_t>(hv.lastWord);
        }
        if (!LptDirect) {
            if (UsbExecute() != 1) return -1;
            for (auto& b : sig) {
                b = static_cast<std::uint8_t>(AvrHvpp::Decode());
                AvrHvpp::Decode();  // the high byte of the word
            }
        }
    } else {
        hv.Command(kAvrReadSignature);
        if (algo == kAlgoTiny455) hv.LoadAddrHigh(0);
        for (std::uint8_t i = 0; i < 3; ++i) {
            hv.LoadAddrLow(i);
            hv.IssueRead();
            if (LptDirect) sig[i] = static_cast<std::uint8_t>(OpState.read_d);
        }
        if (!LptDirect) {
            std::array<std::uint8_t, 3> got{};
            if (hv.Collect(got) != 1) return -1;
            std::copy(got.begin(), got.end(), sig.begin());
            if (algo == kAlgoTiny455)
                for (std::uint8_t b : got) DbgPrintf("0x%02X", b);
        }
    }
    AvrFuseLock fl;
    if (RdFuseLock(fl) != 1) return -1;
    IdRd = sig[0];
    IdRd2 = sig[1];
    return 1;
}

int WithPower(int a, int type, int (*body)()) {
    std::optional<PowerScope> power;
    if (InitOf(a, type, power) != 1) return -1;
    return FinishWithWaits(body());
}

// ---- Programming ----

// 380: every word of the range, blank or not, each page closed by its high
// address byte and a WR strobe (the last one too where the range ends inside
// it); the word counter starts at the range's first word.
int FlashPage380(std::uint32_t addr, std::span<const std::uint32_t> values) {
    const bool pagelLow = In(SubAlgo, {2, 3, 4, 5});
    const std::uint32_t firstWord = addr / 2;
    const std::size_t lead = addr % 2;
    auto byteAt = [&](std::size_t k) -> std::uint8_t {
        return k >= lead && k - lead < values.size() ? static_cast<std::uint8_t>(values[k - lead]) : 0xFF;
    };
    const std::size_t words = (lead + values.size() + 1) / 2;
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint32_t c = firstWord + static_cast<std::uint32_t>(i);
        Load_380(kXaAddress, static_cast<std::uint8_t>(c));
        Load_380(kXaData, byteAt(2 * i));
        if (pagelLow) Strobe_380(hv.pins.pagel, kStrobeHigh380);
        Load_380(kXaData, byteAt(2 * i + 1), true);
        hv.SetBs1(kHigh);
        Strobe_380(hv.pins.pagel, kStrobeHigh380);
        hv.SetBs1(kLow);
    }
    Load_380(kXaAddress, static_cast<std::uint8_t>(firstWord >> 8), true);
    return WrStrobe_380(15);
}

// 380's EEPROM in groups of four bytes; each byte is latched by a PAGEL
// strobe, without which the part's page buffer would keep only the last.
int EepromPage380(std::uint32_t addr, std::span<const std::uint32_t> values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t a = addr + static_cast<std::uint32_t>(i);
        if (a % 256 == 0) Load_380(kXaAddress, static_cast<std::uint8_t>(a >> 8), true);
        Load_380(kXaAddress, static_cast<std::uint8_t>(a));
        Load_380(kXaData, static_cast<std::uint8_t>(values[i]));
        Strobe_380(hv.pins.pagel, kStrobeHigh380);
    }
    Strobe_380(hv.pins.wr, kStrobeLow380);
    HwFunc.Delay(100);
    return hv.WaitReady(15);
}

// 455: a load sets XA, BS1 and the data and gives one XTAL1 pulse; BS1
// falls after a high byte, which on the shared pin is the PAGEL strobe.
void Load_455(int xa, bool bs1, std::uint8_t value) {
    hv.SetXa(xa);
    hv.SetBs1(bs1 ? kHigh : kLow);
    hv.SetData(value);
    hv.Strobe(hv.pins.xtal1, true, kBare);
    if (bs1) hv.SetBs1(kLow);
}

int FlashPage455(std::uint32_t addr, std::span<const std::uint32_t> values) {
    const std::uint32_t firstWord = addr / 2;
    const std::size_t lead = addr % 2;
    auto byteAt = [&](std::size_t k) -> std::uint8_t {
        return k >= lead && k - lead < values.size() ? static_cast<std::uint8_t>(values[k - lead]) : 0xFF;
    };
    const std::size_t words = (lead + values.size() + 1) / 2;
    for (std::size_t i = 0; i < words; ++i) {
        Load_455(kXaAddress, false, static_cast<std::uint8_t>(firstWord + i));
        Load_455(kXaData, false, byteAt(2 * i));
        Load_455(kXaData, true, byteAt(2 * i + 1));
    }
    Load_455(kXaAddress, true, static_cast<std::uint8_t>(addr >> 9));
    hv.Strobe(hv.pins.wr, false, kBare);
    HwFunc.Delay(100);
    return hv.WaitReady(15);
}

// 455's EEPROM page: the address high byte once, then each byte's address
// and data, latched by a PAGEL strobe (BS1 high and low on the shared pin).
int EepromPage455(std::uint32_t addr, std::span<const std::uint32_t> values) {
    Load_455(kXaAddress, true, static_cast<std::uint8_t>(addr >> 8));
    for (std::size_t i = 0; i < values.size(); ++i) {
        Load_455(kXaAddress, false, static_cast<std::uint8_t>(addr + i));
        Load_455(kXaData, false, static_cast<std::uint8_t>(values[i]));
        hv.SetBs1(kHigh);
        hv.SetBs1(kLow);
    }
    hv.SetBs1(kLow);
    hv.Strobe(hv.pins.wr, false, kBare);
    HwFunc.Delay(100);
    const int r = hv.WaitReady(30);
    UsbFlush();
    return r;
}

// 456: each word latched with BS1 high and a 1 us PAGEL pulse; the page's
// high address byte is given two XTAL1 pulses, the second one held for 10
// units; then a 1 us WR pulse.
int FlashPage456(std::uint32_t addr, std::span<const std::uint32_t> values) {
    const std::uint32_t firstWord = addr / 2;
    const std::size_t lead = addr % 2;
    auto byteAt = [&](std::size_t k) -> std::uint8_t {
        return k >= lead && k - lead < values.size() ? static_cast<std::uint8_t>(values[k - lead]) : 0xFF;
    };
    const std::size_t words = (lead + values.size() + 1) / 2;
    for (std::size_t i = 0; i < words; ++i) {
        hv.LoadAddrLow(static_cast<std::uint8_t>(firstWord + i));
        hv.LoadData(byteAt(2 * i));
        hv.Load(kXaData, true, byteAt(2 * i + 1));
        hv.SetBs1(kHigh);
        hv.PagelPulse();
    }
    hv.SetXa(kXaAddress);
    hv.SetBs1(kHigh);
    hv.SetData(static_cast<std::uint8_t>(addr >> 9));
    hv.Strobe(hv.pins.xtal1, true, kBare);
    hv.Strobe(hv.pins.xtal1, true, {0, 10, 10});
    return hv.WriteAndWait(hv.style.wrPage, 15);
}

bool Blank(std::span<const std::uint32_t> values) {
    return std::all_of(values.begin(), values.end(), [](std::uint32_t v) {
        return (v & 0xFF) == static_cast<std::uint32_t>(OpState.blankchar & 0xFF);
    });
}

int ProgramBody() {
    CellWriter flash;
    int r;
    if (algo == kAlgoTiny380) {
        Command_380(kAvrWriteFlash);
        flash.pageCells = std::max(pg.Page, 1) * 2;  // the record counts its page in words
        flash.Page = FlashPage380;
    } else {
        hv.Command(kAvrWriteFlash);
        flash.pageCells = std::max(pg.Page, 1);
        flash.Page = [](std::uint32_t addr, std::span<const std::uint32_t> values) {
            if (Blank(values)) return 1;
            return algo == kAlgoTiny455 ? FlashPage455(addr, values) : FlashPage456(addr, values);
        };
    }
    r = WalkProgram(DeviceRange(), flash);
    if (r != 1) return r;

    CellWriter eeprom;
    if (algo == kAlgoTiny380) {
        Command_380(kAvrWriteEeprom);
        eeprom.pageCells = 4;
        eeprom.Page = EepromPage380;
    } else {
        const int page = algo == kAlgoTiny455 || SubAlgo == 2 ? 4 : 8;
        OpState.Page = static_cast<std::uint32_t>(page);
        USB_Func.PgmPage = page;
        hv.Command(kAvrWriteEeprom);
        eeprom.pageCells = page;
        eeprom.Page = [](std::uint32_t addr, std::span<const std::uint32_t> values) {
            if (algo == kAlgoTiny455) return EepromPage455(addr, values);
            std::vector<std::uint8_t> bytes(values.begin(), values.end());
            return hv.WriteEepromPage(addr, bytes, true);
        };
    }
    CursorToEeprom();
    r = WalkProgram({0, eepromEnd}, eeprom);
    if (r != 1) return r;
    return ProgramAndCheckFuses();
}

// Fuse values of a part group refused before power-up: the setting is 0
// and no factory value is known.
bool FusesUnset(int a) {
    if (!RowsKnown(a)) return false;  // Init reports it
    const int saved = algo;
    algo = a;
    const auto rec = TinyFuseRecordOf(a, SubAlgo);
    const bool unset = rec && FuseSetting() == 0 && !TinyFactoryFuses(a, SubAlgo);
    algo = saved;
    if (unset) LogLine("The fuse bits of this part are not set up: choose them in the Option dialog.");
    return unset;
}

int Program(int a) {
    if (FusesUnset(a)) return -1;
    return WithPower(a, kModeProgram, ProgramBody);
}

// ---- Erase and security ----

int EraseBody() {
    if (algo == kAlgoTiny380) {
        Command_380(kAvrChipErase);
        return WrStrobe_380(300);
    }
    hv.Command(kAvrChipErase);
    if (algo == kAlgoTiny455) {
        hv.Strobe(hv.pins.wr, false, kBare);
        HwFunc.Delay(100);
        return hv.WaitReady(200, 100);
    }
    hv.Strobe(hv.pins.xtal1, true, {0, 10, 10});
    hv.Strobe(hv.pins.wr, false, {0, 10, 10});
    HwFunc.DelayMs(2);
    return hv.WaitReady(200, 100);
}

// 456 puts the factory fuses of its part group back after an erase, in a
// power cycle of its own; a write that fails or times out fails the erase.
int PgmDefaultFuses_456() {
    static constexpr std::array<std::uint32_t, 3> kFactory = {0xF39962, 0xFF9962, 0xF9DF62};
    std::optional<PowerScope> power;
    if (Init_456(kModeProgram, power) != 1) return -1;
    return FinishWithWaits(WriteFuses(kFactory[static_cast<std::size_t>(SubAlgo)], true));
}

int SecBody() {
    std::uint8_t value = 0;
    std::uint8_t compare = 0;
    if (algo == kAlgoTiny380) {
        value = static_cast<std::uint8_t>(svAvrLockBits.Get() | 0xFC);
        compare = 0x03;
        DbgPrintf("SecTiny26() LockBits pgm_d:%02x", value);
        Command_380(kAvrWriteLock);
        Load_380(kXaData, value);
        if (WrStrobe_380(15) != 1) return -1;
    } else {
        if (algo == kAlgoTiny455) {
            if (SubAlgo == 2) {
                value = static_cast<std::uint8_t>(svTiny2xLockBits.Get() | 0xC0);
                compare = 0x3F;
            } else if (SubAlgo == 0) {
                value = (svTiny2xLockBits.Get() & 3) == 2 ? 0xFE : 0xFC;
                compare = 0x03;
            } else {
                value = 0xFC;
            }
        } else {
            value = static_cast<std::uint8_t>(svTiny2xLockBits.Get() | 0xFFC0);
            compare = 0x3F;
        }
        hv.Command(kAvrWriteLock);
        hv.LoadData(value);
        hv.Strobe(hv.pins.wr, false, kBare);
        if (algo == kAlgoTiny455) HwFunc.Delay(100);
        if (hv.WaitReady(15) != 1) return -1;
    }
    AvrFuseLock got;
    if (RdFuseLock(got) != 1) return -1;
    if ((got.lock & compare) != (value & compare)) {
        LogPrintf("The lock bits read back as %02Xh, not %02Xh.", got.lock, value);
        return -1;
    }
    return 1;
}

// ---- The option dialogs' routines ----

int ReadFusesFor(int a) {
    int r;
    {
        std::optional<PowerScope> power;
        if (InitOf(a, kModeRead, power) != 1) {
            r = -1;
        } else {
            AvrFuseLock got;
            r = FinishWithWaits(RdFuseLock(got));
            if (r == 1) StoreFuseLock(got);
        }
    }
    if (Svc().BeepResult) Svc().BeepResult(r);
    return r;
}

int ProgramFusesFor(int a) {
    if (!RowsKnown(a)) {
        LogLine("Wrong setting!");
        return -1;
    }
    if (!TinyFuseRecordOf(a, SubAlgo)) return 1;
    if (FusesUnset(a)) return -1;
    std::optional<PowerScope> power;
    if (InitOf(a, kModeProgram, power) != 1) return -1;
    const auto rec = TinyFuseRecordOf(a, SubAlgo);
    return FinishWithWaits(WriteFuses(*FuseValue(*rec), rec->ext));
}

void Register(int a, int group, int (*id)(), int (*rd)(int), int (*pgm)(), int (*era)(), int (*sec)()) {
    AlgoRecord r;
    r.Group = group;
    r.ReadId = id;
    r.Read = rd;
    r.Program = pgm;
    r.Erase = era;
    r.Security = sec;
    r.Option = DevOptionRoutine(a);
    AddAlgoRecord(AlgoTableId::Main, a, r);
}

}  // namespace

// ---- Fuse records ----

std::optional<TinyFuseRecord> TinyFuseRecordOf(int a, int sub) {
    switch (a) {
        case kAlgoTiny380:
            if (sub == 10) return TinyFuseRecord{true, 0xFFFF, 0};
            return TinyFuseRecord{false, 0x1FFF, 0xE000};
        case kAlgoTiny455:
            if (sub == 0) return TinyFuseRecord{true, 0x1FFFF, 0};
            if (sub == 2) return TinyFuseRecord{true, 0xFFFFFF, 0};
            return std::nullopt;  // group 1: the record writes no fuses
        case kAlgoAt90_456:
            if (In(sub, {0, 1, 2})) return TinyFuseRecord{true, 0xFFFFF, 0};
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::optional<std::uint32_t> TinyFactoryFuses(int a, int sub) {
    switch (a) {
        case kAlgoTiny380:
            if (sub == 10) return 0xFFDF64;  // ATtiny2313
            if (sub == 6) return 0xF7E1;     // ATtiny26
            return std::nullopt;
        case kAlgoTiny455:
            if (sub == 0) return 0xFFDF62;  // ATtiny261/461/861
            return std::nullopt;
        case kAlgoAt90_456: {
            static constexpr std::array<std::uint32_t, 3> kFactory = {0xF39962, 0xFF9962, 0xF9DF62};
            if (In(sub, {0, 1, 2})) return kFactory[static_cast<std::size_t>(sub)];
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

// ---- 380 ----

int RdId_380() { return WithPower(kAlgoTiny380, kModeRead, RdIdBody); }
int Rd_380(int type) {
    std::optional<PowerScope> power;
    if (Init_380(kModeRead, power) != 1) return -1;
    return FinishWithWaits(ReadBody(type));
}
int Pgm_380() { return Program(kAlgoTiny380); }
int Era_380() { return WithPower(kAlgoTiny380, kModeProgram, EraseBody); }
int SecTiny26() { return WithPower(kAlgoTiny380, kModeProgram, SecBody); }
int RdFuseAtMega_380() { return ReadFusesFor(kAlgoTiny380); }

// ---- 455 ----

int RdId_455() { return WithPower(kAlgoTiny455, kModeRead, RdIdBody); }
int RdATtiny461(int type) {
    std::optional<PowerScope> power;
    if (Init_455(kModeRead, power) != 1) return -1;
    return FinishWithWaits(ReadBody(type));
}
int Pgm_455() { return Program(kAlgoTiny455); }
int Era_455() { return WithPower(kAlgoTiny455, kModeProgram, EraseBody); }
int Sec_455() {
    // Group 0 with lock mode 1 or 3 in bits 0-1: nothing to write.
    if (RowsKnown(kAlgoTiny455) && SubAlgo == 0 && In(svTiny2xLockBits.Get() & 3, {1, 3})) return 1;
    return WithPower(kAlgoTiny455, kModeProgram, SecBody);
}
int RdFuseTiny461_455() { return ReadFusesFor(kAlgoTiny455); }
int PgmFuseTiny461_455() { return ProgramFusesFor(kAlgoTiny455); }

// ---- 456 ----

int RdId_456() { return WithPower(kAlgoAt90_456, kModeRead, RdIdBody); }
int Rd_456(int type) {
    std::optional<PowerScope> power;
    if (Init_456(kModeRead, power) != 1) return -1;
    return FinishWithWaits(ReadBody(type));
}
int Pgm_456() { return Program(kAlgoAt90_456); }
int Era_456() {
    const int r = WithPower(kAlgoAt90_456, kModeProgram, EraseBody);
    if (r != 1) return r;
    if (PgmDefaultFuses_456() != 1) {
        LogLine("The factory fuse values could not be written back.");
        return -1;
    }
    return 1;
}
int Sec_456() { return WithPower(kAlgoAt90_456, kModeProgram, SecBody); }
int RdFuseAT90xxx_456() { return ReadFusesFor(kAlgoAt90_456); }
int PgmFuseAT90xxx_456() { return ProgramFusesFor(kAlgoAt90_456); }

void RegisterAvrTiny() {
    Register(kAlgoTiny380, 99, RdId_380, Rd_380, Pgm_380, Era_380, SecTiny26);
    Register(kAlgoTiny455, 6, RdId_455, RdATtiny461, Pgm_455, Era_455, Sec_455);
    Register(kAlgoAt90_456, 6, RdId_456, Rd_456, Pgm_456, Era_456, Sec_456);
    RegisterAvrAt90s();
}

}  // namespace fennick
