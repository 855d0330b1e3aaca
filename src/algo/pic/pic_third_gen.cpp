#include "algo/pic/pic_third_gen.h"

#include <array>
#include <string_view>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/bus/pic_icsp.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"

namespace fennick {
namespace {

// ICSP commands beyond the frame's own.
constexpr int kIncrement = 0x06, kBulkEraseProgram = 0x09, kBulkEraseData = 0x0B, kReadInc = 0x24;
constexpr std::uint32_t kBulkEraseAll = 0xE800;  // PC that makes a bulk erase take the whole part (183xx)

// Operation kinds of pic.Init.
constexpr int kOpProgram = 1, kOpRead = 2, kOpCheck = 3, kOpReadId = 20;
constexpr int kTypeBlank = 0, kTypeRead = 2, kTypeVerify = 3;
constexpr int kFlagIds = 1, kFlagConfig = 2;

// How a family reaches its data EEPROM.
enum class DataPath {
    None,
    Increment,  // command 5 (3) and 6 a byte from the PC's low byte, after program memory, through
                // the 16-bit loops on the buffer words from 2100h
    Counted,    // the same commands through pic.EepromLoop
    PcLoad,     // the PC loaded with 0xF000, read-and-increment commands
};

enum class EraseKind {
    Bulk,          // load configuration, bulk erase program (and data) memory
    TwiceAndData,  // program memory, then again from the configuration area, then data memory
    FromPc,        // bulk erase with the PC at 0xE800
};

struct Family {
    int algo;
    bool usb;  // in the USB table; otherwise the parallel-port table (group 6)
    const char* regName;
    const char* traceName;  // the set-up's debug-trace line, or none
    std::uint16_t vpp, tpwp, page;
    std::array<const char*, 3> areas;
    int readIdOp;
    bool readOpByType;  // Read powers with the read type as operation kind
    bool extTimed;
    std::uint16_t cfgCount;
    DataPath data;
    std::uint32_t dataAddr;
    std::uint16_t devIdMask;
    std::uint32_t tpwpData;
    std::uint32_t tpwpConfig;  // 0: pg.Tpwp
    std::uint32_t teraData;
    std::uint32_t userIdAddr;
    std::array<std::uint32_t, 5> cfgAddr;
    std::uint32_t cpAddr;
    std::uint16_t cpMask;
    std::uint32_t pinDelay;
    EraseKind erase;
    std::span<const PicRow> rows;
};

// ---- Device rows: name, SubAlgo, words, device ID, Vccp, note, package variants ----

constexpr PicRow k399Rows[] = {
    {"PIC12F635", 1, 0x400, 0x0FA0, 500, "1.9a", 0x1809}, {"PIC12F683", 1, 0x800, 0x0460, 500, "2.3n", 0x1809},
    {"PIC16F636", 1, 0x800, 0x10A0, 500, "1.9a", 0x252},  {"PIC16F639", 1, 0x800, 0x11A0, 500, "1.9a", 0xA4},
    {"PIC16F684", 1, 0x800, 0x1080, 500, "1.9a", 0x52},   {"PIC16F688", 1, 0x1000, 0x1180, 500, "1.9a", 0x52},
    {"PIC16F631", 1, 0x400, 0x1420, 500, "2.3q", 0x4A4},  {"PIC16F677", 1, 0x800, 0x1440, 500, "1.9a", 0x4A4},
    {"PIC16F685", 1, 0x1000, 0x04A0, 500, "1.9a", 0x4A4}, {"PIC16F689", 1, 0x1000, 0x1340, 500, "2.0v", 0x4A4},
    {"PIC16F690", 1, 0x1000, 0x1400, 500, "2.0k", 0x4A4},
};
constexpr PicRow k480Rows[] = {
    {"PIC16F1703", 0, 0x800, 0x3061, 500, "6.0g", 0x252},   {"PIC16F1704", 0, 0x1000, 0x3043, 500, "6.0g", 0x252},
    {"PIC16F1705", 0, 0x2000, 0x3055, 500, "6.0g", 0x252},  {"PIC16F1707", 0, 0x800, 0x3060, 500, "6.0g", 0x4A4},
    {"PIC16F1708", 0, 0x1000, 0x3042, 500, "6.0g", 0x4A4},  {"PIC16F1709", 0, 0x2000, 0x3054, 500, "6.0g", 0x4A4},
    {"PIC16LF1703", 0, 0x800, 0x3063, 330, "6.0g", 0x252},  {"PIC16LF1704", 0, 0x1000, 0x3045, 330, "6.0g", 0x252},
    {"PIC16LF1705", 0, 0x2000, 0x3057, 330, "6.0g", 0x252}, {"PIC16LF1707", 0, 0x800, 0x3062, 330, "6.0g", 0x4A4},
    {"PIC16LF1708", 0, 0x1000, 0x3044, 330, "6.0g", 0x4A4}, {"PIC16LF1709", 0, 0x2000, 0x3056, 330, "6.0g", 0x4A4},
};
constexpr PicRow k481Rows[] = {
    {"PIC12F609", 1, 0x400, 0x2240, 460, "2.8b", 0x6809},  {"PIC12F615", 1, 0x400, 0x2180, 460, "6.0h", 0x6809},
    {"PIC12F617", 1, 0x800, 0x1360, 460, "6.0h", 0x6809},  {"PIC12HV609", 1, 0x400, 0x2280, 460, "6.0n", 0x6809},
    {"PIC12HV615", 1, 0x400, 0x21A0, 460, "6.0h", 0x6809}, {"PIC16F610", 1, 0x400, 0x2260, 460, "6.0n", 0x252},
    {"PIC16F616", 1, 0x800, 0x1240, 460, "3.4g", 0x252},   {"PIC16HV610", 1, 0x400, 0x22A0, 460, "6.0n", 0x252},
    {"PIC16HV616", 1, 0x800, 0x1260, 460, "3.4g", 0x252},
};
constexpr PicRow k482Rows[] = {
    {"PIC16F18313", 1, 0x800, 0x3066, 500, "6.0v", 0x109},   {"PIC16F18323", 1, 0x800, 0x3067, 500, "6.0v", 0x252},
    {"PIC16F18324", 2, 0x1000, 0x303A, 500, "6.0v", 0x252},  {"PIC16F18344", 2, 0x1000, 0x303B, 500, "6.0v", 0x4A4},
    {"PIC16F18325", 3, 0x2000, 0x303E, 500, "6.0v", 0x252},  {"PIC16F18345", 3, 0x2000, 0x303F, 500, "6.0v", 0x4A4},
    {"PIC16F18326", 4, 0x4000, 0x30A4, 500, "6.0v", 0x252},  {"PIC16F18346", 4, 0x4000, 0x30A5, 500, "6.0v", 0x4A4},
    {"PIC16LF18313", 1, 0x800, 0x3068, 330, "6.0v", 0x109},  {"PIC16LF18323", 1, 0x800, 0x3069, 330, "6.0v", 0x252},
    {"PIC16LF18324", 2, 0x1000, 0x303C, 330, "6.0v", 0x252}, {"PIC16LF18344", 2, 0x1000, 0x303D, 330, "6.0v", 0x4A4},
    {"PIC16LF18325", 3, 0x2000, 0x3040, 330, "6.0v", 0x252}, {"PIC16LF18345", 3, 0x2000, 0x3041, 330, "6.0v", 0x4A4},
    {"PIC16LF18326", 4, 0x4000, 0x30A6, 330, "6.0v", 0x252}, {"PIC16LF18346", 4, 0x4000, 0x30A7, 330, "6.0v", 0x4A4},
};
constexpr PicRow k484Rows[] = {
    {"PIC12F1571", 1, 0x400, 0x3051, 330, "6.1e", 0x6009},
    {"PIC12F1572", 2, 0x800, 0x3050, 330, "6.1e", 0x6009},
    {"PIC12LF1571", 1, 0x400, 0x3053, 330, "6.1e", 0x6009},
    {"PIC12LF1572", 2, 0x800, 0x3052, 330, "6.1e", 0x6009},
};
constexpr PicRow k486Rows[] = {
    {"PIC12F1840", 1, 0x1000, 0x1B80, 330, "6.3L", 0x6009},
    {"PIC12LF1840", 1, 0x1000, 0x1BC0, 330, "6.3L", 0x6009},
    {"PIC16F1847", 2, 0x2000, 0x1480, 330, "6.3L", 0x3000000},
    {"PIC16LF1847", 2, 0x2000, 0x14A0, 330, "6.3L", 0x3000000},
};

constexpr std::uint32_t kTpwp = 0;  // the device's own write time

const Family kFamilies[] = {
    {399,
     false,
     "RegDevP12F635",
     nullptr,
     1100,
     3000,
     4,
     {"Flash", "Data EEPROM", "User ID"},
     kOpRead,
     false,
     false,
     10,
     DataPath::Increment,
     0x2100,
     0x3FE0,
     6000,
     5000,
     5000,
     0x2000,
     {0x2007, 0, 0, 0, 0},
     0x2007,
     0x40,
     1,
     EraseKind::TwiceAndData,
     k399Rows},
    {480,
     true,
     "RegDevP16F170x",
     "__Init_P16F170x_480()",
     850,
     2500,
     32,
     {"Flash", "User ID", nullptr},
     kOpReadId,
     true,
     false,
     17,
     DataPath::None,
     0x2100,
     0x3FFF,
     0,
     5000,
     0,
     0x8000,
     {0x8007, 0x8008, 0, 0, 0},
     0x8007,
     0x80,
     1,
     EraseKind::Bulk,
     k480Rows},
    {481,
     true,
     "RegDevP12F6xx",
     "__Init_P12F6xx_481()",
     1100,
     3000,
     1,
     {"Flash", "User ID", nullptr},
     kOpRead,
     false,
     true,
     10,
     DataPath::None,
     0x2100,
     0x3FE0,
     0,
     kTpwp,
     0,
     0x2000,
     {0x2007, 0, 0, 0, 0},
     0x2007,
     0x40,
     1,
     EraseKind::Bulk,
     k481Rows},
    {482,
     true,
     "RegDevP16F183xx",
     "__Init_P16F183xx_482()",
     850,
     2500,
     32,
     {"Flash", "Data EEPROM", "User ID"},
     kOpReadId,
     true,
     false,
     17,
     DataPath::PcLoad,
     0xF000,
     0x3FFF,
     5000,
     5000,
     0,
     0x8000,
     {0x8007, 0x8008, 0x8009, 0x800A, 0},
     0x800A,
     0x01,
     0,
     EraseKind::FromPc,
     k482Rows},
    {484,
     true,
     "RegDevP12F157x",
     "__Init_P12F157x_484()",
     850,
     2500,
     16,
     {"Flash", "User ID", nullptr},
     kOpReadId,
     false,
     false,
     12,
     DataPath::None,
     0,
     0x3FFF,
     0,
     5000,
     0,
     0x8000,
     {0x8007, 0x8008, 0, 0, 0},
     0x8007,
     0x80,
     1,
     EraseKind::Bulk,
     k484Rows},
    {486,
     true,
     "RegDevP12F1840",
     "__Init_P12F1840_486()",
     850,
     2500,
     16,
     {"Flash", "Data EEPROM", "User ID"},
     kOpReadId,
     false,
     false,
     11,
     DataPath::Counted,
     0xF000,
     0x3FE0,
     5000,
     5000,
     5000,
     0x8000,
     {0x8007, 0x8008, 0, 0, 0},
     0x8007,
     0x80,
     1,
     EraseKind::Bulk,
     k486Rows},
};

const Family* FamilyOf(int algo) {
    for (const auto& f : kFamilies)
        if (f.algo == algo) return &f;
    return nullptr;
}

int AreaCountOf(const Family& f) {
    int n = 0;
    while (n < 3 && f.areas[static_cast<std::size_t>(n)]) ++n;
    return n;
}
bool HasDataArea(const Family& f) { return f.data != DataPath::None; }
// Area bits: 0 program memory, then the data EEPROM where there is one, then the user IDs.
std::uint16_t DataBit(const Family& f) { return HasDataArea(f) ? 0x2 : 0; }
std::uint16_t IdBit(const Family& f) { return HasDataArea(f) ? 0x4 : 0x2; }

std::uint16_t Word1Mask(const Family& f, bool& known) {
    known = true;
    switch (f.algo) {
        case 399:
            return DevNameHas("12F635") || DevNameHas("16F636") || DevNameHas("16F639") ? 0x1FFF : 0x0FFF;
        case 480:
            if (DevNameHas("F1703") || DevNameHas("F1707")) return 0x0EFB;
            if (DevNameHas("F1704") || DevNameHas("F1708") || DevNameHas("F1705") || DevNameHas("F1709")) return 0x3EFF;
            known = false;
            return 0;
        case 481:
            return DevNameHas("12F617") ? 0x0FFF : 0x03FF;
        case 482:
            known = SubAlgo >= 1 && SubAlgo <= 4;
            return 0x2977;
        case 484:
            return 0x0EFB;
        case 486:
            return 0x3FFF;
        default:
            known = false;
            return 0;
    }
}

std::array<std::uint16_t, 5> OtherMasks(int algo) {
    switch (algo) {
        case 480:
            return {0, 0x3F87, 0, 0, 0};
        case 482:
            return {0, 0x3AEF, 0x2003, 0x0003, 0};
        case 484:
            return {0, 0x3F03, 0, 0, 0};
        case 486:
            return {0, 0x3713, 0, 0, 0};  // word 2 keeps its reserved bit 4 in the mask
        default:
            return {};
    }
}

std::uint16_t PageOf(const Family& f, std::string_view name) {
    if (f.algo != 481) return f.page;
    for (std::string_view p : {"12F617", "16F616", "16HV616"})
        if (name.find(p) != std::string_view::npos) return 4;
    return 1;
}

// Where the part's address counter stands, so that a pass can start at a
// chosen address: the part starts at 0 after mode entry.
std::uint32_t pcNow = 0;

void MovePointer(const Family& f, std::uint32_t to) {
    if (f.data == DataPath::PcLoad) {
        if (to != 0) pic.LoadPcAddr(to);
    } else {
        for (std::uint32_t a = pcNow; a < to; ++a) pic.SendCmd(kIncrement);
    }
    pcNow = to;
}

// Out of programming mode, then every supply off and the queue sent.
void PowerOff() {
    pic.PowerOff();
    PowerDownSocket();
}

bool PinsKnown() { return pic.ClkPin != 0 && pic.DatPin != 0 && pic.VppPin != 0; }

int Enter(const Family&, int op) {
    pcNow = 0;
    return pic.Init(op);
}

// The data-EEPROM pass of the families that address it through the low byte
// of the PC: the part is entered again when program memory left the PC
// elsewhere than at a multiple of 256.
int DataPointerAtZero(const Family& f, int op) {
    if (f.data == DataPath::PcLoad || (pcNow & 0xFF) == 0) return 1;
    PowerOff();
    return Enter(f, op);
}

// ---- Operations ----

int ReadIdEntry(const Family& f) {
    SetUpThirdGen(f.algo);
    switch (f.algo) {
        case 481:
            DbgPrintf("SubAlgo:%d SubAlgo1:%d pg.Page:%d", SubAlgo, SubAlgo1, pg.Page);
            break;
        case 484:
        case 486:
            DbgPrintf("SubAlgo:%d pg.Page:%d", SubAlgo, pg.Page);
            break;
        case 482:
            DbgPrintf("*SubAlgo:%d", SubAlgo);
            break;
        default:
            break;
    }
    if (!PinsKnown()) return kFailure;  // the pin map has said why
    PowerScope power(PowerOff);
    if (Enter(f, f.readIdOp) != 1) return kFailure;
    if (pic.RdId() != 1) return kFailure;
    power.Off();
    const auto& a = pic.CfgArea;
    switch (f.algo) {
        case 399:
        case 481:
            DbgPrintf(" dDevID:0x%04x", pic.DevIdRd);
            DbgPrintf(" ConfigWord:0x%04x", pic.CfgRd[0]);
            DbgPrintf(" CalibrationWord:0x%04x", a[8]);
            break;
        case 484:
        case 486:
            DbgPrintf(" dDevID:0x%04x", pic.DevIdRd);
            if (f.algo == 484) DbgPrintf(" dRevID:0x%04x", pic.Word5Rd);
            DbgPrintf(" ConfigWord-1:0x%04x", pic.CfgRd[0]);
            DbgPrintf(" ConfigWord-2:0x%04x", pic.CfgRd[1]);
            DbgPrintf(" CalibrationWord-1:0x%04x", a[9]);
            DbgPrintf(" CalibrationWord-2:0x%04x", a[10]);
            if (f.algo == 484) DbgPrintf(" CalibrationWord-3:0x%04x", a[11]);
            break;
        default:
            break;
    }
    return kSuccess;
}

// The data EEPROM of the 399 kind: a byte in the low byte of each buffer
// word from pic.DataAddr, read and checked cell by cell like program memory,
// so that a compare lists its differences and a failure names its byte.
int DataRdLoop(int type) {
    if (SetBufPage(0) != 1) return kFailure;
    OpState.Cur = static_cast<int>(pic.DataAddr);
    OpState.blankcharxx = 0xFF;
    OpState.DataMask = 0xFF;
    OpState.CellsBehindRange = true;
    const int r = RdLoop16(
        0, pic.DataSize - 1u,
        [] {
            pic.RdDataInc();
            return 1;
        },
        type);
    if (r == kSuccess) OpState.CellsBehindRange = false;
    return r;
}

int DataPgmLoop() {
    if (SetBufPage(0) != 1) return kFailure;
    OpState.Cur = static_cast<int>(pic.DataAddr);
    OpState.CellsBehindRange = true;
    const int r = PgmLoop16(0, pic.DataSize - 1u, [] { return pic.PgmDataByte(); });
    if (r == kSuccess) OpState.CellsBehindRange = false;
    return r;
}

int DataPass(const Family& f, int op) {
    switch (f.data) {
        case DataPath::Increment:
            return op == kOpProgram ? DataPgmLoop() : DataRdLoop(op);
        case DataPath::Counted:
            return pic.EepromLoop(op);
        case DataPath::PcLoad:
            return pic.EepromLoopPc(op);
        case DataPath::None:
            return 1;
    }
    return 1;
}

int ReadEntry(const Family& f, int type) {
    SetUpThirdGen(f.algo);
    if (!PinsKnown()) return kFailure;  // the pin map has said why
    PowerScope power(PowerOff);
    const int op = f.readOpByType ? type : kOpRead;
    if (Enter(f, op) != 1) return kFailure;
    int r = kSuccess;
    if (PrcStr.Mask & 1) {
        MovePointer(f, ChipStart);
        const bool pcRead = f.data == DataPath::PcLoad;
        r = RdLoop16(
            ChipStart, ChipEnd,
            [pcRead] {
                if (pcRead) {
                    pic.SendRdCmd(kReadInc);
                } else {
                    pic.RdPgmInc();
                }
                return 1;
            },
            type);
        pcNow = ChipEnd + 1;
    }
    if (r == kSuccess && (PrcStr.Mask & DataBit(f)) && pic.DataSize) {
        r = DataPointerAtZero(f, op);
        if (r == kSuccess) r = DataPass(f, type);
    }
    int flags = 0;
    if (r == kSuccess && (PrcStr.Mask & IdBit(f))) flags |= kFlagIds;
    if (r == kSuccess && (type == kTypeBlank || type == kTypeRead)) flags |= kFlagConfig;
    if (flags) r = pic.RdCmpConfig(type, flags);
    return r;
}

int ProgramEntry(const Family& f) {
    SetUpThirdGen(f.algo);
    if (!PinsKnown()) return kFailure;  // the pin map has said why
    PowerScope power(PowerOff);
    if (Enter(f, kOpProgram) != 1) return kFailure;
    int r = kSuccess;
    if (PrcStr.Mask & 1) {
        MovePointer(f, ChipStart);
        if (f.data == DataPath::PcLoad)
            r = PgmLoop16Page(ChipStart, ChipEnd, [] { return pic.PgmRowInc(pic.Tpwpflash); });
        else
            r = PgmLoop16Page(ChipStart, ChipEnd, [] { return pic.PgmPage(); });
        pcNow = ChipEnd + 1;
    }
    if (r == kSuccess && (PrcStr.Mask & DataBit(f)) && pic.DataSize) {
        r = DataPointerAtZero(f, kOpProgram);
        if (r == kSuccess) r = DataPass(f, kOpProgram);
    }
    if (r == kSuccess && (PrcStr.Mask & IdBit(f))) r = pic.PgmConfig(kFlagIds);
    return r;
}

int EraseEntry(const Family& f) {
    SetUpThirdGen(f.algo);
    if (!PinsKnown()) return kFailure;  // the pin map has said why
    PowerScope power(PowerOff);
    if (Enter(f, kOpProgram) != 1) return kFailure;
    switch (f.erase) {
        case EraseKind::Bulk:
            pic.BulkErase();
            break;
        case EraseKind::TwiceAndData:
            pic.SendCmd(kBulkEraseProgram);
            HwFunc.Delay(pic.Teraflash);
            pic.SendRdCmd(0);  // load configuration: the second erase takes the configuration area too
            pic.SendCmd(kBulkEraseProgram);
            HwFunc.Delay(pic.Teraflash);
            pic.SendCmd(kBulkEraseData);
            HwFunc.Delay(pic.Teradata);
            break;
        case EraseKind::FromPc:
            pic.LoadPcAddr(kBulkEraseAll);
            pic.SendCmd(kBulkEraseProgram);
            HwFunc.Delay(pic.Teraflash);
            break;
    }
    return HwLinkFailed() ? kFailure : kSuccess;
}

int SecurityEntry(const Family& f) {
    SetUpThirdGen(f.algo);
    if (!PinsKnown()) return kFailure;  // the pin map has said why
    {
        PowerScope power(PowerOff);
        if (Enter(f, kOpProgram) != 1) return kFailure;
        if (pic.PgmConfig(kFlagConfig) != 1) return kFailure;
    }
    PowerScope power(PowerOff);
    if (Enter(f, kOpCheck) != 1) return kFailure;
    return pic.RdCmpConfig(kTypeVerify, kFlagConfig);
}

void RegisterRows(cSelDevSetup& setup, const Family& f) {
    for (const PicRow& row : f.rows)
        setup.AddPic(row, static_cast<std::uint16_t>(f.algo), f.vpp, f.tpwp, PageOf(f, row.Name));
}

template <int Algo>
void RegDev(cSelDevSetup& setup) {
    RegisterRows(setup, *FamilyOf(Algo));
}

}  // namespace

std::span<const PicRow> ThirdGenRows(int algo) {
    const Family* f = FamilyOf(algo);
    return f ? f->rows : std::span<const PicRow>{};
}

bool IsThirdGenAlgo(int algo) { return FamilyOf(algo) != nullptr; }

int SetUpThirdGen(int algo) {
    const Family* f = FamilyOf(algo);
    if (!f) return kFailure;
    pic.SetDefault();
    for (auto& n : AreaNames) n.clear();
    AreaCount = AreaCountOf(*f);
    for (int i = 0; i < AreaCount; ++i) AreaNames[static_cast<std::size_t>(i)] = f->areas[static_cast<std::size_t>(i)];
    pic.SetPinMap();
    pic.PinDelay = f->pinDelay;
    pic.ExtTimed = f->extTimed ? 1 : 0;
    pic.CfgWords = f->cfgCount;
    pic.DataSize = 0;
    if (f->data != DataPath::None)
        pic.DataSize = f->algo == 399 && (DevNameHas("PIC12F635") || DevNameHas("PIC16F631")) ? 128 : 256;
    pic.DataAddr = f->dataAddr;
    pic.WordMask = f->devIdMask;
    pic.Tpwpflash = static_cast<std::uint32_t>(pg.Tpwp);
    if (f->tpwpData) pic.Tpwpdata = f->tpwpData;
    pic.Tpwpconfig = f->tpwpConfig ? f->tpwpConfig : static_cast<std::uint32_t>(pg.Tpwp);
    pic.Teraflash = 5000;
    if (f->teraData) pic.Teradata = f->teraData;
    pic.UserIdAddr = f->userIdAddr;
    pic.CfgAddr = f->cfgAddr;
    pic.CpAddr = f->cpAddr;
    pic.CpMask = f->cpMask;
    bool known = true;
    pic.CfgMask = OtherMasks(algo);
    pic.CfgMask[0] = Word1Mask(*f, known);
    if (!known) {
        DbgPrintf("***Wrong setting");
        return kFailure;
    }
    return kSuccess;
}

void InitThirdGen(int algo, int /*action*/) {
    const Family* f = FamilyOf(algo);
    if (!f) return;
    if (f->traceName) DbgPrintf("%s", f->traceName);
    SetUpThirdGen(algo);
}

void RegisterPicThirdGen() {
    for (const Family& fam : kFamilies) {
        const Family* f = &fam;
        AlgoRecord r;
        r.Group = f->usb ? 99 : 6;
        r.ReadId = [f] { return ReadIdEntry(*f); };
        r.Read = [f](int type) { return ReadEntry(*f, type); };
        r.Program = [f] { return ProgramEntry(*f); };
        r.Erase = [f] { return EraseEntry(*f); };
        r.Security = [f] { return SecurityEntry(*f); };
        r.Option = DevOptionRoutine(f->algo);
        AddAlgoRecord(f->usb ? AlgoTableId::Usb : AlgoTableId::Main, f->algo, r);
    }
    SetRegistration("RegDevP12F635", RegDev<399>);
    SetRegistration("RegDevP16F170x", RegDev<480>);
    SetRegistration("RegDevP12F6xx", RegDev<481>);
    SetRegistration("RegDevP16F183xx", RegDev<482>);
    SetRegistration("RegDevP12F157x", RegDev<484>);
    SetRegistration("RegDevP12F1840", RegDev<486>);
}

}  // namespace fennick
