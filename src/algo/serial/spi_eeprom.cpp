#include "algo/serial/spi_eeprom.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "algo/serial/flash_common.h"
#include "algo/serial/serial_flash.h"
#include "algo/serial/spi_ports.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/bus/spi.h"
#include "engine/op_state.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

constexpr std::uint8_t kMfgCatalyst = 8, kMfgOnSemi = 128, kMfgSt = 49, kMfgFujitsu = 15;
constexpr std::uint32_t K = 1024;

// Instructions beyond the 25-series set: address bit 8 of the one-byte
// parts rides in bit 3 of the read and write instruction; the M95 parts'
// identification page and its lock. The same two instructions reach the
// lock with address bit 10 set, and on the one-byte part, which has no A10,
// with A8 set (0x8A locks, 0x8B reads the lock status).
constexpr std::uint8_t kBit8 = 0x08;
constexpr std::uint8_t kIdWrite = 0x82;
constexpr std::uint8_t kIdRead = 0x83;
constexpr std::uint32_t kIdLockAddr = 0x400;
constexpr std::uint32_t kIdLockAddrOneByte = 0x100;
// The lock status of a locked page; a bus that no chip drives reads 0xFF.
constexpr int kLocked = 0x01;
constexpr std::uint32_t kOneByteLimit = 512;

// Limits of the port's busy wait, about a millisecond each: a status read
// every 1.8 ms, time / 2 + 1 of them.
constexpr std::uint32_t kSrWrite300 = 300;
constexpr std::uint32_t kSrWrite100 = 100;
constexpr std::uint32_t kPoll500 = 500;
constexpr std::uint32_t kLockDelayMs = 50;
constexpr std::uint32_t kX25WelDelay = 10;  // delay units between write enable and a write

// How a page program ends.
enum class PageEnd { Poll, Wip, None, DelayThenPoll };

struct Family {
    int algo;
    const char* module;
    const char* init;
    std::uint8_t divClk;
    int tpwpFactor;  // program time = pg.Tpwp x factor
    PageEnd pageEnd;
    std::uint32_t srWriteTime;   // after the register write of Program
    std::uint32_t unlockTime;    // after the unlock of the set-up
    bool unlockBySubAlgoOnly;    // 534: only with a SubAlgo
    bool welDelay;               // 534: a short wait after write enable
    bool regCompared;            // 561, 562: the register is verified too
    SvField<std::uint16_t> mask;
    SvField<std::uint8_t> reg;
};

// clang-format off
constexpr Family kFamilies[] = {
    {kAlgoC25, "__SC25CxxY2_532", "Init_SC25CxxY2_532", 5, 2, PageEnd::Poll, kSrWrite300, kSrWrite300, false, false, false, svAreaMask532, svC25Status},
    {kAlgoM95, "__SM95xxx_561", "Init_SM95xxx_561", 7, 3, PageEnd::Wip, kPoll500, kSrWrite100, false, false, true, svAreaMask561, svM95Status},
    {kAlgoMB85, "__SMB85xx_562", "Init_SMB85xx_562", 2, 1, PageEnd::None, 0, kSrWrite100, false, false, true, svAreaMask562, svMB85Status},
    {kAlgoX25, "__SX25xxxY2_534", "Init_SX25xxxY2_534", 24, 2, PageEnd::DelayThenPoll, kSrWrite100, kSrWrite100, true, true, false, svSX25Mask, svSX25Status},
};
// clang-format on

const Family& FamilyOf(int algo) {
    for (const Family& f : kFamilies)
        if (f.algo == algo) return f;
    return kFamilies[0];
}

// --- Status-register layouts ---------------------------------------------------

struct SrLayout {
    int algo;
    int code;  // SubAlgo (532, 534) or the feature word's layout (561, 562)
    std::array<const char*, 8> names;
    std::uint8_t editMask;
};
// clang-format off
constexpr SrLayout kSrLayouts[] = {
    {kAlgoC25, 1, {"WPEN", "PR_MD", "SPI_MD", "R", "BP1", "BP0", "WEL", "RDY"}, 0xEC},
    {kAlgoC25, 2, {"WPEN", "R", "R", "R", "BP1", "BP0", "WEL", "RDY"}, 0x8C},
    {kAlgoC25, 3, {"WPEN", "R", "R", "BP2", "BP1", "BP0", "WEL", "RDY"}, 0x9C},
    {kAlgoC25, 4, {"WPEN", "IPL", "R", "LIP", "BP1", "BP0", "WEL", "RDY"}, 0xDC},
    {kAlgoC25, 5, {"1", "1", "1", "1", "BP1", "BP0", "WEL", "RDY"}, 0x0C},
    {kAlgoM95, 1, {"-R-", "-R-", "-R-", "-R-", "BP1", "BP0", "WEL", "WIP"}, 0x0C},
    {kAlgoM95, 2, {"SRWD", "-R-", "-R-", "-R-", "BP1", "BP0", "WEL", "WIP"}, 0x8C},
    {kAlgoMB85, 1, {"WPEN", "-R-", "-R-", "-R-", "BP1", "BP0", "WEL", "-R-"}, 0x8C},
    {kAlgoX25, 1, {"R", "R", "R", "R", "BP1", "BP0", "WEL", "WIP"}, 0x0C},
    {kAlgoX25, 2, {"WPEN", "R", "R", "R", "BP1", "BP0", "WEL", "WIP"}, 0x0C},
    {kAlgoX25, 3, {"R", "R", "R", "R", "R", "IDL2", "IDL1", "IDL0"}, 0x07},
    {kAlgoX25, 4, {"PPEN", "R", "R", "R", "BL1", "BL0", "PEL", "PIP"}, 0x8C},
};
// clang-format on

const SrLayout* FindLayout(int algo, int code) {
    for (const auto& l : kSrLayouts)
        if (l.algo == algo && l.code == code) return &l;
    return nullptr;
}

// --- Device tables ----------------------------------------------------------------

struct EeDev {
    std::uint8_t mfg;
    const char* name;
    std::uint8_t subAlgo;
    std::uint32_t size;
    std::uint16_t page;
    std::uint16_t tpwp;
    std::uint32_t features;  // 561, 562: the feature word
};

// 532: 3.3 V, write time 5 ms. The rows from CAT25010 on are registered again
// under the maker's later name.
// clang-format off
constexpr EeDev kC25Devices[] = {
    {kMfgCatalyst, "CAT25C01", 1, 128, 16, 5000, 0},
    {kMfgCatalyst, "CAT25C02", 1, 256, 16, 5000, 0},
    {kMfgCatalyst, "CAT25C04", 1, 512, 16, 5000, 0},
    {kMfgCatalyst, "CAT25C08", 1, 1 * K, 32, 5000, 0},
    {kMfgCatalyst, "CAT25C16", 1, 2 * K, 32, 5000, 0},
    {kMfgCatalyst, "CAT25C32", 2, 4 * K, 64, 5000, 0},
    {kMfgCatalyst, "CAT25C64", 2, 8 * K, 64, 5000, 0},
    {kMfgCatalyst, "CAT25C128", 2, 16 * K, 64, 5000, 0},
    {kMfgCatalyst, "CAT25C256", 2, 32 * K, 64, 5000, 0},
    {kMfgCatalyst, "CAT25C11", 3, 128, 16, 5000, 0},
    {kMfgCatalyst, "CAT25C03", 3, 256, 16, 5000, 0},
    {kMfgCatalyst, "CAT25C05", 3, 512, 16, 5000, 0},
    {kMfgCatalyst, "CAT25C09", 3, 1 * K, 32, 5000, 0},
    {kMfgCatalyst, "CAT25C17", 3, 2 * K, 32, 5000, 0},
    {kMfgCatalyst, "CAT25010", 5, 128, 16, 5000, 0},
    {kMfgCatalyst, "CAT25020", 5, 256, 16, 5000, 0},
    {kMfgCatalyst, "CAT25040", 5, 512, 16, 5000, 0},
    {kMfgCatalyst, "CAT25080", 2, 1 * K, 32, 5000, 0},
    {kMfgCatalyst, "CAT25160", 2, 2 * K, 32, 5000, 0},
    {kMfgCatalyst, "CAT25320", 2, 4 * K, 32, 5000, 0},
    {kMfgCatalyst, "CAT25640", 2, 8 * K, 64, 5000, 0},
    {kMfgCatalyst, "CAT25128", 4, 16 * K, 64, 5000, 0},
    {kMfgCatalyst, "CAT25256", 4, 32 * K, 64, 5000, 0},
};
constexpr std::size_t kC25Again = 14;  // index of CAT25010

// 561: 5 V, write time 5 ms. Feature word: layout 1 (status bits 7-4 read
// as ones) for the parts of 512 bytes and less, else layout 2; 0x10 the
// identification page, 0x100 its lock; address bytes in bits 28-31.
constexpr std::uint32_t kA1 = 0x10000000, kA2 = 0x20000000, kA3 = 0x30000000;
constexpr std::uint32_t kIdp = 0x110;
constexpr EeDev kM95Devices[] = {
    {kMfgSt, "M95010-W", 0, 128, 16, 5000, kA1 | 1},
    {kMfgSt, "M95010-R", 0, 128, 16, 5000, kA1 | 1},
    {kMfgSt, "M95020-W", 0, 256, 16, 5000, kA1 | 1},
    {kMfgSt, "M95020-R", 0, 256, 16, 5000, kA1 | 1},
    {kMfgSt, "M95040-W", 0, 512, 16, 5000, kA1 | 1},
    {kMfgSt, "M95040-R", 0, 512, 16, 5000, kA1 | 1},
    {kMfgSt, "M95040-DF", 0, 512, 16, 5000, kA1 | kIdp | 1},
    {kMfgSt, "M95080-W", 0, 1 * K, 32, 5000, kA2 | 2},
    {kMfgSt, "M95080-R", 0, 1 * K, 32, 5000, kA2 | 2},
    {kMfgSt, "M95080-DF", 0, 1 * K, 32, 5000, kA2 | kIdp | 2},
    {kMfgSt, "M95160", 0, 2 * K, 32, 5000, kA2 | 2},
    {kMfgSt, "M95160-W", 0, 2 * K, 32, 5000, kA2 | 2},
    {kMfgSt, "M95160-R", 0, 2 * K, 32, 5000, kA2 | 2},
    {kMfgSt, "M95160-DF", 0, 2 * K, 32, 5000, kA2 | kIdp | 2},
    {kMfgSt, "M95320-W", 0, 4 * K, 32, 5000, kA2 | 2},
    {kMfgSt, "M95320-R", 0, 4 * K, 32, 5000, kA2 | 2},
    {kMfgSt, "M95320-DF", 0, 4 * K, 32, 5000, kA2 | kIdp | 2},
    {kMfgSt, "M95640-W", 0, 8 * K, 32, 5000, kA2 | 2},
    {kMfgSt, "M95640-R", 0, 8 * K, 32, 5000, kA2 | 2},
    {kMfgSt, "M95640-DF", 0, 8 * K, 32, 5000, kA2 | kIdp | 2},
    {kMfgSt, "M95128-W", 0, 16 * K, 64, 5000, kA2 | 2},
    {kMfgSt, "M95128-R", 0, 16 * K, 64, 5000, kA2 | 2},
    {kMfgSt, "M95128-DF", 0, 16 * K, 64, 5000, kA2 | kIdp | 2},
    {kMfgSt, "M95256-W", 0, 32 * K, 64, 5000, kA2 | 2},
    {kMfgSt, "M95256-R", 0, 32 * K, 64, 5000, kA2 | 2},
    {kMfgSt, "M95256-DF", 0, 32 * K, 64, 5000, kA2 | kIdp | 2},
    {kMfgSt, "M95512-W", 0, 64 * K, 128, 5000, kA2 | 2},
    {kMfgSt, "M95512-R", 0, 64 * K, 128, 5000, kA2 | 2},
    {kMfgSt, "M95512-DF", 0, 64 * K, 128, 5000, kA2 | kIdp | 2},
    {kMfgSt, "M95M01-R", 0, 128 * K, 256, 5000, kA3 | 2},
    {kMfgSt, "M95M01-DF", 0, 128 * K, 256, 5000, kA3 | kIdp | 2},
    {kMfgSt, "M95M02-DR", 0, 256 * K, 256, 10000, kA3 | kIdp | 2},
    {kMfgSt, "M95M04-DR", 0, 512 * K, 512, 5000, kA3 | kIdp | 2},
};
// clang-format on

// Package variants: DIP8 and SOIC8.
constexpr std::uint64_t kVariants = 0x03;

struct TableOf {
    int algo;
    std::uint16_t vcc;  // 10 mV
};

SpiRow RowOf(const EeDev& d, TableOf t) {
    SpiRow row;
    row.Mfg = d.mfg;
    row.Name = d.name;
    row.AlgoWord = static_cast<std::uint32_t>(t.algo) | static_cast<std::uint32_t>(d.subAlgo) << 16;
    row.Size = d.size;
    row.PageMfgId = d.page;
    row.DevIdVcc = static_cast<std::uint32_t>(t.vcc) << 16;
    row.Tpwp = d.tpwp;
    row.UesAddr = d.features;
    row.Variants = kVariants;
    return row;
}

// The rows in order, then those from `again` on under the maker's later name.
void AddRows(cSelDevSetup& setup, std::span<const EeDev> devs, TableOf t, std::size_t again) {
    for (const EeDev& d : devs) setup.AddSpi(RowOf(d, t));
    for (std::size_t i = again; i < devs.size(); ++i) {
        SpiRow row = RowOf(devs[i], t);
        row.Mfg = kMfgOnSemi;
        setup.AddSpi(row);
    }
}

// --- Per-device state (one operation, or one option set-up) --------------------

struct Variant {
    const Family* fam = &kFamilies[0];
    int areaSr = -1, areaId = -1, areaLock = -1;
    std::uint32_t idSize = 0;
    std::uint32_t programTime = 0;
    int addrBytes = 2;
    bool bit8 = false;  // one address byte, bit 8 in the instruction
};

Variant Var;
FlashPort* TestPort = nullptr;
std::uint8_t Sr = 0;  // read by the set-up

FlashPort& Port() { return TestPort ? *TestPort : SpiPort(); }

std::uint16_t Bit(int area) { return area < 0 ? 0 : AreaBit(area); }

// Register description, areas, times and address width of the current device.
void SetUpVariant(int algo) {
    Var = Variant{};
    Var.fam = &FamilyOf(algo);
    const Family& fam = *Var.fam;
    ClearRegDesc();
    const bool table = algo == kAlgoM95 || algo == kAlgoMB85;
    const SpiEeFeatures feat = DecodeSpiEeFeatures(CurDev.UesAddr);
    std::vector<std::string> names{algo == kAlgoM95 ? "EEPROM" : algo == kAlgoMB85 ? "FRAM" : "Flash"};

    int code = table ? feat.srLayout : SubAlgo;
    const SrLayout* layout = FindLayout(algo, code);
    if (table) {
        if (code == 0)
            DbgPrintf("No SR");
        else if (!layout || (algo == kAlgoMB85 && code != 1))
            DbgPrintf("%s() Wrong setting", fam.init);
    } else if (code == 0) {
        DbgPrintf("**%s SubAlgo not defined", fam.init);
    } else if (!layout) {
        DbgPrintf("**%s Worng SubAlgo", fam.init);
    }
    if (layout) {
        SetSrBitNames(kRegSingle, layout->names);
        RegDesc[kRegSingle].EditMask = layout->editMask;
        RegDesc[kRegSingle].Default = (algo == kAlgoC25 && code == 5) || (algo == kAlgoM95 && code == 1) ? 0xF0 : 0;
        Var.areaSr = static_cast<int>(names.size());
        names.emplace_back("Status Register");
    }
    if (algo == kAlgoM95 && feat.idPage) {
        Var.idSize = static_cast<std::uint32_t>(std::max(pg.Page, 0));
        Var.areaId = static_cast<int>(names.size());
        names.push_back(fmt::sprintf("Identification Page (Size:0x%X, 0x%X-0x%X)", Var.idSize, CurDev.Size,
                                     CurDev.Size + Var.idSize - 1));
        spi.ExtSize = static_cast<std::uint16_t>(Var.idSize);
        if (feat.idLock) {
            Var.areaLock = static_cast<int>(names.size());
            names.emplace_back("Lock Identification Page");
        }
    }
    if (algo != kAlgoX25) SetFlashAreas(names);

    Var.programTime = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * static_cast<std::uint32_t>(fam.tpwpFactor);
    if (algo == kAlgoM95) {
        Var.addrBytes = std::clamp(feat.addrBytes, 1, 3);
    } else if (algo == kAlgoMB85) {
        Var.addrBytes = 3;
    } else if (CurDev.Size > kOneByteLimit || (algo == kAlgoX25 && (DevNameHas("X25057") || DevNameHas("X25F047")))) {
        Var.addrBytes = 2;
    } else {
        Var.addrBytes = 1;
    }
    Var.bit8 = Var.addrBytes == 1;
}

// One-byte parts: bit 8 of the address goes into the instruction.
void ShapeAddress(SpiFrame& f) {
    if (!Var.bit8) return;
    if (f.addr & 0x100) f.cmd = static_cast<std::uint8_t>(f.cmd | kBit8);
    f.addr &= 0xFF;
}

// A frame of the identification page's lock.
SpiFrame IdLockFrame(std::uint8_t cmd) {
    SpiFrame f;
    f.cmd = cmd;
    f.addrBytes = Var.addrBytes;
    f.addr = Var.bit8 ? kIdLockAddrOneByte : kIdLockAddr;
    ShapeAddress(f);
    return f;
}

// The lock status byte into the debug trace; the byte, or -1.
int ReadIdLock(FlashPort& port) {
    std::array<std::uint8_t, 1> lock{};
    SpiFrame f = IdLockFrame(kIdRead);
    f.in = lock;
    if (port.Transfer(f) != kSuccess) return -1;
    DbgPrintf("**LockIdPage:0x%02X(0x00:Unlocked,0x01:Locked)", lock[0]);
    if (lock[0] == kLocked) DbgPrintf("**IdPage Locked");
    return lock[0];
}

// Write enable (534: then a short wait), the status write and the wait.
int WriteSr(FlashPort& port, std::uint8_t value, std::uint32_t time) {
    if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
    if (Var.fam->welDelay) HwFunc.Delay(kX25WelDelay);
    const std::array<std::uint8_t, 1> b{value};
    SpiFrame f;
    f.cmd = kSpiWriteStatus;
    f.out = b;
    if (port.Transfer(f) != kSuccess) return kFailure;
    if (time == 0) return kSuccess;
    const int r = port.WaitReady(time, false);
    return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure);
}

int Prepare(int algo, int op) {
    SetUpVariant(algo);
    const Family& fam = *Var.fam;
    DbgPrintf("%s", fam.module);
    FlashPort& port = Port();
    spi.DivClk = fam.divClk;
    spi.VlimitOffset = 0;
    port.SetTimes(Var.programTime, 0);
    if (port.Open(op) != kSuccess) return kFailure;
    const std::uint8_t mask = RegDesc[kRegSingle].EditMask;
    if (mask == 0 && algo != kAlgoC25) return kSuccess;
    const int v = ReadReg(port, kSpiReadStatus);
    if (v < 0) return kFailure;
    Sr = static_cast<std::uint8_t>(v);
    DbgPrintf(algo == kAlgoC25 ? "*SR:%02X" : "**SR:0x%02X", Sr);
    if (Var.areaLock >= 0 && ReadIdLock(port) < 0) return kFailure;
    if (op != kSfProgram || (fam.unlockBySubAlgoOnly && SubAlgo == 0)) return kSuccess;
    // The table families clear the block-protect bits; the others every
    // editable bit that is set.
    const std::uint8_t lockBits = algo == kAlgoM95 || algo == kAlgoMB85 ? 0x0C : mask;
    if ((Sr & lockBits) == 0) return kSuccess;
    if (algo == kAlgoM95 || algo == kAlgoMB85) LogPrintf("**Deivce locked(StatusReg:0x%02X)", Sr);
    return WriteSr(port, 0, fam.unlockTime);
}

// --- Areas ------------------------------------------------------------------------

std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }

int ReadArray(int type) {
    FlashPort& port = Port();
    // X25020 on the bit-banging models needs one status read before the array.
    if (Var.fam->algo == kAlgoX25 && !HwBusEngine && DevNameHas("X25020") && ReadReg(port, kSpiReadStatus) < 0)
        return kFailure;
    MainRead how;
    how.cmd = kSpiRead;
    how.addrBytes = Var.addrBytes;
    how.shape = ShapeAddress;
    return ReadMainArray(port, how, type, LastCell());
}

int PageEndWait(FlashPort& port) {
    switch (Var.fam->pageEnd) {
        case PageEnd::None:
            return kSuccess;
        case PageEnd::DelayThenPoll:
            HwFunc.Delay(kX25WelDelay);
            if (CurDev.PollMode == 2) {
                HwFunc.Delay(Var.programTime);
                return kSuccess;
            }
            break;
        default:
            break;
    }
    const int r = port.WaitProgram(Var.programTime);
    return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure);
}

int ProgramArray(int) {
    FlashPort& port = Port();
    MainProgram how;
    how.cmd = kSpiPageProgram;
    how.addrBytes = Var.addrBytes;
    how.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 16;
    how.skipBlank = false;
    how.sendChunk = [&port](std::uint32_t address, std::span<const std::uint8_t> bytes) {
        SpiFrame f;
        f.cmd = kSpiPageProgram;
        f.addrBytes = Var.addrBytes;
        f.addr = address;
        f.out = bytes;
        f.program = true;
        ShapeAddress(f);
        if (SendCmd(port, kSpiWriteEnable) != kSuccess || port.Transfer(f) != kSuccess) return kFailure;
        const int r = PageEndWait(port);
        if (r != kSuccess) DbgPrintf("Program time-out Addr:%X", address);
        return r;
    };
    return ProgramMainArray(port, how, LastCell());
}

// 532, 534: the register is stored on a read and never compared.
int StoreSr(int type) {
    if (type != 2) return kSuccess;
    const auto v = static_cast<std::uint8_t>(Sr & RegDesc[kRegSingle].EditMask);
    DbgPrintf("Status reg-1:0x%02X", v);
    Var.fam->reg.Set(v);
    return kSuccess;
}

int CompareSr(int type) {
    std::uint8_t option = Var.fam->reg.Get();
    const int r = CmpRegByte(Sr, option, RegDesc[kRegSingle].EditMask, type);
    Var.fam->reg.Set(option);
    return r;
}

int ProgramSr(int) { return WriteSr(Port(), Var.fam->reg.Get(), Var.fam->srWriteTime); }

// The first 16 bytes of a region for the debug trace.
std::string Dump16(std::span<const std::uint8_t> bytes) {
    std::string s;
    for (std::size_t i = 0; i < std::min<std::size_t>(16, bytes.size()); ++i) s += fmt::sprintf("%02X ", bytes[i]);
    return s;
}

int IdPage(int op, int type) {
    FlashPort& port = Port();
    SpiFrame f;
    f.cmd = op == kSfProgram ? kIdWrite : kIdRead;
    f.addrBytes = Var.addrBytes;
    f.addr = 0;
    std::vector<std::uint8_t> data;
    if (op == kSfProgram) {
        data = ExtraBytes(CurDev.Size, Var.idSize);
        f.out = data;
        DbgPrintf("IdPage: %s", Dump16(data).c_str());
        if (SendCmd(port, kSpiWriteEnable) != kSuccess || port.Transfer(f) != kSuccess) return kFailure;
        const int r = port.WaitReady(kPoll500, false);
        return r == kWaitReady ? kSuccess : kFailure;
    }
    data.resize(Var.idSize);
    f.in = data;
    if (port.Transfer(f) != kSuccess) return kFailure;
    DbgPrintf("IdPage: %s", Dump16(data).c_str());
    return CheckExtraBytes(CurDev.Size, data, type);
}

// The lock is for good: the status is read back, and a lock that did not
// take fails the step rather than leave the page writable unnoticed.
int LockIdPage(int) {
    FlashPort& port = Port();
    const std::array<std::uint8_t, 1> b{0xFF};
    SpiFrame f = IdLockFrame(kIdWrite);
    f.out = b;
    if (SendCmd(port, kSpiWriteEnable) != kSuccess || port.Transfer(f) != kSuccess) return kFailure;
    HwFunc.DelayMs(kLockDelayMs);
    const int lock = ReadIdLock(port);
    return lock == kLocked ? kSuccess : kFailure;
}

// Read and Program of one family. The steps stop at the first failure, so
// the register is never written after a failed or aborted array step.
int ReadOf(int algo, int type) {
    SetUpVariant(algo);
    const bool compared = Var.fam->regCompared;
    using Step = int (*)(int);
    const std::vector<AreaStep> steps{
        {kAreaFlash, ReadArray},
        {Bit(Var.areaId), [](int t) { return IdPage(kSfRead, t); }},
        {Bit(Var.areaSr), compared ? Step{CompareSr} : Step{StoreSr}},
    };
    return RunFlashSteps(Port(), [algo](int op) { return Prepare(algo, op); }, kSfRead, steps, type);
}

int ProgramOf(int algo) {
    SetUpVariant(algo);
    const std::vector<AreaStep> steps{
        {kAreaFlash, ProgramArray},
        {Bit(Var.areaId), [](int) { return IdPage(kSfProgram, 0); }},
        {Bit(Var.areaLock), LockIdPage},
        {Bit(Var.areaSr), ProgramSr},
    };
    return RunFlashSteps(Port(), [algo](int op) { return Prepare(algo, op); }, kSfProgram, steps, 0);
}

// Option set-up of the families with their own area mask.
void InitOf(int algo, int action) {
    SetUpVariant(algo);
    const Family& fam = *Var.fam;
    KeepAreaMask(action, fam.mask, [&fam, algo] {
        std::uint8_t def = 0;
        if (algo == kAlgoC25 && SubAlgo == 5) def = 240;
        if (algo == kAlgoM95 && DecodeSpiEeFeatures(CurDev.UesAddr).srLayout == 1) def = 0xF0;
        fam.reg.Set(def);
    });
}

}  // namespace

SpiEeFeatures DecodeSpiEeFeatures(std::uint32_t word) {
    return {static_cast<int>(word & 0xF), ((word >> 4) & 0xF) != 0, ((word >> 8) & 0xF) != 0,
            static_cast<int>((word >> 28) & 0xF)};
}

void UseSpiEepromPort(FlashPort* port) { TestPort = port; }

void RegDevSC25Cxx(cSelDevSetup& setup) { AddRows(setup, kC25Devices, {kAlgoC25, 330}, kC25Again); }
void RegDevSM95xxx(cSelDevSetup& setup) { AddRows(setup, kM95Devices, {kAlgoM95, 500}, std::size(kM95Devices)); }
void RegDevSMB85xx(cSelDevSetup& setup) {
    SpiRow row;
    row.Mfg = kMfgFujitsu;
    row.Name = "MB85RS4MT";
    row.AlgoWord = kAlgoMB85;
    row.Size = 512 * K;
    row.PageMfgId = 512 | 0x047Fu << 16;
    row.DevIdVcc = 0x4903 | 300u << 16;
    row.UesAddr = 1;
    row.Variants = kVariants;
    setup.AddSpi(row);
}

void Init_SC25CxxY2_532(int action) { InitOf(kAlgoC25, action); }
void Init_SM95xxx_561(int action) { InitOf(kAlgoM95, action); }
void Init_SMB85xx_562(int action) { InitOf(kAlgoMB85, action); }
void Init_SX25xxxY2_534() { SetUpVariant(kAlgoX25); }

int Prepare_SC25CxxY2_532(int op) { return Prepare(kAlgoC25, op); }
int Prepare_SM95xxx_561(int op) { return Prepare(kAlgoM95, op); }
int Prepare_SMB85xx_562(int op) { return Prepare(kAlgoMB85, op); }
int Prepare_SX25xxxY2_534(int op) { return Prepare(kAlgoX25, op); }

int Read_SC25CxxY2_532(int type) { return ReadOf(kAlgoC25, type); }
int Program_SC25CxxY2_532() { return ProgramOf(kAlgoC25); }
int Read_SM95xxx_561(int type) { return ReadOf(kAlgoM95, type); }
int Program_SM95xxx_561() { return ProgramOf(kAlgoM95); }
int Read_SMB85xx_562(int type) { return ReadOf(kAlgoMB85, type); }
int Program_SMB85xx_562() { return ProgramOf(kAlgoMB85); }
int Read_SX25xxxY2_534(int type) { return ReadOf(kAlgoX25, type); }
int Program_SX25xxxY2_534() { return ProgramOf(kAlgoX25); }

int ReadId_SMB85xx_562() {
    SetUpVariant(kAlgoMB85);
    auto id = [] {
        std::array<std::uint8_t, 4> b{};
        if (ReadBytes(Port(), kSpiJedecId, b) != kSuccess) return kFailure;
        IdRd = b[0] << 8 | b[1];
        IdRd2 = b[2] << 8 | b[3];
        DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
        return kSuccess;
    };
    return RunIdentify(Port(), Prepare_SMB85xx_562, kSfRead, id);
}

AlgoRecord SpiEepromRecord(int algo) {
    AlgoRecord r;
    switch (algo) {
        case kAlgoM95:
            r.Read = Read_SM95xxx_561;
            r.Program = Program_SM95xxx_561;
            break;
        case kAlgoMB85:
            r.ReadId = ReadId_SMB85xx_562;
            r.Read = Read_SMB85xx_562;
            r.Program = Program_SMB85xx_562;
            break;
        case kAlgoX25:
            r.Read = Read_SX25xxxY2_534;
            r.Program = Program_SX25xxxY2_534;
            break;
        default:
            r.Read = Read_SC25CxxY2_532;
            r.Program = Program_SC25CxxY2_532;
            break;
    }
    r.Option = DevOptionRoutine(algo);
    return r;
}

}  // namespace fennick
