// The one-time array blown a fuse at a time (record 275). Field A (six bits)
// sits on pins 18-23, field B (four bits) on pins 14-17; pin 17 is also the
// row select, switched onto the second supply. The data lanes run over pins
// 35 down to 26 (lane L on pin 35 - L). Pin 25 on the second supply enables
// a read, clocked by pin 13; pins 13 and 25 there together with a data pin
// on the programming supply blow that lane's fuse. A blown fuse pulls its
// pin low: reads are inverted. The fuse numbers follow the walk, which is
// the 22V10 layout lane by lane.
#include "algo/cpld/otp_bit_array.h"

#include <cstdint>

#include "algo/cpld/cell_records.h"
#include "algo/pld/lanes_22v10.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kGroupA = 0, kGroupB = 1, kGroupData = 2;
constexpr int kBitsA = 6, kBitsB = 4, kLanes = 10;
constexpr int kClock = 13;      // read clock and programming enable
constexpr int kEnable = 25;     // read enable and programming enable
constexpr int kRowSelect = 17;  // also field B bit 3
constexpr int kProgramOp = 1;
constexpr int kAttempts = 125;
constexpr int kColumns = 44;
constexpr int kSelectRowB = 0, kSideRowB = 3;  // the select row of each lane, the side rows of lanes 1 and 8
constexpr int kSignatureA = 63;
constexpr int kSecurityA = 63, kSecurityB = 5, kSecurityLane = 1;

// Ordinary rows of each lane: the 22V10 lane table.
constexpr const std::array<int, kLanes22V10>& RowCnt_275 = kTerms22V10;

int DataPin(int lane) { return 35 - lane; }

void DefineGroups() {
    PinGroups = {};
    for (int i = 0; i < kBitsA; ++i)
        PinGroups[kGroupA][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(18 + i);
    for (int i = 0; i < kBitsB; ++i)
        PinGroups[kGroupB][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(14 + i);
    // Entry L is lane L.
    for (int i = 0; i < kLanes; ++i)
        PinGroups[kGroupData][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(DataPin(i));
}

PowerScope Hold() {
    return PowerScope([] {
        PowerDownOtpBitArray_275();
        PowerDownSocket();
    });
}

// The security fuse on its own path: addressed and read as any fuse, then
// one blow attempt, its result.
int BlowSecurityFuse() {
    OpState.read_d = OpState.pgm_d = 0;
    HwFunc.SetGroup(kGroupB, 0, kBitsB - 1, kSecurityB);
    HwFunc.SetGroup(kGroupA, 0, kBitsA - 1, kSecurityA);
    HwFunc.VccPin(kRowSelect, 1);
    HwFunc.VccPin(kEnable, 1);
    int result = RdBitOtpBitArray_275(kSecurityLane);
    HwFunc.VccPin(kEnable, 0);
    OpState.pgm_d = 1;
    if (result == kSuccess) result = PgmBitOtpBitArray_275(kSecurityLane);
    HwFunc.VccPin(kRowSelect, 0);
    return result;
}

}  // namespace

int PowerUpOtpBitArray_275(int op) {
    int vccp = OpState.VCCV;
    if (op == kProgramOp) {
        vccp = 52;
        pg.Vccp = vccp * 10;
    }
    OpState.VCCP = vccp;
    OpState.blankchar = 0;
    OpState.secchar = 1;
    OpState.ChkAfterSec = 0;
    DefineGroups();
    HwFunc.SetPull(0, vccp);
    HwFunc.SetLevels(150, 150, 110, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kGroupA, 0, kBitsA - 1, 0);
    HwFunc.SetGroup(kGroupB, 0, kBitsB - 1, 0);
    HwFunc.SetPin(kClock, 0);
    HwFunc.SetPin(kEnable, 1);
    HwFunc.VccOnOff(1, vccp);
    HwFunc.DelayMs(10);
    UsbFlush();
    return kSuccess;
}

void PowerDownOtpBitArray_275() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

int RdBitOtpBitArray_275(int lane) {
    HwFunc.Delay(10);
    PinPulseUs(kClock, 3, 10);
    HwFunc.Delay(5);
    std::uint64_t word = HwFunc.RdGroup(kGroupData, 0, kLanes - 1);
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        word = HwFunc.GetGroup(kGroupData, 0, kLanes - 1);
    }
    OpState.read_d = static_cast<std::uint32_t>((~word >> lane) & 1);
    return kSuccess;
}

int PgmBitOtpBitArray_275(int lane) {
    HwFunc.VccPin(kClock, 1);
    HwFunc.VppPin(DataPin(lane), 1);
    HwFunc.VccPin(kEnable, 1);
    HwFunc.Delay(50);
    HwFunc.VppPin(DataPin(lane), 0);
    HwFunc.VccPin(kClock, 0);
    const int read = RdBitOtpBitArray_275(lane);
    HwFunc.VccPin(kEnable, 0);
    return read == kSuccess && OpState.read_d == 1 ? kSuccess : kFailure;
}

int FuseOtpBitArray_275(int a, int b, int lane, int select, int type, std::uint32_t fuse) {
    OpState.read_d = OpState.pgm_d = 0;
    HwFunc.SetGroup(kGroupB, 0, kBitsB - 1, static_cast<std::uint64_t>(b));
    HwFunc.SetGroup(kGroupA, 0, kBitsA - 1, static_cast<std::uint64_t>(a));
    if (select) HwFunc.VccPin(kRowSelect, 1);
    OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(fuse));
    HwFunc.VccPin(kEnable, 1);
    int result = RdBitOtpBitArray_275(lane);
    HwFunc.VccPin(kEnable, 0);
    if (result == kSuccess) {
        if (type == kProgramOp) {
            result = UpdateProgress(fuse);
            if (result == kSuccess && OpState.pgm_d == 1 && OpState.read_d != 1) {
                result = kFailure;
                for (int n = 0; n < kAttempts && result != kSuccess; ++n) result = PgmBitOtpBitArray_275(lane);
                // The walk ends here: this is the first fuse that failed.
                if (result != kSuccess) OpState.FailAddr = fuse;
            }
        } else {
            // Reads and checks never pulse.
            result = PldFuseBit(fuse, 0, OpState.read_d, type);
        }
    }
    if (select) HwFunc.VccPin(kRowSelect, 0);
    return result;
}

int ForEachOtpBitArrayFuse(const std::function<int(int a, int b, int lane, int select, std::uint32_t fuse)>& visit) {
    std::uint32_t f = 0;
    auto side = [&](int lane) {
        for (int c = 0; c < kColumns; ++c)
            if (const int e = visit(c, kSideRowB, lane, 1, f++); e != kSuccess) return e;
        return kSuccess;
    };
    if (const int e = side(1); e != kSuccess) return e;
    for (int lane = 0; lane < kLanes; ++lane) {
        for (int c = 0; c < kColumns; ++c)
            if (const int e = visit(c, kSelectRowB, lane, 1, f++); e != kSuccess) return e;
        for (int r = 0; r < RowCnt_275[static_cast<std::size_t>(lane)]; ++r)
            for (int c = 0; c < kColumns; ++c)
                if (const int e = visit(c, r, lane, 0, f++); e != kSuccess) return e;
    }
    if (const int e = side(8); e != kSuccess) return e;
    for (int lane = 0; lane < kLanes; ++lane)
        for (int b : {1, 2})
            if (const int e = visit(kSignatureA, b, lane, 1, f++); e != kSuccess) return e;
    return kSuccess;
}

int WalkOtpBitArray_275(int type) {
    PowerScope power = Hold();
    PowerUpOtpBitArray_275(type);
    return ForEachOtpBitArrayFuse([type](int a, int b, int lane, int select, std::uint32_t fuse) {
        return FuseOtpBitArray_275(a, b, lane, select, type, fuse);
    });
}

int RdOtpBitArray_275(int type) { return WalkOtpBitArray_275(type); }
int PgmOtpBitArray_275() { return WalkOtpBitArray_275(kProgramOp); }

int SecOtpBitArray_275() {
    PowerScope power = Hold();
    PowerUpOtpBitArray_275(kProgramOp);
    return BlowSecurityFuse();
}

void RegisterOtpBitArray() { AddCellRecords({{275, RdOtpBitArray_275, PgmOtpBitArray_275, SecOtpBitArray_275}}); }

}  // namespace fennick
