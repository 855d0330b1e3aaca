// ST62 EPROM and OTP parts programmed through their serial interface: SCK
// clocks bit frames into the part on SDO (least significant bit first) and
// the part answers on SDI; every byte frame is followed by five idle clocks,
// and a frame of 13 idle clocks separates the steps of a command. A
// synchronisation handshake after reset starts every operation; program
// memory and data EEPROM are reached in 64-byte blocks selected by command
// frames, and the programming voltage is on while a block is written. The
// option bytes sit at fixed block offsets of the option access mode.
#include "algo/mcu/st62.h"

#include <algorithm>
#include <array>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetupProgram = 1, kSetupRead = 2;
constexpr int kTypeBlank = 0, kTypeRead = 2;
constexpr int kModeOptions = 11;  // St62Sync: option access
constexpr int kMsgSyncFail = 185;
constexpr std::uint32_t kBlock = 64;
constexpr std::uint32_t kResyncAbove = 0xEFF;  // blocks above this address re-synchronise first
constexpr std::uint32_t kOptionWriteUs = 5000, kEepromWriteUs = 5000;
constexpr std::uint8_t kBlank = 0x00;

// Frame bytes.
constexpr std::uint8_t kFrameWrite = 0x0D, kFrameRead = 0x1F;
constexpr std::uint8_t kCmdProgramBlock = 0xC9, kCmdEepromBlock = 0xE8, kCmdEepromBlock12 = 0xCB;
constexpr std::uint8_t kCmdEepromMode = 0xEA, kCmdEepromMode12 = 0xDF;

// By SubAlgo: start, end (and data EEPROM), SCK, RST, SDO, MODE, SDI, AUX, L1, L0.
constexpr std::array<St62Params, 15> kSt62Params = {{
    {0xBA0, 0x1000, 18, 22, 24, 26, 23, 21, 1, 1},
    {0x880, 0x1000, 18, 22, 24, 26, 23, 21, 1, 1},
    {0xBA0, 0x1000, 17, 21, 23, 24, 22, 20, 1, 1},
    {0x880, 0x1000, 17, 21, 23, 24, 22, 20, 1, 1},
    {0x080, 0x1000, 17, 21, 23, 24, 22, 20, 1, 1},
    {0x880, 0x1000, 13, 21, 23, 24, 22, 20, 1, 1},
    {0x080, 0x1000, 13, 21, 23, 24, 22, 20, 1, 1},
    {0x080, 0x1000, 28, 30, 19, 15, 18, 17, 0, 0},
    {0x080, 0x1000, 30, 32, 15, 11, 14, 13, 0, 0},
    {0x080, 0x1000, 28, 30, 19, 15, 18, 17, 1, 1},
    {0x080, 0x1000, 30, 32, 15, 11, 14, 13, 1, 1},
    {0x080, 0x1000, 30, 32, 15, 11, 14, 13, 1, 1},
    {0x080, 0x2000, 13, 21, 23, 24, 22, 20, 1, 1},
    {0x880, 0x1000, 28, 30, 19, 15, 18, 17, 1, 1},
    {0x880, 0x1000, 28, 30, 19, 15, 18, 17, 1, 1},
}};

St62Params p{};
PinSampler sampler;

bool IsSub(std::initializer_list<int> set) { return std::find(set.begin(), set.end(), SubAlgo) != set.end(); }

// ---- Frame layer ----

int SdoLevel(int bit) { return bit ? (p.l1 ^ 1) : p.l0; }

void St62Clock(int n) {
    for (int i = 0; i < n; ++i) {
        HwFunc.SetPin(p.sck, 1);
        HwFunc.SetPin(p.sck, 0);
    }
}

// Eight bits, least significant first; with read, SDI is sampled after each
// falling edge (the values come back through the sampler).
void St62SendByte(std::uint8_t value, bool read) {
    for (int i = 0; i < 8; ++i) {
        HwFunc.SetPin(p.sck, 1);
        HwFunc.SetPin(p.sdo, SdoLevel((value >> i) & 1));
        HwFunc.SetPin(p.sck, 0);
        if (read) sampler.Sample(p.sdi);
    }
}

void St62Cmd(std::uint8_t param, std::uint8_t cmd) {
    St62SendByte(kFrameWrite, false);
    St62Clock(5);
    St62SendByte(cmd, false);
    St62Clock(5);
    St62Clock(13);
    St62SendByte(param, false);
    St62Clock(5);
}

// A program-memory byte: the data frame, the programming time, then an idle
// frame.
void St62WrByte(std::uint8_t offset, std::uint32_t time, std::uint8_t data) {
    St62SendByte(kFrameWrite, false);
    St62Clock(5);
    St62SendByte(offset, false);
    St62Clock(5);
    St62SendByte(data, false);
    St62Clock(5);
    HwFunc.DelayUs(time);
    St62Clock(13);
}

// A data-EEPROM byte: the idle frame comes before the data.
void St62WrByteEe(std::uint8_t offset, std::uint32_t time, std::uint8_t data) {
    St62SendByte(kFrameWrite, false);
    St62Clock(5);
    St62SendByte(offset, false);
    St62Clock(5);
    St62Clock(13);
    St62SendByte(data, false);
    St62Clock(5);
    HwFunc.DelayUs(time);
}

// Queues the read of one byte of the selected block; eight samples.
void St62RdByte(std::uint8_t offset) {
    St62SendByte(kFrameRead, false);
    St62Clock(5);
    St62SendByte(offset, false);
    St62Clock(5);
    St62Clock(13);
    St62SendByte(0, true);  // SDO at L0 while the part shifts the byte out
    St62Clock(5);
}

// ---- Power and handshake ----

bool HasEeprom() { return St62EepromSize(SubAlgo) > 0; }

void St62Init(int type) {
    USB_Func.VfyPage = USB_Func.PgmPage = static_cast<int>(kBlock);
    OpState.Page = kBlock;
    OpState.blankchar = kBlank;
    OpState.DataMask = 0xFF;
    OpState.VCCP = type == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    sampler.Clear();
    DbgPrintf("SubAlgo:%d SubAlgo1:%d EEPROM:%X", SubAlgo, SubAlgo1, St62EepromSize(SubAlgo));
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(p.sdo, p.l0);
    HwFunc.SetPin(p.sck, 0);
    HwFunc.SetPin(p.rst, 0);
    HwFunc.SetPin(p.mode, 1);
    HwFunc.SetPin(p.aux, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
}

void St62PowerOff() {
    HwFunc.SetPin(p.rst, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, 50);
    HwFunc.Delay(100);
    HwFunc.SetPin(p.mode, 0);
}

// Reset, the part's start-up clocks, then eight frames whose answers are
// compared. Mode 11 asks for the option access.
int St62Sync(int mode) {
    HwFunc.SetPin(p.sdo, p.l0);
    HwFunc.SetPin(p.rst, 0);
    St62Clock(20);
    HwFunc.SetPin(p.sck, 1);
    HwFunc.SetPin(p.rst, 1);
    HwFunc.SetPin(p.sck, 0);
    for (int n : {2048, 13, 13, 12, 1}) St62Clock(n);

    struct Step {
        std::uint8_t send;
        int answer;  // -1: not compared
        int idle;    // clocks after the frame
    };
    const std::uint8_t kind = IsSub({7, 8}) ? 0x04 : 0x80;
    const std::uint8_t access = mode == kModeOptions ? 0x80 : 0x00;
    const Step steps[] = {
        {0x0D, 0xFF, 5}, {0xC5, 0x00, 18}, {kind, -1, 5},    {0x0D, -1, 5},   {0xC8, 0x03, 18},
        {access, -1, 5}, {0x0D, 0x00, 5},  {0xD8, 0x06, 18}, {0xFE, 0xFE, 5},
    };
    sampler.Clear();
    for (const Step& s : steps) {
        St62SendByte(s.send, s.answer >= 0);
        St62Clock(s.idle);
    }
    bool ok = sampler.Collect() == kSuccess;
    for (const Step& s : steps)
        if (s.answer >= 0 && ok && static_cast<int>(sampler.NextBits(8)) != s.answer) ok = false;
    sampler.Clear();
    if (ok) return kSuccess;
    LogMsgNo(kMsgSyncFail);
    return kFailure;
}

// ---- Blocks ----

struct Area {
    bool eeprom;
    std::uint32_t base;  // EEPROM: its address
};

void SelectBlock(const Area& a, std::uint32_t addr) {
    if (a.eeprom)
        St62Cmd(static_cast<std::uint8_t>((addr - a.base) / kBlock + 1),
                SubAlgo == 12 ? kCmdEepromBlock12 : kCmdEepromBlock);
    else
        St62Cmd(static_cast<std::uint8_t>(addr / kBlock), kCmdProgramBlock);
}

std::uint8_t OffsetOf(const Area& a, std::uint32_t addr) {
    const auto i = static_cast<std::uint8_t>((addr - a.base) % kBlock);
    return a.eeprom ? i : static_cast<std::uint8_t>(kBlock + i);
}

// Reads n bytes from the loop's address into CmpBuf; a block above EFFh
// re-synchronises first. The reserved bytes read as the buffer's own (blank
// check: as blank), so that they always match.
int ReadCells(const Area& a, std::uint32_t n, int type) {
    const std::uint32_t first = OpState.CurAddr;
    std::vector<std::uint8_t> got;
    auto drain = [&] {
        if (sampler.Pending() == 0) return kSuccess;
        const int count = sampler.Pending() / 8;
        if (sampler.Collect() != kSuccess) return kFailure;
        for (int k = 0; k < count; ++k) got.push_back(static_cast<std::uint8_t>(sampler.NextBits(8)));
        sampler.Clear();
        return kSuccess;
    };
    sampler.Clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t addr = first + i;
        if (i == 0 || addr % kBlock == 0) {
            if (!a.eeprom && addr - addr % kBlock > kResyncAbove) {
                if (drain() != kSuccess || St62Sync(2) != kSuccess) return kFailure;
            }
            SelectBlock(a, addr);
        }
        St62RdByte(OffsetOf(a, addr));
    }
    if (drain() != kSuccess || got.size() != n) return kFailure;
    const int step = std::max(OpState.BuffInc, 1);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t v = got[i];
        if (St62Reserved(first + i, SubAlgo))
            v = type == kTypeBlank ? kBlank : Buffer8[OpState.Cur + static_cast<int>(i) * step];
        CmpBuf[i] = v;
    }
    return kSuccess;
}

// The buffer cell of a device address, as the walker counts them.
int CellOfAddress(std::uint32_t addr) {
    return BufStartCell() + static_cast<int>(addr - ChipStart) * std::max(OpState.BuffInc, 1);
}

int ReadArea(const Area& a, AddrRange r, int type) {
    SetBufPage(0);
    OpState.Cur = CellOfAddress(r.first);
    return RdLoop8Blk(
        r.first, r.last,
        [&] {
            const std::uint32_t n = std::min<std::uint32_t>(kBlock, r.last - OpState.CurAddr + 1);
            return ReadCells(a, n, type);
        },
        type);
}

// One block step of the program loop: a block whose buffer bytes are all
// blank is not sent; no read-back here, the verify step checks the block.
int ProgramCells(const Area& a) {
    const std::uint32_t addr = OpState.CurAddr;
    const auto n = static_cast<std::uint32_t>(CurPageCells());
    const int step = std::max(OpState.BuffInc, 1);
    std::vector<std::uint8_t> data(n);
    for (std::uint32_t i = 0; i < n; ++i) data[i] = Buffer8[OpState.Cur + static_cast<int>(i) * step];
    if (std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b == kBlank; })) return kSuccess;
    if (!a.eeprom && addr - addr % kBlock > kResyncAbove && St62Sync(1) != kSuccess) return kFailure;
    SelectBlock(a, addr);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.DelayQ(10);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (St62Reserved(addr + i, SubAlgo)) continue;
        if (a.eeprom)
            St62WrByteEe(OffsetOf(a, addr + i), kEepromWriteUs, data[i]);
        else
            St62WrByte(OffsetOf(a, addr + i), static_cast<std::uint32_t>(pg.Tpwp), data[i]);
    }
    HwFunc.VppOnOff(0, 50);
    HwFunc.DelayQ(10);
    return kSuccess;
}

int ProgramArea(const Area& a, AddrRange r) {
    SetBufPage(0);
    OpState.Cur = CellOfAddress(r.first);
    return PgmLoop8Page(r.first, r.last, [&] { return ProgramCells(a); });
}

// The device range limits each area: a range that starts above an area's
// first cell addresses the part from there.
std::optional<AddrRange> Clip(std::uint32_t first, std::uint32_t last) {
    first = std::max(first, ChipStart);
    last = std::min(last, ChipEnd);
    if (first > last) return std::nullopt;
    return AddrRange{first, last};
}
std::optional<AddrRange> ProgramRange() { return Clip(p.start, p.end - 1); }
std::optional<AddrRange> EepromRange() {
    if (!HasEeprom()) return std::nullopt;
    return Clip(p.end, p.end + static_cast<std::uint32_t>(St62EepromSize(SubAlgo)) - 1);
}

// ---- Option bytes ----

struct OptionCell {
    std::uint32_t block;
    std::uint8_t offset;
};
struct OptionLayout {
    OptionCell low, high;
    bool hasHigh;
};
// By SubAlgo1: where Read finds the two option bytes.
constexpr OptionLayout kOptionRead[] = {
    {{62, 64}, {30, 64}, true}, {{62, 64}, {30, 64}, true}, {{92, 64}, {0, 0}, false},
    {{1, 95}, {1, 79}, true},   {{1, 95}, {1, 79}, true},
};

bool KnownOptionLayout() { return SubAlgo1 <= 4; }

int ReadOptions() {
    if (St62Sync(kModeOptions) != kSuccess) return kFailure;
    const OptionLayout& l = kOptionRead[SubAlgo1];
    sampler.Clear();
    St62Cmd(static_cast<std::uint8_t>(l.low.block), kCmdProgramBlock);
    St62RdByte(l.low.offset);
    if (l.hasHigh) {
        St62Cmd(static_cast<std::uint8_t>(l.high.block), kCmdProgramBlock);
        St62RdByte(l.high.offset);
    }
    if (sampler.Collect() != kSuccess) return kFailure;
    std::uint16_t word = svST62xxOption[SubAlgo1].Get();
    word = static_cast<std::uint16_t>((word & 0xFF00) | sampler.NextBits(8));
    if (l.hasHigh) word = static_cast<std::uint16_t>((word & 0x00FF) | (sampler.NextBits(8) << 8));
    sampler.Clear();
    svST62xxOption[SubAlgo1].Set(word);
    DbgPrintf("*(svST62xxOption+SubAlgo1):%04x", word);
    return kSuccess;
}

void WriteOption(std::uint32_t address, std::uint8_t offset, std::uint8_t value) {
    St62Cmd(static_cast<std::uint8_t>(address / kBlock), kCmdProgramBlock);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.DelayQ(10);
    St62WrByte(offset, kOptionWriteUs, value);
    HwFunc.DelayQ(10);
    HwFunc.VppOnOff(0, 50);
    HwFunc.DelayQ(10);
}

// The parameters of the device's SubAlgo, or "Wrong setting!" before any
// supply is switched.
bool TakeParams() {
    const auto row = St62ParamsOf(SubAlgo);
    if (!row) {
        LogLine("Wrong setting!");
        return false;
    }
    p = *row;
    return true;
}

template <typename Body>
int Operation(int setup, Body body) {
    PowerScope power([] {
        St62PowerOff();
        PowerDownSocket();
    });
    St62Init(setup);
    return body();
}

}  // namespace

std::optional<St62Params> St62ParamsOf(int subAlgo) {
    if (subAlgo < 0 || subAlgo >= static_cast<int>(kSt62Params.size())) return std::nullopt;
    return kSt62Params[static_cast<std::size_t>(subAlgo)];
}

int St62EepromSize(int subAlgo) {
    switch (subAlgo) {
        case 14: return 64;
        case 7:
        case 8:
        case 9:
        case 10:
        case 12: return 128;
        default: return 0;
    }
}

bool St62Reserved(std::uint32_t addr, int subAlgo) {
    if ((addr >= 0xFA0 && addr <= 0xFEF) || (addr >= 0xFF8 && addr <= 0xFFB)) return true;
    return subAlgo == 12 && ((addr >= 0x1000 && addr <= 0x100F) || (addr >= 0x1800 && addr <= 0x180F));
}

int Rd_ST62xx_180(int type) {
    if (!TakeParams()) return kFailure;
    const bool options = type == kTypeRead && SubAlgo1 != kSt62NoOptions;
    if (options && !KnownOptionLayout()) {
        LogLine("Wrong setting!");
        return kFailure;
    }
    return Operation(kSetupRead, [&] {
        if (St62Sync(type) != kSuccess) return kFailure;
        int r = kSuccess;
        if (const auto range = ProgramRange()) r = ReadArea({false, 0}, *range, type);
        if (r == kSuccess && type != kTypeBlank)
            if (const auto range = EepromRange()) r = ReadArea({true, p.end}, *range, type);
        if (r == kSuccess && options && ReadOptions() != kSuccess) return kFailure;
        return r;
    });
}

int Pgm_ST62xx_180() {
    if (!TakeParams()) return kFailure;
    return Operation(kSetupProgram, [] {
        if (St62Sync(1) != kSuccess) return kFailure;
        int r = kSuccess;
        if (const auto range = ProgramRange()) r = ProgramArea({false, 0}, *range);
        if (r == kSuccess)
            if (const auto range = EepromRange()) {
                St62Cmd(1, SubAlgo == 12 ? kCmdEepromMode12 : kCmdEepromMode);
                r = ProgramArea({true, p.end}, *range);
            }
        return r;
    });
}

int PgmOpt_ST62xx_180() {
    if (!TakeParams()) return kFailure;
    // A part without option bytes, or a layout the table lacks, would be
    // written at cells that hold code.
    if (SubAlgo1 == kSt62NoOptions) {
        LogLine("This device has no option bytes.");
        return kFailure;
    }
    if (!KnownOptionLayout()) {
        LogLine("Wrong setting!");
        return kFailure;
    }
    return Operation(kSetupProgram, [] {
        if (St62Sync(kModeOptions) != kSuccess) return kFailure;
        std::uint16_t word = svST62xxOption[SubAlgo1].Get();
        if (SubAlgo1 == 0 && IsSub({2, 3, 4})) word |= 0x10;
        if (SubAlgo1 == 1) word |= 0x414;
        svST62xxOption[SubAlgo1].Set(word);
        const auto lo = static_cast<std::uint8_t>(word), hi = static_cast<std::uint8_t>(word >> 8);
        const auto nlo = static_cast<std::uint8_t>(~lo), nhi = static_cast<std::uint8_t>(~hi);
        switch (SubAlgo1) {
            case 0:
            case 1:
                WriteOption(0xF80, 64, lo);
                WriteOption(0xB80, 64, nlo);
                WriteOption(0x780, 64, hi);
                WriteOption(0x380, 64, nhi);
                break;
            case 2:
                WriteOption(0x1700, 64, lo);
                WriteOption(0x700, 64, nlo);
                break;
            default:
                WriteOption(95, 95, lo);
                WriteOption(87, 87, nlo);
                WriteOption(79, 79, hi);
                WriteOption(71, 71, nhi);
                break;
        }
        return UsbFlush() == kSuccess ? kSuccess : kFailure;
    });
}

void RegisterSt62() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = Rd_ST62xx_180;
    r.Program = Pgm_ST62xx_180;
    r.Security = PgmOpt_ST62xx_180;
    r.Option = DevOptionRoutine(kAlgoSt62);
    AddAlgoRecord(AlgoTableId::Main, kAlgoSt62, r);
}

}  // namespace fennick
