// RAM pattern test. SubAlgo picks the memory type, SubAlgo1 its size (the
// address lines and the cells tested a block). A block's writes and reads are
// queued, run, and the values read checked cell by cell.
#include "algo/mcu/ram_test.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "catalogue/current_device.h"
#include "core/log.h"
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

constexpr int kAddrGroup = 0, kDataGroup = 1, kDoutGroup = 2;
enum class RamKind { DramX1, DramX4, SramX8 };

// Socket pins of a DRAM package: address group entries from 0, data in and
// out (x1) or the four data lines (x4), and the strobes.
struct DramPins {
    int pinCount;
    std::array<std::uint8_t, 11> addr;
    std::array<std::uint8_t, 4> data;  // x4: group 1; x1: DIN, DOUT
    int ras, cas, we, oe;
};
constexpr std::array<DramPins, 3> kDramX1Pins = {{
    {16, {21, 23, 22, 28, 27, 26, 29, 25, 17}, {18, 30}, 20, 31, 19, 0},
    {18, {20, 21, 22, 23, 25, 26, 27, 28, 29, 30}, {16, 32}, 18, 31, 17, 0},
    {20, {20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 19}, {15, 33}, 17, 32, 16, 0},
}};
constexpr std::array<DramPins, 2> kDramX4Pins = {{
    {18, {29, 28, 27, 26, 23, 22, 21, 25}, {17, 18, 30, 32}, 20, 31, 19, 16},
    {20, {20, 21, 22, 23, 25, 26, 27, 28, 29}, {15, 16, 32, 33}, 18, 31, 17, 30},
}};

// The static RAMs sit at the top of the socket whatever their package.
// Entries 15 to 18 (A15 to A18 of the 32-pin parts) complete the list for the
// 128 KB and 512 KB sizes.
constexpr std::array<std::uint8_t, 19> kSramAddr = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34,
                                                    31, 33, 12, 36, 11, 39, 10, 38, 9};
constexpr std::array<std::uint8_t, 8> kSramData = {21, 22, 23, 25, 26, 27, 28, 29};
constexpr int kSramCe = 30, kSramOe = 32;

// Sizes by SubAlgo1: the last address group entry N and the cells a block.
struct RamSize {
    int subAlgo1;
    int n;
    int block;
    int we = 0;     // SRAM write enable
    int extra = 0;  // SRAM second enable, held high (0 none)
};
constexpr std::array<RamSize, 4> kDramX1Sizes = {{{0, 7, 256}, {1, 8, 512}, {2, 9, 1024}, {3, 10, 1024}}};
constexpr std::array<RamSize, 3> kDramX4Sizes = {{{4, 6, 256}, {5, 7, 256}, {6, 8, 512}}};
constexpr std::array<RamSize, 5> kSramSizes = {{
    {7, 10, 2048, 33, 0},
    {8, 12, 2048, 37, 36},
    {9, 14, 2048, 37, 0},
    {10, 16, 2048, 37, 38},
    {11, 18, 2048, 37, 0},
}};

// The two patterns of each type.
struct Patterns {
    std::uint32_t first, second;
};
constexpr Patterns kX1Patterns{1, 0}, kX4Patterns{0xA, 0x5}, kX8Patterns{0x55, 0xAA};

// The set-up of the run.
struct RamSetup {
    RamKind kind = RamKind::SramX8;
    RamSize size{};
    DramPins dram{};
    Patterns patterns{};
};
RamSetup ram;

std::optional<RamSize> SizeOf(std::span<const RamSize> sizes) {
    for (const auto& s : sizes)
        if (s.subAlgo1 == SubAlgo1) return s;
    return std::nullopt;
}
std::optional<DramPins> DramPinsOf(std::span<const DramPins> rows) {
    const int pins = PackagePinCount();
    for (const auto& r : rows)
        if (r.pinCount == pins) return r;
    return std::nullopt;
}

// The type's pins and size, before any supply; false for a package or size
// without a row.
bool SetUp() {
    std::optional<RamSize> size;
    std::optional<DramPins> pins = DramPins{};
    switch (SubAlgo) {
        case 0:
            ram.kind = RamKind::DramX1;
            ram.patterns = kX1Patterns;
            size = SizeOf(kDramX1Sizes);
            pins = DramPinsOf(kDramX1Pins);
            break;
        case 1:
            ram.kind = RamKind::DramX4;
            ram.patterns = kX4Patterns;
            size = SizeOf(kDramX4Sizes);
            pins = DramPinsOf(kDramX4Pins);
            break;
        default:
            ram.kind = RamKind::SramX8;
            ram.patterns = kX8Patterns;
            size = SizeOf(kSramSizes);
            break;
    }
    if (!size || !pins || (ram.kind != RamKind::SramX8 && pins->addr[static_cast<std::size_t>(size->n)] == 0)) {
        LogLine("Wrong setting!");
        return false;
    }
    ram.size = *size;
    ram.dram = *pins;
    return true;
}

void SetGroups() {
    PinGroups[kAddrGroup].fill(0);
    PinGroups[kDataGroup].fill(0);
    PinGroups[kDoutGroup].fill(0);
    if (ram.kind == RamKind::SramX8) {
        for (int i = 0; i <= ram.size.n; ++i) PinGroups[kAddrGroup][i] = kSramAddr[static_cast<std::size_t>(i)];
        for (std::size_t i = 0; i < kSramData.size(); ++i) PinGroups[kDataGroup][i] = kSramData[i];
        return;
    }
    for (int i = 0; i <= ram.size.n; ++i) PinGroups[kAddrGroup][i] = ram.dram.addr[static_cast<std::size_t>(i)];
    if (ram.kind == RamKind::DramX4) {
        for (std::size_t i = 0; i < 4; ++i) PinGroups[kDataGroup][i] = ram.dram.data[i];
    } else {
        PinGroups[kDoutGroup][0] = ram.dram.data[1];
    }
}

std::uint32_t DecodeRead() {
    switch (ram.kind) {
        case RamKind::DramX1: OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDoutGroup, 0, 0) & 1); break;
        case RamKind::DramX4: OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 3) & 0xF); break;
        case RamKind::SramX8: OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); break;
    }
    return OpState.read_d;
}

void PowerDown() {
    if (ram.kind == RamKind::SramX8) {
        HwFunc.SetPin(kSramCe, kLvHigh);
        if (ram.size.extra) HwFunc.SetPin(ram.size.extra, kLvLow);
    }
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

void PowerUp(std::optional<PowerScope>& power) {
    USB_Func.PgmPage = ram.size.block;
    OpState.Page = static_cast<std::uint32_t>(ram.size.block);
    USB_Func.ReadFunc = DecodeRead;
    SetGroups();
    OpState.VCCP = OpState.VCCV;
    power.emplace([] {
        PowerDown();
        PowerDownSocket();
    });
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    if (ram.kind == RamKind::SramX8) {
        HwFunc.SetPin(ram.size.we, kLvHigh);
        HwFunc.SetPin(kSramCe, kLvHigh);
        if (ram.size.extra) HwFunc.SetPin(ram.size.extra, kLvHigh);
        HwFunc.SetPin(kSramOe, kLvHigh);
    } else {
        HwFunc.SetPin(ram.dram.ras, kLvHigh);
        HwFunc.SetPin(ram.dram.cas, kLvHigh);
        HwFunc.SetPin(ram.dram.we, kLvHigh);
        if (ram.dram.oe) HwFunc.SetPin(ram.dram.oe, kLvHigh);
    }
    HwFunc.SetGroup(kAddrGroup, 0, ram.size.n, 0);
    HwFunc.DelayMs(10);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    if (ram.kind == RamKind::SramX8) HwFunc.SetPin(kSramCe, kLvLow);
}

void SetAddr(std::uint32_t value) { HwFunc.SetGroup(kAddrGroup, 0, ram.size.n, value); }
// The row of a multiplexed address: the bits above the column's N + 1.
std::uint32_t Row(std::uint32_t addr) { return addr >> (ram.size.n + 1); }

// A read on the direct models gives its value at once; the queued ones give
// it with the block's read-back.
void Sample(int group, int last, std::vector<std::uint32_t>& direct) {
    const auto v = HwFunc.RdGroup(group, 0, last);
    if (LptDirect) direct.push_back(static_cast<std::uint32_t>(v));
}

// --- DRAM: the row at the falling RAS, the column at the falling CAS. A
// write is an early write (WE low before CAS) with DIN (x1) or the data
// lines (x4) driven; a read samples DOUT with CAS low, or the data lines
// with CAS and OE low. ---
void DramCycle(std::uint32_t addr, bool write, std::uint32_t v, std::vector<std::uint32_t>& direct) {
    const bool x4 = ram.kind == RamKind::DramX4;
    if (write && x4) HwFunc.SetGroup(kDataGroup, 0, 3, v & 0xF);
    if (write && !x4) HwFunc.SetPin(ram.dram.data[0], v & 1 ? kLvHigh : kLvLow);
    SetAddr(Row(addr));
    HwFunc.SetPin(ram.dram.ras, kLvLow);
    SetAddr(addr);
    if (write) {
        HwFunc.SetPin(ram.dram.we, kLvLow);
        HwFunc.SetPin(ram.dram.cas, kLvLow);
        HwFunc.SetPin(ram.dram.we, kLvHigh);
    } else {
        HwFunc.SetPin(ram.dram.cas, kLvLow);
        if (x4) HwFunc.SetPin(ram.dram.oe, kLvLow);
        Sample(x4 ? kDataGroup : kDoutGroup, x4 ? 3 : 0, direct);
        if (x4) HwFunc.SetPin(ram.dram.oe, kLvHigh);
    }
    HwFunc.SetPin(ram.dram.cas, kLvHigh);
    HwFunc.SetPin(ram.dram.ras, kLvHigh);
    if (write && x4) HwFunc.FloatGroup(kDataGroup, 0, 3);
}

// --- SRAM x8: the high address part set at each 256-cell boundary ---
void SramAddress(std::uint32_t addr, bool first) {
    if (first || (addr & 0xFF) == 0) HwFunc.SetGroup(kAddrGroup, 8, ram.size.n, addr >> 8);
    HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF);
}
void SramWrite(std::uint32_t v) {
    HwFunc.SetGroup(kDataGroup, 0, 7, v & 0xFF);
    PinPulse(ram.size.we, kPulseLowHigh);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}
void SramRead(std::vector<std::uint32_t>& direct) {
    HwFunc.SetPin(kSramOe, kLvLow);
    Sample(kDataGroup, 7, direct);
    HwFunc.SetPin(kSramOe, kLvHigh);
}

void WriteCell(std::uint32_t addr, std::uint32_t v, std::vector<std::uint32_t>& direct) {
    if (ram.kind == RamKind::SramX8)
        SramWrite(v);
    else
        DramCycle(addr, true, v, direct);
}
void ReadCell(std::uint32_t addr, std::vector<std::uint32_t>& direct) {
    if (ram.kind == RamKind::SramX8)
        SramRead(direct);
    else
        DramCycle(addr, false, 0, direct);
}

constexpr int kDramWakeUpCycles = 100;

// The block step of the loop: both patterns into every cell of the block,
// each read back; the first cell that does not return one fails the block.
int BlockTest() {
    const std::uint32_t first = OpState.CurAddr;
    const int cells = CurPageCells();
    std::vector<std::uint32_t> got;
    got.reserve(static_cast<std::size_t>(cells) * 2);
    if (ram.kind == RamKind::DramX1)
        for (int i = 0; i < kDramWakeUpCycles; ++i) DramCycle(first, true, 0, got);
    for (int k = 0; k < cells; ++k) {
        const std::uint32_t addr = first + static_cast<std::uint32_t>(k);
        if (ram.kind == RamKind::SramX8) SramAddress(addr, k == 0);
        WriteCell(addr, ram.patterns.first, got);
        ReadCell(addr, got);
        WriteCell(addr, ram.patterns.second, got);
        ReadCell(addr, got);
    }
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        for (int i = 0; i < cells * 2; ++i) got.push_back(DecodeRead());
    }
    const std::uint32_t mask = ram.kind == RamKind::DramX1 ? 1 : ram.kind == RamKind::DramX4 ? 0xF : 0xFF;
    for (int k = 0; k < cells; ++k) {
        const std::uint32_t a = got[static_cast<std::size_t>(2 * k)] & mask;
        const std::uint32_t b = got[static_cast<std::size_t>(2 * k + 1)] & mask;
        if (a != ram.patterns.first || b != ram.patterns.second) {
            OpState.CurAddr = first + static_cast<std::uint32_t>(k);
            LogPrintf("RAM cell %06Xh: wrote %X and %X, read %X and %X.", OpState.CurAddr, ram.patterns.first,
                      ram.patterns.second, a, b);
            return -1;
        }
    }
    return 1;
}

}  // namespace

int RamTest_304() {
    // Types other than the three are not part of the test.
    if (SubAlgo > 2) return OpNotAvail();
    if (!SetUp()) return -1;
    std::optional<PowerScope> power;
    PowerUp(power);
    const int r = PgmLoop8Page(0, CurDev.Size - 1, BlockTest);
    return r;
}

void RegisterRamTest() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = OpVoid;
    r.Program = RamTest_304;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoRamTest, r);
}

}  // namespace fennick
