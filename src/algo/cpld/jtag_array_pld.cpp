// The JTAG versions of the shift-register array PLDs. Record 213 serves two
// geometries of the family (the 2-plane and a 4-plane one), record 214 the
// 8-plane one with the programming supply on pin 14. A one-hot row register
// (instruction 3) selects the row: a single 1 in its last position is row
// 0, and each further 0 shifted in moves it to the next row; all ones select
// every row. Instruction 4 loads the data register, 6 writes it into the
// row, 7 senses the row into a register that shifts it out in reverse bit
// order, 5 erases and 8 secures; 15 with the value 08h opens programming.
//
// The shift images live in the buffer's fuse-map view above the device's
// fuses (from fuse 20000 or 40000), so every operation overwrites those bits.
#include "algo/cpld/jtag_array_pld.h"

#include <optional>

#include "algo/cpld/shift_array_pld.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/bus/jtag.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/main_records.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int k213 = 213, k214 = 214;
constexpr int kIrLen = 6;
constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."

// Instructions.
constexpr std::uint64_t kIrIdcode = 1, kIrRowRegister = 3, kIrDataLoad = 4, kIrErase = 5, kIrProgram = 6,
                        kIrDataRead = 7, kIrSecurity = 8, kIrAccess = 15;
constexpr std::uint64_t kAccessValue = 0x08;
constexpr int kAccessBits = 5, kIdBits = 32;

constexpr int kLow = 0;
constexpr int kVcc5 = 50, kVppLevel = 92, kVppRest = 50;
constexpr int kVppPin214 = 14;
constexpr int kAdapter24 = 24;
constexpr int kTypeBlank = 0, kTypeProgram = 1, kTypeRead = 2;
constexpr std::uint32_t kRowPulseMs = 50;

struct JtagArrayVariant {
    int algo;
    std::uint32_t idcode, idMask;
    int rows, columns, planes;
    int layout;  // the shift-register family's SubAlgo whose layout it has
    std::uint32_t image;
};
constexpr JtagArrayVariant k213s0{k213, 0x07458003, 0xFFFFFFFF, 62, 72, 2, 0, 20000};
constexpr JtagArrayVariant k213s1{k213, 0x07058003, 0xFFFFFFFF, 62, 70, 4, 5, 20000};
constexpr JtagArrayVariant k214v{k214, 0x070F8003, 0x0FFFFFFF, 74, 70, 8, 9, 40000};

const JtagArrayVariant& VariantOf(int algo, int subAlgo) {
    if (algo == k214) return k214v;
    return subAlgo == 0 ? k213s0 : k213s1;
}
int Bits(const JtagArrayVariant& v) { return v.columns * v.planes; }

struct JtagArrayPins {
    int tck, tms, tdi, tdo;
};
constexpr JtagArrayPins kPins213Adt24{11, 14, 12, 37};
constexpr JtagArrayPins kPins213{15, 34, 12, 37};
constexpr JtagArrayPins kPins214{12, 13, 16, 32};

// Image bit i: column i mod J, plane (Q - 1) - i div J.
JtagArrayFuse FuseOf(const JtagArrayVariant& v, int row, int bit) {
    const int column = bit % v.columns, plane = v.planes - 1 - bit / v.columns;
    const ShiftArrayFuse f = ShiftArrayFuseOf(v.layout, row, column, plane);
    return {f.fuse, f.signature};
}

// ---- Image bits in the buffer ----

void SetImage(const JtagArrayVariant& v, int n, int value, int lastValue) {
    for (int i = 0; i < n; ++i) SetBufBit(v.image + static_cast<std::uint32_t>(i), i == n - 1 ? lastValue : value);
}

// The value written for an image bit without a fuse: 0 on record 213; 1 on
// record 214 except the rows 70 and 71 cells of the odd list entries.
int UnusedBit(const JtagArrayVariant& v, int row, int bit) {
    if (v.algo == k213) return 0;
    const int k = ShiftArrayListIndex(v.layout, bit % v.columns);
    return (row == 70 || row == 71) && k >= 0 && k % 2 == 1 ? 0 : 1;
}

// The word step of one image bit: type 1 writes the program value into the
// image, the others check the bit read (already in the image).
int WordStep(const JtagArrayVariant& v, int bit, int row, int type) {
    const JtagArrayFuse f = FuseOf(v, row, bit);
    const std::uint32_t at = v.image + static_cast<std::uint32_t>(bit);
    if (type == kTypeProgram) {
        int value = f.fuse < 0 ? UnusedBit(v, row, bit) : GetBufBit(static_cast<std::uint32_t>(f.fuse));
        if (f.fuse >= 0 && f.signature) value ^= 1;
        SetBufBit(at, value);
        return kSuccess;
    }
    if (f.fuse < 0) return kSuccess;
    auto read = static_cast<std::uint32_t>(GetBufBit(at));
    if (f.signature && type == kTypeBlank) {
        // Record 213 skips its signature cells, as the parallel parts do;
        // record 214 compares their complement with the blank value.
        if (v.algo == k213) return kSuccess;
        read ^= 1;
    }
    return PldFuseBitPack(static_cast<std::uint32_t>(f.fuse), 0, read, type);
}

int WordStepJtag_213s0(int bit, int row, int type) { return WordStep(k213s0, bit, row, type); }
int WordStepJtag_213s1(int bit, int row, int type) { return WordStep(k213s1, bit, row, type); }
int WordStepJtag_214(int bit, int row, int type) { return WordStep(k214v, bit, row, type); }

int StepOf(const JtagArrayVariant& v, int bit, int row, int type) {
    if (v.algo == k214) return WordStepJtag_214(bit, row, type);
    return v.layout == 0 ? WordStepJtag_213s0(bit, row, type) : WordStepJtag_213s1(bit, row, type);
}

// Record 214's TAP clock: 3 DelayQ units around each change and edge; TMS
// and TDI are driven only when they differ from the levels the engine last
// wrote (every time on the first clock after JtagInit).
void ClockJtag_214(int tms, int tdi) {
    HwFunc.DelayQ(3);
    const bool first = JtagPins.FirstClock != 0;
    if (first || tms != JtagPins.LastTms) {
        HwFunc.SetPin(JtagPins.Tms, tms);
        HwFunc.DelayQ(3);
        JtagPins.LastTms = tms;
    }
    if (first || tdi != JtagPins.LastTdi) {
        HwFunc.SetPin(JtagPins.Tdi, tdi);
        HwFunc.DelayQ(3);
        JtagPins.LastTdi = tdi;
    }
    JtagPins.FirstClock = 0;
    HwFunc.SetPin(JtagPins.Tck, 1);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(JtagPins.Tck, kLow);
    HwFunc.DelayQ(3);
}

using Clock = void (*)(int tms, int tdi);

// From Run-Test/Idle (the TAP in Shift-DR): the n bits of the data register
// sampled on TDO, each before its clock with TDI 0, the last clock with TMS 1
// and TDI 1; then Update-DR and Run-Test/Idle. The k-th bit out is stored at
// image bit n - 1 - k. 1, or -1 when the samples were lost.
int ReadImage(const JtagArrayVariant& v, int n, Clock clock) {
    PinSampler samples;
    for (int k = 0; k < n; ++k) {
        samples.Sample(JtagPins.Tdo);
        const bool last = k == n - 1;
        clock(last ? 1 : 0, last ? 1 : 0);
    }
    clock(1, 0);
    clock(0, 0);
    if (samples.Collect() != 1) return kFailure;
    for (int k = 0; k < n; ++k) SetBufBit(v.image + static_cast<std::uint32_t>(n - 1 - k), samples.Next());
    return kSuccess;
}

// ---- Set-up and power-down ----

void PowerDownJtagPld_213() {
    JtagReset();
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

void PowerDownJtagPld_214() {
    JtagReset();
    VppPinSwitch(kVppPin214, 0, kVppRest);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

PowerScope Hold(int algo) {
    return PowerScope([algo] {
        if (algo == k214)
            PowerDownJtagPld_214();
        else
            PowerDownJtagPld_213();
        PowerDownSocket();
    });
}

void SupplyFor(int type) {
    if (type == kTypeProgram) {
        pg.Vccp = kVcc5 * 10;
        OpState.VCCP = kVcc5;
    } else {
        OpState.VCCP = OpState.VCCV;
    }
}

std::uint32_t ReadId(const JtagArrayVariant& v) {
    JtagIr(kIrIdcode);
    if (JtagRdDrBuf(v.image, kIdBits) != 1) return 0;
    std::uint32_t id = 0;
    for (int i = 0; i < kIdBits; ++i)
        id |= static_cast<std::uint32_t>(GetBufBit(v.image + static_cast<std::uint32_t>(i))) << i;
    return id;
}

int InitJtagPld_213(int type) {
    const JtagArrayPins p = CurDev.AdtNo == kAdapter24 ? kPins213Adt24 : kPins213;
    JtagInit(p.tms, p.tck, p.tdi, p.tdo, kIrLen);
    OpState.secchar = 0;
    const JtagArrayVariant& v = VariantOf(k213, SubAlgo);
    SupplyFor(type);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {p.tck, p.tdi, p.tms}) HwFunc.SetPin(pin, kLow);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    JtagReset();
    JtagClock(0, 0);  // Run-Test/Idle
    const std::uint32_t id = ReadId(v);
    DbgPrintf("ID:%08lx", static_cast<unsigned long>(id));
    if (id != v.idcode) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    JtagIr(kIrAccess);
    JtagWrDr(kAccessValue, kAccessBits);
    return kSuccess;
}

int InitJtagPld_214(int type) {
    JtagInit(kPins214.tms, kPins214.tck, kPins214.tdi, kPins214.tdo, kIrLen);
    OpState.ChkAfterSec = 0;
    OpState.blankchar = 1;
    SupplyFor(type);
    HwFunc.SetPull(0, kVcc5);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    ReleasePins(1, 48);
    for (int pin : {kPins214.tck, kPins214.tdi, kPins214.tms}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    VppPinSwitch(kVppPin214, 1, kVppLevel);
    HwFunc.Delay(10);
    JtagReset();
    JtagClock(0, 0);
    JtagIr(kIrAccess);
    JtagWrDr(kAccessValue, kAccessBits);
    const std::uint32_t id = ReadId(k214v);
    DbgPrintf("IdCode:%08x", id);
    if ((id & k214v.idMask) != k214v.idcode) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    return kSuccess;
}

int Init(int algo, int type) { return algo == k214 ? InitJtagPld_214(type) : InitJtagPld_213(type); }

// An unlisted package, or a geometry record 213 does not have, is refused
// before any supply.
bool PackageFits(int algo) {
    const bool listed = algo == k214 || SubAlgo == 0 || SubAlgo == 1;
    if (listed && PackagePinCount() == 40) return true;
    RefusePinMap("JTAG array PLD");
    return false;
}

void LoadRowZero(const JtagArrayVariant& v) {
    JtagIr(kIrRowRegister);
    SetImage(v, v.rows, 0, 1);
    JtagWrDrBuf(v.image, v.rows);
}
void NextRow() {
    JtagIr(kIrRowRegister);
    JtagWrDr(0, 1);
}

// Record 214 shifts the read instruction with its own clock, from
// Run-Test/Idle into Shift-DR.
void ReadInstruction214() {
    for (int tms : {1, 1, 0, 0}) ClockJtag_214(tms, 0);
    for (int i = 0; i < kIrLen; ++i) ClockJtag_214(i == kIrLen - 1 ? 1 : 0, static_cast<int>((kIrDataRead >> i) & 1));
    for (int tms : {1, 1, 0, 0}) ClockJtag_214(tms, 0);
}

int Read(int algo, int type) {
    if (!PackageFits(algo)) return kFailure;
    const JtagArrayVariant& v = VariantOf(algo, SubAlgo);
    PowerScope power = Hold(algo);
    if (Init(algo, algo == k214 ? kTypeRead : type) != kSuccess) return kFailure;
    const int n = Bits(v);
    LoadRowZero(v);
    JtagIr(kIrDataLoad);
    SetImage(v, n, 0, 1);
    JtagWrDrBuf(v.image, n);
    for (int row = 0; row < v.rows; ++row) {
        int r;
        if (algo == k214) {
            if (const int e = PldProgress(n); e != kSuccess) return e;
            ReadInstruction214();
            r = ReadImage(v, n, ClockJtag_214);
        } else {
            JtagIr(kIrDataRead);
            for (int tms : {1, 0, 0}) JtagClock(tms, 0);
            r = ReadImage(v, n, JtagClock);
        }
        if (r != kSuccess) return r;
        for (int bit = 0; bit < n; ++bit)
            if (const int e = StepOf(v, bit, row, type); e != kSuccess) return e;
        NextRow();
        if (algo == k213)
            if (const int e = PldProgress(n); e != kSuccess) return e;
    }
    return kSuccess;
}

int Program(int algo) {
    if (!PackageFits(algo)) return kFailure;
    const JtagArrayVariant& v = VariantOf(algo, SubAlgo);
    PowerScope power = Hold(algo);
    if (Init(algo, kTypeProgram) != kSuccess) return kFailure;
    const int n = Bits(v);
    // Initialisation: nothing selected, the register cleared, one pulse.
    JtagIr(kIrRowRegister);
    SetImage(v, v.rows, 0, 0);
    JtagWrDrBuf(v.image, v.rows);
    JtagIr(kIrDataLoad);
    SetImage(v, n, 0, 0);
    JtagWrDrBuf(v.image, n);
    JtagIr(kIrProgram);
    if (algo == k213) {
        HwFunc.DelayMs(100);
    } else {
        HwFunc.DelayMs(50);
        UsbFlush();
    }
    LoadRowZero(v);
    for (int row = 0; row < v.rows; ++row) {
        if (algo == k214)
            if (const int e = PldProgress(n); e != kSuccess) return e;
        for (int bit = 0; bit < n; ++bit) StepOf(v, bit, row, kTypeProgram);
        JtagIr(kIrDataLoad);
        JtagWrDrBuf(v.image, n);
        JtagIr(kIrProgram);
        HwFunc.DelayMs(kRowPulseMs);
        if (algo == k213) {
            UsbFlush();
            NextRow();
            if (const int e = PldProgress(n); e != kSuccess) return e;
        } else {
            NextRow();
            UsbFlush();
        }
    }
    return kSuccess;
}

int Erase(int algo) {
    if (!PackageFits(algo)) return kFailure;
    const JtagArrayVariant& v = VariantOf(algo, SubAlgo);
    PowerScope power = Hold(algo);
    if (Init(algo, kTypeProgram) != kSuccess) return kFailure;
    JtagIr(kIrRowRegister);
    SetImage(v, v.rows, 1, 1);
    JtagWrDrBuf(v.image, v.rows);
    JtagIr(kIrErase);
    HwFunc.DelayMs(100);
    if (algo == k214) UsbFlush();
    return kSuccess;
}

int Security(int algo) {
    if (!PackageFits(algo)) return kFailure;
    PowerScope power = Hold(algo);
    if (Init(algo, kTypeProgram) != kSuccess) return kFailure;
    JtagIr(kIrSecurity);
    HwFunc.DelayMs(50);
    if (algo == k214) UsbFlush();
    return kSuccess;
}

}  // namespace

JtagArrayFuse JtagArrayFuseOf(int algo, int subAlgo, int row, int bit) {
    return FuseOf(VariantOf(algo, subAlgo), row, bit);
}
int JtagArrayRows(int algo, int subAlgo) { return VariantOf(algo, subAlgo).rows; }
int JtagArrayBits(int algo, int subAlgo) { return Bits(VariantOf(algo, subAlgo)); }

int RdJtagPld_213(int type) { return Read(k213, type); }
int RdJtagPld_214(int type) { return Read(k214, type); }
int PgmJtagPld_213() { return Program(k213); }
int PgmJtagPld_214() { return Program(k214); }
int EraJtagPld_213() { return Erase(k213); }
int EraJtagPld_214() { return Erase(k214); }
int SecJtagPld_213() { return Security(k213); }
int SecJtagPld_214() { return Security(k214); }

void RegisterJtagArrayPld() {
    AddMainRecords({{k213, RdJtagPld_213, PgmJtagPld_213, EraJtagPld_213, SecJtagPld_213},
                    {k214, RdJtagPld_214, PgmJtagPld_214, EraJtagPld_214, SecJtagPld_214}});
}

}  // namespace fennick
