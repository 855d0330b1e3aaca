#include "algo/cpld/onehot_cpld_jtag.h"

#include <array>

#include "algo/cpld/fuse_step.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/bus/jtag.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kIrLen = 8, kIdBits = 32;
// Instructions.
constexpr std::uint32_t kIrIdcode = 0x16, kIrEnable = 0x15, kIrDisable = 0x1E, kIrUserCode = 0x17,
                        kIrUserProgram = 0x1A, kIrDone = 0x2F, kIrErase = 0x03, kIrEraseFinish = 0x14,
                        kIrSecurity = 0x09;
// Per area: load address, row data, program row, read row.
struct AreaInstr {
    std::uint32_t address, data, program, read;
};
constexpr AreaInstr kArray{0x01, 0x02, 0x07, 0x0A}, kSecond{0x2B, 0x2D, 0x2E, 0x28};

// Waits, microseconds.
constexpr std::uint32_t kPowerOnUs = 10'000, kProgramUs = 40'000, kDoneUs = 50'000, kEraseUs = 200'000,
                        kEraseFinishUs = 40, kReadUs = 30, kModeUs = 30;
constexpr int kDoneCaptureBit = 2;
constexpr std::uint32_t kReadImage = 50000, kWriteImage = 60000;
constexpr int kProgram = 1, kBlank = 0, kRead = 2, kVerify = 3;
constexpr int kSecondBits = 56;

// The member table, one row a SubAlgo.
constexpr std::array<Cpld466Params, 5> kCpld466Params{{
    {0x00144043, 0xFFFFFFFF, 169, 243, 41067, 12, kSecondBits},
    {0x10145043, 0xFFFFFFFF, 109, 123, 13407, 6, kSecondBits},
    {0x00145043, 0xFFFFFFFF, 109, 123, 13407, 6, kSecondBits},
    {0x00180043, 0x0FFFFFFF, 0, 0, 0, 5, kSecondBits},
    {0x00147043, 0xFFFFFFFF, 61, 81, 4941, 0, 0},
}};

struct JtagPinMap {
    int tms, tck, tdi, tdo;
};
constexpr int kPins48 = 48;
constexpr JtagPinMap kPinMap48{16, 22, 18, 21};

struct OpContext {
    Cpld466Params p{};
    JtagPinMap pins{};
};
OpContext cur;

void Wait(std::uint32_t us) {
    JtagClock(0, 0);
    JtagClock(0, 0);
    HwFunc.DelayUs(us);
}

void PowerDownCpld_466() {
    JtagIr(kIrDisable);
    Wait(kModeUs);
    HwFunc.SetPin(cur.pins.tdi, 0);
    HwFunc.SetPin(cur.pins.tms, 0);
    HwFunc.SetPin(cur.pins.tck, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
    HwFunc.DelayMs(50);
}

void PowerUpCpld_466() {
    auto& s = OpState;
    s.ChkAfterSec = 0;
    s.blankchar = 1;
    s.VCCP = s.VCCV;
    DbgPrintf("SubAlgo : %d", SubAlgo);
    HwFunc.SetPull(1, s.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.DelayUs(kPowerOnUs);
    JtagInit(cur.pins.tms, cur.pins.tck, cur.pins.tdi, cur.pins.tdo, kIrLen);
    JtagReset();
    JtagClock(0, 0);
}

void EnableCpld_466() {
    JtagIr(kIrEnable);
    Wait(kModeUs);
}

// The member and its pins; -1 before any supply for a member outside the
// table or a package without JTAG pins (the 32- and 100-pin adapters' pins
// are not known).
int Prepare() {
    const auto p = Cpld466Member(SubAlgo);
    if (!p) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    cur.p = *p;
    const int count = PinInfo(CurDev.PinStyle).PinCount;
    if (count == 32 || count == 100) return RefusePinMap("JTAG port");
    if (count != kPins48) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    cur.pins = kPinMap48;
    return kSuccess;
}

template <typename Body>
int Operation(Body body) {
    if (Prepare() != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownCpld_466();
        PowerDownSocket();
    });
    PowerUpCpld_466();
    return body();
}

// The one-hot address of row a of n-bit rows into the write image: position
// n - 1 - a set.
void OneHotCpld_466(int row, int bits) {
    for (int p = 0; p < bits; ++p) SetBufBit(kWriteImage + static_cast<std::uint32_t>(p), p == bits - 1 - row ? 1 : 0);
}

// Each bit of a row (row -1: the user code) through the per-fuse step;
// programming fills the write image. The step passes a confirmed "Abort?"
// on, so that the walk ends before the row is written. 1, -1 (FailAddr at
// the fuse) or 3 when the user broke off.
int RowMapCpld_466(int row, int area, int type) {
    const int bits = row < 0 ? CurDev.UesLen : area == 0 ? cur.p.arrayBits : cur.p.secondBits;
    for (int i = 0; i < bits; ++i) {
        const std::uint32_t fuse = Cpld466Fuse(cur.p, area, row, i, CurDev.UesAddr, CurDev.UesLen);
        if (type == kProgram) {
            int bit = 1;
            const int r = CpldFuseWrite(fuse, bit);
            SetBufBit(kWriteImage + static_cast<std::uint32_t>(i), bit);
            if (r != kSuccess) return r;
            continue;
        }
        const int rd = GetBufBit(kReadImage + static_cast<std::uint32_t>(i)) & 1;
        const int r = CpldFuseRead(fuse, rd, type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int ReadArea(int area, const AreaInstr& in, int rows, int bits, int type) {
    for (int a = 0; a < rows; ++a) {
        OneHotCpld_466(a, bits);
        JtagIr(in.address);
        JtagWrDrBuf(kWriteImage, bits);
        JtagIr(in.read);
        Wait(kReadUs);
        JtagIr(in.data);
        if (JtagRdDrBuf(kReadImage, bits) != kSuccess) return kFailure;
        const int r = RowMapCpld_466(a, area, type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int ProgramArea(int area, const AreaInstr& in, int rows, int bits) {
    for (int a = 0; a < rows; ++a) {
        OneHotCpld_466(a, bits);
        JtagIr(in.address);
        JtagWrDrBuf(kWriteImage, bits);
        JtagIr(in.data);
        const int r = RowMapCpld_466(a, area, kProgram);
        if (r != kSuccess) return r;
        JtagWrDrBuf(kWriteImage, bits);
        JtagIr(in.program);
        Wait(kProgramUs);
    }
    return kSuccess;
}

int RdIdCpld_466() {
    const auto p = Cpld466Member(SubAlgo);
    if (!p) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    pg.MfgId = static_cast<std::int32_t>((p->id & p->mask) >> 16);
    pg.DevId = static_cast<std::int32_t>(p->id & p->mask & 0xFFFF);
    return Operation([] {
        JtagIr(kIrIdcode);
        if (JtagRdDrBuf(kReadImage, kIdBits) != kSuccess) return kFailure;
        std::uint32_t id = 0;
        for (int i = 0; i < kIdBits; ++i)
            id |= static_cast<std::uint32_t>(GetBufBit(kReadImage + static_cast<std::uint32_t>(i)) & 1) << i;
        IdRd = static_cast<int>((id & cur.p.mask) >> 16);
        IdRd2 = static_cast<int>(id & cur.p.mask & 0xFFFF);
        DbgPrintf("%08lx %08lx", static_cast<unsigned long>(id), static_cast<unsigned long>(cur.p.id));
        DbgPrintf("%08lx %08lx", static_cast<unsigned long>(IdRd), static_cast<unsigned long>(IdRd2));
        return kSuccess;
    });
}

int RdCpld_466(int type) {
    return Operation([type] {
        EnableCpld_466();
        int r = ReadArea(0, kArray, cur.p.arrayRows, cur.p.arrayBits, type);
        if (r == kSuccess) r = ReadArea(1, kSecond, cur.p.secondRows, cur.p.secondBits, type);
        if (r != kSuccess) return r;
        if (type == kBlank || type == kRead) {
            JtagIr(kIrUserCode);
            Wait(kReadUs);
            if (JtagRdDrBuf(kReadImage, CurDev.UesLen) != kSuccess) return kFailure;
            unsigned long code = 0;
            for (int i = 0; i < CurDev.UesLen && i < 32; ++i)
                code |= static_cast<unsigned long>(GetBufBit(kReadImage + static_cast<std::uint32_t>(i)) & 1) << i;
            r = RowMapCpld_466(-1, 0, type);
            DbgPrintf("UserCode:%08lx", code);
        } else if (type == kVerify) {
            if (JtagRdIrBuf(kReadImage, kIrLen) != kSuccess) return kFailure;
            if ((GetBufBit(kReadImage + kDoneCaptureBit) & 1) == 0) {
                DbgPrintf("Done Bit is not programmed!!");
                return kFailure;
            }
        }
        return r;
    });
}

int PgmCpld_466() {
    return Operation([] {
        EnableCpld_466();
        int r = ProgramArea(0, kArray, cur.p.arrayRows, cur.p.arrayBits);
        if (r == kSuccess) r = ProgramArea(1, kSecond, cur.p.secondRows, cur.p.secondBits);
        if (r != kSuccess) return r;
        JtagIr(kIrUserCode);
        r = RowMapCpld_466(-1, 0, kProgram);
        if (r != kSuccess) return r;
        JtagWrDrBuf(kWriteImage, CurDev.UesLen);
        JtagIr(kIrUserProgram);
        Wait(kProgramUs);
        JtagIr(kIrDone);
        Wait(kDoneUs);
        return kSuccess;
    });
}

int EraCpld_466() {
    return Operation([] {
        EnableCpld_466();
        JtagIr(kIrErase);
        Wait(kEraseUs);
        JtagIr(kIrEraseFinish);
        Wait(kEraseFinishUs);
        return kSuccess;
    });
}

int SecCpld_466() {
    return Operation([] {
        EnableCpld_466();
        JtagIr(kIrSecurity);
        Wait(kProgramUs);
        return kSuccess;
    });
}

}  // namespace

std::optional<Cpld466Params> Cpld466Member(int subAlgo) {
    if (subAlgo < 0 || static_cast<std::size_t>(subAlgo) >= kCpld466Params.size()) return std::nullopt;
    return kCpld466Params[static_cast<std::size_t>(subAlgo)];
}

std::uint32_t Cpld466Fuse(const Cpld466Params& p, int area, int row, int bit, std::uint32_t uesAddr, int uesLen) {
    if (row < 0) return uesAddr + static_cast<std::uint32_t>(uesLen - 1 - bit);
    if (area == 0) return static_cast<std::uint32_t>(row * p.arrayBits + bit);
    return p.secondBase + static_cast<std::uint32_t>(row * p.secondBits + bit);
}

void RegisterOneHotCpldJtag() {
    AlgoRecord r;
    r.Group = 99;
    r.Kind = 0;
    r.ReadId = [] { return RdIdCpld_466(); };
    r.Read = [](int type) { return RdCpld_466(type); };
    r.Program = [] { return PgmCpld_466(); };
    r.Erase = [] { return EraCpld_466(); };
    r.Security = [] { return SecCpld_466(); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoOneHotCpld, r);
}

}  // namespace fennick
