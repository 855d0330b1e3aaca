// CY7C6 parts over ISSP. The start-up repeats the entry vector until the
// chip answers 17h, runs the calibration and the silicon-ID table read, and
// reads the ID; the flash then moves in 64-byte blocks through the chip's RAM
// buffer as on the PSoC parts. Their own vectors end each byte with 'E' and
// carry the block number in seven bits. Erased flash reads 0x00.
#include "algo/mcu/cy7c6_usb.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "algo/mcu/avr_hvpp.h"
#include "algo/mcu/issp_vectors.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "catalogue/packages.h"
#include "core/device_entry.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

using namespace issp;

// clang-format off
constexpr std::string_view kV21Init1 = "11001010000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000011111111111ZLLLHLHHHE";
constexpr std::string_view kV22Init2 = "110111101110000000011111011110110000000001111001111100000111010111100111110010000001111111011110101000000001111101111010000000011111100111110111000000011111011111001001100001111101111101001000000111110111100000000100111111011111000000000001111101111111100010010111";
constexpr std::string_view kV23SetBlockNum = "100111110100ddddddd111";
constexpr std::string_view kV24ChecksumSetup = "1101111011100000000111110111101100000000011110011111000001110101111001111100100000011111110111101010000000011111011110100000000111111001111101110000000111110111110010011000011111011111010010000001111001111101010000000111110111100000000011111111011111000000000001111101111111100010010111";
constexpr std::string_view kV25ReadByte = "10110aaaaaaZDDDDDDDDE";
constexpr std::string_view kV26ReadChecksum = "10111111001ZDDDDDDDDE10111111000ZDDDDDDDDE";
constexpr std::string_view kV27ReadId580 = "10111111000ZLLLLLLLLE10111111001ZLHLLLHHLE";
// clang-format on

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kTypeProgram = 1, kTypeRead = 2, kTypeErase = 5, kTypeId = 20;
constexpr int kOpVerify = 3;
constexpr int kBlock = 64;
constexpr std::uint32_t kSyncAnswer = 23;

// ID byte that the READ-ID vector of algorithm 515 spells, by SubAlgo.
constexpr std::array<std::uint8_t, 15> kId515 = {0x46, 0x47, 0x48, 0x5B, 0x41, 0x42, 0x43, 0x45,
                                                 0x44, 0x4A, 0x4B, 0x4C, 0x4D, 0x5C, 0x5D};

// SCLK and SDATA by package: pin count, package kind (-1 any, -2 any but 0).
struct PinRow {
    int pins;
    int kind;
    IsspPins issp;
};
constexpr int kKindAny = -1, kKindNotDip = -2, kKindSoic = 9;
constexpr PinRow kPins515[] = {{16, kKindSoic, {25, 26}}, {16, kKindAny, {29, 30}}};
constexpr PinRow kPins580[] = {{16, kKindNotDip, {25, 26}},
                               {16, 0, {29, 30}},
                               {24, kKindAny, {32, 33}},
                               {28, kKindAny, {25, 26}},
                               {40, kKindAny, {29, 30}}};

int Init_CY7C6xxxx_515(int type);
int Init_CY7C638xx_580(int type);

struct Module {
    int algo;
    IsspTiming timing;
    int syncTries;
    std::span<const PinRow> pins;
    const char* idTrace;
    int (*init)(int type);
};
constexpr Module k515{kAlgoCy7c6515, IsspTiming::Cy7c6Edge, 48, kPins515, "IdCY7C6xxxx():0x%02x", Init_CY7C6xxxx_515};
constexpr Module k580{kAlgoCy7c6580, IsspTiming::Cy7c6, 5, kPins580, "IdCY7C6x2Y2():0x%04x", Init_CY7C638xx_580};

struct Session {
    const Module* m = &k515;
    int level = 0;
    std::uint32_t block = 0;
    std::uint32_t id = 0;
};

IsspLink link;
Session s;

std::string ReadIdVector515(int sub) {
    std::string v = "10111111000ZLLLLLLLLE10111111001Z";
    for (int b = 7; b >= 0; --b) v += ((kId515[static_cast<std::size_t>(sub)] >> b) & 1) ? 'H' : 'L';
    return v + "E";
}

bool ChoosePins(const Module& m) {
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    for (const PinRow& r : m.pins) {
        const bool kind = r.kind == kKindAny || (r.kind == kKindNotDip ? pkg.PkgKind != 0 : pkg.PkgKind == r.kind);
        if (r.pins == pkg.PinCount && kind) {
            link.pins = r.issp;
            return true;
        }
    }
    return false;
}

// The ready wait after a firmware vector. 515 catches the chip's busy level
// and then allows the operation its time; 580 waits for the ready level.
int WaitReady(int type) {
    int r;
    if (s.m->algo == kAlgoCy7c6515) {
        HwFunc.SetPin(link.pins.sdata, kFloat);
        HwFunc.DelayMs(1);
        link.Clock(20);
        r = PollPin(link.pins.sdata, kHigh, 1000, 100);
        HwFunc.SetPin(link.pins.sdata, kLow);
        HwFunc.DelayMs(type == kTypeRead ? 1 : 50);
        link.Clock(50);
        HwFunc.SetPin(link.pins.sdata, kFloat);
    } else {
        HwFunc.Delay(10);
        link.Clock(20);
        r = PollPin(link.pins.sdata, kLow, 1000, 100);
        link.Clock(50);
    }
    UsbFlush();
    return r;
}

int SendAndWait(std::string_view v, int type) {
    link.Send(v);
    return WaitReady(type);
}

int Read8(std::string_view v, std::uint32_t& value) {
    link.Send(v, 0, 0, 0, 8);
    if (UsbRdData([] { return link.Rd8(); }) < 0) return kFailure;
    value = OpState.read_d;
    return kSuccess;
}

int Read16(std::string_view v, std::uint32_t& value) {
    link.Send(v, 0, 0, 0, 16);
    if (UsbRdData([] { return link.Rd16(); }) < 0) return kFailure;
    value = OpState.read_d;
    return kSuccess;
}

void PowerOff() {
    HwFunc.SetPin(link.pins.sdata, kFloat);
    HwFunc.SetPin(link.pins.sclk, kLow);
    HwFunc.VccOnOff(0, s.level);
    HwFunc.DelayMs(1);
    HwFunc.GndOnOff(0);
}

int Init(const Module& m, int type) {
    s.m = &m;
    s.id = 0;
    link.timing = m.timing;
    USB_Func.VfyPage = kBlock;
    OpState.Page = static_cast<std::uint32_t>(pg.Page);
    USB_Func.PgmPage = pg.Page;
    OpState.blankchar = 0;
    OpState.DataMask = 0xFF;
    s.block = ChipStart / kBlock;
    if (m.algo == kAlgoCy7c6580) {
        USB_Func.ReadFunc = [] { return link.Rd8(); };
        DbgPrintf("Init() USB_Func.VfyPage:0x%X Page:%d SubAlgo:%d", USB_Func.VfyPage, pg.Page, SubAlgo);
    }
    const bool programLevel = type == kTypeProgram || (m.algo == kAlgoCy7c6580 && type == kTypeErase);
    s.level = programLevel ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = s.level;
    HwFunc.SetPull(0, s.level);
    ReleasePins(1, 48);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.SetPin(link.pins.sclk, kLow);
    HwFunc.DelayMs(10);
    HwFunc.VccOnOff(1, s.level);
    HwFunc.Delay(100);

    bool synced = false;
    for (int i = 0; i < m.syncTries && !synced; ++i) {
        std::uint32_t v = 0;
        if (Read8(kV21Init1, v) != kSuccess) return kFailure;
        synced = v == kSyncAnswer;
    }
    if (!synced) return kFailure;
    if (SendAndWait(kV22Init2, type) != kSuccess) return kFailure;
    if (SendAndWait(kV02IdSetup, type) != kSuccess) return kFailure;
    const std::string readId = m.algo == kAlgoCy7c6515 ? ReadIdVector515(SubAlgo) : std::string(kV27ReadId580);
    if (Read16(readId, s.id) != kSuccess) return kFailure;
    if (m.algo == kAlgoCy7c6515) return kSuccess;
    return s.id == static_cast<std::uint32_t>(pg.DevId) ? kSuccess : kFailure;
}

int Init_CY7C6xxxx_515(int type) { return Init(k515, type); }
int Init_CY7C638xx_580(int type) { return Init(k580, type); }

// Refused before any supply: a package without SCLK and SDATA pins, a
// SubAlgo without a READ-ID vector, a block larger than the RAM buffer, a
// range that starts inside a block.
bool Usable(const Module& m) {
    if (!ChoosePins(m) || (m.algo == kAlgoCy7c6515 && SubAlgo >= kId515.size()) || pg.Page < 1 || pg.Page > kBlock) {
        DbgPrintf("**Wrong setting");
        LogPrintf("Wrong setting!");
        return false;
    }
    if (ChipStart % kBlock != 0) {
        LogPrintf("The start address must be a multiple of %d.", kBlock);
        return false;
    }
    return true;
}

template <typename Body>
int Operation(const Module& m, int type, Body body) {
    if (!Usable(m)) return kFailure;
    PowerScope power([] {
        PowerOff();
        PowerDownSocket();
    });
    ClearQueuedWaitLatch();
    return body(m.init(type));
}

// SET-BLOCK-NUM takes the counter's bits 6 to 0 from the top of eight data bits.
void SetBlockNumber() { link.Send(kV23SetBlockNum, 0, 0, s.block * 2, 8); }

int BlockReader() {
    SetBlockNumber();
    if (SendAndWait(kV07VerifySetup, kTypeRead) != kSuccess) return kFailure;
    for (int i = 0; i < kBlock; ++i) link.Send(kV25ReadByte, static_cast<std::uint32_t>(i), 6, 0, 8);
    if (UsbExecute() != 1) return kFailure;
    ReserveCmpBuf(kBlock);
    for (int i = 0; i < kBlock; ++i) CmpBuf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(link.Rd8());
    ++s.block;
    return kSuccess;
}

int BlockWriter() {
    const int step = std::max(OpState.BuffInc, 1);
    for (int i = 0; i < static_cast<int>(OpState.Page); ++i) {
        const std::uint8_t b = Buffer8[OpState.Cur + i * step];
        OpState.pgm_d = b;
        link.Send(kV13WriteByte, static_cast<std::uint32_t>(i), 6, b, 8);
    }
    SetBlockNumber();
    if (SendAndWait(kV08ProgramBlockA, kTypeProgram) != kSuccess) return kFailure;
    ++s.block;
    return kSuccess;
}

// Algorithm 515's own page loop: progress at every AddrMod addresses, the
// buffer position stepped by hand and the next buffer page past FFFFh.
int ProgramLoop515() {
    SetBufPage(BufStart);
    OpState.Cur = BufStartCell();
    const auto page = static_cast<std::uint32_t>(std::max(USB_Func.PgmPage, 1));
    const std::uint32_t mod = std::max<std::uint32_t>(OpState.AddrMod, 1);
    for (std::uint32_t a = ChipStart; a <= ChipEnd; a += page) {
        OpState.CurAddr = a;
        if (a % mod == 0 && UpdateProgress(a) != 1) return kUserBreak;
        if (BlockWriter() != kSuccess) return kFailure;
        OpState.Cur += static_cast<int>(page) * std::max(OpState.BuffInc, 1);
        if (OpState.Cur > 0xFFFF) {
            if (NextBufPage() == -1) return kFailure;
            OpState.Cur -= 0x10000;
        }
    }
    return kSuccess;
}

int ReadIdOp(const Module& m) {
    return Operation(m, kTypeId, [&m](int) {
        IdRd = 0;
        IdRd2 = static_cast<int>(s.id);
        DbgPrintf(m.idTrace, IdRd2);
        return kSuccess;
    });
}

int ReadOp(const Module& m, int type) {
    return Operation(m, kTypeRead, [&m, type](int init) {
        if (init != kSuccess) return kFailure;
        int r = RdLoop8Blk(ChipStart, ChipEnd, BlockReader, type);
        std::uint32_t sum = 0;
        if (m.algo == kAlgoCy7c6515 && r == kSuccess) {
            r = SendAndWait(kV24ChecksumSetup, type);
            if (Read16(kV26ReadChecksum, sum) != kSuccess) return kFailure;
        } else if (m.algo == kAlgoCy7c6580 && r == kFailure && CurOp == kOpVerify) {
            SendAndWait(kV24ChecksumSetup, type);
            if (Read16(kV26ReadChecksum, sum) == kSuccess) LogPrintf("-Device checksum : %04Xh", sum);
        }
        return FinishWithWaits(r);
    });
}

int ProgramOp(const Module& m) {
    return Operation(m, kTypeProgram, [&m](int init) {
        if (init != kSuccess) return kFailure;
        const int r = m.algo == kAlgoCy7c6515 ? ProgramLoop515() : PgmLoop8Page(ChipStart, ChipEnd, BlockWriter);
        return FinishWithWaits(r);
    });
}

int EraseOp(const Module& m) {
    return Operation(m, kTypeErase, [](int init) {
        if (init != kSuccess) return kFailure;
        return FinishWithWaits(SendAndWait(kV11Erase, kTypeErase));
    });
}

int SecurityOp(const Module& m) {
    SetBufPage(kCy7c6Security);
    OpState.Cur = 0;
    return Operation(m, kTypeProgram, [&m](int init) {
        if (init != kSuccess) return kFailure;
        for (int i = 0; i < static_cast<int>(OpState.Page); ++i) {
            const std::uint8_t b = Buffer8[OpState.Cur + i];
            if (m.algo == kAlgoCy7c6515)
                DbgPrintf("Addr:0x%04X, pgm_d:0x%02X", static_cast<unsigned>(i) + kBlock * s.block, b);
            link.Send(kV13WriteByte, static_cast<std::uint32_t>(i), 6, b, 8);
        }
        return FinishWithWaits(SendAndWait(kV12Secure, kTypeProgram));
    });
}

// ---- Device rows of 580 ----

struct Part580 {
    const char* name;
    std::uint32_t size;
    std::uint16_t id;
    std::int16_t package;
};
// The table gives no packages: DIP 16, SOIC 16 and 24, DIP 28 and 40 are
// ours, so every row is marked unconfirmed.
constexpr std::int16_t kDip16 = 93, kSoic16 = 963, kSoic24 = 220, kDip28 = 12, kDip40 = 21;
constexpr Part580 kParts580[] = {
    {"CY7C63801", 4096, 0x45, kDip16},  {"CY7C63801", 4096, 0x45, kSoic16}, {"CY7C63803", 8192, 0x46, kSoic16},
    {"CY7C63310", 3072, 0x44, kSoic16}, {"CY7C63813", 8192, 0x47, kSoic24}, {"CY7C63813", 8192, 0x47, kDip28},
    {"CY7C63823", 8192, 0x48, kSoic24}, {"CY7C63823", 8192, 0x48, kDip28},  {"CY7C63913", 8192, 0x42, kDip40},
};

std::uint64_t InsertionMask(int pins) {
    std::uint64_t mask = 0;
    for (int p = 1; p <= pins; ++p) mask |= std::uint64_t{1} << (SocketPinOf(p, pins) - 1);
    return mask;
}

constexpr std::uint8_t kMakerCypress = 9;
constexpr std::int16_t kMcuKind = 2;
constexpr std::uint16_t kDownNo = 47, kOpFlags580 = 1151, kPage = 64, kTpwp = 1000, kVcc = 500;
constexpr std::uint8_t kFileType = 31, kUsbModels = 0x07;

}  // namespace

int IdCY7C6xxxx() { return ReadIdOp(k515); }
int Rd_CY7C6xxxx_515(int type) { return ReadOp(k515, type); }
int Pgm_CY7C6xxxx_515() { return ProgramOp(k515); }
int Era_CY7C6xxxx_515() { return EraseOp(k515); }
int Sec_CY7C6xxxx_515() { return SecurityOp(k515); }

int IdCY7C6x2Y2() { return ReadIdOp(k580); }
int Rd_CY7C638xx_580(int type) { return ReadOp(k580, type); }
int Pgm_CY7C638xx_580() { return ProgramOp(k580); }
int Era_CY7C638xx_580() { return EraseOp(k580); }
int Sec_CY7C638xx_580() { return SecurityOp(k580); }

void RegDevCY7C638xx(cSelDevSetup& setup) {
    for (const Part580& p : kParts580) {
        DevRow row;
        row.Mfg = kMakerCypress;
        row.Name = p.name;
        row.Size = p.size;
        row.Vccp = kVcc;
        row.DevId = p.id;
        row.Note = "unconfirmed";
        row.TestInsData = InsertionMask(PinInfo(p.package).PinCount);
        row.PinStyle = p.package;
        setup.AddDev(row, 0, kMcuKind, kAlgoCy7c6580, 0, kDownNo, kOpFlags580, kFileType, 0, 8, kPage, 0, kTpwp);
        DeviceList.back().Models = kUsbModels;
    }
}

void RegisterCy7c6Usb() {
    auto record = [](auto id, auto rd, auto pgm, auto era, auto sec) {
        AlgoRecord r;
        r.Group = 5;
        r.ReadId = id;
        r.Read = rd;
        r.Program = pgm;
        r.Erase = era;
        r.Security = sec;
        return r;
    };
    AddAlgoRecord(AlgoTableId::Usb, kAlgoCy7c6515,
                  record(IdCY7C6xxxx, Rd_CY7C6xxxx_515, Pgm_CY7C6xxxx_515, Era_CY7C6xxxx_515, Sec_CY7C6xxxx_515));
    AddAlgoRecord(AlgoTableId::Usb, kAlgoCy7c6580,
                  record(IdCY7C6x2Y2, Rd_CY7C638xx_580, Pgm_CY7C638xx_580, Era_CY7C638xx_580, Sec_CY7C638xx_580));
    SetRegistration("RegDevCY7C638xx", RegDevCY7C638xx);
}

}  // namespace fennick
