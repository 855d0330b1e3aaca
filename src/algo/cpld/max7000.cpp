// MAX 7000 EPLDs through their parallel programming interface on a socket
// adapter: a column register loaded through one data input per logic array
// block (LAB), a row chosen by a one-hot row register (two arrays) or by a
// row address bus, a sense path sampled on one data output per LAB, and
// program and bulk-erase pulses whose widths and programming voltage come
// from the chip's signature row. Every operation reads that row first and
// works on a physical image of the rows in the buffer, which the
// translators fill from and compare with the JEDEC fuse map.
#include "algo/cpld/max7000.h"

#include <array>
#include <optional>
#include <vector>

#include "algo/cpld/max7000_xlat.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kMsgIncorrectId = 208;
constexpr int kModeProgram = 1, kModeRead = 2;
constexpr int kTypeProgram = 1;
constexpr int kColumns = kMax7kColumns;
constexpr int kSamples = 16, kPasses = 5;
constexpr int kMarkerAll = 4095;
constexpr int kVpp10 = 100, kVpp12 = 120, kVppOff = 50;  // 0.1 V
constexpr int kVccProgram = 50;
constexpr int kGroupRsel = 2;

// Timing tables of the signature codes.
constexpr int kTbeMs[8] = {10, 20, 30, 40, 60, 100, 200, 500};
constexpr int kTpgMs[32] = {2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26,  28,  30,  34,
                            36, 38, 40, 44, 48, 52, 56, 60, 66, 72, 80, 90, 100, 130, 160, 200};
constexpr int kVpg[8] = {112, 115, 117, 120, 122, 125, 127, 130};

struct PinList {
    int n = 0;
    std::array<int, 8> p{};
};

struct Pins {
    PinList din, dout;
    int rsel0 = 0, rsel1 = 0, rsel2 = 0;
    int dclk = 0, rclk = 0, sclk = 0, sen = 0, pgm = 0, pulse = 0, era = 0, era2 = 0, aux = 0, vpp = 0;
    PinList raddr, raddrx;
    int sen2 = 0, xpin = 0;
};

constexpr PinList L(std::initializer_list<int> pins) {
    PinList l;
    for (int p : pins) l.p[static_cast<std::size_t>(l.n++)] = p;
    return l;
}

// One-hot row register records: the socket pins of each adapter set.
constexpr Pins Shift(PinList din, PinList dout, int rsel0, int rsel1, int rsel2, int dclk, int rclk, int sclk, int sen,
                     int pgm, int pulse, int era, int era2, int aux, int vpp) {
    Pins p;
    p.din = din;
    p.dout = dout;
    p.rsel0 = rsel0;
    p.rsel1 = rsel1;
    p.rsel2 = rsel2;
    p.dclk = dclk;
    p.rclk = rclk;
    p.sclk = sclk;
    p.sen = sen;
    p.pgm = pgm;
    p.pulse = pulse;
    p.era = era;
    p.era2 = era2;
    p.aux = aux;
    p.vpp = vpp;
    return p;
}

constexpr Pins kShift82Lab2 = Shift(L({7, 43}), L({23, 26}), 41, 40, 39, 6, 34, 45, 15, 20, 3, 9, 42, 10, 46);
constexpr Pins kShift82Lab4 =
    Shift(L({13, 22, 27, 36}), L({6, 15, 34, 43}), 20, 21, 23, 42, 18, 45, 40, 39, 3, 9, 38, 10, 46);
constexpr Pins kShift45 =
    Shift(L({36, 47, 2, 12}), L({26, 37, 8, 21}), 42, 46, 48, 20, 40, 22, 15, 14, 19, 33, 13, 10, 23);
constexpr Pins kShift46 =
    Shift(L({35, 46, 6, 14}), L({32, 36, 13, 23}), 43, 45, 48, 19, 40, 22, 17, 16, 25, 31, 15, 33, 30);
constexpr Pins kShift47 = Shift(L({27, 36, 40, 47, 2, 8, 1, 11}), L({32, 33, 37, 41, 7, 13, 18, 23}), 45, 4, 6, 17, 26,
                                22, 25, 38, 20, 12, 10, 14, 30);

// Row address records.
constexpr Pins Bus(PinList raddr, PinList din, PinList dout, PinList raddrx, int pulse, int sclk, int pgm, int sen,
                   int dclk, int era, int sen2, int era2, int vpp, int xpin) {
    Pins p;
    p.raddr = raddr;
    p.din = din;
    p.dout = dout;
    p.raddrx = raddrx;
    p.pulse = pulse;
    p.sclk = sclk;
    p.pgm = pgm;
    p.sen = sen;
    p.dclk = dclk;
    p.era = era;
    p.sen2 = sen2;
    p.era2 = era2;
    p.vpp = vpp;
    p.xpin = xpin;
    return p;
}

constexpr Pins kBus82Lab2 =
    Bus(L({41, 40, 39, 38, 36, 35, 34}), L({7, 43}), L({23, 26}), L({}), 3, 45, 20, 15, 6, 10, 42, 9, 46, 18);
constexpr Pins kBus82Lab4 = Bus(L({16, 20, 21, 23, 26, 28, 29, 33}), L({13, 22, 27, 36}), L({6, 15, 34, 43}),
                                L({18, 19}), 3, 45, 35, 41, 42, 10, 38, 7, 46, 0);
constexpr Pins kBus45Lab4 = Bus(L({43, 42, 46, 48, 1, 6, 4, 3}), L({36, 47, 2, 12}), L({26, 37, 8, 21}), L({40, 45}),
                                19, 22, 11, 17, 20, 10, 13, 34, 23, 0);
constexpr Pins kBus45Lab6 = Bus(L({45, 42, 46, 47, 2, 6, 4, 5}), L({34, 39, 48, 1, 9, 11}), L({26, 10, 41, 7, 14, 21}),
                                L({38, 40}), 19, 22, 16, 17, 20, 35, 15, 28, 23, 0);
constexpr Pins kBus46Lab4 = Bus(L({42, 43, 45, 48, 1, 4, 3, 5}), L({35, 46, 6, 14}), L({32, 36, 13, 23}), L({40, 41}),
                                25, 22, 12, 21, 19, 33, 15, 29, 30, 0);
constexpr Pins kBus46Lab6 = Bus(L({41, 42, 45, 47, 2, 4, 5, 7}), L({29, 38, 48, 1, 10, 12}), L({32, 33, 39, 9, 16, 23}),
                                L({37, 40}), 25, 22, 11, 21, 18, 34, 17, 27, 30, 0);
constexpr Pins kBus47 = Bus(L({45, 46, 47, 2, 6, 4, 3, 5}), L({35, 36, 40, 39, 9, 8, 14, 1}),
                            L({32, 33, 37, 41, 7, 13, 18, 23}), L({43, 42}), 20, 22, 34, 17, 21, 26, 16, 31, 30, 0);
constexpr Pins kBus4to8 = Bus(L({5, 6, 7, 8, 9, 10, 11, 12}), L({13, 14, 15, 16, 17, 18}), L({29, 30, 31, 32, 19, 20}),
                              L({37, 38}), 21, 22, 23, 25, 26, 27, 28, 40, 33, 0);
constexpr int kRelayPin4to8 = 34;

enum class Style { OneHot296, OneHot299, Address295 };

// The module's state of one operation.
struct OpContext {
    Style style = Style::OneHot296;
    int algo = 0;
    Pins pins{};
    int labs = 0, mainRows = 0, secondRows = 0, extraRows = 0;
    std::uint32_t mainStride = 0, secondStride = 0;
    int sigRow = 0;
    bool relay = false;  // adapters 4 to 8: VCC through the relay of pin 34
    Translator xlat;
};
OpContext cur;

// The signature codes of each record outlive an operation until a
// signature is read again.
struct Codes {
    int tbe, tpg, vpg, rev;
};
Codes codes296{6, 23, 5, 0}, codes299{0, 0, 0, 0}, codes295{6, 23, 5, 0};
Codes& CodesOf(int algo) { return algo == kAlgoMax7k299 ? codes299 : algo == kAlgoMax7k295 ? codes295 : codes296; }

bool In(int v, std::initializer_list<int> set) {
    for (int x : set)
        if (x == v) return true;
    return false;
}

std::optional<Pins> ShiftPins(int algo, int adapter, int sub) {
    if (algo == kAlgoMax7k299) return In(adapter, {47, 471}) ? std::optional(kShift47) : std::nullopt;
    if (In(adapter, {82, 129, 228, 371})) {
        if (sub == 0) return kShift82Lab2;
        if (sub == 1) return kShift82Lab4;
        return std::nullopt;
    }
    if (adapter == 45) return kShift45;
    if (adapter == 46) return kShift46;
    if (In(adapter, {47, 370, 471, 528})) return kShift47;
    return std::nullopt;
}

std::optional<Pins> BusPins(int adapter, int sub) {
    if (adapter == 82)
        return sub == 0 ? std::optional(kBus82Lab2) : sub == 1 ? std::optional(kBus82Lab4) : std::nullopt;
    if (adapter == 45)
        return sub == 1 ? std::optional(kBus45Lab4) : sub == 2 ? std::optional(kBus45Lab6) : std::nullopt;
    if (adapter == 46)
        return sub == 1 ? std::optional(kBus46Lab4) : sub == 2 ? std::optional(kBus46Lab6) : std::nullopt;
    if (adapter == 47) return kBus47;
    if (adapter >= 4 && adapter <= 8) {
        if (sub > 2) return std::nullopt;
        Pins p = kBus4to8;
        if (sub == 0) p.raddrx = {};
        return p;
    }
    return std::nullopt;
}

// The variant of the selected device; -1 before any supply when its
// sub-algorithm, adapter or package has no row.
int Prepare(int algo) {
    cur = {};
    cur.algo = algo;
    const int sub = SubAlgo;
    std::optional<Pins> pins;
    if (algo == kAlgoMax7k296) {
        constexpr int kLabs[4] = {2, 4, 0, 8}, kR2[4] = {21, 37, 0, 57};
        if (sub > 3 || kLabs[sub] == 0) {
            LogPrintf("Wrong setting!");
            return kFailure;
        }
        cur.style = Style::OneHot296;
        cur.labs = kLabs[sub];
        cur.secondRows = kR2[sub];
        cur.mainRows = 108;
        cur.mainStride = 8640;
        pins = ShiftPins(algo, static_cast<int>(CurDev.AdtNo), sub);
    } else if (algo == kAlgoMax7k299) {
        cur.style = Style::OneHot299;
        cur.labs = 8;
        cur.secondRows = 77;
        cur.mainRows = 106;
        cur.mainStride = 8480;
        pins = ShiftPins(algo, static_cast<int>(CurDev.AdtNo), sub);
    } else {
        if (sub > 3) {
            LogPrintf("Wrong setting!");
            return kFailure;
        }
        constexpr int kExtra[4] = {0, 8, 10, 0};
        cur.style = Style::Address295;
        cur.labs = 2 * (sub + 1);
        cur.extraRows = kExtra[sub];
        cur.mainStride = 19200;
        cur.sigRow = 124;
        cur.relay = CurDev.AdtNo >= 4 && CurDev.AdtNo <= 8;
        pins = BusPins(static_cast<int>(CurDev.AdtNo), sub);
    }
    cur.secondStride = static_cast<std::uint32_t>(kColumns * cur.secondRows);
    if (!pins || pins->din.n < cur.labs || pins->dout.n < cur.labs) return RefusePinMap("MAX 7000 adapter");
    cur.pins = *pins;
    XlatDevice d;
    d.algo = algo;
    d.subAlgo = sub;
    d.subAlgo1 = SubAlgo1;
    d.pins = PinInfo(CurDev.PinStyle).PinCount;
    d.size = CurDev.Size;
    d.name = CurDevName;
    auto xlat = MakeMax7kTranslator(d);
    if (!xlat) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    cur.xlat = std::move(*xlat);
    return kSuccess;
}

// The wait after every edge: queued only on record 296, on every model on
// 299, none in the clocks of 295.
void Wait() {
    if (cur.style == Style::OneHot296)
        HwFunc.DelayQ(5);
    else if (cur.style == Style::OneHot299)
        HwFunc.Delay(5);
}

void Edge(int pin, int level) {
    if (pin == 0) return;
    HwFunc.SetPin(pin, level);
    Wait();
}

int DinGroup() { return cur.style == Style::Address295 ? 1 : 0; }
int DoutGroup() { return cur.style == Style::Address295 ? 2 : 1; }

std::uint64_t LabMask() { return (1ull << cur.labs) - 1; }

void DataClkMax7k_296(std::uint64_t value) {
    const int g = DinGroup(), last = cur.labs - 1;
    if (cur.style == Style::Address295) {
        HwFunc.SetGroup(g, 0, last, value & LabMask());
        PinPulse(cur.pins.dclk, kPulseHighLow);
        HwFunc.SetGroup(g, 0, last, 0);
        return;
    }
    Wait();
    HwFunc.SetGroup(g, 0, last, value & LabMask());
    Wait();
    Edge(cur.pins.dclk, 1);
    Edge(cur.pins.dclk, 0);
    HwFunc.SetGroup(g, 0, last, 0);
    Wait();
}

void Clock(int pin) {
    if (cur.style == Style::Address295) {
        PinPulse(pin, kPulseHighLow);
        return;
    }
    Wait();
    Edge(pin, 1);
    Edge(pin, 0);
}

// The bus interface addresses rows: 0 to 127 on RADDR, above that bits 5
// and 6 move to RADDRX.
void SetRowAddrMax7k_295(int row) {
    std::uint64_t address = static_cast<std::uint64_t>(row);
    std::uint64_t extra = 0;
    if (row >= 128) {
        extra = ((address >> 5) & 1) | (((address >> 6) & 1) << 1);
        address &= ~0x60ull;
    }
    HwFunc.SetGroup(0, 0, cur.pins.raddr.n - 1, address);
    if (cur.pins.raddrx.n > 0) HwFunc.SetGroup(3, 0, cur.pins.raddrx.n - 1, extra);
}

void SelRowMax7k_296(int row, bool second) {
    if (cur.style == Style::Address295) return SetRowAddrMax7k_295(row);
    const int clocks = second ? cur.secondRows : cur.mainRows;
    for (int i = 0; i < clocks; ++i) {
        const bool hot = second ? clocks - i == row + 1 : row == clocks - 1 - i;
        if (hot) {
            if (second) {
                SetGroupPin(kGroupRsel, 2, 1);
            } else {
                SetGroupPin(kGroupRsel, 0, 1);
                SetGroupPin(kGroupRsel, 1, 1);
            }
        }
        Clock(cur.pins.rclk);
        if (hot) {
            if (second) {
                SetGroupPin(kGroupRsel, 2, 0);
            } else {
                SetGroupPin(kGroupRsel, 0, 0);
                SetGroupPin(kGroupRsel, 1, 0);
            }
        }
        Wait();
    }
}

void LoadMarkerMax7k_296(int row) {
    if (cur.style == Style::Address295) {
        const int sub = SubAlgo;
        if (sub == 0 && (row == 112 || row == 113)) {
            for (int g = 0; g < 8; ++g)
                for (int c = 0; c < 10; ++c) DataClkMax7k_296(c == 0 || c == 9 ? 3 : 0);
            return;
        }
        const std::uint64_t mark = sub == 0 ? 3 : 255;
        for (int g = 0; g < kSamples; ++g)
            for (int c = 0; c < 5; ++c) DataClkMax7k_296(c == 4 ? mark : 0);
        return;
    }
    for (int g = 0; g < kSamples; ++g)
        for (int c = 0; c < 5; ++c) DataClkMax7k_296(c == 4 ? kMarkerAll : 0);
}

std::uint32_t ImageBit(int lab, int row, int column, bool second) {
    const auto k = static_cast<std::uint32_t>(lab), r = static_cast<std::uint32_t>(row),
               c = static_cast<std::uint32_t>(column);
    if (second) return kMax7kSecondBase + cur.secondStride * k + kColumns * r + c;
    return kMax7kMainBase + cur.mainStride * k + kColumns * r + c;
}

void FillImageMax7k_296(int value) {
    for (std::uint32_t b = 0; b < kMax7kImageBits; ++b) SetBufBit(kMax7kMainBase + b, value);
}

// One row into the image: 1, or the result of an abort check (3, -1).
int ReadRow(int row, bool second) {
    LoadMarkerMax7k_296(row);
    const bool bus = cur.style == Style::Address295;
    const int passes = bus && SubAlgo != 0 && row > 87 && row != cur.sigRow ? 1 : kPasses;
    SelRowMax7k_296(row, second);
    std::vector<int> columns;
    const int g = DoutGroup(), last = cur.labs - 1;
    auto store = [&](std::uint64_t value, int column) {
        for (int k = 0; k < cur.labs; ++k)
            SetBufBit(ImageBit(k, row, column, second), static_cast<int>((value >> k) & 1));
    };
    for (int i = 0; i < passes; ++i) {
        if (bus) {
            HwFunc.DelayQ(5);
            if (SubAlgo != 0) {
                HwFunc.SetPin(cur.pins.sen2, 1);
                HwFunc.SetPin(cur.pins.sclk, 1);
                HwFunc.SetPin(cur.pins.sen, 1);
                HwFunc.SetPin(cur.pins.sclk, 0);
                HwFunc.SetPin(cur.pins.sen2, 0);
            } else {
                PinPulse(cur.pins.sclk, kPulseHighLow);
                HwFunc.SetPin(cur.pins.sen, 1);
            }
        } else {
            Edge(cur.pins.sclk, 1);
            Edge(cur.pins.sen, 1);
            Edge(cur.pins.sclk, 0);
        }
        for (int j = 0; j < kSamples; ++j) {
            if (j > 0) Clock(cur.pins.sclk);
            const int column = 75 + i - 5 * j;
            const std::uint64_t v = HwFunc.RdGroup(g, 0, last);
            if (LptDirect)
                store(v, column);
            else
                columns.push_back(column);
            if (bus || i < 3)
                for (int k = 0; k < cur.labs; ++k) {
                    const int r = CheckEvent(ImageBit(k, row, column, second));
                    if (r != kSuccess) return r;
                }
        }
        Edge(cur.pins.sen, 0);
        if (i < passes - 1) DataClkMax7k_296(0);
    }
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        for (int column : columns) store(HwFunc.GetGroup(g, 0, last), column);
    }
    return kSuccess;
}

int ShiftRowMax7k_296(int row, bool second) {
    const bool bus = cur.style == Style::Address295;
    for (int column = kColumns - 1; column >= 0; --column) {
        std::uint64_t v = 0;
        for (int k = 0; k < cur.labs; ++k)
            v |= static_cast<std::uint64_t>(GetBufBit(ImageBit(k, row, column, second)) & 1) << k;
        DataClkMax7k_296(v);
        if (bus || column >= kColumns - 45)
            for (int k = 0; k < cur.labs; ++k) {
                const int r = CheckEvent(ImageBit(k, row, column, second));
                if (r != kSuccess) return r;
            }
    }
    return kSuccess;
}

void PgmPulseMax7k_296() {
    const int ms = kTpgMs[CodesOf(cur.algo).tpg & 31];
    if (cur.style == Style::Address295) {
        HwFunc.SetPin(cur.pins.pgm, 1);
        HwFunc.SetPin(cur.pins.sen, 1);
        if (cur.pins.xpin) HwFunc.SetPin(cur.pins.xpin, 1);
        HwFunc.SetPin(cur.pins.pulse, 0);
        HwFunc.DelayMs(static_cast<std::uint32_t>(ms));
        HwFunc.SetPin(cur.pins.pulse, 1);
        if (cur.pins.xpin) HwFunc.SetPin(cur.pins.xpin, 0);
        HwFunc.SetPin(cur.pins.sen, 0);
        HwFunc.SetPin(cur.pins.pgm, 0);
        DataClkMax7k_296(0);
        return;
    }
    Edge(cur.pins.pgm, 1);
    Edge(cur.pins.sen, 1);
    Edge(cur.pins.pulse, 0);
    HwFunc.DelayMs(static_cast<std::uint32_t>(ms));
    Edge(cur.pins.pulse, 1);
    Edge(cur.pins.sen, 0);
    Edge(cur.pins.pgm, 0);
    DataClkMax7k_296(0);
}

// Shift, select, pulse: the row is pulsed only when the whole row went in.
int ProgramRow(int row, bool second) {
    const int r = ShiftRowMax7k_296(row, second);
    if (r != kSuccess) return r;
    SelRowMax7k_296(row, second);
    PgmPulseMax7k_296();
    if (cur.style == Style::Address295) UsbFlush();
    return kSuccess;
}

// Signature decoders.
struct Signature {
    std::array<std::uint8_t, 10> bytes{};
    Codes codes{};
};

// Columns 0, 5 ... 75 (+ offset) of a LAB's signature row as two bytes,
// the earliest column most significant.
std::pair<std::uint8_t, std::uint8_t> SplitPair(int lab, int offset) {
    unsigned a = 0, b = 0;
    for (int n = 0; n < kSamples; ++n) {
        const int bit = GetBufBit(ImageBit(lab, cur.sigRow, 5 * n + offset, false)) & 1;
        if (n < 8)
            a |= static_cast<unsigned>(bit) << (7 - n);
        else
            b |= static_cast<unsigned>(bit) << (15 - n);
    }
    return {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
}

void PairInto(Signature& s, int index, int lab, int offset) {
    const auto [a, b] = SplitPair(lab, offset);
    s.bytes[static_cast<std::size_t>(index)] = a;
    s.bytes[static_cast<std::size_t>(index + 1)] = b;
}

void CodesFrom89(Signature& s) { s.codes = {s.bytes[8] >> 5, s.bytes[8] & 31, s.bytes[9] >> 5, s.bytes[9] & 31}; }

bool TextAt(const Signature& s, int first, const char* text) {
    for (int i = 0; text[i]; ++i)
        if (s.bytes[static_cast<std::size_t>(first + i)] != static_cast<std::uint8_t>(text[i])) return false;
    return true;
}

// 1 when the signature is accepted; the codes are then the chip's.
int Decode(Signature& s) {
    const int sub = SubAlgo;
    auto labsAtColumn = [&](int labs, int offset) {
        for (int j = 0; j < labs; ++j) PairInto(s, 2 * j, j, offset);
    };
    if (cur.style == Style::Address295) {
        switch (sub) {
            case 0:
                for (int i = 0; i < 10; ++i) {
                    unsigned v = 0;
                    for (int j = 0; j < 8; ++j)
                        v |= static_cast<unsigned>(GetBufBit(ImageBit(0, cur.sigRow, 8 * i + j, false)) & 1) << j;
                    s.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
                }
                s.codes = {s.bytes[0] & 7, s.bytes[0] >> 3, s.bytes[1] & 7, s.bytes[1] >> 3};
                return TextAt(s, 2, "ALTERA9") ? kSuccess : kFailure;
            case 1:
                labsAtColumn(4, 0);
                PairInto(s, 8, 0, 1);
                CodesFrom89(s);
                if (!TextAt(s, 0, "ALTERA9")) return kFailure;
                return PinInfo(CurDev.PinStyle).PinCount != 68 || s.codes.rev == 0 ? kSuccess : kFailure;
            case 2:
                labsAtColumn(5, 0);
                CodesFrom89(s);
                return TextAt(s, 0, "ALTERA9") && s.codes.rev == 0 ? kSuccess : kFailure;
            default:
                labsAtColumn(5, 0);
                s.codes = {5, 21, 4, 0};
                return kSuccess;
        }
    }
    if (cur.style == Style::OneHot296 && sub == 0) {
        for (int off = 0; off < 2; ++off)
            for (int j = 0; j < 2; ++j) PairInto(s, 4 * off + 2 * j, j, off);
        PairInto(s, 8, 0, 2);
        CodesFrom89(s);
        return TextAt(s, 0, "ALTERA98") && s.codes.rev == 0 ? kSuccess : kFailure;
    }
    if (cur.style == Style::OneHot296 && sub == 1) {
        labsAtColumn(4, 0);
        PairInto(s, 8, 0, 1);
        CodesFrom89(s);
        return TextAt(s, 2, "TERA9") && s.codes.rev <= 2 ? kSuccess : kFailure;
    }
    labsAtColumn(5, 0);
    CodesFrom89(s);
    return TextAt(s, 0, "ALTERA9") && s.codes.rev <= 2 ? kSuccess : kFailure;
}

int ReadSignature(int mode) {
    const int r = ReadRow(cur.sigRow, false);
    if (r != kSuccess) return r;
    Signature s;
    const int ok = Decode(s);
    for (std::uint8_t b : s.bytes) DbgPrintf("%02x %c", b, b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
    const Codes c = s.codes;
    const bool bus = cur.style == Style::Address295;
    DbgPrintf(bus ? "Tbe = %03d, %03d" : "Tbe:%03d, %03d", c.tbe, kTbeMs[c.tbe & 7]);
    DbgPrintf(bus ? "Tpg = %03d, %03d" : "Tpg:%03d, %03d", c.tpg, kTpgMs[c.tpg & 31]);
    DbgPrintf(bus ? "Vpg = %03d, %03d" : "Vpg:%03d, %03d", c.vpg, kVpg[c.vpg & 7]);
    DbgPrintf(bus ? "RevID = %d" : "RevId:%d", c.rev);
    if (ok != kSuccess) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    CodesOf(cur.algo) = c;
    if (mode == kModeProgram) {
        HwFunc.SetLevel(1, kVpg[c.vpg & 7]);
        HwFunc.SetLevel(2, kVpg[c.vpg & 7]);
    }
    HwFunc.Delay(100);
    return kSuccess;
}

void PowerDown() {
    if (cur.style == Style::Address295) {
        HwFunc.SetLevel(1, kVppOff);
        HwFunc.SetLevel(2, kVppOff);
        HwFunc.Delay(100);
        HwFunc.VppPin(cur.pins.vpp, 0);
        HwFunc.Delay(10);
        HwFunc.VccOnOff(0, OpState.VCCP);
        if (cur.relay) HwFunc.VccRelayPin(kRelayPin4to8, 0);
        return;
    }
    VppPinSwitch(cur.pins.vpp, 0, kVppOff);
    HwFunc.Delay(cur.style == Style::OneHot299 ? 100 : 10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    UsbFlush();
}

void PowerUp(int mode) {
    auto& s = OpState;
    const Pins& p = cur.pins;
    s.ChkAfterSec = 0;
    const auto group = [](int g, const PinList& l, int n) {
        switch (n) {
            case 2:
                SetPinGroup(g, {l.p[0], l.p[1]});
                break;
            case 4:
                SetPinGroup(g, {l.p[0], l.p[1], l.p[2], l.p[3]});
                break;
            case 6:
                SetPinGroup(g, {l.p[0], l.p[1], l.p[2], l.p[3], l.p[4], l.p[5]});
                break;
            case 7:
                SetPinGroup(g, {l.p[0], l.p[1], l.p[2], l.p[3], l.p[4], l.p[5], l.p[6]});
                break;
            case 8:
                SetPinGroup(g, {l.p[0], l.p[1], l.p[2], l.p[3], l.p[4], l.p[5], l.p[6], l.p[7]});
                break;
            default:
                SetPinGroup(g, {});
        }
    };
    if (cur.style == Style::Address295) {
        group(0, p.raddr, p.raddr.n);
        group(1, p.din, cur.labs);
        group(2, p.dout, cur.labs);
        group(3, p.raddrx, p.raddrx.n);
        s.VCCP = mode == kModeProgram ? kVccProgram : s.VCCV;
        DbgPrintf("%s VCCP:%d", CurDevName, s.VCCP);
        HwFunc.SetPull(0, 33);
        HwFunc.SetLevels(0, 0, 0, 0);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(100);
        ReleasePins(1, 48);
        HwFunc.SetPin(p.pulse, 1);
        if (cur.relay) HwFunc.VccRelayPin(kRelayPin4to8, 1);
        HwFunc.VccOnOff(1, s.VCCP);
        HwFunc.Delay(10);
        HwFunc.VppPin(p.vpp, 1);
        HwFunc.SetLevel(1, kVpp12);
        HwFunc.SetLevel(2, kVpp12);
        HwFunc.Delay(25);
        if (p.xpin) HwFunc.SetPin(p.xpin, 0);
        HwFunc.SetGroup(0, 0, p.raddr.n - 1, 0);
        HwFunc.SetGroup(1, 0, cur.labs - 1, 0);
        if (p.raddrx.n > 0) HwFunc.SetGroup(3, 0, p.raddrx.n - 1, 0);
        for (int pin : {p.sclk, p.pgm, p.sen, p.dclk, p.era, p.sen2, p.era2}) HwFunc.SetPin(pin, 0);
        return;
    }
    group(0, p.din, cur.labs);
    group(1, p.dout, cur.labs);
    SetPinGroup(kGroupRsel, {p.rsel0, p.rsel1, p.rsel2});
    if (mode == kModeProgram) {
        s.VCCP = kVccProgram;
    } else if (cur.style == Style::OneHot299) {
        s.VCCP = LptDirect ? s.VCCV : 45;
    } else {
        s.VCCP = s.VCCV - 3;
        if (HwModel == 4 && (CurDevName.starts_with("EPM7064S") || CurDevName.starts_with("EPM7128S"))) s.VCCP = 45;
        if (CurDev.AdtNo == 528) s.VCCP = s.VCCV;
    }
    DbgPrintf("%s VCCP:%d", CurDevName, s.VCCP);
    HwFunc.SetPull(0, s.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(p.pulse, 1);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.Delay(10);
    const bool v12 = cur.style == Style::OneHot299 || CurDevName == "EPM7128E";
    VppPinSwitch(p.vpp, 1, v12 ? kVpp12 : kVpp10);
    HwFunc.Delay(25);
    HwFunc.SetGroup(0, 0, cur.labs - 1, 0);
    HwFunc.SetGroup(kGroupRsel, 0, 2, 0);
    for (int pin : {p.era, p.aux, p.rclk, p.era2, p.pgm, p.sen, p.dclk, p.sclk}) HwFunc.SetPin(pin, 0);
}

// Prepare, then one power cycle with the signature read first.
template <typename Body>
int Operation(int algo, int mode, int sigMode, Body body) {
    if (Prepare(algo) != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDown();
        PowerDownSocket();
    });
    PowerUp(mode);
    const int sig = ReadSignature(sigMode);
    if (sig != kSuccess) return sig;
    return body();
}

// The rows an operation walks, in order: (row, second array).
std::vector<std::pair<int, bool>> Rows() {
    std::vector<std::pair<int, bool>> rows;
    if (cur.style != Style::Address295) {
        for (int r = 1; r < cur.mainRows; ++r) rows.emplace_back(r, false);
        for (int r = 1; r < cur.secondRows; ++r) rows.emplace_back(r, true);
        return rows;
    }
    if (SubAlgo == 0) {
        for (int r = 0; r <= 113; ++r)
            if (r != 103 && (r < 106 || r > 111)) rows.emplace_back(r, false);
        return rows;
    }
    for (int r = 0; r <= 99; ++r) rows.emplace_back(r, false);
    rows.emplace_back(112, false);
    rows.emplace_back(113, false);
    for (int base : {128, 160, 192, 224})
        for (int r = base; r < base + cur.extraRows; ++r) rows.emplace_back(r, false);
    return rows;
}

int Read(int algo, int type) {
    return Operation(algo, kModeRead, type, [type] {
        for (const auto& [row, second] : Rows()) {
            if (cur.style == Style::Address295 && row == cur.sigRow) continue;
            const int r = ReadRow(row, second);
            if (r != kSuccess) return r;
        }
        return RunTranslator(cur.xlat, type);
    });
}

int Program(int algo) {
    return Operation(algo, kModeProgram, kModeProgram, [] {
        FillImageMax7k_296(1);
        RunTranslator(cur.xlat, kTypeProgram);
        for (const auto& [row, second] : Rows()) {
            const int r = ProgramRow(row, second);
            if (r != kSuccess) return r;
        }
        return kSuccess;
    });
}

int Erase(int algo) {
    return Operation(algo, kModeProgram, kModeProgram, [] {
        const Pins& p = cur.pins;
        const int ms = kTbeMs[CodesOf(cur.algo).tbe & 7];
        if (cur.style == Style::Address295) {
            const bool sen2 = SubAlgo != 0;
            HwFunc.SetPin(p.pgm, 1);
            HwFunc.Delay(5);
            HwFunc.SetPin(p.era2, 1);
            HwFunc.SetPin(p.era, 1);
            HwFunc.Delay(5);
            HwFunc.SetPin(p.pulse, 0);
            HwFunc.DelayMs(static_cast<std::uint32_t>(ms));
            HwFunc.SetPin(p.pulse, 1);
            HwFunc.Delay(5);
            if (sen2) HwFunc.SetPin(p.sen2, 1);
            HwFunc.SetPin(p.era, 0);
            HwFunc.SetPin(p.era2, 0);
            if (sen2) HwFunc.SetPin(p.sen2, 0);
            HwFunc.Delay(5);
            HwFunc.SetPin(p.pgm, 0);
            // The erase takes the signature row too: it goes back from the
            // image the signature step read.
            return ProgramRow(cur.sigRow, false);
        }
        Edge(p.pgm, 1);
        Edge(p.era, 1);
        Edge(p.pulse, 0);
        HwFunc.DelayMs(static_cast<std::uint32_t>(ms));
        Edge(p.pulse, 1);
        Edge(p.era2, 1);
        Edge(p.era, 0);
        Edge(p.era2, 0);
        Edge(p.pgm, 0);
        return kSuccess;
    });
}

int Security(int algo) {
    return Operation(algo, kModeProgram, kModeProgram, [] {
        if (cur.style == Style::OneHot296) ReadRow(108, false);  // the part's own order: a dummy read first
        FillImageMax7k_296(0);
        if (cur.style == Style::Address295) return ProgramRow(116, false);
        return ProgramRow(0, true);
    });
}

// The records' entries.
int RdMax7k_295(int type) { return Read(kAlgoMax7k295, type); }
int PgmMax7k_295() { return Program(kAlgoMax7k295); }
int EraMax7k_295() { return Erase(kAlgoMax7k295); }
int SecMax7k_295() { return Security(kAlgoMax7k295); }
int RdMax7k_296(int type) { return Read(kAlgoMax7k296, type); }
int PgmMax7k_296() { return Program(kAlgoMax7k296); }
int EraMax7k_296() { return Erase(kAlgoMax7k296); }
int SecMax7k_296() { return Security(kAlgoMax7k296); }
int RdMax7k_299(int type) { return Read(kAlgoMax7k299, type); }
int PgmMax7k_299() { return Program(kAlgoMax7k299); }
int EraMax7k_299() { return Erase(kAlgoMax7k299); }
int SecMax7k_299() { return Security(kAlgoMax7k299); }

struct Max7kEntries {
    int algo;
    int (*read)(int);
    int (*program)();
    int (*erase)();
    int (*security)();
};
constexpr Max7kEntries kEntries[] = {
    {kAlgoMax7k295, RdMax7k_295, PgmMax7k_295, EraMax7k_295, SecMax7k_295},
    {kAlgoMax7k296, RdMax7k_296, PgmMax7k_296, EraMax7k_296, SecMax7k_296},
    {kAlgoMax7k299, RdMax7k_299, PgmMax7k_299, EraMax7k_299, SecMax7k_299},
};

}  // namespace

void RegisterMax7000() {
    for (const Max7kEntries& e : kEntries) {
        AlgoRecord r;
        r.Group = 99;
        r.Kind = 0;
        r.Read = e.read;
        r.Program = e.program;
        r.Erase = e.erase;
        r.Security = e.security;
        AddAlgoRecord(AlgoTableId::Main, e.algo, r);
    }
}

}  // namespace fennick
