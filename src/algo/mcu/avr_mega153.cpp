// The classic ATmega record: ATmega parts in 28/32-, 40-, 44- and 64-pin
// packages, taken from the device list, on every programmer that runs the
// pin-level logic. Pins come from the package, the adapter and the part
// group; the fuse bytes from the group's record; the EEPROM size from the
// second sub-algorithm. Fuses and lock bits live in the settings record.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "algo/mcu/avr_mega.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/services.h"
#include "core/sv_fields.h"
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

constexpr int kModeProgram = 1, kModeRead = 2, kModeSignature = 20;
constexpr int kBlank = 0, kStore = 2, kVerify = 3;
constexpr int kPkgTqfp = 12, kPkgQfn = 22;
constexpr int kAdapter139 = 139, kAdapter169 = 169;
constexpr std::uint32_t kFuseSettle = 300;  // HwFunc.Delay units after each factory fuse byte

// 153's strobes: command and data loads hold XTAL1 for 10 units, address
// bytes and high data bytes for 1; flash page writes and PAGEL are 1 us
// pulses.
constexpr AvrStyle kStyle153 = {
    {1, 10, 10}, {1, 1, 1}, {0, 1, 1}, {0, 10, 10}, {0, 1, 1}, {0, 1, 0, true}, {0, 10, 10}, {0, 1, 0, true}, 5,
};

// Pin maps, by package and part group.
constexpr AvrPinRow kTqfpOther = {{22, 23, 24, 25, 26, 27, 31, 32}, 9, 17, 11, 12, 13, 14, 19, 20, 21, 33};
constexpr AvrPinRow kTqfp139 = {{25, 26, 27, 28, 29, 30, 31, 32}, 35, 12, 18, 19, 20, 21, 22, 23, 24, 34};
constexpr AvrPinRow kTqfp169 = {{19, 20, 27, 34, 35, 37, 38, 39}, 10, 21, 11, 12, 13, 23, 24, 25, 26, 22};
constexpr AvrPinRow kQfn28 = {{21, 22, 29, 36, 37, 39, 40, 9}, 12, 23, 13, 14, 15, 25, 26, 27, 28, 24};
constexpr AvrPinRow kDip28 = {{24, 25, 26, 27, 28, 29, 33, 34}, 11, 19, 13, 14, 15, 16, 21, 22, 23, 35};
constexpr AvrPinRow kPin40A = {{5, 6, 7, 8, 9, 10, 11, 12}, 13, 17, 19, 20, 21, 22, 23, 24, 25, 44};
constexpr AvrPinRow kPin40B = {{5, 6, 7, 8, 9, 10, 11, 12}, 13, 23, 15, 16, 17, 18, 19, 20, 21, 43};
constexpr AvrPinRow kPin44A = {{4, 5, 6, 7, 8, 9, 10, 11}, 12, 16, 18, 19, 20, 21, 22, 23, 24, 45};
constexpr AvrPinRow kPin44B = {{4, 5, 6, 7, 8, 9, 10, 11}, 12, 23, 15, 16, 17, 18, 19, 20, 21, 45};
constexpr AvrPinRow kPin64 = {{8, 9, 10, 11, 12, 13, 14, 15}, 7, 16, 17, 18, 19, 20, 21, 22, 23, 39};

bool In(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

std::optional<AvrPinRow> PinMap153() {
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    const int sub = SubAlgo;
    switch (pkg.PinCount) {
        case 28:
        case 32:
            if (pkg.PkgKind == kPkgTqfp)
                return CurDev.AdtNo == kAdapter139 ? kTqfp139 : CurDev.AdtNo == kAdapter169 ? kTqfp169 : kTqfpOther;
            return pkg.PkgKind == kPkgQfn ? kQfn28 : kDip28;
        case 40:
            if (In(sub, {1, 3, 5})) return kPin40A;
            if (In(sub, {0, 4, 11})) return kPin40B;
            return std::nullopt;
        case 44:
            if (In(sub, {1, 3, 5, 12})) return kPin44A;
            if (In(sub, {0, 4, 11})) return kPin44B;
            return std::nullopt;
        case 64: return kPin64;
        default: return std::nullopt;
    }
}

// EEPROM end address by the second sub-algorithm.
constexpr std::array<std::uint32_t, 5> kEepromEnd = {511, 1023, 255, 2047, 4095};

// Parts whose pin drivers take the pull-up mode.
constexpr std::string_view kPullUpNames[] = {"ATMEGA32",   "ATMEGA32L", "ATMEGA164P", "ATMEGA324P",
                                             "ATMEGA64L",  "ATMEGA16",  "ATMEGA16L",  "ATMEGA16A",
                                             "ATMEGA128",  "ATMEGA128L", "ATMEGA16M1-15MZ", "ATMEGA16M1-MU"};
// Parts whose factory fuses an erase writes back.
constexpr std::string_view kFactoryFuseNames[] = {"ATMEGA32",  "ATMEGA32L",  "ATMEGA64", "ATMEGA64L",
                                                  "ATMEGA128", "ATMEGA128L", "ATMEGA16U2"};

bool NameBeginsWithOneOf(std::span<const std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [](std::string_view n) { return CurDevName.starts_with(n); });
}

AvrHvpp hv;
std::uint32_t eepromEnd = 511;
int vccp = 0;

void PowerOff153() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.SetPin(hv.pins.reset, 2);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, vccp);
    UsbFlush();
}

// Power-up and programming-mode entry. 1, or -1 before any supply when the
// part has no pin map, EEPROM size or fuse record.
int Init153(int type, std::optional<PowerScope>& power) {
    USB_Func.VfyPage = 256;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    USB_Func.PgmPage = std::max(pg.Page, 1);
    DbgPrintf("Algo:%d SubAlgo:%d SubAlgo1:%d pg.Page:%d", CurDev.Algo, SubAlgo, SubAlgo1, pg.Page);
    const auto map = PinMap153();
    if (!map || SubAlgo1 >= kEepromEnd.size() || !MegaFuseRecordOf(SubAlgo)) {
        LogLine("Wrong setting!");
        return -1;
    }
    SetUpMega153Defaults();
    hv.pins = map->Pins();
    hv.style = kStyle153;
    hv.SetGroups();
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    eepromEnd = kEepromEnd[SubAlgo1];

    const int on = AvrPowerUp(hv, NameBeginsWithOneOf(kPullUpNames) ? 1 : 0, 1, type == kModeProgram, PowerOff153, power);
    vccp = OpState.VCCP;
    if (on != 1) return -1;
    if (In(SubAlgo, {2, 3, 4, 5, 14}))
        for (int i = 0; i < 10; ++i) hv.Strobe(hv.pins.xtal1, true, {0, 1, 1});
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.SetPin(hv.pins.reset, 2);  // the programming supply alone drives RESET
    hv.SetData(0xFF);
    if (In(SubAlgo, {8, 9, 12, 13})) HwFunc.Delay(300);
    return UsbFlush() == -1 ? -1 : 1;
}

// The fuses and lock byte of the chip in the socket.
int ReadFuseLock153(AvrFuseLock& got) {
    const MegaFuseRecord rec = *MegaFuseRecordOf(SubAlgo);
    const int r = hv.ReadFuseLock(rec.high, rec.ext, false, got);
    if (r == 1) {
        DbgPrintf("ReadId() LockBits:%04x", got.lock);
        DbgPrintf("ReadId() Fuse    :%06x", got.fuses);
    }
    return r;
}

// Writes the fuse bytes of the record; the first failing write ends it.
int WriteFuses(const MegaFuseRecord& rec, std::uint32_t value, std::uint32_t settle) {
    if (hv.WriteFuseByte(kFuseLow, static_cast<std::uint8_t>(value)) != 1) return -1;
    if (settle) HwFunc.Delay(settle);
    if (rec.high) {
        if (hv.WriteFuseByte(kFuseHigh, static_cast<std::uint8_t>(value >> 8)) != 1) return -1;
        if (settle) HwFunc.Delay(settle);
    }
    if (rec.ext) {
        if (hv.WriteFuseByte(kFuseExt, static_cast<std::uint8_t>(value >> 16)) != 1) return -1;
        if (settle) HwFunc.Delay(settle);
    }
    return 1;
}

// Factory fuse values written back after an erase, for the parts that need it.
int WriteFactoryFuses() {
    std::uint32_t value = 0xFD99E1;
    if (SubAlgo == 14) value = 0xF4D95E;
    if (CurDevName.starts_with("ATMEGA644P")) value = 0xFF9962;
    std::optional<PowerScope> power;
    if (Init153(kModeProgram, power) != 1) return -1;
    const MegaFuseRecord rec = *MegaFuseRecordOf(SubAlgo);
    const int r = WriteFuses(rec, value, kFuseSettle);
    if (r == 1 && !rec.ext) HwFunc.Delay(kFuseSettle);
    return FinishWithWaits(r);
}

}  // namespace

// ---- Fuse records ----

std::optional<MegaFuseRecord> MegaFuseRecordOf(int subAlgo) {
    switch (subAlgo) {
        case 0: return MegaFuseRecord{false, false, 0x7F, 0x80, false, svAvrFuse161.offset};
        case 1: return MegaFuseRecord{false, false, 0xEF, 0x10, false, svAvrFuse163.offset};
        case 2: return MegaFuseRecord{true, false, 0xFFFF, 0, true, svAvrFuse28716.offset};
        case 3: return MegaFuseRecord{true, false, 0xFFFF, 0, true, svAvrFuse28720.offset};
        case 4:
        case 5: return MegaFuseRecord{true, false, 0xFFFF, 0, true, svAvrFuse28724.offset};
        case 8: return MegaFuseRecord{true, true, 0x107FF, 0, true, svAvrFuse28712.offset};
        case 9: return MegaFuseRecord{true, true, 0x1FFFF, 0, true, svAvrFuse28712.offset};
        case 11: return MegaFuseRecord{true, true, 0x1EFFFF, 0, true, svAvrFuse28784.offset};
        case 12: return MegaFuseRecord{true, true, 0x1EFFFF, 0, true, svAvrFuse28720.offset};
        case 13: return MegaFuseRecord{true, true, 0x3FFFFF, 0, true, svAvrFuse28876.offset};
        case 14: return MegaFuseRecord{true, true, 0xFFFFF, 0, true, svAvrFuse28876.offset};
        default: return std::nullopt;
    }
}

std::uint32_t MegaFuseSetting(const MegaFuseRecord& r) {
    return r.wide ? SvField<std::uint32_t>{r.offset}.Get() : SvField<std::uint16_t>{r.offset}.Get();
}

void StoreMegaFuseSetting(const MegaFuseRecord& r, std::uint32_t value) {
    if (r.wide)
        SvField<std::uint32_t>{r.offset}.Set(value);
    else
        SvField<std::uint16_t>{r.offset}.Set(static_cast<std::uint16_t>(value));
}

std::optional<std::uint32_t> MegaFactoryFuses153() {
    if (CurDevName.starts_with("ATMEGA644P")) return 0xFF9962;
    switch (SubAlgo) {
        case 2: return 0xD9E1;    // ATmega8
        case 3: return 0x99E1;    // ATmega16, ATmega32
        case 9: return 0xFD99E1;  // ATmega64, ATmega128
        case 14: return 0xF4D95E;
        default: return std::nullopt;
    }
}

void SetUpMega153Defaults() {
    const auto rec = MegaFuseRecordOf(SubAlgo);
    if (!rec || MegaFuseSetting(*rec) != 0) return;
    if (const auto factory = MegaFactoryFuses153()) StoreMegaFuseSetting(*rec, *factory);
    if (svAvrLockBits.Get() == 0) svAvrLockBits.Set(0xFF);
}

// ---- Entries ----

int RdId_153() {
    std::optional<PowerScope> power;
    if (Init153(kModeSignature, power) != 1) return -1;
    std::array<std::uint8_t, 3> sig{};
    const int r = hv.ReadSignature(sig);
    power.reset();
    if (r != 1) return -1;
    IdRd = sig[0];
    IdRd2 = sig[1];
    return 1;
}

int RdMEGA163(int type) {
    std::optional<PowerScope> power;
    if (Init153(kModeRead, power) != 1) return -1;
    hv.Command(kAvrReadFlash);
    const std::uint32_t first = ChipStart;
    CellReader flash;
    flash.Issue = [first](std::uint32_t addr) {
        hv.IssueFlashRead(addr, addr == first, 1);
        return 1;
    };
    int r = WalkRead(DeviceRange(), flash, type);
    HwFunc.SetPin(hv.pins.oe, kLvHigh);
    if (type != kBlank && r == 1) {
        hv.Command(kAvrReadEeprom);
        CellReader eeprom;
        eeprom.Issue = [](std::uint32_t addr) {
            hv.IssueEepromRead(addr);
            return 1;
        };
        r = WalkRead({0, eepromEnd}, eeprom, type);
    }
    if (type != kBlank && r == 1) {
        const MegaFuseRecord rec = *MegaFuseRecordOf(SubAlgo);
        AvrFuseLock got;
        r = ReadFuseLock153(got);
        if (r == 1 && type == kStore) {
            StoreMegaFuseSetting(rec, got.fuses);
            svAvrLockBits.Set(got.lock);
        }
        if (r == 1 && type == kVerify && (got.fuses & rec.mask) != ((MegaFuseSetting(rec) | rec.orValue) & rec.mask)) {
            DbgPrintf("RdMEGA163() Error in \"Fuse\".");
            r = -1;
        }
    }
    return FinishWithWaits(r);
}

int Pgm_153() {
    if (const auto rec = MegaFuseRecordOf(SubAlgo); rec && MegaFuseSetting(*rec) == 0 && !MegaFactoryFuses153()) {
        // Fuse bytes of 0 would switch off the part's clock and reset pin.
        LogLine("The fuse bits of this part are not set up: choose them in the Option dialog.");
        return -1;
    }
    std::optional<PowerScope> power;
    if (Init153(kModeProgram, power) != 1) return -1;
    const bool pagelLow = In(SubAlgo, {2, 3, 4, 5, 8, 13});
    hv.Command(kAvrWriteFlash);
    CellWriter flash;
    flash.pageCells = std::max(pg.Page, 1);
    flash.Page = [pagelLow](std::uint32_t addr, std::span<const std::uint32_t> values) {
        if (std::all_of(values.begin(), values.end(),
                        [](std::uint32_t v) { return (v & 0xFF) == static_cast<std::uint32_t>(OpState.blankchar & 0xFF); }))
            return 1;  // a blank page is not written
        std::vector<std::uint8_t> bytes(values.begin(), values.end());
        return hv.WriteFlashPage(addr, bytes, pagelLow);
    };
    int r = WalkProgram(DeviceRange(), flash);
    if (r == 1) {
        hv.Command(kAvrWriteEeprom);
        const int page = std::max(pg.Page / 16, 1);
        OpState.Page = static_cast<std::uint32_t>(page);
        USB_Func.PgmPage = page;
        const bool paged = SubAlgo != 1 && SubAlgo != 6;
        CellWriter eeprom;
        eeprom.pageCells = page;
        eeprom.Page = [paged](std::uint32_t addr, std::span<const std::uint32_t> values) {
            std::vector<std::uint8_t> bytes(values.begin(), values.end());
            return hv.WriteEepromPage(addr, bytes, paged);
        };
        r = WalkProgram({0, eepromEnd}, eeprom);
    }
    if (r == 1) {
        const MegaFuseRecord rec = *MegaFuseRecordOf(SubAlgo);
        const std::uint32_t value = MegaFuseSetting(rec) | rec.orValue;
        DbgPrintf("Program() pgm_d:%06x", value);
        r = WriteFuses(rec, value, 0);
        AvrFuseLock got;
        if (r == 1) r = ReadFuseLock153(got);
        if (r == 1 && (got.fuses & rec.mask) != (value & rec.mask)) r = -1;
    }
    return FinishWithWaits(r);
}

int Era_153() {
    int r;
    {
        std::optional<PowerScope> power;
        if (Init153(kModeProgram, power) != 1) return -1;
        r = FinishWithWaits(hv.ChipErase(true, 30));
    }
    if (r == 1 && NameBeginsWithOneOf(kFactoryFuseNames) && WriteFactoryFuses() != 1) {
        LogLine("The factory fuse values could not be written back.");
        return -1;
    }
    return r;
}

int Sec_153() {
    std::optional<PowerScope> power;
    if (Init153(kModeProgram, power) != 1) return -1;
    const auto value = static_cast<std::uint8_t>(svAvrLockBits.Get() | 0xFFC0);
    int r = hv.WriteLock(value);
    if (r == 1) {
        // The lock byte the chip now holds must be the one written.
        AvrFuseLock got;
        r = ReadFuseLock153(got);
        if (r == 1 && (got.lock & 0x3F) != (value & 0x3F)) {
            LogPrintf("The lock bits read back as %02Xh, not %02Xh.", got.lock, value);
            r = -1;
        }
    }
    return FinishWithWaits(r);
}

int RdFuseBitsMega() {
    int r;
    {
        std::optional<PowerScope> power;
        if (Init153(kModeRead, power) != 1) {
            r = -1;
        } else {
            AvrFuseLock got;
            r = FinishWithWaits(ReadFuseLock153(got));
            if (r == 1) {
                StoreMegaFuseSetting(*MegaFuseRecordOf(SubAlgo), got.fuses);
                svAvrLockBits.Set(got.lock);
            }
        }
    }
    if (Svc().BeepResult) Svc().BeepResult(r);
    return r;
}

void RegisterMega153() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = RdId_153;
    r.Read = RdMEGA163;
    r.Program = Pgm_153;
    r.Erase = Era_153;
    r.Security = Sec_153;
    r.Option = DevOptionRoutine(kAlgoMega153);
    AddAlgoRecord(AlgoTableId::Main, kAlgoMega153, r);
}

std::uint32_t MegaEepromBytes153() { return SubAlgo1 < kEepromEnd.size() ? kEepromEnd[SubAlgo1] + 1 : 0; }

}  // namespace fennick
