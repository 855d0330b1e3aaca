// Ten-lane EPROM-cell EPLDs (records 246, 244, 238, 239). The address group
// runs over pins 14-23, the data lanes over pins 35 down to 26 (lane L on pin
// 35 - L, bit 9 - L of the data group), pin 25 strobes a read while low and
// carries the programming pulse, and pin 13 holds the programming supply
// from power-up to power-down. A cell is programmed by pulses until it reads
// back as wanted, then given one overprogram pulse; the queued models take a
// fixed pair of pulses without reading back and leave the check to Verify.
// Record 246 and its members differ in their pins, levels, pulses and maps:
// one row each of the member table.
#include "algo/cpld/wide_epld.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

#include "algo/cpld/cell_records.h"
#include "algo/pld/cell_walker.h"
#include "algo/pld/lanes_22v10.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kGroupAddress = 0, kGroupData = 1;
constexpr int kAddressBits = 10, kLanes = 10;
constexpr std::uint32_t kLaneMask = 0x3FF;
constexpr int kStrobe = 25;  // low to read; the programming pulse
constexpr int kVppPin = 13;  // the programming supply, on for the whole operation
constexpr int kSelect17 = 17, kSelect23 = 23;
constexpr int kProgramOp = 1, kReadOp = 2;
constexpr std::uint32_t kMaxPulseUs = 50000;
constexpr int kRestLevel = 50;  // a supply channel at rest, 0.1 V
constexpr int kMfgSamsung = 46, kMfgCypress = 9, kMfgTi = 58;
constexpr int kUsbFlushBytes = 0x7F38;

// Lanes of a cell by the data group's bit: lane L is bit 9 - L.
constexpr std::uint32_t LaneBit(int lane) { return 1u << (kLanes - 1 - lane); }

// Shared by 246 and 238: the 22V10 lane table.
constexpr const std::array<int, kLanes22V10>& RowLim_246 = kTerms22V10;
constexpr const std::array<std::uint32_t, kLanes22V10>& FuseTab1_246 = kLaneBase22V10;
constexpr std::array<std::uint32_t, kLanes22V10> SectionZeroBases() {
    std::array<std::uint32_t, kLanes22V10> t{};
    for (std::size_t l = 0; l < t.size(); ++l) t[l] = kLaneBase22V10[l] + kLineFuses22V10;
    return t;
}
constexpr std::array<std::uint32_t, kLanes22V10> FuseTab0_246 = SectionZeroBases();
constexpr const std::array<int, kLanes22V10>& RowLim_238 = RowLim_246;
constexpr const std::array<std::uint32_t, kLanes22V10>& FuseTab0_238 = FuseTab0_246;
constexpr const std::array<std::uint32_t, kLanes22V10>& FuseTab1_238 = FuseTab1_246;

// Record 244: 84 columns.
constexpr const std::array<int, kLanes22V10>& RowLim_244 = RowLim_246;
constexpr std::array<std::uint32_t, 10> FuseTab0_244{0, 1092, 2352, 3780, 5376, 7140, 8904, 10500, 11928, 13188};
constexpr std::array<std::uint32_t, 10> FuseTab1_244{672, 1932, 3360, 4956, 6720, 8484, 10080, 11508, 12768, 13860};
// Lanes present in each section-0 row, bit L lane L.
constexpr std::array<std::uint32_t, 16> RowMask_244{0x3FF, 0x3FF, 0x3FF, 0x3FF, 0x3FF, 0x3FF, 0x3FF, 0x3FF,
                                                    0x1FE, 0x1FE, 0x0FC, 0x0FC, 0x078, 0x078, 0x030, 0x030};

// Record 238's levels and pulses by SubAlgo.
struct PulseRow {
    int vpp;  // 0.1 V
    std::uint32_t secms, width;
    std::uint32_t factor;
};
constexpr std::array<PulseRow, 6> PulseTab_238{
    {{135, 1, 1000, 3}, {135, 1, 400, 3}, {125, 1, 400, 3}, {135, 1, 100, 4}, {135, 50, 1000, 4}, {135, 50, 1000, 4}}};

// Record 239 with SubAlgo 2 drives columns below 40 through this map.
constexpr int ColMap_239(int c) { return c < 40 && c % 4 < 2 ? c + 4 : c; }

// One pass of a walk: rows x columns of one section.
struct Section {
    int id, row0, rowEnd, col0, colEnd;
};
constexpr int kSecuritySection = 5;

enum class RowsOn { Low4, High4 };  // row bits on pins 14-17 (columns 18-23) or on 20-23 (columns 14-19)

struct Member {
    int algo;
    RowsOn rows;
    int readUnits;   // queued delay units between strobe low and the read
    int progress;    // PldProgress per cell
    bool secByCell;  // the security cell refuses a secured part at power-up
    int secRow, secCol;
};
constexpr Member k246{246, RowsOn::Low4, 5, 8, true, 5, 63};
constexpr Member k244{244, RowsOn::Low4, 10, 8, true, 3, 127};
constexpr Member k238{238, RowsOn::High4, 10, 10, false, 0, 0};
constexpr Member k239{239, RowsOn::High4, 5, 10, false, 0, 0};

// Module state, set at every power-up.
std::uint32_t CellMask_246 = 0;
int PgmLevel_246 = 125;
int Level_239 = 135;

bool Queued() { return !LptDirect; }

bool InvertedRead(const Member& m) { return m.algo != 238 || CurMfgNo != kMfgTi; }
std::uint32_t Decode(const Member& m, std::uint32_t raw) {
    return InvertedRead(m) ? ~raw & kLaneMask : raw & kLaneMask;
}

// Variants the record knows; anything else is refused before any supply.
bool VariantKnown(const Member& m) {
    if (m.algo == 244) return SubAlgo <= 1;
    if (m.algo == 238) return SubAlgo < PulseTab_238.size();
    return true;
}

std::vector<Section> Walk(const Member& m) {
    switch (m.algo) {
        case 246:
            return {{0, 0, 16, 0, 44}, {1, 0, 1, 0, 44}, {2, 1, 2, 63, 64}, {3, 2, 3, 63, 64}, {4, 3, 4, 0, 44}};
        case 244: {
            std::vector<Section> w{{0, 0, 16, 0, 84}, {1, 0, 5, 0, 84}, {2, 7, 8, 0, 84}, {3, 0, 3, 127, 128}};
            if (SubAlgo == 1) w.push_back({4, 4, 8, 127, 128});
            return w;
        }
        case 238: {
            const int c = CurMfgNo == kMfgSamsung || CurMfgNo == kMfgCypress ? 0 : 63;
            std::vector<Section> w{
                {0, 0, 16, 0, 44}, {1, 7, 8, 0, 44}, {2, 0, 1, c, c + 1}, {3, 2, 3, c, c + 1}, {4, 15, 16, 0, 44}};
            if (SubAlgo == 5) w.push_back({6, 6, 7, 63, 64});
            return w;
        }
        default:
            if (SubAlgo == 2) return {{0, 0, 7, 0, 40}, {1, 15, 16, 0, 40}, {2, 0, 1, 63, 64}};
            return {{0, 0, 8, 0, 44}, {1, 15, 16, 0, 44}, {2, 0, 3, 63, 64}};
    }
}

int FuseOf(const Member& m, int section, int row, int col, int lane) {
    const auto L = static_cast<std::size_t>(lane);
    const auto r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(col);
    const auto l = static_cast<std::uint32_t>(lane);
    switch (m.algo) {
        case 246:
        case 238: {
            const bool is246 = m.algo == 246;
            switch (section) {
                case 0:
                    return row < (is246 ? RowLim_246 : RowLim_238)[L]
                               ? static_cast<int>((is246 ? FuseTab0_246 : FuseTab0_238)[L] + 44 * r + c)
                               : -1;
                case 1:
                    return static_cast<int>((is246 ? FuseTab1_246 : FuseTab1_238)[L] + c);
                case 2:
                    return static_cast<int>(5808 + 2 * l);
                case 3:
                    return static_cast<int>(5809 + 2 * l);
                case 4: {
                    const int first = is246 ? 1 : 3, last = is246 ? 8 : 6;
                    if (lane == first) return col;
                    if (lane == last) return static_cast<int>(5764 + c);
                    return -1;
                }
                default:
                    return -1;
            }
        }
        case 244:
            switch (section) {
                case 0:
                    return (RowMask_244[static_cast<std::size_t>(row)] >> lane) & 1
                               ? static_cast<int>(FuseTab0_244[L] + 84 * r + c)
                               : -1;
                case 1:
                    return static_cast<int>(FuseTab1_244[L] + 84 * r + c);
                case 2:
                    return lane == 1 ? static_cast<int>(14280 + c) : -1;
                case 3:
                    return static_cast<int>(14364 + 3 * l + r);
                case 4:
                    return static_cast<int>(14391 + 4 * l + r);
                default:
                    return -1;
            }
        default:
            if (SubAlgo == 2) {
                if (section == 0) return static_cast<int>(320 * l + 280 - 40 * r + c);
                if (section == 1) return static_cast<int>(320 * l + c);
                return section == 2 ? static_cast<int>(3200 + l) : -1;
            }
            if (section == 0) return static_cast<int>(396 * l + 44 + 44 * r + c);
            if (section == 1) return static_cast<int>(396 * l + c);
            return section == 2 ? static_cast<int>(3960 + 3 * l + r) : -1;
    }
}

// The select pins a cell lifts to the high voltage: bit 0 pin 17, bit 1 pin 23.
unsigned SelectsOf(const Member& m, int section, int col) {
    switch (m.algo) {
        case 246:
            return section >= 1 ? 1u : 0u;
        case 244:
            return (col > 63 ? 2u : 0u) | (section == 1 || section == 2 ? 1u : 0u);
        case 238:
            return section == 1 || section == 2 || section == 3 || section == 5 || section == 6 ? 2u : 0u;
        default:
            return section == 1 || section == 2 ? 2u : 0u;
    }
}

// The code on the address group for a cell (pin 14 bit 0).
std::uint32_t AddressOf(const Member& m, int section, int row, int col) {
    int r = row, c = col;
    if (m.algo == 244 && section == 3 && row == 2 && SubAlgo == 0) r = 14;
    if (m.algo == 239 && SubAlgo != 2 && section == 2) r = 2 * row;
    if (m.algo == 239 && SubAlgo == 2) c = ColMap_239(col);
    const auto ur = static_cast<std::uint32_t>(r) & 0xF, uc = static_cast<std::uint32_t>(c) & 0x3F;
    return m.rows == RowsOn::Low4 ? ur | uc << 4 : uc | ur << 6;
}

void DefineGroups() {
    PinGroups = {};
    for (int i = 0; i < kAddressBits; ++i)
        PinGroups[kGroupAddress][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(14 + i);
    for (int i = 0; i < kLanes; ++i)
        PinGroups[kGroupData][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(26 + i);
}

void Selects(unsigned selects, int on) {
    if (selects & 1) HwFunc.VppPin(kSelect17, on);
    if (selects & 2) HwFunc.VppPin(kSelect23, on);
}

// Addresses the cell and lifts its selects; the selects stay on until
// ReleaseSelects.
unsigned Address(const Member& m, int row, int col, int section) {
    HwFunc.SetGroup(kGroupAddress, 0, kAddressBits - 1, AddressOf(m, section, row, col));
    const unsigned sel = SelectsOf(m, section, col);
    Selects(sel, 1);
    return sel;
}

std::uint32_t TakeData() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, kLanes - 1)); }

// Strobe low, the wait, the ten lanes into read_d, strobe high.
std::uint32_t ReadCell(const Member& m) {
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.DelayQ(static_cast<std::uint32_t>(m.readUnits));
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, kLanes - 1));
    HwFunc.SetPin(kStrobe, 1);
    return OpState.read_d;
}

// A strobe without a read, between the queued models' pulses.
void StrobeOnly(const Member& m) {
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.DelayQ(static_cast<std::uint32_t>(m.readUnits));
    HwFunc.SetPin(kStrobe, 1);
}

// The security cell at power-up: the raw bit of lane 1 low is a programmed
// cell, a secured part.
int CheckSecurityCell(const Member& m) {
    const unsigned sel = Address(m, m.secRow, m.secCol, kSecuritySection);
    HwFunc.DelayQ(5);
    ReadCell(m);
    Selects(sel, 0);
    if (UsbRdData(TakeData) < 0) return kFailure;
    if (m.algo == 244) DbgPrintf("SecData:%02x", OpState.read_d & 0xFF);
    if ((OpState.read_d & LaneBit(1)) == 0) {
        LogMsgNo(193);
        return kFailure;
    }
    return kSuccess;
}

int PowerUp(const Member& m, int op) {
    USB_Func.ReadFunc = TakeData;
    DefineGroups();
    OpState.ErrFlag = 0;
    OpState.blankchar = 0;
    if (m.secByCell) {
        OpState.ChkAfterSec = 0;
    } else {
        OpState.secchar = 1;
    }
    const PulseRow& p = PulseTab_238[std::min<std::size_t>(SubAlgo, PulseTab_238.size() - 1)];
    Level_239 = SubAlgo == 0 ? 135 : 125;
    PgmLevel_246 = SubAlgo == 0 ? 125 : 120;
    int vccp = OpState.VCCV;
    if (op == kProgramOp) {
        vccp = m.secByCell ? 60 : 50;
        if (m.secByCell) pg.Vccp = vccp * 10;
    }
    OpState.VCCP = vccp;
    HwFunc.SetPull(0, vccp);
    switch (m.algo) {
        case 246:
            HwFunc.SetLevels(100, 0, PgmLevel_246, 0);
            break;
        case 244:
            HwFunc.SetLevels(105, 0, 125, 0);
            break;
        case 238:
            HwFunc.SetLevels(0, 0, 0, 0);
            break;
        default:
            HwFunc.SetLevels(Level_239, 0, 0, 0);
            DbgPrintf("SubAlgo:%d", SubAlgo);
            break;
    }
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kGroupAddress, 0, kAddressBits - 1, 0);
    HwFunc.SetPin(kStrobe, 1);
    HwFunc.VccOnOff(1, vccp);
    HwFunc.DelayMs(m.algo == 244 ? 1 : 25);
    switch (m.algo) {
        case 238:
            VppPinSwitch(kVppPin, 1, p.vpp);
            break;
        case 239:
            SupplyPinSwitch(3, kVppPin, 1, Level_239);
            break;
        default:
            HwFunc.VccPin(kVppPin, 1);
            break;
    }
    HwFunc.Delay(100);
    return m.secByCell ? CheckSecurityCell(m) : kSuccess;
}

void PowerDown(const Member& m) {
    switch (m.algo) {
        case 238:
            VppPinSwitch(kVppPin, 0, kRestLevel);
            HwFunc.DelayMs(25);
            HwFunc.VccOnOff(0, OpState.VCCP);
            UsbFlush();
            return;
        case 239:
            SupplyPinSwitch(3, kVppPin, 0, kRestLevel);
            HwFunc.DelayMs(25);
            HwFunc.VccOnOff(0, OpState.VCCP);
            UsbFlush();
            return;
        default:
            HwFunc.SetGroup(kGroupAddress, 0, kAddressBits - 1, 0);
            HwFunc.SetPin(kStrobe, 1);
            HwFunc.VccPin(kVppPin, 0);
            if (m.algo == 244)
                HwFunc.Delay(100);
            else
                HwFunc.DelayMs(25);
            HwFunc.VccOnOff(0, OpState.VCCP);
            UsbFlush();
    }
}

PowerScope Hold(const Member& m) {
    return PowerScope([&m] {
        PowerDown(m);
        PowerDownSocket();
    });
}

// One programming pulse with WrData on the lanes.
void Pulse(const Member& m, std::uint32_t us) {
    us = std::min(us, kMaxPulseUs);
    if (m.algo == 239 && Queued() && UsbQueueLen >= kUsbFlushBytes) UsbFlush();
    HwFunc.SetGroup(kGroupData, 0, kLanes - 1, OpState.pgm_d);
    switch (m.algo) {
        case 246:
            HwFunc.VccPin(kStrobe, 1);
            HwFunc.DelayUs(us);
            HwFunc.VccPin(kStrobe, 0);
            HwFunc.DelayQ(10);
            HwFunc.FloatGroup(kGroupData, 0, kLanes - 1);
            return;
        case 244:
            HwFunc.DelayQ(10);
            UsbFlush();
            HwFunc.VccPin(kStrobe, 1);
            HwFunc.DelayUs(us);
            HwFunc.VccPin(kStrobe, 0);
            HwFunc.DelayQ(10);
            HwFunc.FloatGroup(kGroupData, 0, kLanes - 1);
            HwFunc.DelayQ(10);
            return;
        default:
            HwFunc.DelayQ(5);
            HwFunc.VppPin(kStrobe, 1);
            HwFunc.DelayUs(us);
            HwFunc.VppPin(kStrobe, 0);
            HwFunc.DelayQ(5);
            HwFunc.FloatGroup(kGroupData, 0, kLanes - 1);
    }
}

// Lanes of a section handed to the per-fuse step (type 1 builds WrData).
int FuseMap(const Member& m, int row, int col, int section, int type) {
    OpState.pgm_d = 0;
    if (section == kSecuritySection || (m.algo == 238 && section == 6)) {
        // Written without the buffer: lane 1 (the security cell) or lane 2.
        CellMask_246 = LaneBit(section == kSecuritySection ? 1 : 2);
        OpState.pgm_d = type == kProgramOp ? CellMask_246 : 0;
        return kSuccess;
    }
    CellMask_246 = 0;
    const std::uint32_t word = type == kProgramOp ? 0 : Decode(m, OpState.read_d);
    for (int lane = 0; lane < kLanes; ++lane) {
        const int fuse = FuseOf(m, section, row, col, lane);
        if (fuse < 0) continue;
        CellMask_246 |= LaneBit(lane);
        if (PldFuseBitPack(static_cast<std::uint32_t>(fuse), kLanes - 1 - lane, word, type) != kSuccess)
            return kFailure;
    }
    return kSuccess;
}

bool CellHolds(const Member& m) {
    ReadCell(m);
    return (Decode(m, OpState.read_d) & CellMask_246) == (OpState.pgm_d & CellMask_246);
}

int PgmCell(const Member& m, int row, int col, int section) {
    FuseMap(m, row, col, section, kProgramOp);
    const unsigned sel = Address(m, row, col, section);
    int result = kSuccess;
    if (Queued()) {
        switch (m.algo) {
            case 246:
                Pulse(m, 1000);
                HwFunc.Delay(100);
                Pulse(m, 3000);
                HwFunc.Delay(100);
                break;
            case 244:
                Pulse(m, SubAlgo == 0 ? 1000 : 100);
                StrobeOnly(m);
                HwFunc.Delay(100);
                Pulse(m, SubAlgo == 0 ? 19000 : 500);
                break;
            case 238: {
                const PulseRow& p = PulseTab_238[SubAlgo];
                Pulse(m, p.width);
                StrobeOnly(m);
                Pulse(m, p.width * p.factor);
                break;
            }
            default:
                Pulse(m, 400);
                StrobeOnly(m);
                Pulse(m, 400);
        }
    } else {
        int limit = 124;
        std::uint32_t width = 1000;
        std::function<std::uint32_t(int)> over;
        switch (m.algo) {
            case 246:
                over = [](int) { return 3000u; };
                break;
            case 244:
                width = SubAlgo == 0 ? 1000u : 100u;
                over = [](int n) { return (SubAlgo == 0 ? 19000u : 500u) * static_cast<std::uint32_t>(n); };
                break;
            case 238: {
                const PulseRow p = PulseTab_238[SubAlgo];
                width = p.width;
                over = [p](int n) { return p.width * static_cast<std::uint32_t>(n) * p.factor; };
                break;
            }
            default:
                limit = 4;
                width = 400;
                over = [](int n) { return 400u * static_cast<std::uint32_t>(n); };
        }
        result = PulseUntilScaled(
            limit, width, over, [&m](std::uint32_t us) { Pulse(m, us); }, [&m] { return CellHolds(m); });
    }
    Selects(sel, 0);
    if (result != kSuccess) return result;
    return PldProgress(m.progress);
}

int RdCell(const Member& m, int row, int col, int section, int index) {
    const unsigned sel = Address(m, row, col, section);
    HwFunc.DelayQ(5);
    const std::uint32_t word = ReadCell(m);
    if (!Queued()) {
        CmpBuf[static_cast<std::size_t>(2 * index)] = static_cast<std::uint8_t>(word);
        CmpBuf[static_cast<std::size_t>(2 * index + 1)] = static_cast<std::uint8_t>(word >> 8);
    }
    Selects(sel, 0);
    return PldProgress(m.progress);
}

int Refuse() {
    LogPrintf("Wrong setting!");
    return kFailure;
}

// Record 244's map with SubAlgo 1 leaves fuse 14394 between its last two
// sections without a cell.
void LogMapHole(const Member& m, int type) {
    if (m.algo == 244 && SubAlgo == 1) LogFuseWithoutCell(14394, type);
}

int ReadEntry(const Member& m, int type) {
    if (!VariantKnown(m)) return Refuse();
    PowerScope power = Hold(m);
    if (PowerUp(m, m.algo == 244 ? type : kReadOp) != kSuccess) return kFailure;
    LogMapHole(m, type);
    const std::vector<Section> walk = Walk(m);
    std::size_t cells = 0;
    for (const Section& s : walk) cells += static_cast<std::size_t>((s.rowEnd - s.row0) * (s.colEnd - s.col0));
    ReserveCmpBuf(2 * cells);
    const FuseCell cell = [&m](int r, int c, int section, int, int index) { return RdCell(m, r, c, section, index); };
    const FuseCheck check = [&m](int r, int c, int section, int t) { return FuseMap(m, r, c, section, t); };
    int result = kSuccess;
    for (const Section& s : walk) {
        result = PldRowColLoop(s.row0, s.rowEnd, s.col0, s.colEnd, cell, check, s.id, type);
        if (result != kSuccess) break;
    }
    return result;
}

int ProgramEntry(const Member& m) {
    if (!VariantKnown(m)) return Refuse();
    PowerScope power = Hold(m);
    if (PowerUp(m, kProgramOp) != kSuccess) return kFailure;
    LogMapHole(m, kProgramOp);
    const FuseCell1 cell = [&m](int r, int c, int section) { return PgmCell(m, r, c, section); };
    for (const Section& s : Walk(m))
        if (const int e = PldRowColLoop1(s.row0, s.rowEnd, s.col0, s.colEnd, cell, s.id); e != kSuccess) return e;
    return kSuccess;
}

int SecurityEntry(const Member& m) {
    if (!VariantKnown(m)) return Refuse();
    PowerScope power = Hold(m);
    if (PowerUp(m, kProgramOp) != kSuccess) return kFailure;
    if (m.secByCell) return PgmCell(m, m.secRow, m.secCol, kSecuritySection);
    // 238, 239: pins 15 and 25 on the high voltage together.
    const std::uint32_t ms = m.algo == 238 ? PulseTab_238[SubAlgo].secms : 50;
    UsbFlush();
    HwFunc.VppPin(15, 1);
    HwFunc.VppPin(kStrobe, 1);
    HwFunc.DelayMs(ms);
    HwFunc.VppPin(kStrobe, 0);
    HwFunc.VppPin(15, 0);
    return kSuccess;
}

}  // namespace

int PowerUpWideEpld_246(int op) { return PowerUp(k246, op); }
void PowerDownWideEpld_246() { PowerDown(k246); }
int RdCellWideEpld_246(int row, int column, int section, int, int index) {
    return RdCell(k246, row, column, section, index);
}
int FuseMapWideEpld_246(int row, int column, int section, int type) {
    return FuseMap(k246, row, column, section, type);
}
int PgmCellWideEpld_246(int row, int column, int section) { return PgmCell(k246, row, column, section); }
void PgmPulseWideEpld_246(std::uint32_t us) { Pulse(k246, us); }
int PgmCellWideEpld_244(int row, int column, int section) { return PgmCell(k244, row, column, section); }

int RdWideEpld_246(int type) { return ReadEntry(k246, type); }
int PgmWideEpld_246() { return ProgramEntry(k246); }
int SecWideEpld_246() { return SecurityEntry(k246); }
int RdWideEpld_244(int type) { return ReadEntry(k244, type); }
int PgmWideEpld_244() { return ProgramEntry(k244); }
int SecWideEpld_244() { return SecurityEntry(k244); }
int RdWideEpld_238(int type) { return ReadEntry(k238, type); }
int PgmWideEpld_238() { return ProgramEntry(k238); }
int SecWideEpld_238() { return SecurityEntry(k238); }
int RdWideEpld_239(int type) { return ReadEntry(k239, type); }
int PgmWideEpld_239() { return ProgramEntry(k239); }
int SecWideEpld_239() { return SecurityEntry(k239); }

namespace {
const Member* MemberOf(int algo) {
    for (const Member* m : {&k246, &k244, &k238, &k239})
        if (m->algo == algo) return m;
    return nullptr;
}
}  // namespace

int WideEpldFuse(int algo, int section, int row, int column, int lane) {
    const Member* m = MemberOf(algo);
    return m ? FuseOf(*m, section, row, column, lane) : -1;
}

std::vector<WideEpldLane> WideEpldLanes(int algo) {
    std::vector<WideEpldLane> out;
    const Member* m = MemberOf(algo);
    if (!m || !VariantKnown(*m)) return out;
    for (const Section& s : Walk(*m))
        for (int r = s.row0; r < s.rowEnd; ++r)
            for (int c = s.col0; c < s.colEnd; ++c)
                for (int lane = 0; lane < kLanes; ++lane) {
                    const int fuse = FuseOf(*m, s.id, r, c, lane);
                    if (fuse >= 0)
                        out.push_back({s.id, r, c, lane, AddressOf(*m, s.id, r, c), SelectsOf(*m, s.id, c), fuse});
                }
    return out;
}

void RegisterWideEpld() {
    AddCellRecords({{246, RdWideEpld_246, PgmWideEpld_246, SecWideEpld_246},
                    {244, RdWideEpld_244, PgmWideEpld_244, SecWideEpld_244},
                    {238, RdWideEpld_238, PgmWideEpld_238, SecWideEpld_238},
                    {239, RdWideEpld_239, PgmWideEpld_239, SecWideEpld_239}});
}

}  // namespace fennick
