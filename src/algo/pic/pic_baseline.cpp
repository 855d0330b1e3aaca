// PIC12C5xx (algorithm 114) and PIC16F5x (404). The PIC12C5xx parts keep an
// oscillator calibration word in their last program word, with a backup copy
// four words after the IDs: reads for checking leave it out, and an erase
// writes both back.
#include "algo/pic/pic_baseline.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "algo/pic/pic_otp_pulse.h"
#include "algo/pic/pic_serial.h"
#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kAlgo12C5xx = 114, kAlgo16F5x = 404;
constexpr std::uint16_t kWord12 = 0xFFF;
constexpr std::uint32_t kFlashAfter = 100;  // HwFunc.Delay after a flash program cycle
constexpr std::uint32_t kBulkEraseMs = 10;
constexpr std::uint32_t kBackupOffset = 5;  // calibration word -> its backup (ID address + 4)
constexpr int kSplitSubAlgo = 14;           // program memory 0-1023 with the calibration at 1022-1023
constexpr std::uint32_t kSplitLow = 1021, kSplitHigh = 1024, kSplitExtraEnd = 1088;
constexpr std::uint32_t kCalBufferAddrWord = 64;  // option-area word of the "Buffer Address"
constexpr std::uint32_t kWordSpace = 0x1000;      // 12-bit parts address 4K words

struct Session {
    explicit Session(int algo) : link(*PicLinkRowOf(algo)) {}
    PicLink link;
    PowerScope off{[this] { link.PowerOff(); }};
};

// ---- PIC12C5xx ----

bool IsFlash() { return SubAlgo1 == 1; }

// The device's row, or none (logged) for a SubAlgo past the table or a
// SubAlgo1 that is neither OTP (0) nor flash (1); checked before any power-up.
std::optional<Pic12C5xxRow> Row114() {
    const auto row = Pic12C5xxRowOf(SubAlgo);
    if (!row) return std::nullopt;
    if (SubAlgo1 > 1) {
        LogLine("Wrong setting!");
        return std::nullopt;
    }
    return row;
}

// One program cycle of a flash part: Load Data, Begin Programming, the
// write time, End Programming and the settling delay.
void FlashCycle(PicLink& link, std::uint32_t word) {
    link.Load(kPicLoadProgram, word);
    link.Cmd(kPicBeginErasePgm);
    HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    link.Cmd(kPicEndPgm14);
    HwFunc.Delay(kFlashAfter);
}

// The word at the pointer, compared under mask: a single cycle with
// read-back on flash, the OTP pulse rule otherwise.
int WriteWord(PicLink& link, std::uint32_t word, std::uint16_t mask) {
    if (!IsFlash()) return PicOtpProgramWord(link, kPicOtpBaseline, word, mask);
    OpState.pgm_d = word;
    if ((word & kWord12) == kWord12) return 1;
    FlashCycle(link, word);
    if (!LptDirect) return 1;
    link.Read(kPicReadProgram);
    return (OpState.read_d & mask) == (word & mask) ? 1 : -1;
}

std::uint16_t CfgMask(const Pic12C5xxRow& row, int type) { return SubAlgo == 4 && type == 3 ? 0x3F : row.cfgMask; }

// The configuration word at the pointer (right after entry) as a data step.
int CfgStep(PicLink& link, const Pic12C5xxRow& row, int type) {
    PinSampler one;
    link.ReadInto(kPicReadProgram, one);
    if (one.Collect() != 1) return -1;
    return PicCellStep(type, row.cfgAddr, PicLink::Word(one), CfgMask(row, type));
}

int ReadWords(PicLink& link, std::uint32_t first, std::uint32_t last, int type) {
    return RdLoop16(
        first, last,
        [&] {
            link.Read(kPicReadProgram);
            link.Cmd(kPicIncrement);
            return 1;
        },
        type);
}

int Read114(int type) {
    const auto row = Row114();
    if (!row) return -1;
    Session s(kAlgo12C5xx);
    if (s.link.Init(kPicOpRead) != 1) return -1;
    const bool withCfg = type == 2 || type == 0;
    if (withCfg && CfgStep(s.link, *row, type) != 1) return -1;
    s.link.Cmd(kPicIncrement);
    OpState.DataMask = kWord12;
    int res;
    if (type == 2) {
        res = ReadWords(s.link, 0, ChipEnd, type);
    } else if (SubAlgo == kSplitSubAlgo) {
        // The calibration words at 1022 and 1023 are passed over.
        res = ReadWords(s.link, 0, kSplitLow, type);
        if (res == 1) {
            s.link.Skip(2);
            OpState.Cur += 2;
            res = ReadWords(s.link, kSplitHigh, ChipEnd > 0 ? ChipEnd - 1 : 0, type);
        }
    } else {
        res = ReadWords(s.link, 0, ChipEnd > 0 ? ChipEnd - 1 : 0, type);
    }
    if (res != 1) return res;
    // To the IDs, which follow the last program word: a read has already
    // passed the calibration word, a check stops before it.
    if (type != 2) s.link.Cmd(kPicIncrement);
    if (!withCfg) return res;
    PinSampler ids;
    for (int i = 0; i < 4; ++i) {
        s.link.ReadInto(kPicReadProgram, ids);
        s.link.Cmd(kPicIncrement);
    }
    s.link.ReadInto(kPicReadProgram, ids);
    if (ids.Collect() != 1) return -1;
    if (type == 2) {
        for (std::uint32_t i = 0; i < 4; ++i)
            SetPicBufWord(row->idAddr + i, static_cast<std::uint16_t>(PicLink::Word(ids) & 0xF));
        SetBufPage(0);
    }
    return 1;
}

// The chip's calibration word into the buffer at the option's address, for
// the flash parts with the option set.
int CaptureCalibration(std::uint32_t bufAddr) {
    Session s(kAlgo12C5xx);
    if (s.link.Init(kPicOpRead) != 1) return -1;
    s.link.Skip(1 + ChipEnd);
    PinSampler one;
    s.link.ReadInto(kPicReadProgram, one);
    s.link.PowerOff();
    if (one.Collect() != 1) return -1;
    const std::uint16_t cal = PicLink::Word(one);
    SetPicBufWord(bufAddr, cal);
    SetBufPage(0);
    DbgPrintf("OSCCAL:%04Xh", cal);
    return 1;
}

int Program114() {
    const auto row = Row114();
    if (!row) return -1;
    const bool capture = (SubAlgo == 2 || SubAlgo == 3) && IsFlash() && svPic12CalWord.Get() != 0;
    if (capture) {
        const std::uint32_t bufAddr = OptBuf16[kCalBufferAddrWord];
        if (bufAddr >= kWordSpace) {
            LogLine("Wrong setting!");
            return -1;
        }
        if (CaptureCalibration(bufAddr) != 1) return -1;
    }
    Session s(kAlgo12C5xx);
    if (s.link.Init(kPicOpProgram) != 1) return -1;
    s.link.Cmd(kPicIncrement);
    auto cell = [&] {
        const std::uint32_t v = OpState.pgm_d & kWord12;
        if (v != kWord12 && WriteWord(s.link, v, kWord12) != 1) return -1;
        s.link.Cmd(kPicIncrement);
        return 1;
    };
    int res = PgmLoop16(0, row->lastWord, cell);
    if (res == 1 && SubAlgo == kSplitSubAlgo) {
        OpState.Cur += 1;
        s.link.Cmd(kPicIncrement);
        res = PgmLoop16(kSplitHigh, kSplitExtraEnd, cell);
    }
    return res;
}

int Security114() {
    const auto row = Row114();
    if (!row) return -1;
    {
        Session s(kAlgo12C5xx);
        if (s.link.Init(kPicOpProgram) != 1) return -1;
        std::uint32_t w = PicBufWord(row->cfgAddr) & row->cfgMask;
        if (SubAlgo == 4) w = (w & 0x10) ? w | 0xFC0 : w & 0x2F;
        if (w != row->cfgMask && WriteWord(s.link, w, row->cfgMask) != 1) return -1;
        s.link.Skip(CurDev.Size + 1);
        for (std::uint32_t i = 0; i < 4; ++i) {
            if (WriteWord(s.link, PicBufWord(row->idAddr + i) & 0xFu, 0x000F) != 1) return -1;
            s.link.Cmd(kPicIncrement);
        }
        SetBufPage(0);
    }
    Session s(kAlgo12C5xx);
    if (s.link.Init(kPicOpRead) != 1) return -1;
    return CfgStep(s.link, *row, 3);
}

// Reads the calibration word (and its backup), erases, and writes them back.
int Erase114() {
    const auto row = Row114();
    if (!row) return -1;
    const bool split = SubAlgo == kSplitSubAlgo;
    std::uint16_t cal = kWord12, backup = kWord12;
    {
        Session s(kAlgo12C5xx);
        if (s.link.Init(kPicOpRead) != 1) return -1;
        PinSampler words;
        s.link.Skip(split ? kSplitHigh : CurDev.Size);
        s.link.ReadInto(kPicReadProgram, words);
        if (!split) {
            s.link.Skip(kBackupOffset);
            s.link.ReadInto(kPicReadProgram, words);
        }
        s.link.PowerOff();
        if (words.Collect() != 1) return -1;
        cal = PicLink::Word(words);
        if (!split) backup = PicLink::Word(words);
        DbgPrintf("OSCCAL:%04Xh", cal);
    }
    {
        Session s(kAlgo12C5xx);
        if (s.link.Init(kPicOpProgram) != 1) return -1;
        if (split) {
            for (std::uint32_t i = 0; i < CurDev.Size; ++i) {
                s.link.Cmd(kPicIncrement);
                s.link.Cmd(kPicBulkErasePgm);
                HwFunc.DelayMs(kBulkEraseMs);
            }
        } else {
            s.link.Skip(CurDev.Size + kBackupOffset);
            s.link.Cmd(kPicBulkErasePgm);
            HwFunc.DelayMs(kBulkEraseMs);
        }
    }
    Session s(kAlgo12C5xx);
    if (s.link.Init(kPicOpProgram) != 1) return -1;
    s.link.Skip(split ? kSplitHigh : CurDev.Size);
    int res = WriteWord(s.link, cal, kWord12);
    if (!split) {
        s.link.Skip(kBackupOffset);
        if (res == 1) res = WriteWord(s.link, backup, kWord12);
    }
    return res;
}

// ---- PIC16F5x ----

void Cycle16F5x(PicLink& link) {
    link.Cmd(kPicBeginErasePgm);
    HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    link.Cmd(kPicEndPgm14);
    HwFunc.Delay(kFlashAfter);
}

// Configuration check at the pointer right after entry, then Increment.
int Cfg16F5x(PicLink& link, const PicCfgLayout& row, int type) {
    PinSampler one;
    link.ReadInto(kPicReadProgram, one);
    if (one.Collect() != 1) return -1;
    const std::uint16_t v = PicLink::Word(one);
    DbgPrintf("Configword16F5x() CONFIG(%Xh):%04x", row.addr1, v);
    const int r = PicCellStep(type, row.addr1, v, row.mask1);
    link.Cmd(kPicIncrement);
    return r;
}

int Ids16F5x(PicLink& link, const PicCfgLayout& row, int type) {
    PinSampler ids;
    for (int i = 0; i < 4; ++i) {
        link.ReadInto(kPicReadProgram, ids);
        link.Cmd(kPicIncrement);
    }
    if (ids.Collect() != 1) return -1;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint16_t v = PicLink::Word(ids);
        DbgPrintf("Configword16F5x() read_d:%04x", v);
        if (PicCellStep(type, row.idAddr + i, v, 0x000F) != 1) return -1;
    }
    SetBufPage(0);
    return 1;
}

int Read404(int type) {
    const auto row = PicCfgLayoutRow(SubAlgo1);
    if (!row) return -1;
    Session s(kAlgo16F5x);
    if (s.link.Init(kPicOpRead) != 1) return -1;
    const bool withCfg = type == 2 || type == 0;
    if (withCfg) {
        if (Cfg16F5x(s.link, *row, type) != 1) return -1;
    } else {
        s.link.Cmd(kPicIncrement);
    }
    s.link.Skip(ChipStart);
    const int res = ReadWords(s.link, ChipStart, ChipEnd, type);
    if (res != 1 || !withCfg) return res;
    // The IDs follow the last program word, wherever the range ended.
    if (CurDev.Size > ChipEnd + 1) s.link.Skip(CurDev.Size - ChipEnd - 1);
    return Ids16F5x(s.link, *row, type);
}

int Program404() {
    const auto row = PicCfgLayoutRow(SubAlgo1);
    if (!row) return -1;
    Session s(kAlgo16F5x);
    if (s.link.Init(kPicOpProgram) != 1) return -1;
    s.link.Cmd(kPicIncrement);
    s.link.Skip(ChipStart);
    CellWriter w;
    w.width = 16;
    w.pageCells = std::max(pg.Page, 1);
    w.Page = [&](std::uint32_t, std::span<const std::uint32_t> values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) s.link.Cmd(kPicIncrement);
            s.link.Load(kPicLoadProgram, values[i] & 0x3FFF);
        }
        Cycle16F5x(s.link);
        s.link.Cmd(kPicIncrement);
        return 1;
    };
    if (w.pageCells == 1) {
        w.Cell = [&](std::uint32_t) {
            s.link.Load(kPicLoadProgram, OpState.pgm_d & 0x3FFF);
            Cycle16F5x(s.link);
            s.link.Cmd(kPicIncrement);
            return 1;
        };
        w.Page = nullptr;
    }
    return WalkProgram(DeviceRange(), w);
}

int Erase404() {
    if (!PicCfgLayoutRow(SubAlgo1)) return -1;
    Session s(kAlgo16F5x);
    if (s.link.Init(kPicOpProgram) != 1) return -1;
    s.link.Skip(CurDev.Size + 1);
    s.link.Cmd(kPicBulkErasePgm);
    HwFunc.DelayMs(kBulkEraseMs);
    return 1;
}

}  // namespace

int Sec16F5x() {
    const auto row = PicCfgLayoutRow(SubAlgo1);
    if (!row) return -1;
    {
        Session s(kAlgo16F5x);
        if (s.link.Init(kPicOpProgram) != 1) return -1;
        const auto word = static_cast<std::uint16_t>(PicBufWord(row->addr1) | ~row->mask1);
        s.link.Load(kPicLoadProgram, word);
        DbgPrintf("Sec16F5x() ConfigWord:%04x", word);
        Cycle16F5x(s.link);
    }
    {
        Session s(kAlgo16F5x);
        if (s.link.Init(kPicOpProgram) != 1) return -1;
        s.link.Skip(CurDev.Size + 1);
        for (std::uint32_t i = 0; i < 4; ++i) {
            const auto id = static_cast<std::uint16_t>(PicBufWord(row->idAddr + i) | 0xFF80);
            s.link.Load(kPicLoadProgram, id);
            DbgPrintf("Sec16F5x() ID[i]:%04x", id);
            Cycle16F5x(s.link);
            s.link.Cmd(kPicIncrement);
        }
        SetBufPage(0);
    }
    Session s(kAlgo16F5x);
    if (s.link.Init(kPicOpRead) != 1) return -1;
    if (Cfg16F5x(s.link, *row, 3) != 1) return -1;
    s.link.Skip(CurDev.Size);
    return Ids16F5x(s.link, *row, 3);
}

void RegisterPicBaseline() {
    AlgoRecord a;
    a.Group = 8;
    a.ReadId = OpNotAvail;
    a.Read = Read114;
    a.Program = Program114;
    a.Erase = Erase114;
    a.Security = Security114;
    a.Option = DevOptionRoutine(kAlgo12C5xx);
    AddAlgoRecord(AlgoTableId::Main, kAlgo12C5xx, a);

    AlgoRecord b;
    b.Group = 6;
    b.ReadId = OpNotAvail;
    b.Read = Read404;
    b.Program = Program404;
    b.Erase = Erase404;
    b.Security = Sec16F5x;
    b.Option = DevOptionRoutine(kAlgo16F5x);
    AddAlgoRecord(AlgoTableId::Main, kAlgo16F5x, b);
}

}  // namespace fennick
