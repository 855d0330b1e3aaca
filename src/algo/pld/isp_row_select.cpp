// The five-pin ISP PLDs with a row-select register. The part runs a small
// state machine: with the mode pin high a clock moves it (data in low: back
// to the identifier state; high: on to the next state), with mode low a
// clock shifts. Instructions are five bits, least significant first; a
// timed instruction runs from the first clock of its execute state until
// the state is left. A row is chosen by shifting a one-hot row-select
// register, then each of its one or two data registers is loaded and
// shifted out, or shifted in and programmed.
#include "algo/pld/isp_row_select.h"

#include <array>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1;
constexpr int kVcc = 50;  // 5.0 V for every variant

// Instructions.
constexpr int kInsSelectRow = 1, kInsShiftData = 2, kInsBulkErase = 3, kInsProgram0 = 7, kInsProgram1 = 8;
constexpr int kInsSecurity = 9, kInsLoad0 = 10, kInsLoad1 = 11, kInsIdentify = 17;

// Waits, us.
constexpr std::uint32_t kIdWaitUs = 100, kRowLoadWaitUs = 25, kEraseWaitUs = 200000;
constexpr std::uint32_t kAfterProgramUs = 200, kAfterEraseUs = 500;

constexpr int kIdBits = 8, kIdBytes = 5;
constexpr int kMakerChecked = 161;

// clang-format off
constexpr std::array<IspVariant, kIspVariantCount_292> IspVariantTbl_292 = {{
    // R    B     N  id   code  (unused) pins 1-16, 17-32, 33-48
    { 96,   80,  2,   1, 192, 0, {0xFCAF, 0xDDFF, 0xFFFB}},
    {102,  120,  2,   2, 195, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {108,  160,  2,   3, 198, 0, {0x003F, 0xFFFF, 0xFC00}},
    {120,  240,  2,   4, 201, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {156,  240,  2,   5, 202, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {110,   80,  2,  11, 193, 0, {0xFBFF, 0xFFFF, 0xFFFF}},
    {122,  120,  2,  12, 196, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {134,  160,  2,  13, 199, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {158,  240,  2,  14, 203, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {102,   40,  2,  21, 189, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {102,   40,  2,  21, 189, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {118,   80,  2,  18, 179, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {134,  120,  2,  19, 182, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {150,  160,  2,  20, 185, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {102,   80,  1,  44,  44, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {110,  160,  1,  41,  41, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {118,  160,  1,  45,  45, 0, {0x003F, 0xFFFF, 0xFC00}},
    {134,  240,  1,  46,  46, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {134,  320,  1,  43,  43, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {150,  320,  1,  47,  47, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {200,  400,  1,  36, 214, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {216,  240,  2,  33, 209, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {180,  338,  2,  34, 211, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {248,  640,  1,  35, 213, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {238,  800,  1,  37, 215, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {286, 1120,  1,  38, 216, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {180,  300,  2,  50, 227, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {180,  300,  2,  50, 228, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {180,  300,  2,  50, 229, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {170,  320,  1, 121, 255, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    {134,  240,  1, 120, 255, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    { 94,  160,  1, 119, 255, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
}};
// clang-format on

struct IspRowPins {
    int mode, clock, dataOut, dataIn, enable;
};
constexpr int kAdapterIsp = 82;
constexpr IspRowPins kPinsAdapter82{38, 35, 26, 16, 15};
constexpr IspRowPins kPinsOther{13, 11, 25, 12, 14};

// The module's values, set by every power-up.
struct IspWaits {
    std::uint32_t id = kIdWaitUs, rowLoad = kRowLoadWaitUs, erase = kEraseWaitUs, program = 0;
};

struct Session {
    IspVariant v{};
    IspRowPins pins{};
    IspWaits waits{};
};

void Clock(const Session& s) { PinPulse(s.pins.clock, kPulseHighLow); }

// The three moves of the state machine.
void IspStateIsp_292(const Session& s, int kind, std::uint32_t us) {
    const IspRowPins& p = s.pins;
    HwFunc.SetPin(p.mode, kHigh);
    if (kind == 0) {
        Clock(s);
        HwFunc.SetPin(p.mode, kLow);
        return;
    }
    HwFunc.SetPin(p.dataIn, kHigh);
    if (kind == 1 && us) HwFunc.DelayUs(us);
    Clock(s);
    HwFunc.SetPin(p.dataIn, kLow);
    HwFunc.SetPin(p.mode, kLow);
    if (kind == 2) {
        Clock(s);
        if (us) HwFunc.DelayUs(us);
    }
}

void ClockBit(const Session& s, int bit) {
    HwFunc.SetPin(s.pins.dataIn, bit & 1);
    Clock(s);
}

void IspInstrIsp_292(const Session& s, int code) {
    for (int i = 0; i < 5; ++i) ClockBit(s, (code >> i) & 1);
    HwFunc.SetPin(s.pins.dataIn, kLow);
}

void SelRowIsp_292(const Session& s, int row) {
    IspInstrIsp_292(s, kInsSelectRow);
    IspStateIsp_292(s, 1, 0);
    for (int i = 0; i < static_cast<int>(s.v.rows); ++i) ClockBit(s, i == row ? 1 : 0);
    HwFunc.SetPin(s.pins.dataIn, kLow);
    IspStateIsp_292(s, 1, 0);
}

void PowerDownIsp_292(const Session& s) {
    IspStateIsp_292(s, 0, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    UsbFlush();
}

// The 40-bit identification, least significant bit of byte 0 first; with
// mode 2 each bit also goes to the fuses after the map. Each byte is
// collected before the next on the queued models.
int RdIdIsp_292(const Session& s, int mode, std::array<int, kIdBytes>& bytes) {
    IspInstrIsp_292(s, kInsIdentify);
    IspStateIsp_292(s, 2, s.waits.id);
    IspStateIsp_292(s, 1, 0);
    for (int b = 0; b < kIdBytes; ++b) {
        PinSampler samples;
        for (int i = 0; i < kIdBits; ++i) {
            samples.Sample(s.pins.dataOut);
            Clock(s);
        }
        if (samples.Collect() != 1) return kFailure;
        int value = 0;
        for (int i = 0; i < kIdBits; ++i) {
            const int bit = samples.Next();
            value |= bit << i;
            if (mode == 2) SetBufBit(CurDev.Size + static_cast<std::uint32_t>(kIdBits * b + i), bit);
        }
        bytes[static_cast<std::size_t>(b)] = value;
    }
    return kSuccess;
}

// Powers the part and checks its identity: 1, or -1 after the power-down
// and " Invalid device ID.".
int PowerUpIsp_292(const Session& s, int mode) {
    const IspRowPins& p = s.pins;
    OpState.secchar = 0;
    OpState.VCCP = kVcc;
    HwFunc.SetPull(1, kVcc);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin = 1; pin <= 48; ++pin) {
        const int w = (pin - 1) / 16, bit = 15 - (pin - 1) % 16;
        if (!((s.v.mask[w] >> bit) & 1)) HwFunc.SetPin(pin, kLow);
    }
    HwFunc.SetPin(p.enable, kLow);
    HwFunc.GndPin(p.enable, 1);
    HwFunc.SetPin(p.mode, kLow);
    HwFunc.SetPin(p.dataIn, kLow);
    HwFunc.SetPin(p.clock, kLow);
    HwFunc.VccOnOff(1, kVcc);
    IspStateIsp_292(s, 0, 0);

    PinSampler samples;
    for (int i = 0; i < kIdBits; ++i) {
        samples.Sample(p.dataOut);
        Clock(s);
    }
    const bool collected = samples.Collect() == 1;
    const auto id = static_cast<std::uint32_t>(samples.NextBits(kIdBits));
    IspStateIsp_292(s, 1, 0);
    std::array<int, kIdBytes> bytes{};
    const bool read = collected && RdIdIsp_292(s, mode, bytes) == kSuccess;
    bool accepted = read && id == s.v.id;
    if (accepted && bytes[3] == kMakerChecked)
        accepted = bytes[2] == static_cast<int>(s.v.deviceCode) && (bytes[1] == 5 || bytes[1] == 37) && bytes[0] != 0;
    if (!accepted) {
        PowerDownIsp_292(s);
        LogPrintf(" Invalid device ID.");
        return kFailure;
    }
    return kSuccess;
}

// The first failing fuse of a row stays in FailAddr: the row is read to its
// end after a mismatch.
struct RowResult {
    int result = kSuccess;
    std::uint32_t failAddr = 0;
    void Take(int r) {
        if (result == kUserBreak || r == kSuccess) return;
        if (r == kUserBreak) {
            result = kUserBreak;
            return;
        }
        if (result == kSuccess) {
            result = r;
            failAddr = OpState.FailAddr;
        }
    }
    int Finish() const {
        if (result == kFailure) OpState.FailAddr = failAddr;
        return result;
    }
};

int RdRowIsp_292(const Session& s, int row, int type) {
    RowResult rr;
    const int bits = static_cast<int>(s.v.bits);
    for (int k = 0; k < static_cast<int>(s.v.regs); ++k) {
        IspInstrIsp_292(s, k == 0 ? kInsLoad0 : kInsLoad1);
        IspStateIsp_292(s, 2, s.waits.rowLoad);
        IspStateIsp_292(s, 1, 0);
        IspInstrIsp_292(s, kInsShiftData);
        IspStateIsp_292(s, 1, 0);
        PinSampler samples;
        for (int j = 0; j < bits; ++j) {
            samples.Sample(s.pins.dataOut);
            if (j + 1 < bits) Clock(s);
            if (!LptDirect || rr.result == kUserBreak) continue;
            OpState.read_d = static_cast<std::uint32_t>(samples.Next());
            rr.Take(PldFuseBit(IspFuse_292(s.v, row, k, j), 0, OpState.read_d, type));
        }
        if (!LptDirect) {
            if (samples.Collect() != 1) return kFailure;
            for (int j = 0; j < bits && rr.result != kUserBreak; ++j) {
                OpState.read_d = static_cast<std::uint32_t>(samples.Next());
                rr.Take(PldFuseBit(IspFuse_292(s.v, row, k, j), 0, OpState.read_d, type));
            }
        }
        IspStateIsp_292(s, 1, 0);
        if (rr.result == kUserBreak) break;
    }
    return rr.Finish();
}

// A confirmed abort completes the register being shifted, gives it no
// programming pulse and ends Program as the user's break.
int PgmRowIsp_292(const Session& s, int row) {
    for (int k = 0; k < static_cast<int>(s.v.regs); ++k) {
        IspInstrIsp_292(s, kInsShiftData);
        IspStateIsp_292(s, 1, 0);
        bool aborted = false;
        for (int j = 0; j < static_cast<int>(s.v.bits); ++j) {
            const std::uint32_t fuse = IspFuse_292(s.v, row, k, j);
            if (!aborted && UpdateProgress(fuse) != kSuccess) aborted = true;
            OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(fuse));
            ClockBit(s, static_cast<int>(OpState.pgm_d));
        }
        HwFunc.SetPin(s.pins.dataIn, kLow);
        IspStateIsp_292(s, 1, 0);
        if (aborted) return kUserBreak;
        IspInstrIsp_292(s, k == 0 ? kInsProgram0 : kInsProgram1);
        IspStateIsp_292(s, 2, s.waits.program);
        IspStateIsp_292(s, 1, kAfterProgramUs);
    }
    return kSuccess;
}

// The variant and pins of the selected device: none, with nothing powered,
// for a sub-algorithm outside the table.
std::optional<Session> Begin() {
    const auto v = IspVariantOf_292(SubAlgo);
    if (!v) {
        LogPrintf("Sub-algorithm %d is not a variant of algorithm %d.", static_cast<int>(SubAlgo), kAlgoIspRowSelect);
        return std::nullopt;
    }
    Session s;
    s.v = *v;
    s.pins = CurDev.AdtNo == kAdapterIsp ? kPinsAdapter82 : kPinsOther;
    s.waits.program = IspProgramWaitUs_292(SubAlgo);
    return s;
}

// Every exit of an operation leaves the socket idle; the record's own
// power-down comes first once the part is up.
struct Powered {
    explicit Powered(const Session& s) : session(s) {}
    ~Powered() {
        if (up) PowerDownIsp_292(session);
        PowerDownSocket();
    }
    const Session& session;
    bool up = false;
};

bool RowInMap(const Session& s, int row) {
    return static_cast<std::uint64_t>(row) * s.v.regs * s.v.bits < CurDev.Size;
}

}  // namespace

std::optional<IspVariant> IspVariantOf_292(int subAlgo) {
    if (subAlgo < 0 || subAlgo >= kIspVariantCount_292) return std::nullopt;
    return IspVariantTbl_292[static_cast<std::size_t>(subAlgo)];
}

std::uint32_t IspProgramWaitUs_292(int subAlgo) {
    if (subAlgo >= 14 && subAlgo <= 19) return 10000;
    if (subAlgo == 22 || subAlgo == 23 || (subAlgo >= 26 && subAlgo <= 28)) return 80000;
    return 40000;
}

std::uint32_t IspFuse_292(const IspVariant& v, int row, int reg, int bit) {
    return static_cast<std::uint32_t>(row) * v.regs * v.bits + static_cast<std::uint32_t>(reg) * v.bits +
           static_cast<std::uint32_t>(bit);
}

int RdIsp_292(int type) {
    auto s = Begin();
    if (!s) return kFailure;
    Powered power(*s);
    if (PowerUpIsp_292(*s, type) != kSuccess) return kFailure;
    power.up = true;
    int r = kSuccess;
    for (int row = 0; RowInMap(*s, row) && row < static_cast<int>(s->v.rows); ++row) {
        SelRowIsp_292(*s, row);
        r = RdRowIsp_292(*s, row, type);
        if (r != kSuccess) break;
    }
    return r;
}

int PgmIsp_292() {
    auto s = Begin();
    if (!s) return kFailure;
    Powered power(*s);
    if (PowerUpIsp_292(*s, 1) != kSuccess) return kFailure;
    power.up = true;
    int r = kSuccess;
    for (int row = 0; RowInMap(*s, row) && row < static_cast<int>(s->v.rows); ++row) {
        SelRowIsp_292(*s, row);
        r = PgmRowIsp_292(*s, row);
        if (r != kSuccess) break;
    }
    return r;
}

int EraIsp_292() {
    auto s = Begin();
    if (!s) return kFailure;
    Powered power(*s);
    if (PowerUpIsp_292(*s, 1) != kSuccess) return kFailure;
    power.up = true;
    IspInstrIsp_292(*s, kInsBulkErase);
    IspStateIsp_292(*s, 2, s->waits.erase);
    IspStateIsp_292(*s, 1, kAfterEraseUs);
    return kSuccess;
}

int SecIsp_292() {
    auto s = Begin();
    if (!s) return kFailure;
    Powered power(*s);
    if (PowerUpIsp_292(*s, 1) != kSuccess) return kFailure;
    power.up = true;
    IspInstrIsp_292(*s, kInsSecurity);
    IspStateIsp_292(*s, 2, s->waits.program);
    IspStateIsp_292(*s, 1, kAfterProgramUs);
    return kSuccess;
}

void RegisterIspRowSelect() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = RdIsp_292;
    r.Program = PgmIsp_292;
    r.Erase = EraIsp_292;
    r.Security = SecIsp_292;
    AddAlgoRecord(AlgoTableId::Main, kAlgoIspRowSelect, r);
}

}  // namespace fennick
