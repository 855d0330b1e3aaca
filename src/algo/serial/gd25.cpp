#include "algo/serial/gd25.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "algo/serial/extra_area.h"
#include "algo/serial/family_record.h"
#include "algo/serial/flash_array.h"
#include "algo/serial/flash_common.h"
#include "algo/serial/flash_register.h"
#include "algo/serial/serial_flash.h"
#include "algo/serial/spi_modes.h"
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
#include "engine/bus/spi2.h"
#include "engine/op_state.h"

namespace fennick {
namespace {

constexpr std::uint8_t kMfgGigaDevice = 131;
constexpr std::uint16_t kJedecGigaDevice = 0xC8;
constexpr std::uint32_t K = 1024, M = 1024 * 1024;
constexpr std::uint32_t k16M = 16 * M;
constexpr std::uint32_t kEraseUnit = 7000;  // family field A: chip erase in 7 s units
constexpr std::uint32_t kSrTime = 300;

// --- Device table of algorithm 568 ------------------------------------------

struct Gd25Dev {
    const char* name;
    std::uint32_t size;
    std::uint16_t devId;
    std::uint16_t vcc;  // 10 mV
    std::uint16_t tpwp;
    std::uint16_t eraseA;
    std::uint32_t layout;
    std::uint8_t mode;  // SubAlgo: the bus modes of reads and writes
    bool confirmed;
};

// Sizes follow the part numbers; identifiers, supplies, times and layout
// words of the rows not marked confirmed follow the nearest part of the same
// generation.
// clang-format off
constexpr Gd25Dev kDevices[] = {
    {"GD25B16C", 2 * M, 0x4015, 300, 500, 4, 0x01003011, 0x22, false},
    {"GD25B32C", 4 * M, 0x4016, 300, 500, 6, 0x00003151, 0x22, false},
    {"GD25B64C", 8 * M, 0x4017, 300, 500, 12, 0x00003151, 0x22, false},
    {"GD25B64C (Dual)", 8 * M, 0x4017, 300, 500, 12, 0x00003151, 0x24, false},
    {"GD25B64C (Quad)", 8 * M, 0x4017, 300, 500, 12, 0x00003151, 0x28, false},
    {"GD25B127D", 16 * M, 0x4018, 300, 500, 25, 0x00003151, 0x22, false},
    {"GD25B127D (Dual)", 16 * M, 0x4018, 300, 500, 25, 0x00003151, 0x24, false},
    {"GD25B127D (Quad)", 16 * M, 0x4018, 300, 500, 25, 0x00003151, 0x88, false},
    {"GD25B128C", 16 * M, 0x4018, 300, 500, 25, 0x00003151, 0x22, false},
    {"GD25B128E", 16 * M, 0x4018, 300, 500, 25, 0x000065B1, 0x22, false},
    {"GD25B256D", 32 * M, 0x4019, 300, 400, 70, 0x000079C4, 0x22, true},
    {"GD25D05B", 64 * K, 0x4010, 300, 700, 1, 0x00000005, 0x22, true},
    {"GD25D05C", 64 * K, 0x4010, 300, 700, 1, 0x00000005, 0x22, false},
    {"GD25D10B", 128 * K, 0x4011, 300, 700, 1, 0x00000005, 0x22, false},
    {"GD25D10C", 128 * K, 0x4011, 300, 700, 1, 0x00000005, 0x22, false},
    {"GD25D20C", 256 * K, 0x4012, 300, 700, 1, 0x00000005, 0x22, false},
    {"GD25D40C", 512 * K, 0x4013, 300, 700, 1, 0x00000005, 0x22, false},
    {"GD25D80C", 1 * M, 0x4014, 300, 700, 2, 0x00000005, 0x22, false},
    {"GD25Q512", 64 * K, 0x4010, 300, 500, 1, 0x01000021, 0x22, false},
    {"GD25Q10", 128 * K, 0x4011, 300, 500, 1, 0x01000021, 0x22, false},
    {"GD25Q20", 256 * K, 0x4012, 300, 500, 1, 0x01000021, 0x22, false},
    {"GD25Q20B", 256 * K, 0x4012, 300, 500, 1, 0x01004031, 0x22, false},
    {"GD25Q21B", 256 * K, 0x4012, 300, 500, 1, 0x01004031, 0x22, false},
    {"GD25Q40", 512 * K, 0x4013, 300, 500, 1, 0x01000021, 0x22, false},
    {"GD25Q40B", 512 * K, 0x4013, 300, 500, 1, 0x01004031, 0x22, false},
    {"GD25Q40C", 512 * K, 0x4013, 300, 500, 1, 0x01003011, 0x22, false},
    {"GD25Q41B", 512 * K, 0x4013, 300, 500, 1, 0x00004031, 0x22, false},
    {"GD25Q80", 1 * M, 0x4014, 300, 500, 2, 0x01000021, 0x22, false},
    {"GD25Q80B", 1 * M, 0x4014, 300, 500, 2, 0x01004031, 0x22, false},
    {"GD25Q80C", 1 * M, 0x4014, 300, 500, 2, 0x01003011, 0x22, false},
    {"GD25Q80E", 1 * M, 0x4014, 300, 500, 2, 0x010060B1, 0x22, false},
    {"GD25Q16", 2 * M, 0x4015, 300, 500, 4, 0x01000021, 0x22, false},
    {"GD25Q16B", 2 * M, 0x4015, 300, 500, 4, 0x01004031, 0x22, false},
    {"GD25Q16C", 2 * M, 0x4015, 300, 500, 4, 0x01003011, 0x22, false},
    {"GD25Q16E", 2 * M, 0x4015, 300, 400, 6, 0x010060B1, 0x22, true},
    {"GD25Q32", 4 * M, 0x4016, 300, 500, 6, 0x01000021, 0x22, false},
    {"GD25Q32B", 4 * M, 0x4016, 300, 500, 6, 0x01004031, 0x22, false},
    {"GD25Q32C", 4 * M, 0x4016, 300, 500, 6, 0x00003151, 0x22, false},
    {"GD25Q32E", 4 * M, 0x4016, 300, 500, 6, 0x000065B1, 0x22, false},
    {"GD25Q64B", 8 * M, 0x4017, 300, 500, 12, 0x01004031, 0x22, false},
    {"GD25Q64C", 8 * M, 0x4017, 300, 500, 12, 0x00003151, 0x22, false},
    {"GD25Q64E", 8 * M, 0x4017, 300, 500, 12, 0x000065B1, 0x22, false},
    {"GD25Q127C", 16 * M, 0x4018, 300, 500, 25, 0x00003151, 0x22, false},
    {"GD25Q128B", 16 * M, 0x4018, 300, 500, 25, 0x01004031, 0x22, false},
    {"GD25Q128C", 16 * M, 0x4018, 300, 500, 25, 0x00003151, 0x22, false},
    {"GD25Q128E", 16 * M, 0x4018, 300, 500, 25, 0x000065B1, 0x22, false},
    {"GD25Q256C", 32 * M, 0x4019, 300, 500, 70, 0x000079C4, 0x22, false},
    {"GD25Q256D", 32 * M, 0x4019, 300, 500, 70, 0x000079C4, 0x22, false},
    {"GD25Q512MC", 64 * M, 0x4020, 300, 600, 180, 0x00004493, 0x22, true},
    {"GD25LQ05B", 64 * K, 0x6010, 180, 500, 1, 0x01004031, 0x22, false},
    {"GD25LQ05C", 64 * K, 0x6010, 180, 500, 1, 0x01003011, 0x22, false},
    {"GD25LQ10B", 128 * K, 0x6011, 180, 500, 1, 0x01004031, 0x22, false},
    {"GD25LQ10C", 128 * K, 0x6011, 180, 500, 1, 0x01003011, 0x22, false},
    {"GD25LQ20B", 256 * K, 0x6012, 180, 500, 1, 0x01004031, 0x22, false},
    {"GD25LQ20C", 256 * K, 0x6012, 180, 500, 1, 0x01003011, 0x22, false},
    {"GD25LQ40", 512 * K, 0x6013, 180, 500, 1, 0x01000021, 0x22, false},
    {"GD25LQ40B", 512 * K, 0x6013, 180, 500, 1, 0x01004031, 0x22, false},
    {"GD25LQ40C", 512 * K, 0x6013, 180, 500, 1, 0x01003011, 0x22, false},
    {"GD25LQ80", 1 * M, 0x6014, 180, 500, 2, 0x01000021, 0x22, false},
    {"GD25LQ80B", 1 * M, 0x6014, 180, 500, 2, 0x01004031, 0x22, false},
    {"GD25LQ80C", 1 * M, 0x6014, 180, 500, 2, 0x01003011, 0x22, false},
    {"GD25LQ16", 2 * M, 0x6015, 180, 500, 4, 0x01000021, 0x22, false},
    {"GD25LQ16C", 2 * M, 0x6015, 180, 500, 4, 0x01003011, 0x22, false},
    {"GD25LQ32C", 4 * M, 0x6016, 180, 500, 6, 0x01003011, 0x22, false},
    {"GD25LQ32D", 4 * M, 0x6016, 180, 500, 6, 0x01003011, 0x22, false},
    {"GD25LQ64C", 8 * M, 0x6017, 180, 500, 12, 0x01003011, 0x22, false},
    {"GD25LQ128C", 16 * M, 0x6018, 180, 500, 25, 0x01003011, 0x22, false},
    {"GD25LQ128D", 16 * M, 0x6018, 180, 500, 25, 0x01003011, 0x22, false},
    {"GD25LQ256C", 32 * M, 0x6019, 180, 500, 70, 0x010060A1, 0x22, false},
    {"GD25LQ256D", 32 * M, 0x6019, 180, 500, 100, 0x010060A1, 0x22, true},
    {"GD25LB64C", 8 * M, 0x6017, 180, 500, 12, 0x01003011, 0x22, false},
    {"GD25LB128D", 16 * M, 0x6018, 180, 500, 25, 0x01003011, 0x22, false},
    {"GD25LD20C", 256 * K, 0x6012, 180, 700, 1, 0x00000005, 0x22, false},
    {"GD25LD40C", 512 * K, 0x6013, 180, 700, 1, 0x00000005, 0x22, false},
    {"GD25VQ21B", 256 * K, 0x4212, 300, 500, 1, 0x00004031, 0x22, false},
    {"GD25VQ41B", 512 * K, 0x4213, 300, 500, 1, 0x00004031, 0x22, false},
    {"GD25VQ16C", 2 * M, 0x4215, 300, 500, 4, 0x01003011, 0x22, false},
    {"GD25WD20C", 256 * K, 0x6412, 180, 700, 1, 0x00000005, 0x22, false},
    {"GD25WD40C", 512 * K, 0x6413, 180, 700, 1, 0x00000005, 0x22, false},
    {"GD25WQ80E", 1 * M, 0x6514, 180, 500, 2, 0x010060B1, 0x22, false},
    {"GD25WQ16E", 2 * M, 0x6515, 180, 500, 4, 0x010060B1, 0x22, false},
    {"GD25WQ32E", 4 * M, 0x6516, 180, 500, 6, 0x000065B1, 0x22, false},
    {"GD25WQ64E", 8 * M, 0x6517, 180, 500, 12, 0x000065B1, 0x22, false},
};
// clang-format on

constexpr std::uint64_t kVariants8 = 0x103;
constexpr std::uint64_t kVariants16 = 0x503;

// --- Register layouts ---------------------------------------------------------

struct SrLayout {
    int reg;  // 1, 2, 3
    int code;
    std::array<const char*, 8> names;
    std::uint8_t editMask;
    std::uint8_t defaultValue;
};
// clang-format off
constexpr SrLayout kLayouts[] = {
    {1, 1, {"SRP0", "BP4", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC, 0},
    {1, 2, {"SRP", "BP4", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC, 0},
    {1, 3, {"SRP", "QE", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC, 0},
    {1, 4, {"SRP", "TB", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC, 0},
    {1, 5, {"SRP", "-R-", "-R-", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C, 0},
    {2, 1, {"SUS1", "CMP", "LB3", "LB2", "LB1", "SUS2", "QE", "SRP1"}, 0x79, 0x02},
    {2, 2, {"-R-", "-R-", "-R-", "-R-", "-R-", "-R-", "QE", "SRP1"}, 0x03, 0},
    {2, 3, {"SUS", "CMP", "HPF", "-R-", "-R-", "LB", "QE", "SRP1"}, 0x47, 0},
    {2, 4, {"SUS1", "CMP", "LB3", "LB2", "LB1", "SUS2", "QE", "SRP1"}, 0x7B, 0},
    {2, 5, {"SUS", "CMP", "-R-", "-R-", "-R-", "-R-", "QE", "-R-"}, 0x42, 0},
    {2, 6, {"SUS", "CMP", "LB3", "LB2", "LB1", "HPF", "QE", "SRP1"}, 0x7B, 0},
    {2, 7, {"SUS", "CMP", "-R-", "-R-", "-R-", "LB", "QE", "SRP1"}, 0x47, 0},
    {2, 8, {"SUS", "CMP", "-R-", "-R-", "-R-", "LB", "QE", "-R-"}, 0x46, 0},
    {2, 9, {"LC1", "LC0", "ADS", "ADP", "TB", "HOLD/RST", "DRV1", "DRV0"}, 0xDF, 0x02},
    {2, 10, {"SUS1", "CMP", "LB3", "LB2", "EN4B", "SUS2", "QE", "SRP1"}, 0x73, 0},
    {2, 11, {"SUS", "CMP", "-R-", "DC", "LB1", "LB0", "QE", "SRP1"}, 0x5F, 0},
    {2, 12, {"SUS1", "SRP1", "LB3", "LB2", "LB1", "SUS2", "QE", "ADS"}, 0x79, 0x02},
    {3, 1, {"-R-", "DRV1", "DRV0", "HPF", "-R-", "-R-", "-R-", "-R-"}, 0x60, 0x20},
    {3, 2, {"-R-", "DRV1", "DRV0", "-R-", "-R-", "-R-", "-R-", "-R-"}, 0x60, 0x20},
    {3, 3, {"HOLD/RST", "DRV1", "DRV0", "-R-", "-R-", "WPS", "-R-", "-R-"}, 0xE4, 0x40},
    {3, 4, {"WPS", "EE", "PE", "LB3", "SUS_E", "SUS_P", "LB2", "LB1"}, 0x93, 0},
    {3, 5, {"-R-", "DRV1", "DRV0", "-R-", "-R-", "-R-", "-R-", "DC"}, 0x61, 0x20},
    {3, 6, {"HOLD/RST", "DRV1", "DRV0", "-R-", "-R-", "LPE", "-R-", "-R-"}, 0xE4, 0x40},
    {3, 7, {"HOLD/RST", "DRV1", "DRV0", "-R-", "-R-", "-R-", "-R-", "DC"}, 0xE1, 0x20},
    {3, 8, {"HOLD/RST", "DRV1", "DRV0", "ADP", "EE", "PE", "-R-", "-R-"}, 0xF0, 0x20},
    {3, 9, {"-R-", "DRV1", "DRV0", "ADP", "EE", "PE", "-R-", "-R-"}, 0x70, 0x20},
};
// The single status register of algorithm 569.
constexpr SrLayout kLayouts569[] = {
    {1, 1, {"SRP0", "BP4", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC, 0},
    {1, 2, {"SRP0", "TB", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC, 0},
};
// clang-format on

const SrLayout* FindLayout(std::span<const SrLayout> table, int reg, int code) {
    for (const auto& l : table)
        if (l.reg == reg && l.code == code) return &l;
    return nullptr;
}

// Security registers by kind: addresses and size of each register.
struct SecKind {
    std::array<std::uint32_t, 4> addrs;
    int count;
    std::uint32_t size;
};
constexpr SecKind kSecKinds[] = {
    {{0x1000, 0x2000, 0x3000}, 3, 1024}, {{0x000, 0x100, 0x200, 0x300}, 4, 256}, {{0x1000, 0x2000, 0x3000}, 3, 512},
    {{0x1000, 0x2000, 0x3000}, 3, 256},  {{0x2000, 0x3000}, 2, 512},              {{0x2000, 0x3000}, 2, 1024},
    {{0x1000, 0x2000, 0x3000}, 3, 2048},
};

ExtraArea SecurityArea(std::span<const std::uint32_t> addrs, std::uint32_t size) {
    ExtraArea a;
    a.addrs.assign(addrs.begin(), addrs.end());
    a.regionSize = size;
    a.pageSize = 256;
    a.readCmd = 0x48;
    a.dummyBytes = 1;
    a.programCmd = 0x42;
    a.eraseCmd = 0x44;
    a.eraseTime = 1000;
    return a;
}

// --- The two families ---------------------------------------------------------

struct Family {
    int algo;
    const char* banner;
    const char* initName;
    bool multiReg;  // 568: three status registers; 569: one, and the nonvolatile registers
    std::uint32_t svMask, svSr1;
};
constexpr Family k568{kAlgoGd25, "__SGD25xxY2", "Init_SGD25xxY2_568()", true, 17944, 17946};
constexpr Family k569{kAlgoGd25L256, "__SGD25Lx256EY2", "Init_SGD25Lx256EY2_569()", false, 17954, 17956};

constexpr std::uint32_t kSvNvRegs569 = 17957, kSvNvShown569 = 17965;
constexpr std::array<std::uint8_t, 8> kNvDefaults569{0xFF, 0x00, 0xEE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF};
constexpr std::uint32_t kSec569Size = 4096;

struct Variant {
    const Family* fam = &k568;
    std::array<FlashReg, 3> sr{};
    std::array<int, 3> aSr{-1, -1, -1};
    bool together = false;  // status registers 1 and 2 in one write
    ExtraArea sec;
    int aSec = -1;
    int firstNv = 0, aNv = -1, nvCount = 0;  // 569: the nonvolatile register areas
    bool qpi = false;
    std::uint32_t programTime = 0, eraseTime = 0;
};

Variant Var;
FlashPort* TestPort = nullptr;
std::array<std::uint8_t, 3> Sr{};
ExtAddrReg ExtAddr;
BusModes Modes;

FlashPort& Port() {
    if (TestPort) return *TestPort;
    return Var.fam->multiReg ? Spi2Port() : SpiPort();
}
std::uint16_t Bit(int area) { return area < 0 ? 0 : AreaBit(area); }
bool Selected(int area) { return area >= 0 && (PrcStr.Mask & AreaBit(area)) != 0; }
int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }

constexpr std::array<std::uint8_t, 3> kSrRead{0x05, 0x35, 0x15};
constexpr std::array<std::uint8_t, 3> kSrWrite{0x01, 0x31, 0x11};

void SetUpVariant(const Family& fam) {
    Var = Variant{};
    Var.fam = &fam;
    Var.qpi = !fam.multiReg && DevNameHas("QPI");
    const std::uint32_t tpwp = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 10;
    Var.programTime = fam.multiReg || HwBusEngine ? tpwp : std::max<std::uint32_t>(tpwp, 3000);
    Var.eraseTime = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * kEraseUnit;
    ClearRegDesc();
    const std::uint32_t word = CurDev.UesAddr;
    std::vector<std::string> names{"Flash"};
    const int regs = fam.multiReg ? 3 : 1;
    for (int i = 0; i < regs; ++i) {
        const int code = static_cast<int>((word >> (4 * i)) & 0xF);
        if (code == 0) continue;
        const SrLayout* l = fam.multiReg ? FindLayout(kLayouts, i + 1, code) : FindLayout(kLayouts569, 1, code);
        if (!l) {
            if (fam.multiReg)
                DbgPrintf("%s Wrong SR%d setting", fam.initName, i + 1);
            else
                DbgPrintf("Init_SGD25LxY2_569() Wrong SR setting");
            continue;
        }
        FlashReg& r = Var.sr[static_cast<std::size_t>(i)];
        r.readCmd = kSrRead[static_cast<std::size_t>(i)];
        r.writeCmd = kSrWrite[static_cast<std::size_t>(i)];
        r.svOffset = fam.svSr1 + static_cast<std::uint32_t>(i);
        r.mask = l->editMask;
        r.defaultValue = l->defaultValue;
        r.bitNames = l->names;
        r.writeTime = kSrTime;
        const int desc = fam.multiReg ? kRegSr1 + i : kRegSingle;
        SetSrBitNames(desc, l->names);
        RegDesc[static_cast<std::size_t>(desc)].EditMask = l->editMask;
        RegDesc[static_cast<std::size_t>(desc)].Default = l->defaultValue;
    }
    const bool hasSr2 = Var.sr[1].mask != 0;
    for (int i = 0; i < regs; ++i) {
        if (Var.sr[static_cast<std::size_t>(i)].mask == 0) continue;
        Var.aSr[static_cast<std::size_t>(i)] = static_cast<int>(names.size());
        names.push_back(i == 0 && !hasSr2 ? "Status Register" : fmt::sprintf("Status Register-%d", i + 1));
        Var.sr[static_cast<std::size_t>(i)].name = "";
    }
    Var.together = fam.multiReg && ((word >> 24) & 1) != 0;
    if (!fam.multiReg) {
        Var.firstNv = DevNameHas("GD25LB256E") ? 1 : 0;
        Var.aNv = static_cast<int>(names.size());
        for (int i = Var.firstNv; i < 8; ++i) names.push_back(fmt::sprintf("Nonvolatile Register-%d", i));
        Var.nvCount = 8 - Var.firstNv;
    }
    const int kind = static_cast<int>((word >> 12) & 0xF);
    if (kind != 0) {
        if (fam.multiReg && kind <= static_cast<int>(std::size(kSecKinds))) {
            const SecKind& k = kSecKinds[kind - 1];
            Var.sec = SecurityArea(std::span(k.addrs).first(static_cast<std::size_t>(k.count)), k.size);
        } else if (!fam.multiReg && kind == 1) {
            const std::array<std::uint32_t, 1> at{0};
            Var.sec = SecurityArea(at, kSec569Size);
        } else {
            DbgPrintf("%s Wrong setting", fam.multiReg ? fam.initName : "Init_SGD25Lx256EY2_569()");
        }
    }
    const std::uint32_t secSize = ExtraAreaSize(Var.sec);
    if (secSize != 0) {
        Var.aSec = static_cast<int>(names.size());
        names.push_back(fmt::sprintf("Security Register (Size:0x%X, 0x%X-0x%X)", secSize, CurDev.Size,
                                     CurDev.Size + secSize - 1));
    }
    SetFlashAreas(names);
}

int Prepare(int op) {
    const Family& fam = *Var.fam;
    FlashPort& port = Port();
    DbgPrintf("%s", fam.banner);
    if (fam.multiReg) {
        spi2.VlimitOffset = 0;
        spi2.VlimitPullUpDown = 1;
        spi2.QpiEnterCmd = 0x38;
        spi2.QpiExitCmd = 0xFF;
        Modes = DecodeModeByte(SubAlgo);
    } else {
        spi.DivClk = 0;
        spi.VlimitOffset = 0;
        spi.VlimitPullUpDown = 0;
        Modes = BusModes{};
        if (Var.qpi) Modes.read = Modes.write = SpiLines::Qpi;
    }
    port.SetTimes(Var.programTime, Var.eraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    ExtAddr.Forget();
    for (std::size_t i = 0; i < Var.sr.size(); ++i) {
        if (Var.sr[i].mask == 0) continue;
        const int v = ReadReg(port, Var.sr[i].readCmd);
        if (v < 0) return kFailure;
        Sr[i] = static_cast<std::uint8_t>(v);
        if (fam.multiReg)
            DbgPrintf("**SR%d:0x%02X", static_cast<int>(i) + 1, Sr[i]);
        else
            DbgPrintf("**SR:0x%02X", Sr[i]);
    }
    if (op == kSfProgram && (Sr[0] & Var.sr[0].mask) != 0) {
        LogPrintf(fam.multiReg ? "Device locked!(SR1:%02X)" : "Device locked!(SR:%02X)", Sr[0]);
        const std::array<std::uint8_t, 1> zero{0};
        const int r = WaitResult(WriteRegWait(port, kSrWrite[0], zero, kSrTime));
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

// --- Main array ---------------------------------------------------------------

ArrayModes ArrayOf() {
    ArrayModes m;
    m.read = Modes.read;
    m.write = Modes.write;
    m.readDivider = Modes.readDivider;
    m.writeDivider = Modes.writeDivider;
    // QPI of algorithm 569: 0x38 in, 0xFF out, 0x0B with one dummy byte.
    m.qpiEnter = 0x38;
    m.qpiExit = 0xFF;
    m.qpiRead = 0x0B;
    m.qpiRead4 = 0x0C;
    m.qpiDummy = 1;
    m.programTime = Var.programTime;
    return m;
}

int ReadFlash(int type) { return ReadArray(Port(), ArrayOf(), ExtAddr, type); }
int ProgramFlash(int) { return ProgramArray(Port(), ArrayOf(), ExtAddr); }
int EraseFlash(int) { return ChipErase(Port(), Var.eraseTime); }

// --- Register areas -------------------------------------------------------------

int CompareRegs(int type) {
    for (std::size_t i = 0; i < Var.sr.size(); ++i) {
        if (!Selected(Var.aSr[i])) continue;
        const int r = CmpFlashReg(Var.sr[i], Sr[i], type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int ProgramRegs(int) {
    FlashPort& port = Port();
    if (Var.together) {
        // One write of status registers 1 and 2, whichever of them is chosen.
        if (!Selected(Var.aSr[0]) && !Selected(Var.aSr[1])) return kSuccess;
        const std::array<std::uint8_t, 2> b{static_cast<std::uint8_t>(RegOption(Var.sr[0])),
                                            static_cast<std::uint8_t>(RegOption(Var.sr[1]))};
        return WaitResult(WriteRegWait(port, kSrWrite[0], b, kSrTime));
    }
    for (std::size_t i = 0; i < Var.sr.size(); ++i) {
        if (!Selected(Var.aSr[i])) continue;
        const int r = ProgramFlashReg(port, Var.sr[i]);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int Security(int op, int type) { return RunExtraArea(Port(), Var.sec, op, type, CurDev.Size); }

// The nonvolatile registers of algorithm 569 are offered but have no
// operation of their own: a selected one fails the operation rather than pass.
int NvRegisters(int) {
    for (int i = 0; i < Var.nvCount; ++i)
        if (Selected(Var.aNv + i)) {
            LogPrintf("Nonvolatile Register-%d: not handled", Var.firstNv + i);
            return kFailure;
        }
    return kSuccess;
}
std::uint16_t NvAreas() {
    std::uint16_t m = 0;
    for (int i = 0; i < Var.nvCount; ++i) m |= AreaBit(Var.aNv + i);
    return m;
}

std::uint16_t SrAreas() { return Bit(Var.aSr[0]) | Bit(Var.aSr[1]) | Bit(Var.aSr[2]); }

int Run(int op, const std::vector<AreaStep>& steps, int type) {
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

int ReadIdOf(const Family& fam) {
    SetUpVariant(fam);
    return RunIdentify(Port(), Prepare, kSfRead, [] { return ReadJedecIds(Port()); });
}

int ReadOf(const Family& fam, int type) {
    SetUpVariant(fam);
    const std::vector<AreaStep> steps{
        {kAreaFlash, ReadFlash},
        {SrAreas(), CompareRegs},
        {NvAreas(), NvRegisters},
        {Bit(Var.aSec), [](int t) { return Security(kSfRead, t); }},
    };
    return Run(kSfRead, steps, type);
}

int ProgramOf(const Family& fam) {
    SetUpVariant(fam);
    const std::vector<AreaStep> steps{
        {kAreaFlash, ProgramFlash},
        {Bit(Var.aSec), [](int) { return Security(kSfProgram, 0); }},
        {SrAreas(), ProgramRegs},
        {NvAreas(), NvRegisters},
    };
    return Run(kSfProgram, steps, 0);
}

int EraseOf(const Family& fam) {
    SetUpVariant(fam);
    const std::vector<AreaStep> steps{
        {kAreaFlash, EraseFlash},
        {Bit(Var.aSec), [](int) { return Security(kSfErase, 0); }},
    };
    // A locked part is unlocked by the program set-up first.
    return Run(kSfProgram, steps, 0);
}

void InitOf(const Family& fam, int action) {
    SetUpVariant(fam);
    const SvField<std::uint16_t> mask{fam.svMask};
    if (!fam.multiReg)
        for (std::size_t i = 0; i < kNvDefaults569.size(); ++i)
            SvRecord.bytes[kSvNvShown569 + i] = kNvDefaults569[i];
    switch (action) {
        case 1:
            PrcStr.Mask = kAreaFlash;
            mask.Set(kAreaFlash);
            for (const FlashReg& r : Var.sr)
                if (r.mask != 0) SetRegDefault(r);
            if (!fam.multiReg)
                for (std::size_t i = 0; i < kNvDefaults569.size(); ++i)
                    SvRecord.bytes[kSvNvRegs569 + i] = kNvDefaults569[i];
            break;
        default:
            KeepAreaMask(action, mask);
            break;
    }
}

AlgoRecord RecordOf(const Family& fam) {
    return FamilyRecord(fam, FamilyOps<Family>{ReadIdOf, ReadOf, ProgramOf, EraseOf});
}

}  // namespace

void UseGd25Port(FlashPort* port) { TestPort = port; }

void RegDevSGD25xx(cSelDevSetup& setup) {
    for (const Gd25Dev& d : kDevices) {
        SpiRow row;
        row.Mfg = kMfgGigaDevice;
        row.Name = d.name;
        row.AlgoWord = static_cast<std::uint32_t>(kAlgoGd25) | static_cast<std::uint32_t>(d.mode) << 16;
        row.Size = d.size;
        row.PageMfgId = 256 | static_cast<std::uint32_t>(kJedecGigaDevice) << 16;
        row.DevIdVcc = d.devId | static_cast<std::uint32_t>(d.vcc) << 16;
        row.Tpwp = d.tpwp;
        row.FuseRowLen = d.eraseA;
        row.UesAddr = d.layout;
        row.Note = d.confirmed ? "" : "unconfirmed";
        row.Variants = d.size >= 16 * M ? kVariants16 : kVariants8;
        row.BusEngine = d.mode != 0x22 ? 1 : 0;
        setup.AddSpi(row);
    }
}

void RegDevSGD25Lx256E(cSelDevSetup&) {}
void Init_SGD25xxY2_568(int action) { InitOf(k568, action); }
void Init_SGD25Lx256EY2_569(int action) { InitOf(k569, action); }
AlgoRecord Gd25Record(int algo) { return RecordOf(algo == kAlgoGd25L256 ? k569 : k568); }

}  // namespace fennick
