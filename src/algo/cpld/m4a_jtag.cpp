#include "algo/cpld/m4a_jtag.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "algo/cpld/fuse_step.h"
#include "algo/cpld/onehot_tap.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

// Socket pins of the port, the same for every package.
constexpr int kTck = 15, kTms = 34, kTdi = 12, kTdo = 37;
// Instructions.
constexpr std::uint32_t kIrIdcode = 1, kIrAddress = 3, kIrData = 4, kIrErase = 5, kIrProgram = 6, kIrRead = 7,
                        kIrSecurity = 8, kIrMode = 15;
constexpr int kModeArray = 0, kModeExtra = 1;
constexpr int kIdBits = 32;
constexpr int kMsgIncorrectId = 208;
constexpr int kBlank = 0, kProgram = 1;
constexpr int kPowerProgram = 1;
constexpr int kFirstSparseRow = 66;

bool In(int row, std::initializer_list<int> rows) {
    for (int r : rows)
        if (r == row) return true;
    return false;
}
bool OddRows(int row) { return In(row, {69, 73, 75, 77}); }
bool EdgeRows(int row) { return In(row, {66, 79}); }
// (i - a) a non-negative multiple of m.
bool Every(int i, int a, int m) { return i >= a && (i - a) % m == 0; }

struct Images {
    std::vector<std::uint8_t> addr, row;  // one byte per register bit
    int addrLast = 0, dataLast = 0;
};

struct OpContext {
    const JtagPld315* variant = nullptr;
    Images img;
};
OpContext cur;

// The instruction settles for 13 delay units before Update-IR.
constexpr OneHotTap kTap({.tck = kTck, .tms = kTms, .tdi = kTdi, .clockPulse = kPulseHighLow, .irSettleDelay = 13});

void JtagClk_315(int tms, int tdi) { kTap.Clock(tms, tdi); }
void JtagReset_315() { kTap.Reset(); }
void JtagIr_315(std::uint32_t code) { kTap.Ir(code); }
void JtagMode_315(int m) { kTap.Mode(kIrMode, m); }
void ToShiftDr() { kTap.ToShiftDr(); }
void CloseToIdle() { kTap.CloseToIdle(); }
void ShiftImage(std::uint32_t instruction, const std::vector<std::uint8_t>& image) {
    kTap.ShiftImage(instruction, image);
}
void ShiftAddr_315(const std::vector<std::uint8_t>& image) { ShiftImage(kIrAddress, image); }
void ShiftData_315(const std::vector<std::uint8_t>& image) { ShiftImage(kIrData, image); }

// v = 1 places the single 1 of the one-hot address (row 0).
void LoadAddr_315(std::uint8_t v) {
    std::fill(cur.img.addr.begin(), cur.img.addr.end(), 0);
    cur.img.addr.back() = v;
    ShiftAddr_315(cur.img.addr);
}
void LoadData_315(std::uint8_t v) {
    std::fill(cur.img.row.begin(), cur.img.row.end(), 0);
    cur.img.row.back() = v;
    ShiftData_315(cur.img.row);
}

// The one-hot address moves on to the next row.
void NextRow_315() { kTap.NextRow(kIrAddress); }

// The row's register into the row image, sample k at byte k. 1, or -1 when
// the samples were lost.
int RdRow_315() {
    JtagIr_315(kIrRead);
    ToShiftDr();
    const int last = cur.img.dataLast;
    for (int k = 0; k <= last; ++k) {
        const int v = HwFunc.RdPin(kTdo);
        if (LptDirect) cur.img.row[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v & 1);
        JtagClk_315(k == last ? 1 : 0, k == last ? 1 : 0);
    }
    CloseToIdle();
    if (!LptDirect && RdPinSamples(kTdo, 0, last, cur.img.row) != 1) return kFailure;
    for (auto& b : cur.img.row) b &= 1;
    return kSuccess;
}

void PgmRow_315() {
    ShiftData_315(cur.img.row);
    JtagIr_315(kIrProgram);
    HwFunc.DelayMs(50);
}

// The identifier as text, bit 31 first. False when the samples were lost.
bool JtagRdId_315(std::string& text) {
    JtagIr_315(kIrIdcode);
    ToShiftDr();
    std::uint32_t id = 0;
    for (int k = 0; k < kIdBits; ++k) {
        const int v = HwFunc.RdPin(kTdo);
        if (LptDirect) id |= static_cast<std::uint32_t>(v & 1) << k;
        JtagClk_315(k == kIdBits - 1 ? 1 : 0, 0);
    }
    CloseToIdle();
    if (!LptDirect) {
        if (UsbExecute() != 1) return false;
        for (int k = 0; k < kIdBits; ++k) id |= static_cast<std::uint32_t>(HwFunc.GetPin(kTdo) & 1) << k;
    }
    text.assign(kIdBits, '0');
    for (int k = 0; k < kIdBits; ++k) text[static_cast<std::size_t>(31 - k)] = ((id >> k) & 1) ? '1' : '0';
    return true;
}

bool Matches(const std::string& read, const char* pattern) {
    for (int k = 0; k < kIdBits; ++k)
        if (pattern[k] != 'X' && pattern[k] != read[static_cast<std::size_t>(k)]) return false;
    return true;
}

void PowerDown_315() {
    JtagReset_315();
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
    cur.img = {};
}

int PowerUp_315(int mode) {
    const JtagPld315& v = *cur.variant;
    cur.img.addrLast = v.addrBits - 1;
    cur.img.dataLast = v.dataBits - 1;
    cur.img.addr.assign(static_cast<std::size_t>(v.addrBits), 0);
    cur.img.row.assign(static_cast<std::size_t>(v.dataBits), 0);
    auto& s = OpState;
    s.ChkAfterSec = 0;
    s.VCCP = mode == kPowerProgram ? v.vcc : s.VCCV;
    HwFunc.SetPull(0, s.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kTck, 0);
    HwFunc.SetPin(kTdi, 0);
    HwFunc.SetPin(kTms, 0);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.Delay(100);
    JtagReset_315();
    JtagClk_315(0, 0);  // Run-Test/Idle
    std::string id;
    if (!JtagRdId_315(id)) return kFailure;
    DbgPrintf("%s", id.c_str());
    DbgPrintf("%s", v.pattern);
    if (!Matches(id, v.pattern)) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    JtagMode_315(kModeArray);
    return kSuccess;
}

// A variant outside the table is refused before any supply goes on; every
// other exit powers the socket down.
template <typename Body>
int Operation(int mode, Body body) {
    cur = {};
    if (static_cast<std::size_t>(SubAlgo) >= JtagPldTbl_315.size()) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    cur.variant = &JtagPldTbl_315[SubAlgo];
    PowerScope power([] {
        PowerDown_315();
        PowerDownSocket();
    });
    if (PowerUp_315(mode) != kSuccess) return kFailure;
    return body();
}

// One array row between the row image and the fuse map: built from the
// buffer (type 1) or read back through the per-fuse step. 1, -1 on a failing
// fuse, 3 when the user broke off.
int RowMap(int row, int type) {
    auto& img = cur.img;
    for (int i = 0; i <= img.dataLast; ++i) {
        const std::int64_t fuse = cur.variant->rowMap(row, i);
        if (type == kProgram) {
            int bit = 1;
            if (fuse != kNoFuse315 && CpldFuseWrite(static_cast<std::uint32_t>(fuse), bit) != kSuccess)
                return kUserBreak;
            img.row[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bit);
            continue;
        }
        if (fuse == kNoFuse315) continue;
        const int r = CpldFuseRead(static_cast<std::uint32_t>(fuse), img.row[static_cast<std::size_t>(img.dataLast - i)],
                                   type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

// The configuration row: bit n of the list at its position, inverted.
std::span<const int> ExtraPositions() {
    if (cur.variant->dataBits == 202) return EBitPos202_315;
    return EBitPos378_315;
}
std::uint32_t FirstListedExtra() { return cur.variant->dataBits == 202 ? 0 : 1; }

void ExtraImage() {
    auto& img = cur.img;
    std::fill(img.row.begin(), img.row.end(), 1);
    const auto pos = ExtraPositions();
    for (std::size_t k = 0; k < pos.size(); ++k) {
        const std::uint32_t fuse = kExtraFuse315 + FirstListedExtra() + static_cast<std::uint32_t>(k);
        img.row[static_cast<std::size_t>(pos[k])] = static_cast<std::uint8_t>(1 - (GetBufBit(fuse) & 1));
    }
}

int ExtraCheck(int type) {
    auto& img = cur.img;
    const auto pos = ExtraPositions();
    for (std::size_t k = 0; k < pos.size(); ++k) {
        const std::uint32_t fuse = kExtraFuse315 + FirstListedExtra() + static_cast<std::uint32_t>(k);
        const int value = 1 - img.row[static_cast<std::size_t>(img.dataLast - pos[k])];
        if (type == kBlank) {
            // A blank configuration bit reads 0; the first one set is the failure.
            if (value == 1) {
                OpState.FailAddr = fuse;
                return kFailure;
            }
            continue;
        }
        const int r = CpldFuseRead(fuse, value, type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

void SelectExtraRow() {
    LoadAddr_315(0);
    JtagMode_315(kModeExtra);
    LoadAddr_315(0);
    LoadData_315(1);
}

}  // namespace

std::int64_t RowBits202_315(int row, int i) {
    if (row < 0 || row >= kRows315 || i < 0 || i > 201) return kNoFuse315;
    const std::int64_t fuse = row + 80 * i;
    if (row < kFirstSparseRow) return fuse;
    if (i == 0 || i == 5) return OddRows(row) ? fuse : kNoFuse315;
    if (i <= 103) return (i + 1) % 6 == 0 ? fuse : kNoFuse315;
    return Every(i, 103, 6) && i > 103 ? fuse : kNoFuse315;
}

std::int64_t RowBits378_315(int row, int i) {
    if (row < 0 || row >= kRows315 || i < 0 || i > 377) return kNoFuse315;
    const std::int64_t fuse = row + 80 * i;
    if (row < kFirstSparseRow) return fuse;
    if (row == 79 && i == 0) return kExtraFuse315;
    bool used = false;
    if (i == 0 || i == 189)
        used = OddRows(row);
    else if ((i >= 1 && i <= 7) || (i >= 190 && i <= 196))
        used = EdgeRows(row);
    else if (i == 8)
        used = EdgeRows(row) || OddRows(row);
    else if (i == 197)
        used = false;  // never a fuse, although position 8 mirrors it
    else if (i <= 98)
        used = Every(i, 14, 11) || Every(i, 19, 11);
    else if (i <= 188)
        used = Every(i, 104, 11) || Every(i, 109, 11);
    else if (i <= 287)
        used = Every(i, 203, 11) || Every(i, 208, 11);
    else
        used = Every(i, 293, 11) || Every(i, 298, 11);
    return used ? fuse : kNoFuse315;
}

const std::array<JtagPld315, 4> JtagPldTbl_315 = {{
    {33, 80, 202, "XXXX011101000011011X000101010111", RowBits202_315},
    {50, 80, 202, "XXXX011101000011001X000101010111", RowBits202_315},
    {33, 80, 378, "XXXX0111010010000110000101010111", RowBits378_315},
    {50, 80, 378, "XXXX0111010010000010000101010111", RowBits378_315},
}};

const std::array<int, 35> EBitPos202_315 = {201, 104, 110, 116, 122, 128, 134, 140, 146, 152, 158, 164,
                                            170, 176, 182, 188, 194, 103, 6,   12,  18,  24,  30,  36,
                                            42,  48,  54,  60,  66,  72,  78,  84,  90,  96,  5};
const std::array<int, 37> EBitPos378_315 = {377, 365, 354, 343, 332, 321, 310, 299, 288, 287, 275, 264, 253,
                                            242, 231, 220, 209, 198, 188, 176, 165, 154, 143, 132, 121, 110,
                                            99,  98,  86,  75,  64,  53,  42,  31,  20,  9,   0};

int Pgm_315() {
    return Operation(kPowerProgram, [] {
        LoadAddr_315(0);
        LoadData_315(0);
        JtagIr_315(kIrProgram);  // with no row selected
        HwFunc.DelayMs(90);
        LoadAddr_315(1);
        for (int row = 0; row < kRows315; ++row) {
            const int r = RowMap(row, kProgram);
            if (r != kSuccess) return r;  // a break stops before the row's pulse
            PgmRow_315();
            NextRow_315();
        }
        SelectExtraRow();
        ExtraImage();
        PgmRow_315();
        return kSuccess;
    });
}

int Rd_315(int type) {
    return Operation(2, [type] {
        LoadAddr_315(1);
        LoadData_315(1);
        for (int row = 0; row < kRows315; ++row) {
            if (RdRow_315() != kSuccess) return kFailure;
            const int r = RowMap(row, type);
            if (r != kSuccess) return r;
            NextRow_315();
        }
        SelectExtraRow();
        if (RdRow_315() != kSuccess) return kFailure;
        return ExtraCheck(type);
    });
}

int Sec_315() {
    return Operation(kPowerProgram, [] {
        JtagIr_315(kIrSecurity);
        HwFunc.DelayMs(50);
        return kSuccess;
    });
}

int Era_315() {
    return Operation(kPowerProgram, [] {
        JtagIr_315(kIrErase);
        HwFunc.DelayMs(100);
        return kSuccess;
    });
}

void RegisterM4a() {
    AlgoRecord r;
    r.Group = 99;
    r.Kind = 0;
    r.Read = [](int type) { return Rd_315(type); };
    r.Program = [] { return Pgm_315(); };
    r.Erase = [] { return Era_315(); };
    r.Security = [] { return Sec_315(); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoM4a, r);
}

}  // namespace fennick
