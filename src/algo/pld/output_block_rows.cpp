// Erasable PLDs in 24-pin and 28-pin packages written one device row at a
// time: the row address goes in serially, a row of 80 to 188 bits is shifted
// in through one data pin and written by one strobe pulse under the
// programming supply. Reading addresses a row the same way with a read
// marker set for each output; the outputs then show the row as words, each
// output walking its own block of product terms one term a clock. Every
// operation first reads the electronic signature row (row 58): for the
// 22V10 kind (209) and the 26V12 kind (240) it chooses the programming and
// edit levels, the 16-output kind (393) must show the silicon ID of its
// geometry, and the 20RA10 kind (210) only shows it.
#include "algo/pld/output_block_rows.h"

#include <algorithm>
#include <array>
#include <vector>

#include "algo/pld/gal_rows.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "algo/pld/fuse_map_records.h"

namespace fennick {
namespace {

constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kSignatureRow = 58;

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kVcc45 = 45, kRestVpp = 50;
constexpr std::uint32_t kWritePulseUs = 50000, kSecondErasePulseUs = 100000;

enum class PulseMode { Program = 1, Erase = 5 };

// Pin group g from a list (at most 49 pins; the rest of the group is ended).
void SetGroup(int g, std::span<const int> pins) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    for (std::size_t i = 0; i < pins.size() && i + 1 < group.size(); ++i) group[i] = static_cast<std::uint8_t>(pins[i]);
}

bool SharedChannel(int a, int b) { return a % 2 == b % 2; }

// The programming supply on for a pulse: on the edit supply's own channel
// when both pins share it, else on the other channel at `level`.
void ProgSupplyOn(int prog, int edit, int level) {
    if (SharedChannel(prog, edit))
        HwFunc.VppPin(prog, 1);
    else
        VppPinSwitch(prog, 1, level);
}
void ProgSupplyOff(int prog, int edit) {
    if (SharedChannel(prog, edit))
        HwFunc.VppPin(prog, 0);
    else
        VppPinSwitch(prog, 0, kRestVpp);
}

// The words a read walk takes, in reading order (CmpBuf), with the row and
// the word's place in its row; on the queued models they arrive after the walk.
struct ReadWords {
    std::vector<std::uint32_t> words;
    std::vector<int> rows, places;
    void Add(int row, int place, std::uint32_t w) {
        words.push_back(w);
        rows.push_back(row);
        places.push_back(place);
    }
    int Collect(int group, int first, int last) {
        if (LptDirect) return kSuccess;
        if (UsbExecute() != 1) return kFailure;
        for (auto& w : words) w = static_cast<std::uint32_t>(HwFunc.GetGroup(group, first, last));
        return kSuccess;
    }
    // Judges every word by its layout; `invert` complements each word first.
    int Judge(int algo, int outputs, bool invert, int type) const {
        int r = kSuccess;
        for (std::size_t n = 0; n < words.size(); ++n) {
            const std::uint32_t mask = (1u << outputs) - 1;
            const std::uint32_t word = (invert ? ~words[n] : words[n]) & mask;
            for (int bit = 0; bit < outputs; ++bit) {
                const int fuse = OutputRowReadFuse(algo, SubAlgo, rows[n], places[n], bit);
                if (fuse < 0) continue;
                r = PldFuseBit(static_cast<std::uint32_t>(fuse), bit, word, type);
                if (r != kSuccess) return r;
            }
        }
        return r;
    }
};

// ---------------------------------------------------------------------------
// Layouts.

// 209: 132 product terms x 44 inputs, ten outputs.
constexpr int k209Inputs = 44, k209Len = 132, k209Outputs = 10, k209Words = 17;
constexpr std::array<int, k209Outputs> k209BlockFirst = {5368, 4884, 4312, 3652, 2904, 2156, 1496, 924, 440, 0};
constexpr std::array<int, k209Outputs> k209BlockRows = {10, 11, 13, 15, 17, 17, 15, 13, 11, 10};
constexpr std::array<int, k209Outputs> k209Markers = {9, 20, 33, 48, 65, 82, 97, 110, 121, 131};
constexpr std::array<int, k209Outputs> k209RunStarts = {6, 14, 22, 46, 54, 70, 86, 102, 110, 126};
constexpr int k209ArchEven = 5826, k209ArchOdd = 5827, k209TermUseRow = 57, k209SecurityRow = 59;
// Only the term width counts for the term-use row.
constexpr GalClass k209TermClass{k209Inputs, k209Inputs, 0, 0, 0, 5892};

// 240: 150 product terms x 52 inputs, twelve outputs.
constexpr int k240Inputs = 52, k240Len = 150, k240Outputs = 12, k240Words = 17;
constexpr std::array<int, k240Outputs> k240BlockFirst = {7280, 6812, 6240, 5564, 4784, 3900,
                                                         3016, 2236, 1560, 988,  520,  0};
constexpr std::array<int, k240Outputs> k240BlockRows = {10, 9, 11, 13, 15, 17, 17, 15, 13, 11, 9, 10};
constexpr std::array<int, k240Outputs> k240Markers = {9, 18, 29, 42, 57, 74, 91, 106, 119, 130, 139, 149};
constexpr std::array<std::array<int, k240Outputs>, 2> k240RunEnds = {{
    {6, 14, 22, 30, 54, 70, 78, 94, 110, 126, 134, 142},
    {10, 22, 35, 48, 61, 74, 87, 100, 113, 126, 138, 149},
}};
constexpr int k240ArchTop = 7811, k240SecurityRow = 59, k240EraseRow = 56;

// 393: 178 or 188 product terms x 58 inputs, sixteen outputs, one geometry
// record a variant.
constexpr int k393Inputs = 58, k393Outputs = 16, k393SigLen = 188, k393RowBits = 7;
constexpr int k393FirstArchRow = 61, k393ArchRows = 8, k393ResetRow = 69, k393SecurityRow = 60;
struct TermRun {
    int first, last;  // an ascending run of product terms
};
struct Geometry393 {
    std::uint32_t siliconId;
    int length;
    std::array<int, k393Outputs> terms;  // C[b]
    std::array<int, k393Outputs> markers;
    std::array<std::array<TermRun, 4>, k393Outputs> order;  // T[b]; {0, -1} ends a list
    std::array<int, k393Outputs> archFirst;                 // A[b]
    std::array<int, k393Outputs> resetFuse;                 // R[b], 0 = none
};
constexpr TermRun kEnd{0, -1};
constexpr std::array<Geometry393, 2> k393Geometry = {{
    {0x0660,
     178,
     {9, 8, 12, 16, 16, 12, 8, 9, 8, 8, 12, 16, 16, 12, 8, 8},
     {8, 16, 28, 44, 60, 72, 80, 89, 97, 105, 117, 133, 149, 161, 169, 177},
     {{{{{8, 8}, {0, 7}, kEnd, kEnd}},
       {{{17, 24}, kEnd, kEnd, kEnd}},
       {{{33, 44}, kEnd, kEnd, kEnd}},
       {{{57, 72}, kEnd, kEnd, kEnd}},
       {{{89, 104}, kEnd, kEnd, kEnd}},
       {{{121, 132}, kEnd, kEnd, kEnd}},
       {{{145, 152}, kEnd, kEnd, kEnd}},
       {{{161, 169}, kEnd, kEnd, kEnd}},
       {{{170, 177}, kEnd, kEnd, kEnd}},
       {{{153, 160}, kEnd, kEnd, kEnd}},
       {{{133, 144}, kEnd, kEnd, kEnd}},
       {{{105, 120}, kEnd, kEnd, kEnd}},
       {{{73, 88}, kEnd, kEnd, kEnd}},
       {{{45, 56}, kEnd, kEnd, kEnd}},
       {{{25, 32}, kEnd, kEnd, kEnd}},
       {{{9, 16}, kEnd, kEnd, kEnd}}}},
     {10324, 10340, 10356, 10374, 10392, 10410, 10428, 10444, 10452, 10436, 10419, 10401, 10383, 10365, 10348, 10332},
     {0, 0, 10364, 10382, 10400, 10418, 0, 0, 0, 0, 10427, 10409, 10391, 10373, 0, 0}},
    {0x6006,
     188,
     {11, 8, 12, 16, 16, 12, 8, 11, 11, 8, 12, 16, 16, 12, 8, 11},
     {10, 18, 30, 46, 62, 74, 82, 93, 104, 112, 124, 140, 156, 168, 176, 187},
     {{{{{9, 9}, {8, 8}, {10, 10}, {0, 7}}},
       {{{22, 29}, kEnd, kEnd, kEnd}},
       {{{38, 49}, kEnd, kEnd, kEnd}},
       {{{62, 77}, kEnd, kEnd, kEnd}},
       {{{94, 109}, kEnd, kEnd, kEnd}},
       {{{126, 137}, kEnd, kEnd, kEnd}},
       {{{150, 157}, kEnd, kEnd, kEnd}},
       {{{166, 173}, {176, 176}, {175, 175}, {174, 174}}},
       {{{186, 186}, {185, 185}, {187, 187}, {177, 184}}},
       {{{158, 165}, kEnd, kEnd, kEnd}},
       {{{138, 149}, kEnd, kEnd, kEnd}},
       {{{110, 125}, kEnd, kEnd, kEnd}},
       {{{78, 93}, kEnd, kEnd, kEnd}},
       {{{50, 61}, kEnd, kEnd, kEnd}},
       {{{30, 37}, kEnd, kEnd, kEnd}},
       {{{11, 18}, {21, 21}, {20, 20}, {19, 19}}}}},
     {10904, 10920, 10936, 10954, 10972, 10990, 11008, 11024, 11032, 11016, 10999, 10981, 10963, 10945, 10928, 10912},
     {0, 0, 10944, 10962, 10980, 10998, 0, 0, 0, 0, 11007, 10989, 10971, 10953, 0, 0}},
}};

// Product term k (0 .. C[b] - 1) of output b: T[b][k].
int Term393(const Geometry393& g, int b, int k) {
    for (const TermRun& run : g.order[static_cast<std::size_t>(b)]) {
        if (run.last < run.first) break;
        const int n = run.last - run.first + 1;
        if (k < n) return run.first + k;
        k -= n;
    }
    return -1;
}
// The output and term place of register position p (first shifted 0).
bool Section393(const Geometry393& g, int p, int& b, int& k) {
    for (b = 0; b < k393Outputs; ++b) {
        const int c = g.terms[static_cast<std::size_t>(b)];
        if (p < c) {
            k = p;
            return true;
        }
        p -= c;
    }
    return false;
}
const Geometry393* Geometry393For(int subAlgo) {
    return subAlgo >= 0 && subAlgo < static_cast<int>(k393Geometry.size())
               ? &k393Geometry[static_cast<std::size_t>(subAlgo)]
               : nullptr;
}

// 210: 80 product terms x 40 inputs, ten outputs.
constexpr int k210Inputs = 40, k210Len = 80, k210Outputs = 10, k210Words = 8;
constexpr int k210ArchRow = 63, k210SignatureRow = 40, k210SecurityRow = 62;
constexpr int k210ArchFirst = 3200, k210ArchLast = 3209;

std::vector<int> RowList(int arrayRows, std::initializer_list<int> more) {
    std::vector<int> rows;
    for (int r = 0; r < arrayRows; ++r) rows.push_back(r);
    rows.insert(rows.end(), more);
    return rows;
}

std::size_t U(int i) { return static_cast<std::size_t>(i); }

// The row bus the records share: a bit is put on data and clocked in; a row
// address is six bits, least significant first, shifted in with enable high
// and latch low. The records differ in pins, in the unit and length of the
// delays, in the data pin's level after a bit and in whether the read select
// rises before or after enable and latch.
struct RowBus {
    int data, clock, enable, latch, readSelect;
    bool quarterDelays;       // the delays count quarter steps (DelayQ), else whole ones
    int bitSetup, clockHigh;  // data before the clock edge, the clock held high
    int dataRest;             // the data pin after a bit
    bool selectFirst;
};

void BusDelay(const RowBus& b, int n) {
    if (b.quarterDelays)
        HwFunc.DelayQ(static_cast<std::uint32_t>(n));
    else
        HwFunc.Delay(static_cast<std::uint32_t>(n));
}

void ShiftRowBusBit(const RowBus& b, int bit) {
    HwFunc.SetPin(b.data, bit & 1);
    BusDelay(b, b.bitSetup);
    HwFunc.SetPin(b.clock, kHigh);
    BusDelay(b, b.clockHigh);
    HwFunc.SetPin(b.clock, kLow);
    HwFunc.SetPin(b.data, b.dataRest);
}

void SendRowBusRow(const RowBus& b, int row) {
    if (b.selectFirst) HwFunc.SetPin(b.readSelect, kHigh);
    HwFunc.SetPin(b.enable, kHigh);
    HwFunc.SetPin(b.latch, kLow);
    if (!b.selectFirst) HwFunc.SetPin(b.readSelect, kHigh);
    for (int i = 0; i < 6; ++i) ShiftRowBusBit(b, (row >> i) & 1);
    HwFunc.SetPin(b.latch, kHigh);
    HwFunc.SetPin(b.enable, kLow);
}

// The outputs once the read has settled for three steps of the bus's unit.
std::uint32_t ReadRowBusWord(const RowBus& b, int group, int outputs) {
    BusDelay(b, 3);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(group, 0, outputs - 1));
    return OpState.read_d;
}

// ---------------------------------------------------------------------------
// Record 209.

struct Pins209 {
    int clock, data, editSupply, progSupply, latch, enable, secondErase, strobe, readSelect, firstErase;
    std::array<int, 2> aux;
    std::array<int, k209Outputs> outputs;
};
constexpr Pins209 k209Pins24{13, 14, 15, 16, 17,       18,
                             19, 21, 22, 23, {20, 25}, {26, 27, 28, 29, 30, 31, 32, 33, 34, 35}};
constexpr Pins209 k209Pins28{12, 13, 14, 15, 16,       17,
                             19, 21, 22, 23, {20, 26}, {27, 28, 29, 30, 31, 33, 34, 35, 36, 37}};
constexpr KeyedPinMap<Pins209> k209PinMaps[] = {{24, k209Pins24}, {28, k209Pins28}};
constexpr int k209GroupAux = 0, k209GroupOutputs = 1;

// The signature's choice; the programs keep it until the next signature read.
struct State209 {
    Pins209 pins{};
    int siliconId = 0;
    SerRowLevels levels{};
};
State209 S209;

constexpr struct {
    std::array<int, 3> ids;
    SerRowLevels levels;
} kSiliconIds209[] = {
    {{2, 3, 15}, {135, 105, 105, 250000}},
    {{8, -1, -1}, {92, 92, 92, 50000}},
    {{9, 10, -1}, {87, 87, 87, 50000}},
    {{12, -1, -1}, {90, 90, 87, 50000}},
};

// Whole delay steps: one before the clock, six with it high.
RowBus Bus209() {
    const Pins209& p = S209.pins;
    return {p.data, p.clock, p.enable, p.latch, p.readSelect, false, 1, 6, kLow, false};
}

void ShiftBitSerRow_209(int bit) { ShiftRowBusBit(Bus209(), bit); }
void SendRowSerRow_209(int row) { SendRowBusRow(Bus209(), row); }
std::uint32_t ReadWord209() { return ReadRowBusWord(Bus209(), k209GroupOutputs, k209Outputs); }

void SetupSerRow_209(int editLevel) {
    const Pins209& p = S209.pins;
    SetGroup(k209GroupOutputs, p.outputs);
    SetGroup(k209GroupAux, p.aux);
    OpState.secchar = 0;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(k209GroupAux, 0, 1, 0);
    for (int pin :
         {p.clock, p.data, p.latch, p.enable, p.secondErase, p.firstErase, p.strobe, p.readSelect, p.progSupply})
        HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    VppPinSwitch(p.editSupply, 1, editLevel);
    UsbFlush();
}

void PowerDownSerRow_209() {
    VppPinSwitch(S209.pins.editSupply, 0, kRestVpp);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(1);
    UsbFlush();
}

// The signature in its own power cycle; 1 with the levels chosen, else -1.
int ReadSiliconId_209() {
    SetupSerRow_209(SubAlgo1 != 0 ? 87 : 92);
    SendRowSerRow_209(kSignatureRow);
    for (int k = 0; k < k209Len; ++k) ShiftBitSerRow_209(1);
    HwFunc.SetPin(S209.pins.readSelect, kLow);
    std::uint32_t w = ReadWord209();
    PowerDownSerRow_209();
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        w = static_cast<std::uint32_t>(HwFunc.GetGroup(k209GroupOutputs, 0, k209Outputs - 1));
    }
    S209.siliconId = static_cast<int>((w >> 6) & 15);
    DbgPrintf("SiliconID:0x%02Xh", S209.siliconId);
    const auto levels = SerRowLevelsFor(S209.siliconId);
    if (!levels) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    S209.levels = *levels;
    return kSuccess;
}

int Vcc209() { return SubAlgo1 != 0 ? kVcc45 : kVcc5; }

int OpenSerRow_209(int type) {
    OpState.VCCP = Vcc209();
    if (ReadSiliconId_209() != kSuccess) return kFailure;
    if (type == 1) {
        OpState.VCCP = Vcc209();
        pg.Vccp = static_cast<std::uint16_t>(OpState.VCCP * 10);
    } else {
        OpState.VCCP = OpState.VCCV;
    }
    SetupSerRow_209(type == 1 ? S209.levels.editProgram : S209.levels.editOther);
    return kSuccess;
}

void PulseSerRow_209(PulseMode mode) {
    const Pins209& p = S209.pins;
    ProgSupplyOn(p.progSupply, p.editSupply, S209.levels.program);
    HwFunc.Delay(10);
    if (mode == PulseMode::Erase) {
        HwFunc.SetPin(p.firstErase, kHigh);
        PinPulseUs(p.strobe, kPulseHighLow, S209.levels.firstEraseUs);
        HwFunc.SetPin(p.firstErase, kLow);
        HwFunc.Delay(10);
        HwFunc.SetPin(p.secondErase, kHigh);
        PinPulseUs(p.strobe, kPulseHighLow, kSecondErasePulseUs);
        HwFunc.SetPin(p.secondErase, kLow);
    } else {
        PinPulseUs(p.strobe, kPulseHighLow, kWritePulseUs);
    }
    ProgSupplyOff(p.progSupply, p.editSupply);
    HwFunc.Delay(10);
}

// Every entry: the package's pins (refused before any supply), the power
// scope, the opening with its signature.
bool Begin209() {
    const auto pins = PinMapFor<Pins209>(k209PinMaps, PackagePinCount());
    if (!pins) {
        RefusePinMap("serial-row PLD");
        return false;
    }
    S209.pins = *pins;
    return true;
}

PowerScope Hold209() {
    return PowerScope([] {
        PowerDownSerRow_209();
        PowerDownSocket();
    });
}

// ---------------------------------------------------------------------------
// Record 240: fixed pins in a 28-pin package.

constexpr int k240Clock = 11, k240Data = 12, k240EditSupply = 13, k240ProgSupply = 14, k240Latch = 15, k240Enable = 16,
              k240SecondErase = 18, k240Strobe = 21, k240ReadSelect = 22, k240FirstErase = 23;
constexpr std::array<int, k240Outputs> k240OutputPins = {25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 36, 37};
constexpr std::array<int, 4> k240HeldLow = {19, 20, 24, 38};
constexpr int k240GroupOutputs = 0, k240GroupHeld = 1;
constexpr int k240ReadVcc = 44;
constexpr std::uint32_t k240FirstErasePulseUs = 250000;

struct State240 {
    int program = 0, edit = 0;
};
State240 S240;

// Quarter steps; the read select rises first.
constexpr RowBus kBus240{k240Data, k240Clock, k240Enable, k240Latch, k240ReadSelect, true, 1, 3, kLow, true};

void ShiftBitSerRow_240(int bit) { ShiftRowBusBit(kBus240, bit); }
void SendRowSerRow_240(int row) { SendRowBusRow(kBus240, row); }
std::uint32_t ReadWord240() { return ReadRowBusWord(kBus240, k240GroupOutputs, k240Outputs); }

void PowerDownSerRow_240() {
    VppPinSwitch(k240EditSupply, 0, kRestVpp);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(1);
    UsbFlush();
}

void SetupSerRow_240(int type) {
    SetGroup(k240GroupOutputs, k240OutputPins);
    SetGroup(k240GroupHeld, k240HeldLow);
    OpState.secchar = 0;
    if (type == 1) {
        OpState.VCCP = kVcc5;
        pg.Vccp = kVcc5 * 10;
    } else {
        OpState.VCCP = k240ReadVcc;  // every read type, whatever the verify supply
    }
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(k240GroupHeld, 0, 3, 0);
    for (int pin : {11, 12, 13, 14, 15, 16, 18, 21, 22, 23, 31}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(50);
    VppPinSwitch(k240EditSupply, 1, 92);
    HwFunc.Delay(20);
}

// The opening of every entry: set-up and signature in one power cycle. 1,
// or -1 (the caller's scope powers down).
int OpenSerRow_240(int type) {
    SetupSerRow_240(type);
    SendRowSerRow_240(kSignatureRow);
    for (int k = 0; k < k240Len; ++k) ShiftBitSerRow_240(1);
    HwFunc.SetPin(k240ReadSelect, kLow);
    auto code = static_cast<std::uint32_t>(HwFunc.RdGroup(k240GroupOutputs, 8, 11));
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        code = static_cast<std::uint32_t>(HwFunc.GetGroup(k240GroupOutputs, 8, 11));
    }
    DbgPrintf("%x", code);
    if (code == 0 || code == 15) {
        S240 = {135, 105};
    } else if (code == 12) {
        S240 = {92, 92};
    } else {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    HwFunc.SetLevel(1, S240.edit);
    HwFunc.Delay(10);
    return kSuccess;
}

void PulseSerRow_240(std::uint32_t widthUs) {
    if (SubAlgo == 0) {
        HwFunc.SetLevel(1, S240.program);
        HwFunc.Delay(10);
    }
    SupplyPinSwitch(2, k240ProgSupply, 1, S240.program);
    HwFunc.Delay(10);
    PinPulseUs(k240Strobe, kPulseHighLow, widthUs);
    SupplyPinSwitch(2, k240ProgSupply, 0, kRestVpp);
    HwFunc.Delay(10);
    if (SubAlgo == 0) {
        HwFunc.SetLevel(1, S240.edit);
        HwFunc.Delay(10);
    }
}

// One erase pulse of the first or the second kind; each selects row 56 itself.
void ErasePulseSerRow_240(bool first) {
    HwFunc.SetPin(k240ReadSelect, kHigh);
    HwFunc.SetPin(k240Enable, kHigh);
    for (int i = 0; i < 6; ++i) ShiftBitSerRow_240((k240EraseRow >> i) & 1);
    HwFunc.SetPin(k240Enable, kLow);
    SupplyPinSwitch(2, k240ProgSupply, 1, S240.program);
    if (first) {
        HwFunc.SetPin(k240FirstErase, kHigh);
        PinPulseUs(k240Strobe, kPulseHighLow, k240FirstErasePulseUs);
        HwFunc.SetPin(k240FirstErase, kLow);
        SupplyPinSwitch(2, k240ProgSupply, 0, kRestVpp);
    } else {
        HwFunc.Delay(10);
        HwFunc.SetPin(k240SecondErase, kHigh);
        PinPulseUs(k240Strobe, kPulseHighLow, kSecondErasePulseUs);
        HwFunc.SetPin(k240SecondErase, kLow);
        SupplyPinSwitch(2, k240ProgSupply, 0, kRestVpp);
        HwFunc.Delay(10);
    }
}

PowerScope Hold240() {
    return PowerScope([] {
        PowerDownSerRow_240();
        PowerDownSocket();
    });
}

// ---------------------------------------------------------------------------
// Record 393.

struct Pins393 {
    int clock, shiftEnable, firstErase, secondErase, strobe, editSupply, heldLow, rowMode, data, progSupply;
    std::array<int, k393Outputs> outputs;
};
constexpr Pins393 k393Pins24{
    13, 14, 16, 20, 21, 23, 25, 26, 33, 35, {15, 16, 17, 18, 19, 20, 21, 22, 27, 28, 29, 30, 31, 32, 33, 34}};
constexpr Pins393 k393Pins28{
    12, 13, 15, 20, 21, 23, 26, 27, 35, 37, {14, 15, 16, 17, 19, 20, 21, 22, 28, 29, 30, 31, 33, 34, 35, 36}};
constexpr KeyedPinMap<Pins393> k393PinMaps[] = {{24, k393Pins24}, {28, k393Pins28}};
constexpr int k393GroupOutputs = 0;
constexpr int k393EditLevel = 92;

struct State393 {
    Pins393 pins{};
    const Geometry393* geometry = nullptr;
};
State393 S393;

// Quarter steps, the data pin floated after a bit. The row address has a
// mode pin of its own, so only the bits and the read take the bus.
RowBus Bus393() {
    const Pins393& p = S393.pins;
    return {p.data, p.clock, 0, 0, 0, true, 1, 3, kFloat, false};
}

void ShiftBitSerRow_393(int bit) { ShiftRowBusBit(Bus393(), bit); }

void SendRowSerRow_393(int row) {
    HwFunc.SetPin(S393.pins.rowMode, kHigh);
    for (int i = 0; i < k393RowBits; ++i) ShiftBitSerRow_393((row >> i) & 1);
    HwFunc.SetPin(S393.pins.rowMode, kLow);
}

std::uint32_t ReadWord393() { return ReadRowBusWord(Bus393(), k393GroupOutputs, k393Outputs); }

void PowerDownSerRow_393() {
    HwFunc.FloatGroup(k393GroupOutputs, 0, k393Outputs - 1);
    VppPinSwitch(S393.pins.editSupply, 0, kRestVpp);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    UsbFlush();
}

// Power-up with the signature check. 1, or -1 (the caller's scope powers down).
int SetupSerRow_393(int type) {
    const Pins393& p = S393.pins;
    const Geometry393& g = *S393.geometry;
    SetGroup(k393GroupOutputs, p.outputs);
    OpState.VCCP = type == 1 ? kVcc5 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {p.clock, p.shiftEnable, p.heldLow, p.rowMode, p.progSupply}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    VppPinSwitch(p.editSupply, 1, k393EditLevel);
    HwFunc.Delay(100);

    HwFunc.SetPin(p.shiftEnable, kHigh);
    SendRowSerRow_393(kSignatureRow);
    for (int k = 0; k < k393SigLen; ++k) ShiftBitSerRow_393(1);  // 188 for both geometries
    HwFunc.SetPin(p.shiftEnable, kLow);
    HwFunc.FloatGroup(k393GroupOutputs, 0, k393Outputs - 1);
    std::uint32_t id = ReadWord393();
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        id = static_cast<std::uint32_t>(HwFunc.GetGroup(k393GroupOutputs, 0, k393Outputs - 1));
    }
    DbgPrintf("SubAlgo:%d SiliconID:%04x OrgSiliconId:%04x", SubAlgo, id, g.siliconId);
    if (id != g.siliconId) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    return kSuccess;
}

void PulseSerRow_393(PulseMode mode) {
    const Pins393& p = S393.pins;
    ProgSupplyOn(p.progSupply, p.editSupply, k393EditLevel);
    HwFunc.Delay(10);
    if (mode == PulseMode::Erase) {
        HwFunc.SetPin(p.strobe, kLow);
        HwFunc.SetPin(p.firstErase, kHigh);
        HwFunc.SetPin(p.secondErase, kHigh);
        PinPulseUs(p.strobe, kPulseHighLow, kSecondErasePulseUs);
        HwFunc.SetPin(p.secondErase, kLow);
        HwFunc.SetPin(p.firstErase, kLow);
    } else {
        PinPulseUs(p.strobe, kPulseHighLow, kWritePulseUs);
    }
    ProgSupplyOff(p.progSupply, p.editSupply);
    HwFunc.Delay(10);
}

// The package's pins and the geometry of the variant, refused before any supply.
bool Begin393() {
    const auto pins = PinMapFor<Pins393>(k393PinMaps, PackagePinCount());
    if (!pins) {
        RefusePinMap("serial-row PLD");
        return false;
    }
    S393.geometry = Geometry393For(SubAlgo);
    if (!S393.geometry) {
        LogPrintf("Wrong setting!");
        return false;
    }
    S393.pins = *pins;
    return true;
}

PowerScope Hold393() {
    return PowerScope([] {
        PowerDownSerRow_393();
        PowerDownSocket();
    });
}

// Program, security and erase begin the same way: outputs 0-14 driven low,
// shift enable high, strobe low.
void DriveForWrite393() {
    HwFunc.SetGroup(k393GroupOutputs, 0, 14, 0);
    HwFunc.SetPin(S393.pins.shiftEnable, kHigh);
}

// ---------------------------------------------------------------------------
// Record 210.

struct Pins210 {
    int clock, data, editSupply, progSupply, latch, enable, erase, strobe, readSelect;
    std::array<int, 3> heldLow;
    std::array<int, k210Outputs> outputs;
};
constexpr Pins210 k210Pins24{
    13, 14, 15, 16, 17, 18, 19, 21, 22, {20, 23, 25}, {35, 34, 33, 32, 31, 30, 29, 28, 27, 26}};
constexpr Pins210 k210Pins28{
    12, 13, 14, 15, 16, 17, 19, 21, 22, {20, 23, 26}, {37, 36, 35, 34, 33, 31, 30, 29, 28, 27}};
constexpr KeyedPinMap<Pins210> k210PinMaps[] = {{24, k210Pins24}, {28, k210Pins28}};
constexpr int k210GroupHeld = 0, k210GroupOutputs = 1;
constexpr int k210Level = 95;

Pins210 P210;

// Quarter steps, the read select after enable and latch.
RowBus Bus210() { return {P210.data, P210.clock, P210.enable, P210.latch, P210.readSelect, true, 1, 3, kLow, false}; }

void ShiftBitSerRow_210(int bit) { ShiftRowBusBit(Bus210(), bit); }
void SendRowSerRow_210(int row) { SendRowBusRow(Bus210(), row); }
std::uint32_t ReadWord210() { return ReadRowBusWord(Bus210(), k210GroupOutputs, k210Outputs); }

void SetupSerRow_210(int level) {
    const Pins210& p = P210;
    SetGroup(k210GroupHeld, p.heldLow);
    SetGroup(k210GroupOutputs, p.outputs);
    OpState.secchar = 0;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(k210GroupHeld, 0, 2, 0);
    for (int pin : {p.clock, p.data, p.latch, p.enable, p.erase, p.strobe, p.readSelect}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.VppPin(p.editSupply, 1);
    HwFunc.RampUp(p.editSupply % 2 ? 1 : 2, 0, level, 5, 10);
    HwFunc.Delay(100);
}

void PowerDownSerRow_210() {
    HwFunc.SetPin(P210.readSelect, kLow);
    VppPinSwitch(P210.editSupply, 0, kRestVpp);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(1);
    UsbFlush();
}

// The signature: shown, never refused.
int ReadSiliconId_210() {
    SetupSerRow_210(k210Level);
    SendRowSerRow_210(k210SignatureRow);
    for (int k = 0; k < k210Len; ++k) ShiftBitSerRow_210(1);
    HwFunc.SetPin(P210.readSelect, kLow);
    std::uint32_t w = ReadWord210();
    PowerDownSerRow_210();
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        w = static_cast<std::uint32_t>(HwFunc.GetGroup(k210GroupOutputs, 0, k210Outputs - 1));
    }
    DbgPrintf("%x", w & 15);
    return kSuccess;
}

int OpenSerRow_210(int type) {
    if (type == 1) {
        OpState.VCCP = kVcc5;
        pg.Vccp = kVcc5 * 10;
    } else {
        OpState.VCCP = OpState.VCCV;
    }
    if (ReadSiliconId_210() != kSuccess) return kFailure;
    SetupSerRow_210(k210Level);
    return kSuccess;
}

void PulseSerRow_210(PulseMode mode) {
    ProgSupplyOn(P210.progSupply, P210.editSupply, k210Level);
    HwFunc.Delay(10);
    if (mode == PulseMode::Erase) HwFunc.SetPin(P210.erase, kHigh);
    PinPulseUs(P210.strobe, kPulseHighLow, kWritePulseUs);
    if (mode == PulseMode::Erase) HwFunc.SetPin(P210.erase, kLow);
    ProgSupplyOff(P210.progSupply, P210.editSupply);
    HwFunc.Delay(10);
}

bool Begin210() {
    const auto pins = PinMapFor<Pins210>(k210PinMaps, PackagePinCount());
    if (!pins) {
        RefusePinMap("serial-row PLD");
        return false;
    }
    P210 = *pins;
    return true;
}

PowerScope Hold210() {
    return PowerScope([] {
        PowerDownSerRow_210();
        PowerDownSocket();
    });
}

// Shifts one row for programming, each fuse reported first; 3 after a
// confirmed break (nothing of the row is pulsed then).
template <typename Shift>
int ShiftRow(int algo, int row, int length, Shift shift) {
    for (int k = 0; k < length; ++k) {
        const int fuse = OutputRowShiftFuse(algo, SubAlgo, row, k);
        OpState.pgm_d = fuse < 0 ? 0 : static_cast<std::uint32_t>(GetBufBit(static_cast<std::uint32_t>(fuse)));
        if (fuse >= 0 && UpdateProgress(static_cast<std::uint32_t>(fuse)) != kSuccess) return kUserBreak;
        shift(static_cast<int>(OpState.pgm_d));
    }
    return kSuccess;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout queries.

std::optional<SerRowLevels> SerRowLevelsFor(int siliconId) {
    for (const auto& row : kSiliconIds209)
        if (std::find(row.ids.begin(), row.ids.end(), siliconId) != row.ids.end()) return row.levels;
    return std::nullopt;
}

std::span<const int> OutputRowRows(int algo, int subAlgo) {
    static const std::vector<int> k209 = RowList(k209Inputs, {60, 61});
    static const std::vector<int> k240 = RowList(k240Inputs, {60, 61, 62, 63});
    static const std::vector<int> k393 = RowList(k393Inputs, {61, 62, 63, 64, 65, 66, 67, 68, 69});
    static const std::vector<int> k210 = RowList(k210Inputs, {63});
    (void)subAlgo;
    switch (algo) {
        case 209:
            return k209;
        case 240:
            return k240;
        case 393:
            return k393;
        case 210:
            return k210;
        default:
            return {};
    }
}

int OutputRowOutputs(int algo) {
    switch (algo) {
        case 209:
            return k209Outputs;
        case 240:
            return k240Outputs;
        case 393:
            return k393Outputs;
        case 210:
            return k210Outputs;
        default:
            return 0;
    }
}

int OutputRowWords(int algo, int row) {
    switch (algo) {
        case 209:
            return row < k209Inputs ? k209Words : 1;
        case 240:
            return row < k240Inputs ? k240Words : 1;
        case 393:
            return row < k393Inputs ? k393Outputs : 1;
        case 210:
            return row < k210Inputs ? k210Words : 1;
        default:
            return 0;
    }
}

int OutputRowLength(int algo, int subAlgo) {
    switch (algo) {
        case 209:
            return k209Len;
        case 240:
            return k240Len;
        case 393: {
            const Geometry393* g = Geometry393For(subAlgo);
            return g ? g->length : 0;
        }
        case 210:
            return k210Len;
        default:
            return 0;
    }
}

int OutputRowReadFuse(int algo, int subAlgo, int row, int word, int output) {
    switch (algo) {
        case 209:
            if (row < k209Inputs) {
                if (word >= k209BlockRows[U(output)]) return -1;
                return k209BlockFirst[U(output)] + word * k209Inputs + row;
            }
            return word == 0 ? (row == 60 ? k209ArchEven : k209ArchOdd) - 2 * output : -1;
        case 240:
            if (row < k240Inputs) {
                if (word >= k240BlockRows[U(output)]) return -1;
                return k240BlockFirst[U(output)] + word * k240Inputs + row;
            }
            return word == 0 ? k240ArchTop + 12 * (row - 60) - output : -1;
        case 393: {
            const Geometry393* g = Geometry393For(subAlgo);
            if (!g) return -1;
            const int c = g->terms[U(output)];
            if (row < k393Inputs) return word < c ? Term393(*g, output, c - 1 - word) * k393Inputs + row : -1;
            if (word != 0) return -1;
            if (row == k393ResetRow) return g->resetFuse[U(output)] ? g->resetFuse[U(output)] : -1;
            return g->archFirst[U(output)] + row - k393FirstArchRow;
        }
        case 210:
            if (row < k210Inputs) return word < k210Words ? (8 * output + word) * k210Inputs + row : -1;
            return word == 0 ? k210ArchFirst + output : -1;
        default:
            return -1;
    }
}

int OutputRowShiftFuse(int algo, int subAlgo, int row, int k) {
    switch (algo) {
        case 209: {
            if (row < k209Inputs) return (k209Len - 1 - k) * k209Inputs + row;
            // Architecture rows: runs of one fuse an output; the positions before
            // the first run repeat what the preceding row shifted last.
            const int j = static_cast<int>(std::upper_bound(k209RunStarts.begin(), k209RunStarts.end(), k) -
                                           k209RunStarts.begin()) -
                          1;
            if (j < 0) return OutputRowShiftFuse(algo, subAlgo, row == 60 ? k209Inputs - 1 : 60, k209Len - 1);
            return (row == 60 ? k209ArchEven : k209ArchOdd) - 2 * j;
        }
        case 240: {
            if (row < k240Inputs) return (k240Len - 1 - k) * k240Inputs + row;
            const auto& ends = k240RunEnds[subAlgo == 0 ? 0 : 1];
            const int n = static_cast<int>(std::count_if(ends.begin(), ends.end(), [k](int e) { return e < k; }));
            return k240ArchTop + 12 * (row - 60) - n;
        }
        case 393: {
            const Geometry393* g = Geometry393For(subAlgo);
            int b = 0, t = 0;
            if (!g || !Section393(*g, k, b, t)) return -1;
            if (row < k393Inputs) return Term393(*g, b, t) * k393Inputs + row;
            if (row == k393ResetRow) return g->resetFuse[U(b)] ? g->resetFuse[U(b)] : -1;
            return g->archFirst[U(b)] + row - k393FirstArchRow;
        }
        case 210:
            if (row < k210Inputs) return (k210Len - 1 - k) * k210Inputs + row;
            return k % 8 == 0 ? k210ArchLast - k / 8 : -1;
        default:
            return -1;
    }
}

// ---------------------------------------------------------------------------
// Record 209 entries.

int RdSerRow_209(int type) {
    if (!Begin209()) return kFailure;
    PowerScope power = Hold209();
    if (OpenSerRow_209(type) != kSuccess) return kFailure;
    ReadWords words;
    for (int row : OutputRowRows(209, SubAlgo)) {
        SendRowSerRow_209(row);
        const bool array = row < k209Inputs;
        for (int k = 0; k < k209Len; ++k)
            ShiftBitSerRow_209(array && std::find(k209Markers.begin(), k209Markers.end(), k) != k209Markers.end());
        HwFunc.SetPin(S209.pins.readSelect, kLow);
        const int count = OutputRowWords(209, row);
        for (int l = 0; l < count; ++l) {
            if (l > 0) ShiftBitSerRow_209(0);
            words.Add(row, l, ReadWord209());
        }
        if (!array) ShiftBitSerRow_209(0);
    }
    if (words.Collect(k209GroupOutputs, 0, k209Outputs - 1) != kSuccess) return kFailure;
    return words.Judge(209, k209Outputs, false, type);
}

int PgmSerRow_209() {
    if (!Begin209()) return kFailure;
    PowerScope power = Hold209();
    if (OpenSerRow_209(1) != kSuccess) return kFailure;
    for (int row : OutputRowRows(209, SubAlgo)) {
        SendRowSerRow_209(row);
        if (ShiftRow(209, row, k209Len, ShiftBitSerRow_209) != kSuccess) return kUserBreak;
        HwFunc.SetPin(S209.pins.latch, kLow);
        PulseSerRow_209(PulseMode::Program);
        UsbFlush();
    }
    if (SubAlgo == 1) {
        // The term-use row: a product term with any intact fuse is in use.
        SendRowSerRow_209(k209TermUseRow);
        for (int k = 0; k < k209Len; ++k) ShiftBitSerRow_209(GalTermUsed(0, k209TermClass, k209Len - 1 - k));
        PulseSerRow_209(PulseMode::Program);
    }
    return kSuccess;
}

int EraSerRow_209() {
    if (!Begin209()) return kFailure;
    PowerScope power = Hold209();
    if (OpenSerRow_209(1) != kSuccess) return kFailure;
    const int pairs = S209.siliconId == 15 ? 4 : 1;
    for (int i = 0; i < pairs; ++i) {
        HwFunc.SetPin(S209.pins.readSelect, kHigh);
        PulseSerRow_209(PulseMode::Erase);
        HwFunc.SetPin(S209.pins.readSelect, kLow);
        HwFunc.DelayMs(1);
    }
    return kSuccess;
}

int SecSerRow_209() {
    if (!Begin209()) return kFailure;
    PowerScope power = Hold209();
    if (OpenSerRow_209(1) != kSuccess) return kFailure;
    SendRowSerRow_209(k209SecurityRow);
    for (int k = 0; k < k209Len; ++k) ShiftBitSerRow_209(0);
    PulseSerRow_209(PulseMode::Program);
    return kSuccess;
}

// ---------------------------------------------------------------------------
// Record 240 entries.

int RdSerRow_240(int type) {
    PowerScope power = Hold240();
    if (OpenSerRow_240(type) != kSuccess) return kFailure;
    ReadWords words;
    for (int row : OutputRowRows(240, SubAlgo)) {
        SendRowSerRow_240(row);
        const bool array = row < k240Inputs;
        for (int k = 0; k < k240Len; ++k)
            ShiftBitSerRow_240(array && std::find(k240Markers.begin(), k240Markers.end(), k) != k240Markers.end());
        HwFunc.SetPin(k240ReadSelect, kLow);
        const int count = OutputRowWords(240, row);
        for (int l = 0; l < count; ++l) {
            words.Add(row, l, ReadWord240());
            ShiftBitSerRow_240(0);
        }
    }
    if (words.Collect(k240GroupOutputs, 0, k240Outputs - 1) != kSuccess) return kFailure;
    return words.Judge(240, k240Outputs, false, type);
}

int PgmSerRow_240() {
    OpState.pgm_d = 0;
    PowerScope power = Hold240();
    if (OpenSerRow_240(1) != kSuccess) return kFailure;
    for (int row : OutputRowRows(240, SubAlgo)) {
        SendRowSerRow_240(row);
        if (ShiftRow(240, row, k240Len, ShiftBitSerRow_240) != kSuccess) return kUserBreak;
        PulseSerRow_240(kWritePulseUs);
        UsbFlush();
    }
    return kSuccess;
}

int EraSerRow_240() {
    PowerScope power = Hold240();
    if (OpenSerRow_240(1) != kSuccess) return kFailure;
    if (SubAlgo != 0) {
        ErasePulseSerRow_240(false);
        return kSuccess;
    }
    HwFunc.SetLevel(1, S240.program);
    HwFunc.Delay(10);
    for (int i = 0; i < 4; ++i) {
        ErasePulseSerRow_240(true);
        ErasePulseSerRow_240(false);
    }
    HwFunc.SetLevel(1, S240.edit);
    HwFunc.Delay(10);
    return kSuccess;
}

int SecSerRow_240() {
    PowerScope power = Hold240();
    if (OpenSerRow_240(1) != kSuccess) return kFailure;
    SendRowSerRow_240(k240SecurityRow);
    for (int k = 0; k < k240Len; ++k) ShiftBitSerRow_240(0);
    PulseSerRow_240(kWritePulseUs);
    return kSuccess;
}

// ---------------------------------------------------------------------------
// Record 393 entries.

int RdSerRow_393(int type) {
    if (!Begin393()) return kFailure;
    PowerScope power = Hold393();
    if (SetupSerRow_393(2) != kSuccess) return kFailure;
    const Geometry393& g = *S393.geometry;
    ReadWords words;
    for (int row : OutputRowRows(393, SubAlgo)) {
        const bool array = row < k393Inputs;
        HwFunc.SetPin(S393.pins.shiftEnable, kHigh);
        SendRowSerRow_393(row);
        for (int k = 0; k < g.length; ++k)
            ShiftBitSerRow_393(array && std::find(g.markers.begin(), g.markers.end(), k) != g.markers.end());
        HwFunc.SetPin(S393.pins.shiftEnable, kLow);
        HwFunc.FloatGroup(k393GroupOutputs, 0, k393Outputs - 1);
        const int count = OutputRowWords(393, row);
        for (int m = 0; m < count; ++m) {
            if (m > 0) ShiftBitSerRow_393(0);
            words.Add(row, m, ReadWord393());
        }
    }
    if (words.Collect(k393GroupOutputs, 0, k393Outputs - 1) != kSuccess) return kFailure;
    return words.Judge(393, k393Outputs, true, type);
}

int PgmSerRow_393() {
    if (!Begin393()) return kFailure;
    PowerScope power = Hold393();
    if (SetupSerRow_393(1) != kSuccess) return kFailure;
    const Geometry393& g = *S393.geometry;
    DriveForWrite393();
    HwFunc.SetPin(S393.pins.strobe, kLow);
    for (int row : OutputRowRows(393, SubAlgo)) {
        SendRowSerRow_393(row);
        if (row < k393Inputs) {
            if (ShiftRow(393, row, g.length, ShiftBitSerRow_393) != kSuccess) return kUserBreak;
        } else {
            // An output's architecture cell, once for each of its terms.
            for (int k = 0; k < g.length; ++k) {
                const int fuse = OutputRowShiftFuse(393, SubAlgo, row, k);
                ShiftBitSerRow_393(fuse < 0 ? 0 : GetBufBit(static_cast<std::uint32_t>(fuse)));
            }
        }
        PulseSerRow_393(PulseMode::Program);
        UsbFlush();
    }
    return kSuccess;
}

int SecSerRow_393() {
    if (!Begin393()) return kFailure;
    PowerScope power = Hold393();
    if (SetupSerRow_393(1) != kSuccess) return kFailure;
    DriveForWrite393();
    HwFunc.SetPin(S393.pins.strobe, kLow);
    SendRowSerRow_393(k393SecurityRow);
    for (int k = 0; k < S393.geometry->length; ++k) ShiftBitSerRow_393(0);
    PulseSerRow_393(PulseMode::Program);
    return kSuccess;
}

int EraSerRow_393() {
    if (!Begin393()) return kFailure;
    PowerScope power = Hold393();
    if (SetupSerRow_393(1) != kSuccess) return kFailure;
    DriveForWrite393();
    PulseSerRow_393(PulseMode::Erase);
    HwFunc.SetPin(S393.pins.shiftEnable, kLow);
    return kSuccess;
}

// ---------------------------------------------------------------------------
// Record 210 entries.

int RdSerRow_210(int type) {
    if (!Begin210()) return kFailure;
    PowerScope power = Hold210();
    if (OpenSerRow_210(type) != kSuccess) return kFailure;
    ReadWords words;
    for (int row : OutputRowRows(210, SubAlgo)) {
        SendRowSerRow_210(row);
        const bool array = row < k210Inputs;
        for (int k = 0; k < k210Len; ++k) ShiftBitSerRow_210(array && k % 8 == 7);
        HwFunc.SetPin(P210.readSelect, kLow);
        const int count = OutputRowWords(210, row);
        for (int k = 0; k < count; ++k) {
            words.Add(row, k, ReadWord210());
            if (array) ShiftBitSerRow_210(0);
        }
    }
    if (words.Collect(k210GroupOutputs, 0, k210Outputs - 1) != kSuccess) return kFailure;
    return words.Judge(210, k210Outputs, false, type);
}

int PgmSerRow_210() {
    if (!Begin210()) return kFailure;
    PowerScope power = Hold210();
    if (OpenSerRow_210(1) != kSuccess) return kFailure;
    for (int row : OutputRowRows(210, SubAlgo)) {
        SendRowSerRow_210(row);
        if (ShiftRow(210, row, k210Len, ShiftBitSerRow_210) != kSuccess) return kUserBreak;
        PulseSerRow_210(PulseMode::Program);
        UsbFlush();
    }
    return kSuccess;
}

int EraSerRow_210() {
    if (!Begin210()) return kFailure;
    PowerScope power = Hold210();
    if (OpenSerRow_210(1) != kSuccess) return kFailure;
    HwFunc.SetPin(P210.readSelect, kHigh);
    PulseSerRow_210(PulseMode::Erase);
    HwFunc.SetPin(P210.readSelect, kLow);
    HwFunc.DelayMs(1);
    return kSuccess;
}

int SecSerRow_210() {
    if (!Begin210()) return kFailure;
    PowerScope power = Hold210();
    if (OpenSerRow_210(1) != kSuccess) return kFailure;
    SendRowSerRow_210(k210SecurityRow);
    for (int k = 0; k < k210Len; ++k) ShiftBitSerRow_210(0);
    PulseSerRow_210(PulseMode::Program);
    return kSuccess;
}

void RegisterOutputBlockRows() {
    static constexpr FuseMapRecord kEntries[] = {
        {209, RdSerRow_209, PgmSerRow_209, EraSerRow_209, SecSerRow_209},
        {240, RdSerRow_240, PgmSerRow_240, EraSerRow_240, SecSerRow_240},
        {393, RdSerRow_393, PgmSerRow_393, EraSerRow_393, SecSerRow_393},
        {210, RdSerRow_210, PgmSerRow_210, EraSerRow_210, SecSerRow_210},
    };
    AddFuseMapRecords(kEntries);
}

}  // namespace fennick
