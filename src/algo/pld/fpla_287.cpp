// The logic array's planes: the polarity fuses are read with VCC at 8.5 V and
// every input high, and blown with VCC off; the AND array with every input on
// the programming supply but the one of the line, read on pin 20 with the
// chip enable on the supply; the OR array with VCC at 8.5 V and the term on
// the inputs, read on the outputs through the polarity of each output. A blow
// puts the fuse enable (pin 11) on its supply and pulses the chip enable.
// A 1 in the map is a blown fuse.
#include "algo/pld/fpla_287.h"

#include <cstdint>

#include "algo/pld/fuse_map_records.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/data_steps.h"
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

constexpr int kGroupInputs = 0, kGroupOutputs = 1;
constexpr int kChipEnable = 29, kFuseEnable = 11, kLowAfterOff = 38, kAndReadPin = 20;
constexpr int kTerms = 48, kLines = 32, kOutputs = 8;
constexpr std::uint32_t kPolarityBase = 1920;
constexpr std::uint64_t kAllInputs = 0xFFFF;
constexpr int kReadProgress = 1, kProgramProgress = 4;

// Levels in 0.1 V.
constexpr int kHighVcc = 85, kVcc = 50;

enum class Plane { Polarity, And, Or };

void DefineGroups() {
    SetPinGroup(kGroupInputs, {19, 18, 17, 16, 15, 14, 13, 12, 37, 36, 35, 34, 33, 32, 31, 30});
    SetPinGroup(kGroupOutputs, {28, 27, 26, 25, 23, 22, 21, 20});
}

void PowerUp() {
    OpState.blankchar = 0;
    DefineGroups();
    HwFunc.SetPull(1, kVcc);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.FloatGroup(kGroupOutputs, 0, kOutputs - 1);
    HwFunc.SetPin(kChipEnable, 1);
}

PowerScope Hold() {
    return PowerScope([] {
        SwPinGroupV12(kGroupInputs, 0, 15, 0);
        HwFunc.VccOnOff(0, kVcc);
        PowerDownSocket();
    });
}

void SupplyOff() {
    HwFunc.VccOnOff(0, kVcc);
    HwFunc.Delay(10);
    HwFunc.SetPin(kLowAfterOff, 0);
    HwFunc.Delay(10);
}

void SetUp(Plane p, bool vccOn) {
    switch (p) {
        case Plane::Polarity:
            HwFunc.SetLevels(175, 175, 0, 0);
            HwFunc.SetGroup(kGroupInputs, 0, 15, kAllInputs);
            if (vccOn) HwFunc.VccOnOff(1, kHighVcc);
            HwFunc.DelayMs(10);
            break;
        case Plane::And:
            HwFunc.SetLevels(100, 100, 175, 0);
            HwFunc.VccOnOff(1, kVcc);
            HwFunc.DelayMs(10);
            SwPinGroupV12(kGroupInputs, 0, 15, kAllInputs);
            break;
        case Plane::Or:
            HwFunc.VccOnOff(1, kHighVcc);
            HwFunc.Delay(10);
            SwPinGroupV12(kGroupInputs, 0, 15, 0);
            HwFunc.SetGroup(kGroupInputs, 6, 15, 0);
            HwFunc.FloatGroup(kGroupOutputs, 0, 5);
            break;
    }
}

std::uint32_t OutputsWord() {
    HwFunc.SetPin(kChipEnable, 0);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupOutputs, 0, kOutputs - 1));
    HwFunc.SetPin(kChipEnable, 1);
    return OpState.read_d;
}

std::uint32_t AndFuse() {
    HwFunc.VppPin(kChipEnable, 1);
    HwFunc.DelayQ(3);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(kAndReadPin));
    HwFunc.VppPin(kChipEnable, 0);
    HwFunc.DelayQ(3);
    return OpState.read_d;
}

// The input of line c off the supply: high for the true line, low for the
// complement.
void AndAddress(int t, int c) {
    HwFunc.SetGroup(kGroupOutputs, 0, 5, static_cast<std::uint64_t>(t));
    SwGroupPinV12(kGroupInputs, c / 2, 0);
    SetGroupPin(kGroupInputs, c / 2, c % 2 == 0 ? 1 : 0);
}
void AndRelease(int c) { SwGroupPinV12(kGroupInputs, c / 2, 1); }

void OrAddress(int t) {
    HwFunc.SetGroup(kGroupInputs, 0, 5, static_cast<std::uint64_t>(t));
    HwFunc.SetGroup(kGroupInputs, 6, 15, 0);
    HwFunc.FloatGroup(kGroupOutputs, 0, 5);
}

void Blow() {
    HwFunc.VccPin(kFuseEnable, 1);
    HwFunc.DelayQ(3);
    HwFunc.VppPin(kChipEnable, 1);
    HwFunc.DelayQ(10);
    HwFunc.VppPin(kChipEnable, 0);
    HwFunc.DelayQ(3);
    HwFunc.VccPin(kFuseEnable, 0);
    HwFunc.DelayQ(3);
}

// Direct models keep each word in CmpBuf for the loop's second pass.
void Keep(int index, std::uint32_t w) {
    if (!LptDirect) return;
    CmpBuf[static_cast<std::size_t>(2 * index)] = static_cast<std::uint8_t>(w);
    CmpBuf[static_cast<std::size_t>(2 * index + 1)] = static_cast<std::uint8_t>(w >> 8);
}

int ReadPlanes(int type) {
    ReserveCmpBuf(2 * kTerms * kLines);
    std::uint32_t polarity = 0;
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupOutputs, 0, kOutputs - 1)); };
    SetUp(Plane::Polarity, true);
    int r = PldRowLoop(
        0, 1, 0,
        [](int, int, int, int, int index) {
            Keep(index, OutputsWord());
            return PldProgress(kReadProgress);
        },
        [&](int, int, int, int t) {
            polarity = OpState.read_d & 0xFF;
            for (int k = 0; k < kOutputs; ++k)
                if (const int e = PldFuseBitPack(FplaPolarityFuse(k), k, polarity, t); e != kSuccess) return e;
            return kSuccess;
        },
        0, type);
    if (r != kSuccess) return r;

    SupplyOff();
    SetUp(Plane::And, true);
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(HwFunc.GetPin(kAndReadPin)); };
    r = PldRowColLoop(
        0, kTerms, 0, kLines,
        [](int t, int c, int, int, int index) {
            AndAddress(t, c);
            Keep(index, AndFuse());
            AndRelease(c);
            return PldProgress(kReadProgress);
        },
        [](int t, int c, int, int ty) { return PldFuseBitPack(FplaAndFuse(t, c), 0, OpState.read_d, ty); }, 0, type);
    if (r != kSuccess) return r;

    SupplyOff();
    SetUp(Plane::Or, true);
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupOutputs, 0, kOutputs - 1)); };
    r = PldRowLoop(
        0, kTerms, 0,
        [](int t, int, int, int, int index) {
            OrAddress(t);
            Keep(index, OutputsWord());
            return PldProgress(kReadProgress);
        },
        [&](int t, int, int, int ty) {
            // Where an output's polarity fuse is intact the OR plane reads inverted.
            const std::uint32_t fuses = (OpState.read_d ^ ~polarity) & 0xFF;
            for (int k = 0; k < kOutputs; ++k)
                if (const int e = PldFuseBitPack(FplaOrFuse(t, k), k, fuses, ty); e != kSuccess) return e;
            return kSuccess;
        },
        0, type);
    SupplyOff();
    return r;
}

// Reads the fuse through `sense`, blows it when it reads intact, reads it
// again; on the queued models blows without reading. 1 or -1.
template <typename Sense, typename Fire>
int BlowChecked(Sense sense, Fire fire) {
    if (!LptDirect) {
        fire();
        return kSuccess;
    }
    if (sense() != 0) return kSuccess;
    fire();
    return sense() != 0 ? kSuccess : kFailure;
}

int ProgramPlanes() {
    // Polarity fuses with VCC off, not read back.
    HwFunc.SetLevels(175, 175, 0, 0);
    HwFunc.SetGroup(kGroupInputs, 0, 15, kAllInputs);
    for (int k = 0; k < kOutputs; ++k) {
        if (!GetBufBit(FplaPolarityFuse(k))) continue;
        SwGroupPinV12(kGroupOutputs, k, 1);
        HwFunc.DelayQ(10);
        SwGroupPinV12(kGroupOutputs, k, 0);
        HwFunc.DelayQ(3);
    }
    SetUp(Plane::And, true);
    int r = PldRowColLoop1(
        0, kTerms, 0, kLines,
        [](int t, int c, int) {
            if (const int e = PldProgress(kProgramProgress); e != kSuccess) return e;
            const std::uint32_t fuse = FplaAndFuse(t, c);
            OpState.FailAddr = fuse;
            if (!GetBufBit(fuse)) return kSuccess;
            AndAddress(t, c);
            const int e = BlowChecked([] { return AndFuse(); }, Blow);
            AndRelease(c);
            return e;
        },
        0);
    if (r != kSuccess) return r;
    SupplyOff();
    SetUp(Plane::Or, true);
    r = PldRowColLoop1(
        0, kTerms, 0, kOutputs,
        [](int t, int k, int) {
            if (const int e = PldProgress(kProgramProgress); e != kSuccess) return e;
            const std::uint32_t fuse = FplaOrFuse(t, k);
            OpState.FailAddr = fuse;
            if (!GetBufBit(fuse)) return kSuccess;
            OrAddress(t);
            const int invert = GetBufBit(FplaPolarityFuse(k)) ? 0 : 1;
            return BlowChecked(
                [k, invert] {
                    HwFunc.SetPin(kChipEnable, 0);
                    const int v = HwFunc.RdGroup(kGroupOutputs, k, k) & 1;
                    HwFunc.SetPin(kChipEnable, 1);
                    return v ^ invert;
                },
                [k] {
                    SwGroupPinV12(kGroupOutputs, k, 1);
                    Blow();
                    SwGroupPinV12(kGroupOutputs, k, 0);
                });
        },
        0);
    SupplyOff();
    return r;
}

}  // namespace

std::uint32_t FplaAndFuse(int t, int c) { return static_cast<std::uint32_t>(40 * t + c); }
std::uint32_t FplaOrFuse(int t, int k) { return static_cast<std::uint32_t>(40 * t + 32 + k); }
std::uint32_t FplaPolarityFuse(int k) { return kPolarityBase + static_cast<std::uint32_t>(k); }

int RdFpla_287(int type) {
    PowerScope power = Hold();
    PowerUp();
    return ReadPlanes(type);
}

int PgmFpla_287() {
    PowerScope power = Hold();
    PowerUp();
    return ProgramPlanes();
}

void RegisterFpla287() {
    // The logic array has no security fuse.
    constexpr OneTimeRecord kRecord[] = {{287, RdFpla_287, PgmFpla_287, nullptr}};
    AddOneTimeRecords(kRecord);
}

}  // namespace fennick
