// Serial-row EPLDs. A row's register bits go in (or come out) on one data
// pin, one clock each; the row address follows in Gray code, most
// significant bit first; a pulse on the program pin then writes the row
// (program select high), loads it for reading (read select high) or, held
// for 100 ms with both selects low, erases the part. Which fuse a register
// bit carries is a table of 16-bit fuse numbers in the data file; a word at
// or above the part's limit marks a bit without a fuse, which is shifted as
// 1 and never compared.
//
// The tables of the data file are checked before any supply goes on: a
// missing item, one too short for the part's rows, or a fuse number outside
// the device's map refuses the operation. Our data files carry marked
// stand-ins for them, which stand for a synthetic map and run on the
// simulated programmer only.
#include "algo/cpld/serial_row_epld.h"

#include <array>
#include <optional>
#include <span>

#include "algo/cpld/fuse_map_item.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/data_file.h"
#include "core/log.h"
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
#include "platform/port_io.h"
#include "platform/stand_in.h"
#include "platform/usb_port.h"

namespace fennick {

const std::uint8_t GrayRowTbl[48] = {0,  1,  3,  2,  6,  7,  5,  4,  12, 13, 15, 14, 10, 11, 9,  8,
                                     24, 25, 27, 26, 30, 31, 29, 28, 20, 21, 23, 22, 18, 19, 17, 16,
                                     48, 49, 51, 50, 54, 55, 53, 52, 60, 61, 63, 62, 58, 59, 57, 56};

namespace {

constexpr int kProgram = 1, kRead = 2;
constexpr int kVpp = 120, kVppRest = 50;
constexpr std::uint32_t kLoadUs = 10, kProgramUs = 10000, kEraseUs = 100000;

// Socket pins of one variant.
struct RowPins {
    int key;  // SubAlgo (283) or package pin count (284)
    int pulse, readSel, progSel, dataIn, clock, dataOut, vpp;
};

struct Part {
    int algo;
    int rows, halfRows;  // halfRows: rows of the lower half, 0 one half
    int addrBits, bits;
    std::uint32_t lowBase, highBase, stride;  // table word of bit j of row i: base + i - stride x j
    std::uint32_t limit;                      // a word at or above it carries no fuse
    std::uint32_t powerDelay;                 // hardware delay units around the VPP switch
    bool pinsByPackage;
    std::array<RowPins, 2> pins;
    int secProgramAddr, secReadAddr;
    int secRow, secBit;  // the security cell the program address writes
};

const Part kPart283{283,   84, 42,    7,   255,   10922,
                    21845, 43, 60000, 500, false, {{{0, 4, 6, 9, 7, 8, 43, 3}, {1, 4, 6, 7, 9, 34, 40, 3}}},
                    124,   62, 82,    254};
const Part kPart284{284,  46, 0,    6,  132,  6026,
                    6026, 46, 9000, 10, true, {{{24, 15, 16, 18, 17, 19, 33, 13}, {28, 14, 15, 17, 16, 19, 35, 12}}},
                    59,   47, 45,   0};

struct Session {
    const Part* part = &kPart283;
    RowPins pins{};
    int vccp = 50;
    std::vector<std::uint16_t> words;
};
Session ses;

int Item(const Part& p) { return p.algo == 283 ? 207 + SubAlgo : 209; }

std::uint32_t WordIndex(const Part& p, int row, int bit) {
    const std::uint32_t base = p.halfRows && row >= p.halfRows ? p.highBase : p.lowBase;
    return base + static_cast<std::uint32_t>(row) - p.stride * static_cast<std::uint32_t>(bit);
}
std::uint32_t TableWords(const Part& p) { return WordIndex(p, p.rows - 1, 0) + 1; }

int RowAddress(const Part& p, int row) {
    if (p.halfRows && row >= p.halfRows) return GrayRowTbl[row - p.halfRows] + 64;
    return GrayRowTbl[row];
}

// The fuse of a register bit, or -1 where the table marks none.
std::int32_t FuseOf(int row, int bit) {
    const std::uint32_t w = ses.words[WordIndex(*ses.part, row, bit)];
    return w < ses.part->limit ? static_cast<std::int32_t>(w) : -1;
}

// The table of the data file, checked whole. 1, or -1 with its reason in
// the log.
int LoadTable(const Part& p) {
    const int item = Item(p);
    const int len = OpenDatItem(item);
    if (len <= 0) {
        LogPrintf(" The fuse map of this device (data item %d) is missing.", item);
        return kFailure;
    }
    std::vector<std::uint8_t> head;
    for (std::uint32_t i = 0; i < 256 && i < static_cast<std::uint32_t>(len); ++i)
        head.push_back(static_cast<std::uint8_t>(GetDatByte(i)));
    if (IsStandIn(head)) {
        if (CpldOnRealProgrammer()) {
            LogPrintf(" Data item %d is a stand-in: this device runs on the simulated programmer only.", item);
            return kFailure;
        }
        ses.words = StandInFuseTable(p.algo);
        return kSuccess;
    }
    const std::uint32_t need = TableWords(p);
    if (static_cast<std::uint32_t>(len) < need * 2) {
        LogPrintf(" Data item %d is too short for the fuse map of this device.", item);
        return kFailure;
    }
    ses.words.assign(need, 0);
    for (std::uint32_t k = 0; k < need; ++k) {
        const auto w = static_cast<std::uint32_t>(GetDatWord(k));
        ses.words[k] = static_cast<std::uint16_t>(w);
        if (w < p.limit && w >= CurDev.Size) {
            LogPrintf(" Data item %d names fuse %u, outside the map of this device.", item, w);
            return kFailure;
        }
    }
    return kSuccess;
}

void ClkBit(int bit) {
    HwFunc.DelayQ(3);
    HwFunc.SetPin(ses.pins.dataIn, bit);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(ses.pins.clock, 1);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(ses.pins.clock, 0);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(ses.pins.dataIn, 0);
    HwFunc.DelayQ(3);
}

void ShiftAddr(int a) {
    for (int b = ses.part->addrBits - 1; b >= 0; --b) ClkBit((a >> b) & 1);
}

void PgmPulse(std::uint32_t us) {
    HwFunc.DelayQ(3);
    HwFunc.SetPin(ses.pins.progSel, 1);
    HwFunc.DelayQ(3);
    PinPulseUs(ses.pins.pulse, kPulseHighLow, us);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(ses.pins.progSel, 0);
    HwFunc.DelayQ(3);
}

// The variant's pins; a variant or package without them is refused.
bool PickPins(const Part& p) {
    ses = Session{};
    ses.part = &p;
    const int key = p.pinsByPackage ? PackagePinCount() : SubAlgo;
    for (const RowPins& r : p.pins)
        if (r.key == key) {
            ses.pins = r;
            return true;
        }
    if (p.pinsByPackage) {
        RefusePinMap("serial-row EPLD");
    } else {
        LogPrintf("Wrong setting!");
    }
    return false;
}

void PowerDown() {
    const Part& p = *ses.part;
    if (p.algo == 283) {
        for (int pin : {ses.pins.progSel, ses.pins.readSel, ses.pins.clock, ses.pins.dataIn}) ReleasePins(pin, pin);
        HwFunc.Delay(100);
    }
    VppPinSwitch(ses.pins.vpp, 0, kVppRest);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

PowerScope Hold() {
    return PowerScope([] {
        PowerDown();
        PowerDownSocket();
    });
}

// The variant's pins and the fuse table, before any supply: false refuses.
bool Ready(const Part& p) { return PickPins(p) && LoadTable(p) == kSuccess; }

// The supplies and the idle levels (after Ready).
int PowerUp(const Part& p, int mode) {
    OpState.ChkAfterSec = 0;
    if (mode == kProgram) {
        const int v = p.algo == 283 ? (SubAlgo == 0 ? 50 : 33) : (SubAlgo == 0 ? 30 : 50);
        pg.Vccp = v * 10;
        OpState.VCCP = v;
    } else {
        OpState.VCCP = OpState.VCCV;
    }
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    ReleasePins(1, 48);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(p.powerDelay);
    if (p.algo == 284) HwFunc.SetPin(ses.pins.progSel, 0);
    VppPinSwitch(ses.pins.vpp, 1, kVpp);
    HwFunc.Delay(p.powerDelay);
    for (int pin : {ses.pins.progSel, ses.pins.readSel, ses.pins.clock, ses.pins.dataIn}) HwFunc.SetPin(pin, 0);
    if (p.algo == 284) HwFunc.SetPin(ses.pins.readSel, 1);
    return kSuccess;
}

// One walk over the rows: address, load pulse, then each bit read and
// clocked on. The queued models judge the bits after the queue has run.
int ReadRows(int type) {
    const Part& p = *ses.part;
    auto walk = [&](bool judge) {
        for (int i = 0; i < p.rows; ++i) {
            if (!judge || LptDirect) {
                ShiftAddr(RowAddress(p, i));
                PinPulseUs(ses.pins.pulse, kPulseHighLow, kLoadUs);
                if (p.algo == 283) HwFunc.DelayQ(3);
            }
            for (int j = 0; j < p.bits; ++j) {
                if (LptDirect || !judge) {
                    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(ses.pins.dataOut) & 1);
                    if (p.algo == 284 || j < p.bits - 1) ClkBit(0);
                }
                if (!LptDirect && judge)
                    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetPin(ses.pins.dataOut) & 1);
                if (!judge) continue;
                const std::int32_t fuse = FuseOf(i, j);
                if (fuse < 0) continue;
                if (const int r = PldFuseBit(static_cast<std::uint32_t>(fuse), 0, OpState.read_d, type); r != kSuccess)
                    return r;
            }
        }
        return kSuccess;
    };
    if (LptDirect) return walk(true);
    if (const int r = walk(false); r != kSuccess) return r;
    if (UsbExecute() != 1) return kFailure;
    return walk(true);
}

int Read(const Part& p, int type) {
    if (!Ready(p)) return kFailure;
    PowerScope power = Hold();
    if (PowerUp(p, kRead) != kSuccess) return kFailure;
    if (p.algo == 283) HwFunc.SetPin(ses.pins.readSel, 1);
    return ReadRows(type);
}

int Program(const Part& p) {
    if (!Ready(p)) return kFailure;
    PowerScope power = Hold();
    if (PowerUp(p, kProgram) != kSuccess) return kFailure;
    if (p.algo == 284) HwFunc.SetPin(ses.pins.readSel, 0);
    for (int i = 0; i < p.rows; ++i) {
        for (int j = 0; j < p.bits; ++j) {
            const std::int32_t fuse = FuseOf(i, j);
            int bit = 1;
            if (fuse >= 0) {
                OpState.FailAddr = static_cast<std::uint32_t>(fuse);
                // A confirmed "Abort?" stops before the row's pulse.
                if (UpdateProgress(static_cast<std::uint32_t>(fuse)) != kSuccess) return kUserBreak;
                bit = GetBufBit(static_cast<std::uint32_t>(fuse));
            }
            OpState.pgm_d = static_cast<std::uint32_t>(bit);
            ClkBit(bit != 0 ? 1 : 0);
        }
        ShiftAddr(RowAddress(p, i));
        PgmPulse(kProgramUs);
        UsbFlush();
    }
    return kSuccess;
}

int Erase(const Part& p) {
    if (!Ready(p)) return kFailure;
    PowerScope power = Hold();
    if (PowerUp(p, kProgram) != kSuccess) return kFailure;
    if (p.algo == 284) HwFunc.SetPin(ses.pins.readSel, 0);
    PinPulseUs(ses.pins.pulse, kPulseHighLow, kEraseUs);
    return kSuccess;
}

int PgmSec_283() {
    const Part& p = kPart283;
    if (!Ready(p)) return kFailure;
    PowerScope power = Hold();
    if (PowerUp(p, kProgram) != kSuccess) return kFailure;
    for (int j = 0; j < p.bits; ++j) ClkBit(j < p.bits - 1 ? 1 : 0);
    ShiftAddr(p.secProgramAddr);
    PgmPulse(kProgramUs);
    return kSuccess;
}

// The security cell read back: 1 while it is not taken.
int RdSec_283(std::uint32_t& cell) {
    const Part& p = kPart283;
    if (!Ready(p)) return kFailure;
    PowerScope power = Hold();
    if (PowerUp(p, kRead) != kSuccess) return kFailure;
    HwFunc.SetPin(ses.pins.readSel, 1);
    for (int j = 0; j < p.bits; ++j) ClkBit(0);
    ShiftAddr(p.secReadAddr);
    PinPulseUs(ses.pins.pulse, kPulseHighLow, kLoadUs);
    ClkBit(0);
    cell = static_cast<std::uint32_t>(HwFunc.RdPin(ses.pins.dataOut) & 1);
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        cell = static_cast<std::uint32_t>(HwFunc.GetPin(ses.pins.dataOut) & 1);
    }
    DbgPrintf("%02x", cell);
    return kSuccess;
}

void Register(int algo, int (*rd)(int), int (*pgm)(), int (*era)(), int (*sec)()) {
    AlgoRecord r;
    r.Group = 99;
    r.Read = rd;
    r.Program = pgm;
    r.Erase = era;
    r.Security = sec;
    AddAlgoRecord(AlgoTableId::Main, algo, r);
}

const Part& PartOf(int algo) { return algo == 283 ? kPart283 : kPart284; }

// The synthetic map's register bits without a fuse: every 64th bit in row
// order, and the security cell's row position.
bool StandInNoFuse(const Part& p, int row, int bit) {
    const int position = row * p.bits + bit;
    if (position % 64 == 63) return true;
    if (p.algo == 283) return row == p.secRow && bit == p.secBit;
    return row == p.secRow;  // the 46-row part's last row is its security row
}

}  // namespace

std::vector<std::uint16_t> StandInFuseTable(int algo) {
    const Part& p = PartOf(algo);
    const std::uint32_t n = StandInFuseCount(algo);
    std::vector<std::uint16_t> words(TableWords(p), 0xFFFF);
    std::uint32_t q = 0;
    for (int i = 0; i < p.rows; ++i)
        for (int j = 0; j < p.bits; ++j) {
            if (StandInNoFuse(p, i, j)) continue;
            // 13 shares no factor with either count, so the fuses are a
            // permutation of 0 .. n - 1.
            words[WordIndex(p, i, j)] = static_cast<std::uint16_t>((q++ * 13u) % n);
        }
    return words;
}

std::uint32_t StandInFuseCount(int algo) {
    const Part& p = PartOf(algo);
    std::uint32_t n = 0;
    for (int i = 0; i < p.rows; ++i)
        for (int j = 0; j < p.bits; ++j) n += StandInNoFuse(p, i, j) ? 0u : 1u;
    return n;
}

int Rd_283(int type) { return Read(kPart283, type); }
int Pgm_283() { return Program(kPart283); }
int Era_283() { return Erase(kPart283); }
int Sec_283() {
    if (const int r = PgmSec_283(); r != kSuccess) return r;
    std::uint32_t cell = 1;
    if (const int r = RdSec_283(cell); r != kSuccess) return r;
    return cell == 1 ? kFailure : kSuccess;
}

int Rd_284(int type) { return Read(kPart284, type); }
int Pgm_284() { return Program(kPart284); }
int Era_284() { return Erase(kPart284); }
int Sec_284() {
    const Part& p = kPart284;
    if (!Ready(p)) return kFailure;
    PowerScope power = Hold();
    if (PowerUp(p, kProgram) != kSuccess) return kFailure;
    HwFunc.SetPin(ses.pins.readSel, 0);
    for (int j = 0; j < p.bits; ++j) ClkBit(j == 0 ? 0 : 1);
    ShiftAddr(p.secProgramAddr);
    PgmPulse(kProgramUs);
    return kSuccess;
}

void ClkBit_283(int bit) { ClkBit(bit); }
void ClkBit_284(int bit) { ClkBit(bit); }
void ShiftAddr_283(int a) {
    ses.part = &kPart283;
    ShiftAddr(a);
}
void ShiftAddr_284(int a) {
    ses.part = &kPart284;
    ShiftAddr(a);
}
void PgmPulse_283(std::uint32_t us) { PgmPulse(us); }
void PgmPulse_284(std::uint32_t us) { PgmPulse(us); }
int PowerUp_283(int mode) { return Ready(kPart283) ? PowerUp(kPart283, mode) : kFailure; }
int PowerUp_284(int mode) { return Ready(kPart284) ? PowerUp(kPart284, mode) : kFailure; }

void RegisterSerialRowEplds() {
    Register(283, Rd_283, Pgm_283, Era_283, Sec_283);
    Register(284, Rd_284, Pgm_284, Era_284, Sec_284);
}

}  // namespace fennick
