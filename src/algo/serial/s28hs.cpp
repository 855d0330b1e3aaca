#include "algo/serial/s28hs.h"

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
#include "algo/serial/octal_port.h"
#include "algo/serial/sector_protect.h"
#include "algo/serial/secure_silicon.h"
#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/octal_spi.h"
#include "engine/data_steps.h"
#include "engine/dumps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/sector_map.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr std::uint8_t kMfgCypress = 9;
constexpr std::uint16_t kJedecCypress = 0x34;
constexpr std::uint32_t M = 1024 * 1024;
constexpr std::uint32_t kPage = 512;

// Commands: in the octal interfaces every command is its byte twice.
constexpr int kStatusOctal = 0x0505, kIdSpi = 0x9F, kIdOctal = 0x9F9F, kWriteEnableOctal = 0x0606;
constexpr int kWriteAnyRegOctal = 0x7171;
constexpr int kReadSpi = 0x13, kProgramSpi = 0x12;
constexpr int kReadStr = 0xECEC, kReadDdr = 0xEEEE, kProgramOctal = 0x1212;
constexpr int kReadStrDummy = 20, kReadDdrDummy = 41;
constexpr int kIdDummy = 7;
constexpr int kPpbEraseAll = 0xE4;

// Bus modes of the octal engine.
constexpr int kBusSpi = 0, kBusStr = 1, kBusDdr = 3;

// Volatile registers that an operation sets for its own length.
constexpr std::uint32_t kStr1v = 0x800000, kCfr2v = 0x800003, kCfr3v = 0x800004, kCfr4v = 0x800005,
                        kCfr5v = 0x800006;
constexpr std::uint8_t kCfr2FourByte = 0x88;   // ADRBYT with the factory latency
constexpr std::uint8_t kCfr3Program = 0x10;    // 512-byte program buffer
constexpr std::uint8_t kCfr3ChipErase = 0x20;  // BLKCHK set, 256-byte program buffer
constexpr std::uint8_t kCfr4Spi = 0xA8;
constexpr std::uint8_t kCfr5Spi = 0x00, kCfr5Str = 0x01, kCfr5Ddr = 0x03;
constexpr std::uint8_t kLockBits = 0x1C;  // LBPROT2:0 of STR1N

// I/O impedance code written into CFR4V in octal mode, and its Ohms for the trace.
constexpr int kIoImpedance = 1;
constexpr std::array<int, 8> kImpedanceOhms{45, 120, 90, 60, 45, 30, 20, 15};

constexpr std::uint32_t kOtpSize = 1024, kOtpBlock = 512, kOtpFactory = 32;
constexpr std::uint32_t kRegWriteTime = 400, kPpbProgramTime = 100, kPpbEraseTime = 500;
constexpr std::uint32_t kEraseUnit = 4000;  // family field A: chip erase in 4 s units

// --- Registers ------------------------------------------------------------------

// The table's order is the order of the set-up's reads and of the areas'
// indexes below.
enum Reg { kStr1n, kCfr1n, kCfr2n, kCfr3n, kCfr4n, kCfr5n, kAspo, kPwdo, kAtbn, kEfx0, kEfx1, kEfx2, kEfx3, kEfx4, kRegs };

// clang-format off
constexpr AnyReg kRegTable[kRegs] = {
    {"STR1N", 0x00, 1, 0xFF, 0x1C, 0x00, Slot(svS28HSStr1n)},
    {"CFR1N", 0x02, 1, 0xFF, 0x75, 0x00, Slot(svS28HSCfr1n)},
    {"CFR2N", 0x03, 1, 0xFF, 0x8F, 0x08, Slot(svS28HSCfr2n)},
    {"CFR3N", 0x04, 1, 0xFF, 0xF8, 0x00, Slot(svS28HSCfr3n)},
    {"CFR4N", 0x05, 1, 0xFF, 0xFF, 0xA8, Slot(svS28HSCfr4n)},
    {"CFR5N", 0x06, 1, 0xFF, 0x03, 0x40, Slot(svS28HSCfr5n)},
    {" ASPO", 0x30, 2, 0xFFFF, 0xFFFF, 0xFFFF, Slot(svS28HSAsp)},
    {" PWDO", 0x20, 8, ~0ull, ~0ull, ~0ull, Slot(svS28HSPassword)},
    {" ATBN", 0x42, 4, 0xFFFFFFFF, 0xFFFFFFFF, 0, Slot(svS28HSAutoBoot)},
    {"EFX0O", 0x50, 1, 0x3, 0x3, 0x3, Slot(svS28HSEfx0)},
    {"EFX1O", 0x52, 2, 0x7FF, 0x7FF, 0x7FF, Slot(svS28HSEfx1)},
    {"EFX2O", 0x54, 2, 0x7FF, 0x7FF, 0x7FF, Slot(svS28HSEfx2)},
    {"EFX3O", 0x56, 2, 0x7FF, 0x7FF, 0x7FF, Slot(svS28HSEfx3)},
    {"EFX4O", 0x58, 2, 0x7FF, 0x7FF, 0x7FF, Slot(svS28HSEfx4)},
};
// clang-format on

// Operation areas, always all thirteen at fixed bits.
enum Area {
    kAreaFlashBit,
    kAreaOtp,
    kAreaStr1,
    kAreaCfr1,  // to kAreaCfr1 + 4
    kAreaAsp = 8,
    kAreaPpb,
    kAreaPassword,
    kAreaAutoBoot,
    kAreaEfx,
    kAreas
};

// --- Device table -----------------------------------------------------------------

struct Dev {
    const char* name;
    std::uint32_t size;
    std::uint16_t devId;
    std::uint16_t vcc;     // 10 mV
    std::uint16_t eraseA;  // chip erase, 4 s units
    std::uint16_t map;     // the first of the part's four sector maps
};
// clang-format off
constexpr Dev kDevs[] = {
    {"S28HL256T", 32 * M, 0x5A19, 300, 101, 30},  {"S28HL512T", 64 * M, 0x5A1A, 300, 201, 34},
    {"S28HL01GT", 128 * M, 0x5A1B, 300, 398, 38}, {"S28HS256T", 32 * M, 0x5B19, 180, 101, 30},
    {"S28HS512T", 64 * M, 0x5B1A, 180, 201, 34},  {"S28HS01GT", 128 * M, 0x5B1B, 180, 398, 38},
};
// clang-format on
constexpr std::uint32_t kTpwp = 680;
// TFBGA24 on the octal adapter, whose supply pins lie beside the bus
// engine's (the serial adapter's 24-ball package puts VCC and ground on
// pins the octal engine drives).
constexpr std::uint16_t kOctalAdapter = 541;
constexpr std::int16_t kOctalPackage = 954;
constexpr std::array<const char*, 3> kSuffixes{" (SPI)", " (Octal I/O / SDR)", " (Octal I/O / DDR)"};

// --- Per-operation state ----------------------------------------------------------

OctalFlashPort Port;
std::array<std::uint64_t, kRegs> Chip{};
std::vector<bool> Ppb;
bool Opi = false, Ddr = false;

std::uint16_t Bit(int area) { return AreaBit(area); }
std::span<const AnyReg> Regs(int first, int count) {
    return std::span<const AnyReg>(kRegTable).subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
}
std::span<const std::uint64_t> ChipOf(int first, int count) {
    return std::span<const std::uint64_t>(Chip).subspan(static_cast<std::size_t>(first),
                                                        static_cast<std::size_t>(count));
}

void SetUp() {
    Opi = DevNameHas("Octal I/O");
    Ddr = DevNameHas("DDR");
    spiob.Opi = spiob.Dtr = 0;
    spiob.Tpwp = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 5;
    spiob.Tera = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * kEraseUnit;
    spiob.DivClk = 0;
    spiob.ExtSize = kOtpSize;
    std::vector<std::string> names{"Flash",
                                   fmt::sprintf("Secure Silicon Memory (OTP) 0x%X-0x%X", CurDev.Size + kOtpFactory,
                                                CurDev.Size + kOtpSize - 1),
                                   "Status Registers-1"};
    for (int i = 1; i <= 5; ++i) names.push_back(fmt::sprintf("Configuration Register-%d", i));
    names.emplace_back("Advanced Sector Protection Register (OTP)");
    names.emplace_back("Persistent Protection Bit (PPB)");
    names.emplace_back("Password Register (OTP)");
    names.emplace_back("AutoBoot Register");
    names.emplace_back("EnduraFlex Architecture Selection Registers (OTP)");
    SetFlashAreas(names);
}

AnyRegIo Io(int addrBytes = 4) { return AnyRegSpi(Port, addrBytes, kRegWriteTime); }

// A volatile register written in the octal interface the chip is in.
int WriteOctal(std::uint32_t addr, std::uint8_t value) {
    const std::array<std::uint8_t, 1> b{value};
    return spiob.WrEnCmdAddrData(kWriteAnyRegOctal, addr, b, 1, 0) == 1 ? kSuccess : kFailure;
}

void SpiCommands() {
    spiob.RdCmd = kReadSpi;
    spiob.RdDummy = 0;
    spiob.PgmCmd = kProgramSpi;
}
void OctalCommands() {
    spiob.RdCmd = static_cast<std::uint16_t>(Ddr ? kReadDdr : kReadStr);
    spiob.RdDummy = static_cast<std::uint8_t>(Ddr ? kReadDdrDummy : kReadStrDummy);
    spiob.PgmCmd = kProgramOctal;
}

// --- The power-up interface ---------------------------------------------------------

// Status and identifier in the bus mode just set; true when the maker's byte answers.
bool Answers(int op, const char* statusFormat) {
    const bool octal = spiob.Opi != 0;
    DbgPrintf(statusFormat, spiob.ReadStatus() & 0xFF);
    const std::uint8_t* id = octal ? spiob.CmdAddrRd(kIdOctal, 0, 32, kIdDummy) : spiob.CmdRd(kIdSpi, 32, 0);
    if (!id) return false;
    if (op == kSfIdentify) HexDump(std::span<const std::uint8_t>(id, 32), true);
    return id[0] == kJedecCypress;
}

// The chip may power up in Octa I/O DDR, Octa I/O STR or SPI (its CFR5N);
// each is tried in that order, and an octal answer is brought back to SPI.
int IdentifyInterface(int op) {
    const bool log = op == kSfIdentify;
    IdRd = IdRd2 = 0;
    spiob.SetBusMode(kBusDdr);
    spiob.AddrSize = 4;
    bool found = Answers(op, "Status:%02X");
    if (found && log) LogLine("-Default power-up mode is \"Octa I/O DDR\".");
    if (!found) {
        spiob.ResetPulse(1, 100);
        spiob.SetBusMode(kBusStr);
        spiob.AddrSize = 4;
        found = Answers(op, "-Status:%02X");
        if (found && log) LogLine("-Default power-up mode is \"Octa I/O STR\".");
    }
    if (!found) {
        spiob.ResetPulse(1, 100);
        spiob.SetBusMode(kBusSpi);
        spiob.AddrSize = 3;
        if (Answers(op, "-Status:%02X")) {
            if (log) LogLine("-Default power-up mode is \"SPI\".");
            return kSuccess;
        }
        if (log) LogPrintfRed("-ERROR! Can not identify power-up interface.");
        DbgPrintf("%s() ERROR Can not identify interface", "IdentifyInterface");
        return kFailure;
    }
    const int r = WriteOctal(kCfr5v, kCfr5Spi);
    spiob.SetBusMode(kBusSpi);
    return r;
}

// --- Set-up ------------------------------------------------------------------------

int LayoutIndex(std::uint64_t cfr1, std::uint64_t cfr3) {
    if (cfr3 & 0x08) return 0;       // uniform sectors
    if ((cfr1 & 0x40) == 0) return (cfr1 & 0x04) ? 2 : 1;  // 4 KB sectors at the bottom or the top
    return 3;                        // split between both ends
}

SectorProtect PpbWalk(int index) {
    SectorProtect p;
    p.map = static_cast<int>(CurDev.UesLen) + index;
    p.readCmd = 0xE2;
    p.programCmd = 0xE3;
    p.addrBytes = 4;
    p.readDummyBytes = 1;
    p.zeroProtected = true;
    p.programTime = kPpbProgramTime;
    p.logName = "RdWrPPBLoop()";
    DbgPrintf("Sector type idx:%d", index);
    return p;
}

int Prepare(int op) {
    DbgPrintf("__S28HSxxxY2_544");
    spiob.SrCmd = kStatusOctal;
    spiob.WrEnOpi = kWriteEnableOctal;
    spiob.VlimitOffset = Ddr ? 1 : 0;
    spiob.DoubleVcc = 1;
    spiob.VlimitPullUpDown = 2;
    spiob.ODS = 7;
    spiob.Swap = 0;
    spiob.AddrSize = 3;
    DbgPrintf("lcOPI:%d lcDDR:%d lcIOIMPF:%d Ohms", Opi ? 1 : 0, Ddr ? 1 : 0,
              kImpedanceOhms[static_cast<std::size_t>(kIoImpedance)]);
    if (Port.Open(op) != kSuccess) return kFailure;
    SpiCommands();
    spiob.DivClk = 1;
    HwFunc.WrReg(busreg::kClockDiv, 1);
    if (IdentifyInterface(op) != kSuccess) return kFailure;
    spiob.DivClk = 0;
    HwFunc.WrReg(busreg::kClockDiv, 0);
    // Four address bytes from here on.
    if (Io(3).write(kCfr2v, kCfr2FourByte) != kSuccess) return kFailure;
    spiob.AddrSize = 4;
    if (ReadAnyRegs(Io(), kRegTable, Chip) != kSuccess) return kFailure;
    if (PrcStr.Mask & Bit(kAreaPpb)) {
        const SectorProtect walk = PpbWalk(LayoutIndex(Chip[kCfr1n], Chip[kCfr3n]));
        if (ReadSectorProtect(Port, walk, Ppb) != kSuccess) return kFailure;
        LogSectorProtect(walk, Ppb, "RdWrPPBLoop()");
    }
    if (op == kSfProgram || op == kSfErase) {
        if (Io().write(kCfr3v, kCfr3Program) != kSuccess) return kFailure;
        spiob.SetPollTime(spiob.Tpwp);
        if (Chip[kStr1n] & kLockBits) {
            DbgPrintf("**Deivce locked(STR1N:0x%02X)", static_cast<unsigned>(Chip[kStr1n]));
            if (Io().write(kStr1v, 0) != kSuccess) return kFailure;
        }
    }
    return kSuccess;
}

// --- The octal switch around the main array -------------------------------------

int OctalOn() {
    if (!Opi) return kSuccess;
    HwFunc.WrReg(busreg::kClockDiv, 1);
    if (Io().write(kCfr5v, Ddr ? kCfr5Ddr : kCfr5Str) != kSuccess) return kFailure;
    spiob.SetBusMode(Ddr ? kBusDdr : kBusStr);
    if (WriteOctal(kCfr4v, static_cast<std::uint8_t>(kIoImpedance * 32 + 8)) != kSuccess) return kFailure;
    OctalCommands();
    return kSuccess;
}

int OctalOff(int result) {
    if (!Opi || !spiob.Opi) return result;
    const int a = WriteOctal(kCfr4v, kCfr4Spi);
    const int b = WriteOctal(kCfr5v, kCfr5Spi);
    spiob.SetBusMode(kBusSpi);
    SpiCommands();
    HwFunc.WrReg(busreg::kClockDiv, 0);
    HwFunc.Delay(10);
    if (result != kSuccess) return result;
    return a != kSuccess ? a : b;
}

std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }

int ReadFlash(int type) {
    if (OctalOn() != kSuccess) return OctalOff(kFailure);
    int r = RdLoopChunk8([] { return spiob.RdPage(); }, type);
    r = OctalOff(r);
    if (r != kSuccess && type == 3) DumpVfyErr(kWindowCells8, 10);
    return r;
}

int ProgramFlash(int) {
    if (OctalOn() != kSuccess) return OctalOff(kFailure);
    MainProgram how;
    how.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : kPage;
    how.sendChunk = OctalProgramChunk;
    return OctalOff(ProgramMainArray(Port, how, LastCell()));
}

int EraseFlash(int) {
    if (Io().write(kCfr3v, kCfr3ChipErase) != kSuccess) return kFailure;
    const int r = spiob.EraseCmdAddr(kSpiChipErase, CSpiOb::kNoAddress, spiob.Tera, 1);
    return r == 1 ? kSuccess : r == 3 ? kUserBreak : kFailure;
}

// --- Secure silicon region ---------------------------------------------------------

SecureSilicon Otp() {
    SecureSilicon r;
    r.size = kOtpSize;
    r.factory = kOtpFactory;
    r.page = kOtpBlock;
    r.skipBlank = false;
    r.waitTime = spiob.Tpwp / 1000;
    r.addrBytes = 4;
    return r;
}

// --- Persistent protection bits ------------------------------------------------------

int ProgramPpb(int) {
    // The layout may have changed with the configuration registers just written.
    std::uint64_t cfr1 = 0, cfr3 = 0;
    if (ReadAnyReg(Io(), kRegTable[kCfr1n], cfr1) != kSuccess || ReadAnyReg(Io(), kRegTable[kCfr3n], cfr3) != kSuccess)
        return kFailure;
    return ProgramSectorProtect(Port, PpbWalk(LayoutIndex(cfr1, cfr3)), svPtStr.Get());
}

int ErasePpb(int) {
    const int r = spiob.EraseCmdAddr(kPpbEraseAll, CSpiOb::kNoAddress, kPpbEraseTime, 0);
    return r == 1 ? kSuccess : r == 3 ? kUserBreak : kFailure;
}

// --- Entries --------------------------------------------------------------------------

int Compare(int first, int count, int type) { return CompareAnyRegs(Regs(first, count), ChipOf(first, count), type); }
// Only registers whose option differs from the chip are written: the
// one-time ones are never rewritten needlessly.
int Write(int first, int count) { return WriteAnyRegs(Io(), Regs(first, count), ChipOf(first, count), true); }

std::vector<AreaStep> Steps(int op) {
    std::vector<AreaStep> s;
    if (op == kSfRead) {
        s = {{kAreaFlash, ReadFlash},
             {Bit(kAreaOtp), [](int t) { return ReadSecureSilicon(Port, Otp(), t); }},
             {Bit(kAreaStr1), [](int t) { return Compare(kStr1n, 1, t); }}};
        for (int i = 0; i < 5; ++i) s.push_back({Bit(kAreaCfr1 + i), [i](int t) { return Compare(kCfr1n + i, 1, t); }});
        s.push_back({Bit(kAreaEfx), [](int t) { return Compare(kEfx0, 5, t); }});
        s.push_back({Bit(kAreaAutoBoot), [](int t) { return Compare(kAtbn, 1, t); }});
        s.push_back({Bit(kAreaAsp), [](int t) { return Compare(kAspo, 1, t); }});
        s.push_back({Bit(kAreaPpb), [](int t) { return CheckSectorProtect(Ppb, svPtStr, t, "Protection bit"); }});
        s.push_back({Bit(kAreaPassword), [](int t) { return Compare(kPwdo, 1, t); }});
    } else if (op == kSfProgram) {
        s = {{kAreaFlash, ProgramFlash},
             {Bit(kAreaOtp), [](int) { return ProgramSecureSilicon(Port, Otp()); }},
             {Bit(kAreaEfx), [](int) { return Write(kEfx0, 5); }},
             {Bit(kAreaAutoBoot), [](int) { return Write(kAtbn, 1); }},
             {Bit(kAreaAsp), [](int) { return Write(kAspo, 1); }},
             {Bit(kAreaPassword), [](int) { return Write(kPwdo, 1); }},
             {Bit(kAreaStr1), [](int) { return Write(kStr1n, 1); }}};
        for (int i = 0; i < 5; ++i) s.push_back({Bit(kAreaCfr1 + i), [i](int) { return Write(kCfr1n + i, 1); }});
        s.push_back({Bit(kAreaPpb), ProgramPpb});
    } else {
        s = {{Bit(kAreaPpb), ErasePpb}, {kAreaFlash, EraseFlash}};
    }
    return s;
}

void LogRegisters() {
    DbgPrintf("STR1N:0x%02X default:0x00", static_cast<unsigned>(Chip[kStr1n]));
    DbgPrintf("CFR1N:0x%02X default:0x00", static_cast<unsigned>(Chip[kCfr1n]));
    DbgPrintf("CFR2N:0x%02X default:0x08", static_cast<unsigned>(Chip[kCfr2n]));
    DbgPrintf("CFR3N:0x%02X default:0x00", static_cast<unsigned>(Chip[kCfr3n]));
    DbgPrintf("CFR4N:0x%02X default:0xA8", static_cast<unsigned>(Chip[kCfr4n]));
    DbgPrintf("CFR5N:0x%02X default:0x40", static_cast<unsigned>(Chip[kCfr5n]));
    DbgPrintf(" ASPO:0x%04X default:0xFFFF", static_cast<unsigned>(Chip[kAspo]));
    DbgPrintf(" PWDO:%s default:0xFFFFFFFFFFFFFFFF", kPasswordNotShown);
    DbgPrintf(" ATBN:0x%08X default:0x00000000", static_cast<unsigned>(Chip[kAtbn]));
    DbgPrintf("EFX0O:0x%X   default:0x3", static_cast<unsigned>(Chip[kEfx0]));
    for (int i = 1; i <= 4; ++i)
        DbgPrintf("EFX%dO:0x%03X default:0x7FF", i, static_cast<unsigned>(Chip[static_cast<std::size_t>(kEfx0 + i)]));
}

int Run(int op, int type) {
    SetUp();
    const std::vector<AreaStep> steps = Steps(op);
    return RunFlashSteps(Port, Prepare, op, steps, type);
}

int ReadId() {
    SetUp();
    const std::vector<AreaStep> steps{{0xFFFF, [](int) {
                                           LogRegisters();
                                           return spiob.ReadId() == 1 ? kSuccess : kFailure;
                                       }}};
    // The protection bits are read only with their area chosen.
    const std::uint16_t mask = PrcStr.Mask;
    PrcStr.Mask = static_cast<std::uint16_t>(0xFFFF & ~Bit(kAreaPpb));
    const int r = RunFlashSteps(Port, Prepare, kSfIdentify, steps, 0);
    PrcStr.Mask = mask;
    return r;
}

}  // namespace

void RegDevS28HSxxx(cSelDevSetup& setup) {
    for (const Dev& d : kDevs) {
        SpiRow row;
        row.Mfg = kMfgCypress;
        row.Name = d.name;
        row.AlgoWord = kAlgoS28HS | 1u << 16;
        row.Size = d.size;
        row.PageMfgId = kPage | static_cast<std::uint32_t>(kJedecCypress) << 16;
        row.DevIdVcc = d.devId | static_cast<std::uint32_t>(d.vcc) << 16;
        row.Tpwp = kTpwp;
        row.FuseRowLen = d.eraseA;
        row.UesLen = d.map;
        row.BusEngine = 1;
        for (const char* suffix : kSuffixes)
            setup.AddDevSpi(row, std::string(row.Name) + suffix, kOctalAdapter, kOctalPackage);
    }
}

void Init_S28HSxxxY2_544(int action) {
    SetUp();
    KeepAreaMask(action, svAreaMask544, [] {
        DefaultAnyRegs(kRegTable);
        svPtStr.Set("");
    });
}

int S28HSProtectionSectors(std::uint8_t cfr1, std::uint8_t cfr3) {
    return SectorMapCount(static_cast<int>(CurDev.UesLen) + LayoutIndex(cfr1, cfr3));
}

AlgoRecord S28HSRecord() { return FlashFamilyRecord(kAlgoS28HS, ReadId, Run); }

}  // namespace fennick
