#include "algo/mcs51/lpc76x_gang.h"

#include <array>
#include <cstdint>

#include "algo/mcs51/lpc76x_serial.h"
#include "algo/mcs51/lsb_two_wire.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {
namespace {

constexpr int kGroup = 8;
constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kDataGroup = 0, kClockGroup = 1;
constexpr int kFirstDataPin = 1;  // socket s: data on socket pin s + 1
constexpr std::uint64_t kAllHigh = 0xFF;
constexpr int kRestVpp = 50;

int highByte = -1;

void Clocks(int level) { HwFunc.SetGroup(kClockGroup, 0, 7, level ? kAllHigh : 0); }

// Every data line carries the same bit; reads sample socket SocketNo alone.
const LsbTwoWire kGangLink{
    [](int bit) { HwFunc.SetGroup(kDataGroup, 0, 7, bit ? kAllHigh : 0); },
    [] {
        Clocks(0);
        Clocks(1);
    },
    [] { HwFunc.FloatGroup(kDataGroup, 0, 7); },
    [] { HwFunc.Delay(2); },
    [] {
        Clocks(0);
        const int bit = HwFunc.RdPin(kFirstDataPin + OpState.SocketNo);
        Clocks(1);
        return bit;
    },
};

void SendByte87LPC76xGang_189(std::uint8_t b) { LsbSendByte(kGangLink, b); }

std::uint8_t RdByte87LPC76xGang_189() {
    SendByte87LPC76xGang_189(kLpc76xRead);
    const std::uint8_t v = LsbReadByte(kGangLink);
    OpState.read_d = v;
    return v;
}

void SetAddr87LPC76xGang_189(std::uint32_t address) { Lpc76xSetAddr(kGangLink, highByte, address); }

void PgmData87LPC76xGang_189(std::uint32_t width) { Lpc76xPulseByte(kGangLink, width); }

// pgm_d at the current address; only socket SocketNo is read back (the
// verify step checks every socket).
int PgmByte87LPC76xGang_189() {
    if ((OpState.pgm_d & 0xFF) == 0xFF) return kSuccess;
    for (int i = 1; i < pg.Retry; ++i) {
        PgmData87LPC76xGang_189(static_cast<std::uint32_t>(pg.Tpwp));
        if (RdByte87LPC76xGang_189() == (OpState.pgm_d & 0xFF)) return kSuccess;
    }
    return kFailure;
}

void Off87LPC76xGang_189() {
    HwFunc.VppOnOff(0, kRestVpp);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.Reset();
}

PowerScope Init87LPC76xGang_189(int op) {
    highByte = -1;
    SetPinGroup(kDataGroup, {1, 2, 3, 4, 5, 6, 7, 8});
    SetPinGroup(kClockGroup, {41, 42, 43, 44, 45, 46, 47, 48});
    Lpc76xPowerUp(op);
    return PowerScope(Off87LPC76xGang_189);
}

// The bytes first..last from the buffer at their device addresses, the
// chip's address stepped by command 6 after each.
int PgmBytes(std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t a = first; a <= last; ++a) {
        OpState.CurAddr = a;
        OpState.pgm_d = GetBufByte(a);
        if (PgmByte87LPC76xGang_189() != kSuccess) return kFailure;
        SendByte87LPC76xGang_189(kLpc76xNext);
    }
    return kSuccess;
}

int RdBytes(std::uint32_t first, std::uint32_t last, int type) {
    return RdLoop8(
        first, last,
        [] {
            RdByte87LPC76xGang_189();
            SendByte87LPC76xGang_189(kLpc76xNext);
            return kSuccess;
        },
        type);
}

int Id87LPC76xGang_189() {
    PowerScope power = Init87LPC76xGang_189(kSetRead);
    SetAddr87LPC76xGang_189(kLpc76xSig0);
    IdRd = RdByte87LPC76xGang_189();
    SetAddr87LPC76xGang_189(kLpc76xSig1);
    IdRd2 = RdByte87LPC76xGang_189();
    return kSuccess;
}

int Pgm87LPC76xGang_189() {
    PowerScope power = Init87LPC76xGang_189(kSetProgram);
    // The chip's address starts where the range does.
    SetAddr87LPC76xGang_189(ChipStart);
    const int r = PgmLoop8(ChipStart, ChipEnd, [] {
        const int b = PgmByte87LPC76xGang_189();
        if (b != kSuccess) return b;
        SendByte87LPC76xGang_189(kLpc76xNext);
        return kSuccess;
    });
    if (r != kSuccess) return r;
    SetAddr87LPC76xGang_189(kLpc76xAreaFirst);
    return PgmBytes(kLpc76xAreaFirst, kLpc76xAreaLast);
}

int Rd87LPC76xGang_189(int type) {
    PowerScope power = Init87LPC76xGang_189(kSetRead);
    SetAddr87LPC76xGang_189(ChipStart);
    int r = RdBytes(ChipStart, ChipEnd, type);
    if (r != kSuccess) return r;
    SetBufPage(0);
    OpState.Cur = static_cast<int>(kLpc76xAreaFirst);
    OpState.CellsBehindRange = true;
    SetAddr87LPC76xGang_189(kLpc76xAreaFirst);
    r = RdBytes(kLpc76xAreaFirst, kLpc76xAreaLast, type);
    if (r != kSuccess) return r;
    OpState.CellsBehindRange = false;
    if (type == 2) {
        for (std::uint32_t a : {kLpc76xUcfg0, kLpc76xUcfg1}) {
            SetAddr87LPC76xGang_189(a);
            SetBufByte(a, RdByte87LPC76xGang_189());
        }
    }
    return kSuccess;
}

int Sec87LPC76xGang_189() {
    PowerScope power = Init87LPC76xGang_189(kSetProgram);
    for (std::uint32_t a : {kLpc76xUcfg0, kLpc76xUcfg1}) {
        SetAddr87LPC76xGang_189(a);
        OpState.pgm_d = GetBufByte(a);
        if (PgmByte87LPC76xGang_189() != kSuccess) return kFailure;
        SendByte87LPC76xGang_189(kLpc76xNext);
    }
    return kSuccess;
}

}  // namespace

void Register87LPC76xGang() {
    AlgoRecord r;
    r.Group = kGroup;
    r.ReadId = Id87LPC76xGang_189;
    r.Read = Rd87LPC76xGang_189;
    r.Program = Pgm87LPC76xGang_189;
    r.Security = Sec87LPC76xGang_189;
    r.Option = DevOptionRoutine(kAlgo87LPC76x);
    AddAlgoRecord(AlgoTableId::M3, kAlgo87LPC76x, r);
}

}  // namespace fennick
