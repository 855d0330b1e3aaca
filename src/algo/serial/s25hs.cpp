#include "algo/serial/s25hs.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "algo/serial/any_register.h"
#include "algo/serial/flash_common.h"
#include "algo/serial/flash_record.h"
#include "algo/serial/secure_silicon.h"
#include "algo/serial/serial_flash.h"
#include "algo/serial/spi_ports.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/bus/spi.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr std::uint8_t kMfgCypress = 9;
constexpr std::uint16_t kJedecCypress = 0x34;
constexpr std::uint32_t kPage = 512;
constexpr std::uint32_t M = 1024 * 1024;

// Register addresses beyond the table: the volatile copies that an operation
// changes for its own length.
constexpr std::uint32_t kStr1v = 0x800000, kCfr2v = 0x800003, kCfr3v = 0x800004, kCfr4v = 0x800005;
constexpr std::uint8_t kCfr3ArrayProgram = 0x10;  // program buffer of 512 bytes
constexpr std::uint8_t kCfr3ChipErase = 0x20;     // blank check off: the erase takes every sector
constexpr std::uint8_t kCfr2Qpi = 0x48, kCfr2Spi = 0x08;
constexpr std::uint8_t kLockBits = 0x1C;  // block-protect bits of STR1N

constexpr std::uint32_t kOtpSize = 1024, kOtpPage = 512, kOtpFactory = 32;
constexpr std::uint32_t kRegWriteTime = 100;
constexpr std::uint32_t kSrWriteTime = 300000;  // 300 ms of polling
constexpr std::uint32_t kEraseUnit = 3000;      // family field A: chip erase in 3 s units
constexpr std::uint16_t kAdapterBga = 541;

// --- Registers ------------------------------------------------------------------

// clang-format off
constexpr AnyReg kRegs541[] = {
    {"STR1N", 0x00, 1, 0xFF, 0x9C, 0x00, Slot(svS25HSStr1n)},
    {"CFR1N", 0x02, 1, 0xFF, 0x75, 0x00, Slot(svS25HSCfr1n)},
    {"CFR2N", 0x03, 1, 0xFF, 0xBF, 0x08, Slot(svS25HSCfr2n)},
    {"CFR3N", 0x04, 1, 0xFF, 0xFF, 0x00, Slot(svS25HSCfr3n)},
    {"CFR4N", 0x05, 1, 0xFF, 0xFF, 0x08, Slot(svS25HSCfr4n)},
    {"EFX0O", 0x50, 1, 0x3, 0x3, 0x3, Slot(svS25HSEfx0)},
    {"EFX1O", 0x52, 2, 0x7FF, 0x7FF, 0x7FF, Slot(svS25HSEfx1)},
    {"EFX2O", 0x54, 2, 0x7FF, 0x7FF, 0x7FF, Slot(svS25HSEfx2)},
    {"EFX3O", 0x56, 2, 0x7FF, 0x7FF, 0x7FF, Slot(svS25HSEfx3)},
    {"EFX4O", 0x58, 2, 0x7FF, 0x7FF, 0x7FF, Slot(svS25HSEfx4)},
    {" ATBN", 0x42, 4, 0xFFFFFFFF, 0xFFFFFFFF, 0, Slot(svS25HSAutoBoot)},
    {" DLPN", 0x10, 1, 0xFF, 0xFF, 0, Slot(svS25HSDataLearn)},
    {" ASPO", 0x30, 2, 0xFFFF, 0xFFFF, 0xFFFF, Slot(svS25HSAsp)},
    {" PWDO", 0x20, 8, ~0ull, ~0ull, ~0ull, Slot(svS25HSPassword)},
};
// STR1N has no option of its own here: it is read to find a locked array.
constexpr AnyReg kRegs542[] = {
    {"STR1N", 0x00, 1, 0xFF, 0, 0, {}},
    {"CFR1N", 0x02, 1, 0xFF, 0x75, 0x00, Slot(svS26HSCfr1n)},
    {"CFR2N", 0x03, 1, 0xFF, 0x8F, 0x08, Slot(svS26HSCfr2n)},
    {"CFR3N", 0x04, 1, 0xFF, 0xFA, 0x08, Slot(svS26HSCfr3n)},
    {"CFR4N", 0x05, 1, 0xFF, 0xFF, 0xA8, Slot(svS26HSCfr4n)},
    {"EFX0O", 0x50, 1, 0x3, 0x3, 0xFF, Slot(svS26HSEfx0)},
    {"EFX1O", 0x52, 2, 0x7FF, 0x7FF, 0xFFFF, Slot(svS26HSEfx1)},
    {"EFX2O", 0x54, 2, 0x7FF, 0x7FF, 0xFFFF, Slot(svS26HSEfx2)},
    {"EFX3O", 0x56, 2, 0x7FF, 0x7FF, 0xFFFF, Slot(svS26HSEfx3)},
    {"EFX4O", 0x58, 2, 0x7FF, 0x7FF, 0xFFFF, Slot(svS26HSEfx4)},
    {" ATBN", 0x42, 4, 0xFFFFFFFF, 0xFFFFFFFF, 0, Slot(svS26HSAutoBoot)},
    {" ASPO", 0x30, 2, 0xFFFF, 0xFFFF, 0xFFFF, Slot(svS26HSAsp)},
    {" PWDO", 0x20, 8, ~0ull, ~0ull, ~0ull, Slot(svS26HSPassword)},
};
// clang-format on

// An area: registers first..first+count-1 of the table, the secure silicon
// region (count 0), or the status register written by its own command.
struct Area {
    int bit;
    const char* name;
    int first, count;
    bool statusCmd = false;
};

// clang-format off
constexpr Area kAreas541[] = {
    {1, "Status Register1", 0, 1, true},
    {2, "Secure Silicon Memory (OTP) 0x%X-0x%X", 0, 0},
    {3, "Configuration Registers", 1, 4},
    {4, "EnduraFlex Architecture Selection Registers (OTP)", 5, 5},
    {5, "AutoBoot Register", 10, 1},
    {6, "Data Learning Register", 11, 1},
    {7, "Advanced Sector Protection Register (OTP)", 12, 1},
    {8, "Password Register (OTP)", 13, 1},
};
constexpr Area kAreas542[] = {
    {1, "Secure Silicon Memory (OTP) 0x%X-0x%X", 0, 0},
    {2, "Configuration Registers", 1, 4},
    {3, "EnduraFlex Architecture Selection Registers (OTP)", 5, 5},
    {4, "AutoBoot Register", 10, 1},
    {5, "Advanced Sector Protection Register (OTP)", 11, 1},
    {6, "Password Register (OTP)", 12, 1},
};
// clang-format on

struct Family {
    int algo;
    const char* module;
    std::span<const AnyReg> regs;
    std::span<const Area> areas;
    SvField<std::uint16_t> mask;
    std::int8_t vlimitOffset;
    bool qpiRecovery;  // a chip left in QPI is brought back first
    bool skipBlankOtp;
};
const Family kS25HS{kAlgoS25HS, "__S25HSxxxY2_541", kRegs541, kAreas541, svAreaMask541, 1, true, true};
const Family kS26HS{kAlgoS26HSSpi, "__S26HSxxxY2_542", kRegs542, kAreas542, svAreaMask542, 0, false, false};

// --- Device tables --------------------------------------------------------------

struct Dev {
    const char* name;
    std::uint32_t size;
    std::uint16_t devId;
    std::uint16_t vcc;  // 10 mV
    std::uint16_t eraseA;
    std::uint64_t variants;
};
// Package variants: bit 26 the BGA-24 adapter; bit 37 the 1 Gbit part's own adapter.
constexpr std::uint64_t kBga = 1ull << 26, kBga541 = 1ull << 37;

// clang-format off
constexpr Dev kDevs541[] = {
    {"S25HS256T", 32 * M, 0x2B19, 190, 101, kBga}, {"S25HS256T(QPI)", 32 * M, 0x2B19, 190, 101, kBga},
    {"S25HS512T", 64 * M, 0x2B1A, 190, 201, kBga}, {"S25HS512T(QPI)", 64 * M, 0x2B1A, 190, 201, kBga},
    {"S25HS01GT", 128 * M, 0x2B1B, 190, 396, kBga}, {"S25HS01GT(QPI)", 128 * M, 0x2B1B, 190, 396, kBga},
    {"S25HL256T", 32 * M, 0x2A19, 300, 101, kBga}, {"S25HL256T(QPI)", 32 * M, 0x2A19, 300, 101, kBga},
    {"S25HL512T", 64 * M, 0x2A1A, 300, 201, kBga}, {"S25HL512T(QPI)", 64 * M, 0x2A1A, 300, 201, kBga},
    {"S25HL01GT", 128 * M, 0x2A1B, 300, 396, kBga | kBga541},
    {"S25HL01GT(QPI)", 128 * M, 0x2A1B, 300, 396, kBga | kBga541},
};
constexpr Dev kDevs542[] = {
    {"S26HS256TxxBxx01x(SPI)", 32 * M, 0x7B19, 190, 101, kBga},
    {"S26HS512TxxBxx01x(SPI)", 64 * M, 0x7B1A, 190, 201, kBga},
    {"S26HS01GTxxBxx01x(SPI)", 128 * M, 0x7B1B, 190, 398, kBga},
    {"S26HL256TxxBxx01x(SPI)", 32 * M, 0x6A19, 300, 101, kBga},
    {"S26HL512TxxBxx01x(SPI)", 64 * M, 0x6A1A, 300, 201, kBga},
    {"S26HL01GTxxBxx01x(SPI)", 128 * M, 0x6A1B, 300, 398, kBga},
};
// clang-format on
constexpr std::uint32_t kTpwp = 680;
constexpr std::uint32_t kSectorEraseB = 0x305, kFieldC = 42;

// busEngine: the restriction flag of the rows (the parts run only on the
// programmers with the serial-bus engine). The QPI rows always have it: the
// bit-banged socket schemes have no quad lines for 16- and 24-pin packages.
void Register(cSelDevSetup& setup, std::span<const Dev> devs, int algo, std::uint32_t b, std::uint32_t c,
              bool busEngine) {
    for (const Dev& d : devs) {
        SpiRow row;
        row.Mfg = kMfgCypress;
        row.Name = d.name;
        row.AlgoWord = static_cast<std::uint32_t>(algo) | 1u << 16;
        row.Size = d.size;
        row.PageMfgId = kPage | static_cast<std::uint32_t>(kJedecCypress) << 16;
        row.DevIdVcc = d.devId | static_cast<std::uint32_t>(d.vcc) << 16;
        row.Tpwp = kTpwp;
        row.FuseRowLen = d.eraseA;
        row.UesAddr = b;
        row.UesLen = c;
        row.BusEngine = busEngine || std::string_view(d.name).find("(QPI)") != std::string_view::npos ? 1 : 0;
        row.Variants = d.variants;
        setup.AddSpi(row);
    }
}

// --- Per-operation state ----------------------------------------------------------

const Family* Fam = &kS25HS;
FlashPort* TestPort = nullptr;
std::array<std::uint64_t, 14> Chip{};
std::uint32_t ProgramTime = 0, EraseTime = 0;
bool Qpi = false;

FlashPort& Port() { return TestPort ? *TestPort : SpiPort(); }

bool QpiRow() { return Fam->qpiRecovery && (DevNameHas("Quad_IO") || DevNameHas("QPI")); }

void SetUp(const Family& f) {
    Fam = &f;
    ProgramTime = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 10;
    EraseTime = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * kEraseUnit;
    spi.SecSize = 0x40000;
    spi.SecCount = CurDev.Size / 0x40000;
    spi.ExtSize = kOtpSize;
    spi.DivClk = 0;
    std::vector<std::string> names{"Flash"};
    for (const Area& a : f.areas) {
        if (a.count == 0)
            names.push_back(fmt::sprintf(a.name, CurDev.Size + kOtpFactory, CurDev.Size + kOtpSize - 1));
        else
            names.emplace_back(a.name);
    }
    SetFlashAreas(names);
}

AnyRegIo Io(SpiLines lines = SpiLines::Single) {
    if (lines == SpiLines::Single) return AnyRegSpi(Port(), 3, kRegWriteTime);
    // In QPI every phase runs on four lines.
    FlashPort& port = Port();
    AnyRegIo io;
    io.read = [](std::uint32_t) { return -1; };
    io.write = [&port, lines](std::uint32_t addr, std::uint8_t value) {
        const std::array<std::uint8_t, 1> b{value};
        SpiFrame en;
        en.cmd = kSpiWriteEnable;
        en.lines = lines;
        SpiFrame f;
        f.cmd = kSpiWriteAnyReg;
        f.addrBytes = 3;
        f.addr = addr;
        f.out = b;
        f.lines = lines;
        if (port.Transfer(en) != kSuccess || port.Transfer(f) != kSuccess) return kFailure;
        return kSuccess;
    };
    return io;
}

int WriteVolatile(std::uint32_t addr, std::uint8_t value, SpiLines lines = SpiLines::Single) {
    return Io(lines).write(addr, value);
}

int ReadJedec(std::array<std::uint8_t, 3>& b) { return ReadBytes(Port(), kSpiJedecId, b); }

int Prepare(int op) {
    FlashPort& port = Port();
    DbgPrintf("%s", Fam->module);
    spi.VlimitOffset = Fam->vlimitOffset;
    spi.VlimitPullUpDown = 0;
    spi.DoubleVcc = 1;
    Qpi = false;
    port.SetTimes(ProgramTime, EraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    if (Fam->qpiRecovery) {
        std::array<std::uint8_t, 3> id{};
        if (ReadJedec(id) != kSuccess || ReadJedec(id) != kSuccess) return kFailure;
        if (id[0] != (pg.MfgId & 0xFF)) {
            DbgPrintf("**Device in the QPI mode");
            HwFunc.Delay(10);
            if (WriteVolatile(kCfr2v, kCfr2Spi, SpiLines::Qpi) != kSuccess) return kFailure;
            HwFunc.Delay(10);
        }
    } else {
        std::array<std::uint8_t, 3> id{};
        if (ReadJedec(id) != kSuccess) return kFailure;
    }
    if (ReadAnyRegs(Io(), Fam->regs, Chip) != kSuccess) return kFailure;
    if (op == kSfIdentify) {
        for (std::size_t i = 0; i < Fam->regs.size(); ++i) {
            const AnyReg& r = Fam->regs[i];
            const int digits = r.bitsMask == 0x3 ? 1 : r.bitsMask == 0x7FF ? 3 : r.bytes * 2;
            if (r.bytes >= 8)
                DbgPrintf("%s:%s", r.name, kPasswordNotShown);  // the password register
            else
                DbgPrintf("%s:0x%0*llX", r.name, digits, static_cast<unsigned long long>(Chip[i]));
        }
    }
    const auto str1n = static_cast<std::uint8_t>(Chip[0]);
    if ((op == kSfProgram || op == kSfErase) && (str1n & kLockBits) != 0) {
        DbgPrintf("**Deivce locked(S25HSreg.STR1N:0x%02X)", str1n);
        if (WriteVolatile(kStr1v, 0) != kSuccess) return kFailure;
    }
    return kSuccess;
}

// --- The QPI switch around the main array -------------------------------------

int DividerOfQpi() {
    if (DevNameHas("S25HS")) return 1;
    if ((DevNameHas("S25HL01GT") || DevNameHas("S25HL02GT")) && CurDev.AdtNo == kAdapterBga) return 1;
    return 0;
}

int QpiOn() {
    if (!QpiRow()) return kSuccess;
    if (DevNameHas("S25HS")) {
        if (WriteVolatile(kCfr4v, 0x48) != kSuccess) return kFailure;
    } else if (DevNameHas("S25HL01GT") && CurDev.AdtNo == kAdapterBga) {
        if (WriteVolatile(kCfr4v, 0x28) != kSuccess) return kFailure;
    }
    if (WriteVolatile(kCfr2v, kCfr2Qpi) != kSuccess) return kFailure;
    Qpi = true;
    return kSuccess;
}

int QpiOff(int result) {
    if (!Qpi) return result;
    Qpi = false;
    const int r = WriteVolatile(kCfr2v, kCfr2Spi, SpiLines::Qpi);
    HwFunc.Delay(10);
    return result == kSuccess ? r : result;
}

SpiLines ArrayLines() { return Qpi ? SpiLines::Qpi : SpiLines::Single; }
int ArrayDivider() { return Qpi ? DividerOfQpi() : 0; }

std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }

int ReadFlash(int type) {
    if (QpiOn() != kSuccess) return QpiOff(kFailure);
    MainRead how;
    how.addrBytes = 4;
    how.lines = ArrayLines();
    how.cmd = Qpi ? 0xEC : kSpiRead4B;
    how.dummyBytes = Qpi ? 5 : 0;
    const int divider = ArrayDivider();
    how.shape = [divider](SpiFrame& f) { f.divider = divider; };
    return QpiOff(ReadMainArray(Port(), how, type, LastCell()));
}

int ProgramFlash(int) {
    if (WriteVolatile(kCfr3v, kCfr3ArrayProgram) != kSuccess) return kFailure;
    if (QpiOn() != kSuccess) return QpiOff(kFailure);
    MainProgram how;
    how.addrBytes = 4;
    how.lines = ArrayLines();
    how.cmd = kSpiPageProgram4B;
    how.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : kPage;
    how.waitTime = ProgramTime;
    const int divider = ArrayDivider();
    how.shape = [divider](SpiFrame& f) { f.divider = divider; };
    return QpiOff(ProgramMainArray(Port(), how, LastCell()));
}

int EraseFlash(int) {
    FlashPort& port = Port();
    const AnyRegIo io = Io();
    DbgPrintf("****%02X", io.read(kCfr3v));
    if (io.write(kCfr3v, kCfr3ChipErase) != kSuccess) return kFailure;
    DbgPrintf("****%02X", io.read(kCfr3v));
    if (SendCmd(port, kSpiWriteEnable) != kSuccess || SendCmd(port, kSpiChipErase) != kSuccess) return kFailure;
    const int r = port.WaitReady(EraseTime, true);
    if (r == kWaitBreak) return kUserBreak;
    return r == kWaitReady ? kSuccess : kFailure;
}

// --- Secure silicon region -------------------------------------------------------

SecureSilicon Otp() {
    SecureSilicon r;
    r.size = kOtpSize;
    r.factory = kOtpFactory;
    r.page = kOtpPage;
    r.skipBlank = Fam->skipBlankOtp;
    r.waitTime = ProgramTime;
    return r;
}
int ReadOtp(int type) { return ReadSecureSilicon(Port(), Otp(), type); }
int ProgramOtp(int) { return ProgramSecureSilicon(Port(), Otp()); }

// --- Register areas ---------------------------------------------------------------

std::span<const AnyReg> RegsOf(const Area& a) {
    return Fam->regs.subspan(static_cast<std::size_t>(a.first), static_cast<std::size_t>(a.count));
}
std::span<const std::uint64_t> ChipOf(const Area& a) {
    return std::span<const std::uint64_t>(Chip).subspan(static_cast<std::size_t>(a.first),
                                                        static_cast<std::size_t>(a.count));
}

int ProgramArea(const Area& a) {
    if (a.statusCmd) {
        const std::array<std::uint8_t, 1> b{static_cast<std::uint8_t>(RegsOf(a)[0].option.Get())};
        const int r = WriteRegWait(Port(), kSpiWriteStatus, b, kSrWriteTime);
        return r == kWaitBreak ? kUserBreak : (r == kSuccess ? kSuccess : kFailure);
    }
    return WriteAnyRegs(Io(), RegsOf(a), ChipOf(a), false);
}

std::vector<AreaStep> Steps(int op) {
    std::vector<AreaStep> steps;
    if (op == kSfRead) steps.push_back({kAreaFlash, ReadFlash});
    if (op == kSfProgram) steps.push_back({kAreaFlash, ProgramFlash});
    if (op == kSfErase) steps.push_back({kAreaFlash, EraseFlash});
    if (op == kSfErase) return steps;
    for (const Area& a : Fam->areas) {
        const std::uint16_t bit = AreaBit(a.bit);
        if (a.count == 0) {
            steps.push_back(
                {bit, op == kSfRead ? std::function<int(int)>(ReadOtp) : std::function<int(int)>(ProgramOtp)});
        } else if (op == kSfRead) {
            steps.push_back({bit, [&a](int type) { return CompareAnyRegs(RegsOf(a), ChipOf(a), type); }});
        } else {
            steps.push_back({bit, [&a](int) { return ProgramArea(a); }});
        }
    }
    return steps;
}

int Run(const Family& f, int op, int type) {
    SetUp(f);
    return RunFlashSteps(Port(), Prepare, op, Steps(op), type);
}

int ReadId(const Family& f) {
    SetUp(f);
    return RunIdentify(Port(), Prepare, kSfIdentify, [] {
        DbgPrintf("**Status reg:0x%02X", ReadReg(Port(), kSpiReadStatus));
        return ReadJedecIds(Port());
    });
}

void Init(const Family& f, int action) {
    SetUp(f);
    KeepAreaMask(action, f.mask, [&f] { DefaultAnyRegs(f.regs); });
}

AlgoRecord Record(const Family& f) {
    const Family* fp = &f;
    return FlashFamilyRecord(
        f.algo, [fp] { return ReadId(*fp); }, [fp](int op, int type) { return Run(*fp, op, type); });
}

}  // namespace

void UseS25HSPort(FlashPort* port) { TestPort = port; }

void RegDevS25HSxxx(cSelDevSetup& setup) { Register(setup, kDevs541, kAlgoS25HS, 0, 0, false); }
void RegDevS26HSxxx(cSelDevSetup& setup) { Register(setup, kDevs542, kAlgoS26HSSpi, kSectorEraseB, kFieldC, true); }
void Init_S25HSxxxY2_541(int action) { Init(kS25HS, action); }
void Init_S26HSxxxY2_542(int action) { Init(kS26HS, action); }
AlgoRecord S25HSRecord() { return Record(kS25HS); }
AlgoRecord S26HSSpiRecord() { return Record(kS26HS); }

}  // namespace fennick
