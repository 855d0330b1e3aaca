// The strobed-row-address PLD: 160 product terms of 40 inputs, sixteen
// outputs, in a 24-pin or 28-pin package. A row's data are shifted in
// through one pin (160 bits for the array rows, sixteen groups of ten for
// the architecture rows), the row address is put on six pins that are also
// outputs and taken by the address strobe, and a strobe pulse with the
// programming-mode select high writes the row. Reading takes the row on the
// sixteen outputs as one word a clock. The part keeps its data inverted: a
// cell written from a shifted 1 reads 1 and is the fuse value 0, so every
// word read is complemented and every fuse is shifted as its complement.
// Each operation first reads the identification value FCh with the read
// enable pin at 9.0 V.
#include "algo/pld/strobed_row.h"

#include <array>
#include <optional>
#include <vector>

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
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kAlgo = 241;
constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."

constexpr int kLow = 0, kHigh = 1;
constexpr int kGroupOutputs = 0, kGroupRow = 1;
constexpr int kOutputs = 16, kRowBits = 6;

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kRestVpp = 50;
constexpr int kIdLevel = 90;    // read enable while the identification is read
constexpr int kEditLevel = 92;  // edit supply, and the programming supply for pulses
constexpr int kHighestVcc = 52;  // above it the supply is applied 0.2 V lower
constexpr int kPullLevel = 33;
constexpr std::uint32_t kPartId = 0xFC;

constexpr std::uint32_t kPulseUs = 100000;

// The walk: step i addresses this physical row; the last entry is the
// security row.
constexpr int kArraySteps = 40, kArchSteps = 5, kSteps = 46;
constexpr std::array<int, kSteps + 1> kRowOrder = {
    19, 17, 15, 13, 11, 9,  7,  5,  3,  1,  2,  0,  6,  4,  10, 8,  14, 12, 18, 16, 22, 20, 26, 24,
    30, 28, 34, 32, 38, 36, 27, 25, 31, 29, 35, 33, 39, 37, 23, 21, 40, 42, 44, 43, 41, 45, 46};
constexpr int kSecurityIndex = kSteps;

// Fuses: 160 terms x 40 inputs, then the architecture rows' cells.
constexpr std::uint32_t kInputs = 40, kTermsPerOutput = 10;
constexpr std::uint32_t kArchFirst = 6400, kArchUpper = 6435, kLastRowFirst = 6480, kLastRowSecond = 6481;
constexpr int kGroupBits = 10, kReadMarker = 512;  // bit 9 of each ten-bit group marks a read
constexpr int kArrayRowBits = 160;

enum class PulseMode { Program = 1, Erase = 5 };

struct StrobeRowPins {
    int clock, readEnable, progSelect, eraseSelect, strobe, editSupply, progSupply, data, addrStrobe;
    std::array<int, kOutputs> outputs;
    std::array<int, kRowBits> row;  // bit 0 first
};

constexpr StrobeRowPins kPins24{13, 14, 18, 20, 23, 25, 26, 27, 35,
                                {15, 16, 17, 18, 19, 20, 21, 22, 27, 28, 29, 30, 31, 32, 33, 34},
                                {29, 30, 31, 32, 33, 34}};
constexpr StrobeRowPins kPins28{12, 13, 17, 19, 23, 26, 27, 28, 37,
                                {14, 15, 16, 17, 18, 19, 20, 22, 28, 30, 31, 32, 33, 34, 35, 36},
                                {31, 32, 33, 34, 35, 36}};
constexpr KeyedPinMap<StrobeRowPins> kPinMaps[] = {{24, kPins24}, {28, kPins28}};

struct Session {
    StrobeRowPins pins{};
    int vccp = kVcc5;
};

bool SharedChannel(const StrobeRowPins& p) { return p.progSupply % 2 == p.editSupply % 2; }

void ShiftBitStrobeRow_241(const Session& s, int bit) {
    HwFunc.SetPin(s.pins.data, bit & 1);
    HwFunc.DelayQ(1);
    HwFunc.SetPin(s.pins.clock, kHigh);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(s.pins.clock, kLow);
    HwFunc.SetPin(s.pins.data, kLow);
}

void ShiftBitsStrobeRow_241(const Session& s, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) ShiftBitStrobeRow_241(s, static_cast<int>((value >> i) & 1));
}

void RowStrobeStrobeRow_241(const Session& s, int row) {
    HwFunc.SetGroup(kGroupRow, 0, kRowBits - 1, static_cast<std::uint64_t>(row));
    HwFunc.SetPin(s.pins.addrStrobe, kHigh);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(s.pins.addrStrobe, kLow);
    HwFunc.SetGroup(kGroupRow, 0, kRowBits - 1, 0);
}

// 0 drives the outputs that carry control and address lines low; 1 floats
// every output for reading.
void BusStrobeRow_241(int mode) {
    if (mode == 0) {
        HwFunc.SetGroup(kGroupOutputs, 0, 3, 0);
        SetGroupPin(kGroupOutputs, 5, kLow);
        HwFunc.SetGroup(kGroupOutputs, 8, 15, 0);
        return;
    }
    HwFunc.FloatGroup(kGroupOutputs, 0, kOutputs - 1);
}

// One output word: the value on the direct models, queued on the others.
std::uint32_t ReadWord() {
    HwFunc.DelayQ(3);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupOutputs, 0, kOutputs - 1));
    return OpState.read_d;
}

void PowerDownStrobeRow_241(const Session& s) {
    HwFunc.FloatGroup(kGroupOutputs, 8, 15);
    VppPinSwitch(s.pins.editSupply, 0, kRestVpp);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, s.vccp);
    HwFunc.DelayMs(1);
    UsbFlush();
}

PowerScope Hold(const Session& s) {
    return PowerScope([&s] {
        PowerDownStrobeRow_241(s);
        PowerDownSocket();
    });
}

// Power-up with the identification check, then the edit supply. 1, or -1:
// a part that answers another value is powered down before the message.
int SetupStrobeRow_241(Session& s, int type, PowerScope& power) {
    const StrobeRowPins& p = s.pins;
    OpState.secchar = 0;
    SetPinGroup(kGroupOutputs, {p.outputs[0], p.outputs[1], p.outputs[2], p.outputs[3], p.outputs[4], p.outputs[5],
                                p.outputs[6], p.outputs[7], p.outputs[8], p.outputs[9], p.outputs[10], p.outputs[11],
                                p.outputs[12], p.outputs[13], p.outputs[14], p.outputs[15]});
    SetPinGroup(kGroupRow, {p.row[0], p.row[1], p.row[2], p.row[3], p.row[4], p.row[5]});
    if (type == 1) {
        pg.Vccp = kVcc5 * 10;
        s.vccp = kVcc5;
    } else {
        s.vccp = OpState.VCCV;
    }
    if (s.vccp > kHighestVcc) s.vccp -= 2;
    OpState.VCCP = s.vccp;
    HwFunc.SetPull(1, kPullLevel);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {p.clock, p.readEnable, p.strobe, p.addrStrobe}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, s.vccp);
    HwFunc.DelayMs(1);

    VppPinSwitch(p.readEnable, 1, kIdLevel);
    HwFunc.Delay(20);
    std::uint32_t id = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupOutputs, 0, 7));
    VppPinSwitch(p.readEnable, 0, kRestVpp);
    HwFunc.Delay(10);
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        id = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupOutputs, 0, 7));
    }
    OpState.read_d = id;
    DbgPrintf("%x", id);
    if (id != kPartId) {
        power.Off();
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    VppPinSwitch(p.editSupply, 1, kEditLevel);
    HwFunc.Delay(10);
    BusStrobeRow_241(0);
    return kSuccess;
}

void PulseStrobeRow_241(const Session& s, PulseMode mode) {
    const StrobeRowPins& p = s.pins;
    if (SharedChannel(p))
        HwFunc.VppPin(p.progSupply, 1);
    else
        VppPinSwitch(p.progSupply, 1, kEditLevel);
    HwFunc.Delay(10);
    if (mode == PulseMode::Erase) HwFunc.SetPin(p.eraseSelect, kHigh);
    HwFunc.SetPin(p.progSelect, kHigh);
    PinPulseUs(p.strobe, kPulseHighLow, kPulseUs);
    HwFunc.SetPin(p.progSelect, kLow);
    if (mode == PulseMode::Erase) HwFunc.SetPin(p.eraseSelect, kLow);
    if (SharedChannel(p))
        HwFunc.VppPin(p.progSupply, 0);
    else
        VppPinSwitch(p.progSupply, 0, kRestVpp);
    HwFunc.Delay(10);
}

// The fuse of word bit `bit` of word l of walk step i; -1 for a bit that
// carries none.
int ReadFuse(int i, int l, int bit) {
    const auto ui = static_cast<std::uint32_t>(i);
    if (i < kArraySteps) {
        const auto b = static_cast<std::uint32_t>(bit >= 8 ? 15 - bit : bit + 8);
        return static_cast<int>(ui + kInputs * static_cast<std::uint32_t>(l) + kInputs * kTermsPerOutput * b);
    }
    if (i < kArraySteps + kArchSteps) {
        const auto b = static_cast<std::uint32_t>(bit);
        return static_cast<int>(b <= 7 ? kArchFirst + ui + 5 * b : kArchUpper + ui - 5 * b);
    }
    if (bit == 9) return static_cast<int>(kLastRowFirst);
    if (bit == 8) return static_cast<int>(kLastRowSecond);
    return -1;
}

// The fuse shifted at position j (first shifted 0) of array step i.
std::uint32_t ArrayProgramFuse(int i, int j) {
    const auto ui = static_cast<std::uint32_t>(i);
    if (j < 80) return static_cast<std::uint32_t>(159 - j) * kInputs + ui;
    const auto g = static_cast<std::uint32_t>((j - 80) / 10), t = static_cast<std::uint32_t>((j - 80) % 10);
    return kInputs * kTermsPerOutput * g + kInputs * (9 - t) + ui;
}

// The fuse of ten-bit group g of architecture step i (40 .. 45).
std::uint32_t ArchProgramFuse(int i, int g) {
    const auto ui = static_cast<std::uint32_t>(i), ug = static_cast<std::uint32_t>(g);
    if (i == kArraySteps + kArchSteps) return g == 0 ? kLastRowFirst : kLastRowSecond;
    return g <= 7 ? kArchUpper + ui - 5 * ug : kArchFirst - kInputs + ui + 5 * (ug - 8);
}

int Inverted(std::uint32_t fuse) { return GetBufBit(fuse) ? 0 : 1; }

// Begins an entry: the pin map of the package, refused before any supply.
std::optional<Session> Begin() {
    const auto pins = PinMapFor<StrobeRowPins>(kPinMaps, PackagePinCount());
    if (!pins) {
        RefusePinMap("strobed-row PLD");
        return std::nullopt;
    }
    Session s;
    s.pins = *pins;
    return s;
}

}  // namespace

int StrobeRowReadFuse(int step, int word, int bit) { return ReadFuse(step, word, bit); }
int StrobeRowShiftFuse(int step, int position) {
    if (step < kArraySteps) return static_cast<int>(ArrayProgramFuse(step, position));
    return static_cast<int>(ArchProgramFuse(step, position / kGroupBits));
}
int StrobeRowShiftBits(int step) { return step == kSteps - 1 ? 2 * kGroupBits : kArrayRowBits; }
int StrobeRowWords(int step) { return step < kArraySteps ? static_cast<int>(kTermsPerOutput) : 1; }

int RdStrobeRow_241(int type) {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (SetupStrobeRow_241(*s, 2, power) != kSuccess) return kFailure;
    // Words in reading order (CmpBuf): on the queued models they arrive after the walk.
    std::vector<std::uint32_t> words;
    std::vector<int> steps;
    for (int i = 0; i < kSteps; ++i) {
        BusStrobeRow_241(0);
        for (int g = 0; g < kOutputs; ++g) ShiftBitsStrobeRow_241(*s, i < kArraySteps ? kReadMarker : 0, kGroupBits);
        RowStrobeStrobeRow_241(*s, kRowOrder[static_cast<std::size_t>(i)]);
        BusStrobeRow_241(1);
        HwFunc.SetPin(s->pins.readEnable, kHigh);
        const int count = StrobeRowWords(i);
        for (int l = 0; l < count; ++l) {
            words.push_back(ReadWord());
            steps.push_back(i);
            if (i < kArraySteps) PinPulse(s->pins.clock, kPulseHighLow);
        }
        HwFunc.SetPin(s->pins.readEnable, kLow);
    }
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        for (auto& w : words) w = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupOutputs, 0, kOutputs - 1));
    }
    int r = kSuccess;
    int l = 0;  // the word's place in its row
    for (std::size_t n = 0; n < words.size(); ++n) {
        const int i = steps[n];
        l = n > 0 && steps[n - 1] == i ? l + 1 : 0;
        const std::uint32_t word = ~words[n] & 0xFFFF;
        for (int bit = 0; bit < kOutputs; ++bit) {
            const int fuse = ReadFuse(i, l, bit);
            if (fuse < 0) continue;
            r = PldFuseBit(static_cast<std::uint32_t>(fuse), bit, word, type);
            if (r != kSuccess) return r;
        }
    }
    return r;
}

int PgmStrobeRow_241() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (SetupStrobeRow_241(*s, 1, power) != kSuccess) return kFailure;
    for (int i = 0; i < kSteps; ++i) {
        if (i < kArraySteps) {
            for (int j = 0; j < kArrayRowBits; ++j) {
                const std::uint32_t fuse = ArrayProgramFuse(i, j);
                if (UpdateProgress(fuse) != kSuccess) return kUserBreak;
                OpState.pgm_d = static_cast<std::uint32_t>(Inverted(fuse));
                ShiftBitStrobeRow_241(*s, static_cast<int>(OpState.pgm_d));
            }
        } else {
            // No progress here: the architecture rows are the last few fuses.
            for (int j = 0; j < StrobeRowShiftBits(i); ++j)
                ShiftBitStrobeRow_241(*s, Inverted(static_cast<std::uint32_t>(StrobeRowShiftFuse(i, j))));
        }
        RowStrobeStrobeRow_241(*s, kRowOrder[static_cast<std::size_t>(i)]);
        PulseStrobeRow_241(*s, PulseMode::Program);
    }
    return kSuccess;
}

int EraStrobeRow_241() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (SetupStrobeRow_241(*s, 1, power) != kSuccess) return kFailure;
    PulseStrobeRow_241(*s, PulseMode::Erase);
    return kSuccess;
}

int SecStrobeRow_241() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (SetupStrobeRow_241(*s, 1, power) != kSuccess) return kFailure;
    RowStrobeStrobeRow_241(*s, kRowOrder[kSecurityIndex]);
    PulseStrobeRow_241(*s, PulseMode::Program);
    return kSuccess;
}

void RegisterStrobedRowPld() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = [](int type) { return RdStrobeRow_241(type); };
    r.Program = [] { return PgmStrobeRow_241(); };
    r.Erase = [] { return EraStrobeRow_241(); };
    r.Security = [] { return SecStrobeRow_241(); };
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
