// PA7024 (record 204), PA7128 (205) and PA7140 (206). Read and Program are
// one walk over the part's cells, called with the operation type (Program
// passes 1): the programming loops skip every cell whose byte is FFh, write
// the others and compare each written cell with its read-back. Erase is three
// timed strobe pulses; Security writes a fixed security cell and logs what
// the chip answers, and no check follows it.
//
// The programming voltage (14.7 V) stays on its pin for the whole operation;
// the bytes carry the fuses uncomplemented, and bits without a fuse are
// written 1 so that they need no pulse.
#include "algo/pld/pa_arrays.h"

#include <array>
#include <optional>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1;
constexpr int kVcc5 = 50;
constexpr int kProgLevel = 147;  // 14.7 V
constexpr int kRestLevel = 50;
constexpr std::uint32_t kWriteUs = 10000, kEraseUs = 100000, kEraseMs = 100;
constexpr std::uint8_t kAllOnes = 0xFF;

constexpr int kPa7024 = 204, kPa7128 = 205, kPa7140 = 206;

// ---- Pin maps (socket pins) ----
constexpr EeCellPins kPins7024Dip24{13,
                                    false,
                                    {14, 15, 17, 18},
                                    16,
                                    25,
                                    {28, 29, 30, 31, 32, 33, 34, 35, 19, 20, 21, 22},
                                    8,
                                    4,
                                    {28, 29, 30, 31, 32, 33, 34, 35},
                                    {23, 26, 27},
                                    0};
constexpr EeCellPins kPins7024Plcc28{12,
                                     false,
                                     {13, 14, 16, 17},
                                     15,
                                     26,
                                     {29, 30, 31, 33, 34, 35, 36, 37, 19, 20, 21, 22},
                                     8,
                                     4,
                                     {29, 30, 31, 33, 34, 35, 36, 37},
                                     {23, 27, 28},
                                     0};
constexpr EeCellPins kPins7128{11,
                               true,
                               {12, 13, 15, 18},
                               14,
                               16,
                               {27, 28, 29, 30, 32, 33, 34, 24, 19, 20, 21, 22},
                               8,
                               4,
                               {27, 28, 29, 30, 32, 33, 34, 35},
                               {25, 26, 36, 37, 38},
                               23};
constexpr EeCellPins kPins7140Dip40{5,  false, {6, 7, 9, 10},
                                    8,  25,    {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27},
                                    7,  4,     {13, 14, 15, 16, 17, 18, 19, 20},
                                    {}, 0};
constexpr EeCellPins kPins7140Plcc44{4,  false, {5, 6, 8, 9},
                                     7,  26,    {12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 23, 27, 28},
                                     7,  4,     {12, 13, 14, 15, 16, 17, 18, 20},
                                     {}, 0};

constexpr KeyedPinMap<EeCellPins> kMaps7024[] = {{24, kPins7024Dip24}, {28, kPins7024Plcc28}};
constexpr KeyedPinMap<EeCellPins> kMaps7140[] = {{40, kPins7140Dip40}, {44, kPins7140Plcc44}};

// ---- PA7024 geometry (14,088 fuses) ----
constexpr int TermStart7024[] = {0, 8, 24, 32, 40, 16, 48, 56, 64, 72};
constexpr int Sec1Col7024[] = {84, 92, 100, 108, 116, 124, 128, 136, 144, 152, 160};
constexpr int Sec1Row7024[] = {6, 7, 8, 9, 10, 5, 4, 3, 2, 1, 0};
constexpr int Sec4Row7024[] = {0, 1, 2, 3, 4, 6, 7, 8};
constexpr int BitOrd7024[3][8] = {{0, 1, 2, 3, 4, 5, 6, 7}, {3, 0, 1, 2, 7, 4, 5, 6}, {1, 0, 2, 3, 5, 4, 6, 7}};

constexpr std::size_t U(int v) { return static_cast<std::size_t>(v); }

EeCell Cell(int row, int col, int plane = 0) {
    EeCell c;
    c.rowCode = row;
    c.colCode = col;
    c.plane = plane;
    c.fill = kAllOnes;
    return c;
}

EeCell A7024Sec0(int r, int c) {
    EeCell e = Cell(r, c);
    if (r < 10)
        for (int i = 0; i < 8; ++i) e.fuse[U(i)] = 168 * (TermStart7024[r] + i) + c;
    else
        for (int i = 0; i < 4; ++i) e.fuse[U(i)] = 13440 + 84 * i + c;
    return e;
}
EeCell A7024Sec1(int r, int c) {
    EeCell e = Cell(Sec1Row7024[r], c + 128);
    const int base = 168 * c + Sec1Col7024[r];
    if (r < 5) {
        for (int i = 0; i < 8; ++i) e.fuse[U(i)] = base + i;
    } else if (r == 5) {
        // Fuses 2 and 3 of this row sit on bits 3 and 2.
        constexpr int kBitOf[] = {0, 1, 3, 2};
        for (int i = 0; i < 4; ++i) e.fuse[U(kBitOf[i])] = base + i;
    } else {
        for (int i = 0; i < 8; ++i) e.fuse[U(7 - i)] = base + i;
    }
    return e;
}
EeCell A7024Sec2(int r, int) {
    EeCell e = Cell(r + 3, 213);
    for (int i = 0; i < 4; ++i) e.fuse[U(i)] = 13776 + 4 * r + i;
    return e;
}
EeCell A7024Sec3(int r, int) {
    EeCell e = Cell(r % 6 + 5, r / 6 + 213);
    for (int i = 0; i < 8; ++i) e.fuse[U(BitOrd7024[r % 3][i])] = 13784 + 8 * r + i;
    return e;
}
EeCell A7024Sec4(int r, int) {
    EeCell e = Cell(Sec4Row7024[r], 208);
    for (int i = 0; i < 8; ++i) e.fuse[U(7 - i)] = 14024 + 8 * r + i;
    return e;
}

constexpr EeSection kSections7024[] = {
    {0, 11, 0, 84, A7024Sec0},      {0, 11, 0, 80, A7024Sec1},   {0, 2, 213, 214, A7024Sec2},
    {0, 30, 0, 1, A7024Sec3, true}, {0, 8, 208, 209, A7024Sec4},
};

// ---- PA7128 geometry (8,488 fuses; product terms of 126 columns) ----
EeCell A7128Sec0(int r, int c) {
    EeCell e = Cell(r, c);
    if (r < 8)
        for (int i = 0; i < 8; ++i) e.fuse[U(i)] = 1008 * r + 126 * i + c;
    else
        for (int i = 0; i < 3; ++i) e.fuse[U(i)] = 8064 + 76 * i + c;
    return e;
}
EeCell A7128Sec1(int r, int c) {
    EeCell e = Cell(r, c + 128);
    const int t = 126 * c;
    switch (r) {
        case 0:
            for (int i = 0; i < 8; ++i) e.fuse[U(i)] = t + 78 + i;
            break;
        case 1:
            for (int i = 0; i < 4; ++i) e.fuse[U(i)] = t + 86 + i;
            e.fuse[4] = t + 76;
            e.fuse[5] = t + 77;
            e.fuse[6] = t + 90;
            e.fuse[7] = t + 91;
            break;
        case 6:
            e.fuse[0] = t + 124;
            e.fuse[1] = t + 125;
            break;
        default:
            for (int i = 0; i < 8; ++i) e.fuse[U(i)] = t + 76 + 8 * r + i;
            break;
    }
    return e;
}
EeCell A7128Sec2(int r, int c) {
    EeCell e = Cell(r, c + 128);
    if (r == 4 && c == 68) {
        for (int i = 0; i < 4; ++i) e.fuse[U(i)] = 8475 + i;
        for (int i = 0; i < 4; ++i) e.fuse[U(4 + i)] = 8292 + i;
    } else {
        for (int i = 0; i < 8; ++i) e.fuse[U(i)] = 7803 + 32 * r + 8 * c + i;
    }
    return e;
}
EeCell A7128Sec5(int, int c) {
    EeCell e = Cell(5, c + 128);
    for (int i = 0; i < 8; ++i) e.fuse[U(i)] = 7779 + 8 * c + i;
    return e;
}
EeCell A7128Sec4(int, int) {
    EeCell e = Cell(0, 255);
    for (int i = 0; i < 8; ++i) e.fuse[U(i)] = 8479 + i;
    return e;
}
EeCell A7128Sec3(int, int) {
    EeCell e = Cell(0, 197);
    for (int i = 0; i < 3; ++i) e.fuse[U(i)] = 8296 + i;
    e.fuse[3] = 8487;
    return e;
}

constexpr EeSection kSections7128[] = {
    {0, 9, 0, 76, A7128Sec0},  {0, 7, 0, 64, A7128Sec1},  {0, 5, 65, 69, A7128Sec2},
    {5, 6, 65, 68, A7128Sec5}, {0, 1, 64, 65, A7128Sec4}, {0, 1, 69, 70, A7128Sec3},
};

// ---- PA7140 geometry (22,103 fuses); the row code is the row ----
EeCell A7140Sec0(int r, int c) {
    EeCell e = Cell(r, c, 0);
    if (r == 0) {
        for (int i = 0; i < 2; ++i) e.fuse[U(i)] = 124 * i + c;
        for (int i = 2; i < 8; ++i) e.fuse[U(i)] = 248 + 176 * (i - 2) + c;
    } else if (r < 15) {
        for (int i = 0; i < 8; ++i) e.fuse[U(i)] = 1304 + 1408 * (r - 1) + 176 * i + c;
    } else {
        for (int i = 0; i < 2; ++i) e.fuse[U(i)] = 21016 + 176 * i + c;
        for (int i = 2; i < 5; ++i) e.fuse[U(i)] = 21368 + 124 * (i - 2) + c;
    }
    return e;
}
EeCell TermTail(EeCell e, int base, int r, int c) {
    const int bits = r == 6 ? 4 : 8;
    for (int i = 0; i < bits; ++i) e.fuse[U(i)] = base + 176 * c + 8 * r + i;
    return e;
}
EeCell A7140Sec1(int r, int c) { return TermTail(Cell(r, 59 - c, 1), 372, r, c); }
EeCell A7140Sec2(int r, int c) { return TermTail(Cell(r, c + 64, 1), 10932, r, c); }
EeCell A7140Sec3(int, int c) {
    EeCell e = Cell(0, c, 3);
    if (c < 12)
        for (int i = 0; i < 2; ++i) e.fuse[U(i)] = 21751 + 2 * c + i;
    else if (c < 14)
        for (int i = 0; i < 4; ++i) e.fuse[U(i)] = 21740 + 4 * (c - 12) + i;
    else
        for (int i = 0; i < 3; ++i) e.fuse[U(i)] = 21748 + i;
    return e;
}
EeCell A7140Sec4(int r, int c) {
    EeCell e = Cell(r, c | 0x60, 3);
    const int bits = r == 0 ? 8 : 5;
    for (int i = 0; i < bits; ++i) e.fuse[U(i)] = 21775 + 8 * r + 13 * c + i;
    return e;
}
EeCell A7140Sec5(int, int c) {
    EeCell e = Cell(0, c + 16, 3);
    for (int i = 0; i < 8; ++i) e.fuse[U(i)] = 22087 + 8 * c + i;
    return e;
}

constexpr EeSection kSections7140[] = {
    {0, 16, 0, 124, A7140Sec0}, {0, 7, 0, 60, A7140Sec1}, {0, 7, 0, 60, A7140Sec2},
    {0, 1, 0, 15, A7140Sec3},   {0, 2, 0, 24, A7140Sec4}, {0, 1, 0, 2, A7140Sec5},
};

// ---- Members ----
struct SecurityCell {
    int rowCode, colCode, plane;
    std::array<std::uint8_t, 2> bytes;  // written in turn; 0 ends
    const char* trace;
};

struct PaMember {
    int algo;
    std::span<const KeyedPinMap<EeCellPins>> maps;  // empty: the fixed map
    const EeCellPins* fixedPins;
    std::span<const EeSection> sections;
    bool clearsPlaneBits;    // the power-up also clears address bits 8..12
    bool floatsDataOnErase;  // data lines floated before each erase step
    bool eraseStrobeHeld;    // erase strobe held for a timed wait, not a timed pulse
    bool flushOnPowerDown;   // the power-down sends the queue
    bool floatsDataOnPowerDown;
    SecurityCell security;
};

constexpr PaMember kMembers[] = {
    {kPa7024,
     kMaps7024,
     nullptr,
     kSections7024,
     false,
     true,
     false,
     true,
     false,
     {2, 218, 0, {0xFE, 0}, "SecPA7024() read_d:%x"}},
    {kPa7128,
     {},
     &kPins7128,
     kSections7128,
     false,
     false,
     false,
     false,
     true,
     {0, 197, 0, {0xEF, 0}, "SecPA7128() read_d:%x"}},
    {kPa7140,
     kMaps7140,
     nullptr,
     kSections7140,
     true,
     false,
     true,
     false,
     false,
     {0, 15, 3, {0xEF, 0xFE}, "SecPA7140() read_d:%x"}},
};

const PaMember* MemberOf(int algo) {
    for (const PaMember& m : kMembers)
        if (m.algo == algo) return &m;
    return nullptr;
}

struct Session {
    const PaMember* m = nullptr;
    EeCellPins pins{};
    int vccp = kVcc5;
};

// The member and its pins; a package with no pin map is refused before any
// supply is switched on.
std::optional<Session> Begin(int algo) {
    Session s;
    s.m = MemberOf(algo);
    if (!s.m) return std::nullopt;
    if (s.m->fixedPins) {
        s.pins = *s.m->fixedPins;
    } else {
        const auto pins = PinMapFor(s.m->maps, PackagePinCount());
        if (!pins) {
            RefusePinMap("programmable array");
            return std::nullopt;
        }
        s.pins = *pins;
    }
    return s;
}

void PowerUp(Session& s, int type) {
    const EeCellPins& p = s.pins;
    OpState.ChkAfterSec = 0;
    USB_Func.ReadFunc = [p] { return EeQueuedWord(p); };
    EeDefineGroups(p);
    if (type == 1) pg.Vccp = kVcc5 * 10;
    s.vccp = type == 1 ? kVcc5 : OpState.VCCV;
    OpState.VCCP = s.vccp;
    HwFunc.SetPull(0, s.vccp);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    EeOpCode(p, 0);
    if (s.m->clearsPlaneBits) HwFunc.SetGroup(0, 8, 12, 0);
    HwFunc.SetPin(p.latch, kLow);
    HwFunc.SetPin(p.strobe, kLow);
    if (p.heldLow) HwFunc.SetPin(p.heldLow, kLow);
    HwFunc.VccOnOff(1, s.vccp);
    HwFunc.Delay(50);
    EeProgrammingVoltage(p, 1, kProgLevel);
    HwFunc.Delay(10);
}

void PowerDown(const Session& s) {
    const EeCellPins& p = s.pins;
    if (s.m->floatsDataOnPowerDown) HwFunc.FloatGroup(1, 0, 7);
    EeProgrammingVoltage(p, 0, kRestLevel);
    HwFunc.Delay(10);
    HwFunc.SetPin(p.vpp, kLow);
    HwFunc.VccOnOff(0, s.vccp);
    if (s.m->flushOnPowerDown) UsbFlush();
}

PowerScope Hold(const Session& s) {
    return PowerScope([&s] {
        PowerDown(s);
        PowerDownSocket();
    });
}

void WritePulse(const EeCellPins& p) {
    HwFunc.DelayQ(4);
    EeStrobePulse(p, kWriteUs);
}

// One cell: written first on a program (type 1), then read; the word kept
// for the loop's second pass. 3 when the user breaks off, else 1.
int CellStep(const EeCellPins& p, const EeCell& cell, int type, int index) {
    if (type == 1) {
        EeOpCode(p, kEeOpProgram);
        EeAddress(p, cell, 5);
        HwFunc.SetGroup(1, 0, 7, OpState.pgm_d);
        WritePulse(p);
        EeOpCode(p, kEeOpRead);
        UsbFlush();
    } else {
        EeOpCode(p, kEeOpRead);
        EeAddress(p, cell, 5);
    }
    const std::uint32_t word = EeReadCell(p);
    if (LptDirect) EeKeepWord(index, word);
    HwFunc.SetPin(p.latch, kLow);
    return PldProgress(8);
}

int Walk(const Session& s, int type) {
    const EeCellPins& p = s.pins;
    for (const EeSection& sec : s.m->sections) {
        FuseCell cell = [&](int r, int c, int, int mode, int index) { return CellStep(p, sec.at(r, c), mode, index); };
        FuseCheck check = [&](int r, int c, int, int mode) {
            const EeCell e = sec.at(r, c);
            if (mode == 1) {
                EeCellByte(e);
                return 1;
            }
            return EeDecodeCell(e, OpState.read_d, mode);
        };
        const int r = sec.columnFromRow
                          ? PldRowLoopPgm(sec.row0, sec.rowEnd, 0, cell, check, 0, type, 1)
                          : PldRowColLoopPgm(sec.row0, sec.rowEnd, sec.col0, sec.colEnd, cell, check, 0, type, 1);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int RdPgm(int algo, int type) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUp(*s, type);
    return Walk(*s, type);
}

int Erase(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUp(*s, 1);
    const EeCellPins& p = s->pins;
    for (int code : {kEeOpErase0, kEeOpErase2, kEeOpErase0}) {
        if (s->m->floatsDataOnErase) HwFunc.FloatGroup(1, 0, 7);
        EeOpCode(p, code);
        HwFunc.DelayQ(2);
        if (s->m->eraseStrobeHeld) {
            HwFunc.SetPin(p.strobe, kHigh);
            HwFunc.DelayMs(kEraseMs);
            HwFunc.SetPin(p.strobe, kLow);
        } else {
            EeStrobePulse(p, kEraseUs);
        }
        UsbFlush();
    }
    return kSuccess;
}

int Security(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    const SecurityCell& sc = s->m->security;
    std::uint32_t word = 0;
    {
        PowerScope power = Hold(*s);
        PowerUp(*s, 1);
        const EeCellPins& p = s->pins;
        EeCell cell;
        cell.rowCode = sc.rowCode;
        cell.colCode = sc.colCode;
        cell.plane = sc.plane;
        EeOpCode(p, kEeOpProgram);
        EeAddress(p, cell, 5);
        for (std::uint8_t b : sc.bytes) {
            if (!b) break;
            HwFunc.SetGroup(1, 0, 7, b);
            WritePulse(p);
        }
        EeOpCode(p, kEeOpRead);
        word = EeReadCell(p);
        HwFunc.SetPin(p.latch, kLow);
        power.Off();
    }
    if (!LptDirect) word = UsbExecute() == 1 ? USB_Func.ReadFunc() : 0;
    DbgPrintf(sc.trace, word);
    return kSuccess;
}

}  // namespace

int RdPgmPA7024(int type) { return RdPgm(kPa7024, type); }
int RdPgmPA7128(int type) { return RdPgm(kPa7128, type); }
int RdPgmPA7140(int type) { return RdPgm(kPa7140, type); }
int EraPA7024() { return Erase(kPa7024); }
int EraPA7128() { return Erase(kPa7128); }
int EraPA7140() { return Erase(kPa7140); }
int SecPA7024() { return Security(kPa7024); }
int SecPA7128() { return Security(kPa7128); }
int SecPA7140() { return Security(kPa7140); }

std::span<const EeSection> PaSections(int algo) {
    const PaMember* m = MemberOf(algo);
    return m ? m->sections : std::span<const EeSection>{};
}

void RegisterPaArrays() {
    struct Entry {
        int algo;
        int (*rdPgm)(int);
        int (*era)();
        int (*sec)();
    };
    constexpr Entry kEntries[] = {
        {kPa7024, RdPgmPA7024, EraPA7024, SecPA7024},
        {kPa7128, RdPgmPA7128, EraPA7128, SecPA7128},
        {kPa7140, RdPgmPA7140, EraPA7140, SecPA7140},
    };
    for (const Entry& e : kEntries) {
        AlgoRecord r;
        r.Group = 99;
        r.Read = e.rdPgm;
        r.Program = [f = e.rdPgm] { return f(1); };
        r.Erase = e.era;
        r.Security = e.sec;
        AddAlgoRecord(AlgoTableId::Main, e.algo, r);
    }
}

}  // namespace fennick
