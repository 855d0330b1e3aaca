// The first flash and EEPROM generation of 14-bit PICs (algorithm 121). Four
// device flags choose the variant: rows of words ended by command 23 and
// chip erase by command 31; an oscillator calibration word behind program
// memory and band-gap bits in the configuration word that an erase must keep;
// a slower data EEPROM; and words ended by command 10 with no data EEPROM.
// SubAlgo gives the data-EEPROM size, SubAlgo1 the configuration mask.
#include "algo/pic/pic16f8xx.h"

#include <optional>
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

constexpr int kAlgo = 121;
constexpr std::uint32_t kFRow = 0x100, kFCal = 0x200, kFSlowData = 0x400, kFEndCmd10 = 0x800;
constexpr std::uint16_t kWord = 0x3FFF;
constexpr std::uint32_t kIdAddr = 0x2000, kCfgAddr = 0x2007, kDataAddr = 0x2100;
constexpr std::uint32_t kSlowDataUs = 6000, kRowCfgMs = 5;
constexpr std::uint32_t kDataPage = 256;

bool Has(std::uint32_t flag) { return (CurDev.DevFlags & flag) != 0; }

// Data-EEPROM bytes by SubAlgo; none (logged) for an unlisted value.
std::optional<std::uint32_t> DataBytes() {
    switch (SubAlgo) {
        case 0:
            return 64u;
        case 1:
            return 128u;
        case 2:
            return 256u;
        case 16:
            return 0u;
        default:
            LogLine(" Wrong SubAlgo!");
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::uint32_t> Pic16F8xxDataBytes() { return DataBytes(); }

std::optional<std::uint16_t> Cfg121Mask(int subAlgo1) {
    switch (subAlgo1) {
        case 19:
        case 20:
        case 24:
            return 0x3BFF;
        case 26:
        case 27:
            return 0x2FCF;
        case 28:
            return 0x01FF;
        case 30:
            return 0x3FFF;
        case 31:
            return 0x21FF;
        case 32:
            return 0x03FF;
        default:
            return std::nullopt;
    }
}

std::uint16_t Sec16F8xxWord(int subAlgo1, std::uint32_t cfgWord) {
    std::uint32_t w = Cfg121Mask(subAlgo1).value_or(0) & cfgWord;
    if (subAlgo1 == 19 || subAlgo1 == 20 || subAlgo1 == 24) w = (w & 0xFFF) | (w & 0x30) << 8;  // CP copies
    if (subAlgo1 == 28) w |= 0x3000;
    return static_cast<std::uint16_t>(w);
}

namespace {

// The mask of the current device; none (logged) for an unlisted SubAlgo1.
std::optional<std::uint16_t> Mask() {
    const auto m = Cfg121Mask(SubAlgo1);
    if (!m) LogLine("Wrong Setting!");
    return m;
}

struct Session {
    PicLink link{*PicLinkRowOf(kAlgo)};
    PowerScope off{[this] { link.PowerOff(); }};

    // Load Configuration always carries its data frame: without one the
    // part would take the next command and frame as that data and read the
    // rest of the stream out of step (a stray 1Fh there is Chip Erase).
    void LoadConfig() { link.Load(kPicLoadConfig, kWord); }
    // The programming cycle of one word of program memory (and of the IDs).
    void WordCycle() {
        if (Has(kFEndCmd10)) {
            link.Cmd(kPicBeginPgmOnly);
            HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
            link.Cmd(kPicEndPgm10);
            return;
        }
        link.Cmd(Has(kFCal) || Has(kFSlowData) ? kPicBeginErasePgm : kPicBeginPgmOnly);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    }
    void ToData(std::uint32_t pointer) { link.Skip((kDataPage - pointer % kDataPage) % kDataPage); }
};

}  // namespace

void RdConfigPIC16F8xx() {
    const auto mask = Mask();
    if (!mask) return;
    Session s;
    if (s.link.Init(kPicOpReadId) != 1) return;
    s.LoadConfig();
    s.link.Load(kPicLoadProgram, kWord);
    std::vector<std::uint16_t> ids, cfg;
    if (s.link.ReadRun(kPicReadProgram, 4, ids) != 1) return;
    s.link.Skip(3);
    PinSampler one;
    s.link.ReadInto(kPicReadProgram, one);
    if (one.Collect() != 1) return;
    const std::uint16_t word = PicLink::Word(one);
    s.link.PowerOff();
    for (std::uint32_t i = 0; i < 4; ++i) {
        DbgPrintf("RdConfigPIC16F8xx() ID[%d]:%04X", i, ids[i]);
        PicIdNibbles[i] = ids[i] & 0xFu;
        SetPicBufWord(kIdAddr + i, static_cast<std::uint16_t>(ids[i] & 0xF));
    }
    DbgPrintf("RdConfigPIC16F8xx() ConfigWord:%04X filter:%04X", word, *mask);
    PicCfgWord = word;
    SetPicBufWord(kCfgAddr, word);
    SetBufPage(0);
}

int Sec16F8xx() {
    // The buffer holds what the dialog or the file set: the working value is
    // taken from it, never from an earlier device or load.
    OptPicLoadCfg();
    if (!Mask()) return -1;
    const std::uint16_t w = Sec16F8xxWord(SubAlgo1, PicCfgWord);
    Session s;
    if (s.link.Init(kPicOpConfig) != 1) return -1;
    s.LoadConfig();
    s.link.Load(kPicLoadProgram, kWord);
    if (Has(kFRow)) {
        for (std::size_t i = 0; i < 4; ++i) {
            if (i) s.link.Cmd(kPicIncrement);
            s.link.Load(kPicLoadProgram, PicIdNibbles[i] | 0xFF80);
        }
        s.link.Cmd(kPicBeginErasePgm);
        HwFunc.DelayMs(kRowCfgMs);
        s.link.Cmd(kPicEndPgm23);
        s.link.Cmd(kPicIncrement);
    } else {
        for (std::size_t i = 0; i < 4; ++i) {
            s.link.Load(kPicLoadProgram, PicIdNibbles[i] | 0xFF80);
            s.WordCycle();
            if (Has(kFEndCmd10)) HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
            s.link.Cmd(kPicIncrement);
        }
    }
    s.link.Skip(3);
    s.link.Load(kPicLoadProgram, w);
    if (Has(kFRow)) {
        s.link.Cmd(kPicBeginErasePgm);
        HwFunc.DelayMs(kRowCfgMs);
        s.link.Cmd(kPicEndPgm23);
    } else {
        s.WordCycle();
        if (Has(kFEndCmd10)) HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    }
    DbgPrintf("Sec16F8xx() %04x", w);
    s.link.PowerOff();
    return 1;
}

namespace {

int ReadId() {
    Session s;
    if (s.link.Init(kPicOpReadId) != 1) return -1;
    s.LoadConfig();
    s.link.Load(kPicLoadProgram, kWord);
    s.link.Skip(6);
    std::vector<std::uint16_t> w;
    const int ok = s.link.ReadRun(kPicReadProgram, 1, w);
    s.link.PowerOff();
    if (ok != 1) return -1;
    IdRd = 0;
    IdRd2 = w[0] & 0x3FE0;
    return 1;
}

int Read(int type) {
    const auto bytes = DataBytes();
    if (!bytes || !Mask()) return -1;
    std::uint16_t cal = 0;
    {
        Session s;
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
        if (!Has(kFEndCmd10)) {
            std::uint32_t pointer = ChipEnd + 1;
            if (Has(kFCal) && type == 2) {
                // The calibration word behind program memory.
                s.link.Skip(CurDev.Size > pointer ? CurDev.Size - pointer : 0);
                pointer = std::max(pointer, CurDev.Size);
                PinSampler one;
                s.link.ReadInto(kPicReadProgram, one);
                if (one.Collect() != 1) return -1;
                cal = PicLink::Word(one);
                SetPicBufWord(CurDev.Size, cal);
                DbgPrintf("OSCCAL:%04Xh", cal);
            }
            if (*bytes) {
                s.ToData(pointer);
                std::vector<std::uint16_t> data;
                if (s.link.ReadRun(kPicReadData, static_cast<int>(*bytes), data) != 1) return -1;
                for (std::uint32_t i = 0; i < *bytes; ++i)
                    if (PicDataStep(type, kDataAddr + i, static_cast<std::uint8_t>(data[i])) != 1) return -1;
            }
            SetBufPage(0);
        }
    }
    if (type == 2) {
        RdConfigPIC16F8xx();
        OptPicRefresh();
        if (Has(kFCal)) LogPrintf("OSCCAL:%04Xh", cal);
    }
    return 1;
}

int Program() {
    const auto bytes = DataBytes();
    if (!bytes || !Mask()) return -1;
    Session s;
    if (s.link.Init(kPicOpProgram) != 1) return -1;
    s.link.Skip(ChipStart);
    CellWriter w;
    w.width = 16;
    if (Has(kFRow)) {
        w.pageCells = std::max(pg.Page, 1);
        w.Page = [&](std::uint32_t, std::span<const std::uint32_t> values) {
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (i) s.link.Cmd(kPicIncrement);
                s.link.Load(kPicLoadProgram, values[i] & kWord);
            }
            s.link.Cmd(kPicBeginPgmOnly);
            HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
            s.link.Cmd(kPicEndPgm23);
            s.link.Cmd(kPicIncrement);
            return 1;
        };
    } else {
        w.Cell = [&](std::uint32_t) {
            const std::uint32_t v = OpState.pgm_d & kWord;
            if (v != kWord) {
                s.link.Load(kPicLoadProgram, v);
                s.WordCycle();
            }
            s.link.Cmd(kPicIncrement);
            return 1;
        };
    }
    int res = WalkProgram(DeviceRange(), w);
    if (res != 1 || Has(kFEndCmd10) || !*bytes) return res;
    s.ToData(ChipEnd + 1);
    for (std::uint32_t i = 0; i < *bytes; ++i) {
        OpState.CurAddr = i;
        if (const int e = AddrModCheck(i); e != 1) return e;
        s.link.Load(kPicLoadData, PicBufWord(kDataAddr + i) & 0xFFu);
        if (Has(kFRow)) {
            s.link.Cmd(kPicBeginPgmOnly);
            HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
            s.link.Cmd(kPicEndPgm23);
        } else {
            s.link.Cmd(Has(kFCal) || Has(kFSlowData) ? kPicBeginErasePgm : kPicBeginPgmOnly);
            HwFunc.DelayUs(Has(kFSlowData) ? kSlowDataUs : static_cast<std::uint32_t>(pg.Tpwp));
        }
        s.link.Cmd(kPicIncrement);
    }
    SetBufPage(0);
    return FinalPollingCheck(*bytes - 1);
}

void Wait() { HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp)); }

// Reads the calibration word and the configuration word with its band-gap
// bits, erases, and writes both back.
int EraseKeepingCalibration() {
    std::uint16_t cal = 0, cfg = 0;
    {
        Session s;
        if (s.link.Init(kPicOpProgram) != 1) return -1;
        s.link.Skip(CurDev.Size);
        PinSampler two;
        s.link.ReadInto(kPicReadProgram, two);
        s.LoadConfig();
        s.link.Load(kPicLoadProgram, kWord);
        s.link.Skip(7);
        s.link.ReadInto(kPicReadProgram, two);
        s.link.PowerOff();
        if (two.Collect() != 1) return -1;
        cal = PicLink::Word(two);
        cfg = PicLink::Word(two);
        DbgPrintf("Era16F8xx() OSCCAL:%04Xh BG:%04X", cal, cfg);
    }
    {
        Session s;
        if (s.link.Init(kPicOpProgram) != 1) return -1;
        s.LoadConfig();
        s.link.Load(kPicLoadProgram, kWord);
        s.link.Cmd(kPicBulkErasePgm);
        Wait();
        s.link.Cmd(kPicBulkEraseData);
        Wait();
    }
    Session s;
    if (s.link.Init(kPicOpProgram) != 1) return -1;
    s.link.Skip(CurDev.Size);
    s.link.Load(kPicLoadProgram, cal);
    s.link.Cmd(kPicBeginErasePgm);
    Wait();
    s.LoadConfig();
    s.link.Load(kPicLoadProgram, kWord);
    s.link.Skip(7);
    s.link.Load(kPicLoadProgram, cfg | 0x01FF);
    s.link.Cmd(kPicBeginErasePgm);
    Wait();
    return 1;
}

int Erase() {
    // A calibration word that could not be read is not erased.
    if (Has(kFCal) && !Has(kFRow)) return EraseKeepingCalibration();
    Session s;
    if (s.link.Init(kPicOpProgram) != 1) return -1;
    if (Has(kFRow)) {
        s.link.Cmd(kPicChipErase);
        HwFunc.DelayMs(8);
    } else if (Has(kFSlowData)) {
        s.link.Load(kPicLoadConfig, kWord);
        s.link.Cmd(kPicBulkErasePgm);
        HwFunc.DelayMs(6);
        s.link.Load(kPicLoadData, kWord);
        s.link.Cmd(kPicBulkEraseData);
        HwFunc.DelayMs(6);
    } else if (Has(kFEndCmd10)) {
        s.link.Load(kPicLoadConfig, kWord);
        s.link.Cmd(kPicBulkErasePgm);
        Wait();
        s.link.Load(kPicLoadConfig, kWord);
        s.link.Load(kPicLoadProgram, kWord);
        for (int i = 0; i < 4; ++i) {
            s.link.Cmd(kPicBulkErasePgm);
            Wait();
            s.link.Cmd(kPicIncrement);
        }
        s.link.Skip(3);
        s.link.Cmd(kPicBulkErasePgm);
    } else {
        // Code-protected parts are cleared by the protection-clearing sequence.
        s.LoadConfig();
        s.link.Load(kPicLoadProgram, kWord);
        s.link.Skip(7);
        s.link.Load(kPicLoadProgram, 0x0400);
        s.link.Cmd(kPicBeginPgmOnly);
        Wait();
        HwFunc.VppOnOff(0, 0);
        HwFunc.Delay(200);
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        HwFunc.Delay(100);
        s.link.Load(kPicLoadConfig, kWord);
        s.link.Skip(7);
        s.link.Cmd(kPicClearCp1);
        s.link.Cmd(kPicClearCp2);
        s.link.Cmd(kPicBeginErasePgm);
        HwFunc.DelayMs(11);
        s.link.Cmd(kPicClearCp1);
        s.link.Cmd(kPicClearCp2);
        s.link.Load(kPicLoadData, kWord);
        s.link.Cmd(kPicBulkEraseData);
        s.link.Cmd(kPicBeginPgmOnly);
        HwFunc.DelayMs(11);
    }
    return 1;
}

}  // namespace

void RegisterPic16F8xx() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Security = Sec16F8xx;
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
    auto& slot = PicCfgRoutineSlotOf(PicCfgRoutines::Pic16F8xx);
    slot.read = RdConfigPIC16F8xx;
    slot.program = Sec16F8xx;
}

}  // namespace fennick
