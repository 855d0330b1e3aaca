// The twelve-lane EPROM-cell EPLD (record 245). The address group carries
// four row bits, a page pin and seven column bits; the row-bit-3 pin and the
// column-bit-6 pin double as high-voltage selects. Pin 24 strobes reads
// while low and carries the programming pulse, pin 25 the programming
// supply; both supply channels sit at 12.5 V for the whole operation. A
// programmed fuse reads 0 on its data pin: reads are inverted.
#include "algo/cpld/two_pass_epld.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "algo/cpld/cell_records.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

int Pass_245 = 0, MaxPulse_245 = 0;

namespace {

constexpr int kGroupAddress = 0, kGroupData = 1;
constexpr int kAddressEntries = 12, kLanes = 12;
constexpr int kPageEntry = 4, kRowBit3Entry = 3, kColBit6Entry = 11;
constexpr int kStrobe = 24;  // low to read; the programming pulse on the programming supply
constexpr int kVppPin = 25;
constexpr int kProgramOp = 1, kReadOp = 2;
constexpr int kSupply = 125;  // channels 1 and 2, 0.1 V
constexpr int kPulseLimit = 125;
constexpr std::uint32_t kPulseUs = 100, kOverUs = 300, kFallBackUs = 400;
constexpr int kProgress = 12;
constexpr std::uint32_t kAllLanes = 0xFFF;
constexpr int kSecuritySection = 7, kSecRow = 8, kSecCol = 255, kSecLane = 7;

// Pin maps by adapter (CurDev.AdtNo 0, any other).
struct PinMap {
    std::array<int, kAddressEntries> address;
    std::array<int, kLanes> data;
};
constexpr PinMap kBare{{21, 22, 23, 26, 27, 41, 42, 43, 44, 5, 6, 7}, {33, 31, 29, 15, 17, 19, 35, 37, 39, 13, 11, 9}};
constexpr PinMap kAdapted{{21, 22, 23, 26, 27, 43, 44, 45, 46, 3, 4, 5},
                          {34, 32, 30, 15, 17, 19, 37, 39, 41, 12, 10, 8}};

constexpr std::array<std::uint32_t, 12> FuseTabB_245{0,     6020,  11868, 17888, 23908, 29756,
                                                     35776, 41796, 47644, 53664, 59684, 65532};
constexpr std::array<std::uint32_t, 12> FuseTabA_245{2924,  8944,  14792, 20812, 26832, 32680,
                                                     38700, 44720, 50568, 56588, 62608, 68456};
constexpr std::array<std::uint32_t, 8> FuseTabC_245{5848, 17716, 23736, 35604, 41624, 53492, 59512, 71380};
constexpr std::array<int, 8> LaneTab_245{0, 1, 3, 4, 6, 7, 9, 10};
// Section 2: the lanes compared, and those driven 1 while programming.
constexpr std::uint32_t kSection2Mask = 0x6DB, kSection2Driven = 0x924;

struct Section {
    int id, row0, rowEnd, col0, colEnd;
};

std::uint32_t CellMask_245 = kAllLanes;
const PinMap* Pins = &kBare;

std::vector<Section> Walk() {
    std::vector<Section> w{
        {0, 0, 17, 0, 172}, {1, 0, 17, 0, 172}, {2, 3, 4, 0, 172}, {3, 0, 4, 191, 192}, {4, 0, 4, 191, 192}};
    if (SubAlgo1 == 1) {
        w.push_back({5, 0, 4, 191, 192});
        w.push_back({6, 0, 4, 191, 192});
    }
    return w;
}

// What the row pins carry for a cell.
int RowValue(int section, int row) {
    switch (section) {
        case 2:
            return 3;
        case 3:
        case 4:
            return 4 * row;
        case 5:
        case 6:
            return 2 + 4 * row;
        case kSecuritySection:
            return kSecRow;
        default:
            return row;
    }
}
bool PageHigh(int section) { return section == 1 || section == 4 || section == 6 || section == kSecuritySection; }
unsigned SelectsOf(int section, int row, int col) {
    return (section == 2 || section == kSecuritySection || row == 16 ? 1u : 0u) | (col > 127 ? 2u : 0u);
}
std::uint32_t AddressOf(int section, int row, int col) {
    return (static_cast<std::uint32_t>(RowValue(section, row)) & 0xF) | (PageHigh(section) ? 1u << kPageEntry : 0u) |
           (static_cast<std::uint32_t>(col) & 0x7F) << 5;
}

int FuseOf(int section, int row, int col, int lane) {
    const auto L = static_cast<std::size_t>(lane);
    const auto r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(col);
    const auto l = static_cast<std::uint32_t>(lane);
    switch (section) {
        case 0:
            return static_cast<int>(FuseTabA_245[L] + 172 * r + c);
        case 1:
            return static_cast<int>(FuseTabB_245[L] + 172 * r + c);
        case 2:
            for (std::size_t i = 0; i < LaneTab_245.size(); ++i)
                if (LaneTab_245[i] == lane) return static_cast<int>(FuseTabC_245[i] + c);
            return -1;
        case 3:
            return static_cast<int>(71556 + 8 * l + r);
        case 4:
            return static_cast<int>(71552 + 8 * l + r);
        case 5:
            return static_cast<int>(71653 + 8 * l + r);
        case 6:
            return static_cast<int>(71649 + 8 * l + r);
        default:
            return -1;
    }
}

int PinOf(int entry) { return Pins->address[static_cast<std::size_t>(entry)]; }

void DefineGroups() {
    PinGroups = {};
    for (int i = 0; i < kAddressEntries; ++i)
        PinGroups[kGroupAddress][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(PinOf(i));
    for (int i = 0; i < kLanes; ++i)
        PinGroups[kGroupData][static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(Pins->data[static_cast<std::size_t>(i)]);
}

std::uint32_t TakeData() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, kLanes - 1)); }

void SelectsOff() {
    HwFunc.VppPin(PinOf(kRowBit3Entry), 0);
    HwFunc.VppPin(PinOf(kColBit6Entry), 0);
}

std::uint32_t ReadCell() {
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.DelayQ(10);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, kLanes - 1));
    HwFunc.SetPin(kStrobe, 1);
    return OpState.read_d;
}

void StrobeOnly() {
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.DelayQ(10);
    HwFunc.SetPin(kStrobe, 1);
    HwFunc.DelayQ(10);
}

bool CellAgrees() { return (~OpState.read_d & CellMask_245) == (OpState.pgm_d & CellMask_245); }

}  // namespace

void CellAddrTwoPassEpld_245(int row, int column, int section) {
    HwFunc.DelayQ(5);
    HwFunc.SetGroup(kGroupAddress, 0, 3, static_cast<std::uint64_t>(RowValue(section, row) & 0xF));
    HwFunc.SetPin(PinOf(kPageEntry), 0);
    HwFunc.SetGroup(kGroupAddress, 5, 11, static_cast<std::uint64_t>(column & 0x7F));
    if (PageHigh(section)) HwFunc.SetPin(PinOf(kPageEntry), 1);
    const unsigned sel = SelectsOf(section, row, column);
    if (sel & 1) HwFunc.VppPin(PinOf(kRowBit3Entry), 1);
    if (sel & 2) HwFunc.VppPin(PinOf(kColBit6Entry), 1);
    HwFunc.DelayQ(5);
}

int FuseMapTwoPassEpld_245(int row, int column, int section, int type) {
    OpState.pgm_d = 0;
    CellMask_245 = kAllLanes;
    if (section == kSecuritySection) {
        OpState.pgm_d = CellMask_245 = 1u << kSecLane;
        return kSuccess;
    }
    const std::uint32_t word = type == kProgramOp ? 0 : ~OpState.read_d & kAllLanes;
    for (int lane = 0; lane < kLanes; ++lane) {
        const int fuse = FuseOf(section, row, column, lane);
        if (fuse < 0) continue;
        if (PldFuseBitPack(static_cast<std::uint32_t>(fuse), lane, word, type) != kSuccess) return kFailure;
    }
    if (section == 2) {
        CellMask_245 = kSection2Mask;
        OpState.pgm_d |= kSection2Driven;
    }
    return kSuccess;
}

void PgmPulseTwoPassEpld_245(std::uint32_t us) {
    HwFunc.SetGroup(kGroupData, 0, kLanes - 1, OpState.pgm_d);
    HwFunc.DelayQ(10);
    HwFunc.VppPin(kStrobe, 1);
    HwFunc.DelayUs(us);
    HwFunc.VppPin(kStrobe, 0);
    HwFunc.DelayQ(10);
    HwFunc.FloatGroup(kGroupData, 0, kLanes - 1);
    HwFunc.DelayQ(10);
}

int PgmCellTwoPassEpld_245(int row, int column, int section) {
    FuseMapTwoPassEpld_245(row, column, section, kProgramOp);
    CellAddrTwoPassEpld_245(row, column, section);
    bool done = true;
    if (Pass_245 == 0 && LptDirect) {
        done = false;
        for (int n = 0; n < kPulseLimit && !done; ++n) {
            MaxPulse_245 = std::max(MaxPulse_245, n);
            PgmPulseTwoPassEpld_245(kPulseUs);
            ReadCell();
            if (!CellAgrees()) continue;
            if (n > 0) PgmPulseTwoPassEpld_245(kOverUs * static_cast<std::uint32_t>(n));
            done = true;
        }
    } else if (Pass_245 == 0) {
        PgmPulseTwoPassEpld_245(kPulseUs);
        StrobeOnly();
        PgmPulseTwoPassEpld_245(kOverUs);
    } else if (LptDirect) {
        ReadCell();
        if (!CellAgrees()) {
            PgmPulseTwoPassEpld_245(kFallBackUs * static_cast<std::uint32_t>(MaxPulse_245));
            ReadCell();
            done = CellAgrees();
        }
    }
    SelectsOff();
    if (const int e = PldProgress(kProgress); e != kSuccess) return e;
    return done ? kSuccess : kFailure;
}

int PgmAllTwoPassEpld_245() {
    const FuseCell1 cell = [](int r, int c, int section) { return PgmCellTwoPassEpld_245(r, c, section); };
    for (const Section& s : Walk())
        if (const int e = PldRowColLoop1(s.row0, s.rowEnd, s.col0, s.colEnd, cell, s.id); e != kSuccess) return e;
    return kSuccess;
}

int PowerUpTwoPassEpld_245(int op) {
    USB_Func.ReadFunc = TakeData;
    OpState.blankchar = 0;
    OpState.ChkAfterSec = 0;
    MaxPulse_245 = 0;
    Pass_245 = 0;
    Pins = CurDev.AdtNo == 0 ? &kBare : &kAdapted;
    DefineGroups();
    int vccp = OpState.VCCV;
    if (op == kProgramOp) {
        vccp = 60;
        pg.Vccp = vccp * 10;
    }
    OpState.VCCP = vccp;
    HwFunc.SetPull(0, vccp);
    HwFunc.SetLevels(kSupply, kSupply, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, vccp);
    HwFunc.DelayMs(1);
    HwFunc.SetGroup(kGroupAddress, 0, kAddressEntries - 1, 0);
    HwFunc.SetPin(kStrobe, 1);
    HwFunc.VppPin(kVppPin, 1);
    HwFunc.Delay(100);
    // The security cell: raw lane 7 low is a programmed cell.
    CellAddrTwoPassEpld_245(kSecRow, kSecCol, kSecuritySection);
    ReadCell();
    SelectsOff();
    if (UsbRdData(TakeData) < 0) return kFailure;
    DbgPrintf("SecData:%02x", OpState.read_d & 0xFF);
    if ((OpState.read_d & (1u << kSecLane)) == 0) {
        LogMsgNo(193);
        return kFailure;
    }
    return kSuccess;
}

void PowerDownTwoPassEpld_245() {
    HwFunc.FloatGroup(kGroupAddress, 0, kAddressEntries - 1);
    HwFunc.SetPin(kStrobe, 1);
    HwFunc.FloatGroup(kGroupData, 0, kLanes - 1);
    HwFunc.VppPin(kVppPin, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

namespace {

// With the two extra blocks (SubAlgo1 1) fuse 71648, between the first
// four-row blocks and the extra ones, has no cell.
void LogMapHole(int type) {
    if (SubAlgo1 == 1) LogFuseWithoutCell(71648, type);
}

PowerScope Hold() {
    return PowerScope([] {
        PowerDownTwoPassEpld_245();
        PowerDownSocket();
    });
}

}  // namespace

int RdTwoPassEpld_245(int type) {
    PowerScope power = Hold();
    if (PowerUpTwoPassEpld_245(kReadOp) != kSuccess) return kFailure;
    LogMapHole(type);
    const std::vector<Section> walk = Walk();
    std::size_t cells = 0;
    for (const Section& s : walk) cells += static_cast<std::size_t>((s.rowEnd - s.row0) * (s.colEnd - s.col0));
    ReserveCmpBuf(2 * cells);
    const FuseCell cell = [](int r, int c, int section, int, int index) {
        CellAddrTwoPassEpld_245(r, c, section);
        const std::uint32_t word = ReadCell();
        if (LptDirect) {
            CmpBuf[static_cast<std::size_t>(2 * index)] = static_cast<std::uint8_t>(word);
            CmpBuf[static_cast<std::size_t>(2 * index + 1)] = static_cast<std::uint8_t>(word >> 8);
        }
        SelectsOff();
        return PldProgress(kProgress);
    };
    const FuseCheck check = [](int r, int c, int section, int t) { return FuseMapTwoPassEpld_245(r, c, section, t); };
    for (const Section& s : walk)
        if (const int e = PldRowColLoop(s.row0, s.rowEnd, s.col0, s.colEnd, cell, check, s.id, type); e != kSuccess)
            return e;
    return kSuccess;
}

int PgmTwoPassEpld_245() {
    PowerScope power = Hold();
    if (PowerUpTwoPassEpld_245(kProgramOp) != kSuccess) return kFailure;
    LogMapHole(kProgramOp);
    Pass_245 = 0;
    int result = PgmAllTwoPassEpld_245();
    if (result == kSuccess) {
        Pass_245 = 1;
        result = PgmAllTwoPassEpld_245();
    }
    return result;
}

int SecTwoPassEpld_245() {
    PowerScope power = Hold();
    if (PowerUpTwoPassEpld_245(kProgramOp) != kSuccess) return kFailure;
    Pass_245 = 0;
    return PgmCellTwoPassEpld_245(kSecRow, kSecCol, kSecuritySection);
}

int TwoPassEpldFuse(int section, int row, int column, int lane) { return FuseOf(section, row, column, lane); }

std::vector<TwoPassEpldLane> TwoPassEpldLanes() {
    std::vector<TwoPassEpldLane> out;
    for (const Section& s : Walk())
        for (int r = s.row0; r < s.rowEnd; ++r)
            for (int c = s.col0; c < s.colEnd; ++c)
                for (int lane = 0; lane < kLanes; ++lane)
                    if (const int f = FuseOf(s.id, r, c, lane); f >= 0)
                        out.push_back({s.id, r, c, lane, AddressOf(s.id, r, c), SelectsOf(s.id, r, c), f});
    return out;
}

void RegisterTwoPassEpld() { AddCellRecords({{245, RdTwoPassEpld_245, PgmTwoPassEpld_245, SecTwoPassEpld_245}}); }

}  // namespace fennick
