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
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kGroupOutputs = 0, kGroupRow = 1, kGroupColumn = 2;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kProgramMode = 1;
constexpr int kSelectEnable = 23;  // onto the programming supply while a fuse is addressed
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
    std::array<int, 8> outputs;      // output k
    std::array<int, 3> row;          // ThreeLevel: the digits' pins, most significant first; else bit 0 first
    int rowPins;
    std::array<int, 6> column;
    int columnPins;
    int rows, columns;
    int strobe;
    std::uint32_t perRow, perLane;  // fuse = perRow * r + c + perLane * k
    int raise5, raise4;             // the pulse's VCC: channel 5 on model 4, else channel 4
};

constexpr Member kMembers[] = {
    {282, Select::ThreeLevel, {33, 32, 31, 30, 29, 28, 27, 26}, {21, 22, 0}, 2, {16, 17, 18, 19, 0, 0}, 4, 8, 32,
     15, 32, 256, 105, 91},
    {281, Select::RowLevelsColumnStates, {33, 32, 31, 30, 29, 28, 27, 26}, {20, 21, 22}, 3, {16, 17, 18, 19, 0, 0},
     4, 8, 32, 15, 32, 256, 97, 83},
    {313, Select::Levels, {34, 33, 32, 31, 30, 29, 28, 27}, {22, 21, 20}, 3, {19, 18, 17, 16, 15, 14}, 6, 8, 40, 13,
     40, 320, 105, 91},
};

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
        PinGroups[kGroupOutputs][static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(m.outputs[static_cast<std::size_t>(k)]);
    for (int i = 0; i < m.rowPins; ++i)
        PinGroups[kGroupRow][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m.row[static_cast<std::size_t>(i)]);
    for (int i = 0; i < m.columnPins; ++i)
        PinGroups[kGroupColumn][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m.column[static_cast<std::size_t>(i)]);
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
            for (int i = 0; i < m.rowPins; ++i) DrivePinState(m.row[static_cast<std::size_t>(i)], d[static_cast<std::size_t>(i)]);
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

// PulsePal_282 and its members' forms: VCC raised for one pulse.
void PulsePal(const Member& m) {
    HwFunc.DelayQ(5);
    const bool ch5 = HwModel == kRaiseModel;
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
            OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupOutputs, 0, kLanes - 1));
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

}  // namespace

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

void RegisterOtpPalOutputs() {
    struct Entry {
        int algo;
        int (*read)(int);
        int (*program)();
        int (*security)();
    };
    constexpr Entry kEntries[] = {{282, RdPal_282, PgmPal_282, SecPal_282},
                                  {281, RdPal_281, PgmPal_281, SecPal_281},
                                  {313, RdPal_313, PgmPal_313, SecPal_313}};
    for (const Entry& e : kEntries) {
        AlgoRecord r;
        r.Group = 99;
        r.Read = e.read;
        r.Program = e.program;
        r.Security = e.security;
        r.Erase = OpNotAvail;
        r.ReadId = OpNotAvail;
        r.Option = OpNotAvail;
        AddAlgoRecord(AlgoTableId::Main, e.algo, r);
    }
}

}  // namespace fennick
