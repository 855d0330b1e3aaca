// PSoC parts over ISSP. Each operation powers the chip with XRES held low,
// plays the start-up vectors (calibration, silicon-ID table read), compares
// or reports the silicon ID, then moves the flash in 64-byte blocks through
// the chip's RAM buffer: WRITE-BYTE fills the buffer, SET-BLOCK-NUM names the
// block, and a firmware vector programs, reads back, erases or protects.
// After each firmware vector the chip drives SDATA high while it works and
// low when it is done. Erased flash reads 0x00.
#include "algo/mcu/psoc_issp.h"

#include <algorithm>
#include <array>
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

constexpr int kSclk = 23, kSdata = 25;
constexpr int kLow = 0, kFloat = 2;
constexpr int kTypeProgram = 1, kTypeErase = 5, kTypeId = 20;
constexpr int kOpVerify = 3;
constexpr int kBlock = 64;

// Pins held low before power-up on the USB records, by the package's pin
// count: ground, the supply pin until VCC comes, and XRES (low: run).
struct LowPins {
    int packagePins;
    std::array<int, 3> pins;
};
constexpr LowPins kLowPins579[] = {{8, {24, 28, 0}}, {16, {24, 32, 27}}, {20, {24, 34, 29}}, {28, {24, 38, 29}}};

// Silicon-ID byte that the READ-ID vector of algorithm 389 spells, by SubAlgo.
constexpr std::array<std::uint8_t, 21> kSiliconId389 = {0x32, 0x33, 0x34, 0x17, 0x18, 0x19, 0x36,
                                                        0x37, 0x38, 0x40, 0x49, 0x0F, 0x10, 0x12,
                                                        0x13, 0x14, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};

int Init_CY8C2xxx_389(int type);
int Init_CY8C27xxx_579(int type);
int Init_CY8C24xxx_592(int type);

// One record's way of running the shared steps.
struct Module {
    int algo;
    bool usb;  // waits inside the vector engine, a block counter, pull 1, extra low pins
    const char* idTrace;
    int (*init)(int type);
};
constexpr Module k389{kAlgoPsoc389, false, "IdCY8C2xxx() %02x", Init_CY8C2xxx_389};
constexpr Module k579{kAlgoPsoc579, true, "IdCY8C27xxx():0x%04x", Init_CY8C27xxx_579};
constexpr Module k592{kAlgoPsoc592, true, "IdCY8C24xxx():0x%04x", Init_CY8C24xxx_592};

struct Session {
    const Module* m = &k389;
    int level = 0;
    std::uint32_t block = 0;  // the USB records' block counter
    std::string_view programBlock, checksumSetup;
    std::string readId;
    std::uint32_t id = 0;
};

IsspLink link;
Session s;

// n clocks on SCLK, and the read-back decoders of 8 and 16 SDATA samples.
void IsspClock(int n) { link.Clock(n); }
std::uint32_t IsspRd8() { return link.Rd8(); }
std::uint32_t IsspRd16() { return link.Rd16(); }

std::string ReadIdVector389(int sub) {
    std::string v = "10111111000ZLLLLLLLLZ110111111001Z";
    for (int b = 7; b >= 0; --b) v += ((kSiliconId389[static_cast<std::size_t>(sub)] >> b) & 1) ? 'H' : 'L';
    return v + "Z1";
}

// ---- Waits ----

int IsspWaitPoll() {
    if (!s.m->usb) {
        HwFunc.SetPin(kSdata, kFloat);
        HwFunc.Delay(10);
        IsspClock(1);
        HwFunc.Delay(10);
        const int r = PollPin(kSdata, kLow, 1000, 200);
        HwFunc.SetPin(kSdata, kLow);
        IsspClock(40);
        HwFunc.SetPin(kSdata, kFloat);
        return r;
    }
    const int r = PollPin(kSdata, kLow, 1000, 100);
    IsspClock(40);
    UsbFlush();
    return r;
}

std::uint32_t IsspSendVector(std::string_view v, std::uint32_t address, int addressBits, std::uint32_t data,
                             int dataBits) {
    return link.Send(v, address, addressBits, data, dataBits);
}

// A firmware vector and its ready wait: inside the engine on the USB
// records (the wait flag), by the caller on 389.
int SendAndWait(std::string_view v) {
    IsspSendVector(v, 0, 0, 0, 0);
    if (s.m->usb) {
        HwFunc.Delay(1);
        IsspClock(1);
        HwFunc.Delay(10);
    }
    return IsspWaitPoll();
}

// 16 sampled bits: what the engine gathered (direct) or the read-back.
int Read16(std::string_view v, std::uint32_t& value) {
    value = IsspSendVector(v, 0, 0, 0, 16);
    if (LptDirect) return kSuccess;
    if (UsbRdData(IsspRd16) < 0) return kFailure;
    value = OpState.read_d;
    return kSuccess;
}

// ---- Power ----

void IsspPowerOff() {
    HwFunc.SetPin(kSdata, kFloat);
    if (s.m->usb) HwFunc.SetPin(kSclk, kLow);
    HwFunc.VccOnOff(0, s.level);
    HwFunc.DelayMs(s.m->usb ? 10 : 1);
    HwFunc.GndOnOff(0);
}

void LowPinsOfPackage() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (s.m->algo == kAlgoPsoc592 && pins != 28) {
        LogPrintf("Wrong pin setting!");
        return;
    }
    for (const LowPins& row : kLowPins579)
        if (row.packagePins == pins)
            for (int p : row.pins)
                if (p != 0) HwFunc.SetPin(p, kLow);
}

// Sizes, vectors and power-up; the start-up vectors; the silicon ID.
int Init(const Module& m, int type) {
    s.m = &m;
    s.id = 0;
    link.pins = {kSclk, kSdata};
    link.timing = IsspTiming::Psoc;
    USB_Func.VfyPage = kBlock;
    OpState.blankchar = 0;
    OpState.DataMask = 0xFF;
    s.block = ChipStart / kBlock;
    const bool programLevel = type == kTypeProgram || (m.usb && type == kTypeErase);
    s.level = programLevel ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = s.level;
    if (!m.usb) {
        OpState.Page = static_cast<std::uint32_t>(type == kTypeProgram ? pg.Page : kBlock);
        if (type == kTypeProgram) USB_Func.PgmPage = pg.Page;
        const bool blockB = SubAlgo >= 16 && SubAlgo <= 20;
        s.programBlock = blockB ? kV09ProgramBlockB : kV08ProgramBlockA;
        if ((SubAlgo >= 3 && SubAlgo <= 10) || blockB)
            s.checksumSetup = kV04ChecksumSetupA;
        else if (SubAlgo == 11 || SubAlgo == 12)
            s.checksumSetup = kV06ChecksumSetupC;
        else
            s.checksumSetup = kV05ChecksumSetupB;
        s.readId = ReadIdVector389(SubAlgo);
    } else {
        USB_Func.ReadFunc = IsspRd8;
        OpState.Page = static_cast<std::uint32_t>(pg.Page);
        USB_Func.PgmPage = pg.Page;
        OpState.AddrMod = 256;
        DbgPrintf("Init() USB_Func.VfyPage:0x%X Page:%d SubAlgo:%d", USB_Func.VfyPage, pg.Page, SubAlgo);
        if (m.algo == kAlgoPsoc579) {
            s.programBlock = DevNameHas("43") ? kV18ProgramBlock43 : kV08ProgramBlockA;
            s.checksumSetup = DevNameHas("23A") ? kV05ChecksumSetupB : kV04ChecksumSetupA;
            s.readId = std::string(kV17ReadId579);
        } else {
            s.programBlock = kV08ProgramBlockA;
            s.checksumSetup = kV20ChecksumSetup592;
            s.readId = std::string(kV19ReadId592);
        }
    }

    HwFunc.SetPull(m.usb ? 1 : 0, s.level);
    ReleasePins(1, 48);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    if (m.usb) LowPinsOfPackage();
    HwFunc.SetPin(kSclk, kLow);
    HwFunc.DelayMs(m.usb ? 10 : 1);
    HwFunc.VccOnOff(1, s.level);

    if (!m.usb) {
        HwFunc.Delay(100);
        PollPin(kSdata, kLow, 1000, 200);  // the chip's boot; its result is not used
        ClearQueuedWaitLatch();
        HwFunc.Delay(100);
        IsspSendVector(kV01Init1, 0, 0, 0, 0);
        if (IsspWaitPoll() != kSuccess) return kFailure;
        IsspSendVector(kV02IdSetup, 0, 0, 0, 0);
        if (IsspWaitPoll() != kSuccess) return kFailure;
    } else {
        HwFunc.Delay(200);
        if (IsspWaitPoll() != kSuccess) return kFailure;
        for (std::string_view v : {kV01Init1, kV15Init2, kV16Init3, kV02IdSetup})
            if (SendAndWait(v) != kSuccess) return kFailure;
    }
    if (Read16(s.readId, s.id) != kSuccess) return kFailure;
    if (!m.usb) {
        DbgPrintf("Init() USB_Func.VfyPage:%Xh SubAlgo:%d", USB_Func.VfyPage, SubAlgo);
        return kSuccess;
    }
    return s.id == static_cast<std::uint32_t>(pg.DevId) ? kSuccess : kFailure;
}

// What no table holds is refused before any supply: a SubAlgo without a
// READ-ID vector, a block larger than the RAM buffer's 64 bytes, a range
// that starts inside a block (its block number would name the wrong cells).
bool Usable(const Module& m) {
    if ((!m.usb && SubAlgo >= kSiliconId389.size()) || pg.Page < 1 || pg.Page > kBlock) {
        LogPrintf("Wrong setting!");
        return false;
    }
    if (ChipStart % kBlock != 0) {
        LogPrintf("The start address must be a multiple of %d.", kBlock);
        return false;
    }
    return true;
}

// The power-down on every exit; the result is that of the body, failed when
// a queued ready wait timed out.
template <typename Body>
int Operation(const Module& m, int type, Body body) {
    if (!Usable(m)) return kFailure;
    PowerScope power([] {
        IsspPowerOff();
        PowerDownSocket();
    });
    ClearQueuedWaitLatch();
    return body(m.init(type));
}

// ---- Blocks ----

std::uint32_t BlockNumber(std::uint32_t page) { return s.m->usb ? s.block : OpState.CurAddr / page; }

int BlockReader() {
    IsspSendVector(kV03SetBlockNum, 0, 0, BlockNumber(kBlock), 8);
    if (SendAndWait(kV07VerifySetup) != kSuccess) return kFailure;
    ReserveCmpBuf(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        const std::uint32_t v = IsspSendVector(kV10ReadByte, static_cast<std::uint32_t>(i), 6, 0, 8);
        if (LptDirect) CmpBuf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        for (int i = 0; i < kBlock; ++i) CmpBuf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(IsspRd8());
    }
    if (s.m->usb) ++s.block;
    return kSuccess;
}

int BlockWriter() {
    const int page = static_cast<int>(OpState.Page);
    const int step = std::max(OpState.BuffInc, 1);
    for (int i = 0; i < page; ++i) {
        const std::uint8_t b = Buffer8[OpState.Cur + i * step];
        OpState.pgm_d = b;
        IsspSendVector(kV13WriteByte, static_cast<std::uint32_t>(i), 6, b, 8);
    }
    IsspSendVector(kV03SetBlockNum, 0, 0, BlockNumber(static_cast<std::uint32_t>(page)), 8);
    if (SendAndWait(s.programBlock) != kSuccess) return kFailure;
    if (s.m->usb) ++s.block;
    return kSuccess;
}

// ---- Operations, shared ----

int ReadIdOp(const Module& m) {
    return Operation(m, kTypeId, [&m](int) {
        if (m.usb) IdRd = 0;
        IdRd2 = static_cast<int>(s.id);
        DbgPrintf(m.idTrace, IdRd2);
        return kSuccess;
    });
}

int ReadOp(const Module& m, int type) {
    return Operation(m, 2, [&m, type](int init) {
        if (init != kSuccess) return kFailure;
        int r = RdLoop8Blk(ChipStart, ChipEnd, BlockReader, type);
        std::uint32_t sum = 0;
        if (!m.usb && r == kSuccess) {
            IsspSendVector(s.checksumSetup, 0, 0, 0, 0);
            r = IsspWaitPoll();
            if (Read16(kV14ReadChecksum, sum) != kSuccess) return kFailure;
            LogPrintf("%04Xh", sum);
        } else if (m.usb && r == kFailure && CurOp == kOpVerify) {
            SendAndWait(s.checksumSetup);
            if (Read16(kV14ReadChecksum, sum) == kSuccess) LogPrintf("-Device checksum : %04Xh", sum);
        }
        return FinishWithWaits(r);
    });
}

int ProgramOp(const Module& m) {
    return Operation(m, kTypeProgram, [&m](int init) {
        if (init != kSuccess) return kFailure;
        if (!m.usb && SendAndWait(kV11Erase) != kSuccess) return kFailure;
        return FinishWithWaits(PgmLoop8Page(ChipStart, ChipEnd, BlockWriter));
    });
}

int EraseOp(const Module& m) {
    return Operation(m, m.usb ? kTypeErase : kTypeProgram, [](int init) {
        if (init != kSuccess) return kFailure;
        return FinishWithWaits(SendAndWait(kV11Erase));
    });
}

int SecurityOp(const Module& m) {
    if (m.usb) {
        SetBufPage(kPsocSecurityUsb);
        OpState.Cur = 0;
    } else {
        SetBufPage(0);
    }
    return Operation(m, kTypeProgram, [&m](int init) {
        if (init != kSuccess) return kFailure;
        const std::size_t at = m.usb ? static_cast<std::size_t>(OpState.Cur) : kPsocSecurity389;
        for (int i = 0; i < static_cast<int>(OpState.Page); ++i)
            IsspSendVector(kV13WriteByte, static_cast<std::uint32_t>(i), 6, Buffer8[at + static_cast<std::size_t>(i)],
                           8);
        return FinishWithWaits(SendAndWait(kV12Secure));
    });
}

// ---- Device rows of 579 ----

struct Part579 {
    const char* name;
    std::uint32_t size;
    std::uint16_t id;
    std::int16_t package;
};
// Package rows: DIP 8, 16, 20 and 28, by the parts' pin counts (28 for the
// larger packages). The packages and insertion masks are ours (the table
// gives none), so every row is marked unconfirmed.
constexpr std::int16_t kDip8 = 0, kDip16 = 93, kDip20 = 95, kDip28 = 12;
constexpr Part579 kParts579[] = {
    {"CY8C21123", 4096, 0x17, kDip8},   {"CY8C21223", 4096, 0x18, kDip16},  {"CY8C21323", 4096, 0x19, kDip20},
    {"CY8C21234", 8192, 0x36, kDip16},  {"CY8C21334", 8192, 0x37, kDip20},  {"CY8C21534", 8192, 0x40, kDip28},
    {"CY8C21312", 8192, 0x837, kDip20}, {"CY8C21512", 8192, 0x840, kDip28}, {"CY8C23433", 8192, 0x4B0, kDip28},
    {"CY8C24123A", 4096, 0x32, kDip8},  {"CY8C24123A", 4096, 0x32, kDip8},  {"CY8C24223A", 4096, 0x33, kDip20},
    {"CY8C24223A", 4096, 0x33, kDip20}, {"CY8C24423A", 4096, 0x34, kDip28}, {"CY8C24423A", 4096, 0x34, kDip28},
    {"CY8C24423A", 4096, 0x34, kDip28}, {"CY8C27143", 16384, 0x9, kDip8},   {"CY8C27243", 16384, 0xA, kDip20},
    {"CY8C27243", 16384, 0xA, kDip20},  {"CY8C27443", 16384, 0xB, kDip28},  {"CY8C27443", 16384, 0xB, kDip28},
    {"CY8C27443", 16384, 0xB, kDip28},  {"CY8C27543", 16384, 0xC, kDip28},
};

// Socket pins of a package seated at the bottom of the socket.
std::uint64_t InsertionMask(int pins) {
    std::uint64_t mask = 0;
    for (int p = 1; p <= pins; ++p) mask |= std::uint64_t{1} << (SocketPinOf(p, pins) - 1);
    return mask;
}

constexpr std::uint8_t kMakerCypress = 9;
constexpr std::int16_t kMcuKind = 2;
constexpr std::uint16_t kDownNo = 47, kOpFlags579 = 1150, kPage = 64, kTpwp = 1000, kVcc = 500;
constexpr std::uint8_t kFileType = 31, kUsbModels = 0x07;

int Init_CY8C2xxx_389(int type) { return Init(k389, type); }
int Init_CY8C27xxx_579(int type) { return Init(k579, type); }
int Init_CY8C24xxx_592(int type) { return Init(k592, type); }

}  // namespace

int IdCY8C2xxx() { return ReadIdOp(k389); }
int Rd_CY8C2xxx_389(int type) { return ReadOp(k389, type); }
int Pgm_CY8C2xxx_389() { return ProgramOp(k389); }
int Era_CY8C2xxx_389() { return EraseOp(k389); }
int Sec_CY8C2xxx_389() { return SecurityOp(k389); }

int IdCY8C27xxx() { return ReadIdOp(k579); }
int Rd_CY8C27xxx_579(int type) { return ReadOp(k579, type); }
int Pgm_CY8C27xxx_579() { return ProgramOp(k579); }
int Era_CY8C27xxx_579() { return EraseOp(k579); }
int Sec_CY8C27xxx_579() { return SecurityOp(k579); }

int IdCY8C24xxx() { return ReadIdOp(k592); }
int Rd_CY8C24xxx_592(int type) { return ReadOp(k592, type); }
int Pgm_CY8C24xxx_592() { return ProgramOp(k592); }
int Era_CY8C24xxx_592() { return EraseOp(k592); }
int Sec_CY8C24xxx_592() { return SecurityOp(k592); }

void RegDevPsoc579(cSelDevSetup& setup) {
    for (const Part579& p : kParts579) {
        DevRow row;
        row.Mfg = kMakerCypress;
        row.Name = p.name;
        row.Size = p.size;
        row.Vccp = kVcc;
        row.DevId = p.id;
        row.Note = "unconfirmed";
        row.TestInsData = InsertionMask(PinInfo(p.package).PinCount);
        row.PinStyle = p.package;
        setup.AddDev(row, 0, kMcuKind, kAlgoPsoc579, 0, kDownNo, kOpFlags579, kFileType, 0, 8, kPage, 0, kTpwp);
        DeviceList.back().Models = kUsbModels;
    }
}

void RegisterPsocIssp() {
    auto record = [](int group, auto id, auto rd, auto pgm, auto era, auto sec) {
        AlgoRecord r;
        r.Group = static_cast<std::uint8_t>(group);
        r.ReadId = id;
        r.Read = rd;
        r.Program = pgm;
        r.Erase = era;
        r.Security = sec;
        return r;
    };
    AddAlgoRecord(AlgoTableId::Main, kAlgoPsoc389,
                  record(5, IdCY8C2xxx, Rd_CY8C2xxx_389, Pgm_CY8C2xxx_389, Era_CY8C2xxx_389, Sec_CY8C2xxx_389));
    AddAlgoRecord(AlgoTableId::Usb, kAlgoPsoc579,
                  record(99, IdCY8C27xxx, Rd_CY8C27xxx_579, Pgm_CY8C27xxx_579, Era_CY8C27xxx_579, Sec_CY8C27xxx_579));
    AddAlgoRecord(AlgoTableId::Usb, kAlgoPsoc592,
                  record(99, IdCY8C24xxx, Rd_CY8C24xxx_592, Pgm_CY8C24xxx_592, Era_CY8C24xxx_592, Sec_CY8C24xxx_592));
    SetRegistration("RegDevPsoc579", RegDevPsoc579);
}

}  // namespace fennick
