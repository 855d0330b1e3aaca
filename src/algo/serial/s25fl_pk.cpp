#include "algo/serial/s25fl_pk.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "algo/serial/any_register.h"
#include "algo/serial/flash_common.h"
#include "algo/serial/flash_record.h"
#include "algo/serial/flash_register.h"
#include "algo/serial/quad_bit_array.h"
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
#include "engine/op_state.h"

namespace fennick {
namespace {

constexpr std::uint32_t K = 1024, M = 1024 * 1024;
constexpr std::uint8_t kMfgSpansion = 100, kMfgCypress = 9;
constexpr std::uint8_t kSpiReadSr2 = 0x35;
constexpr std::uint8_t kOtpRead = 0x4B, kOtpProgram = 0x42, kSecRead = 0x48, kSecProgram = 0x42, kSecErase = 0x44;
constexpr std::uint8_t kQuadBit = 0x02;
constexpr std::uint32_t kSrTime = 300000;  // 300 ms of polling
constexpr std::uint32_t kQuadTime = 2000, kOtpTime = 100, kSecEraseTime = 1000;
constexpr std::uint32_t kEraseUnit = 3000;

struct Dev {
    const char* name;
    std::uint32_t size;
    std::uint16_t mfgId, devId;  // mfgId 0: identified by 0xAB
    std::uint8_t subAlgo;
    std::uint16_t eraseA;
};
// Sizes, identifiers and the 3 V supply are the data sheets'; the chip-erase
// limits (field A) could not be checked: every row is unconfirmed.
// clang-format off
constexpr Dev kDevs539[] = {
    {"S25FL001D", 128 * K, 0, 0x10, 1, 2}, {"S25FL002D", 256 * K, 0, 0x11, 1, 2}, {"S25FL004D", 512 * K, 0, 0x12, 1, 3},
    {"S25FL004A", 512 * K, 0x01, 0x0212, 1, 3}, {"S25FL008A", 1 * M, 0x01, 0x0213, 1, 5},
    {"S25FL016A", 2 * M, 0x01, 0x0214, 1, 10}, {"S25FL032A", 4 * M, 0x01, 0x0215, 1, 20},
    {"S25FL064A", 8 * M, 0x01, 0x0216, 1, 40}, {"S25FL040Axxxxx00", 512 * K, 0x01, 0x25, 1, 3},
    {"S25FL040Axxxxx01", 512 * K, 0x01, 0x26, 1, 3}, {"S25FL040Axxxxx02", 512 * K, 0x01, 0x25, 1, 3},
    {"S25FL204K", 512 * K, 0x01, 0x4013, 1, 3}, {"S25FL208K", 1 * M, 0x01, 0x4014, 1, 5},
    {"S25FL216K", 2 * M, 0x01, 0x4015, 1, 10}, {"S25FL128P", 16 * M, 0x01, 0x2018, 1, 86},
    {"S25FL032P", 4 * M, 0x01, 0x0215, 2, 22}, {"S25FL064P", 8 * M, 0x01, 0x0216, 2, 43},
    {"S25FL129P", 16 * M, 0x01, 0x2018, 2, 86}, {"S25FL032P(Quad_IO)", 4 * M, 0x01, 0x0215, 2, 22},
    {"S25FL064P(Quad_IO)", 8 * M, 0x01, 0x0216, 2, 43}, {"S25FL129P(Quad_IO)", 16 * M, 0x01, 0x2018, 2, 86},
};
constexpr Dev kDevs545[] = {
    {"S25FL004K", 512 * K, 0xEF, 0x4013, 1, 3}, {"S25FL004K(Quad_IO)", 512 * K, 0xEF, 0x4013, 1, 3},
    {"S25FL008K", 1 * M, 0xEF, 0x4014, 1, 5}, {"S25FL008K(Quad_IO)", 1 * M, 0xEF, 0x4014, 1, 5},
    {"S25FL016K", 2 * M, 0xEF, 0x4015, 1, 10}, {"S25FL016K(Quad_IO)", 2 * M, 0xEF, 0x4015, 1, 10},
    {"S25FL032K", 4 * M, 0xEF, 0x4016, 1, 20}, {"S25FL032K(Quad_IO)", 4 * M, 0xEF, 0x4016, 1, 20},
    {"S25FL064K", 8 * M, 0xEF, 0x4017, 1, 40}, {"S25FL064K(Quad_IO)", 8 * M, 0xEF, 0x4017, 1, 40},
    {"S25FL128K", 16 * M, 0xEF, 0x4018, 1, 80}, {"S25FL128K(Quad_IO)", 16 * M, 0xEF, 0x4018, 1, 80},
    {"S25FL116K", 2 * M, 0x01, 0x4015, 1, 10}, {"S25FL132K", 4 * M, 0x01, 0x4016, 1, 20},
    {"S25FL164K", 8 * M, 0x01, 0x4017, 1, 40},
};
// clang-format on
constexpr std::uint64_t kVariants = 0x103;  // DIP8, SOIC8, WSON8

struct Family {
    int algo;
    const char* module;
    const char* init;
    SvField<std::uint16_t> mask;
    std::uint8_t lockBits;
    std::uint32_t tpwp;  // 0: the row's
};
const Family k539{kAlgoS25FLP, "__S25FLxxxY2_539", "Init_S25FLxxxY2_539", svAreaMask539, 0x3C, 0};
const Family k545{kAlgoS25FLK, "__S25FLxxxKY2_545", "Init_S25FLxxxKY2_545", svAreaMask545, 0x1C, 700};
const Family k546{kAlgoS25FLL, "__S25FLxxxLY2_546", "Init_S25FLxxxLY2_546", svAreaMask546, 0x1C, 0};

// The L generation: four register bytes written by one 0x01, the protection
// and data-learning registers by their own commands, and four secure regions
// of 256 bytes at 0x000-0x3FF.
constexpr std::uint8_t kReadCr2L = 0x15, kReadCr3L = 0x33;
constexpr std::uint32_t kLRegTime = 2000;
constexpr std::uint32_t kSecureSize = 1024, kSecureRegion = 256;
constexpr std::uint32_t kSecureRegions[] = {0x000, 0x100, 0x200, 0x300};
constexpr std::uint8_t kSr1MaskL = 0xFC;

FlashReg LReg(const char* name, std::uint8_t rd, std::uint8_t wr, int width, std::uint32_t sv, std::uint64_t def) {
    return FlashRegOf(name, rd, wr, width, sv, def, WidthMask(width), kLRegTime);
}
const FlashReg kIrp = LReg("Individual and Region Protection Register (OTP)", 0x2B, 0x2F, 2, 17630, 0xFFFF);
const FlashReg kPwd = LReg("Password Register (OTP)", 0xE7, 0xE8, 8, 17632, ~0ull);
const FlashReg kNvdlp = LReg("Nonvolatile Data Learning Register (OTP)", 0x41, 0x43, 1, 17640, 0x00);

// --- Per-device set-up ---------------------------------------------------------------

struct Variant {
    int areaStatus = -1, areaConfig = -1, areaExtra = -1;
    int areaIrp = -1, areaPwd = -1, areaDlp = -1;  // 546
    std::uint32_t extraSize = 0;
    bool two = false;  // 545: two status registers written together
};
const Family* Fam = &k539;
Variant Var;
std::uint8_t Sr1 = 0, Sr2 = 0;
std::uint8_t Cr2L = 0, Cr3L = 0;
std::uint64_t Irp = 0, Pwd = 0, Dlp = 0;
bool Quad = false;
std::uint32_t ProgramTime = 0, EraseTime = 0;

FlashPort& Port() { return SpiPort(); }

bool IsL() { return Fam->algo == kAlgoS25FLL; }

bool K116() { return DevNameHas("S25FL116K") || DevNameHas("S25FL132K") || DevNameHas("S25FL164K"); }

void Names(int reg, std::array<const char*, 8> names, std::uint8_t mask, std::uint8_t def) {
    SetSrBitNames(reg, names);
    RegDesc[static_cast<std::size_t>(reg)].EditMask = mask;
    RegDesc[static_cast<std::size_t>(reg)].Default = def;
}

void SetUp(const Family& f) {
    Fam = &f;
    Var = Variant{};
    ProgramTime = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 10;
    EraseTime = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * kEraseUnit;
    ClearRegDesc();
    std::vector<std::string> names{"Flash"};
    if (f.algo == kAlgoS25FLL) {
        if (DevNameHas("S25FL064L") || DevNameHas("S25FL128L"))
            Names(kRegSr1, {"SRP0", "SEC", "TBPROT", "BP2", "BP1", "BP0", "WEL_D", "WIP_D"}, kSr1MaskL, 0);
        else
            Names(kRegSr1, {"SRP0V", "TBPROT", "BP3", "BP2", "BP1", "BP0", "WEL_D", "WIP_D"}, kSr1MaskL, 0);
        Names(kRegSr2, {"SUS_D", "CMP", "LB3", "LB2", "LB1", "LB0", "QUAD", "SRP1_D"}, 0x7F, 0);
        Names(kRegSr3, {"IO3R", "OI1", "OI0", "-R-", "QPI", "WPS", "ADP", "-R-"}, 0xED, 0x60);
        Names(kRegSr4, {"-R-", "WL1", "WL0", "WE", "RL3", "RL2", "RL1", "RL0"}, 0x7F, 0x78);
        Var.two = true;
        Var.areaStatus = 1;
        Var.areaExtra = 2;
        Var.areaIrp = 3;
        Var.areaPwd = 4;
        Var.areaDlp = 5;
        Var.extraSize = kSecureSize;
        names.emplace_back("Status Register && Configuration Registers");
        names.push_back(fmt::sprintf("Secure Region 0x%X-0x%X", CurDev.Size, CurDev.Size + kSecureSize - 1));
        names.emplace_back(kIrp.name);
        names.emplace_back(kPwd.name);
        names.emplace_back(kNvdlp.name);
    } else if (f.algo == kAlgoS25FLK) {
        Names(kRegSr1, {"SRP0", "SEC", "TB", "BP2", "BP1", "BP0", "WEL", "BUSY"}, 0xFC, 0);
        Names(kRegSr2, {"SUS", "CMP", "LB3", "LB2", "LB1", K116() ? "LB0" : "-R-", "QE", "SRP1"}, 0x7B, K116() ? 4 : 0);
        Var.two = true;
        Var.areaStatus = 1;
        Var.areaExtra = 2;
        Var.extraSize = 768;
        names.emplace_back("Status Registers");
        names.push_back(fmt::sprintf("Security Register 0x%X-0x%X", CurDev.Size, CurDev.Size + 767));
    } else if (SubAlgo == 1) {
        if (DevNameHas("S25FL001D") || DevNameHas("S25FL002D"))
            Names(kRegSingle, {"SRWD", "-R-", "-R-", "-R-", "BP1", "BP0", "WEL", "WIP"}, 0x8C, 0);
        else if (DevNameHas("S25FL204K") || DevNameHas("S25FL208K") || DevNameHas("S25FL216K") ||
                 DevNameHas("S25FL128P"))
            Names(kRegSingle, {"SRP", "-R-", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC, 0);
        else if (DevNameHas("S25FL0"))
            Names(kRegSingle, {"SRWD", "-R-", "-R-", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C, 0);
        else
            Names(kRegSingle, {"SRWD", "-R-", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC, 0);
        Var.areaStatus = 1;
        names.emplace_back("Status Register");
    } else if (SubAlgo == 2) {
        Names(kRegSingle, {"SRWD", "P_ERR", "E_ERR", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C, 0);
        Names(kRegConfig, {"-R-", "-R-", "TBPROT", "-R-", "BPNV", "TBPARM", "QUAD", "FREEZ"}, 0x2F, 0);
        Var.areaStatus = 1;
        Var.areaConfig = 2;
        names.emplace_back("Status Register");
        names.emplace_back("Configuration Register");
        Var.extraSize = DevNameHas("S25FL032P") || DevNameHas("S25FL064P") ? 512 : 0;
        if (Var.extraSize) {
            Var.areaExtra = 3;
            names.push_back(fmt::sprintf("OTP Memory 0x%X-0x%X", CurDev.Size, CurDev.Size + 511));
        }
    } else if (SubAlgo == 0) {
        DbgPrintf("**%s No option", f.init);
    } else {
        DbgPrintf("**%s Worng SubAlgo", f.init);
    }
    SetFlashAreas(names);
}

bool Selected(int area) { return area >= 0 && (PrcStr.Mask & AreaBit(area)) != 0; }
bool HasConfig() { return Var.areaConfig >= 0 || Var.two; }

int WriteStatus(std::span<const std::uint8_t> bytes, std::uint32_t time) {
    const int r = WriteRegWait(Port(), kSpiWriteStatus, bytes, time);
    return r == kSuccess ? kSuccess : (r == kUserBreak || r == kWaitBreak ? kUserBreak : kFailure);
}

// The L generation's registers after the status byte: CR1 (kept as Sr2 for
// the quad switch), CR2, CR3, IRP, password and data-learning pattern.
int PrepareL(FlashPort& port) {
    int v = 0;
    if ((v = ReadReg(port, kSpiReadSr2)) < 0) return kFailure;
    Sr2 = static_cast<std::uint8_t>(v);
    if ((v = ReadReg(port, kReadCr2L)) < 0) return kFailure;
    Cr2L = static_cast<std::uint8_t>(v);
    if ((v = ReadReg(port, kReadCr3L)) < 0) return kFailure;
    Cr3L = static_cast<std::uint8_t>(v);
    if (ReadFlashReg(port, kIrp, Irp) != kSuccess || ReadFlashReg(port, kPwd, Pwd) != kSuccess ||
        ReadFlashReg(port, kNvdlp, Dlp) != kSuccess)
        return kFailure;
    DbgPrintf("**CR1NV:0x%02X", Sr2);
    DbgPrintf("**CR2NV:0x%02X", Cr2L);
    DbgPrintf("**CR3NV:0x%02X", Cr3L);
    DbgPrintf("**  IRP:0x%04X", static_cast<unsigned>(Irp));
    DbgPrintf("**  PWD:%s", kPasswordNotShown);
    DbgPrintf("**NVDLP:0x%02X", static_cast<unsigned>(Dlp));
    return kSuccess;
}

int Prepare(int op) {
    FlashPort& port = Port();
    DbgPrintf("%s", Fam->module);
    Quad = (op == kSfProgram || op == kSfRead) && DevNameHas("Quad_IO");
    port.SetTimes(ProgramTime, EraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    int v = ReadReg(port, kSpiReadStatus);
    if (v < 0) return kFailure;
    if ((op == kSfProgram || op == kSfErase) && (v & Fam->lockBits) != 0) {
        DbgPrintf("**Deivce locked(StatusReg:0x%02X)", v);
        const std::array<std::uint8_t, 1> zero{0};
        if (WriteStatus(zero, kSrTime) != kSuccess) return kFailure;
        if ((v = ReadReg(port, kSpiReadStatus)) < 0) return kFailure;
    }
    Sr1 = static_cast<std::uint8_t>(v);
    DbgPrintf(IsL() ? "**SR1NV:0x%02X" : Var.two ? "**SR1:0x%02X" : "**SR:0x%02X", Sr1);
    if (IsL()) return PrepareL(port);
    if (HasConfig()) {
        if ((v = ReadReg(port, kSpiReadSr2)) < 0) return kFailure;
        Sr2 = static_cast<std::uint8_t>(v);
        DbgPrintf(Var.two ? "**SR2:0x%02X" : "**CR:0x%02X", Sr2);
    }
    return kSuccess;
}

QuadBitArray Array() {
    QuadBitArray a;
    const bool k = Fam->algo == kAlgoS25FLK;
    a.quad = Quad;
    a.status = Sr1;
    a.config = Sr2;
    a.quadBit = kQuadBit;
    a.registerTime = kQuadTime;
    a.setText = k ? "Program CR QE bit" : "Program CR QUID bit";
    a.restoreText = k ? "Restore CR QE bit" : "Restore CR QUID bit";
    // Parts above 16 MB take the 4-byte-address commands: three address
    // bytes would leave the upper half out of reach.
    if (IsL() && CurDev.Size > 16 * M) a.addrBytes = 4;
    a.programTime = ProgramTime;
    a.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
    return a;
}

std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }
int ReadFlash(int type) { return ReadQuadBitArray(Port(), Array(), type, LastCell()); }
int ProgramFlash(int) { return ProgramQuadBitArray(Port(), Array(), LastCell()); }

int EraseFlash(int) {
    FlashPort& port = Port();
    if (SendCmd(port, kSpiWriteEnable) != kSuccess || SendCmd(port, kSpiChipErase) != kSuccess) return kFailure;
    const int r = port.WaitReady(EraseTime, true);
    return r == kWaitReady ? kSuccess : (r == kWaitBreak ? kUserBreak : kFailure);
}

SvField<std::uint8_t> StatusField() {
    return IsL() ? svS25FL546Sr1 : Var.two ? svS25FL545Status1 : svS25FL539Status;
}
SvField<std::uint8_t> ConfigField() {
    return IsL() ? svS25FL546Cr1 : Var.two ? svS25FL545Status2 : svS25FL539Config;
}

int CompareRegs(int type) {
    auto one = [type](std::uint8_t chip, SvField<std::uint8_t> field, int desc) {
        std::uint8_t option = field.Get();
        const int r = CmpRegByte(chip, option, RegDesc[static_cast<std::size_t>(desc)].EditMask, type);
        field.Set(option);
        return r;
    };
    int r = kSuccess;
    if (Selected(Var.areaStatus)) r = one(Sr1, StatusField(), Var.two ? kRegSr1 : kRegSingle);
    // The L generation's area holds all four bytes that its 0x01 writes: each
    // is read back into the options and verified under its edit mask.
    if (IsL()) {
        if (r == kSuccess) r = one(Sr2, svS25FL546Cr1, kRegSr2);
        if (r == kSuccess) r = one(Cr2L, svS25FL546Cr2, kRegSr3);
        if (r == kSuccess) r = one(Cr3L, svS25FL546Cr3, kRegSr4);
        return r;
    }
    if (r == kSuccess && Var.two && Selected(Var.areaStatus)) r = one(Sr2, ConfigField(), kRegSr2);
    if (r == kSuccess && Selected(Var.areaConfig)) r = one(Sr2, ConfigField(), kRegConfig);
    return r;
}

int ProgramRegs(int) {
    if (IsL()) {
        const std::array<std::uint8_t, 4> b{svS25FL546Sr1.Get(), svS25FL546Cr1.Get(), svS25FL546Cr2.Get(),
                                            svS25FL546Cr3.Get()};
        return WriteStatus(b, kLRegTime);
    }
    if (Var.two || Selected(Var.areaConfig)) {
        const std::array<std::uint8_t, 2> b{StatusField().Get(), ConfigField().Get()};
        return WriteStatus(b, kSrTime);
    }
    const std::array<std::uint8_t, 1> b{StatusField().Get()};
    return WriteStatus(b, kSrTime);
}

// --- OTP and security registers ---------------------------------------------------------

// 539 OTP at 0x100-0x2FF: bytes 0-19 (factory) and 276-277 (lock bytes) are
// never programmed or verified.
bool OtpKept(std::uint32_t i) { return i >= 20 && i != 276 && i != 277; }

int ReadExtra(int type) {
    FlashPort& port = Port();
    if (IsL()) {
        std::vector<std::uint8_t> data(kSecureSize);
        SpiFrame f;
        f.cmd = kSecRead;
        f.addrBytes = 3;
        f.addr = 0;
        f.dummyBytes = 1;
        f.in = data;
        if (port.Transfer(f) != kSuccess) return kFailure;
        return CheckExtraBytes(CurDev.Size, data, type);
    }
    if (Fam->algo == kAlgoS25FLP) {
        std::vector<std::uint8_t> data(Var.extraSize);
        SpiFrame f;
        f.cmd = kOtpRead;
        f.addrBytes = 3;
        f.addr = 0x100;
        f.dummyBytes = 1;
        f.in = data;
        if (port.Transfer(f) != kSuccess) return kFailure;
        if (type == 2) return CheckExtraBytes(CurDev.Size, data, type);
        int r = CheckExtraBytes(CurDev.Size + 20, std::span(data).subspan(20, 256), type);
        if (r == kSuccess) r = CheckExtraBytes(CurDev.Size + 278, std::span(data).subspan(278), type);
        return r;
    }
    std::uint32_t buf = CurDev.Size;
    for (std::uint32_t addr : {0x1000u, 0x2000u, 0x3000u}) {
        std::vector<std::uint8_t> data(256);
        SpiFrame f;
        f.cmd = kSecRead;
        f.addrBytes = 3;
        f.addr = addr;
        f.dummyBytes = 1;
        f.in = data;
        if (port.Transfer(f) != kSuccess) return kFailure;
        if (const int r = CheckExtraBytes(buf, data, type); r != kSuccess) return r;
        buf += 256;
    }
    return kSuccess;
}

int ProgramExtra(int) {
    FlashPort& port = Port();
    if (IsL()) {
        const std::uint32_t page = pg.Page > 0 ? std::min<std::uint32_t>(static_cast<std::uint32_t>(pg.Page), kSecureRegion)
                                               : kSecureRegion;
        for (std::uint32_t at = 0; at < kSecureSize; at += page) {
            const auto bytes = ExtraBytes(CurDev.Size + at, page);
            if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
            SpiFrame f;
            f.cmd = kSecProgram;
            f.addrBytes = 3;
            f.addr = at;
            f.out = bytes;
            if (port.Transfer(f) != kSuccess) return kFailure;
            const int w = port.WaitReady(ProgramTime, false);
            if (w != kWaitReady) return w == kWaitBreak ? kUserBreak : kFailure;
        }
        return kSuccess;
    }
    if (Fam->algo == kAlgoS25FLP) {
        const auto bytes = ExtraBytes(CurDev.Size, Var.extraSize);
        for (std::uint32_t i = 0; i < Var.extraSize; ++i) {
            if (!OtpKept(i) || bytes[i] == 0xFF) continue;
            const std::array<std::uint8_t, 1> b{bytes[i]};
            if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
            SpiFrame f;
            f.cmd = kOtpProgram;
            f.addrBytes = 3;
            f.addr = 0x100 + i;
            f.out = b;
            if (port.Transfer(f) != kSuccess || port.WaitReady(kOtpTime, false) != kWaitReady) return kFailure;
        }
        return kSuccess;
    }
    std::uint32_t buf = CurDev.Size;
    for (std::uint32_t addr : {0x1000u, 0x2000u, 0x3000u}) {
        const auto bytes = ExtraBytes(buf, 256);
        if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
        SpiFrame f;
        f.cmd = kSecProgram;
        f.addrBytes = 3;
        f.addr = addr;
        f.out = bytes;
        if (port.Transfer(f) != kSuccess || port.WaitReady(ProgramTime, false) != kWaitReady) return kFailure;
        buf += 256;
    }
    return kSuccess;
}

int EraseExtra(int) {
    if (Fam->algo == kAlgoS25FLP) return kSuccess;
    // The L generation's four regions lie where they are read and programmed.
    static constexpr std::uint32_t kK[] = {0x1000u, 0x2000u, 0x3000u};
    const std::span<const std::uint32_t> regions =
        IsL() ? std::span<const std::uint32_t>(kSecureRegions) : std::span<const std::uint32_t>(kK);
    for (std::uint32_t addr : regions) {
        if (SendCmd(Port(), kSpiWriteEnable) != kSuccess) return kFailure;
        SpiFrame f;
        f.cmd = kSecErase;
        f.addrBytes = 3;
        f.addr = addr;
        if (Port().Transfer(f) != kSuccess || Port().WaitReady(kSecEraseTime, false) != kWaitReady) return kFailure;
    }
    return kSuccess;
}

std::uint16_t Bit(int area) { return area < 0 ? 0 : AreaBit(area); }

int Run(const Family& f, int op, int type) {
    SetUp(f);
    std::vector<AreaStep> steps;
    const std::uint16_t regs = Bit(Var.areaStatus) | Bit(Var.areaConfig);
    if (IsL()) {
        if (op == kSfRead)
            steps = {{kAreaFlash, ReadFlash},
                     {regs, CompareRegs},
                     {Bit(Var.areaIrp), [](int t) { return CmpFlashReg(kIrp, Irp, t); }},
                     {Bit(Var.areaPwd), [](int t) { return CmpFlashReg(kPwd, Pwd, t); }},
                     {Bit(Var.areaDlp), [](int t) { return CmpFlashReg(kNvdlp, Dlp, t); }},
                     {Bit(Var.areaExtra), ReadExtra}};
        // The secure region goes before the registers: lock bits set in CR1
        // would otherwise shut it before its data is in.
        if (op == kSfProgram)
            steps = {{kAreaFlash, ProgramFlash},
                     {Bit(Var.areaExtra), ProgramExtra},
                     {regs, ProgramRegs},
                     {Bit(Var.areaIrp), [](int) { return ProgramFlashReg(Port(), kIrp); }},
                     {Bit(Var.areaPwd), [](int) { return ProgramFlashReg(Port(), kPwd); }},
                     {Bit(Var.areaDlp), [](int) { return ProgramFlashReg(Port(), kNvdlp); }}};
        if (op == kSfErase) steps = {{kAreaFlash, EraseFlash}, {Bit(Var.areaExtra), EraseExtra}};
        return RunFlashSteps(Port(), Prepare, op, steps, type);
    }
    if (op == kSfRead) steps = {{kAreaFlash, ReadFlash}, {regs, CompareRegs}, {Bit(Var.areaExtra), ReadExtra}};
    if (op == kSfProgram) steps = {{kAreaFlash, ProgramFlash}, {regs, ProgramRegs}, {Bit(Var.areaExtra), ProgramExtra}};
    if (op == kSfErase) steps = {{kAreaFlash, EraseFlash}, {Bit(Var.areaExtra), EraseExtra}};
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

int ReadId(const Family& f) {
    SetUp(f);
    auto id = [] {
        std::array<std::uint8_t, 3> b{};
        if (pg.MfgId == 0) {
            SpiFrame fr;
            fr.cmd = kSpiReleaseId;
            fr.addrBytes = 3;
            fr.in = std::span(b).first(1);
            if (Port().Transfer(fr) != kSuccess) return kFailure;
            IdRd = 0;
            IdRd2 = b[0];
        } else {
            if (ReadBytes(Port(), kSpiJedecId, b) != kSuccess) return kFailure;
            IdRd = b[0];
            IdRd2 = DevNameHas("S25FL040A") ? b[1] : (b[1] << 8 | b[2]);
        }
        DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
        return kSuccess;
    };
    return RunIdentify(Port(), Prepare, kSfIdentify, id);
}

void Init(const Family& f, int action) {
    SetUp(f);
    KeepAreaMask(action, f.mask, [&f] {
        if (f.algo == kAlgoS25FLL) {
            svS25FL546Sr1.Set(0);
            svS25FL546Cr1.Set(0);
            svS25FL546Cr2.Set(0x60);
            svS25FL546Cr3.Set(0x78);
            for (const FlashReg* r : {&kIrp, &kPwd, &kNvdlp}) SetRegDefault(*r);
            svS25FL546Extra.Set(0xFFFFFFFF);
        } else if (f.algo == kAlgoS25FLK) {
            svS25FL545Status1.Set(0);
            svS25FL545Status2.Set(K116() ? 4 : 0);
        } else {
            svS25FL539Status.Set(0);
            svS25FL539Config.Set(0);
        }
    });
}

void Register(cSelDevSetup& setup, std::span<const Dev> devs, int algo, std::uint32_t tpwp) {
    for (const std::uint8_t mfg : {kMfgSpansion, kMfgCypress}) {
        for (const Dev& d : devs) {
            SpiRow row;
            row.Mfg = mfg;
            row.Name = d.name;
            row.AlgoWord = static_cast<std::uint32_t>(algo) | static_cast<std::uint32_t>(d.subAlgo) << 16;
            row.Size = d.size;
            row.PageMfgId = 256u | static_cast<std::uint32_t>(d.mfgId) << 16;
            row.DevIdVcc = d.devId | 300u << 16;
            row.Tpwp = tpwp ? tpwp : 300;
            row.FuseRowLen = d.eraseA;
            row.Note = "unconfirmed";
            row.BusEngine = std::string_view(d.name).find("Quad_IO") != std::string_view::npos ? 1 : 0;
            row.Variants = kVariants;
            setup.AddSpi(row);
        }
    }
}

AlgoRecord Record(const Family& f) {
    const Family* fp = &f;
    return FlashFamilyRecord(
        f.algo, [fp] { return ReadId(*fp); }, [fp](int op, int type) { return Run(*fp, op, type); });
}

}  // namespace

void RegDevS25FLxxx539(cSelDevSetup& setup) { Register(setup, kDevs539, kAlgoS25FLP, 0); }
void RegDevS25FLxxxK(cSelDevSetup& setup) { Register(setup, kDevs545, kAlgoS25FLK, k545.tpwp); }
void Init_S25FLxxxY2_539(int action) { Init(k539, action); }
void Init_S25FLxxxKY2_545(int action) { Init(k545, action); }
void Init_S25FLxxxLY2_546(int action) { Init(k546, action); }
AlgoRecord S25FLPRecord() { return Record(k539); }
AlgoRecord S25FLKRecord() { return Record(k545); }
AlgoRecord S25FLLRecord() { return Record(k546); }

}  // namespace fennick
