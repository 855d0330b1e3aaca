// ATmega8, ATmega48, ATmega88, ATmega168 and ATmega328P on the USB models:
// the high-voltage parallel protocol with its own strobes, its own device
// table (each part under both makers, in three packages), its fuse and lock
// values in a block of the settings record that the common option dialog
// edits, and operation areas (flash, EEPROM, fuses) that the user chooses.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "algo/mcu/avr_mega.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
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

constexpr int kModeProgram = 1, kModeRead = 2, kModeSignature = 20;
constexpr int kStore = 2, kVerify = 3;
// Option initialiser actions.
constexpr int kOptionDefaults = 1, kOptionApply = 2, kOptionStore = 3;
constexpr int kPkgTqfp = 12;
constexpr std::int16_t kPkgTqfp169 = 1003, kPkgTqfp267 = 705, kPkgDip28 = 992;
constexpr std::uint16_t kAdapter169 = 169, kAdapter267 = 267;

// Every strobe: 1 unit before, 1 unit held, 1 unit after; a WR strobe is
// followed by one more unit before RDY is watched.
constexpr AvrStrobe kStep = {1, 1, 1};
constexpr AvrStrobe kWr = {1, 1, 2};
constexpr AvrStyle kStyle577 = {kStep, kStep, kStep, kStep, kWr, kWr, kWr, kStep, 1};

constexpr AvrPinRow kDip28 = {{24, 25, 26, 27, 28, 29, 33, 34}, 11, 19, 13, 14, 15, 16, 21, 22, 23, 35};
constexpr AvrPinRow kTqfp267 = {{22, 23, 24, 25, 26, 27, 31, 32}, 9, 17, 11, 12, 13, 14, 19, 20, 21, 33};
constexpr AvrPinRow kTqfp169 = {{23, 24, 25, 26, 27, 28, 34, 35}, 40, 18, 10, 11, 12, 13, 20, 21, 22, 36};

std::optional<AvrPinRow> PinMap577() {
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    if (pkg.PinCount == 28 && CurDev.AdtNo == 0) return kDip28;
    if (pkg.PinCount == 32 && pkg.PkgKind == kPkgTqfp) {
        if (CurDev.AdtNo == kAdapter267) return kTqfp267;
        if (CurDev.AdtNo == kAdapter169) return kTqfp169;
    }
    return std::nullopt;
}

// Factory fuses and EEPROM size by part group (SubAlgo).
struct Group577 {
    std::uint8_t high, low, ext;  // ext 0: no extended byte
    std::uint32_t eepromBytes;
};
constexpr std::array<Group577, 4> kGroups = {{
    {0xD9, 0xE1, 0x00, 512},   // ATmega8
    {0xD9, 0x62, 0xFF, 1024},  // ATmega328P
    {0xDF, 0x62, 0xFF, 256},   // ATmega48
    {0xDF, 0x62, 0xF9, 512},   // ATmega88, ATmega168
}};

std::optional<Group577> GroupOf577() {
    if (SubAlgo >= kGroups.size()) return std::nullopt;
    return kGroups[SubAlgo];
}

AvrHvpp hv;
int vccp = 0;

void WriteFuseDefaults577();

void PowerOff577() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.Delay(10);
    HwFunc.SetPin(hv.pins.reset, kLvLow);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, vccp);
    UsbFlush();
}

int Init577(int type, std::optional<PowerScope>& power) {
    USB_Func.VfyPage = 256;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    USB_Func.PgmPage = std::max(pg.Page, 1);
    DbgPrintf("Algo:%d SubAlgo:%d SubAlgo1:%d pg.Page:%d byte(%d word)", CurDev.Algo, SubAlgo, SubAlgo1, pg.Page,
              pg.Page / 2);
    const auto map = PinMap577();
    if (!map || !GroupOf577()) {
        LogLine("Wrong setting!");
        return -1;
    }
    // A settings record that was never set up for these parts holds no
    // factory values: take the part's defaults rather than fuse bytes of 0.
    if (svMega577LowFactory.Get() == 0) WriteFuseDefaults577();
    hv.pins = map->Pins();
    hv.style = kStyle577;
    hv.SetGroups();
    const int on = AvrPowerUp(hv, 1, 10, type == kModeProgram, PowerOff577, power);
    vccp = OpState.VCCP;
    if (on != 1) return -1;
    for (int i = 0; i < 10; ++i) hv.Strobe(hv.pins.xtal1, true, kStep);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    HwFunc.SetPin(hv.pins.reset, 2);
    HwFunc.Delay(300);
    return 1;
}

bool HasHigh() { return svMega577HighFactory.Get() != 0; }
bool HasExt() { return svMega577ExtFactory.Get() != 0; }

int ReadFuses577(AvrFuseLock& got) {
    const int r = hv.ReadFuseLock(HasHigh(), HasExt(), true, got);
    if (r != 1) return r;
    DbgPrintf("     Fuse Low byte : %02x", got.fuses & 0xFF);
    if (HasHigh()) DbgPrintf("    Fuse High byte : %02x", (got.fuses >> 8) & 0xFF);
    if (HasExt()) DbgPrintf("Fuse Extended byte : %02x", (got.fuses >> 16) & 0xFF);
    DbgPrintf("    Lock Bits byte : %02x", got.lock);
    DbgPrintf("  Calibration Byte : %02x", got.calibration);
    return 1;
}

bool AreaOn(std::uint32_t bit) { return bit != 0 && (PrcStr.Mask & bit) != 0; }

// The part's factory fuse values (both value and factory byte of each
// pair) and no security.
void WriteFuseDefaults577() {
    svMega577Lock.Set(0xFF);
    svMega577Spare.Set(0xFF);
    const auto group = GroupOf577();
    if (!group) return;
    svMega577High.Set(group->high);
    svMega577HighFactory.Set(group->high);
    svMega577Low.Set(group->low);
    svMega577LowFactory.Set(group->low);
    svMega577Ext.Set(group->ext);
    svMega577ExtFactory.Set(group->ext);
}

std::uint32_t EepromBytes() { return GroupOf577() ? GroupOf577()->eepromBytes : 0; }

// The EEPROM lies in the buffer right after the flash.
void CursorToEeprom() {
    OpState.Cur = static_cast<int>(CurDev.Size) * std::max(OpState.BuffInc, 1) + OpState.BuffOfs;
}

// ---- Device table ----

struct Part577 {
    std::string_view name;
    std::uint8_t sub;
    std::uint32_t size;
    std::uint16_t devId;
    std::string_view note;
};

constexpr Part577 kParts[] = {
    {"ATmega8", 0, 0x2000, 0x93, "6.1w"},     {"ATmega8A", 0, 0x2000, 0x93, "6.1w"},
    {"ATmega8L", 0, 0x2000, 0x93, "6.1w"},    {"ATmega48", 2, 0x1000, 0x92, "6.1w"},
    {"ATmega48A", 2, 0x1000, 0x92, "6.1w"},   {"ATmega48P", 2, 0x1000, 0x92, "6.1w"},
    {"ATmega48PV", 2, 0x1000, 0x92, "6.1w"},  {"ATmega48V", 2, 0x1000, 0x92, "6.1w"},
    {"ATmega48PA", 2, 0x1000, 0x92, "6.1w"},  {"ATmega48PB", 2, 0x1000, 0x92, "6.1w"},
    {"ATmega88", 3, 0x2000, 0x93, "6.1w"},    {"ATmega88A", 3, 0x2000, 0x93, "6.1w"},
    {"ATmega88P", 3, 0x2000, 0x93, "6.1w"},   {"ATmega88PV", 3, 0x2000, 0x93, "6.1w"},
    {"ATmega88V", 3, 0x2000, 0x93, "6.1w"},   {"ATmega88PA", 3, 0x2000, 0x93, "6.1w"},
    {"ATmega88PB", 3, 0x2000, 0x93, "6.1w"},  {"ATmega168", 3, 0x4000, 0x94, "6.1w"},
    {"ATmega168A", 3, 0x4000, 0x94, "6.1w"},  {"ATmega168P", 3, 0x4000, 0x94, "6.1w"},
    {"ATmega168PV", 3, 0x4000, 0x94, "6.1w"}, {"ATmega168V", 3, 0x4000, 0x94, "6.1w"},
    {"ATmega168PA", 3, 0x4000, 0x94, "6.1w"}, {"ATmega168PB", 3, 0x4000, 0x94, "6.1w"},
    {"ATmega328P", 1, 0x8000, 0x95, "6.1j"},
};

struct Package577 {
    std::int16_t package;
    std::uint16_t adapter;
    std::uint64_t insertion;
};
constexpr Package577 kPackages[] = {
    {kPkgTqfp169, kAdapter169, 0xFFFFFFFF00},
    {kPkgTqfp267, kAdapter267, 0xFFFFF7F000},
    {kPkgDip28, 0, 0x3FFFFFFC00},
};

constexpr std::uint8_t kMakerAtmel = 5, kMakerMicrochip = 32;
constexpr std::int16_t kKindMcu = 2;
constexpr std::uint16_t kDownNo = 47, kOpFlags = 1407;
constexpr std::uint8_t kFileType = 31;
constexpr std::uint16_t kPage = 64, kVpp = 1200, kTpwp = 1000, kVcc = 500, kMfgId = 0x1E;
constexpr std::uint8_t kUsbModels = 0x07;

void RegDevATmega328(cSelDevSetup& setup) {
    for (std::uint8_t maker : {kMakerAtmel, kMakerMicrochip})
        for (const Part577& p : kParts)
            for (const Package577& pk : kPackages) {
                DevRow row;
                row.Mfg = maker;
                row.Name = p.name;
                row.SubAlgo = p.sub;
                row.Size = p.size;
                row.Vccp = kVcc;
                row.MfgId = kMfgId;
                row.DevId = p.devId;
                row.Note = p.note;
                row.TestInsData = pk.insertion;
                row.PinStyle = pk.package;
                row.AdtNo = pk.adapter;
                setup.AddDev(row, 0, kKindMcu, kAlgoMega577, 0, kDownNo, kOpFlags, kFileType, 0, 8, kPage, kVpp,
                             kTpwp);
                // The record exists for the USB models only.
                DeviceList.back().Models = kUsbModels;
            }
}

}  // namespace

Mega577Areas Mega577AreaBits() {
    Mega577Areas a;
    if (EepromBytes() != 0) {
        a.eeprom = 2;
        a.fuses = 4;
    } else {
        a.fuses = 2;
    }
    return a;
}

int Init_ATmega328_577(int action) {
    if (action == kOptionDefaults) {
        PrcStr.Mask = 1;
        svAreaMask577.Set(1);
        WriteFuseDefaults577();
    } else if (action == kOptionApply) {
        PrcStr.Mask = svAreaMask577.Get();
    } else if (action == kOptionStore) {
        svAreaMask577.Set(PrcStr.Mask);
    }
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    const std::uint32_t ee = EepromBytes();
    int n = 0;
    AreaNames[n++] = "Flash";
    if (ee != 0)
        AreaNames[n++] = fmt::format("EEPROM (Size:0x{:X}, 0x{:X}-0x{:X})", ee, CurDev.Size, CurDev.Size + ee - 1);
    AreaNames[n++] = "Fuses";
    AreaNames[n].clear();
    AreaCount = n;
    return AreaCount;
}

int RdId_577() {
    std::optional<PowerScope> power;
    if (Init577(kModeSignature, power) != 1) return -1;
    std::array<std::uint8_t, 3> sig{};
    int r = hv.ReadSignature(sig);
    if (r == 1) {
        IdRd = sig[0];
        IdRd2 = sig[1];
        DbgPrintf("MfgIdRd:%04X DevIdRd:%04X ID[2]:%02X", IdRd, IdRd2, sig[2]);
        AvrFuseLock got;
        r = ReadFuses577(got);
    }
    return r == 1 ? 1 : -1;
}

int Rd_577(int type) {
    std::optional<PowerScope> power;
    if (Init577(kModeRead, power) != 1) return -1;
    const Mega577Areas areas = Mega577AreaBits();
    int r = 1;
    if (AreaOn(areas.flash)) {
        hv.Command(kAvrReadFlash);
        const std::uint32_t first = ChipStart;
        CellReader flash;
        flash.Issue = [first](std::uint32_t addr) {
            hv.IssueFlashRead(addr, addr == first, 1);
            return 1;
        };
        r = WalkRead(DeviceRange(), flash, type);
        HwFunc.SetPin(hv.pins.oe, kLvHigh);
    }
    if (r == 1 && AreaOn(areas.eeprom)) {
        CursorToEeprom();
        hv.Command(kAvrReadEeprom);
        CellReader eeprom;
        eeprom.Issue = [](std::uint32_t addr) {
            hv.IssueEepromRead(addr);
            return 1;
        };
        r = WalkRead({0, EepromBytes() - 1}, eeprom, type);
    }
    if (r == 1 && AreaOn(areas.fuses)) {
        AvrFuseLock got;
        r = ReadFuses577(got);
        const auto low = static_cast<std::uint8_t>(got.fuses), high = static_cast<std::uint8_t>(got.fuses >> 8),
                   ext = static_cast<std::uint8_t>(got.fuses >> 16);
        if (r == 1 && type == kStore) {
            svMega577Low.Set(low);
            if (HasHigh()) svMega577High.Set(high);
            if (HasExt()) svMega577Ext.Set(ext);
        }
        if (r == 1 && type == kVerify &&
            (low != svMega577Low.Get() || (HasHigh() && high != svMega577High.Get()) ||
             (HasExt() && ext != svMega577Ext.Get())))
            r = -1;
    }
    return FinishWithWaits(r);
}

int Pgm_577() {
    std::optional<PowerScope> power;
    if (Init577(kModeProgram, power) != 1) return -1;
    const Mega577Areas areas = Mega577AreaBits();
    int r = 1;
    if (AreaOn(areas.flash)) {
        hv.Command(kAvrWriteFlash);
        CellWriter flash;
        flash.pageCells = std::max(pg.Page, 1);
        flash.Page = [](std::uint32_t addr, std::span<const std::uint32_t> values) {
            if (std::all_of(values.begin(), values.end(), [](std::uint32_t v) {
                    return (v & 0xFF) == static_cast<std::uint32_t>(OpState.blankchar & 0xFF);
                }))
                return 1;
            std::vector<std::uint8_t> bytes(values.begin(), values.end());
            return hv.WriteFlashPage(addr, bytes, false);
        };
        r = WalkProgram(DeviceRange(), flash);
    }
    if (r == 1 && AreaOn(areas.eeprom)) {
        CursorToEeprom();
        hv.Command(kAvrWriteEeprom);
        const int page = std::max(pg.Page / 16, 1);
        OpState.Page = static_cast<std::uint32_t>(page);
        USB_Func.PgmPage = page;
        CellWriter eeprom;
        eeprom.pageCells = page;
        eeprom.Page = [](std::uint32_t addr, std::span<const std::uint32_t> values) {
            std::vector<std::uint8_t> bytes(values.begin(), values.end());
            return hv.WriteEepromPage(addr, bytes, true);
        };
        r = WalkProgram({0, EepromBytes() - 1}, eeprom);
    }
    if (r == 1 && AreaOn(areas.fuses)) {
        r = hv.WriteFuseByte(kFuseLow, svMega577Low.Get());
        if (r == 1 && HasHigh()) r = hv.WriteFuseByte(kFuseHigh, svMega577High.Get());
        if (r == 1 && HasExt()) r = hv.WriteFuseByte(kFuseExt, svMega577Ext.Get());
    }
    return FinishWithWaits(r);
}

int Era_577() {
    std::optional<PowerScope> power;
    if (Init577(kModeProgram, power) != 1) return -1;
    hv.Load(kXaAddress, false, 0);
    int r = hv.ChipErase(false, 30);
    // The factory fuse values go back, whatever the user's values are.
    int f = hv.WriteFuseByte(kFuseLow, svMega577LowFactory.Get());
    if (f == 1 && HasHigh()) f = hv.WriteFuseByte(kFuseHigh, svMega577HighFactory.Get());
    if (f == 1 && HasExt()) f = hv.WriteFuseByte(kFuseExt, svMega577ExtFactory.Get());
    r = FinishWithWaits(r);
    if (r == 1 && f != 1) {
        LogLine("The factory fuse values could not be written back.");
        r = -1;
    }
    return r;
}

int Sec_577() {
    const std::uint8_t lock = svMega577Lock.Get();
    if (lock == 0xFF) {
        DbgPrintf("No security");
        return 1;
    }
    std::optional<PowerScope> power;
    if (Init577(kModeProgram, power) != 1) return -1;
    hv.Command(kAvrWriteLock);
    hv.LoadData(lock);
    int r = hv.WriteAndWait(kStyle577.wrFuse, 15);
    if (r == 1) {
        AvrFuseLock got;
        r = ReadFuses577(got);
        // Bits 7 and 6 of the lock byte do not exist on these parts and read 1.
        if (r == 1 && (got.lock & 0x3F) != (lock & 0x3F)) {
            LogPrintf("The lock bits read back as %02Xh, not %02Xh.", got.lock, lock);
            r = -1;
        }
    }
    return FinishWithWaits(r);
}

void RegisterMega577() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = RdId_577;
    r.Read = Rd_577;
    r.Program = Pgm_577;
    r.Erase = Era_577;
    r.Security = Sec_577;
    r.Option = DevOptionRoutine(kAlgoMega577);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMega577, r);
    SetRegistration("RegDevATmega328", RegDevATmega328);
}

void RegisterMega153();

void RegisterAvrFamilies() {
    RegisterMega153();
    RegisterMega577();
}

std::uint32_t MegaEepromBytes577() { return EepromBytes(); }

}  // namespace fennick
