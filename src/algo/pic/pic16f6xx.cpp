// 14-bit flash PICs with two configuration words (algorithm 395). Program
// memory is written in rows of pg.Page words (Begin Programming Only, End
// Programming) and erased with the data EEPROM by Chip Erase at 5.0 V; the
// data EEPROM is 256 bytes that the buffer keeps as consecutive bytes from
// byte 2100h. The implemented bits of both configuration words come from the
// layout row of SubAlgo1; every word read in the configuration area is taken
// at once, on the queued models one run of the queue each.
#include "algo/pic/pic16f6xx.h"

#include <span>
#include <vector>

#include "algo/pic/pic_serial.h"
#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kAlgo = 395;
constexpr std::uint16_t kWord = 0x3FFF;
constexpr std::uint32_t kIdAddr = 0x2000, kCfg1 = 0x2007, kCfg2 = 0x2008;
constexpr std::uint32_t kDataByteAddr = 0x2100;  // a byte address: one buffer byte a data byte
constexpr std::uint32_t kDataBytes = 256;
constexpr std::uint32_t kChipEraseMs = 8;
constexpr std::uint16_t kIdFill = 0xFF80;

std::uint32_t Tpwp() { return static_cast<std::uint32_t>(pg.Tpwp); }

struct PowerCycle {
    PicLink link{*PicLinkRowOf(kAlgo)};
    PowerScope off{[this] { link.PowerOff(); }};

    // One word read and taken at once (UsbRdData).
    int ReadNow(int code, std::uint16_t& word) {
        PinSampler one;
        link.ReadInto(code, one);
        if (one.Collect() != 1) return -1;
        word = PicLink::Word(one);
        OpState.read_d = word;
        return 1;
    }
    // The word or row loaded is written: Begin Programming Only, the
    // programming time, End Programming.
    void Cycle() {
        link.Cmd(kPicBeginPgmOnly);
        HwFunc.DelayUs(Tpwp());
        link.Cmd(kPicEndPgm23);
    }
    // Data byte 0 answers at the next multiple of the data size.
    void ToData(std::uint32_t pointer) { link.Skip((kDataBytes - pointer % kDataBytes) % kDataBytes); }
};

// The data step of one data-EEPROM byte at its buffer byte.
int DataByteStep(int type, std::uint32_t i, std::uint8_t value) {
    const std::uint32_t at = kDataByteAddr + i;
    const std::uint8_t buf = GetBufByte(at);
    OpState.read_d = value;
    OpState.CurAddr = i;
    switch (type) {
        case 2:
            SetBufByte(at, value);
            return 1;
        case 0:
            return value == 0xFF ? 1 : -1;
        case 3:
            return value == buf ? 1 : -1;
        default:
            return 1;
    }
}

// The configuration check within one power cycle.
int Check(PowerCycle& s, int type, const PicCfgLayout& l) {
    std::uint16_t w = 0;
    if (s.ReadNow(kPicLoadConfig, w) != 1) return -1;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (s.ReadNow(kPicReadProgram, w) != 1) return -1;
        DbgPrintf("Configword16F6xx() ID:%04x", w);
        if (type == 2) SetPicBufWord(kIdAddr + i, static_cast<std::uint16_t>(w & 0xF));
        s.link.Cmd(kPicIncrement);
    }
    s.link.Skip(3);
    if (s.ReadNow(kPicReadProgram, w) != 1) return -1;
    DbgPrintf("Configword16F6xx() CONFIG(2007h):%04x", w);
    int res = PicCellStep(type, kCfg1, w, l.mask1);
    if (res == 1) {
        s.link.Cmd(kPicIncrement);
        if (s.ReadNow(kPicReadProgram, w) != 1) return -1;
        DbgPrintf("Configword16F6xx() CONFIG(2008h):%04x", w);
        res = PicCellStep(type, kCfg2, w, l.mask2);
    }
    SetBufPage(0);
    return res;
}

int Read(int type) {
    const auto l = PicCfgLayoutRow(SubAlgo1);
    if (!l) return -1;
    PowerCycle s;
    if (s.link.Init(kPicOpRead) != 1) return -1;
    s.link.Skip(ChipStart);
    int res = RdLoop16(
        ChipStart, ChipEnd,
        [&] {
            s.link.Read(kPicReadProgram);
            s.link.Cmd(kPicIncrement);
            return 1;
        },
        type);
    if (res != 1) return res;
    s.ToData(ChipEnd + 1);
    std::vector<std::uint16_t> data;
    if (s.link.ReadRun(kPicReadData, kDataBytes, data) != 1) return -1;
    for (std::uint32_t i = 0; i < kDataBytes; ++i)
        if (DataByteStep(type, i, static_cast<std::uint8_t>(data[i])) != 1) {
            SetBufPage(0);
            return -1;
        }
    SetBufPage(0);
    if (type == 0 || type == 2) res = Check(s, type, *l);
    return res;
}

int Program() {
    PowerCycle s;
    if (s.link.Init(kPicOpProgram) != 1) return -1;
    s.link.Skip(ChipStart);
    CellWriter w;
    w.width = 16;
    w.pageCells = std::max(pg.Page, 1);
    w.Page = [&](std::uint32_t, std::span<const std::uint32_t> values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) s.link.Cmd(kPicIncrement);
            s.link.Load(kPicLoadProgram, values[i] & kWord);
        }
        s.Cycle();
        s.link.Cmd(kPicIncrement);
        return 1;
    };
    const int res = WalkProgram(DeviceRange(), w);
    if (res != 1) return res;
    s.ToData(ChipEnd + 1);
    for (std::uint32_t i = 0; i < kDataBytes; ++i) {
        OpState.CurAddr = i;
        if (const int e = AddrModCheck(i); e != 1) return e;
        const std::uint8_t b = GetBufByte(kDataByteAddr + i);
        if (b != 0xFF) {
            s.link.Load(kPicLoadData, b);
            s.Cycle();
        }
        s.link.Cmd(kPicIncrement);
    }
    SetBufPage(0);
    return FinalPollingCheck(kDataBytes - 1);
}

int Erase() {
    PowerCycle s;
    if (s.link.Init(kPicOpErase5V) != 1) return -1;
    std::uint16_t w = 0;
    if (s.ReadNow(kPicLoadConfig, w) != 1) return -1;
    s.link.Cmd(kPicChipErase);
    HwFunc.DelayMs(kChipEraseMs);
    return 1;
}

}  // namespace

int Id16F8x() {
    PowerCycle s;
    if (s.link.Init(kPicOpRead) != 1) return -1;
    std::uint16_t w = 0;
    if (s.ReadNow(kPicLoadConfig, w) != 1) return -1;
    s.link.Skip(6);
    if (s.ReadNow(kPicReadProgram, w) != 1) return -1;
    s.link.PowerOff();
    DbgPrintf("Id16F8x() ID:%x", w);
    IdRd = 0;
    IdRd2 = w & 0xFFF0;
    return 1;
}

int Configword16F6xx(int type) {
    const auto l = PicCfgLayoutRow(SubAlgo1);
    if (!l) return -1;
    PowerCycle s;
    if (s.link.Init(kPicOpRead) != 1) return -1;
    return Check(s, type, *l);
}

int Sec16F8x() {
    const auto l = PicCfgLayoutRow(SubAlgo1);
    if (!l) return -1;
    {
        PowerCycle s;
        if (s.link.Init(kPicOpProgram) != 1) return -1;
        std::uint16_t w = 0;
        if (s.ReadNow(kPicLoadConfig, w) != 1) return -1;
        s.link.Cmd(kPicBeginErasePgm);
        HwFunc.DelayUs(Tpwp());
        s.link.Cmd(kPicEndPgm23);
        for (std::uint32_t i = 0; i < 4; ++i) {
            const auto id = static_cast<std::uint16_t>(PicBufWord(kIdAddr + i) | kIdFill);
            DbgPrintf("Sec16F8x() ID[i]:%04x", id);
            if (i) s.link.Cmd(kPicIncrement);
            s.link.Load(kPicLoadProgram, id);
        }
        s.Cycle();
        s.link.Cmd(kPicIncrement);
        s.link.Skip(3);
        const auto w1 = static_cast<std::uint16_t>(PicBufWord(kCfg1) | ~l->mask1);
        DbgPrintf("Sec16F8x() ConfigWord1:%04x", w1);
        s.link.Load(kPicLoadProgram, w1);
        s.Cycle();
        s.link.Cmd(kPicIncrement);
        const auto w2 = static_cast<std::uint16_t>(PicBufWord(kCfg2) | ~l->mask2);
        DbgPrintf("Sec16F8x() ConfigWord2:%04x", w2);
        s.link.Load(kPicLoadProgram, w2);
        s.Cycle();
        SetBufPage(0);
    }
    PowerCycle s;
    if (s.link.Init(kPicOpRead) != 1) return -1;
    return Check(s, 3, *l);
}

void RegisterPic16F6xx() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id16F8x;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Security = Sec16F8x;
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
