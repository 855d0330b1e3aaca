// Fuse PALs blown through their outputs. A fuse is selected on the input
// pins, some of which take three levels (low, high, or the programming
// supply), with pin 23 on the programming supply while a fuse is addressed;
// the outputs read 1 for an intact fuse and the fuse map takes the
// complement. A blow holds pin 25 high, puts the fuse's output on the
// programming supply and raises VCC for one pulse; a fuse gets pulse after
// pulse until it reads blown, up to 10.
#include "algo/pld/otp_pal_outputs.h"

#include <array>
#include <cstdint>

#include "algo/pld/cell_walker.h"
#include "algo/pld/lanes_22v10.h"
#include "algo/pld/fuse_map_records.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/progress.h"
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

constexpr int kGroupOutputs = 0, kGroupRow = 1, kGroupColumn = 2;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kProgramMode = 1;
constexpr int kSelectEnable = 23;   // onto the programming supply while a fuse is addressed
constexpr int kProgramEnable = 25;  // high during a pulse
constexpr int kLanes = 8;
constexpr int kMaxPulses = 10;

// Levels in 0.1 V.
constexpr int kSelectLevel = 105;  // channels 1 and 2
constexpr int kRest5 = 50, kRest4 = 37;
constexpr int kRaiseModel = 4;  // the model that raises VCC on channel 5

// Waits in hardware delay units.
constexpr std::uint32_t kPulseUnits = 10;

enum class Select { ThreeLevel, RowLevelsColumnStates, Levels };

struct Member {
    int algo;
    Select select;
    std::array<int, 8> outputs;  // output k
    std::array<int, 3> row;      // ThreeLevel: the digits' pins, most significant first; else bit 0 first
    int rowPins;
    std::array<int, 6> column;
    int columnPins;
    int rows, columns;
    int strobe;
    std::uint32_t perRow, perLane;  // fuse = perRow * r + c + perLane * k
    int raise5, raise4;             // the pulse's VCC: channel 5 on model 4, else channel 4
};

// clang-format off
// A row a record: its selection, output, row and column pins, then the
// array's size, strobe, fuse numbering and pulse VCC.
constexpr Member kMembers[] = {
    {282, Select::ThreeLevel, {33, 32, 31, 30, 29, 28, 27, 26}, {21, 22, 0}, 2, {16, 17, 18, 19, 0, 0}, 4,
     8, 32, 15, 32, 256, 105, 91},
    {281, Select::RowLevelsColumnStates, {33, 32, 31, 30, 29, 28, 27, 26}, {20, 21, 22}, 3, {16, 17, 18, 19, 0, 0}, 4,
     8, 32, 15, 32, 256, 97, 83},
    {313, Select::Levels, {34, 33, 32, 31, 30, 29, 28, 27}, {22, 21, 20}, 3, {19, 18, 17, 16, 15, 14}, 6,
     8, 40, 13, 40, 320, 105, 91},
};
// clang-format on

const Member* MemberOf(int algo) {
    for (const Member& m : kMembers)
        if (m.algo == algo) return &m;
    return nullptr;
}

std::uint32_t FuseOf(const Member& m, int r, int c, int k) {
    return m.perRow * static_cast<std::uint32_t>(r) + static_cast<std::uint32_t>(c) +
           m.perLane * static_cast<std::uint32_t>(k);
}

void DefineGroups(const Member& m) {
    PinGroups = {};
    for (int k = 0; k < kLanes; ++k)
        PinGroups[kGroupOutputs][static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(m.outputs[static_cast<std::size_t>(k)]);
    for (int i = 0; i < m.rowPins; ++i)
        PinGroups[kGroupRow][static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(m.row[static_cast<std::size_t>(i)]);
    for (int i = 0; i < m.columnPins; ++i)
        PinGroups[kGroupColumn][static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(m.column[static_cast<std::size_t>(i)]);
}

void PowerUp(const Member& m, int type) {
    DefineGroups(m);
    OpState.blankchar = 0;
    OpState.VCCP = type == kProgramMode ? kRest5 : OpState.VCCV;
    if (m.algo == 281) OpState.secchar = 0;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(kSelectLevel, kSelectLevel, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    if (m.algo == 313) {
        ReleasePins(1, 48);
        HwFunc.SetGroup(kGroupRow, 0, m.rowPins - 1, 0);
        HwFunc.SetGroup(kGroupColumn, 0, m.columnPins - 1, 0);
        HwFunc.SetPin(kSelectEnable, kLow);
        HwFunc.SetPin(m.strobe, kLow);
        HwFunc.SetPin(kProgramEnable, kLow);
    }
    HwFunc.FloatGroup(kGroupOutputs, 0, kLanes - 1);
    if (m.algo == 281) HwFunc.SetPin(34, kFloat);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
}

PowerScope Hold() {
    return PowerScope([] {
        HwFunc.VccOnOff(0, OpState.VCCP);
        UsbFlush();
        PowerDownSocket();
    });
}

// One pin of a three-level select.
void DrivePinState(int pin, int state) {
    if (state == 2) {
        HwFunc.VppPin(pin, 1);
        return;
    }
    HwFunc.VppPin(pin, 0);
    HwFunc.SetPin(pin, state);
}

void Address(const Member& m, int r, int c) {
    switch (m.select) {
        case Select::ThreeLevel: {
            HwFunc.VppPin(kSelectEnable, 1);
            std::array<int, 4> d{};
            ThreeLevelDigits(r, m.rowPins, d.data());
            for (int i = 0; i < m.rowPins; ++i)
                DrivePinState(m.row[static_cast<std::size_t>(i)], d[static_cast<std::size_t>(i)]);
            ThreeLevelDigits(c, m.columnPins, d.data());
            for (int i = 0; i < m.columnPins; ++i)
                DrivePinState(m.column[static_cast<std::size_t>(i)], d[static_cast<std::size_t>(i)]);
            break;
        }
        case Select::RowLevelsColumnStates: {
            HwFunc.VppPin(kSelectEnable, 1);
            HwFunc.SetGroup(kGroupRow, 0, m.rowPins - 1, static_cast<std::uint64_t>(r));
            const ColState s = ColState281(c);
            DrivePinState(16, s.pin16);
            DrivePinState(17, s.pin17);
            DrivePinState(18, s.pin18);
            DrivePinState(19, s.pin19);
            break;
        }
        case Select::Levels:
            HwFunc.SetGroup(kGroupRow, 0, m.rowPins - 1, static_cast<std::uint64_t>(r));
            HwFunc.SetGroup(kGroupColumn, 0, m.columnPins - 1, static_cast<std::uint64_t>(c));
            break;
    }
}

void Release(const Member& m) {
    if (m.select == Select::Levels) return;
    if (m.select == Select::ThreeLevel)
        for (int i = 0; i < m.rowPins; ++i) HwFunc.VppPin(m.row[static_cast<std::size_t>(i)], 0);
    for (int i = 0; i < m.columnPins; ++i) HwFunc.VppPin(m.column[static_cast<std::size_t>(i)], 0);
    HwFunc.VppPin(kSelectEnable, 0);
    HwFunc.DelayQ(5);
}

std::uint32_t ReadOutputs(const Member& m) {
    // Record 313 takes pin 23 onto the supply for each read only.
    if (m.select == Select::Levels) HwFunc.VppPin(kSelectEnable, 1);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(m.strobe, kHigh);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(m.strobe, kLow);
    HwFunc.DelayQ(3);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupOutputs, 0, kLanes - 1));
    if (m.select == Select::Levels) HwFunc.VppPin(kSelectEnable, 0);
    return OpState.read_d;
}

std::uint32_t TakeOutputs() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupOutputs, 0, kLanes - 1)); }

// PulsePal_282 and its members' forms: VCC raised for one pulse. The USB
// models reach VCC through the relay on channel 5 (model 4 and the others
// alike) at the level asked; the parallel-port models through channel 4,
// whose relay path adds about a volt, hence its lower levels. Channel 4 of
// the later USB models shares the relay channel's converter without that
// path: its lower levels would leave VCC at 3.7 V between pulses.
void PulsePal(const Member& m) {
    HwFunc.DelayQ(5);
    const bool ch5 = HwModel == kRaiseModel || !LptDirect;
    HwFunc.SetLevel(ch5 ? 5 : 4, ch5 ? m.raise5 : m.raise4);
    HwFunc.Delay(kPulseUnits);
    HwFunc.SetLevel(ch5 ? 5 : 4, ch5 ? kRest5 : kRest4);
    HwFunc.DelayQ(5);
}

// BlowPal_282(k) and its members' forms: 1 once fuse k reads blown (the
// queued models take one pulse as good), -1 after the tenth pulse.
int BlowPal(const Member& m, int k) {
    const PulsePolicy policy{kMaxPulses, kPulseUnits, 0, LptDirect != 0};
    return PulseUntil(
        policy,
        [&](std::uint32_t) {
            UsbFlush();
            HwFunc.SetPin(kProgramEnable, kHigh);
            SwGroupPinV12(kGroupOutputs, k, 1);
            PulsePal(m);
            SwGroupPinV12(kGroupOutputs, k, 0);
            HwFunc.SetPin(kProgramEnable, kLow);
            HwFunc.DelayQ(5);
            HwFunc.SetPin(m.strobe, kHigh);
            HwFunc.DelayQ(3);
            HwFunc.SetPin(m.strobe, kLow);
            HwFunc.DelayQ(3);
        },
        [&] {
            // Record 313 shows its outputs only with pin 23 on the supply,
            // which its address leaves off.
            if (m.select == Select::Levels) HwFunc.VppPin(kSelectEnable, 1);
            OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupOutputs, 0, kLanes - 1));
            if (m.select == Select::Levels) HwFunc.VppPin(kSelectEnable, 0);
            return ((OpState.read_d >> k) & 1) == 0;
        });
}

int ReadEntry(int algo, int type) {
    const Member* m = MemberOf(algo);
    if (!m) return kFailure;
    PowerScope power = Hold();
    PowerUp(*m, type == kProgramMode ? kProgramMode : 2);
    CellSection section{m->rows, m->columns, kLanes, [m](int r, int c, int k) { return FuseOf(*m, r, c, k); }};
    CellWordReader reader{[m](int r, int c) { Address(*m, r, c); },
                          [m] {
                              const std::uint32_t w = ReadOutputs(*m);
                              Release(*m);
                              return w;
                          },
                          [] { return TakeOutputs(); }, [](std::uint32_t w) { return ~w & 0xFFu; }};
    return WalkCellsRead(section, reader, type);
}

int ProgramEntry(int algo) {
    const Member* m = MemberOf(algo);
    if (!m) return kFailure;
    PowerScope power = Hold();
    PowerUp(*m, kProgramMode);
    for (int r = 0; r < m->rows; ++r)
        for (int c = 0; c < m->columns; ++c) {
            Address(*m, r, c);
            std::uint32_t word = ReadOutputs(*m);
            if (!LptDirect) {
                if (UsbExecute() != 1) return kFailure;
                word = TakeOutputs();
            }
            for (int k = 0; k < kLanes; ++k) {
                const std::uint32_t fuse = FuseOf(*m, r, c, k);
                if (UpdateProgress(fuse) != kSuccess) return kUserBreak;
                OpState.FailAddr = fuse;
                OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(fuse));
                if (OpState.pgm_d != 1 || ((word >> k) & 1) == 0) continue;
                if (const int e = BlowPal(*m, k); e != kSuccess) return e;
            }
            Release(*m);
        }
    return kSuccess;
}

int SecurityEntry(int algo) {
    const Member* m = MemberOf(algo);
    if (!m) return kFailure;
    PowerScope power = Hold();
    PowerUp(*m, kProgramMode);
    switch (m->select) {
        case Select::ThreeLevel:
            for (int pin : {23, 21, 22}) HwFunc.VppPin(pin, 1);
            HwFunc.SetGroup(kGroupColumn, 0, m->columnPins - 1, 0);
            UsbFlush();
            HwFunc.SetPin(kProgramEnable, kHigh);
            HwFunc.VppPin(27, 1);
            PulsePal(*m);
            HwFunc.VppPin(27, 0);
            HwFunc.SetPin(kProgramEnable, kLow);
            for (int pin : {21, 22, 23}) HwFunc.VppPin(pin, 0);
            break;
        case Select::RowLevelsColumnStates:
            HwFunc.VppPin(kSelectEnable, 1);
            HwFunc.SetGroup(kGroupColumn, 0, m->columnPins - 1, 15);
            UsbFlush();
            HwFunc.VppPin(18, 1);
            HwFunc.VppPin(20, 1);
            HwFunc.SetPin(kProgramEnable, kHigh);
            PulsePal(*m);
            HwFunc.SetPin(kProgramEnable, kLow);
            for (int pin : {18, 20, 23}) HwFunc.VppPin(pin, 0);
            break;
        case Select::Levels:
            UsbFlush();
            HwFunc.SetGroup(kGroupRow, 0, m->rowPins - 1, 0);
            HwFunc.SetGroup(kGroupColumn, 0, m->columnPins - 1, 0x3F);
            HwFunc.VppPin(kSelectEnable, 1);
            HwFunc.VppPin(22, 1);
            HwFunc.SetPin(kProgramEnable, kHigh);
            PulsePal(*m);
            HwFunc.SetPin(kProgramEnable, kLow);
            HwFunc.VppPin(22, 0);
            HwFunc.VppPin(kSelectEnable, 0);
            break;
    }
    return kSuccess;
}

// Record 286: 64 product terms by 40 input lines handled fuse by fuse, the
// term and line on three-level pins, up to 9 reads of each fuse.
namespace terms286 {

constexpr std::array<int, 8> kOutputs{34, 33, 32, 31, 30, 29, 28, 27};
constexpr std::array<int, 2> kTermPins{21, 22};
constexpr std::array<int, 4> kLinePins{14, 15, 16, 17};
constexpr int kStrobe = 13, kFloatPin = 36;
constexpr int kTerms = 64, kLines = 40, kTries = 9;
const Member kPulse{286, Select::ThreeLevel, kOutputs, {}, 0, {}, 0, 0, 0, kStrobe, 0, 0, 105, 91};

void PowerUp(int type) {
    PinGroups = {};
    for (int k = 0; k < kLanes; ++k)
        PinGroups[kGroupOutputs][static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(kOutputs[static_cast<std::size_t>(k)]);
    std::size_t i = 0;
    for (int p : {18, 19, 20, 26, 35}) PinGroups[3][i++] = static_cast<std::uint8_t>(p);
    OpState.blankchar = 0;
    OpState.VCCP = type == kProgramMode ? kRest5 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(kSelectLevel, kSelectLevel, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.FloatGroup(3, 0, 4);
    HwFunc.FloatGroup(kGroupOutputs, 0, kLanes - 1);
    HwFunc.SetPin(kFloatPin, kFloat);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
}

void Select(int x, int y) {
    HwFunc.VppPin(kSelectEnable, 1);
    std::array<int, 4> d{};
    ThreeLevelDigits(x % 8, 2, d.data());
    for (std::size_t i = 0; i < 2; ++i) DrivePinState(kTermPins[i], d[i]);
    ThreeLevelDigits(y, 4, d.data());
    for (std::size_t i = 0; i < 4; ++i) DrivePinState(kLinePins[i], d[i]);
}

void Release() {
    for (int p : kTermPins) HwFunc.VppPin(p, 0);
    for (int p : kLinePins) HwFunc.VppPin(p, 0);
    HwFunc.VppPin(kSelectEnable, 0);
}

// The fuse of term x as the map sees it: the complement of its output.
int ReadFuse(int x) {
    HwFunc.SetPin(kStrobe, kHigh);
    HwFunc.SetPin(kStrobe, kLow);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupOutputs, 0, kLanes - 1));
    UsbRdData([] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupOutputs, 0, kLanes - 1)); });
    OpState.read_d = ((OpState.read_d >> (x / 8)) & 1) ^ 1u;
    return static_cast<int>(OpState.read_d);
}

// The fuse counter of term x, line y.
constexpr std::uint32_t FuseOf(int x, int y) { return static_cast<std::uint32_t>(kLines * x + y); }

// RdPgmPal_286(type): every fuse read, and with type 1 pulsed until it reads
// as the map asks; 1, -1 (FailAddr the fuse) or 3.
int RdPgmPal_286(int type) {
    PowerScope power = Hold();
    PowerUp(type);
    for (int x = 0; x < kTerms; ++x)
        for (int y = 0; y < kLines; ++y) {
            const std::uint32_t n = FuseOf(x, y);
            const int want = GetBufBit(n);
            OpState.pgm_d = static_cast<std::uint32_t>(want);
            bool equal = false;
            for (int t = 0; t < kTries && !equal; ++t) {
                Select(x, y);
                if (type == kProgramMode && want == 1 && ReadFuse(x) == 0) {
                    UsbFlush();
                    HwFunc.SetPin(kProgramEnable, kHigh);
                    SwGroupPinV12(kGroupOutputs, x / 8, 1);
                    PulsePal(kPulse);
                    SwGroupPinV12(kGroupOutputs, x / 8, 0);
                    HwFunc.SetPin(kProgramEnable, kLow);
                    HwFunc.DelayQ(5);
                }
                const int fuse = ReadFuse(x);
                Release();
                if (const int e = PldFuseBit(n, 0, static_cast<std::uint32_t>(fuse), type); e != kSuccess) return e;
                equal = type != kProgramMode || fuse == want;
            }
            if (!equal) {
                OpState.FailAddr = n;
                return kFailure;
            }
        }
    return kSuccess;
}

int Security() {
    PowerScope power = Hold();
    PowerUp(kProgramMode);
    for (int pin : {23, 21, 22}) HwFunc.VppPin(pin, 1);
    for (int p : kLinePins) HwFunc.SetPin(p, kLow);
    HwFunc.SetPin(kProgramEnable, kHigh);
    HwFunc.VppPin(28, 1);
    PulsePal(kPulse);
    HwFunc.VppPin(28, 0);
    HwFunc.SetPin(kProgramEnable, kLow);
    for (int pin : {22, 21, 23}) HwFunc.VppPin(pin, 0);
    return kSuccess;
}

}  // namespace terms286

// Record 310: the 22V10 fuse layout, ten outputs, each cell a column and a
// term code whose word carries one fuse per output.
namespace lanes310 {

constexpr std::array<int, 10> kOutputs{35, 34, 33, 32, 31, 30, 29, 28, 27, 26};
constexpr int kGroupOut = 0, kGroupColumn = 1, kGroupTerm = 2;
constexpr int kExtraLinePin = 17;   // onto the supply for a section's extra line
constexpr int kHighColumnPin = 22;  // onto the supply for columns 32 and above
constexpr int kColumns = 44, kTermRows = 17;
constexpr std::uint32_t kPresetBase = 5764, kSelectBase = 5808, kExtraBase = 5828;
constexpr int kCellProgress = 9;
const Member kPulse{310, Select::Levels, {}, {}, 0, {}, 0, 0, 0, 0, 0, 0, 105, 91};
constexpr int kLanes310 = kLanes22V10;

void PowerUp(int type) {
    PinGroups = {};
    for (std::size_t k = 0; k < kOutputs.size(); ++k) PinGroups[kGroupOut][k] = static_cast<std::uint8_t>(kOutputs[k]);
    for (std::size_t i = 0; i < 5; ++i) PinGroups[kGroupColumn][i] = static_cast<std::uint8_t>(18 + i);
    for (std::size_t i = 0; i < 4; ++i) PinGroups[kGroupTerm][i] = static_cast<std::uint8_t>(14 + i);
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupOut, 0, kLanes310 - 1)); };
    OpState.blankchar = 0;
    OpState.secchar = 1;
    OpState.ChkAfterSec = 1;
    OpState.VCCP = type == kProgramMode ? kRest5 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(kSelectLevel, kSelectLevel, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kGroupColumn, 0, 4, 0);
    HwFunc.SetGroup(kGroupTerm, 0, 3, 0);
    for (int p : {23, 25, 13}) HwFunc.SetPin(p, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
}

// A cell: column code and term code, with the extra line where asked.
struct Cell {
    int column, term;
    bool extra;
};

void Select(const Cell& c) {
    HwFunc.VppPin(kSelectEnable, 1);
    HwFunc.SetGroup(kGroupColumn, 0, 4, static_cast<std::uint64_t>(c.column & 31));
    if (c.column > 31) HwFunc.VppPin(kHighColumnPin, 1);
    HwFunc.SetGroup(kGroupTerm, 0, 3, static_cast<std::uint64_t>(c.term));
    if (c.extra) HwFunc.VppPin(kExtraLinePin, 1);
}

void Release() {
    HwFunc.VppPin(kExtraLinePin, 0);
    HwFunc.VppPin(kHighColumnPin, 0);
    HwFunc.VppPin(kSelectEnable, 0);
    HwFunc.DelayQ(5);
}

std::uint32_t ReadWord() {
    HwFunc.DelayQ(3);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupOut, 0, kLanes310 - 1));
    return OpState.read_d;
}

// The fuse of output i in a cell of a section, or -1 where the output has none.
std::int64_t FuseOf(int section, int a, int b, int i) {
    switch (section) {
        case 0:
            if (i == 1) return a;
            if (i == 8) return kPresetBase + static_cast<std::uint32_t>(a);
            return -1;
        case 1:
            if (b > kTerms22V10[static_cast<std::size_t>(i)]) return -1;
            return kLaneBase22V10[static_cast<std::size_t>(i)] + static_cast<std::uint32_t>(kLineFuses22V10 * b + a);
        case 2:
            return kSelectBase + static_cast<std::uint32_t>(2 * i + a);
        default:
            return kExtraBase + static_cast<std::uint32_t>(i);
    }
}

Cell CellOf(int section, int a, int b) {
    switch (section) {
        case 0:
            return {a, 4, true};
        case 1:
            return b == 0 ? Cell{a, 0, true} : Cell{a, b - 1, false};
        case 2:
            return {a + kColumns, 1, true};
        default:
            return {46, 1, true};
    }
}

// Sections in walk order: cells (rows b x columns a).
struct Section {
    int index, rows, columns;
};
int SectionCount() { return SubAlgo == 1 ? 4 : 3; }
constexpr Section kSections[] = {{0, 1, kColumns}, {1, kTermRows, kColumns}, {2, 1, 2}, {3, 1, 1}};

int Check(int section, int b, int a, int type) {
    const std::uint32_t fuses = ~OpState.read_d & 0x3FF;
    for (int i = 0; i < kLanes310; ++i) {
        const std::int64_t f = FuseOf(section, a, b, i);
        if (f < 0) continue;
        if (const int e = PldFuseBitPack(static_cast<std::uint32_t>(f), i, fuses, type); e != kSuccess) return e;
    }
    return kSuccess;
}

int Read(int type) {
    PowerScope power = Hold();
    PowerUp(type);
    ReserveCmpBuf(2 * kTermRows * kColumns);
    for (int s = 0; s < SectionCount(); ++s) {
        const Section sec = kSections[s];
        const FuseCell cell = [sec](int b, int a, int, int, int index) {
            Select(CellOf(sec.index, a, b));
            const std::uint32_t w = ReadWord();
            Release();
            if (LptDirect) {
                CmpBuf[static_cast<std::size_t>(2 * index)] = static_cast<std::uint8_t>(w);
                CmpBuf[static_cast<std::size_t>(2 * index + 1)] = static_cast<std::uint8_t>(w >> 8);
            }
            return PldProgress(1);
        };
        const FuseCheck check = [sec](int b, int a, int, int t) { return Check(sec.index, b, a, t); };
        const int r = sec.rows == 1 ? PldColLoop(0, 0, sec.columns, cell, check, 0, type)
                                    : PldRowColLoop(0, sec.rows, 0, sec.columns, cell, check, 0, type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

// Each output of the cell whose fuse the map asks blown: read, and pulse
// until it reads blown, up to 10 pulses.
int ProgramCell(int section, int b, int a) {
    if (const int e = PldProgress(kCellProgress); e != kSuccess) return e;
    OpState.pgm_d = 0;
    for (int i = 0; i < kLanes310; ++i) {
        const std::int64_t f = FuseOf(section, a, b, i);
        if (f >= 0) PldFuseBitPack(static_cast<std::uint32_t>(f), i, 0, 1);
    }
    const std::uint32_t want = OpState.pgm_d;
    for (int i = 0; i < kLanes310; ++i) {
        if (!((want >> i) & 1)) continue;
        Select(CellOf(section, a, b));
        bool blown = false;
        for (int n = 0; n <= kMaxPulses && !blown; ++n) {
            ReadWord();
            UsbRdData(USB_Func.ReadFunc);
            blown = ((OpState.read_d >> i) & 1) == 0;
            if (blown || n == kMaxPulses) break;
            HwFunc.SetPin(kProgramEnable, kHigh);
            SwGroupPinV12(kGroupOut, i, 1);
            PulsePal(kPulse);
            SwGroupPinV12(kGroupOut, i, 0);
            HwFunc.SetPin(kProgramEnable, kLow);
            HwFunc.Delay(10);
        }
        Release();
        if (!blown) {
            OpState.FailAddr = static_cast<std::uint32_t>(FuseOf(section, a, b, i));
            return kFailure;
        }
    }
    return kSuccess;
}

int Program() {
    PowerScope power = Hold();
    PowerUp(kProgramMode);
    for (int s = 0; s < SectionCount(); ++s) {
        const Section sec = kSections[s];
        const FuseCell1 cell = [sec](int b, int a, int) { return ProgramCell(sec.index, b, a); };
        const int r = PldRowColLoop1(0, sec.rows, 0, sec.columns, cell, 0);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

// The security cell: term code 5 with the extra line, column 0, a pulse on output 1.
int Security() {
    PowerScope power = Hold();
    PowerUp(kProgramMode);
    Select({0, 5, true});
    HwFunc.SetPin(kProgramEnable, kHigh);
    SwGroupPinV12(kGroupOut, 1, 1);
    PulsePal(kPulse);
    SwGroupPinV12(kGroupOut, 1, 0);
    HwFunc.SetPin(kProgramEnable, kLow);
    HwFunc.Delay(10);
    Release();
    return kSuccess;
}

}  // namespace lanes310

}  // namespace

OtpPalShape OtpPalOutputShape(int algo) {
    if (algo == 286) return {terms286::kTerms, terms286::kLines, 1};
    const Member* m = MemberOf(algo);
    return m ? OtpPalShape{m->rows, m->columns, kLanes} : OtpPalShape{};
}

std::uint32_t OtpPalOutputFuse(int algo, int row, int column, int lane) {
    if (algo == 286) return terms286::FuseOf(row, column);
    return FuseOf(*MemberOf(algo), row, column, lane);
}

OtpPalShape OtpPal310Section(int section) {
    const lanes310::Section& s = lanes310::kSections[section];
    return {s.rows, s.columns, lanes310::kLanes310};
}

std::int64_t OtpPal310Fuse(int section, int column, int term, int output) {
    return lanes310::FuseOf(section, column, term, output);
}

ColState ColState281(int c) {
    const int b0 = c & 1, b1 = (c >> 1) & 1, b2 = (c >> 2) & 1, b3 = (c >> 3) & 1;
    return {b0, b1, c < 24 ? b2 : 2, c < 16 ? b3 : (c < 24 ? 2 : b2)};
}

void ThreeLevelDigits(int value, int digits, int* out) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = value % 3;
        value /= 3;
    }
}

int RdPal_282(int type) { return ReadEntry(282, type); }
int PgmPal_282() { return ProgramEntry(282); }
int SecPal_282() { return SecurityEntry(282); }
int RdPal_281(int type) { return ReadEntry(281, type); }
int PgmPal_281() { return ProgramEntry(281); }
int SecPal_281() { return SecurityEntry(281); }
int RdPal_313(int type) { return ReadEntry(313, type); }
int PgmPal_313() { return ProgramEntry(313); }
int SecPal_313() { return SecurityEntry(313); }
int RdPgmPal_286(int type) { return terms286::RdPgmPal_286(type); }
int SecPal_286() { return terms286::Security(); }
int RdPal_310(int type) { return lanes310::Read(type); }
int PgmPal_310() { return lanes310::Program(); }
int SecPal_310() { return lanes310::Security(); }

void RegisterOtpPalOutputs() {
    constexpr OneTimeRecord kRecords[] = {{282, RdPal_282, PgmPal_282, SecPal_282},
                                          {281, RdPal_281, PgmPal_281, SecPal_281},
                                          {313, RdPal_313, PgmPal_313, SecPal_313},
                                          {286, RdPgmPal_286, [] { return RdPgmPal_286(1); }, SecPal_286},
                                          {310, RdPal_310, PgmPal_310, SecPal_310}};
    AddOneTimeRecords(kRecords);
}

}  // namespace fennick
