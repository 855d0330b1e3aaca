#include "algo/cpld/mode_entry_jtag.h"

#include <optional>
#include <vector>

#include "algo/cpld/fuse_map_item.h"
#include "algo/cpld/max7000_xlat.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/bus/jtag.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "platform/port_io.h"
#include "platform/usb_port.h"

namespace fennick {
namespace {

constexpr int kIrLen = 10;
// Instructions.
constexpr std::uint32_t kIrIdcode = 0x059, kIrAfterId = 0x2A4, kIrModePrepare = 0x290, kIrModeValue = 0x292,
                        kIrToIdle = 0x291, kIrAddress = 0x2A1, kIrRowData = 0x2A2, kIrSubRowData = 0x2A3,
                        kIrProgram = 0x2A6, kIrErase = 0x293, kIrLeave = 0x2A5;
constexpr std::uint32_t kAfterIdValue = 0x1B9;
constexpr int kAfterIdBits = 10, kModeBits = 8, kAddressBits = 16, kIdBits = 32;
constexpr int kModeRead = 3, kModeProgramFirst = 6, kModeProgram = 2;
constexpr int kRowBits = 256, kSubRowBits = 8, kStatusBits = 9, kStatusBit = 8;
constexpr int kSubRowShift = 5;
// Read and write images of a row's data register, in the buffer's scratch bits.
constexpr std::uint32_t kReadImage = 50000, kWriteImage = 60000;
constexpr int kAuxLevel = 33;  // 0.1 V
constexpr int kPgmWidthMs = 5;
constexpr int kPowerRead = 2, kPowerProgram = 1, kPowerErase = 5;
constexpr int kOpProgram = 1;
constexpr int kMsgSecured = 193, kMsgIncorrectId = 208;

struct EntryPins {
    int tms, tck, tdi, tdo;
    int entryClock, entryA, entryB;
    int aux[2];  // auxiliary supply pins (0: none)
    int auxChannel;
};
constexpr EntryPins kPins44{15, 34, 9, 40, 3, 45, 4, {17, 37}, 1};
constexpr EntryPins kPins100{13, 11, 12, 25, 16, 17, 18, {38, 0}, 2};

struct ModeEntryCpld {
    int algo;
    std::uint32_t idcode;
    int lastRow;  // rows 0 .. lastRow - 1 are full; lastRow has the sub-rows
    int subRows;
    int securitySubRow;
    int eraseMs;
    int pull;     // first argument of the pull-up set-up
    bool only44;  // the 44-pin column whatever the package
    void (*buildMap)();
};

constexpr ModeEntryCpld kCplds[] = {
    {kAlgoJtagCpld326, 0x0156203F, 65, 10, 7, 1000, 0, true, BuildFusePosMap_326},
    {kAlgoJtagCpld327, 0x0154403F, 132, 28, 25, 1800, 1, false, BuildFusePosMap_327},
};

const ModeEntryCpld* CpldOf(int algo) {
    for (const ModeEntryCpld& c : kCplds)
        if (c.algo == algo) return &c;
    return nullptr;
}

// What survives an entry: the program wait and the erase count that the
// identifier check sets.
int PgmWidth = kPgmWidthMs;
int EraseCount = 0;

struct OpContext {
    const ModeEntryCpld* cpld = nullptr;
    EntryPins pins{};
};
OpContext cur;

void SetMapEntry(int entry, std::uint32_t fuse) {
    const auto at = static_cast<std::size_t>(entry) * 2;
    CmpBuf[at] = static_cast<std::uint8_t>(fuse & 0xFF);
    CmpBuf[at + 1] = static_cast<std::uint8_t>(fuse >> 8);
}

// Runs of entries: first + 80 i + j for i < rows, j < 80.
template <typename F>
void Block(int first, int rows, F value) {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < 80; ++j) SetMapEntry(first + 80 * i + j, value(static_cast<std::uint32_t>(i), j));
}

void Run(int first, int count, std::uint32_t fuse0) {
    for (int k = 0; k < count; ++k) SetMapEntry(first + k, fuse0 + static_cast<std::uint32_t>(k));
}

// The fuses of the last row's first sub-rows: three shared fuses and five
// strided ones in each group of eight bits.
std::uint32_t SubRowFuse(int k, std::uint32_t shared, std::uint32_t firstShared, std::uint32_t strided,
                         std::uint32_t stride) {
    const auto m = static_cast<std::uint32_t>(k / 8);
    const int e = k % 8;
    if (e < 3) return k == 0 ? firstShared : shared + m;
    return strided + m + stride * static_cast<std::uint32_t>(e - 3);
}

std::optional<EntryPins> PinsOf(const ModeEntryCpld& c) {
    if (c.only44) return kPins44;
    switch (PinInfo(CurDev.PinStyle).PinCount) {
        case 44:
            return kPins44;
        case 100:
            return kPins100;
        default:
            return std::nullopt;
    }
}

int EntryOf(int row, int subRow) {
    return row == cur.cpld->lastRow ? kRowBits * row + kSubRowBits * subRow : kRowBits * row;
}

int SecurityEntry(const ModeEntryCpld& c) { return kRowBits * c.lastRow + kSubRowBits * c.securitySubRow; }

void IdleClocks(int n) {
    for (int i = 0; i < n; ++i) JtagClock(0, 0);
}

void ModeValue(int value) {
    JtagIr(kIrModePrepare);
    HwFunc.Delay(1);
    JtagIr(kIrModeValue);
    JtagWrDr(RevBits(static_cast<std::uint32_t>(value), kModeBits), kModeBits);
    IdleClocks(kModeBits);
}

void Address(int row, int subRow) {
    JtagIr(kIrAddress);
    JtagWrDr(
        RevBits(static_cast<std::uint32_t>(row) << kSubRowShift | static_cast<std::uint32_t>(subRow), kAddressBits),
        kAddressBits);
    IdleClocks(kAddressBits);
}

std::uint32_t DataInstruction(int row) { return row == cur.cpld->lastRow ? kIrSubRowData : kIrRowData; }

// 1 secured, 0 not, -1 the samples were lost.
int SecurityStatus() {
    ModeValue(kModeRead);
    Address(0, 0);
    JtagIr(kIrSubRowData);
    if (JtagRdDrBuf(kReadImage, kStatusBits) != kSuccess) return kFailure;
    JtagIr(kIrToIdle);
    HwFunc.Delay(1);
    return GetBufBit(kReadImage + kStatusBit);
}

void PowerDown() {
    JtagReset();
    JtagClock(0, 0);
    JtagIr(kIrLeave);
    HwFunc.SetPin(cur.pins.tms, 1);
    HwFunc.DelayMs(15);
    for (int pin : cur.pins.aux)
        if (pin) HwFunc.VppPin(pin, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(10);
    UsbFlush();
}

// 1, or -1 for a wrong identifier or (for reading and programming) a
// secured device.
int PowerUp(int t) {
    const ModeEntryCpld& c = *cur.cpld;
    auto& s = OpState;
    c.buildMap();
    s.ChkAfterSec = 0;  // Security checks itself
    s.blankchar = 1;
    s.VCCP = s.VCCV;
    DbgPrintf("VCCP : %d", s.VCCP);
    HwFunc.SetPull(c.pull, 33);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.DelayMs(1);
    JtagInit(cur.pins.tms, cur.pins.tck, cur.pins.tdi, cur.pins.tdo, kIrLen);
    HwFunc.SetPin(cur.pins.tms, 1);
    HwFunc.DelayMs(15);
    // The mode-entry words, bit 0 first, one entry clock a bit.
    HwFunc.SetPin(cur.pins.entryClock, 0);
    for (int i = 0; i < 32; ++i) {
        HwFunc.SetPin(cur.pins.entryA, static_cast<int>((kModeEntryWordA >> i) & 1));
        HwFunc.SetPin(cur.pins.entryB, static_cast<int>((kModeEntryWordB >> i) & 1));
        PinPulse(cur.pins.entryClock, kPulseHighLow);
    }
    for (int pin : cur.pins.aux)
        if (pin) HwFunc.VppPin(pin, 1);
    HwFunc.SetLevel(cur.pins.auxChannel, kAuxLevel);
    HwFunc.Delay(100);
    JtagReset();
    JtagClock(0, 0);
    JtagIr(kIrIdcode);
    if (JtagRdDrBuf(kReadImage, kIdBits) != kSuccess) return kFailure;
    std::uint32_t id = 0;
    for (int i = 0; i < kIdBits; ++i)
        id |= static_cast<std::uint32_t>(GetBufBit(kReadImage + static_cast<std::uint32_t>(i)) & 1) << i;
    DbgPrintf("IdCode:%08X", id);
    JtagIr(kIrAfterId);
    JtagWrDr(kAfterIdValue, kAfterIdBits);
    if (id != c.idcode) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    PgmWidth = kPgmWidthMs;
    EraseCount = c.eraseMs;
    if (t == kPowerErase) return kSuccess;
    const int status = SecurityStatus();
    if (status < 0) return kFailure;  // the status samples were lost
    if (status != 0) {
        LogMsgNo(kMsgSecured);
        return kFailure;
    }
    return kSuccess;
}

// The record and its pins, then one power cycle around the body. A package
// without a pin map, or a real programmer (the mode-entry words are
// stand-ins), is refused before any supply goes on; every other exit powers
// the socket down.
template <typename Body>
int Operation(int algo, int t, Body body) {
    cur = {};
    cur.cpld = CpldOf(algo);
    if (!cur.cpld) return kFailure;
    const auto pins = PinsOf(*cur.cpld);
    if (!pins) return RefusePinMap("JTAG port and mode entry");
    if (kModeEntryWordsAreStandIns && CpldOnRealProgrammer()) {
        LogPrintf("The mode-entry words of this device are stand-ins: it runs on the simulated programmer only.");
        return kFailure;
    }
    cur.pins = *pins;
    ReserveCmpBuf(static_cast<std::size_t>(FusePosEntries(algo)) * 2);
    PowerScope power([] {
        PowerDown();
        PowerDownSocket();
    });
    if (PowerUp(t) != kSuccess) return kFailure;
    return body();
}

int RowRead(int row, int subRow, int bits) {
    ModeValue(kModeRead);
    Address(row, subRow);
    JtagIr(DataInstruction(row));
    if (JtagRdDrBufRev(kReadImage, bits) != kSuccess) return kFailure;
    JtagIr(kIrToIdle);
    HwFunc.Delay(1);
    return kSuccess;
}

int RowProgram(int row, int subRow, int bits) {
    ModeValue(kModeProgramFirst);
    JtagIr(kIrToIdle);
    HwFunc.Delay(1);
    ModeValue(kModeProgram);
    Address(row, subRow);
    JtagIr(DataInstruction(row));
    JtagWrDrBufRev(kWriteImage, bits);
    IdleClocks(bits);
    JtagIr(kIrProgram);
    HwFunc.DelayMs(static_cast<std::uint32_t>(PgmWidth));
    JtagIr(kIrToIdle);
    HwFunc.Delay(1);
    return kSuccess;
}

// Each bit of the row (or sub-row) between the register images and the fuse
// map: image position n - 1 - s holds the s-th bit shifted. 1, -1 on a
// failing fuse (FailAddr holds it), 3 when the user broke off.
int RowMap(int row, int subRow, int type) {
    const int n = row == cur.cpld->lastRow ? kSubRowBits : kRowBits;
    const int first = EntryOf(row, subRow), security = SecurityEntry(*cur.cpld);
    for (int s = 0; s < n; ++s) {
        const auto at = static_cast<std::uint32_t>(n - 1 - s);
        if (first + s == security) {
            if (type == kOpProgram) SetBufBit(kWriteImage + at, 1);
            continue;
        }
        OpState.pgm_d = 0;
        const auto rdData = static_cast<std::uint32_t>(GetBufBit(kReadImage + at));
        if (PldFuseBitPack(FusePosMap(first + s), 0, rdData, type) == kFailure) return kFailure;
        if (type == kOpProgram) SetBufBit(kWriteImage + at, static_cast<int>(OpState.pgm_d & 1));
    }
    return PldProgress(kRowBits);
}

int Read(int algo, int type) {
    return Operation(algo, kPowerRead, [type] {
        const ModeEntryCpld& c = *cur.cpld;
        for (int row = 0; row < c.lastRow; ++row) {
            if (RowRead(row, 0, kRowBits) != kSuccess) return kFailure;
            if (const int r = RowMap(row, 0, type); r != kSuccess) return r;
        }
        for (int b = 0; b < c.subRows; ++b) {
            if (RowRead(c.lastRow, b, kSubRowBits) != kSuccess) return kFailure;
            if (const int r = RowMap(c.lastRow, b, type); r != kSuccess) return r;
        }
        return kSuccess;
    });
}

int Program(int algo) {
    return Operation(algo, kPowerProgram, [] {
        const ModeEntryCpld& c = *cur.cpld;
        for (int row = 0; row < c.lastRow; ++row) {
            if (const int r = RowMap(row, 0, kOpProgram); r != kSuccess) return r;
            RowProgram(row, 0, kRowBits);
        }
        for (int b = 0; b < c.subRows; ++b) {
            if (const int r = RowMap(c.lastRow, b, kOpProgram); r != kSuccess) return r;
            RowProgram(c.lastRow, b, kSubRowBits);
        }
        return kSuccess;
    });
}

int Erase(int algo) {
    return Operation(algo, kPowerErase, [] {
        JtagIr(kIrErase);
        for (int i = 0; i < EraseCount; ++i) HwFunc.DelayMs(1);
        return kSuccess;
    });
}

int Security(int algo) {
    std::vector<int> written(kSubRowBits);
    int r = Operation(algo, kPowerProgram, [&written] {
        const ModeEntryCpld& c = *cur.cpld;
        if (RowRead(c.lastRow, c.securitySubRow, kSubRowBits) != kSuccess) return kFailure;
        for (int p = 0; p < kSubRowBits; ++p) {
            const auto at = static_cast<std::uint32_t>(p);
            const int bit = GetBufBit(kReadImage + at);
            SetBufBit(kWriteImage + at, bit);
            DbgPrintf("Sec() %d IdxR:%d", p, bit);
        }
        // The security bit is the first shifted: the image's last position.
        SetBufBit(kWriteImage + kSubRowBits - 1, 0);
        RowProgram(c.lastRow, c.securitySubRow, kSubRowBits);
        if (RowRead(c.lastRow, c.securitySubRow, kSubRowBits) != kSuccess) return kFailure;
        for (int p = 0; p < kSubRowBits; ++p)
            written[static_cast<std::size_t>(p)] = GetBufBit(kWriteImage + static_cast<std::uint32_t>(p));
        return kSuccess;
    });
    if (r != kSuccess) return r;
    for (int p = 0; p < kSubRowBits; ++p)
        DbgPrintf("Sec() %d IdxP:%d IdxR:%d", p, written[static_cast<std::size_t>(p)],
                  GetBufBit(kReadImage + static_cast<std::uint32_t>(p)));
    r = GetBufBit(kReadImage + kSubRowBits - 1) == 0 ? kSuccess : kFailure;
    return r;
}

// The inner steps need a running operation of the record.
template <typename F>
int Inner(int algo, F f) {
    if (!cur.cpld || cur.cpld->algo != algo) return kFailure;
    return f();
}

}  // namespace

std::uint16_t FusePosMap(int entry) {
    const auto at = static_cast<std::size_t>(entry) * 2;
    if (entry < 0 || at + 1 >= CmpBuf.size()) return 0;
    return static_cast<std::uint16_t>(CmpBuf[at] | CmpBuf[at + 1] << 8);
}

int FusePosEntries(int algo) {
    const ModeEntryCpld* c = CpldOf(algo);
    return c ? kRowBits * c->lastRow + kSubRowBits * c->subRows : 0;
}

int FusePosSecurityEntry(int algo) {
    const ModeEntryCpld* c = CpldOf(algo);
    return c ? SecurityEntry(*c) : -1;
}

void BuildFusePosMap_326() {
    ReserveCmpBuf(static_cast<std::size_t>(FusePosEntries(kAlgoJtagCpld326)) * 2);
    Run(0, 432, 15360);
    Run(432, 432, 15840);
    Block(864, 96, [](std::uint32_t i, int j) { return 96 * static_cast<std::uint32_t>(j) + i; });
    Block(8544, 5, [](std::uint32_t i, int j) { return 16320 + 5 * static_cast<std::uint32_t>(j) + i; });
    for (int k = 0; k < 16; ++k) SetMapEntry(8944 + k, 7680 + 96 * static_cast<std::uint32_t>(k));
    Block(8960, 96, [](std::uint32_t i, int j) {
        return j < 64 ? 9216 + 96 * static_cast<std::uint32_t>(j) + i
                      : 7681 + 96 * static_cast<std::uint32_t>(j - 64) + i;
    });
    // Written last: the tail of row 64 and the sub-rows of row 65.
    for (int k = 0; k < 96; ++k)
        SetMapEntry(16624 + k, k < 40 ? SubRowFuse(k, 16720, 16724, 16725, 5) : 16710 + static_cast<std::uint32_t>(k));
}

void BuildFusePosMap_327() {
    ReserveCmpBuf(static_cast<std::size_t>(FusePosEntries(kAlgoJtagCpld327)) * 2);
    Run(0, 432, 30720);
    Run(432, 432, 31200);
    Run(864, 432, 31680);
    Run(1296, 432, 32160);
    Block(1728, 96, [](std::uint32_t i, int j) { return 96 * static_cast<std::uint32_t>(j) + i; });
    Block(9408, 9, [](std::uint32_t i, int j) { return 32640 + 9 * static_cast<std::uint32_t>(j) + i; });
    Block(10128, 96, [](std::uint32_t i, int j) { return 15360 + 96 * static_cast<std::uint32_t>(j) + i; });
    Block(17808, 96, [](std::uint32_t i, int j) { return 7680 + 96 * static_cast<std::uint32_t>(j) + i; });
    Block(25488, 9, [](std::uint32_t i, int j) { return 33360 + 9 * static_cast<std::uint32_t>(j) + i; });
    Block(26208, 96, [](std::uint32_t i, int j) { return 23040 + 96 * static_cast<std::uint32_t>(j) + i; });
    for (int k = 0; k < 72; ++k) SetMapEntry(33888 + k, SubRowFuse(k, 34080, 34088, 34089, 9));
    Run(33960, 56, 34134);
}

int RdJtagCpld_326(int type) { return Read(kAlgoJtagCpld326, type); }
int PgmJtagCpld_326() { return Program(kAlgoJtagCpld326); }
int EraJtagCpld_326() { return Erase(kAlgoJtagCpld326); }
int SecJtagCpld_326() { return Security(kAlgoJtagCpld326); }
int RdJtagCpld_327(int type) { return Read(kAlgoJtagCpld327, type); }
int PgmJtagCpld_327() { return Program(kAlgoJtagCpld327); }
int EraJtagCpld_327() { return Erase(kAlgoJtagCpld327); }
int SecJtagCpld_327() { return Security(kAlgoJtagCpld327); }

int RdRowJtagCpld_326(int row, int subRow, int bits) {
    return Inner(kAlgoJtagCpld326, [=] { return RowRead(row, subRow, bits); });
}
int PgmRowJtagCpld_326(int row, int subRow, int bits) {
    return Inner(kAlgoJtagCpld326, [=] { return RowProgram(row, subRow, bits); });
}
int RowMapJtagCpld_326(int row, int subRow, int type) {
    return Inner(kAlgoJtagCpld326, [=] { return RowMap(row, subRow, type); });
}
int RdRowJtagCpld_327(int row, int subRow, int bits) {
    return Inner(kAlgoJtagCpld327, [=] { return RowRead(row, subRow, bits); });
}
int PgmRowJtagCpld_327(int row, int subRow, int bits) {
    return Inner(kAlgoJtagCpld327, [=] { return RowProgram(row, subRow, bits); });
}
int RowMapJtagCpld_327(int row, int subRow, int type) {
    return Inner(kAlgoJtagCpld327, [=] { return RowMap(row, subRow, type); });
}

void RegisterModeEntryJtag() {
    AlgoRecord r;
    r.Group = 99;
    r.Kind = 0;
    r.Read = [](int type) { return RdJtagCpld_326(type); };
    r.Program = [] { return PgmJtagCpld_326(); };
    r.Erase = [] { return EraJtagCpld_326(); };
    r.Security = [] { return SecJtagCpld_326(); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoJtagCpld326, r);
    r.Read = [](int type) { return RdJtagCpld_327(type); };
    r.Program = [] { return PgmJtagCpld_327(); };
    r.Erase = [] { return EraJtagCpld_327(); };
    r.Security = [] { return SecJtagCpld_327(); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoJtagCpld327, r);
}

}  // namespace fennick
