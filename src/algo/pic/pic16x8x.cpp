// The PIC16x8x EEPROM PICs and the two-word flash PICs (algorithm 112).
// One-word parts program each word with an erase-and-write cycle and carry
// 64 data bytes; flag 200h (F2W) marks the parts that program two words at
// once, end each write with command 14 and have no data EEPROM. Flags 400h
// and 800h add steps to the erase of the one-word parts. SubAlgo chooses how
// Security copies the protection bits into the configuration word.
#include "algo/pic/pic16x8x.h"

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

constexpr int kAlgo = 112;
constexpr std::uint32_t kF2W = 0x200, kFEraA = 0x400, kFEraB = 0x800;
constexpr std::uint16_t kWord = 0x3FFF, kByte = 0xFF;
constexpr std::uint32_t kIdAddr = 0x2000, kCfgAddr = 0x2007, kDataAddr = 0x2100;
constexpr std::uint32_t kDataBytes = 64;
constexpr std::uint32_t kDataPage = 256;   // data byte 0 answers at a multiple of this
constexpr int kClearVpp = 130;             // 13.0 V for the protection-clearing sequence
constexpr std::uint32_t kClearMs = 11;     // each clearing or data-erase cycle
constexpr std::uint32_t kTwoWordEraseMs = 30;
constexpr std::uint16_t kIdFill = 0xFF80;  // ID words: the nibble, the other bits set

bool Has(std::uint32_t flag) { return (CurDev.DevFlags & flag) != 0; }
std::uint32_t Tpwp() { return static_cast<std::uint32_t>(pg.Tpwp); }

struct PowerCycle {
    PicLink link{*PicLinkRowOf(kAlgo)};
    PowerScope off{[this] { link.PowerOff(); }};

    PowerCycle() { link.SetLowFramedReads(Has(kF2W)); }

    // Load Configuration with its data frame: without one the part takes the
    // next command and frame as that data and runs out of step.
    void LoadConfig() { link.Load(kPicLoadConfig, kWord); }

    // The single-word write of Security and Erase: a word of 3FFFh is left
    // as it is; otherwise written and read back. 1 when it matches under m.
    int WriteWord(std::uint16_t word, std::uint16_t m) {
        if ((word & kWord) == kWord) return 1;
        link.Load(kPicLoadProgram, word);
        link.Cmd(kPicBeginErasePgm);
        HwFunc.DelayUs(Tpwp());
        if (Has(kF2W)) link.Cmd(kPicEndPgm14);
        PinSampler one;
        link.ReadInto(kPicReadProgram, one);
        if (one.Collect() != 1) return -1;
        OpState.read_d = PicLink::Word(one);
        return (OpState.read_d & m) == (word & m) ? 1 : -1;
    }

    // The word routine of a one-word part: a blank word is left as it is;
    // otherwise loaded (command 3 for a data byte) and written, read back on
    // the direct path. Then the address moves on. -1 on a read-back that
    // differs under m.
    int ProgramWord(std::uint16_t v, std::uint16_t m, bool data) {
        const std::uint16_t blank = data ? kByte : kWord;
        v &= blank;
        int res = 1;
        if (v != blank) {
            link.Load(data ? kPicLoadData : kPicLoadProgram, v);
            link.Cmd(kPicBeginErasePgm);
            HwFunc.DelayUs(Tpwp());
            if (LptDirect) {
                link.Read(data ? kPicReadData : kPicReadProgram);
                if ((OpState.read_d & m) != (v & m)) res = -1;
            }
        }
        link.Cmd(kPicIncrement);
        return res;
    }

    // The data EEPROM answers from the next multiple of 256 (the part's data
    // pointer is the low bits of the address counter).
    void ToData(std::uint32_t pointer) { link.Skip((kDataPage - pointer % kDataPage) % kDataPage); }
};

// The IDs and the configuration word from the chip into the working values
// and the buffer.
int ReadConfig() {
    PowerCycle s;
    if (s.link.Init(kPicOpRead) != 1) return -1;
    s.LoadConfig();
    s.link.Load(kPicLoadProgram, kWord);
    std::vector<std::uint16_t> ids;
    if (s.link.ReadRun(kPicReadProgram, 4, ids) != 1) return -1;
    s.link.Skip(3);
    PinSampler one;
    s.link.ReadInto(kPicReadProgram, one);
    if (one.Collect() != 1) return -1;
    const std::uint16_t word = PicLink::Word(one);
    s.link.PowerOff();
    for (std::uint32_t i = 0; i < 4; ++i) {
        PicIdNibbles[i] = ids[i] & 0xFu;
        SetPicBufWord(kIdAddr + i, static_cast<std::uint16_t>(ids[i] & 0xF));
    }
    PicCfgWord = word;
    SetPicBufWord(kCfgAddr, word);
    SetBufPage(0);
    return 1;
}

}  // namespace

std::optional<Pic112SecWord> SecPIC112Word(int subAlgo, std::uint32_t cfg) {
    const bool cpOff = (cfg & 0x10) != 0;
    std::uint32_t w = 0, b = kWord;
    switch (subAlgo) {
        case 0:
            w = cfg | 0x3FE0;
            b = 0x001F;
            break;
        case 1:
            w = cpOff ? cfg | 0x3FF0 : cfg & 0x000F;
            break;
        case 2:
            w = cpOff ? cfg | 0x3F70 : cfg & 0x008F;
            break;
        case 3:
            // The two copies of CP1:CP0 (bits 11:10 into 13:12); bit 9 is not
            // implemented and written set.
            w = (cfg & 0x0DFF) | ((cfg & 0x0C00) << 2) | 0x0200;
            break;
        case 4:
            w = cfg | 0x3FA0;
            b = 0x005F;
            break;
        default:
            return std::nullopt;
    }
    return Pic112SecWord{static_cast<std::uint16_t>(w & kWord), static_cast<std::uint16_t>(b)};
}

std::uint16_t Era112CfgValue(int subAlgo) { return subAlgo == 3 ? 0x0200 : 0x3FE0; }

void RdConfigPIC_112() { ReadConfig(); }

int SecPIC_112() {
    // The buffer holds what the dialog or the file set: the working value is
    // taken from it, never from an earlier device or load.
    OptPicLoadCfg();
    const auto sec = SecPIC112Word(SubAlgo, PicCfgWord);
    if (!sec) {
        // An unknown row would burn a configuration of 0 (all protected).
        LogLine(" Wrong SubAlgo!");
        return -1;
    }
    PowerCycle s;
    if (s.link.Init(kPicOpProgram) != 1) return -1;
    s.LoadConfig();
    s.link.Load(kPicLoadProgram, kWord);
    for (std::size_t i = 0; i < 4; ++i) {
        s.WriteWord(static_cast<std::uint16_t>(PicIdNibbles[i] | kIdFill), kWord);
        s.link.Cmd(kPicIncrement);
    }
    s.link.Skip(3);
    OpState.pgm_d = sec->word;
    const int res = s.WriteWord(sec->word, sec->compareMask);
    DbgPrintf("read_d:%04x, pgm_d:%04x", OpState.read_d, sec->word);
    s.link.PowerOff();
    return res;
}

namespace {

int ReadId() {
    PowerCycle s;
    if (s.link.Init(kPicOpReadId) != 1) return -1;
    PinSampler two;
    s.link.ReadInto(kPicLoadConfig, two);
    s.link.Skip(6);
    s.link.ReadInto(kPicReadProgram, two);
    if (two.Collect() != 1) return -1;
    s.link.PowerOff();
    const std::uint16_t mfg = PicLink::Word(two), dev = PicLink::Word(two);
    DbgPrintf("MfgIdRd:%04X DevIdRd:%04X", mfg, dev);
    IdRd = 0;
    IdRd2 = dev & 0x3FE0;
    return 1;
}

int Read(int type) {
    {
        PowerCycle s;
        if (s.link.Init(kPicOpRead) != 1) return -1;
        s.link.Skip(ChipStart);
        const int res = RdLoop16(
            ChipStart, ChipEnd,
            [&] {
                s.link.Read(kPicReadProgram);
                s.link.Cmd(kPicIncrement);
                return 1;
            },
            type);
        if (res != 1) return res;
        if (!Has(kF2W)) {
            s.ToData(ChipEnd + 1);
            std::vector<std::uint16_t> data;
            if (s.link.ReadRun(kPicReadData, kDataBytes, data) != 1) return -1;
            for (std::uint32_t i = 0; i < kDataBytes; ++i) {
                OpState.CurAddr = i;
                if (PicDataStep(type, kDataAddr + i, static_cast<std::uint8_t>(data[i])) != 1) return -1;
            }
            SetBufPage(0);
        }
    }
    if (type == 2) {
        if (ReadConfig() != 1) return -1;
        OptPicRefresh();
    }
    return 1;
}

int Program() {
    PowerCycle s;
    if (s.link.Init(kPicOpProgram) != 1) return -1;
    CellWriter w;
    w.width = 16;
    if (Has(kF2W)) {
        // The part writes the two words of an even and odd address together.
        // A range that starts or ends inside a pair fills the other half with
        // 3FFFh, which leaves that cell as it is.
        s.link.Skip(ChipStart & ~1u);
        w.pageCells = 2;
        w.Page = [&](std::uint32_t addr, std::span<const std::uint32_t> values) {
            const bool odd = addr & 1;
            const auto first = static_cast<std::uint16_t>(odd ? kWord : values[0] & kWord);
            const auto second =
                static_cast<std::uint16_t>(odd ? values[0] & kWord : values.size() > 1 ? values[1] & kWord : kWord);
            if (first == kWord && second == kWord) {
                s.link.Cmd(kPicIncrement);
            } else {
                s.link.Load(kPicLoadProgram, first);
                s.link.Cmd(kPicIncrement);
                s.link.Load(kPicLoadProgram, second);
                s.link.Cmd(kPicBeginErasePgm);
                HwFunc.DelayUs(Tpwp());
                s.link.Cmd(kPicEndPgm14);
            }
            s.link.Cmd(kPicIncrement);
            return 1;
        };
        return WalkProgram(DeviceRange(), w);
    }
    s.link.Skip(ChipStart);
    w.Cell = [&](std::uint32_t) { return s.ProgramWord(static_cast<std::uint16_t>(OpState.pgm_d), kWord, false); };
    const int res = WalkProgram(DeviceRange(), w);
    if (res != 1) return res;
    s.ToData(ChipEnd + 1);
    for (std::uint32_t i = 0; i < kDataBytes; ++i) {
        OpState.CurAddr = i;
        if (s.ProgramWord(PicBufWord(kDataAddr + i), kByte, true) != 1) {
            SetBufPage(0);
            return -1;
        }
    }
    SetBufPage(0);
    return 1;
}

// Commands 1 and 7, then a begin or nothing.
void ClearSteps(PicLink& link) {
    link.Cmd(kPicClearCp1);
    link.Cmd(kPicClearCp2);
}

int Erase() {
    PowerCycle s;
    if (s.link.Init(kPicOpProgram) != 1) return -1;
    if (Has(kF2W)) {
        s.LoadConfig();
        s.link.Cmd(kPicBulkErasePgm);
        s.link.Cmd(kPicBeginErasePgm);
        HwFunc.DelayMs(kTwoWordEraseMs);
        s.link.Cmd(kPicEndPgm14);
        return 1;
    }
    // The value loaded at the start of the configuration area is the one
    // written at 2007h, whatever the buffer holds there.
    const std::uint16_t v = Era112CfgValue(SubAlgo);
    s.LoadConfig();
    s.link.Load(kPicLoadProgram, v);
    s.link.Skip(7);
    // Written through the word routine of Program; a read-back that differs
    // does not stop the erase.
    s.ProgramWord(v, 0x000F, false);
    HwFunc.VppOnOff(0, 0);
    HwFunc.DelayMs(1);
    HwFunc.VppOnOff(1, kClearVpp);
    HwFunc.Delay(100);
    // The protection-clearing sequence.
    s.LoadConfig();
    s.link.Skip(7);
    ClearSteps(s.link);
    s.link.Cmd(kPicBeginErasePgm);
    HwFunc.DelayMs(kClearMs);
    ClearSteps(s.link);
    if (Has(kFEraA)) {
        s.link.Load(kPicLoadProgram, kWord);
        s.link.Cmd(kPicBulkEraseData);
        s.link.Cmd(kPicBeginErasePgm);
        HwFunc.DelayMs(kClearMs);
    } else if (Has(kFEraB)) {
        s.link.Load(kPicLoadData, kWord);
        s.link.Skip(7);
        ClearSteps(s.link);
        s.link.Cmd(kPicBeginErasePgm);
        HwFunc.DelayMs(kClearMs);
        ClearSteps(s.link);
    }
    return 1;
}

}  // namespace

void RegisterPic16x8x() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Security = SecPIC_112;
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
    auto& slot = PicCfgRoutineSlotOf(PicCfgRoutines::Pic112);
    slot.read = RdConfigPIC_112;
    slot.readChecked = ReadConfig;
    slot.program = SecPIC_112;
    slot.programName = "SecPIC_112";
}

}  // namespace fennick
