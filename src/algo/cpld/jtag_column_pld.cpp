#include "algo/cpld/jtag_column_pld.h"

#include <vector>

#include "algo/cpld/fuse_step.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/main_records.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kTck = 11, kTms = 18, kTdi = 25, kTdo = 32;
// Instructions.
constexpr std::uint32_t kIrIdcode = 22, kIrAfterId = 21, kIrAddress = 1, kIrData = 2, kIrProgram = 7, kIrRead = 10,
                        kIrProgramDone = 27, kIrProgramUes = 15, kIrReadUes = 17, kIrArch = 12, kIrProgramArch = 11,
                        kIrSecurity = 9, kIrErase = 3, kIrLeave = 30;
constexpr std::uint32_t kIdcode = 0x00009043;
constexpr int kIdBits = 32, kAfterIdTimes = 3;
constexpr int kQueueFlushBytes = 0x7F38;
constexpr int kProgram = 1, kRead = 2;
constexpr int kPgmVccp = 33;  // 3.3 V
constexpr int kMsgIncorrectId = 208;

enum class Next { ShiftDr, ShiftIr, Idle };

void ClockJtagPld_294(int tms, int tdi) {
    HwFunc.SetPin(kTms, tms);
    HwFunc.SetPin(kTdi, tdi);
    HwFunc.SetPin(kTck, 1);
    HwFunc.SetPin(kTck, 0);
}

void Clocks(std::initializer_list<int> tms) {
    for (int t : tms) ClockJtagPld_294(t, 0);
}

void ResetJtagPld_294() { Clocks({1, 1, 1, 1, 1}); }

void ToNext(Next next) {
    switch (next) {
        case Next::ShiftDr:
            Clocks({1, 0, 0});
            break;
        case Next::ShiftIr:
            Clocks({1, 1, 0, 0});
            break;
        case Next::Idle:
            Clocks({0});
            break;
    }
}

// Entered in Shift-IR.
void IrJtagPld_294(std::uint32_t code, Next next) {
    for (int i = 0; i < IrLen_294; ++i) ClockJtagPld_294(i == IrLen_294 - 1 ? 1 : 0, static_cast<int>((code >> i) & 1));
    Clocks({1});  // Update-IR
    ToNext(next);
}

// Entered in Shift-DR; ends in Shift-IR.
void ShiftDrInJtagPld_294(std::uint32_t address, int n) {
    for (int i = 0; i < n; ++i) ClockJtagPld_294(i == n - 1 ? 1 : 0, GetBufBit(address + static_cast<std::uint32_t>(i)));
    Clocks({1, 1, 1, 0, 0});
}

// Entered in Shift-DR; ends in Shift-IR. 1, or -1 when the samples were lost.
int ShiftDrOutJtagPld_294(std::uint32_t address, int n) {
    for (int i = 0; i < n; ++i) {
        const int v = HwFunc.RdPin(kTdo);
        if (LptDirect) SetBufBit(address + static_cast<std::uint32_t>(i), v & 1);
        ClockJtagPld_294(i == n - 1 ? 1 : 0, 0);
    }
    Clocks({1, 1, 1, 0, 0});
    if (LptDirect) return kSuccess;
    if (UsbExecute() != 1) return kFailure;
    for (int i = 0; i < n; ++i) SetBufBit(address + static_cast<std::uint32_t>(i), HwFunc.GetPin(kTdo) & 1);
    return kSuccess;
}

// Entered in Run-Test/Idle; ends in Shift-IR or Shift-DR.
void IdlePulseJtagPld_294(std::uint32_t us, Next end) {
    if (end == Next::ShiftIr && UsbQueueLen >= kQueueFlushBytes) UsbFlush();
    ClockJtagPld_294(0, 0);
    HwFunc.DelayUs(us);
    HwFunc.SetPin(kTms, 1);
    HwFunc.SetPin(kTck, 1);
    HwFunc.Delay(200);
    HwFunc.SetPin(kTck, 0);
    if (end == Next::ShiftIr)
        Clocks({1, 0, 0});
    else
        Clocks({0, 0});
}

// One bit between the staging areas and the fuse map: its value staged for
// programming (type 1) or the bit read handed to the step. 1, -1 on a
// failing fuse, 3 when the user broke off.
int BitJtagPld_294(std::uint32_t fuse, int i, int type) {
    const auto at = static_cast<std::uint32_t>(i);
    return CpldStagedFuse(fuse, RdStageBase_294 + at, WrStageBase_294 + at, type);
}

int ColumnBitsJtagPld_294(int kind, int type) {
    const int n = kind == kUesRow294 ? kUesBits294 : kind == kArchRow294 ? kArchBits294 : kColumnBits294;
    for (int i = 0; i < n; ++i) {
        const int r = BitJtagPld_294(FuseOf_294(kind, i), i, type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

void SelectColumnJtagPld_294(int c) {
    for (int i = 0; i < kColumns294; ++i) SetBufBit(WrStageBase_294 + static_cast<std::uint32_t>(i), i == c ? 1 : 0);
    IrJtagPld_294(kIrAddress, Next::ShiftDr);
    ShiftDrInJtagPld_294(WrStageBase_294, kColumns294);
}

// A row staged and shifted in through the data instruction, then the
// program instruction's pulse; the bits from padFrom on are sent as ones.
int ProgramRowJtagPld_294(int row, std::uint32_t dataIr, int bits, std::uint32_t programIr, int padFrom) {
    const int r = ColumnBitsJtagPld_294(row, kProgram);
    if (r != kSuccess) return r;
    IrJtagPld_294(dataIr, Next::ShiftDr);
    for (int i = padFrom; i < bits; ++i) SetBufBit(WrStageBase_294 + static_cast<std::uint32_t>(i), 1);
    ShiftDrInJtagPld_294(WrStageBase_294, bits);
    IrJtagPld_294(programIr, Next::Idle);
    IdlePulseJtagPld_294(PgmUs_294, Next::ShiftIr);
    return kSuccess;
}

// The read instruction's pulse, then a column's worth of bits shifted out
// through the data instruction and taken into the row.
int ReadRowJtagPld_294(int row, std::uint32_t readIr, int type) {
    IrJtagPld_294(readIr, Next::Idle);
    IdlePulseJtagPld_294(RdUs_294, Next::ShiftIr);
    IrJtagPld_294(kIrData, Next::ShiftDr);
    if (ShiftDrOutJtagPld_294(RdStageBase_294, kColumnBits294) != kSuccess) return kFailure;
    return ColumnBitsJtagPld_294(row, type);
}

int ColumnOpJtagPld_294(int c, int type) {
    SelectColumnJtagPld_294(c);
    if (type == kProgram) return ProgramRowJtagPld_294(c, kIrData, kColumnBits294, kIrProgram, kColumnBits294);
    return ReadRowJtagPld_294(c, kIrRead, type);
}

int UesRowJtagPld_294(int type) {
    if (type == kProgram) return ProgramRowJtagPld_294(kUesRow294, kIrData, kColumnBits294, kIrProgramUes, kUesBits294);
    return ReadRowJtagPld_294(kUesRow294, kIrReadUes, type);
}

int ArchRowJtagPld_294(int type) {
    if (type == kProgram)
        return ProgramRowJtagPld_294(kArchRow294, kIrArch, kArchBits294, kIrProgramArch, kArchBits294);
    IrJtagPld_294(kIrArch, Next::Idle);
    IdlePulseJtagPld_294(RdUs_294, Next::ShiftDr);
    if (ShiftDrOutJtagPld_294(RdStageBase_294, kArchBits294) != kSuccess) return kFailure;
    return ColumnBitsJtagPld_294(kArchRow294, type);
}

void PowerDownJtagPld_294() {
    IrJtagPld_294(kIrLeave, Next::Idle);
    HwFunc.Delay(100);
    HwFunc.SetPin(kTms, 1);
    HwFunc.Delay(1);
    for (int i = 0; i < 3; ++i) {
        HwFunc.SetPin(kTck, 1);
        HwFunc.SetPin(kTck, 0);
    }
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(50);
    UsbFlush();
}

int PowerUpJtagPld_294(int op) {
    auto& s = OpState;
    s.ChkAfterSec = 0;
    s.blankchar = 1;
    if (op == kProgram) {
        pg.Vccp = kPgmVccp * 10;  // pg keeps 10 mV units
        s.VCCP = kPgmVccp;
    } else {
        s.VCCP = s.VCCV;
    }
    HwFunc.SetPull(0, s.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.Delay(100);
    ResetJtagPld_294();
    Clocks({0, 1, 1, 0, 0});  // Test-Logic-Reset to Shift-IR
    IrJtagPld_294(kIrIdcode, Next::ShiftDr);
    if (ShiftDrOutJtagPld_294(RdStageBase_294, kIdBits) != kSuccess) return kFailure;
    std::uint32_t id = 0;
    for (int i = 0; i < kIdBits; ++i)
        id |= static_cast<std::uint32_t>(GetBufBit(RdStageBase_294 + static_cast<std::uint32_t>(i))) << i;
    DbgPrintf("%08lx", static_cast<unsigned long>(id));
    if (id != kIdcode) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    for (int k = 0; k < kAfterIdTimes; ++k) IrJtagPld_294(kIrAfterId, Next::ShiftIr);
    for (int i = 0; i < kColumns294; ++i) SetBufBit(WrStageBase_294 + static_cast<std::uint32_t>(i), 0);
    IrJtagPld_294(kIrAddress, Next::ShiftDr);
    ShiftDrInJtagPld_294(WrStageBase_294, kColumns294);
    return kSuccess;
}

// One power cycle around the body; every exit switches the socket off.
template <typename Body>
int Operation(int op, Body body) {
    PowerScope power([] {
        PowerDownJtagPld_294();
        PowerDownSocket();
    });
    if (PowerUpJtagPld_294(op) != kSuccess) return kFailure;
    return body();
}

}  // namespace

const std::array<int, kArchBits294> ArchTab_294 = {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 17, 16, 19, 18};

std::uint32_t FuseOf_294(int kind, int i) {
    const auto bit = static_cast<std::uint32_t>(i);
    if (kind == kUesRow294) return kUesFuse294 + bit;
    if (kind == kArchRow294) return kArchFuse294 + static_cast<std::uint32_t>(ArchTab_294[static_cast<std::size_t>(i)]);
    return 44 * bit + 43 - static_cast<std::uint32_t>(kind);
}

int RdJtagPld_294(int type) {
    return Operation(kRead, [type] {
        int r = kSuccess;
        for (int c = 0; c < kColumns294 && r == kSuccess; ++c) r = ColumnOpJtagPld_294(c, type);
        if (r == kSuccess) r = UesRowJtagPld_294(type);
        if (r == kSuccess) r = ArchRowJtagPld_294(type);
        return r;
    });
}

int PgmJtagPld_294() {
    return Operation(kProgram, [] {
        for (int c = 0; c < kColumns294; ++c) {
            const int r = ColumnOpJtagPld_294(c, kProgram);
            if (r != kSuccess) return r;
        }
        IrJtagPld_294(kIrProgramDone, Next::Idle);
        IdlePulseJtagPld_294(PgmUs_294, Next::ShiftIr);
        int r = UesRowJtagPld_294(kProgram);
        if (r == kSuccess) r = ArchRowJtagPld_294(kProgram);
        return r;
    });
}

int EraJtagPld_294() {
    return Operation(kProgram, [] {
        IrJtagPld_294(kIrErase, Next::Idle);
        IdlePulseJtagPld_294(EraUs_294, Next::ShiftIr);
        return kSuccess;
    });
}

int SecJtagPld_294() {
    return Operation(kProgram, [] {
        IrJtagPld_294(kIrSecurity, Next::Idle);
        IdlePulseJtagPld_294(PgmUs_294, Next::ShiftIr);
        return kSuccess;
    });
}

void RegisterJtagColumnPld() {
    AddMainRecords({{kAlgoJtagPld294, RdJtagPld_294, PgmJtagPld_294, EraJtagPld_294, SecJtagPld_294}});
}

}  // namespace fennick
