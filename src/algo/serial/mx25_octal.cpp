#include "algo/serial/mx25_octal.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "algo/serial/any_register.h"
#include "algo/serial/extra_area.h"
#include "algo/serial/family_record.h"
#include "algo/serial/flash_common.h"
#include "algo/serial/flash_port.h"
#include "algo/serial/flash_register.h"
#include "algo/serial/mx25_core.h"
#include "algo/serial/octal_port.h"
#include "algo/serial/sector_protect.h"
#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_setup.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/octal_spi.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/sector_map.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

constexpr std::uint8_t kMfgMacronix = 30;
constexpr std::uint32_t M = 1024 * 1024;
// TFBGA24 on the octal adapter, whose supply pins lie beside the bus engine's.
constexpr std::uint16_t kOctalAdapter = 541;
constexpr std::int16_t kOctalPackage = 954;

struct OctalDev {
    const char* name;
    std::uint32_t size;
    std::uint16_t devId;
    std::uint16_t vcc;  // 10 mV
    std::uint16_t eraseA;
    std::uint32_t features;
    std::uint16_t map;
};

// Identifiers and supplies are each part's own; the feature words (status layout
// 1, configuration registers 1 and 2, secured OTP of 1 KB, lock register,
// block protection, fast boot, password, WPSEL and both octal entries), the
// erase factors and the sector maps follow the generation.
// clang-format off
constexpr OctalDev kDevices[] = {
    {"MX25LM51245G", 64 * M, 0x853A, 330, 100, 0xF1111151, 21},
    {"MX25UM25345G", 32 * M, 0x8339, 180, 75, 0xF1111151, 14},
    {"MX25UW6345G", 8 * M, 0x8437, 180, 20, 0xF1111151, 12},
    {"MX25UW12345G", 16 * M, 0x8438, 180, 40, 0xF1111151, 13},
    {"MX25UW25345G", 32 * M, 0x8439, 180, 75, 0xF1111151, 14},
    {"MX25UW51345G", 64 * M, 0x843A, 180, 100, 0xF1111151, 21},
    {"MX25UW51245G", 64 * M, 0x813A, 180, 100, 0xF1111151, 21},
    {"MX66LM1G45G", 128 * M, 0x853B, 330, 150, 0xF1111151, 17},
};
// clang-format on

constexpr std::uint32_t kSvMask = 17804, kSvStatus = 17806, kSvCr1 = 17807, kSvCr2 = 17808, kSvSecurity = 17816,
                        kSvLock = 17817, kSvFastBoot = 17818, kSvPassword = 17822;
constexpr std::uint32_t kCr2Addr = 0x40000000;
constexpr std::array<std::uint8_t, 7> kCr2MoreMasks{0x01, 0x03, 0x07, 0x03, 0xF1, 0x17, 0x13};

OctalFlashPort Port;

// --- Per-device state ---------------------------------------------------------------

struct Variant {
    Mx25Features feat{};
    int cr2Type = 0, map = 0;
    FlashReg status, cr1, cr2, security, lock, fastBoot, password;
    std::array<FlashReg, 7> cr2More{};
    ExtraArea otp;
    int aStatus = -1, aOtp = -1, aCr1 = -1, aCr2 = -1, aSecurity = -1, aLock = -1, aSpb = -1, aFastBoot = -1,
        aPassword = -1, aWpsel = -1;
    bool opi = false, dtr = false;
};
Variant Var;
std::uint8_t Sr = 0, Cr1 = 0, SecReg = 0;
std::uint64_t Cr2 = 0, LockReg = 0, FastBoot = 0, Password = 0;
std::array<std::uint64_t, 7> Cr2More{};
std::vector<bool> Spb;

std::uint16_t Bit(int a) { return a < 0 ? 0 : AreaBit(a); }
int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }

SectorProtect Spb563() {
    SectorProtect p = Mx25Spb(Var.map);
    p.readBytes = 2;
    return p;
}

void SetUpVariant() {
    Var = Variant{};
    auto& v = Var;
    v.feat = DecodeMx25Features(CurDev.UesAddr);
    v.map = static_cast<int>(CurDev.UesLen & 0xFF);
    v.opi = DevNameHas("Octa I/O");
    v.dtr = DevNameHas("DTR");
    v.cr2Type = (v.feat.config >> 2) & 3;
    ClearRegDesc();
    std::vector<std::string> names{"Flash"};
    auto area = [&names](int& index, std::string name) {
        index = static_cast<int>(names.size());
        names.push_back(std::move(name));
    };
    if (v.feat.srLayout == 1) {
        v.status = FlashRegOf("Status Register", kSpiReadStatus, kSpiWriteStatus, 1, kSvStatus, 0, 0x3C, 100);
        v.status.bitNames = {"-R-", "-R-", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"};
        SetSrBitNames(kRegSingle, v.status.bitNames);
        RegDesc[kRegSingle].EditMask = 0x3C;
        area(v.aStatus, "Status Register");
    } else if (v.feat.srLayout == 0) {
        DbgPrintf("No SR");
    } else {
        DbgPrintf("Init_SMX25UMY2_563() Wrong setting");
    }
    if (v.feat.otpCode == 1) {
        v.otp = Mx25SecuredOtp(1024);
        v.otp.readCmd = kSpiRead4B;  // SPI takes the 4-byte-address commands
        v.otp.programCmd = kSpiPageProgram4B;
        v.otp.addrBytes = 4;
        area(v.aOtp, fmt::sprintf("Secured OTP (Size:0x%X, 0x%X-0x%X)", 1024, CurDev.Size, CurDev.Size + 1023));
    } else if (v.feat.otpCode == 0) {
        DbgPrintf("No SecuredOTP");
    }
    if (v.feat.config & 3) {
        v.cr1 = FlashRegOf("Configuration Register-1", kMx25ReadConfig, kSpiWriteStatus, 1, kSvCr1, 7, 0x08, 100);
        area(v.aCr1, "Configuration Register-1");
    }
    if (v.cr2Type) {
        const std::uint64_t mask = v.cr2Type == 1 ? 0x03 : 0x0B;
        v.cr2 = FlashRegOf("Configuration Register-2", kMx25ReadConfig2, kMx25WriteConfig2, 1, kSvCr2, 0xFF, mask, 100);
        v.cr2.addrBytes = 4;
        v.cr2.addr = kCr2Addr;
        if (v.cr2Type == 3)
            for (std::size_t i = 0; i < v.cr2More.size(); ++i) {
                const std::uint8_t defs[7] = {0, 0, 0, 0, static_cast<std::uint8_t>(DevNameHas("MX25UW51245G") ? 0 : 2),
                                              7, 16};
                FlashReg& r = v.cr2More[i];
                r = FlashRegOf("Configuration Register-2", kMx25ReadConfig2, kMx25WriteConfig2, 1,
                               kSvCr2 + 1 + static_cast<std::uint32_t>(i), defs[i], kCr2MoreMasks[i], 100);
                r.addrBytes = 4;
                r.addr = kCr2Addr + 0x100 + static_cast<std::uint32_t>(i) * 0x100;
            }
        area(v.aCr2, "Configuration Register-2");
    }
    v.security =
        FlashRegOf("Lock-down Secured OTP bit", kMx25ReadSecurity, kMx25LockDownOtp, 1, kSvSecurity, 0, 0, 100);
    if (v.feat.security) area(v.aSecurity, "Lock-down Secured OTP bit");
    if (v.feat.lockKind && v.map) {
        v.lock = FlashRegOf("Lock Register", kMx25ReadLock, kMx25WriteLock, 1, kSvLock, 0xFF,
                            v.feat.lockKind == 1 ? 0x40 : 0x44, 300);
        area(v.aLock, "Lock Register");
    }
    if (v.feat.spb && v.map) area(v.aSpb, "Selected block(s) protect");
    if (v.feat.fastBoot) {
        v.fastBoot = Mx25FastBootReg(kSvFastBoot);
        area(v.aFastBoot, "Fast Boot Register");
    }
    if (v.feat.password) {
        v.password = Mx25PasswordReg(kSvPassword);
        v.password.addrBytes = 4;  // address 0, one dummy byte
        v.password.dummyBytes = 1;
        area(v.aPassword, "Password Register");
    }
    if (v.feat.wpsel) area(v.aWpsel, "Write Protection Selection (WPSEL=1)");
    SetFlashAreas(names);
}

bool WpselOn() { return Var.aWpsel >= 0 && (SecReg & kMx25WpselBit) != 0; }

void SpiCommands() {
    spiob.RdCmd = kSpiRead4B;
    spiob.PgmCmd = kSpiPageProgram4B;
    spiob.RdDummy = 0;
}

int Prepare(int op) {
    DbgPrintf("__SMX25UMY2_563");
    spiob.Tpwp = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 10;
    spiob.Tera = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * 3000;
    spiob.VlimitOffset = 0;
    spiob.DoubleVcc = 1;
    spiob.SrCmd = 0x05FA;
    spiob.Swap =
        (DevNameHas("MX25UM25645G") || DevNameHas("MX25LM51245G") || DevNameHas("MX66LM1G45G")) && Var.opi && Var.dtr
            ? 1
            : 0;
    spiob.ODS = PinInfo(CurDev.PinStyle).PinCount == 16 ? 7 : 0;
    spiob.VlimitPullUpDown = 1;
    spiob.AddrSize = 4;
    spiob.WrEnOpi = 0x06F9;
    spiob.Opi = spiob.Dtr = 0;
    DbgPrintf("lcOPI:%d lcDTR:%d spiob.ODS:%d", Var.opi ? 1 : 0, Var.dtr ? 1 : 0, spiob.ODS);
    if (Port.Open(op) != kSuccess) return kFailure;
    SpiCommands();
    spiob.DivClk = 1;
    HwFunc.WrReg(busreg::kClockDiv, 1);
    const int id = spiob.IdentifyInterface(op);
    spiob.DivClk = 0;
    HwFunc.WrReg(busreg::kClockDiv, 0);
    if (id != 1) return kFailure;
    // The registers, in SPI.
    std::uint64_t x = 0;
    if (ReadFlashReg(Port, FlashRegOf("", kSpiReadStatus, 0, 1, 0, 0, 0, 0), x) != kSuccess) return kFailure;
    Sr = static_cast<std::uint8_t>(x);
    if (ReadFlashReg(Port, Var.security, x) != kSuccess) return kFailure;
    SecReg = static_cast<std::uint8_t>(x);
    SetRegOption(Var.security, SecReg);
    if (Var.aCr1 >= 0 && ReadFlashReg(Port, Var.cr1, x) == kSuccess) Cr1 = static_cast<std::uint8_t>(x);
    if (Var.aCr2 >= 0 && ReadFlashReg(Port, Var.cr2, Cr2) != kSuccess) return kFailure;
    if (Var.cr2Type == 3)
        for (std::size_t i = 0; i < Var.cr2More.size(); ++i)
            if (ReadFlashReg(Port, Var.cr2More[i], Cr2More[i]) != kSuccess) return kFailure;
    Spb.assign(static_cast<std::size_t>(std::max(SectorMapCount(Var.map), 0)), false);
    if (Var.aSpb >= 0 && ReadSectorProtect(Port, Spb563(), Spb) != kSuccess) return kFailure;
    if (Var.aLock >= 0 && ReadFlashReg(Port, Var.lock, LockReg) != kSuccess) return kFailure;
    if (Var.aFastBoot >= 0 && ReadFlashReg(Port, Var.fastBoot, FastBoot) != kSuccess) return kFailure;
    if (Var.aPassword >= 0 && ReadFlashReg(Port, Var.password, Password) != kSuccess) return kFailure;
    if (op == kSfProgram || op == kSfErase) {
        if ((Sr & kMx25BpBits) != 0) {
            DbgPrintf("**Deivce locked(StatusReg:0x%02X)", Sr);
            const std::array<std::uint8_t, 1> zero{0};
            const int r = WaitResult(WriteRegWait(Port, kSpiWriteStatus, zero, 100));
            if (r != kSuccess) return r;
        }
        if (WpselOn()) {
            DbgPrintf("**WPSEL='1'");
            const int r = Mx25Command(Port, kMx25GlobalUnlock, 500);
            if (r != kSuccess) return r;
        }
    }
    return kSuccess;
}

// The array of an octal entry in its mode: entered right before, left after.
int OctalOn() {
    if (!Var.opi) return kSuccess;
    HwFunc.WrReg(busreg::kClockDiv, 1);
    if (spiob.EnterOpi(Var.dtr ? 1 : 0) != 1) return kFailure;
    spiob.RdCmd = Var.dtr ? 0xEE11 : 0xEC13;
    spiob.RdDummy = Var.dtr ? 41 : 20;
    spiob.PgmCmd = 0x12ED;
    return kSuccess;
}
int OctalOff() {
    if (!Var.opi) return kSuccess;
    HwFunc.WrReg(busreg::kClockDiv, 0);
    const int r = spiob.ExitOpi();
    SpiCommands();
    HwFunc.Delay(10);
    return r == 1 ? kSuccess : kFailure;
}

int ReadFlash(int type) {
    if (OctalOn() != kSuccess) return kFailure;
    const int r = RdLoopChunk8([] { return spiob.RdPage(); }, type);
    const int off = OctalOff();
    return r != kSuccess ? r : off;
}

int ProgramFlash(int) {
    if (OctalOn() != kSuccess) return kFailure;
    spiob.SetPollTime(spiob.Tpwp);
    // Cut at the chip's pages: a range inside pages changes no other cell.
    MainProgram how;
    how.pageSize = 256;
    how.sendChunk = OctalProgramChunk;
    const int r = ProgramMainArray(Port, how, std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0));
    const int off = OctalOff();
    return r != kSuccess ? r : off;
}

int EraseFlash(int) {
    const int r = spiob.EraseCmdAddr(kSpiChipErase, CSpiOb::kNoAddress, spiob.Tera, 1);
    return r == 1 ? kSuccess : r == 3 ? kUserBreak : kFailure;
}

int Otp(int op, int type) { return RunExtraArea(Port, Var.otp, op, type, CurDev.Size); }

int CompareCr2(int type) {
    int r = CmpFlashReg(Var.cr2, Cr2, type);
    for (std::size_t i = 0; r == kSuccess && Var.cr2Type == 3 && i < Var.cr2More.size(); ++i)
        r = CmpFlashReg(Var.cr2More[i], Cr2More[i], type);
    return r;
}
int ProgramCr2(int) {
    int r = kSuccess;
    for (std::size_t i = 0; r == kSuccess && Var.cr2Type == 3 && i < Var.cr2More.size(); ++i)
        r = ProgramFlashReg(Port, Var.cr2More[i]);
    return r == kSuccess ? ProgramFlashReg(Port, Var.cr2) : r;
}
int ProgramCr1(int) {
    const auto cr = static_cast<std::uint8_t>(RegOption(Var.cr1));
    if ((cr & 0x08) == 0) return kSuccess;
    const auto sr = static_cast<std::uint8_t>(Var.aStatus >= 0 ? RegOption(Var.status) : Sr);
    return Mx25WriteStatusConfig(Port, sr, cr, 100);
}

int Run(int op, const std::vector<AreaStep>& steps, int type) { return RunFlashSteps(Port, Prepare, op, steps, type); }

int ReadId() {
    SetUpVariant();
    return RunIdentify(Port, Prepare, kSfIdentify, [] {
        DbgPrintf("**SR:0x%02X", Sr);
        DbgPrintf("**SeR:0x%02X", SecReg);
        if (Var.aCr1 >= 0) DbgPrintf("**CR1:0x%02X", Cr1);
        if (Var.aCr2 >= 0) DbgPrintf("**CR2(0x40000000):0x%02X", static_cast<unsigned>(Cr2));
        if (Var.aLock >= 0) DbgPrintf("**LockReg:0x%02X", static_cast<unsigned>(LockReg));
        if (Var.aSpb >= 0 && WpselOn()) LogSectorProtect(Spb563(), Spb, "DispSPBLoop()");
        if (Var.aFastBoot >= 0) DbgPrintf("**FBR:0x%08X", static_cast<unsigned>(FastBoot));
        if (Var.aPassword >= 0) DbgPrintf("**PWD:%s", kPasswordNotShown);
        return spiob.ReadId() == 1 ? kSuccess : kFailure;
    });
}

int Read(int type) {
    SetUpVariant();
    const std::vector<AreaStep> steps{
        {kAreaFlash, ReadFlash},
        {Bit(Var.aOtp), [](int t) { return Otp(kSfRead, t); }},
        {Bit(Var.aStatus), [](int t) { return CmpFlashReg(Var.status, Sr, WpselOn() ? 0 : 0x3C, t); }},
        {Bit(Var.aCr1), [](int t) { return CmpFlashReg(Var.cr1, Cr1, t); }},
        {Bit(Var.aCr2), CompareCr2},
        {Bit(Var.aLock), [](int t) { return CmpFlashReg(Var.lock, LockReg, t); }},
        {Bit(Var.aSpb), [](int t) { return CheckSectorProtect(Spb, svPtStr, t, "Solid Protection Bits"); }},
        {Bit(Var.aFastBoot), [](int t) { return CmpFlashReg(Var.fastBoot, FastBoot, t); }},
        {Bit(Var.aPassword), [](int t) { return CmpFlashReg(Var.password, Password, t); }},
    };
    return Run(kSfRead, steps, type);
}

int Program() {
    SetUpVariant();
    const std::vector<AreaStep> steps{
        {kAreaFlash, ProgramFlash},
        {Bit(Var.aOtp), [](int) { return Otp(kSfProgram, 0); }},
        {Bit(Var.aFastBoot), [](int) { return ProgramFlashReg(Port, Var.fastBoot); }},
        {Bit(Var.aWpsel), [](int) { return Mx25Command(Port, kMx25SetWpsel, 100); }},
        {Bit(Var.aSecurity), [](int) { return Mx25Command(Port, kMx25LockDownOtp, 100); }},
        {Bit(Var.aCr1), ProgramCr1},
        {Bit(Var.aStatus), [](int) { return ProgramFlashReg(Port, Var.status); }},
        {Bit(Var.aSpb), [](int) { return ProgramSectorProtect(Port, Spb563(), svPtStr.Get()); }},
        {Bit(Var.aPassword),
         [](int) {
             FlashReg p = Var.password;
             p.dummyBytes = 0;
             return ProgramFlashReg(Port, p);
         }},
        {Bit(Var.aLock), [](int) { return ProgramFlashReg(Port, Var.lock); }},
        {Bit(Var.aCr2), ProgramCr2},
    };
    return Run(kSfProgram, steps, 0);
}

int Erase() {
    SetUpVariant();
    const std::vector<AreaStep> steps{
        {Bit(Var.aSpb), [](int) { return Mx25Command(Port, kMx25EraseAllSpb, 500); }},
        {kAreaFlash, EraseFlash},
        {Bit(Var.aFastBoot), [](int) { return Mx25Command(Port, kMx25EraseFastBoot, 300); }},
    };
    return Run(kSfProgram, steps, 0);
}

}  // namespace

void RegDevSMX25UM(cSelDevSetup& setup) {
    for (const OctalDev& d : kDevices) {
        SpiRow row;
        row.Mfg = kMfgMacronix;
        row.Name = d.name;
        row.AlgoWord = kAlgoMx25Octal | 1u << 16;
        row.Size = d.size;
        row.PageMfgId = 256 | 0xC2u << 16;
        row.DevIdVcc = d.devId | static_cast<std::uint32_t>(d.vcc) << 16;
        row.Tpwp = 150;
        row.FuseRowLen = d.eraseA;
        row.UesAddr = d.features;
        row.UesLen = d.map;
        row.BusEngine = 1;
        row.Note = "unconfirmed";
        auto add = [&setup, &row](const char* suffix) {
            setup.AddDevSpi(row, std::string(row.Name) + suffix, kOctalAdapter, kOctalPackage);
        };
        add(" (SPI)");
        const Mx25Features f = DecodeMx25Features(d.features);
        if (f.variant30) add(" (Octa I/O / STR)");
        if (f.variant31) {
            // The 3.3 V part takes DTR at 2.7 V.
            if (std::string_view(d.name) == "MX66LM1G45G") row.DevIdVcc = d.devId | 270u << 16;
            add(" (Octa I/O / DTR)");
        }
    }
}

void Init_SMX25UMY2_563(int action) {
    SetUpVariant();
    const SvField<std::uint16_t> mask{kSvMask};
    switch (action) {
        case 1: {
            PrcStr.Mask = kAreaFlash;
            mask.Set(kAreaFlash);
            for (const FlashReg* r : {&Var.status, &Var.cr1, &Var.cr2, &Var.lock, &Var.fastBoot, &Var.password})
                if (r->svOffset) SetRegDefault(*r);
            for (const FlashReg& r : Var.cr2More)
                if (r.svOffset) SetRegDefault(r);
            SvRecord.bytes[kSvSecurity] = 0;
            svPtStr.Set("");
            break;
        }
        default:
            KeepAreaMask(action, mask);
            break;
    }
}

AlgoRecord Mx25OctalRecord() {
    AlgoRecord r;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Option = DevOptionRoutine(kAlgoMx25Octal);
    return r;
}

}  // namespace fennick
