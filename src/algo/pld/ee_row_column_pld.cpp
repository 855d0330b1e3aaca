// Records 201, 202 and 203: 44 or 36 input columns, the address group's low
// six bits the column code and its high five the row code, an operation code
// of two or three bits (1 read, 3 program and security, 0 and 2 erase
// steps). The bytes are written and read uncomplemented, bit for bit.
#include "algo/pld/ee_row_column_pld.h"

#include <array>
#include <bit>
#include <optional>

#include "catalogue/current_device.h"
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
#include "algo/pld/fuse_map_records.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1;
constexpr int kVcc5 = 50;
constexpr int kRestLevel = 50;
constexpr std::uint32_t kWriteUs = 10000, kLongEraseUs = 100000, kShortEraseUs = 10000;
constexpr int kSecurityRow = 27, kSecurityCol = 44;
constexpr std::uint8_t kSecurityByte = 0xFE;

constexpr int k201 = 201, k202 = 202, k203 = 203;

constexpr std::size_t U(int v) { return static_cast<std::size_t>(v); }

EeCell Cell(int row, int col, std::uint8_t fill = 0) {
    EeCell c;
    c.rowCode = row;
    c.colCode = col;
    c.fill = fill;
    return c;
}

// ---- Record 202: 132 product terms of 44 columns ----
EeCell R202Sec0(int r, int c) {
    EeCell e = Cell(r, c);
    const int bits = r < 16 ? 8 : 4;
    for (int i = 0; i < bits; ++i) e.fuse[U(i)] = (r < 16 ? 352 * r : 5632) + 44 * i + c;
    return e;
}
// Configuration cells: four bits a macrocell on the deep configuration,
// two on the other.
EeCell R202Sec1Deep(int r, int) {
    EeCell e = Cell(r + 17, 44);
    for (int k = 0; k < 4; ++k) e.fuse[U(2 * k)] = 5808 + 4 * r + k;
    return e;
}
EeCell R202Sec1(int r, int) {
    EeCell e = Cell(r + 17, 44);
    e.fuse[0] = 5808 + 2 * r;
    e.fuse[2] = 5809 + 2 * r;
    return e;
}
EeCell R202Sec2(int, int) {
    EeCell e = Cell(28, 44);
    e.fuse[0] = 5848;
    return e;
}
EeCell R202Sec3(int r, int) {
    EeCell e = Cell(r + 29, 63);
    for (int i = 0; i < 8; ++i) e.fuse[U(7 - i)] = 5849 + 8 * r + i;
    return e;
}

constexpr EeSection kSections202Deep[] = {
    {0, 17, 0, 44, R202Sec0}, {0, 10, 44, 45, R202Sec1Deep}, {0, 1, 44, 45, R202Sec2}, {0, 3, 63, 64, R202Sec3}};
constexpr EeSection kSections202[] = {{0, 17, 0, 44, R202Sec0}, {0, 10, 44, 45, R202Sec1}};

// ---- Record 201: 92 product terms of 44 columns, rows of uneven length ----
constexpr int RowCode201[] = {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16};
constexpr std::uint8_t RowMask201[] = {0xFF, 0xFF, 0xFC, 0xFC, 0xFC, 0xC0, 0xFF, 0xFF,
                                       0xFF, 0xF0, 0xFC, 0xF0, 0xFF, 0xFC, 0x0F};
constexpr int RowStart201[] = {0, 8, 16, 22, 28, 34, 36, 44, 52, 60, 64, 70, 74, 82, 88};
static_assert(RowStart201[14] + std::popcount(RowMask201[14]) == 92);

EeCell R201Sec0(int r, int c) {
    EeCell e = Cell(RowCode201[r], c);
    int n = 0;
    for (int i = 0; i < 8; ++i)
        if (RowMask201[r] & (1u << i)) e.fuse[U(i)] = 44 * (RowStart201[r] + n++) + c;
    return e;
}
EeCell R201Sec1(int r, int) {
    EeCell e = Cell(r + 17, 44);
    for (int k = 0; k < 4; ++k) e.fuse[U(2 * k)] = 4048 + 4 * r + k;
    return e;
}
constexpr EeSection kSections201[] = {{0, 15, 0, 44, R201Sec0}, {0, 10, 44, 45, R201Sec1}};

// ---- Record 203: 113 product terms of 36 columns ----
constexpr int RowCode203[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16};
constexpr int ColCode203[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 20, 21,
                              18, 19, 24, 25, 22, 23, 28, 29, 26, 27, 32, 33, 30, 31, 36, 37, 40, 41};

EeCell R203Sec0(int r, int c) {
    EeCell e = Cell(RowCode203[r], ColCode203[c]);
    if (r < 13) {
        for (int i = 0; i < 8; ++i) e.fuse[U(i)] = 288 * r + 36 * i + c;
    } else if (r == 13) {
        for (int i = 0; i < 7; ++i) e.fuse[U(i)] = 3744 + 36 * i + c;
    } else {
        e.fuse[3] = 3996 + c;
        e.fuse[4] = 4032 + c;
    }
    return e;
}
EeCell R203Sec1(int r, int) {
    EeCell e = Cell(r + 17, 44);
    for (int k = 0; k < 4; ++k) e.fuse[U(2 * k)] = 4068 + 4 * r + k;
    return e;
}
// The cell shares the security bit (bit 0): a program writes it 1.
EeCell R203Sec2(int, int) {
    EeCell e = Cell(kSecurityRow, kSecurityCol, 0x01);
    e.fuse[2] = 4100;
    e.fuse[4] = 4101;
    return e;
}
EeCell R203Sec3(int r, int) {
    EeCell e = Cell(r + 17, 63);
    for (int i = 0; i < 8; ++i) e.fuse[U(i)] = 4102 + 8 * r + i;
    return e;
}
constexpr EeSection kSections203[] = {
    {0, 15, 0, 36, R203Sec0}, {0, 8, 44, 45, R203Sec1}, {0, 1, 44, 45, R203Sec2}, {0, 8, 63, 64, R203Sec3}};

// ---- Pins (socket pins) ----
constexpr EeCellPins kPins24{13, false, {14, 15, 17},
                             16, 18,    {28, 29, 30, 31, 32, 33, 19, 20, 21, 22, 23},
                             6,  5,     {28, 29, 30, 31, 32, 33, 34, 35},
                             {}, 0};
constexpr EeCellPins kPins28{12, false, {13, 14, 16},
                             15, 17,    {29, 30, 31, 33, 34, 35, 19, 20, 21, 22, 23},
                             6,  5,     {29, 30, 31, 33, 34, 35, 36, 37},
                             {}, 0};
constexpr EeCellPins kPins201{13, true, {14, 15, 17},
                              16, 18,   {28, 29, 30, 31, 32, 33, 19, 20, 21, 22, 23},
                              6,  5,    {28, 29, 30, 31, 32, 33, 34, 35},
                              {}, 0};
constexpr EeCellPins kPins203{
    15, true, {16, 17}, 18, 19, {26, 27, 28, 29, 30, 31, 20, 21, 22, 23, 25}, 6, 5, {26, 27, 28, 29, 30, 31, 32, 33},
    {}, 0};

constexpr KeyedPinMap<EeCellPins> kMaps202[] = {{24, kPins24}, {28, kPins28}};

struct Member {
    int algo;
    std::span<const KeyedPinMap<EeCellPins>> maps;  // empty: the fixed map
    const EeCellPins* fixedPins;
    int vppBySubAlgo0, vpp;  // 0.1 V: with SubAlgo 0, and otherwise
    std::uint32_t lastEraseBySubAlgo0, lastErase;
    int levelA;             // HwFunc.SetLevels first level at power-up
    std::uint32_t vppWait;  // HwFunc.Delay after the programming voltage
    bool floatsDataOnPowerDown, flushOnPowerDown;
    bool clearsRows7And9;  // the program first writes 00h at row codes 7 and 9
};

constexpr Member kMembers[] = {
    {k202, kMaps202, nullptr, 155, 147, kShortEraseUs, kLongEraseUs, 0, 50, true, false, false},
    {k201, {}, &kPins201, 155, 147, kShortEraseUs, kLongEraseUs, 50, 0, false, true, true},
    {k203, {}, &kPins203, 142, 142, kShortEraseUs, kShortEraseUs, 50, 0, false, false, false},
};

const Member* MemberOf(int algo) {
    for (const Member& m : kMembers)
        if (m.algo == algo) return &m;
    return nullptr;
}

struct Session {
    const Member* m = nullptr;
    EeCellPins pins{};
    int vccp = kVcc5;
    int vppLevel = 0;
    std::uint32_t lastEraseUs = 0;
};

std::optional<Session> Begin(int algo) {
    Session s;
    s.m = MemberOf(algo);
    if (!s.m) return std::nullopt;
    if (s.m->fixedPins) {
        s.pins = *s.m->fixedPins;
    } else {
        // Defined for 24- and 28-pin packages only.
        const auto pins = PinMapFor(s.m->maps, PackagePinCount());
        if (!pins) {
            RefusePinMap("EE PLD cells");
            return std::nullopt;
        }
        s.pins = *pins;
    }
    return s;
}

void PowerUp(Session& s, int type) {
    const EeCellPins& p = s.pins;
    USB_Func.ReadFunc = [p] { return EeQueuedWord(p); };
    OpState.secchar = 0;
    EeDefineGroups(p);
    if (type == 1) pg.Vccp = kVcc5 * 10;
    s.vccp = type == 1 ? kVcc5 : OpState.VCCV;
    OpState.VCCP = s.vccp;
    const bool sub0 = SubAlgo == 0;
    s.vppLevel = sub0 ? s.m->vppBySubAlgo0 : s.m->vpp;
    s.lastEraseUs = sub0 ? s.m->lastEraseBySubAlgo0 : s.m->lastErase;
    HwFunc.SetPull(0, s.vccp);
    HwFunc.SetLevels(s.m->levelA, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(0, p.colBits, p.colBits + p.rowBits - 1, 0);
    EeOpCode(p, 0);
    HwFunc.SetPin(p.latch, kLow);
    HwFunc.SetPin(p.strobe, kLow);
    HwFunc.VccOnOff(1, s.vccp);
    HwFunc.Delay(50);
    EeProgrammingVoltage(p, 1, s.vppLevel);
    if (s.m->vppWait) HwFunc.Delay(s.m->vppWait);
}

void PowerDown(const Session& s) {
    const EeCellPins& p = s.pins;
    if (s.m->floatsDataOnPowerDown) HwFunc.FloatGroup(1, 0, 7);
    EeProgrammingVoltage(p, 0, kRestLevel);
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

void StrobePulse(const EeCellPins& p, std::uint32_t us) {
    HwFunc.DelayQ(2);
    EeStrobePulse(p, us);
    HwFunc.DelayQ(2);
}

void WriteCycle(const EeCellPins& p, const EeCell& cell, std::uint8_t byte) {
    EeAddress(p, cell, 0);
    HwFunc.SetGroup(1, 0, 7, byte);
    StrobePulse(p, kWriteUs);
    HwFunc.SetPin(p.latch, kLow);
    UsbFlush();
}

std::span<const EeSection> SectionsOf(int algo, int subAlgo1) {
    switch (algo) {
        case k201:
            return kSections201;
        case k202:
            return subAlgo1 == 1 ? std::span<const EeSection>(kSections202Deep) : kSections202;
        case k203:
            return kSections203;
        default:
            return {};
    }
}

int Read(int algo, int type) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUp(*s, type);
    const EeCellPins& p = s->pins;
    EeOpCode(p, kEeOpRead);
    bool first = true;
    for (const EeSection& sec : SectionsOf(algo, SubAlgo1)) {
        FuseCell cell = [&](int r, int c, int, int, int index) {
            EeAddress(p, sec.at(r, c), 0);
            const std::uint32_t word = EeReadCell(p);
            if (LptDirect) EeKeepWord(index, word);
            HwFunc.SetPin(p.latch, kLow);
            return PldProgress(8);
        };
        FuseCheck check = [&](int r, int c, int, int mode) { return EeDecodeCell(sec.at(r, c), OpState.read_d, mode); };
        // The array by rows and columns, the configuration rows one column each.
        const int r = first ? PldRowColLoop(sec.row0, sec.rowEnd, sec.col0, sec.colEnd, cell, check, 0, type)
                            : PldRowLoop(sec.row0, sec.rowEnd, sec.col0, cell, check, 0, type);
        if (r != kSuccess) return r;
        first = false;
    }
    return kSuccess;
}

int Program(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    const EeCellPins& p = s->pins;
    if (s->m->clearsRows7And9) {
        // Row codes 7 and 9 carry no fuses; they are written 00h first, the
        // latch left low, and the part powered up afresh.
        PowerScope power = Hold(*s);
        PowerUp(*s, 1);
        EeOpCode(p, kEeOpProgram);
        for (int row : {7, 9})
            for (int c = 0; c < 44; ++c) {
                HwFunc.SetGroup(0, p.colBits, p.colBits + p.rowBits - 1, static_cast<std::uint64_t>(row));
                HwFunc.SetGroup(0, 0, p.colBits - 1, static_cast<std::uint64_t>(c));
                HwFunc.SetGroup(1, 0, 7, 0);
                StrobePulse(p, kWriteUs);
                if (const int r = PldProgress(0); r != kSuccess) return r;
            }
        UsbFlush();
    }
    PowerScope power = Hold(*s);
    PowerUp(*s, 1);
    EeOpCode(p, kEeOpProgram);
    bool first = true;
    for (const EeSection& sec : SectionsOf(algo, SubAlgo1)) {
        FuseCell1 cell = [&](int r, int c, int) {
            const EeCell e = sec.at(r, c);
            WriteCycle(p, e, EeCellByte(e));
            return PldProgress(8);
        };
        const int r = first ? PldRowColLoop1(sec.row0, sec.rowEnd, sec.col0, sec.colEnd, cell, 0)
                            : PldRowLoop1(sec.row0, sec.rowEnd, sec.col0, cell, 0);
        if (r != kSuccess) return r;
        first = false;
    }
    return kSuccess;
}

int Erase(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUp(*s, 1);
    const EeCellPins& p = s->pins;
    HwFunc.FloatGroup(1, 0, 7);
    EeOpCode(p, kEeOpErase0);
    StrobePulse(p, kLongEraseUs);
    EeOpCode(p, kEeOpErase2);
    StrobePulse(p, kLongEraseUs);
    EeOpCode(p, kEeOpErase0);
    StrobePulse(p, s->lastEraseUs);
    return kSuccess;
}

int Security(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUp(*s, 1);
    const EeCellPins& p = s->pins;
    EeOpCode(p, kEeOpProgram);
    WriteCycle(p, Cell(kSecurityRow, kSecurityCol), kSecurityByte);
    return kSuccess;
}

}  // namespace

int RdEePld_201(int type) { return Read(k201, type); }
int RdEePld_202(int type) { return Read(k202, type); }
int RdEePld_203(int type) { return Read(k203, type); }
int PgmEePld_201() { return Program(k201); }
int PgmEePld_202() { return Program(k202); }
int PgmEePld_203() { return Program(k203); }
int EraEePld_201() { return Erase(k201); }
int EraEePld_202() { return Erase(k202); }
int EraEePld_203() { return Erase(k203); }
int SecEePld_201() { return Security(k201); }
int SecEePld_202() { return Security(k202); }
int SecEePld_203() { return Security(k203); }

std::span<const EeSection> EeRowColumnSections(int algo, int subAlgo1) { return SectionsOf(algo, subAlgo1); }

void RegisterEeRowColumnPlds() {
    static constexpr FuseMapRecord kEntries[] = {
        {k201, RdEePld_201, PgmEePld_201, EraEePld_201, SecEePld_201},
        {k202, RdEePld_202, PgmEePld_202, EraEePld_202, SecEePld_202},
        {k203, RdEePld_203, PgmEePld_203, EraEePld_203, SecEePld_203},
    };
    AddFuseMapRecords(kEntries);
}

}  // namespace fennick
