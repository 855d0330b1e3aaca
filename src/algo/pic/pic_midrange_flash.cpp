// The later 14-bit flash PICs: bulk erase by command, program memory written
// in rows of pg.Page words, the data EEPROM byte by byte, and the
// configuration area checked word by word under the implemented-bit masks.
// Two flows serve six algorithms: the PIC16F88x kind with fixed addresses
// (460, and 465, 470 with the configuration area at 0x8000), and the PIC16F8x
// kind whose addresses also come from the configuration layout row (403, 463,
// 406). Both take the implemented bits of the configuration words from the
// layout row chosen by SubAlgo1, the row the configuration dialog edits, so
// that a part has one mask everywhere.
#include "algo/pic/pic_midrange_flash.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "algo/pic/pic_serial.h"
#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr std::uint16_t kWord = 0x3FFF;
constexpr std::uint32_t kEepromWaitUs = 6000;
constexpr std::uint32_t kEraseMs = 6;
constexpr std::uint32_t kDataPage = 256;  // the data pointer is the low byte of the address

// ---- PIC16F88x kind: fixed masks ----

// Debug traces of ReadId: every word (or none), then the device id, the two
// configuration words and the calibration word(s).
struct IdTraces {
    const char* each;
    const char* devId;
    const char* config1;
    const char* config2;
    const char* calibration1;
    const char* calibration2;  // none with a single calibration word
};

// Debug traces of the configuration read and of Security.
struct CfgTraces {
    const char* cfg1;
    const char* cfg2;
    const char* secId;
    const char* secCfg1;
    const char* secCfg2;
};

constexpr IdTraces kIdP16F88x = {"IdP16F88x() %d %x",          "IdP16F88x() DevId:%04X",
                                 "IdP16F88x() ConfigWord1:%04X", "IdP16F88x() ConfigWord2:%04X",
                                 "IdP16F88x() Calibration:%04X", nullptr};
constexpr IdTraces kIdP16F193X = {"IdP16F193X() %d %x",
                                  "IdP16F193X() DevId:%04X",
                                  "IdP16F193X() ConfigWord1:%04X",
                                  "IdP16F193X() ConfigWord2:%04X",
                                  "IdP16F193X() Calibration1:%04X",
                                  "IdP16F193X() Calibration2:%04X"};
constexpr IdTraces kIdP16F182X = {nullptr,
                                  "IdP16F182X() DevId:%04X",
                                  "IdP16F182X() ConfigWord1:%04X",
                                  "IdP16F182X() ConfigWord2:%04X",
                                  "IdP16F182X() Calibration1:%04X",
                                  "IdP16F182X() Calibration2:%04X"};
constexpr CfgTraces kCfg16F88x = {"RdConfig() Cfg2007:%04X", "RdConfig() Cfg2008:%04X", "Sec16F88x() ID[%d] pgm_d:%04X",
                                  "Sec16F88x() Cfg2007 pgm_d:%04X", "Sec16F88x() Cfg2008 pgm_d:%04X"};
constexpr CfgTraces kCfg16F182x = {"RdConfig() Cfg8007:%04X", "RdConfig() Cfg8008:%04X",
                                   "Sec16F182x() ID[%d] pgm_d:%04X", "Sec16F182x() Cfg8007 pgm_d:%04X",
                                   "Sec16F182x() Cfg8008 pgm_d:%04X"};

struct FixedRow {
    int algo;
    int group;
    const IdTraces* idTraces;
    int idWords;  // words read by ReadId from the configuration area
    std::uint32_t cfgBase;
    std::uint32_t dataAddr;  // buffer word of data byte 0
    bool dataBySubAlgo;      // 128 or 256 bytes by SubAlgo; else 256 with SubAlgo 0 only
    const CfgTraces* cfgTraces;
    const char* cfgShow;
};

constexpr FixedRow kFixed[] = {
    {460, 12, &kIdP16F88x, 10, 0x2000, 0x2100, true, &kCfg16F88x, "ShowOptP16F8x"},
    {465, 99, &kIdP16F193X, 11, 0x8000, 0x2100, true, &kCfg16F88x, "ShowOptP16F193x"},
    {470, 99, &kIdP16F182X, 11, 0x8000, 0xF000, false, &kCfg16F182x, "ShowOptP16F193x"},
};

// Bytes of data EEPROM, or none (logged) for a sub-algorithm without one.
std::optional<std::uint32_t> DataBytes(const FixedRow& r) {
    if (r.dataBySubAlgo && SubAlgo <= 1) return SubAlgo == 0 ? 128u : 256u;
    if (!r.dataBySubAlgo && SubAlgo == 0) return 256u;
    LogLine(" Wrong SubAlgo!");
    return std::nullopt;
}

// Program memory from ChipStart: the chip's pointer is at 0 after entry.
int ReadProgram(PicLink& link, int type) {
    link.Skip(ChipStart);
    return RdLoop16(
        ChipStart, ChipEnd,
        [&] {
            link.Read(kPicReadProgram);
            link.Cmd(kPicIncrement);
            return 1;
        },
        type);
}

// The pointer to the next multiple of 256, where data byte 0 lies.
void ToDataStart(PicLink& link) {
    const std::uint32_t next = ChipEnd + 1;
    link.Skip((kDataPage - next % kDataPage) % kDataPage);
}

int ReadData(PicLink& link, int type, std::uint32_t addr, std::uint32_t bytes) {
    if (!bytes) return 1;
    ToDataStart(link);
    std::vector<std::uint16_t> words;
    if (link.ReadRun(kPicReadData, static_cast<int>(bytes), words) != 1) return -1;
    for (std::uint32_t i = 0; i < bytes; ++i) {
        OpState.CurAddr = i;
        if (PicDataStep(type, addr + i, static_cast<std::uint8_t>(words[i])) != 1) return -1;
    }
    SetBufPage(0);
    return 1;
}

// Rows of program memory from ChipStart: load each word, increment between
// them, then the row's programming cycle.
int ProgramRows(PicLink& link, const std::function<void()>& cycle) {
    link.Skip(ChipStart);
    CellWriter w;
    w.width = 16;
    w.pageCells = std::max(pg.Page, 1);
    w.Page = [&](std::uint32_t, std::span<const std::uint32_t> values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) link.Cmd(kPicIncrement);
            link.Load(kPicLoadProgram, values[i] & kWord);
        }
        cycle();
        link.Cmd(kPicIncrement);
        return 1;
    };
    if (w.pageCells == 1) {
        w.Cell = [&](std::uint32_t) {
            link.Load(kPicLoadProgram, OpState.pgm_d & kWord);
            cycle();
            link.Cmd(kPicIncrement);
            return 1;
        };
        w.Page = nullptr;
    }
    return WalkProgram(DeviceRange(), w);
}

int ProgramData(PicLink& link, std::uint32_t addr, std::uint32_t bytes, bool skipBlank, std::uint32_t waitUs) {
    if (!bytes) return 1;
    ToDataStart(link);
    for (std::uint32_t i = 0; i < bytes; ++i) {
        OpState.CurAddr = i;
        if (const int e = AddrModCheck(i); e != 1) return e;
        const std::uint32_t b = PicBufWord(addr + i) & 0xFFu;
        if (!(skipBlank && b == 0xFF)) {
            link.Load(kPicLoadData, b);
            link.Cmd(kPicBeginErasePgm);
            HwFunc.DelayUs(waitUs);
        }
        link.Cmd(kPicIncrement);
    }
    SetBufPage(0);
    return FinalPollingCheck(bytes - 1);
}

struct Fixed {
    const FixedRow& r;
    PicLink link{*PicLinkRowOf(r.algo)};
    // Implemented bits of configuration word 2: word 2 is programmed (the
    // others set), read, compared and summed under them.
    std::uint16_t mask2 = 0;

    // The layout row's mask; none (logged) past the table.
    bool Rows() {
        const auto row = PicCfgLayoutRow(SubAlgo1);
        if (!row) return false;
        mask2 = row->mask2;
        return true;
    }

    int ReadId() {
        PowerScope off([&] { link.PowerOff(); });
        if (link.Init(kPicOpRead) != 1) return -1;
        link.Load(kPicLoadConfig, kWord);
        std::vector<std::uint16_t> w;
        const int ok = link.ReadRun(kPicReadProgram, r.idWords, w);
        link.PowerOff();
        if (ok != 1) return -1;
        const IdTraces& t = *r.idTraces;
        if (t.each)
            for (int i = 0; i < r.idWords; ++i) DbgPrintf(t.each, i, w[static_cast<std::size_t>(i)]);
        IdRd = 0;
        IdRd2 = w[6] & 0x3FE0;
        DbgPrintf(t.devId, w[6]);
        DbgPrintf(t.config1, w[7]);
        DbgPrintf(t.config2, w[8]);
        DbgPrintf(t.calibration1, w[9]);
        if (t.calibration2) DbgPrintf(t.calibration2, w[10]);
        return 1;
    }

    // IDs, configuration words 1 and 2 of the chip against (or into) the buffer.
    int Config(int type) {
        link.Load(kPicLoadConfig, kWord);
        std::vector<std::uint16_t> ids, w1, w2;
        if (link.ReadRun(kPicReadProgram, 4, ids) != 1) return -1;
        link.Skip(3);
        if (link.ReadRun(kPicReadProgram, 1, w1) != 1 || link.ReadRun(kPicReadProgram, 1, w2) != 1) return -1;
        link.PowerOff();
        for (std::uint32_t i = 0; i < 4; ++i) {
            DbgPrintf("RdConfig() ID[%d]:%04X", i, ids[i]);
            if (PicCellStep(type, r.cfgBase + i, ids[i], 0x000F) != 1) return -1;
        }
        DbgPrintf(r.cfgTraces->cfg1, w1[0]);
        if (PicCellStep(type, r.cfgBase + 7, w1[0], kWord) != 1) return -1;
        DbgPrintf(r.cfgTraces->cfg2, w2[0]);
        if (PicCellStep(type, r.cfgBase + 8, w2[0], mask2) != 1) return -1;
        SetBufPage(0);
        return 1;
    }

    int Read(int type) {
        const auto bytes = DataBytes(r);
        if (!bytes || !Rows()) return -1;
        PowerScope off([&] { link.PowerOff(); });
        if (link.Init(kPicOpRead) != 1) return -1;
        int res = ReadProgram(link, type);
        if (res == 1) res = ReadData(link, type, r.dataAddr, *bytes);
        if (res == 1 && type == 2) res = Config(type);
        return res;
    }

    int Program() {
        const auto bytes = DataBytes(r);
        if (!bytes) return -1;
        PowerScope off([&] { link.PowerOff(); });
        if (link.Init(kPicOpProgram) != 1) return -1;
        int res = ProgramRows(link, [&] {
            link.Cmd(kPicBeginErasePgm);
            HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        });
        if (res == 1) res = ProgramData(link, r.dataAddr, *bytes, false, kEepromWaitUs);
        return res;
    }

    int Erase() {
        PowerScope off([&] { link.PowerOff(); });
        if (link.Init(kPicOpProgram) != 1) return -1;
        link.Cmd(kPicBulkErasePgm);
        HwFunc.DelayMs(kEraseMs);
        link.Load(kPicLoadConfig, kWord);
        link.Cmd(kPicBulkErasePgm);
        HwFunc.DelayMs(kEraseMs);
        link.Cmd(kPicBulkEraseData);
        HwFunc.DelayMs(kEraseMs);
        return 1;
    }

    void Write(std::uint16_t w) {
        link.Load(kPicLoadProgram, w);
        link.Cmd(kPicBeginErasePgm);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    }

    int Security() {
        if (!Rows()) return -1;
        PowerScope off([&] { link.PowerOff(); });
        if (link.Init(kPicOpProgram) != 1) return -1;
        link.Load(kPicLoadConfig, kWord);
        const CfgTraces& t = *r.cfgTraces;
        for (std::uint32_t i = 0; i < 4; ++i) {
            const auto w = static_cast<std::uint16_t>(PicBufWord(r.cfgBase + i) | 0x3FF0);
            DbgPrintf(t.secId, i, w);
            Write(w);
            link.Cmd(kPicIncrement);
        }
        link.Skip(3);
        const std::uint16_t w1 = PicBufWord(r.cfgBase + 7);
        DbgPrintf(t.secCfg1, w1);
        Write(w1);
        link.Cmd(kPicIncrement);
        const auto w2 = static_cast<std::uint16_t>((PicBufWord(r.cfgBase + 8) & mask2) | (kWord & ~mask2));
        DbgPrintf(t.secCfg2, w2);
        Write(w2);
        SetBufPage(0);
        return Config(3);
    }
};

// ---- PIC16F8x kind: the configuration layout row ----

struct LayoutRow {
    int algo;
    int group;
    bool configOnBlank;  // the layout check also runs for a blank check
    bool pcConfig;       // configuration area at 0x8000, IDs with mask 0x000F on every type
    std::uint16_t idOr;
    std::uint32_t dataAddr;   // buffer word of data byte 0
    std::uint32_t dataBytes;  // data EEPROM (0: none)
    bool dataSkipBlank;       // erased bytes are left out when the data is programmed
    std::uint32_t dataWaitUs;
};

constexpr std::uint32_t kWriteMs406 = 3;

// The PIC16F87/88 hold 256 bytes of data EEPROM at 2100h, written by Load
// Data for Data Memory and a self-timed Begin Erase Programming Cycle, and
// erased by Bulk Erase Data Memory.
constexpr LayoutRow kLayout[] = {
    {403, 6, true, false, 0xFF80, 0x2100, 256, false, kEepromWaitUs},
    {463, 6, true, false, 0x3FE0, 0, 0, false, 0},
    {406, 99, false, true, 0xFF80, 0xF000, 256, true, kWriteMs406 * 1000},
};

struct Layout {
    const LayoutRow& r;
    PicCfgLayout l{};
    PicLink link{*PicLinkRowOf(r.algo)};

    std::uint32_t IdAddr() const { return r.pcConfig ? 0x8000u : l.idAddr; }
    std::uint32_t Addr1() const { return r.pcConfig ? 0x8007u : l.addr1; }
    std::uint32_t Addr2() const { return r.pcConfig && l.addr2 ? 0x8008u : l.addr2; }
    // Data EEPROM bytes; a 406 part with flag 1 has none.
    std::uint32_t DataBytes() const { return r.algo == 406 && (CurDev.DevFlags & 1) ? 0u : r.dataBytes; }

    // The layout row; none (logged) past the table.
    bool Rows() {
        const auto row = PicCfgLayoutRow(SubAlgo1);
        if (!row) return false;
        l = *row;
        return true;
    }

    // Command 0 with a frame the part takes as it comes (data released).
    void LoadConfigOpen() {
        link.Cmd(kPicLoadConfig);
        for (int i = 0; i < 16; ++i) link.Clock();
    }

    int ReadId() {
        PowerScope off([&] { link.PowerOff(); });
        if (link.Init(kPicOpReadId) != 1) return -1;
        LoadConfigOpen();
        link.Skip(6);
        std::vector<std::uint16_t> w;
        const int ok = link.ReadRun(kPicReadProgram, 1, w);
        link.PowerOff();
        if (ok != 1) return -1;
        IdRd = 0;
        IdRd2 = w[0] & 0x3FE0;
        return 1;
    }

    int Check(int type) {
        LoadConfigOpen();
        std::vector<std::uint16_t> ids, w1, w2;
        if (link.ReadRun(kPicReadProgram, 4, ids) != 1) return -1;
        link.Skip(3);
        if (link.ReadRun(kPicReadProgram, 1, w1) != 1 || link.ReadRun(kPicReadProgram, 1, w2) != 1) return -1;
        for (std::uint32_t i = 0; i < 4; ++i) {
            if (r.pcConfig) {
                if (PicCellStep(type, IdAddr() + i, ids[i], 0x000F) != 1) return -1;
            } else if (type == 2) {
                PicCellStep(2, IdAddr() + i, ids[i], 0x000F);
            }
        }
        if (r.pcConfig) {
            DbgPrintf(" Config1 = %x", w1[0]);
            DbgPrintf(" Config2 = %x", w2[0]);
        }
        int res = PicCellStep(type, Addr1(), w1[0], l.mask1);
        if (res == 1 && Addr2()) res = PicCellStep(type, Addr2(), w2[0], l.mask2);
        SetBufPage(0);
        return res;
    }

    int Read(int type) {
        if (!Rows()) return -1;
        PowerScope off([&] { link.PowerOff(); });
        if (link.Init(kPicOpRead) != 1) return -1;
        int res = ReadProgram(link, type);
        if (res == 1 && DataBytes()) res = ReadData(link, type, r.dataAddr, DataBytes());
        const bool check = type == 2 || (type == 0 && r.configOnBlank);
        if (res == 1 && check) res = Check(type);
        return res;
    }

    int Program() {
        if (!Rows()) return -1;
        PowerScope off([&] { link.PowerOff(); });
        if (link.Init(kPicOpProgram) != 1) return -1;
        if (r.algo == 463) return ProgramWords();
        int res = ProgramRows(link, [&] { Cycle(); });
        if (res == 1 && DataBytes()) res = ProgramData(link, r.dataAddr, DataBytes(), r.dataSkipBlank, r.dataWaitUs);
        return res;
    }

    // One word at a time, blank words skipped; the direct models read each
    // word back.
    int ProgramWords() {
        link.Skip(ChipStart);
        CellWriter w;
        w.width = 16;
        w.Cell = [&](std::uint32_t) {
            const std::uint32_t v = OpState.pgm_d & kWord;
            if (v != kWord) {
                link.Load(kPicLoadProgram, v);
                Cycle();
                if (LptDirect) {
                    link.Read(kPicReadProgram);
                    if ((OpState.read_d & kWord) != v) return -1;
                }
            }
            link.Cmd(kPicIncrement);
            return 1;
        };
        return WalkProgram(DeviceRange(), w);
    }

    // The programming cycle of a word or row.
    void Cycle() {
        if (r.algo == 403) {
            link.Cmd(kPicBeginPgmOnly);
            HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
            link.Cmd(kPicEndPgm14);
        } else if (r.algo == 463) {
            link.Cmd(kPicBeginErasePgm);
            HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        } else {
            link.Cmd(kPicBeginErasePgm);
            HwFunc.DelayMs(kWriteMs406);
        }
    }

    int Erase() {
        PowerScope off([&] { link.PowerOff(); });
        if (link.Init(kPicOpProgram) != 1) return -1;
        if (r.algo == 463) {
            link.Load(kPicLoadConfig, kWord);
            link.Cmd(kPicBulkErasePgm);
            link.Cmd(kPicBeginErasePgm);
            HwFunc.DelayMs(30);
            return 1;
        }
        LoadConfigOpen();
        link.Cmd(kPicBulkErasePgm);
        if (r.algo == 406) {
            HwFunc.DelayMs(kEraseMs);
        } else if (SubAlgo == 0) {
            HwFunc.DelayMs(kEraseMs);
        } else if (SubAlgo == 1) {
            HwFunc.DelayMs(40);
        }
        if (DataBytes()) {
            link.Cmd(kPicBulkEraseData);
            HwFunc.DelayMs(kEraseMs);
        }
        return 1;
    }

    int Security() {
        if (!Rows()) return -1;
        PowerScope off([&] { link.PowerOff(); });
        if (link.Init(kPicOpProgram) != 1) return -1;
        LoadConfigOpen();
        for (std::uint32_t i = 0; i < 4; ++i) {
            link.Load(kPicLoadProgram, PicBufWord(IdAddr() + i) | r.idOr);
            Cycle();
            link.Cmd(kPicIncrement);
        }
        link.Skip(3);
        link.Load(kPicLoadProgram, static_cast<std::uint16_t>(PicBufWord(Addr1()) | ~l.mask1));
        Cycle();
        if (Addr2()) {
            link.Cmd(kPicIncrement);
            link.Load(kPicLoadProgram, static_cast<std::uint16_t>(PicBufWord(Addr2()) | ~l.mask2));
            Cycle();
        }
        SetBufPage(0);
        link.PowerOff();
        if (link.Init(kPicOpRead) != 1) return -1;
        return Check(3);
    }
};

int ShowOption(const char* name) {
    (void)name;
    return ShowDevOptionOf(static_cast<int>(CurDev.Algo));
}

}  // namespace

std::optional<std::uint32_t> PicMidrangeDataBytes() {
    for (const FixedRow& r : kFixed)
        if (static_cast<int>(CurDev.Algo) == r.algo) return DataBytes(r);
    for (const LayoutRow& r : kLayout)
        if (static_cast<int>(CurDev.Algo) == r.algo) return Layout{r}.DataBytes();
    return std::nullopt;
}

void RegisterPicMidrangeFlash() {
    for (const FixedRow& row : kFixed) {
        const FixedRow* r = &row;
        AlgoRecord rec;
        rec.Group = static_cast<std::uint8_t>(row.group);
        rec.ReadId = [r] { return Fixed{*r}.ReadId(); };
        rec.Read = [r](int type) { return Fixed{*r}.Read(type); };
        rec.Program = [r] { return Fixed{*r}.Program(); };
        rec.Erase = [r] { return Fixed{*r}.Erase(); };
        rec.Security = [r] { return Fixed{*r}.Security(); };
        rec.Option = [r] { return ShowOption(r->cfgShow); };
        AddAlgoRecord(AlgoTableId::Main, row.algo, rec);
    }
    for (const LayoutRow& row : kLayout) {
        const LayoutRow* r = &row;
        AlgoRecord rec;
        rec.Group = static_cast<std::uint8_t>(row.group);
        rec.ReadId = [r] { return Layout{*r}.ReadId(); };
        rec.Read = [r](int type) { return Layout{*r}.Read(type); };
        rec.Program = [r] { return Layout{*r}.Program(); };
        rec.Erase = [r] { return Layout{*r}.Erase(); };
        rec.Security = [r] { return Layout{*r}.Security(); };
        rec.Option = [] { return ShowOption(""); };
        AddAlgoRecord(AlgoTableId::Main, row.algo, rec);
    }
}

}  // namespace fennick
