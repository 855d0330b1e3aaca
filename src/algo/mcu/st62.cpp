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
#include "engine/dumps.h"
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
// The row and option layout in use: the device's SubAlgo and SubAlgo1 for
// the table-A record; the table-D record works as row 3 with layout 0.
int sub = 0, sub1 = 0;
PinSampler sampler;

bool IsSub(std::initializer_list<int> set) { return std::find(set.begin(), set.end(), sub) != set.end(); }

// ---- Frame layer ----

// The table-D record sends every step as one 13-bit frame (the byte and five
// 0 bits) with a short wait after each clock edge, and drives L1 for a 1 bit
// where the table-A record drives L1 XOR 1.
bool frames13 = false;
int BitsPerRead() { return frames13 ? 13 : 8; }

int SdoLevel(int bit) {
    if (frames13) return bit ? p.l1 : p.l0;
    return bit ? (p.l1 ^ 1) : p.l0;
}

void Edge(int level) {
    HwFunc.SetPin(p.sck, level);
    if (frames13) HwFunc.Delay(1);
}

void St62Clock(int n) {
    for (int i = 0; i < n; ++i) {
        Edge(1);
        Edge(0);
    }
}

// count bits, least significant first; with read, SDI is sampled after each
// falling edge (the values come back through the sampler).
void SendBits(std::uint32_t value, int count, bool read) {
    for (int i = 0; i < count; ++i) {
        Edge(1);
        HwFunc.SetPin(p.sdo, SdoLevel((value >> i) & 1));
        Edge(0);
        if (read) sampler.Sample(p.sdi);
    }
}

void St62SendByte(std::uint8_t value, bool read) { SendBits(value, 8, read); }

// The table-D frame: 13 bits, of which the chip's answer is the low 12.
void St62Frame(std::uint8_t value, bool read) { SendBits(value, 13, read); }

// One byte and its five idle clocks, or one 13-bit frame.
void Step(std::uint8_t value, bool read = false) {
    if (frames13) {
        St62Frame(value, read);
        return;
    }
    St62SendByte(value, read);
    St62Clock(5);
}

void St62Cmd(std::uint8_t param, std::uint8_t cmd) {
    Step(kFrameWrite);
    Step(cmd);
    St62Clock(13);
    Step(param);
}

// A program-memory byte: the data frame, the programming time, then an idle
// frame.
void St62WrByte(std::uint8_t offset, std::uint32_t time, std::uint8_t data) {
    Step(kFrameWrite);
    Step(offset);
    Step(data);
    HwFunc.DelayUs(time);
    St62Clock(13);
}

// A data-EEPROM byte: the idle frame comes before the data.
void St62WrByteEe(std::uint8_t offset, std::uint32_t time, std::uint8_t data) {
    Step(kFrameWrite);
    Step(offset);
    St62Clock(13);
    Step(data);
    HwFunc.DelayUs(time);
}

// Queues the read of one byte of the selected block: SDO at L0 while the
// part shifts the byte out.
void St62RdByte(std::uint8_t offset) {
    Step(kFrameRead);
    Step(offset);
    St62Clock(13);
    Step(0, true);
}

// The byte of the next read taken from the sampler.
std::uint8_t NextRead() { return static_cast<std::uint8_t>(sampler.NextBits(BitsPerRead())); }

// ---- Power and handshake ----

bool HasEeprom() { return St62EepromSize(sub) > 0; }

void St62Init(int type) {
    USB_Func.VfyPage = USB_Func.PgmPage = static_cast<int>(kBlock);
    OpState.Page = kBlock;
    OpState.blankchar = kBlank;
    OpState.DataMask = 0xFF;
    OpState.VCCP = frames13 ? 50 : type == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    sampler.Clear();
    DbgPrintf("SubAlgo:%d SubAlgo1:%d EEPROM:%X", sub, sub1, St62EepromSize(sub));
    if (frames13) DbgPrintf("Page:%d", pg.Page);
    HwFunc.SetPull(1, OpState.VCCP);
    if (!frames13) HwFunc.SetLevels(0, 0, 0, 0);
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
int Sync180(int mode) {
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

int Sync587(int mode);

// The handshake of the record in use.
int St62Sync(int mode) { return frames13 ? Sync587(mode) : Sync180(mode); }

// ---- Blocks ----

struct Area {
    bool eeprom;
    std::uint32_t base;  // EEPROM: its address
};

void SelectBlock(const Area& a, std::uint32_t addr) {
    if (a.eeprom)
        St62Cmd(static_cast<std::uint8_t>((addr - a.base) / kBlock + 1),
                sub == 12 ? kCmdEepromBlock12 : kCmdEepromBlock);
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
        const int count = sampler.Pending() / BitsPerRead();
        if (sampler.Collect() != kSuccess) return kFailure;
        for (int k = 0; k < count; ++k) got.push_back(NextRead());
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
    if (frames13 && first == 0x880) {
        DbgPrintf("Addr:0x%X", first);
        HexDump(std::span<const std::uint8_t>(got.data(), std::min<std::size_t>(32, got.size())), true);
    }
    const int step = std::max(OpState.BuffInc, 1);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t v = got[i];
        if (St62Reserved(first + i, sub))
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
        if (St62Reserved(addr + i, sub)) continue;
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
    return Clip(p.end, p.end + static_cast<std::uint32_t>(St62EepromSize(sub)) - 1);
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

bool KnownOptionLayout() { return sub1 <= 4; }

int ReadOptions() {
    if (St62Sync(kModeOptions) != kSuccess) return kFailure;
    const OptionLayout& l = kOptionRead[sub1];
    sampler.Clear();
    St62Cmd(static_cast<std::uint8_t>(l.low.block), kCmdProgramBlock);
    St62RdByte(l.low.offset);
    if (l.hasHigh) {
        St62Cmd(static_cast<std::uint8_t>(l.high.block), kCmdProgramBlock);
        St62RdByte(l.high.offset);
    }
    if (sampler.Collect() != kSuccess) return kFailure;
    std::uint16_t word = svST62xxOption[sub1].Get();
    word = static_cast<std::uint16_t>((word & 0xFF00) | NextRead());
    if (l.hasHigh) word = static_cast<std::uint16_t>((word & 0x00FF) | (NextRead() << 8));
    sampler.Clear();
    svST62xxOption[sub1].Set(word);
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
    frames13 = false;
    sub = SubAlgo;
    sub1 = SubAlgo1;
    const auto row = St62ParamsOf(sub);
    if (!row) {
        LogLine("Wrong setting!");
        return false;
    }
    p = *row;
    return true;
}

bool NameHasOneOf(std::initializer_list<const char*> texts) {
    return std::any_of(texts.begin(), texts.end(), [](const char* t) { return DevNameHas(t); });
}

// The table-D record's parameters from the device name; a name whose pins
// are not known is refused before any supply is switched.
bool TakeParams587() {
    frames13 = true;
    sub = 3;
    sub1 = 0;
    St62Params q{};
    if (NameHasOneOf({"62T08", "62T09", "62T10", "62T20", "62E20"})) {
        q = {0, 0, 17, 21, 23, 24, 22, 20, 0, 1};
    } else if (NameHasOneOf({"62T30B", "62E30B"})) {
        q = {0, 0, 13, 21, 23, 24, 22, 20, 0, 1};
    } else {
        LogLine("Wrong setting!");
        return false;
    }
    if (NameHasOneOf({"62E5xB", "62E6xB"})) {
        q.l1 = 1;
        q.l0 = 0;
    }
    q.start = NameHasOneOf({"62T00", "62T03", "62T08", "62T09", "62E00", "62E03"})   ? 0xBA0
              : NameHasOneOf({"62T01", "62T10", "62T15", "62T53", "62T63"}) ? 0x880
                                                                             : 0x080;
    q.end = NameHasOneOf({"62T30", "62E30"}) ? 0x2000 : 0x1000;
    p = q;
    return true;
}

// The table-D record's check after reset: idle frames, of which the third,
// fifth, seventh and ninth answer FFFh, 000h, 001h and 002h.
int StartCheck587() {
    HwFunc.SetPin(p.sdo, p.l0);
    HwFunc.SetPin(p.rst, 0);
    St62Clock(20);
    Edge(1);
    HwFunc.SetPin(p.rst, 1);
    Edge(0);
    St62Clock(2048);
    sampler.Clear();
    for (int i = 1; i <= 10; ++i) St62Frame(0, i == 3 || i == 5 || i == 7 || i == 9);
    static constexpr int kWant[] = {0xFFF, 0x000, 0x001, 0x002};
    static constexpr const char* kTrace[] = {"Init(1) rd:%04x 0xfff", "Init(2) rd:%04x 0x000", "Init(3) rd:%04x 0x001",
                                             "Init(4) rd:%04x 0x002"};
    bool ok = sampler.Collect() == kSuccess;
    for (int k = 0; k < 4 && ok; ++k) {
        const int got = static_cast<int>(sampler.NextBits(13) & 0xFFF);
        if (got != kWant[k]) {
            DbgPrintf(kTrace[k], got);
            ok = false;
        }
    }
    sampler.Clear();
    if (ok) return kSuccess;
    LogMsgNo(kMsgSyncFail);
    return kFailure;
}

// The table-D handshake: each step one frame, the answers of seven of them
// compared. Mode 11 asks for the option access in the eleventh frame.
int Sync587(int mode) {
    HwFunc.SetPin(p.sdo, p.l0);
    HwFunc.SetPin(p.rst, 0);
    St62Clock(20);
    Edge(1);
    HwFunc.SetPin(p.rst, 1);
    Edge(0);
    for (int n : {2048, 13, 13}) St62Clock(n);
    struct Frame {
        std::uint8_t send;
        int answer;  // -1 not compared
        int lowByte;  // 1: only the low byte is compared
        const char* trace;
    };
    const std::uint8_t access = mode == kModeOptions ? 0x80 : 0x00;
    const Frame frames[] = {
        {0x00, 0xFFF, 0, "Sync(1) rd:%04x 0xfff"}, {0x0D, -1, 0, nullptr},
        {0xC5, 0x00, 1, "Sync(4) rd:%04x 0x00"},   {0x00, -1, 0, nullptr},
        {0x80, 0x80, 0, "Sync(5) rd:%04x 0x80"},   {0x0D, -1, 0, nullptr},
        {0xC8, 0x03, 0, "Sync(6) rd:%04x 0x03"},   {0x00, -1, 0, nullptr},
        {access, access, 1, "Sync(7) rd:%04x 0x00"}, {0x0D, -1, 0, nullptr},
        {0xD8, 0x06, 0, "Sync(2) rd:%04x 0x06"},   {0x00, -1, 0, nullptr},
        {0xFE, 0xFE, 0, "Sync(3) rd:%04x 0xfe"},
    };
    sampler.Clear();
    for (const Frame& f : frames) St62Frame(f.send, f.answer >= 0);
    bool ok = sampler.Collect() == kSuccess;
    for (const Frame& f : frames) {
        if (f.answer < 0 || !ok) continue;
        const int got = static_cast<int>(sampler.NextBits(13) & 0xFFF);
        if ((f.lowByte ? got & 0xFF : got) != f.answer) {
            DbgPrintf(f.trace, got);
            ok = false;
        }
    }
    sampler.Clear();
    if (ok) return kSuccess;
    LogMsgNo(kMsgSyncFail);
    return kFailure;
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

namespace {

int ReadBody(int type, bool options) {
    if (frames13 && StartCheck587() != kSuccess) return kFailure;
    if (St62Sync(type) != kSuccess) return kFailure;
    int r = kSuccess;
    if (const auto range = ProgramRange()) r = ReadArea({false, 0}, *range, type);
    if (r == kSuccess && type != kTypeBlank)
        if (const auto range = EepromRange()) r = ReadArea({true, p.end}, *range, type);
    if (r == kSuccess && options && ReadOptions() != kSuccess) return kFailure;
    return r;
}

// The table-D record's start check takes the place of the handshake.
int ProgramBody() {
    if ((frames13 ? StartCheck587() : St62Sync(1)) != kSuccess) return kFailure;
    int r = kSuccess;
    if (const auto range = ProgramRange()) r = ProgramArea({false, 0}, *range);
    if (r == kSuccess)
        if (const auto range = EepromRange()) {
            St62Cmd(1, sub == 12 ? kCmdEepromMode12 : kCmdEepromMode);
            r = ProgramArea({true, p.end}, *range);
        }
    return r;
}

// A part without option bytes, or a layout the table lacks, would be
// written at cells that hold code.
bool OptionsWritable() {
    if (sub1 == kSt62NoOptions) {
        LogLine("This device has no option bytes.");
        return false;
    }
    if (!KnownOptionLayout()) {
        LogLine("Wrong setting!");
        return false;
    }
    return true;
}

int OptionBody() {
    if (frames13 && StartCheck587() != kSuccess) return kFailure;
    if (St62Sync(kModeOptions) != kSuccess) return kFailure;
    std::uint16_t word = svST62xxOption[sub1].Get();
    if (sub1 == 0 && IsSub({2, 3, 4})) word |= 0x10;
    if (sub1 == 1) word |= 0x414;
    svST62xxOption[sub1].Set(word);
    const auto lo = static_cast<std::uint8_t>(word), hi = static_cast<std::uint8_t>(word >> 8);
    const auto nlo = static_cast<std::uint8_t>(~lo), nhi = static_cast<std::uint8_t>(~hi);
    switch (sub1) {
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
}

}  // namespace

int Rd_ST62xx_180(int type) {
    if (!TakeParams()) return kFailure;
    const bool options = type == kTypeRead && sub1 != kSt62NoOptions;
    if (options && !KnownOptionLayout()) {
        LogLine("Wrong setting!");
        return kFailure;
    }
    return Operation(kSetupRead, [&] { return ReadBody(type, options); });
}

int Pgm_ST62xx_180() {
    if (!TakeParams()) return kFailure;
    return Operation(kSetupProgram, ProgramBody);
}

int PgmOpt_ST62xx_180() {
    if (!TakeParams() || !OptionsWritable()) return kFailure;
    return Operation(kSetupProgram, OptionBody);
}

int Rd_ST62xx_587(int type) {
    if (!TakeParams587()) return kFailure;
    return Operation(kSetupRead, [&] { return ReadBody(type, false); });
}

int Pgm_ST62xx_587() {
    if (!TakeParams587()) return kFailure;
    return Operation(kSetupProgram, ProgramBody);
}

int PgmOpt_ST62xx_587() {
    if (!TakeParams587() || !OptionsWritable()) return kFailure;
    return Operation(kSetupProgram, OptionBody);
}

void RegisterSt62() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = Rd_ST62xx_180;
    r.Program = Pgm_ST62xx_180;
    r.Security = PgmOpt_ST62xx_180;
    r.Option = DevOptionRoutine(kAlgoSt62);
    AddAlgoRecord(AlgoTableId::Main, kAlgoSt62, r);
    AlgoRecord d;
    d.Group = 99;
    d.Read = Rd_ST62xx_587;
    d.Program = Pgm_ST62xx_587;
    d.Security = PgmOpt_ST62xx_587;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoSt62Usb, d);
}

}  // namespace fennick
