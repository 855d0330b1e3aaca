// Electrically erasable 16V8- and 20V8-type PLDs written as 64-bit rows. A
// four-pin mode group says what the part does: 1 takes a six-bit row address
// on the shift pins (most significant bit first), 2 takes a 64-bit row, 3
// with a strobe pulse programs the row, 4 shows the row on the eight outputs
// one word a clock, and a strobe pulse in mode 0 erases the part. The
// identification byte fixes the edit supply: 13.5 V for writing and 10.5 V
// for reading, or 9.2 V for both; the 20-pin part also erases longer when it
// asks for 13.5 V.
//
// Three flows share the walk and the fuse layout: the 20-pin part (207) and
// the 24/28-pin part (208) on the single-socket programmers, and the 20-pin
// part on the eight-socket programmer, where mode entry 2 and output bit 0
// are each socket's own lines, so that a write reaches every socket and a
// read only the selected one. The records work on the physical-order copy of
// the fuse map.
#include "algo/pld/row64_pld.h"

#include <array>
#include <optional>

#include "algo/pld/pld_fuse_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."

constexpr int kLow = 0, kHigh = 1;
constexpr int kGroupLow = 0, kGroupMode = 1, kGroupOutputs = 2;
constexpr int kOutputs = 8, kRowBits = 64, kAddressBits = 6, kWordsPerRow = 8;

// Mode group values.
constexpr int kModeIdle = 0, kModeAddress = 1, kModeData = 2, kModeProgram = 3, kModeRead = 4, kModeLongErase = 14;

// Device rows with a purpose of their own.
constexpr int kTermUseRow = 57, kIdRow = 58, kSecurityRow = 59, kFirstArchRow = 60, kLastRow = 63;

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kRestVpp = 50, kIdLevel = 92;
constexpr int kHighWriteLevel = 135, kHighOtherLevel = 105;

// Pulses in microseconds.
constexpr std::uint32_t kProgramUs = 50000, kEraseUs = 100000, kLongEraseUs = 250000;
constexpr int kLongErasePairs = 3;

enum class Flow { Main207, Main208, Gang207 };

// Where the fuses of one part lie (physical numbers): the array of 64 terms
// by `inputs`, the user-signature row, the row after it, and the
// architecture rows 60 to 63.
struct Row64Geometry {
    int algo;
    int inputs;
    std::uint32_t signature, rowAfterSig, xorFirst, ac1First, syn, ac0, fuses;
};
constexpr Row64Geometry k207{207, 32, 2056, 2128, 2048, 2120, 2192, 2193, 2194};
constexpr Row64Geometry k208{208, 40, 2568, 2640, 2560, 2632, 2704, 2705, 2706};

const Row64Geometry* GeometryOf(int algo) {
    if (algo == 207) return &k207;
    if (algo == 208) return &k208;
    return nullptr;
}

// The walk: the array rows, the signature row and the one after it, then the
// four architecture rows.
int WalkRows(const Row64Geometry& g) { return g.inputs + 2 + 4; }
int WalkRow(const Row64Geometry& g, int i) { return i < g.inputs + 2 ? i : i - (g.inputs + 2) + kFirstArchRow; }
int WordsOf(int row) { return row < kFirstArchRow ? kWordsPerRow : 1; }

// Word bit b of word m of a row.
int ReadFuse(const Row64Geometry& g, int row, int m, int b) {
    const auto um = static_cast<std::uint32_t>(m), ub = static_cast<std::uint32_t>(b);
    const auto in = static_cast<std::uint32_t>(g.inputs);
    if (row < g.inputs) return static_cast<int>((7 - ub) * 8 * in + in * um + static_cast<std::uint32_t>(row));
    if (row == g.inputs) return static_cast<int>(g.signature + um + 8 * ub);
    if (row == g.inputs + 1) return static_cast<int>(g.rowAfterSig + 7 + 8 * ub - um);
    if (m != 0) return -1;
    if (row == kFirstArchRow) return static_cast<int>(g.xorFirst + 7 - ub);
    if (row == kFirstArchRow + 1) return static_cast<int>(g.ac1First + 7 - ub);
    if (row == kFirstArchRow + 2 && b == 7) return static_cast<int>(g.syn);
    if (row == kLastRow && b == 7) return static_cast<int>(g.ac0);
    return -1;
}

// The fuse shifted at position j of a row; the architecture rows shift each
// fuse eight times, rows 62 and 63 fill their first 56 places with the fuse
// shifted last before.
int ShiftFuse(const Row64Geometry& g, int row, int j) {
    const auto uj = static_cast<std::uint32_t>(j);
    const auto in = static_cast<std::uint32_t>(g.inputs);
    if (row < g.inputs) return static_cast<int>((63 - uj) * in + static_cast<std::uint32_t>(row));
    if (row == g.inputs) return static_cast<int>(g.signature + 8 * (uj / 8) + 7 - uj % 8);
    if (row == g.inputs + 1) return static_cast<int>(g.rowAfterSig + uj);
    if (row == kFirstArchRow) return static_cast<int>(g.xorFirst + 7 - uj / 8);
    if (row == kFirstArchRow + 1) return static_cast<int>(g.ac1First + 7 - uj / 8);
    if (row == kFirstArchRow + 2) return static_cast<int>(j >= 56 ? g.syn : g.ac1First);
    if (row == kLastRow) return static_cast<int>(j >= 56 ? g.ac0 : g.syn);
    return -1;
}

struct Row64Pins {
    int clock, data, editSupply, strobe;
    std::array<int, 4> mode;  // entry i carries bit i of the mode value
    std::array<int, 6> low;   // held low
    int lowCount;
    std::array<int, kOutputs> outputs;  // bit 0 first
};

constexpr Row64Pins kPins207{15, 16, 17, 22, {18, 19, 20, 21}, {23, 25}, 2, {26, 27, 28, 29, 30, 31, 32, 33}};
constexpr Row64Pins kPins208Dip24{
    13, 14, 15, 20, {16, 17, 18, 19}, {21, 22, 23, 25, 26, 35}, 6, {27, 28, 29, 30, 31, 32, 33, 34}};
constexpr Row64Pins kPins208Plcc28{
    12, 13, 14, 20, {15, 16, 17, 19}, {21, 22, 23, 26, 27, 37}, 6, {28, 29, 30, 31, 33, 34, 35, 36}};
constexpr KeyedPinMap<Row64Pins> kMaps207[] = {{20, kPins207}};
constexpr KeyedPinMap<Row64Pins> kMaps208[] = {{24, kPins208Dip24}, {28, kPins208Plcc28}};

// Kept from one identification to the next.
struct Row64Levels {
    std::uint32_t id = 0;
    int writeLevel = kIdLevel, otherLevel = kIdLevel;
};
Row64Levels levels;

struct Session {
    Flow flow;
    const Row64Geometry* geometry;
    Row64Pins pins;
};

bool Gang(const Session& s) { return s.flow == Flow::Gang207; }

void SetMode(int mode) { HwFunc.SetGroup(kGroupMode, 0, 3, static_cast<std::uint64_t>(mode)); }

// ---- Bit clocks ----

void ShiftBitRow64_207(const Session& s, int bit) {
    HwFunc.SetPin(s.pins.data, bit & 1);
    HwFunc.DelayQ(1);
    HwFunc.SetPin(s.pins.clock, kHigh);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(s.pins.clock, kLow);
    HwFunc.SetPin(s.pins.data, kLow);
}
void ShiftBitRow64_208(const Session& s, int bit) { ShiftBitRow64_207(s, bit); }
void ShiftBitRow64Gang_207(const Session& s, int bit) {
    HwFunc.SetPin(s.pins.data, bit & 1);
    PinPulse(s.pins.clock, kPulseHighLow);
    HwFunc.SetPin(s.pins.data, kLow);
}
void ShiftBit(const Session& s, int bit) {
    switch (s.flow) {
        case Flow::Main207:
            ShiftBitRow64_207(s, bit);
            break;
        case Flow::Main208:
            ShiftBitRow64_208(s, bit);
            break;
        case Flow::Gang207:
            ShiftBitRow64Gang_207(s, bit);
            break;
    }
}
void ShiftZeros(const Session& s) {
    for (int j = 0; j < kRowBits; ++j) ShiftBit(s, 0);
}

// ---- Row address: mode 1, six bits, most significant first ----

void RowAddr(const Session& s, int row) {
    SetMode(kModeAddress);
    for (int i = kAddressBits - 1; i >= 0; --i) ShiftBit(s, (row >> i) & 1);
}
void RowAddrRow64_207(const Session& s, int row) { RowAddr(s, row); }
void RowAddrRow64_208(const Session& s, int row) { RowAddr(s, row); }
void RowAddrRow64Gang_207(const Session& s, int row) { RowAddr(s, row); }
void RowAddress(const Session& s, int row) {
    if (s.flow == Flow::Main208)
        RowAddrRow64_208(s, row);
    else if (Gang(s))
        RowAddrRow64Gang_207(s, row);
    else
        RowAddrRow64_207(s, row);
}

// One output word: the value on the direct models, queued on the others.
std::uint32_t ReadWord() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupOutputs, 0, kOutputs - 1));
    return OpState.read_d;
}

// ---- Power ----

void GroundAndRest(const Session& s) {
    const Row64Pins& p = s.pins;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    if (Gang(s))
        for (int pin = 1; pin <= 8; ++pin) HwFunc.SetPin(pin, kLow);
    HwFunc.SetGroup(kGroupLow, 0, p.lowCount - 1, 0);
    SetMode(kModeIdle);
    HwFunc.SetPin(p.data, kLow);
    HwFunc.SetPin(p.clock, kLow);
    HwFunc.SetPin(p.strobe, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
}

void SetupRow64_207(const Session& s, int level) {
    GroundAndRest(s);
    VppPinSwitch(s.pins.editSupply, 1, level);
    HwFunc.Delay(100);
}
void SetupRow64_208(const Session& s) { GroundAndRest(s); }
void SetupRow64Gang_207(const Session& s, int level) {
    GroundAndRest(s);
    VppPinSwitch(s.pins.editSupply, 1, level);
}

void PowerDownRow64_207(const Session& s) {
    SetMode(kModeIdle);
    HwFunc.Delay(10);
    VppPinSwitch(s.pins.editSupply, 0, kRestVpp);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(1);
    UsbFlush();
}
void PowerDownRow64_208(const Session& s) {
    SetMode(kModeIdle);
    HwFunc.SetLevel(1, kRestVpp);
    HwFunc.VppPin(s.pins.editSupply, 0);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(1);
    UsbFlush();
}
void PowerDownRow64Gang_207(const Session& s) {
    SetMode(kModeIdle);
    VppPinSwitch(s.pins.editSupply, 0, kRestVpp);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(1);
}
void PowerDown(const Session& s) {
    switch (s.flow) {
        case Flow::Main207:
            PowerDownRow64_207(s);
            break;
        case Flow::Main208:
            PowerDownRow64_208(s);
            break;
        case Flow::Gang207:
            PowerDownRow64Gang_207(s);
            break;
    }
}

PowerScope Hold(const Session& s) {
    return PowerScope([&s] {
        PowerDown(s);
        PowerDownSocket();
    });
}

// ---- Identification ----

// The levels an identification byte asks for; false for a byte outside the
// part's table.
bool TakeId(const Session& s, std::uint32_t id) {
    levels.id = id;
    const std::uint32_t highId = s.flow == Flow::Main208 ? 1 : 128;
    if (id == highId) {
        levels.writeLevel = kHighWriteLevel;
        levels.otherLevel = kHighOtherLevel;
        return true;
    }
    const bool low = s.flow == Flow::Main208 ? id == 64
                                             : id == 64 || id == 144 || id == 160 || id == 192 || id == 224;
    levels.writeLevel = levels.otherLevel = kIdLevel;
    return low;
}

int ReadIdRow64_207(const Session& s) {
    SetupRow64_207(s, kIdLevel);
    RowAddrRow64_207(s, kIdRow);
    SetMode(kModeData);
    ShiftZeros(s);
    SetMode(kModeRead);
    std::uint32_t id = ReadWord();
    PowerDownRow64_207(s);
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        id = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupOutputs, 0, kOutputs - 1));
    }
    DbgPrintf("%04x", id);
    if (TakeId(s, id)) return kSuccess;
    LogMsgNo(kMsgIncorrectId);
    return kFailure;
}

int ReadIdRow64_208(const Session& s) {
    SetupRow64_208(s);
    // The part shows its byte while its shift-data pin stands at 9.2 V.
    VppPinSwitch(s.pins.data, 1, kIdLevel);
    HwFunc.Delay(10);
    std::uint32_t id = ReadWord();
    VppPinSwitch(s.pins.data, 0, kRestVpp);
    PowerDownRow64_208(s);
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        id = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupOutputs, 0, kOutputs - 1));
    }
    DbgPrintf("%02x", id);
    if (TakeId(s, id)) return kSuccess;
    LogMsgNo(kMsgIncorrectId);
    return kFailure;
}

int ReadIdRow64Gang_207(const Session& s) {
    SetupRow64Gang_207(s, kIdLevel);
    RowAddrRow64Gang_207(s, kIdRow);
    SetMode(kModeData);
    ShiftZeros(s);
    SetMode(kModeRead);
    const std::uint32_t id = ReadWord();
    PowerDownRow64Gang_207(s);
    DbgPrintf("%04x", id);
    if (TakeId(s, id)) return kSuccess;
    LogPrintf(" Incorrect device ID");
    return kFailure;
}

// ---- Opening: identification, then the power-up of the operation kind ----

void DefineGroups(const Row64Pins& p) {
    if (p.lowCount == 2)
        SetPinGroup(kGroupLow, {p.low[0], p.low[1]});
    else
        SetPinGroup(kGroupLow, {p.low[0], p.low[1], p.low[2], p.low[3], p.low[4], p.low[5]});
    SetPinGroup(kGroupMode, {p.mode[0], p.mode[1], p.mode[2], p.mode[3]});
    SetPinGroup(kGroupOutputs, {p.outputs[0], p.outputs[1], p.outputs[2], p.outputs[3], p.outputs[4], p.outputs[5],
                                p.outputs[6], p.outputs[7]});
}

void TakeVcc(int type) {
    if (type == kFuseProgram) {
        pg.Vccp = kVcc5 * 10;
        OpState.VCCP = kVcc5;
    } else {
        OpState.VCCP = OpState.VCCV;
    }
}

int OpenRow64_207(const Session& s, int type) {
    DefineGroups(s.pins);
    TakeVcc(type);
    if (ReadIdRow64_207(s) != kSuccess) return kFailure;
    SetupRow64_207(s, type == kFuseProgram ? levels.writeLevel : levels.otherLevel);
    return kSuccess;
}
int OpenRow64_208(const Session& s, int type) {
    DefineGroups(s.pins);
    TakeVcc(type);
    if (ReadIdRow64_208(s) != kSuccess) return kFailure;
    SetupRow64_208(s);
    VppPinSwitch(s.pins.editSupply, 1, type == kFuseProgram ? levels.writeLevel : levels.otherLevel);
    HwFunc.Delay(10);
    return kSuccess;
}
int OpenRow64Gang_207(const Session& s, int type) {
    DefineGroups(s.pins);
    TakeVcc(type);
    if (ReadIdRow64Gang_207(s) != kSuccess) return kFailure;
    SetupRow64Gang_207(s, type == kFuseProgram ? levels.writeLevel : levels.otherLevel);
    return kSuccess;
}
int Open(const Session& s, int type) {
    switch (s.flow) {
        case Flow::Main207:
            return OpenRow64_207(s, type);
        case Flow::Main208:
            return OpenRow64_208(s, type);
        case Flow::Gang207:
            return OpenRow64Gang_207(s, type);
    }
    return kFailure;
}

// ---- Pulses ----

void PulseRow64_207(const Session& s, int mode, std::uint32_t us) {
    SetMode(mode);
    HwFunc.Delay(30);
    PinPulseUs(s.pins.strobe, kPulseHighLow, us);
}
void PulseRow64_208(const Session& s, int mode, std::uint32_t us) {
    SetMode(mode);
    PinPulseUs(s.pins.strobe, kPulseHighLow, us);
}
void PulseRow64Gang_207(const Session& s, int mode, std::uint32_t us) { PulseRow64_207(s, mode, us); }
void Pulse(const Session& s, int mode, std::uint32_t us) {
    switch (s.flow) {
        case Flow::Main207:
            PulseRow64_207(s, mode, us);
            break;
        case Flow::Main208:
            PulseRow64_208(s, mode, us);
            break;
        case Flow::Gang207:
            PulseRow64Gang_207(s, mode, us);
            break;
    }
}

// ---- The walks ----

// The eight bits of one word read from `row`. 1, -1 on a failing fuse, 3.
int JudgeWord(const Session& s, int row, int m, std::uint32_t word, int type) {
    for (int b = 0; b < kOutputs; ++b) {
        const int fuse = ReadFuse(*s.geometry, row, m, b);
        if (fuse < 0) continue;
        const int r = PldFuseBitPhys(kPhysFuseBase + static_cast<std::uint32_t>(fuse), b, word, type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

// Selects a row for reading: its address, then a row of read markers (a 1
// at the last place of every output's eight) or, for the architecture rows,
// zeros.
void SelectForReading(const Session& s, int row) {
    RowAddress(s, row);
    SetMode(kModeData);
    for (int j = 0; j < kRowBits; ++j) ShiftBit(s, row < kFirstArchRow && j % 8 == 7 ? 1 : 0);
    SetMode(kModeRead);
}

// The words of a walk: the array rows and the two after them eight each,
// the architecture rows one each.
std::size_t WalkWords(const Row64Geometry& g) {
    return static_cast<std::size_t>((g.inputs + 2) * kWordsPerRow + (kLastRow - kFirstArchRow + 1));
}

// The single-socket walk: every word is gathered in CmpBuf in reading order
// (on the queued models it comes back after the walk), the part powered
// down, then judged.
int ReadWalkMain(const Session& s, PowerScope& power, int type) {
    const Row64Geometry& g = *s.geometry;
    const std::size_t count = WalkWords(g);
    ReserveCmpBuf(count);
    std::size_t n = 0;
    for (int i = 0; i < WalkRows(g); ++i) {
        const int row = WalkRow(g, i);
        SelectForReading(s, row);
        for (int m = 0; m < WordsOf(row); ++m) {
            CmpBuf[n++] = static_cast<std::uint8_t>(ReadWord());
            if (row < kFirstArchRow) ShiftBit(s, 0);
        }
    }
    PowerDown(s);
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        for (n = 0; n < count; ++n)
            CmpBuf[n] = static_cast<std::uint8_t>(HwFunc.GetGroup(kGroupOutputs, 0, kOutputs - 1));
    }
    power.Off();
    n = 0;
    for (int i = 0; i < WalkRows(g); ++i) {
        const int row = WalkRow(g, i);
        for (int m = 0; m < WordsOf(row); ++m)
            if (const int r = JudgeWord(s, row, m, CmpBuf[n++], type); r != kSuccess) return r;
    }
    return kSuccess;
}

// The eight-socket walk judges each word as it comes.
int ReadWalkGang(const Session& s, int type) {
    const Row64Geometry& g = *s.geometry;
    for (int i = 0; i < WalkRows(g); ++i) {
        const int row = WalkRow(g, i);
        SelectForReading(s, row);
        for (int m = 0; m < WordsOf(row); ++m) {
            const std::uint32_t word = ReadWord();
            if (row < kFirstArchRow) ShiftBit(s, 0);
            if (const int r = JudgeWord(s, row, m, word, type); r != kSuccess) return r;
        }
    }
    return kSuccess;
}

// The product-term-use row: flag k is 1 when any fuse of term k is 1.
void PtUseRow64(const Session& s) {
    const auto in = static_cast<std::uint32_t>(s.geometry->inputs);
    RowAddress(s, kTermUseRow);
    SetMode(kModeData);
    for (int k = kRowBits - 1; k >= 0; --k) {
        int used = 0;
        for (std::uint32_t f = 0; f < in && !used; ++f)
            used = GetBufBit(kPhysFuseBase + static_cast<std::uint32_t>(k) * in + f);
        ShiftBit(s, used);
    }
    Pulse(s, kModeProgram, kProgramUs);
}
void PtUseRow64_207(const Session& s) { PtUseRow64(s); }
void PtUseRow64Gang_207(const Session& s) { PtUseRow64(s); }

// Every row from the physical copy, one program pulse a row. An abort
// answered at a fuse stops before the row's pulse. 1 or 3.
int ProgramWalk(const Session& s) {
    const Row64Geometry& g = *s.geometry;
    for (int i = 0; i < WalkRows(g); ++i) {
        const int row = WalkRow(g, i);
        RowAddress(s, row);
        SetMode(kModeData);
        for (int j = 0; j < kRowBits; ++j) {
            const auto p = static_cast<std::uint32_t>(ShiftFuse(g, row, j));
            if (Gang(s) && UpdateProgress(p) != kSuccess) return kUserBreak;
            OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(kPhysFuseBase + p));
            ShiftBit(s, static_cast<int>(OpState.pgm_d));
            if (!Gang(s) && UpdateProgress(p) != kSuccess) return kUserBreak;
        }
        Pulse(s, kModeProgram, kProgramUs);
        if (!Gang(s)) UsbFlush();
    }
    if (g.algo == 207 && SubAlgo == 1) {
        if (Gang(s))
            PtUseRow64Gang_207(s);
        else
            PtUseRow64_207(s);
    }
    return kSuccess;
}

// ---- Entries ----

std::optional<Session> Begin(Flow flow) {
    Session s{flow, flow == Flow::Main208 ? &k208 : &k207, {}};
    const auto pins = flow == Flow::Main208 ? PinMapFor<Row64Pins>(kMaps208, PackagePinCount())
                                            : PinMapFor<Row64Pins>(kMaps207, PackagePinCount());
    if (!pins) {
        RefusePinMap("64-bit-row PLD");
        return std::nullopt;
    }
    s.pins = *pins;
    if (flow == Flow::Gang207) {
        s.pins.mode[2] = OpState.SocketNo + 1;
        s.pins.outputs[0] = 48 - OpState.SocketNo;
    }
    return s;
}

int ReadEntry(Flow flow, int type) {
    auto s = Begin(flow);
    if (!s) return kFailure;
    // Verify and compare look at the map in device order. A read starts from
    // the map as it is, so that only the fuses really read change in it.
    if (type == kFuseVerify || type == kFuseCompare || type == kFuseStore) GalFuseMapConvert(1);
    int r = kFailure;
    {
        PowerScope power = Hold(*s);
        // The 24/28-pin part reads at the read supply whatever the type.
        if (Open(*s, flow == Flow::Main208 ? kFuseStore : type) != kSuccess) return kFailure;  // the map stays
        r = Gang(*s) ? ReadWalkGang(*s, type) : ReadWalkMain(*s, power, type);
    }
    if (type == kFuseStore) GalFuseMapConvert(2);
    return r;
}

int ProgramEntry(Flow flow) {
    auto s = Begin(flow);
    if (!s) return kFailure;
    GalFuseMapConvert(1);
    PowerScope power = Hold(*s);
    if (Open(*s, kFuseProgram) != kSuccess) return kFailure;
    return ProgramWalk(*s);
}

int EraseEntry(Flow flow) {
    auto s = Begin(flow);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Open(*s, kFuseProgram) != kSuccess) return kFailure;
    if (flow != Flow::Main208 && levels.id == 128) {
        // The 13.5 V part takes three long erase pulses, each followed by the plain one.
        for (int n = 0; n < kLongErasePairs; ++n) {
            SetMode(kModeData);
            ShiftZeros(*s);
            Pulse(*s, kModeLongErase, kLongEraseUs);
            Pulse(*s, kModeIdle, kEraseUs);
        }
    } else {
        Pulse(*s, kModeIdle, kEraseUs);
    }
    return kSuccess;
}

int SecurityEntry(Flow flow) {
    auto s = Begin(flow);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Open(*s, kFuseProgram) != kSuccess) return kFailure;
    RowAddress(*s, kSecurityRow);
    SetMode(kModeData);
    ShiftZeros(*s);
    Pulse(*s, kModeProgram, kProgramUs);
    return kSuccess;
}

void Register(AlgoTableId table, int algo, Flow flow) {
    AlgoRecord r;
    r.Group = 99;
    r.Read = [flow](int type) { return ReadEntry(flow, type); };
    r.Program = [flow] { return ProgramEntry(flow); };
    r.Erase = [flow] { return EraseEntry(flow); };
    r.Security = [flow] { return SecurityEntry(flow); };
    AddAlgoRecord(table, algo, r);
}

}  // namespace

int RdRow64_207(int type) { return ReadEntry(Flow::Main207, type); }
int PgmRow64_207() { return ProgramEntry(Flow::Main207); }
int EraRow64_207() { return EraseEntry(Flow::Main207); }
int SecRow64_207() { return SecurityEntry(Flow::Main207); }

int RdRow64_208(int type) { return ReadEntry(Flow::Main208, type); }
int PgmRow64_208() { return ProgramEntry(Flow::Main208); }
int EraRow64_208() { return EraseEntry(Flow::Main208); }
int SecRow64_208() { return SecurityEntry(Flow::Main208); }

int RdRow64Gang_207(int type) { return ReadEntry(Flow::Gang207, type); }
int PgmRow64Gang_207() { return ProgramEntry(Flow::Gang207); }
int EraRow64Gang_207() { return EraseEntry(Flow::Gang207); }
int SecRow64Gang_207() { return SecurityEntry(Flow::Gang207); }

int Row64WalkRows(int algo) {
    const Row64Geometry* g = GeometryOf(algo);
    return g ? WalkRows(*g) : 0;
}
int Row64WalkRow(int algo, int index) {
    const Row64Geometry* g = GeometryOf(algo);
    return g ? WalkRow(*g, index) : -1;
}
int Row64Words(int /*algo*/, int row) { return WordsOf(row); }
int Row64ReadFuse(int algo, int row, int word, int bit) {
    const Row64Geometry* g = GeometryOf(algo);
    return g ? ReadFuse(*g, row, word, bit) : -1;
}
int Row64ShiftFuse(int algo, int row, int position) {
    const Row64Geometry* g = GeometryOf(algo);
    return g ? ShiftFuse(*g, row, position) : -1;
}
int Row64FuseCount(int algo) {
    const Row64Geometry* g = GeometryOf(algo);
    return g ? static_cast<int>(g->fuses) : 0;
}

void RegisterRow64Plds() {
    Register(AlgoTableId::Main, 207, Flow::Main207);
    Register(AlgoTableId::Main, 208, Flow::Main208);
    Register(AlgoTableId::M3, 207, Flow::Gang207);
}

}  // namespace fennick
