#include "algo/serial/w25q.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "algo/serial/flash_common.h"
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
#include "engine/bus/spi2.h"
#include "engine/op_state.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

constexpr std::uint8_t kMfgWinbond = 62;
constexpr std::uint16_t kJedecWinbond = 0xEF;
constexpr std::uint32_t kPage = 256;
constexpr std::uint16_t kAdapterLowVolt = 535;

// Mode bytes (SubAlgo): read and write line modes and clock dividers.
constexpr std::uint8_t kModeSingle = 0x22;
constexpr std::uint8_t kModeDual = 0x24;
constexpr std::uint8_t kModeQuad = 0x88;

// Commands of the family beyond the 25-series set.
constexpr std::uint8_t kSpiReadSr2 = 0x35;
constexpr std::uint8_t kSpiReadSr3 = 0x15;
constexpr std::uint8_t kSpiWriteSr3 = 0x11;
constexpr std::uint8_t kSpiWriteSr2 = 0x31;
constexpr std::uint8_t kSpiVolatileSrEnable = 0x50;
constexpr std::uint8_t kSpiSecRead = 0x48;
constexpr std::uint8_t kSpiSecProgram = 0x42;
constexpr std::uint8_t kSpiSecErase = 0x44;
constexpr std::uint8_t kQuadEnable = 0x02;
constexpr std::uint8_t kSpiQpiEnter = 0x38;
constexpr std::uint8_t kSpiQpiExit = 0xFF;

constexpr std::uint32_t kSecRegSize = 256;
constexpr std::uint32_t kSecEraseTime = 1000;
constexpr std::uint32_t kSrWriteTime = 300000;  // 300 ms of polling
constexpr std::uint32_t kEraseUnit = 5000;      // family field A: chip erase in 5 s units

// --- Device table -------------------------------------------------------------

// Bus modes a row is listed in: the plain name (single), " (Dual)", " (Quad)".
constexpr std::uint8_t kS = 1, kD = 2, kQ = 4;

struct W25QDev {
    const char* name;
    std::uint32_t size;
    std::uint16_t devId;   // 0x9F device id, or the 0x90 id when the high byte is 0
    std::uint16_t vcc;     // 10 mV
    std::uint16_t tpwp;    // page-program polling limit
    std::uint16_t eraseA;  // chip erase in 5 s units
    std::uint32_t layout;
    std::uint8_t buses;
    bool confirmed;  // every value from the part's data sheet
};

constexpr std::uint32_t K = 1024, M = 1024 * 1024;

// Sizes and identifiers are the data sheets'; the write and erase limits and
// the register layouts of the rows marked unconfirmed follow the nearest
// confirmed part of the same generation.
// clang-format off
constexpr W25QDev kDevices[] = {
    {"W25D10V", 128 * K, 0x10, 300, 1500, 3, 0x02, kS, false},
    {"W25D20V", 256 * K, 0x11, 300, 1500, 3, 0x02, kS, false},
    {"W25D40V", 512 * K, 0x12, 300, 1500, 4, 0x02, kS, false},
    {"W25D80V", 1 * M, 0x13, 300, 1500, 6, 0x02, kS, false},
    {"W25P10V", 128 * K, 0x10, 300, 1500, 3, 0x01, kS, false},
    {"W25P20V", 256 * K, 0x11, 300, 1500, 3, 0x01, kS, false},
    {"W25P40V", 512 * K, 0x12, 300, 1500, 4, 0x02, kS, false},
    {"W25P80V", 1 * M, 0x13, 300, 1500, 6, 0x02, kS, false},
    {"W25P16V", 2 * M, 0x14, 300, 1500, 8, 0x02, kS, false},
    {"W25P32V", 4 * M, 0x15, 300, 1500, 16, 0x02, kS, false},
    {"W25X05CL", 64 * K, 0x05, 300, 1500, 3, 0x0B, kS, false},
    {"W25X10V", 128 * K, 0x10, 300, 1500, 3, 0x0B, kS, true},
    {"W25X10AV", 128 * K, 0x10, 300, 1500, 3, 0x0B, kS, false},
    {"W25X10BV", 128 * K, 0x10, 300, 1500, 3, 0x0B, kS, false},
    {"W25X10CL", 128 * K, 0x10, 300, 1500, 3, 0x0B, kS, false},
    {"W25X20V", 256 * K, 0x11, 300, 1500, 3, 0x0B, kS, false},
    {"W25X20AV", 256 * K, 0x11, 300, 1500, 3, 0x0B, kS, false},
    {"W25X20BV", 256 * K, 0x11, 300, 1500, 3, 0x0B, kS, false},
    {"W25X20CL", 256 * K, 0x11, 300, 1500, 3, 0x0B, kS, false},
    {"W25X40V", 512 * K, 0x12, 300, 1500, 4, 0x0B, kS, false},
    {"W25X40AV", 512 * K, 0x12, 300, 1500, 4, 0x0B, kS, false},
    {"W25X40BV", 512 * K, 0x12, 300, 1500, 4, 0x0B, kS, false},
    {"W25X40CL", 512 * K, 0x12, 300, 1500, 4, 0x0B, kS, false},
    {"W25X80V", 1 * M, 0x13, 300, 1500, 6, 0x0B, kS, false},
    {"W25X80AV", 1 * M, 0x13, 300, 1500, 6, 0x0B, kS, false},
    {"W25X80BV", 1 * M, 0x13, 300, 1500, 6, 0x0B, kS, false},
    {"W25X16V", 2 * M, 0x14, 300, 1500, 8, 0x0B, kS, false},
    {"W25X16AV", 2 * M, 0x14, 300, 1500, 8, 0x0B, kS, false},
    {"W25X16BV", 2 * M, 0x14, 300, 1500, 8, 0x0B, kS, false},
    {"W25X32V", 4 * M, 0x15, 300, 1500, 16, 0x0B, kS, false},
    {"W25X32AV", 4 * M, 0x15, 300, 1500, 16, 0x0B, kS, false},
    {"W25X32BV", 4 * M, 0x15, 300, 1500, 16, 0x0B, kS, false},
    {"W25X64V", 8 * M, 0x16, 300, 1500, 20, 0x0B, kS, false},
    {"W25X64BV", 8 * M, 0x16, 300, 1500, 20, 0x0B, kS, false},
    {"W25Q40BV", 512 * K, 0x4013, 300, 450, 2, 0x1057, kS, false},
    {"W25Q80BV", 1 * M, 0x4014, 300, 450, 2, 0x1057, kS, false},
    {"W25Q16BV", 2 * M, 0x4015, 300, 450, 5, 0x1057, kS, false},
    {"W25Q32BV", 4 * M, 0x4016, 300, 450, 10, 0x1057, kS, false},
    {"W25Q64BV", 8 * M, 0x4017, 300, 450, 20, 0x1057, kS, false},
    {"W25Q128BV", 16 * M, 0x4018, 300, 450, 40, 0x1057, kS, false},
    {"W25Q40CL", 512 * K, 0x4013, 300, 450, 2, 0x1057, kS, false},
    {"W25Q40BW", 512 * K, 0x5013, 190, 700, 2, 0x1057, kS, false},
    {"W25Q40EW", 512 * K, 0x6013, 190, 700, 2, 0x1047, kS, false},
    {"W25Q80DV", 1 * M, 0x4014, 300, 450, 2, 0x1047, kS, false},
    {"W25Q80EW", 1 * M, 0x6014, 190, 700, 2, 0x1047, kS, false},
    {"W25Q16DV", 2 * M, 0x4015, 300, 450, 5, 0x1047, kS, false},
    {"W25Q64CV", 8 * M, 0x4017, 300, 450, 20, 0x1047, kS, false},
    {"W25Q16DW", 2 * M, 0x6015, 190, 700, 5, 0x1047, kS, false},
    {"W25Q64DW", 8 * M, 0x6017, 190, 700, 20, 0x1047, kS, false},
    {"W25Q32FV", 4 * M, 0x4016, 300, 450, 10, 0x1047, kS, false},
    {"W25Q64FV", 8 * M, 0x4017, 300, 450, 20, 0x1047, kS, true},
    {"W25Q64FV-IQ", 8 * M, 0x4017, 300, 450, 20, 0x1047, kS | kD | kQ, false},
    {"W25Q128FV", 16 * M, 0x4018, 300, 450, 40, 0x1047, kS, false},
    {"W25Q256FV", 32 * M, 0x4019, 300, 450, 80, 0x1445, kS, false},
    {"W25Q32FW", 4 * M, 0x6016, 190, 700, 10, 0x1237, kS, false},
    {"W25Q64FW", 8 * M, 0x6017, 190, 700, 20, 0x1237, kS, false},
    {"W25Q128FW-IG", 16 * M, 0x6018, 190, 700, 40, 0x1237, kS, false},
    {"W25Q128FW-IQ", 16 * M, 0x6018, 190, 700, 40, 0x1237, kS | kD | kQ, true},
    {"W25Q16JV-IQ/JQ", 2 * M, 0x4015, 300, 400, 5, 0x1138, kS | kD | kQ, false},
    {"W25Q16JV-IM/JM", 2 * M, 0x7015, 300, 400, 5, 0x1138, kS | kD | kQ, false},
    {"W25Q32JV-IQ/JQ", 4 * M, 0x4016, 300, 400, 10, 0x1138, kS | kD | kQ, false},
    {"W25Q32JV-IM/JM", 4 * M, 0x7016, 300, 400, 10, 0x1138, kS | kD | kQ, false},
    {"W25Q64JV-IQ/JQ", 8 * M, 0x4017, 300, 400, 20, 0x1138, kS | kD | kQ, false},
    {"W25Q64JV-IM/JM", 8 * M, 0x7017, 300, 400, 20, 0x1138, kS | kD | kQ, false},
    {"W25Q128JV-IQ/JQ", 16 * M, 0x4018, 300, 400, 40, 0x1138, kS | kD | kQ, false},
    {"W25Q128JV-IM/JM", 16 * M, 0x7018, 300, 400, 40, 0x1138, kS | kD | kQ, false},
    {"W25Q256JV-IQ/JQ", 32 * M, 0x4019, 300, 400, 80, 0x1339, kS | kD | kQ, true},
    {"W25Q256JV-IM/JM", 32 * M, 0x7019, 300, 400, 80, 0x1339, kS | kD | kQ, false},
    {"W25Q512JV-IQ", 64 * M, 0x4020, 300, 400, 160, 0x1339, kS | kD | kQ, false},
    {"W25Q512JV-IM", 64 * M, 0x7020, 300, 400, 160, 0x1339, kS | kD | kQ, false},
    {"W25Q01JV-IQ", 128 * M, 0x4021, 300, 400, 320, 0x1339, kS | kD | kQ, false},
    {"W25Q01JV-IM", 128 * M, 0x7021, 300, 400, 320, 0x1339, kS | kD | kQ, false},
    {"W25Q64JW-IQ/JQ", 8 * M, 0x6017, 190, 400, 20, 0x1138, kS | kD | kQ, false},
    {"W25Q64JW-IM/JM", 8 * M, 0x8017, 190, 400, 20, 0x1138, kS | kD | kQ, false},
    {"W25Q256JW", 32 * M, 0x6019, 190, 400, 80, 0x1339, kS, false},
    {"W25Q512NW-IQ", 64 * M, 0x6020, 190, 250, 100, 0x10001335, kS | kQ, false},
    {"W25Q512NW-IM", 64 * M, 0x8020, 190, 250, 100, 0x10001335, kS | kQ, false},
    {"W25Q01NW-IQ", 128 * M, 0x6021, 190, 250, 100, 0x10001335, kS | kQ, false},
    {"W25Q01NW-IM", 128 * M, 0x8021, 190, 250, 100, 0x10001335, kS | kQ, true},
};
// clang-format on

// Package variants: DIP8, SOIC8 and WSON8; the parts of 16 MB and more also
// in SOIC16.
constexpr std::uint64_t kVariants8 = 0x103;
constexpr std::uint64_t kVariants16 = 0x503;

// Sixteen status-register layouts; the first bits of the edit mask are the
// lock bits of register 1.
struct SrLayout {
    int reg;
    int code;
    std::array<const char*, 8> names;
    std::uint8_t editMask;
};
// clang-format off
constexpr SrLayout kSrLayouts[] = {
    {1, 1, {"SRP", "-R-", "-R-", "-R-", "BP1", "BP0", "WEL", "BUSY"}, 0x8C},
    {1, 2, {"SRP", "-R-", "-R-", "BP2", "BP1", "BP0", "WEL", "BUSY"}, 0x9C},
    {1, 6, {"SRP", "-R-", "-R-", "BP2", "BP1", "BP0", "WEL", "BUSY"}, 0x9C},
    {1, 3, {"SRP", "-R-", "TB", "BP2", "BP1", "BP0", "WEL", "BUSY"}, 0xBC},
    {1, 11, {"SRP", "-R-", "TB", "BP2", "BP1", "BP0", "WEL", "BUSY"}, 0xBC},
    {1, 4, {"SRP", "-R-", "-R-", "-R-", "-R-", "BP0", "WEL", "BUSY"}, 0x84},
    {1, 5, {"SRP", "TB", "BP3", "BP2", "BP1", "BP0", "WEL", "BUSY"}, 0xFC},
    {1, 7, {"SRP0", "SEC", "TB", "BP2", "BP1", "BP0", "WEL", "BUSY"}, 0xFC},
    {1, 8, {"SRP", "SEC", "TB", "BP2", "BP1", "BP0", "WEL", "BUSY"}, 0xFC},
    {1, 9, {"-R-", "TB", "BP3", "BP2", "BP1", "BP0", "WEL", "BUSY"}, 0x7C},
    {1, 10, {"SRP", "-R-", "TB", "-R-", "BP1", "BP0", "WEL", "BUSY"}, 0xAC},
    {2, 1, {"SUB", "CMP", "LB3", "LB2", "LB1", "LB0", "QE", "SRP1"}, 0x7F},
    {2, 2, {"SUB", "CMP", "LB3", "LB2", "LB1", "LB0", "QE", "SRL"}, 0x7F},
    {2, 3, {"SUB", "CMP", "LB3", "LB2", "LB1", "-R-", "QE", "SRL"}, 0x7B},
    {2, 4, {"SUB", "CMP", "LB3", "LB2", "LB1", "-R-", "QE", "SRP1"}, 0x7B},
    {2, 5, {"SUB", "-R-", "-R-", "-R-", "-R-", "-R-", "QE", "SRP1"}, 0x03},
    {2, 6, {"-R-", "-R-", "-R-", "-R-", "-R-", "-R-", "QE", "SRP1"}, 0x03},
    {3, 1, {"-R-", "DRV1", "DRV0", "-R-", "-R-", "WPS", "-R-", "-R-"}, 0x64},
    {3, 2, {"HOLD/RST", "DRV1", "DRV0", "-R-", "-R-", "WPS", "-R-", "-R-"}, 0xE4},
    {3, 3, {"-R-", "DRV1", "DRV0", "-R-", "-R-", "WPS", "ADP", "ADS"}, 0x66},
    {3, 4, {"HOLD/RST", "DRV1", "DRV0", "-R-", "-R-", "WPS", "ADP", "ADS"}, 0xE6},
};
// clang-format on

const SrLayout* FindLayout(int reg, int code) {
    for (const auto& l : kSrLayouts)
        if (l.reg == reg && l.code == code) return &l;
    return nullptr;
}

// Names whose " (Dual)" or " (Quad)" entry needs the volatile quad enable:
// the -IM parts leave the factory with QE clear.
constexpr const char* kVolatileQeParts[] = {
    "W25Q16JV-IM",  "W25Q32JV-IM", "W25Q64JV-IM", "W25Q128JV-IM", "W25Q256JV-IM",
    "W25Q512JV-IM", "W25Q01JV-IM", "W25Q64JW-IM", "W25Q512NW-IM", "W25Q01NW-IM",
};
// Parts that take 4-byte address commands (above 32 MB).
constexpr const char* k4BParts[] = {"W25Q512JV", "W25Q01JV", "W25Q512NW", "W25Q01NW"};

bool NameHasAny(std::span<const char* const> parts) {
    return std::any_of(parts.begin(), parts.end(), [](const char* p) { return DevNameHas(p); });
}

// --- Per-device state (one operation, or one option set-up) -------------------

struct Variant {
    W25QLayout layout{};
    std::uint32_t secSize = 0;
    std::vector<std::uint32_t> secAddrs;
    // Area index of each area, -1 when absent.
    int areaSr1 = -1, areaSr2 = -1, areaSr3 = -1, areaSec = -1;
    std::uint32_t programTime = 0;
    std::uint32_t eraseTime = 0;
};

Variant Var;
FlashPort* TestPort = nullptr;

// Working copies read by the set-up.
std::uint8_t Sr1 = 0, Sr2 = 0, Sr3 = 0;
int AddrBytes = 3;
bool UseExtAddr = false;
ExtAddrReg ExtAddr;
SpiLines ReadLines = SpiLines::Single;
SpiLines WriteLines = SpiLines::Single;
int ReadDivider = 0, WriteDivider = 0;

FlashPort& Port() { return TestPort ? *TestPort : Spi2Port(); }

std::uint8_t Sr3Default() { return DevNameHas("W25Q01JV") || DevNameHas("W25Q01NW") ? 0x40 : 0x60; }
std::uint8_t Sr2Default() { return DevNameHas("-IQ") ? 0x02 : 0x00; }

// Register descriptions, area names and time limits of the current device.
void SetUpVariant() {
    Var = Variant{};
    Var.layout = DecodeW25QLayout(CurDev.UesAddr);
    Var.programTime = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 10;
    Var.eraseTime = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * kEraseUnit;
    ClearRegDesc();

    std::vector<std::string> names{"Flash"};
    auto addReg = [&](int reg, int code, int descIndex, std::uint8_t def, const char* wrong) -> bool {
        if (code == 0) return false;
        const SrLayout* l = FindLayout(reg, code);
        if (!l) {
            DbgPrintf("%s", wrong);
            return false;
        }
        SetSrBitNames(descIndex, l->names);
        RegDesc[static_cast<std::size_t>(descIndex)].EditMask = l->editMask;
        RegDesc[static_cast<std::size_t>(descIndex)].Default = def;
        return true;
    };
    const bool has1 = addReg(1, Var.layout.sr1, kRegSr1, 0, "Init_SW25QxxxY2_530() Wrong SR1 setting");
    const bool has2 = addReg(2, Var.layout.sr2, kRegSr2, Sr2Default(), "Init_SW25QxxxY2_530() Wrong SR2 setting");
    const bool has3 = addReg(3, Var.layout.sr3, kRegSr3, Sr3Default(), "Init_SW25QxxxY2_530() Wrong SR3 setting");
    if (has1) {
        Var.areaSr1 = static_cast<int>(names.size());
        names.emplace_back(has2 || has3 ? "Status Register-1" : "Status Register");
    }
    if (has2) {
        Var.areaSr2 = static_cast<int>(names.size());
        names.emplace_back("Status Register-2");
    }
    if (has3) {
        Var.areaSr3 = static_cast<int>(names.size());
        names.emplace_back("Status Register-3");
    }
    switch (Var.layout.sec) {
        case 0:
            break;
        case 1:
            Var.secAddrs = {0x1000, 0x2000, 0x3000};
            break;
        case 2:
            Var.secAddrs = {0x0000, 0x1000, 0x2000, 0x3000};
            break;
        default:
            DbgPrintf("Init_SW25QxxxY2_530() Wrong setting");
            break;
    }
    Var.secSize = static_cast<std::uint32_t>(Var.secAddrs.size()) * kSecRegSize;
    if (Var.secSize != 0) {
        Var.areaSec = static_cast<int>(names.size());
        names.push_back(fmt::sprintf("Security Register (Size:0x%X, 0x%X-0x%X)", Var.secSize, CurDev.Size,
                                     CurDev.Size + Var.secSize - 1));
    }
    SetFlashAreas(names);
}

std::uint16_t Bit(int area) { return area < 0 ? 0 : AreaBit(area); }

// Read and write modes from the mode byte (bits 1-3 read, bits 5-7 write).
void SetModeRdWr(std::uint8_t mode) {
    const int rd = (mode >> 1) & 7, wr = (mode >> 5) & 7;
    ReadLines = LinesOfModeCode(rd, ReadLines);
    WriteLines = LinesOfModeCode(wr, WriteLines);
    ReadDivider = mode & 1;
    WriteDivider = (mode >> 4) & 1;
    DbgPrintf("*iModeRd:0x%x, iModeWr:0x%x, iDivClkRd:%d, iDivClkWr:%d", static_cast<int>(ReadLines),
              static_cast<int>(WriteLines), mode & 1, (mode >> 4) & 1);
}

int Prepare(int op) {
    FlashPort& port = Port();
    DbgPrintf("__SW25QxxxY2");
    SetUpVariant();
    if (SubAlgo == 1) SubAlgo = kModeSingle;
    ReadLines = WriteLines = SpiLines::Single;
    spi2.VlimitOffset = 0;
    spi2.VlimitPullUpDown = 1;
    spi2.QpiEnterCmd = kSpiQpiEnter;
    spi2.QpiExitCmd = kSpiQpiExit;
    SetModeRdWr(SubAlgo);
    if (Var.layout.lowVoltRead && CurDev.AdtNo == kAdapterLowVolt && op != kSfProgram && op != kSfErase)
        OpState.VCCV = 17;
    port.SetTimes(Var.programTime, Var.eraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    AddrBytes = 3;
    UseExtAddr = CurDev.Size > 0x1000000;
    ExtAddr.Forget();
    if (op != kSfErase && NameHasAny(k4BParts)) {
        AddrBytes = 4;
        UseExtAddr = false;
    }
    if ((DevNameHas("Dual") || DevNameHas("Quad")) && NameHasAny(kVolatileQeParts)) {
        const std::array<std::uint8_t, 1> qe{kQuadEnable};
        if (SendCmd(port, kSpiVolatileSrEnable) != kSuccess) return kFailure;
        SpiFrame f;
        f.cmd = kSpiWriteSr2;
        f.out = qe;
        if (port.Transfer(f) != kSuccess) return kFailure;
    }
    int v = ReadReg(port, kSpiReadStatus);
    if (v < 0) return kFailure;
    Sr1 = static_cast<std::uint8_t>(v);
    DbgPrintf("**SR1:0x%02X", Sr1);
    if (Var.areaSr2 >= 0) {
        if ((v = ReadReg(port, kSpiReadSr2)) < 0) return kFailure;
        Sr2 = static_cast<std::uint8_t>(v);
        DbgPrintf("**SR2:0x%02X", Sr2);
    }
    if (Var.areaSr3 >= 0) {
        if ((v = ReadReg(port, kSpiReadSr3)) < 0) return kFailure;
        Sr3 = static_cast<std::uint8_t>(v);
        DbgPrintf("**SR3:0x%02X", Sr3);
    }
    const std::uint8_t lock = RegDesc[kRegSr1].EditMask;
    if ((op == kSfProgram || op == kSfErase) && (Sr1 & lock) != 0) {
        LogPrintf("Device locked!(SR1:%02X)", Sr1);
        const std::array<std::uint8_t, 1> zero{0};
        if (WriteRegWait(port, kSpiWriteStatus, zero, kSrWriteTime) != kSuccess) return kFailure;
    }
    return kSuccess;
}

int SelectBank(std::uint32_t address) { return UseExtAddr ? ExtAddr.Select(Port(), address) : kSuccess; }

// --- Areas ----------------------------------------------------------------------

int ReadFlash(int type) {
    MainRead how;
    how.lines = ReadLines;
    how.addrBytes = AddrBytes;
    how.cmd = ReadCmdOf(ReadLines, AddrBytes == 4);
    how.dummyBytes = ReadDummyOf(ReadLines);
    how.beforeBlock = SelectBank;
    how.shape = [](SpiFrame& f) { f.divider = ReadDivider; };
    return ReadMainArray(Port(), how, type, std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0));
}

int ProgramFlash(int) {
    MainProgram how;
    how.lines = WriteLines;
    how.addrBytes = AddrBytes;
    how.cmd = ProgramCmdOf(WriteLines, AddrBytes == 4);
    how.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : kPage;
    how.waitTime = Var.programTime;
    how.beforePage = SelectBank;
    how.shape = [](SpiFrame& f) { f.divider = WriteDivider; };
    return ProgramMainArray(Port(), how, std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0));
}

int EraseFlash(int) {
    FlashPort& port = Port();
    if (SendCmd(port, kSpiWriteEnable) != kSuccess || SendCmd(port, kSpiChipErase) != kSuccess) return kFailure;
    const int r = port.WaitReady(Var.eraseTime, true);
    if (r == kWaitBreak) return kUserBreak;
    return r == kWaitReady ? kSuccess : kFailure;
}

int CompareRegs(int type) {
    std::uint8_t v1 = svW25QStatus1.Get(), v2 = svW25QStatus2.Get(), v3 = svW25QStatus3.Get();
    auto one = [type](int area, std::uint8_t chip, std::uint8_t& option, int desc) {
        if (area < 0 || (PrcStr.Mask & AreaBit(area)) == 0) return kSuccess;
        return CmpRegByte(chip, option, RegDesc[static_cast<std::size_t>(desc)].EditMask, type);
    };
    int r = one(Var.areaSr1, Sr1, v1, kRegSr1);
    if (r == kSuccess) r = one(Var.areaSr2, Sr2, v2, kRegSr2);
    if (r == kSuccess) r = one(Var.areaSr3, Sr3, v3, kRegSr3);
    svW25QStatus1.Set(v1);
    svW25QStatus2.Set(v2);
    svW25QStatus3.Set(v3);
    return r;
}

int SecRegs(int op, int type) {
    FlashPort& port = Port();
    std::uint32_t bufAddr = CurDev.Size;
    for (std::uint32_t addr : Var.secAddrs) {
        int r = kSuccess;
        if (op == kSfProgram) {
            const auto bytes = ExtraBytes(bufAddr, kSecRegSize);
            if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
            SpiFrame f;
            f.cmd = kSpiSecProgram;
            f.addrBytes = 3;
            f.addr = addr;
            f.out = bytes;
            if (port.Transfer(f) != kSuccess) return kFailure;
            r = port.WaitReady(Var.programTime, false);
        } else if (op == kSfErase) {
            if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
            SpiFrame f;
            f.cmd = kSpiSecErase;
            f.addrBytes = 3;
            f.addr = addr;
            if (port.Transfer(f) != kSuccess) return kFailure;
            r = port.WaitReady(kSecEraseTime, false);
        } else {
            std::vector<std::uint8_t> data(kSecRegSize);
            SpiFrame f;
            f.cmd = kSpiSecRead;
            f.addrBytes = 3;
            f.addr = addr;
            f.dummyBytes = 1;
            f.in = data;
            if (port.Transfer(f) != kSuccess) return kFailure;
            r = CheckExtraBytes(bufAddr, data, type);
        }
        if (r != kSuccess) {
            DbgPrintf("ExtMemory Addr:%X failed", addr);
            return r == kWaitBreak ? kUserBreak : kFailure;
        }
        bufAddr += kSecRegSize;
    }
    return kSuccess;
}

int ProgramStatusRegs(int) {
    FlashPort& port = Port();
    const auto selected = [](int area) { return area >= 0 && (PrcStr.Mask & AreaBit(area)) != 0; };
    int r = kSuccess;
    if (selected(Var.areaSr2)) {
        const std::array<std::uint8_t, 2> b{svW25QStatus1.Get(), svW25QStatus2.Get()};
        r = WriteRegWait(port, kSpiWriteStatus, b, kSrWriteTime);
    } else if (selected(Var.areaSr1)) {
        const std::array<std::uint8_t, 1> b{svW25QStatus1.Get()};
        r = WriteRegWait(port, kSpiWriteStatus, b, kSrWriteTime);
    }
    if (r == kSuccess && selected(Var.areaSr3)) {
        const std::array<std::uint8_t, 1> b{svW25QStatus3.Get()};
        r = WriteRegWait(port, kSpiWriteSr3, b, kSrWriteTime);
    }
    return r == kWaitBreak ? kUserBreak : (r == kSuccess ? kSuccess : kFailure);
}

std::uint16_t RegAreas() { return Bit(Var.areaSr1) | Bit(Var.areaSr2) | Bit(Var.areaSr3); }

int Run(int op, const std::vector<AreaStep>& steps, int type) {
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

}  // namespace

W25QLayout DecodeW25QLayout(std::uint32_t word) {
    return {static_cast<int>(word & 0xF), static_cast<int>((word >> 4) & 0xF), static_cast<int>((word >> 8) & 0xF),
            static_cast<int>((word >> 12) & 0xF), ((word >> 28) & 1) != 0};
}

void UseW25QPort(FlashPort* port) { TestPort = port; }

void RegDevSW25Qxxx(cSelDevSetup& setup) {
    for (const W25QDev& d : kDevices) {
        SpiRow row;
        row.Mfg = kMfgWinbond;
        row.Name = d.name;
        row.Size = d.size;
        row.PageMfgId = kPage | static_cast<std::uint32_t>(kJedecWinbond) << 16;
        row.DevIdVcc = d.devId | static_cast<std::uint32_t>(d.vcc) << 16;
        row.Tpwp = d.tpwp;
        row.FuseRowLen = d.eraseA;
        row.UesAddr = d.layout;
        row.Note = d.confirmed ? "" : "unconfirmed";
        row.Variants = d.size >= 16 * M ? kVariants16 : kVariants8;
        const bool largest = d.size >= 64 * M;
        auto word = [](std::uint8_t mode) { return kAlgoW25Q | static_cast<std::uint32_t>(mode) << 16; };
        if (d.buses & kS) {
            row.AlgoWord = word(kModeSingle);
            row.BusEngine = largest ? 1 : 0;
            setup.AddSpi(row);
        }
        row.BusEngine = 1;
        if (d.buses & kD) {
            row.AlgoWord = word(kModeDual);
            setup.AddSpiNamed(row, " (Dual)");
        }
        if (d.buses & kQ) {
            row.AlgoWord = word(kModeQuad);
            setup.AddSpiNamed(row, " (Quad)");
        }
    }
}

void Init_SW25QxxxY2_530(int action) {
    SetUpVariant();
    KeepAreaMask(action, svAreaMask530, [] {
        svW25QStatus1.Set(0);
        svW25QStatus2.Set(Sr2Default());
        svW25QStatus3.Set(Sr3Default());
    });
}

int ReadId_SW25QxxxY2_530() {
    FlashPort& port = Port();
    auto id = [&port] {
        if ((pg.DevId & 0xFF00) != 0) return ReadJedecIds(port);
        std::array<std::uint8_t, 2> b{};
        SpiFrame f;
        f.cmd = kSpiMfgDevId;
        f.addrBytes = 3;
        f.in = b;
        if (port.Transfer(f) != kSuccess) return kFailure;
        IdRd = b[0];
        IdRd2 = b[1];
        DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
        return kSuccess;
    };
    return RunIdentify(port, Prepare, kSfRead, id);
}

int Read_SW25QxxxY2_530(int type) {
    SetUpVariant();
    const std::vector<AreaStep> steps{
        {kAreaFlash, ReadFlash},
        {RegAreas(), CompareRegs},
        {Bit(Var.areaSec), [](int t) { return SecRegs(kSfRead, t); }},
    };
    return Run(kSfRead, steps, type);
}

int Program_SW25QxxxY2_530() {
    SetUpVariant();
    const std::vector<AreaStep> steps{
        {kAreaFlash, ProgramFlash},
        {Bit(Var.areaSec), [](int) { return SecRegs(kSfProgram, 0); }},
        {RegAreas(), ProgramStatusRegs},
    };
    return Run(kSfProgram, steps, 0);
}

int Erase_SW25QxxxY2_530() {
    SetUpVariant();
    const std::vector<AreaStep> steps{
        {kAreaFlash, EraseFlash},
        {Bit(Var.areaSec), [](int) { return SecRegs(kSfErase, 0); }},
    };
    return Run(kSfErase, steps, 0);
}

AlgoRecord W25QRecord() {
    AlgoRecord r;
    r.ReadId = ReadId_SW25QxxxY2_530;
    r.Read = Read_SW25QxxxY2_530;
    r.Program = Program_SW25QxxxY2_530;
    r.Erase = Erase_SW25QxxxY2_530;
    r.Option = DevOptionRoutine(kAlgoW25Q);
    return r;
}

}  // namespace fennick
