#include "algo/serial/is25.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "algo/serial/any_register.h"
#include "algo/serial/extra_area.h"
#include "algo/serial/family_record.h"
#include "algo/serial/flash_array.h"
#include "algo/serial/flash_common.h"
#include "algo/serial/flash_register.h"
#include "algo/serial/sector_protect.h"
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
#include "engine/bus/spi.h"
#include "engine/bus/spi2.h"
#include "engine/op_state.h"
#include "engine/sector_map.h"
#include "hw/hw_func.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

constexpr std::uint8_t kMfgIssi = 28;
constexpr std::uint8_t kMfgChingis = 134;
constexpr std::uint16_t kJedecIssi = 0x9D;
constexpr std::uint32_t K = 1024, M = 1024 * 1024;

constexpr std::uint64_t kVariants8 = 0x103;
constexpr std::uint64_t kVariants16 = 0x503;

FlashPort* TestPort = nullptr;
int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }
bool Selected(int area) { return area >= 0 && (PrcStr.Mask & AreaBit(area)) != 0; }
std::uint16_t Bit(int area) { return area < 0 ? 0 : AreaBit(area); }

AlgoRecord MakeRecord(int algo, std::function<int()> readId, std::function<int(int)> read, std::function<int()> program,
                      std::function<int()> erase) {
    AlgoRecord r;
    r.ReadId = std::move(readId);
    r.Read = std::move(read);
    r.Program = std::move(program);
    r.Erase = std::move(erase);
    r.Option = DevOptionRoutine(algo);
    return r;
}

// Four information rows at 0x0000, 0x1000, 0x2000 and 0x3000.
ExtraArea InfoRows(std::uint32_t size, int dummy, bool erasable) {
    ExtraArea a;
    a.addrs = {0x0000, 0x1000, 0x2000, 0x3000};
    a.regionSize = size;
    a.readCmd = 0x68;
    a.dummyBytes = dummy;
    a.programCmd = 0x62;
    a.eraseCmd = erasable ? 0x64 : 0;
    a.eraseTime = 300;
    return a;
}

// ============================================================================
// Algorithm 536: register set by SubAlgo.
// ============================================================================

struct Is25Dev {
    const char* name;
    std::uint32_t size;
    std::uint16_t devId;
    std::uint16_t vcc;
    std::uint16_t tpwp;
    std::uint8_t set;  // SubAlgo: the register set
    std::uint16_t eraseA, fieldB, fieldC;
    bool confirmed;
};

// Sizes follow the part numbers; the other values of the rows not marked
// confirmed follow the nearest part of the same generation.
// clang-format off
constexpr Is25Dev k536Devices[] = {
    {"IS25CD025", 32 * K, 0x022F, 280, 2000, 7, 1, 7, 7, true},
    {"IS25CD512", 64 * K, 0x0220, 280, 500, 7, 1, 150, 70, false},
    {"IS25CD010", 128 * K, 0x0221, 280, 500, 7, 1, 150, 70, false},
    {"IS25CQ032", 4 * M, 0x0046, 270, 1000, 1, 9, 300, 75, true},
    {"IS25LD020", 256 * K, 0x0042, 280, 500, 9, 1, 150, 70, false},
    {"IS25LD040", 512 * K, 0x007E, 280, 2000, 9, 1, 10, 10, true},
    {"IS25LP032", 4 * M, 0x6016, 260, 200, 3, 30, 150, 70, true},
    {"IS25LP032(QPI)", 4 * M, 0x6016, 260, 200, 3, 30, 150, 70, false},
    {"IS25LP064", 8 * M, 0x6017, 260, 200, 3, 16, 150, 70, false},
    {"IS25LP064(QPI)", 8 * M, 0x6017, 260, 200, 3, 16, 150, 70, false},
    {"IS25LP128", 16 * M, 0x6018, 260, 200, 3, 32, 150, 70, false},
    {"IS25LP128(QPI)", 16 * M, 0x6018, 260, 200, 3, 32, 150, 70, false},
    {"IS25LP032A", 4 * M, 0x6016, 260, 200, 4, 8, 150, 70, false},
    {"IS25LP032A(QPI)", 4 * M, 0x6016, 260, 200, 4, 8, 150, 70, false},
    {"IS25LP064A", 8 * M, 0x6017, 260, 200, 4, 16, 150, 70, false},
    {"IS25LP064A(QPI)", 8 * M, 0x6017, 260, 200, 4, 16, 150, 70, false},
    {"IS25LP080D", 1 * M, 0x6014, 260, 200, 6, 1, 150, 70, false},
    {"IS25LP080D(QPI)", 1 * M, 0x6014, 260, 200, 6, 1, 150, 70, false},
    {"IS25LQ080", 1 * M, 0x4014, 280, 500, 2, 1, 150, 70, false},
    {"IS25LQ016", 2 * M, 0x4015, 280, 500, 2, 4, 150, 70, false},
    {"IS25LQ512A", 64 * K, 0x4010, 280, 500, 8, 1, 150, 70, false},
    {"IS25LQ010A", 128 * K, 0x4011, 280, 500, 8, 1, 150, 70, false},
    {"IS25LQ020A", 256 * K, 0x0042, 280, 500, 8, 1, 10, 10, true},
    {"IS25LQ025B", 32 * K, 0x400F, 280, 500, 2, 1, 150, 70, false},
    {"IS25LQ512B", 64 * K, 0x4010, 280, 500, 2, 1, 150, 70, false},
    {"IS25LQ010B", 128 * K, 0x4011, 280, 500, 2, 1, 150, 70, false},
    {"IS25LQ020B", 256 * K, 0x4012, 280, 500, 2, 1, 150, 70, false},
    {"IS25LQ040B", 512 * K, 0x4013, 280, 500, 2, 1, 150, 70, false},
    {"IS25LQ080B", 1 * M, 0x4014, 280, 500, 2, 1, 150, 70, false},
    {"IS25LQ016B", 2 * M, 0x4015, 280, 500, 2, 4, 150, 70, false},
    {"IS25LQ032B", 4 * M, 0x4016, 280, 500, 2, 8, 150, 70, false},
    {"IS25WQ020", 256 * K, 0x4012, 190, 500, 2, 1, 150, 70, false},
    {"IS25WQ040", 512 * K, 0x4013, 190, 500, 2, 1, 150, 70, false},
    {"IS25WP032", 4 * M, 0x7016, 190, 200, 4, 8, 150, 70, false},
    {"IS25WP032(QPI)", 4 * M, 0x7016, 190, 200, 4, 8, 150, 70, false},
    {"IS25WP064", 8 * M, 0x7017, 190, 200, 4, 16, 150, 70, false},
    {"IS25WP064(QPI)", 8 * M, 0x7017, 190, 200, 4, 16, 150, 70, false},
    {"IS25WP128", 16 * M, 0x7018, 190, 200, 4, 32, 150, 70, false},
    {"IS25WP128(QPI)", 16 * M, 0x7018, 190, 200, 4, 32, 150, 70, false},
    {"IS25WP020D", 256 * K, 0x7012, 190, 200, 5, 1, 150, 70, true},
    {"IS25WP020D(QPI)", 256 * K, 0x7012, 190, 200, 5, 1, 150, 70, false},
    {"IS25WP040D", 512 * K, 0x7013, 190, 200, 5, 1, 150, 70, false},
    {"IS25WP040D(QPI)", 512 * K, 0x7013, 190, 200, 5, 1, 150, 70, false},
    {"IS25WP080D", 1 * M, 0x7014, 190, 200, 5, 1, 150, 70, false},
    {"IS25WP080D(QPI)", 1 * M, 0x7014, 190, 200, 5, 1, 150, 70, false},
    {"Pm25LQ020", 256 * K, 0x1142, 280, 500, 2, 1, 250, 500, true},
    {"Pm25LQ040", 512 * K, 0x1143, 280, 500, 2, 1, 150, 70, false},
    {"Pm25LQ016", 2 * M, 0x1145, 280, 500, 2, 4, 150, 70, false},
    {"Pm25LQ512B", 64 * K, 0x1140, 280, 500, 2, 1, 150, 70, false},
    {"Pm25LQ010B", 128 * K, 0x1141, 280, 500, 2, 1, 150, 70, false},
    {"Pm25LQ020B", 256 * K, 0x1142, 280, 500, 2, 1, 150, 70, false},
    {"Pm25LQ040B", 512 * K, 0x1143, 280, 500, 2, 1, 150, 70, false},
};
// clang-format on
constexpr std::size_t kChingisRows = 7;  // the last rows again under the second maker

constexpr std::uint32_t kSv536Mask = 17499, kSv536Status = 17500, kSv536Function = 17501, kSv536Read = 17502,
                        kSv536ExtRead = 17503, kSv536AutoBoot = 17504, kSv536ExtReadShown = 17508;

struct V536 {
    int set = 0;
    FlashReg status, function, read, extRead, autoBoot;
    ExtraArea rows;
    bool oneRow = false;
    std::uint32_t programTime = 0, eraseTime = 0;
} A536;

std::uint8_t Sr536 = 0, Fr536 = 0, Rr536 = 0, Err536 = 0;
std::uint64_t Abr536 = 0;

FlashPort& Port536() { return TestPort ? *TestPort : SpiPort(); }

constexpr std::array<const char*, 8> kNamesStatus{"SRWD", "QE", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"};
constexpr std::array<const char*, 8> kNamesFunction{"IRL[3]", "IRL[2]", "IRL[1]", "IRL[0]",
                                                    "PSUS",   "ESUS",   "TBS",    "RSTDis"};
constexpr std::array<const char*, 8> kNamesRead{"P7", "P6", "P5", "P4", "P3", "P2", "P1", "P0"};
constexpr std::array<const char*, 8> kNamesExtRead{"OSD[2]", "OSD[1]", "OSD[0]", "-R-",
                                                   "E_ERR",  "P_ERR",  "PROT_E", "WIP"};

FlashReg Reg8(const char* name, std::uint8_t rd, std::uint8_t wr, std::uint32_t sv, std::array<const char*, 8> names,
              std::uint8_t mask, std::uint32_t time) {
    FlashReg r = FlashRegOf(name, rd, wr, 1, sv, 0, mask, time);
    r.bitNames = names;
    return r;
}

// The four name lists and masks of a set; the areas after "Flash".
void SetUp536() {
    A536 = V536{};
    A536.set = SubAlgo;
    auto& v = A536;
    v.status = Reg8("Status Register", 0x05, 0x01, kSv536Status, kNamesStatus, 0xFC, 300);
    v.function = Reg8("Function Register", 0x48, 0x42, kSv536Function, kNamesFunction, 0, 0);
    v.read = Reg8("Read Register", 0x61, 0x65, kSv536Read, kNamesRead, 0, 0);
    v.extRead = Reg8("Extended Read Register", 0x81, 0x85, kSv536ExtRead, kNamesExtRead, 0, 0);
    v.autoBoot.name = "AutoBoot Register";
    v.autoBoot.readCmd = 0x14;
    v.autoBoot.writeCmd = 0x15;
    v.autoBoot.width = 4;
    v.autoBoot.svOffset = kSv536AutoBoot;
    v.autoBoot.mask = 0xFFFFFFFF;
    v.autoBoot.valueAsAddress = true;
    v.autoBoot.writeTime = 0;
    const std::uint32_t tpwp = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0));
    v.programTime = tpwp * 4;
    v.eraseTime = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * 3000;
    auto rr = [](std::array<const char*, 8>& names, std::initializer_list<int> bits) {
        for (int b : bits) names[static_cast<std::size_t>(7 - b)] = "-R-";
    };
    std::vector<std::string> names{"Flash"};
    const char* withFunction = "Status Register && Function Register (OTP)";
    switch (v.set) {
        case 0:
            DbgPrintf("**%s SubAlgo not defined", "Init_SIS25xxxY2_536");
            v.status.mask = 0;
            break;
        case 1:
            names = {"Flash", "Status Register", "Security Information Row (OTP)"};
            v.oneRow = true;
            break;
        case 2:
            rr(v.function.bitNames, {1, 0});
            v.function.mask = 0xF0;
            names = {"Flash", withFunction, "Security Information Row (OTP)"};
            break;
        case 3:
            rr(v.function.bitNames, {0});
            v.function.mask = 0xF2;
            names = {"Flash", withFunction, "Security Information Row"};
            break;
        case 4:
        case 5:
        case 6:
            if (v.set == 4) v.function.mask = 0xF3;
            if (v.set == 5) {
                rr(v.function.bitNames, {1, 0});
                v.function.mask = 0xF0;
            }
            if (v.set == 6) {
                rr(v.function.bitNames, {1});
                v.function.mask = 0xF1;
            }
            v.read.mask = 0xFF;
            rr(v.extRead.bitNames, {3, 2, 1, 0});
            v.extRead.mask = 0xE0;
            names = {"Flash", withFunction, "Security Information Row", "Read Register && Extended Read Register",
                     "AutoBoot Register"};
            break;
        case 7:
            rr(v.status.bitNames, {6, 5, 4});
            v.status.mask = 0x8C;
            names = {"Flash", "Status Register"};
            break;
        case 8:
            rr(v.status.bitNames, {5, 4});
            v.status.mask = 0xCC;
            names = {"Flash", "Status Register"};
            break;
        case 9:
            rr(v.status.bitNames, {6, 5});
            v.status.mask = 0x9C;
            names = {"Flash", "Status Register"};
            break;
        default:
            DbgPrintf("**%s Worng SubAlgo", "Init_SIS25xxxY2_536");
            v.status.mask = 0;
            break;
    }
    if (v.set >= 1 && v.set <= 6) {
        if (v.oneRow) {
            v.rows.addrs = {0};
            v.rows.regionSize = 256;
            v.rows.readCmd = 0x4B;
            v.rows.programCmd = 0xB1;
            v.rows.skipBlankRegions = true;
        } else {
            v.rows = InfoRows(256, 1, v.set >= 3);
            v.rows.skipBlankRegions = true;
        }
    }
    // The option panel's grids: status, function, read and extended read.
    ClearRegDesc();
    const std::pair<int, const FlashReg*> grids[] = {
        {kRegSingle, &v.status}, {kRegSr1, &v.function}, {kRegSr2, &v.read}, {kRegSr3, &v.extRead}};
    for (const auto& [desc, reg] : grids) {
        SetSrBitNames(desc, reg->bitNames);
        RegDesc[static_cast<std::size_t>(desc)].EditMask = static_cast<std::uint8_t>(reg->mask);
    }
    SetFlashAreas(names);
}

bool Qpi536() { return DevNameHas("Quad_IO") || DevNameHas("QPI"); }

int Prepare536(int op) {
    FlashPort& port = Port536();
    DbgPrintf("__SIS25xxxY2_536");
    spi.DivClk = 0;
    spi.VlimitOffset = DevNameHas("IS25CQ") ? -3 : 0;
    spi.VlimitPullUpDown = 0;
    if (DevNameHas("IS25WP") && !HwBusEngine) {
        // The older programmers run these parts at 2.0 V whatever the row says.
        spi.VlimitPullUpDown = 1;
        pg.Vccp = 200;
        OpState.VCCV = 20;
    }
    port.SetTimes(A536.programTime, A536.eraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    DbgPrintf("**spi.DivClk:%d", spi.DivClk);
    int v = ReadReg(port, 0x05);
    if (v < 0) return kFailure;
    Sr536 = static_cast<std::uint8_t>(v);
    std::uint64_t x = 0;
    if (A536.function.mask && ReadFlashReg(port, A536.function, x) == kSuccess) Fr536 = static_cast<std::uint8_t>(x);
    if (A536.read.mask && ReadFlashReg(port, A536.read, x) == kSuccess) Rr536 = static_cast<std::uint8_t>(x);
    if (A536.extRead.mask && ReadFlashReg(port, A536.extRead, x) == kSuccess) Err536 = static_cast<std::uint8_t>(x);
    if (A536.set >= 4 && A536.set <= 6 && ReadFlashReg(port, A536.autoBoot, Abr536) != kSuccess) return kFailure;
    if ((op == kSfProgram || op == kSfErase) && (Sr536 & A536.status.mask) != 0) {
        DbgPrintf("**Deivce locked(StatusReg:0x%02X)", Sr536);
        const std::array<std::uint8_t, 1> zero{0};
        const int r = WaitResult(WriteRegWait(port, 0x01, zero, 300));
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

ArrayModes Array536() {
    ArrayModes m;
    if (Qpi536()) {
        m.read = m.write = SpiLines::Qpi;
        m.readDivider = m.writeDivider = 1;
        m.qpiRead = 0x0B;
        m.qpiDummy = 3;
    }
    m.programTime = A536.programTime;
    return m;
}

ExtAddrReg Bank536;

int Rows536(int op, int type) { return RunExtraArea(Port536(), A536.rows, op, type, CurDev.Size); }

int CompareRegs536(int type) {
    int r = CmpFlashReg(A536.status, Sr536, type);
    if (r == kSuccess && A536.function.mask) r = CmpFlashReg(A536.function, Fr536, type);
    return r;
}
int CompareReadRegs536(int type) {
    int r = CmpFlashReg(A536.read, Rr536, type);
    if (r == kSuccess) r = CmpFlashReg(A536.extRead, Err536, type);
    return r;
}

// The information rows are programmed first, then the part is powered
// down and up again before its registers are written.
int PowerCycle536(int) {
    Port536().Close();
    HwFunc.DelayMs(10);
    return Prepare536(kSfProgram);
}

int ProgramStatus536(int) {
    FlashPort& port = Port536();
    int r = ProgramFlashReg(port, A536.status);
    // The function register's bits are one-time: a 0 byte is never written.
    const auto fr = static_cast<std::uint8_t>(RegOption(A536.function));
    if (r == kSuccess && A536.function.mask && fr != 0) {
        FlashReg f = A536.function;
        f.writeTime = 100;
        r = WriteFlashReg(port, f, fr);
    }
    return r;
}

int ProgramReadRegs536(int) {
    FlashPort& port = Port536();
    FlashReg rr = A536.read, er = A536.extRead;
    rr.writeTime = er.writeTime = 0;
    int r = ProgramFlashReg(port, rr);
    if (r == kSuccess) HwFunc.DelayMs(100);
    if (r == kSuccess) r = ProgramFlashReg(port, er);
    if (r == kSuccess) HwFunc.DelayMs(100);
    return r;
}

int ProgramAutoBoot536(int) {
    const int r = ProgramFlashReg(Port536(), A536.autoBoot);
    if (r == kSuccess) HwFunc.DelayMs(100);
    return r;
}

int ReadId536() {
    SetUp536();
    return RunIdentify(Port536(), Prepare536, kSfIdentify, [] {
        DbgPrintf("**Status reg:0x%02X", Sr536);
        if (A536.function.mask) DbgPrintf("**Function reg:0x%02X", Fr536);
        if (A536.read.mask) DbgPrintf("**Read reg:0x%02X", Rr536);
        if (A536.extRead.mask) DbgPrintf("**Ext Read reg:0x%02X", Err536);
        std::array<std::uint8_t, 3> b{};
        if (ReadBytes(Port536(), kSpiJedecId, b) != kSuccess) return kFailure;
        // The older parts answer a continuation code first.
        if (DevNameHas("IS25CQ") || DevNameHas("IS25CD") || DevNameHas("IS25LD") || DevNameHas("IS25LQ020A")) {
            IdRd = b[1];
            IdRd2 = b[2];
        } else {
            IdRd = b[0];
            IdRd2 = b[1] << 8 | b[2];
        }
        DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
        return kSuccess;
    });
}

int Read536(int type) {
    SetUp536();
    const std::vector<AreaStep> steps{
        {kAreaFlash, [](int t) { return ReadArray(Port536(), Array536(), Bank536, t); }},
        {AreaBit(2), [](int t) { return Rows536(kSfRead, t); }},
        {AreaBit(1), CompareRegs536},
        {AreaBit(3), CompareReadRegs536},
        {AreaBit(4), [](int t) { return CmpFlashReg(A536.autoBoot, Abr536, t); }},
    };
    return RunFlashSteps(Port536(), Prepare536, kSfRead, steps, type);
}

int Program536() {
    SetUp536();
    const bool regs = (PrcStr.Mask & (AreaBit(1) | AreaBit(3) | AreaBit(4))) != 0;
    const std::vector<AreaStep> steps{
        {kAreaFlash, [](int) { return ProgramArray(Port536(), Array536(), Bank536); }},
        {AreaBit(2), [](int) { return Rows536(kSfProgram, 0); }},
        {static_cast<std::uint16_t>(regs ? 0xFFFF : 0), PowerCycle536},
        {AreaBit(1), ProgramStatus536},
        {AreaBit(3), ProgramReadRegs536},
        {AreaBit(4), ProgramAutoBoot536},
    };
    return RunFlashSteps(Port536(), Prepare536, kSfProgram, steps, 0);
}

int Erase536() {
    SetUp536();
    const std::vector<AreaStep> steps{
        {kAreaFlash, [](int) { return ChipErase(Port536(), A536.eraseTime); }},
        {AreaBit(2), [](int) { return Rows536(kSfErase, 0); }},
    };
    return RunFlashSteps(Port536(), Prepare536, kSfErase, steps, 0);
}

// ============================================================================
// Algorithm 567: registers by layout word, persistent per-sector protection.
// ============================================================================

struct Is25x512Dev {
    const char* name;
    std::uint32_t size;
    std::uint16_t devId;
    std::uint16_t vcc;
    std::uint16_t tpwp;
    std::uint16_t eraseA;
    std::uint32_t layout;
    std::uint16_t map;
    std::uint8_t mode;
    bool confirmed;
};

// The layout words and sector maps are those of each group; identifiers,
// supplies and times follow the generation.
// clang-format off
constexpr Is25x512Dev k567Devices[] = {
    {"IS25WP020", 256 * K, 0x7012, 180, 200, 1, 0x0401D9, 0, 0x22, false},
    {"IS25WP020 (QPI)", 256 * K, 0x7012, 180, 200, 1, 0x0401D9, 0, 0xCC, false},
    {"IS25WP040", 512 * K, 0x7013, 180, 200, 1, 0x0401D9, 0, 0x22, false},
    {"IS25WP040 (QPI)", 512 * K, 0x7013, 180, 200, 1, 0x0401D9, 0, 0xCC, false},
    {"IS25WP080", 1 * M, 0x7014, 180, 200, 2, 0x0401D9, 0, 0x22, false},
    {"IS25WP080 (QPI)", 1 * M, 0x7014, 180, 200, 2, 0x0401D9, 0, 0xCC, false},
    {"IS25WP016", 2 * M, 0x7015, 180, 200, 3, 0x0401D9, 0, 0x22, false},
    {"IS25WP016 (QPI)", 2 * M, 0x7015, 180, 200, 3, 0x0401D9, 0, 0xCC, false},
    {"IS25LP016D", 2 * M, 0x6015, 300, 200, 3, 0x0401D9, 0, 0x22, false},
    {"IS25WP016D", 2 * M, 0x7015, 180, 200, 3, 0x0401D9, 0, 0x22, false},
    {"IS25WP016D (QPI)", 2 * M, 0x7015, 180, 200, 3, 0x0401D9, 0, 0xCC, false},
    {"IS25LP032D", 4 * M, 0x6016, 300, 200, 6, 0x0401D9, 0, 0x22, false},
    {"IS25WP032D", 4 * M, 0x7016, 180, 200, 6, 0x0401D9, 0, 0x22, false},
    {"IS25WP032D (QPI)", 4 * M, 0x7016, 180, 200, 6, 0x0401D9, 0, 0xCC, false},
    {"IS25LP064D", 8 * M, 0x6017, 300, 200, 12, 0x1511D5, 50, 0x22, false},
    {"IS25WP064D", 8 * M, 0x7017, 180, 200, 12, 0x1511D5, 50, 0x22, false},
    {"IS25WP064D (QPI)", 8 * M, 0x7017, 180, 200, 12, 0x1511D5, 50, 0xCC, false},
    {"IS25LP128F", 16 * M, 0x6018, 300, 200, 25, 0x151555, 19, 0x22, false},
    {"IS25LP128F (QPI)", 16 * M, 0x6018, 300, 200, 25, 0x151555, 19, 0xCC, false},
    {"IS25WP128F", 16 * M, 0x7018, 180, 200, 25, 0x151555, 19, 0x22, false},
    {"IS25WP128F (QPI)", 16 * M, 0x7018, 180, 200, 25, 0x151555, 19, 0xCC, false},
    {"IS25LP256D", 32 * M, 0x6019, 300, 200, 50, 0x151955, 16, 0x22, false},
    {"IS25LP256D (QPI)", 32 * M, 0x6019, 300, 200, 50, 0x151955, 16, 0xCC, false},
    {"IS25WP256D", 32 * M, 0x7019, 180, 200, 50, 0x151955, 16, 0x22, false},
    {"IS25WP256D (QPI)", 32 * M, 0x7019, 180, 200, 50, 0x151955, 16, 0xCC, false},
    {"IS25LP256E", 32 * M, 0x6019, 300, 200, 50, 0x155995, 16, 0x22, false},
    {"IS25LP256E (QPI)", 32 * M, 0x6019, 300, 200, 50, 0x155995, 16, 0xCC, false},
    {"IS25WP256E", 32 * M, 0x7019, 180, 200, 50, 0x155995, 16, 0x22, false},
    {"IS25WP256E (QPI)", 32 * M, 0x7019, 180, 200, 50, 0x155995, 16, 0xCC, false},
    {"IS25LP512M", 64 * M, 0x601A, 300, 200, 100, 0x155C95, 15, 0x22, false},
    {"IS25LP512M (QPI)", 64 * M, 0x601A, 300, 200, 100, 0x155C95, 15, 0xCC, false},
    {"IS25WP512M", 64 * M, 0x701A, 180, 200, 100, 0x155C95, 15, 0x22, false},
    {"IS25WP512M (QPI)", 64 * M, 0x701A, 180, 200, 100, 0x155C95, 15, 0xCC, false},
    {"IS25LP512MG", 64 * M, 0x601A, 300, 200, 100, 0x195D95, 15, 0x22, false},
    {"IS25LP512MG (QPI)", 64 * M, 0x601A, 300, 200, 100, 0x195D95, 15, 0xCC, false},
    {"IS25WP512MG", 64 * M, 0x701A, 180, 200, 100, 0x195D95, 15, 0x22, false},
    {"IS25WP512MG (QPI)", 64 * M, 0x701A, 180, 200, 100, 0x195D95, 15, 0xCC, false},
};
// clang-format on

constexpr std::uint32_t kSv567Mask = 17894, kSv567ExtReadMask = 17916, kSv567BankMask = 17917,
                        kSv567FunctionMask = 17918;

// The register areas in area order, each present by its bits of the layout word.
enum Reg567 { kStatus, kFunction, kRead, kExtRead, kAutoBoot, kBank, kAsp, kPassword, kLearning, kReg567Count };

struct V567 {
    std::array<FlashReg, kReg567Count> regs{};
    std::array<int, kReg567Count> area{};
    std::array<std::uint64_t, kReg567Count> chip{};
    ExtraArea rows;
    int aRows = -1, aPpb = -1, map = 0;
    std::vector<bool> ppb;
    BusModes modes;
    std::uint32_t programTime = 0, eraseTime = 0;
} A567;

FlashPort& Port567() { return TestPort ? *TestPort : Spi2Port(); }
ExtAddrReg Bank567;

FlashReg Reg(const char* name, std::uint8_t rd, std::uint8_t wr, int width, std::uint32_t sv, std::uint64_t mask,
             std::uint32_t time) {
    return FlashRegOf(name, rd, wr, width, sv, 0, mask, time);
}

void SetUp567() {
    A567 = V567{};
    auto& v = A567;
    v.area.fill(-1);
    const std::uint32_t w = CurDev.UesAddr;
    auto field = [w](int bit) { return static_cast<int>((w >> bit) & 3); };
    v.map = static_cast<int>(CurDev.UesLen & 0xFF);
    v.programTime = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 10;
    v.eraseTime = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * 4000;
    v.regs[kStatus] = Reg("Status Register", 0x05, 0x01, 1, 17896, 0xFC, 100);
    v.regs[kStatus].bitNames = kNamesStatus;
    v.regs[kFunction] = Reg("Function Register (OTP)", 0x48, 0x42, 1, 17897, 0xF3, 100);
    v.regs[kRead] = Reg("Read Register", 0x61, 0x65, 1, 17898, 0xFF, 100);
    v.regs[kExtRead] = Reg("Extended Read Register", 0x81, 0x85, 1, 17899, 0, 100);
    v.regs[kAutoBoot] = Reg("AutoBoot Register", 0x14, 0x15, 4, 17900, 0xFFFFFFFF, 300);
    v.regs[kAutoBoot].valueAsAddress = true;
    v.regs[kBank] = Reg("Bank Address Register", 0x16, 0x18, 1, 17904, 0, 100);
    v.regs[kAsp] = Reg("Advanced Sector/Block Protection Register (OTP)", 0x2B, 0x2F, 2, 17905, 0x8006, 300);
    v.regs[kAsp].defaultValue = 0xFFFF;
    v.regs[kPassword] = Reg("Password Register (OTP)", 0xE7, 0xE8, 8, 17908, ~std::uint64_t{0}, 300);
    v.regs[kPassword].defaultValue = ~std::uint64_t{0};
    v.regs[kLearning] = Reg("Non-Volatile Data Learning Register", 0x41, 0x43, 1, 17907, 0xFF, 100);
    ClearRegDesc();
    std::vector<std::string> names{"Flash"};
    auto add = [&](Reg567 r) {
        v.area[r] = static_cast<int>(names.size());
        names.emplace_back(v.regs[r].name);
    };
    if (field(0) == 1) {
        SetSrBitNames(kRegSingle, kNamesStatus);
        RegDesc[kRegSingle].EditMask = 0xFC;
        add(kStatus);
    } else if (field(0) != 0) {
        DbgPrintf("Init_SIS25x512Y2_567() Wrong setting");
    }
    if (field(2)) add(kFunction);
    if (field(4)) add(kRead);
    if (const int k = field(6)) {
        v.regs[kExtRead].defaultValue = k == 2 ? 0xE0 : 0xF0;
        v.regs[kExtRead].mask = k == 2 ? 0xF0 : 0xE0;
        add(kExtRead);
    }
    if (field(8)) add(kAutoBoot);
    if (const int k = field(10)) {
        v.regs[kBank].mask = k == 1 ? 0x80 : k == 2 ? 0x81 : 0x83;
        add(kBank);
    }
    if (field(12)) add(kAsp);
    if (field(16)) add(kPassword);
    if (field(14)) add(kLearning);
    if (const int k = field(18)) {
        v.rows = InfoRows(k == 2 ? 512 : 256, 1, true);
        v.rows.eraseTime = 1000;
        v.aRows = static_cast<int>(names.size());
        const std::uint32_t size = ExtraAreaSize(v.rows);
        names.push_back(
            fmt::sprintf("Security Information Row (Size:0x%X, 0x%X-0x%X)", size, CurDev.Size, CurDev.Size + size - 1));
    }
    if (field(20) && v.map != 0) {
        v.aPpb = static_cast<int>(names.size());
        names.emplace_back("PPB Register");
    }
    SetFlashAreas(names);
}

// Persistent protection bits: a sector whose byte reads 0 is protected.
SectorProtect Ppb567() {
    SectorProtect p;
    p.map = A567.map;
    p.zeroProtected = true;
    p.programTime = 100;
    return p;
}

bool Present(Reg567 r) { return A567.area[r] >= 0; }

int Prepare567(int op) {
    FlashPort& port = Port567();
    DbgPrintf("__SIS25x512Y2_567");
    spi2.VlimitOffset = 0;
    spi2.DoubleVcc = CurDevName == "IS25LP512MG (QPI)" ? 1 : 0;
    spi2.VlimitPullUpDown = 1;
    spi2.QpiEnterCmd = 0x35;
    spi2.QpiExitCmd = 0xF5;
    A567.modes = DecodeModeByte(SubAlgo);
    port.SetTimes(A567.programTime, A567.eraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    Bank567.Forget();
    for (int i = 0; i < kReg567Count; ++i) {
        const auto r = static_cast<Reg567>(i);
        if (r != kStatus && !Present(r)) continue;
        if (ReadFlashReg(port, A567.regs[r], A567.chip[r]) != kSuccess) return kFailure;
    }
    DbgPrintf("AutoBoot SR:0x%02X", static_cast<unsigned>(A567.chip[kStatus]));
    A567.ppb.assign(static_cast<std::size_t>(std::max(SectorMapCount(A567.map), 0)), false);
    if (Selected(A567.aPpb) && ReadSectorProtect(port, Ppb567(), A567.ppb) != kSuccess) return kFailure;
    if (op == kSfProgram || op == kSfErase) {
        const auto sr = static_cast<std::uint8_t>(A567.chip[kStatus]);
        if ((sr & 0x3C) != 0) {
            DbgPrintf("**Deivce locked(StatusReg:0x%02X)", sr);
            const std::array<std::uint8_t, 1> zero{0};
            const int r = WaitResult(WriteRegWait(port, 0x01, zero, 100));
            if (r != kSuccess) return r;
        }
        if (A567.aPpb >= 0 && (A567.chip[kAsp] & 0x02) == 0) {
            DbgPrintf("**PSTMLB='0'");
            if (SendCmd(port, kSpiWriteEnable) != kSuccess || SendCmd(port, 0x98) != kSuccess) return kFailure;
            const int r = WaitResult(port.WaitReady(500, false));
            if (r != kSuccess) return r;
        }
    }
    return kSuccess;
}

ArrayModes Array567() {
    ArrayModes m;
    m.read = A567.modes.read;
    m.write = A567.modes.write;
    m.readDivider = A567.modes.readDivider;
    m.writeDivider = A567.modes.writeDivider;
    m.programTime = A567.programTime;
    return m;
}

int CompareRegs567(int type) {
    for (int i = 0; i < kReg567Count; ++i) {
        const auto r = static_cast<Reg567>(i);
        if (!Selected(A567.area[r])) continue;
        std::uint64_t mask = A567.regs[r].mask;
        if (r == kExtRead) mask = SvRecord.bytes[kSv567ExtReadMask];
        if (r == kBank) mask = SvRecord.bytes[kSv567BankMask];
        const int res = CmpFlashReg(A567.regs[r], A567.chip[r], mask, type);
        if (res != kSuccess) return res;
    }
    return kSuccess;
}

int ProgramRegs567(int) {
    for (int i = 0; i < kReg567Count; ++i) {
        const auto r = static_cast<Reg567>(i);
        if (!Selected(A567.area[r])) continue;
        const int res = ProgramFlashReg(Port567(), A567.regs[r]);
        if (res != kSuccess) return res;
    }
    return kSuccess;
}

std::uint16_t RegAreas567() {
    std::uint16_t m = 0;
    for (int a : A567.area) m |= Bit(a);
    return m;
}

int ReadId567() {
    SetUp567();
    return RunIdentify(Port567(), Prepare567, kSfIdentify, [] {
        const auto& c = A567.chip;
        DbgPrintf("    **SR     :0x%02X", static_cast<unsigned>(c[kStatus]));
        if (Present(kFunction)) DbgPrintf("    **FR(OTP):0x%02X", static_cast<unsigned>(c[kFunction]));
        if (Present(kRead)) DbgPrintf("    **RR     :0x%02X", static_cast<unsigned>(c[kRead]));
        if (Present(kExtRead)) DbgPrintf("   **ERR     :0x%02X", static_cast<unsigned>(c[kExtRead]));
        if (Present(kAutoBoot)) DbgPrintf(" **ABR32     :0x%08X", static_cast<unsigned>(c[kAutoBoot]));
        if (Present(kBank)) DbgPrintf("   **BAR     :0x%02X", static_cast<unsigned>(c[kBank]));
        if (Present(kAsp)) DbgPrintf("**ASPR16(OTP):0x%04X", static_cast<unsigned>(c[kAsp]));
        if (Present(kPassword)) DbgPrintf("**PWDR64(OTP):%s", kPasswordNotShown);
        if (Present(kLearning)) DbgPrintf("**NvDLR      :0x%02X", static_cast<unsigned>(c[kLearning]));
        if (Selected(A567.aPpb)) LogSectorProtect(Ppb567(), A567.ppb, "DispSPBLoop()");
        return ReadJedecIds(Port567());
    });
}

int Read567(int type) {
    SetUp567();
    const std::vector<AreaStep> steps{
        {kAreaFlash, [](int t) { return ReadArray(Port567(), Array567(), Bank567, t); }},
        {RegAreas567(), CompareRegs567},
        {Bit(A567.aRows), [](int t) { return RunExtraArea(Port567(), A567.rows, kSfRead, t, CurDev.Size); }},
        {Bit(A567.aPpb), [](int t) { return CheckSectorProtect(A567.ppb, svPtStr, t, "Persistent Protection Bit"); }},
    };
    return RunFlashSteps(Port567(), Prepare567, kSfRead, steps, type);
}

int Program567() {
    SetUp567();
    const std::vector<AreaStep> steps{
        {kAreaFlash, [](int) { return ProgramArray(Port567(), Array567(), Bank567); }},
        {RegAreas567(), ProgramRegs567},
        {Bit(A567.aRows), [](int) { return RunExtraArea(Port567(), A567.rows, kSfProgram, 0, CurDev.Size); }},
        {Bit(A567.aPpb), [](int) { return ProgramSectorProtect(Port567(), Ppb567(), svPtStr.Get()); }},
    };
    return RunFlashSteps(Port567(), Prepare567, kSfProgram, steps, 0);
}

int Erase567() {
    SetUp567();
    const std::vector<AreaStep> steps{
        {Bit(A567.aPpb),
         [](int) {
             if (SendCmd(Port567(), kSpiWriteEnable) != kSuccess || SendCmd(Port567(), 0xE4) != kSuccess)
                 return kFailure;
             return WaitResult(Port567().WaitReady(500, false));
         }},
        {kAreaFlash, [](int) { return ChipErase(Port567(), A567.eraseTime); }},
        {Bit(A567.aRows), [](int) { return RunExtraArea(Port567(), A567.rows, kSfErase, 0, CurDev.Size); }},
    };
    return RunFlashSteps(Port567(), Prepare567, kSfErase, steps, 0);
}

template <typename Row>
SpiRow BaseRow(const Row& d, std::uint8_t mfg) {
    SpiRow row;
    row.Mfg = mfg;
    row.Name = d.name;
    row.Size = d.size;
    row.PageMfgId = 256 | static_cast<std::uint32_t>(kJedecIssi) << 16;
    row.DevIdVcc = d.devId | static_cast<std::uint32_t>(d.vcc) << 16;
    row.Tpwp = d.tpwp;
    row.FuseRowLen = d.eraseA;
    row.Note = d.confirmed ? "" : "unconfirmed";
    row.Variants = d.size >= 16 * M ? kVariants16 : kVariants8;
    return row;
}

}  // namespace

void UseIs25Port(FlashPort* port) { TestPort = port; }

void RegDevSIS25xxx(cSelDevSetup& setup) {
    auto add = [&setup](const Is25Dev& d, std::uint8_t mfg) {
        SpiRow row = BaseRow(d, mfg);
        row.AlgoWord = static_cast<std::uint32_t>(kAlgoIs25) | static_cast<std::uint32_t>(d.set) << 16;
        row.UesAddr = d.fieldB;
        row.UesLen = d.fieldC;
        setup.AddSpi(row);
    };
    for (const Is25Dev& d : k536Devices) add(d, kMfgIssi);
    for (std::size_t i = std::size(k536Devices) - kChingisRows; i < std::size(k536Devices); ++i)
        add(k536Devices[i], kMfgChingis);
}

void RegDevSIS25x512(cSelDevSetup& setup) {
    for (const Is25x512Dev& d : k567Devices) {
        SpiRow row = BaseRow(d, kMfgIssi);
        row.AlgoWord = static_cast<std::uint32_t>(kAlgoIs25x512) | static_cast<std::uint32_t>(d.mode) << 16;
        row.UesAddr = d.layout;
        row.UesLen = d.map;
        row.BusEngine = d.mode != 0x22 ? 1 : 0;
        setup.AddSpi(row);
    }
}

void Init_SIS25xxxY2_536(int action) {
    SetUp536();
    const SvField<std::uint8_t> mask{kSv536Mask};
    switch (action) {
        case 1: {
            PrcStr.Mask = kAreaFlash;
            mask.Set(kAreaFlash);
            for (std::uint32_t o : {kSv536Status, kSv536Function, kSv536Read}) SvRecord.bytes[o] = 0;
            SvField<std::uint32_t>{kSv536AutoBoot}.Set(0);
            const int set = A536.set;
            if (set == 4 || set == 5 || set == 6) {
                const std::uint8_t ext = set == 4 ? 0xFF : 0xF0;
                SvRecord.bytes[kSv536ExtRead] = ext;
                SvRecord.bytes[kSv536ExtReadShown] = ext;
            }
            break;
        }
        default:
            KeepAreaMask(action, mask);
            break;
    }
}

void Init_SIS25x512Y2_567(int action) {
    SetUp567();
    const SvField<std::uint16_t> mask{kSv567Mask};
    switch (action) {
        case 1:
            PrcStr.Mask = kAreaFlash;
            mask.Set(kAreaFlash);
            for (const FlashReg& r : A567.regs) SetRegDefault(r);
            // The panel's masks of the registers whose bits differ by part.
            SvRecord.bytes[kSv567ExtReadMask] = static_cast<std::uint8_t>(A567.regs[kExtRead].mask);
            SvRecord.bytes[kSv567BankMask] = static_cast<std::uint8_t>(A567.regs[kBank].mask);
            SvRecord.bytes[kSv567FunctionMask] = ((CurDev.UesAddr >> 2) & 3) == 2 ? 0xF1 : 0xF3;
            svPtStr.Set("");
            break;
        default:
            KeepAreaMask(action, mask);
            break;
    }
}

AlgoRecord Is25Record(int algo) {
    if (algo == kAlgoIs25x512) return MakeRecord(algo, ReadId567, Read567, Program567, Erase567);
    return MakeRecord(algo, ReadId536, Read536, Program536, Erase536);
}

}  // namespace fennick
