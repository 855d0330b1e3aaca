// Large-page parallel NAND of the MX30LF kind on the USB programmers: read,
// blank check, verify and compare of a block range, programming from the
// buffer, erase of every good block, the identifier and the bad-block list.
// A bad block is skipped (its data take no room in the buffer), replaced by
// the next good block of a reservoir at the end of the chip, or read as it is
// (physical read, never programmed). Blocks marked bad by the scan are never
// erased or programmed.
#include "algo/nand/nand_mx30lf.h"

#include <algorithm>
#include <array>
#include <string>

#include "algo/nand/nand_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/nand_geometry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/hw_func.h"
#include "hw/result_sound.h"

namespace fennick {
namespace {

constexpr int kAlgo = 411;
constexpr int kOpIdOnly = 20;
constexpr int kSetupRefused = -2;
constexpr int kMsgWrongSetting = 186, kMsgReservoirStart = 194, kMsgStartEnd = 195;
constexpr int kMethodSkip = 0, kMethodReservoir = 1, kMethodPhysical = 2;
constexpr int kDefaultMaxBad = 40;
constexpr int kMfgIdMicron = 0x20;

// Catalogue values shared by every row.
constexpr std::uint8_t kMfgMacronix = 30;
constexpr std::uint16_t kVccp = 330;
constexpr std::uint16_t kMfgIdMacronix = 0xC2;
constexpr std::uint16_t kOps = 0x53F;  // blank check, program, read, verify, compare, erase, option, auto
constexpr std::uint8_t kFileType = 31, kPollMode = 7, kDataWidth = 8;
constexpr std::uint16_t kReserved = 6, kTpwp = 300;
constexpr std::uint16_t kPkgTsop48 = 227, kPkgBga63 = 376;
constexpr std::uint16_t kAdtTsop = 81, kAdtBga = 322;
constexpr std::uint16_t kLogicTsop = 389, kLogicBga = 390;
constexpr std::array<int, 18> kTsopTestPins = {7, 8, 9, 13, 16, 17, 18, 19, 29, 30, 31, 32, 36, 37, 41, 42, 43, 44};
constexpr std::array<int, 18> kBgaTestPins = {10, 11, 14, 24, 25, 27, 31, 32, 33, 34, 37, 38, 39, 42, 43, 44, 47};

struct NandDev {
    const char* name;
    std::uint8_t sub;
    std::uint32_t size;  // bytes, spare included
    std::uint16_t devId;
    const char* note;
};
constexpr NandDev kDevices[] = {
    {"MX30LF1G08AA", 70, 138412032, 0xF1, "4.6m"}, {"MX30LF1G18AC", 70, 138412032, 0xF1, "4.8z"},
    {"MX30LF1GE8AB", 70, 138412032, 0xF1, "5.0c"}, {"MX30LF2G18AB", 72, 276824064, 0xDA, "5.0c"},
    {"MX30LF2G18AC", 72, 276824064, 0xDA, "4.8z"}, {"MX30LF2GE8AB", 72, 276824064, 0xDA, "4.8z"},
    {"MX30LF4G18AC", 74, 553648128, 0xDC, "4.8z"}, {"MX30LF4GE8AB", 74, 553648128, 0xDC, "4.8z"},
};

template <std::size_t N>
constexpr std::uint64_t TestMask(const std::array<int, N>& pins) {
    std::uint64_t m = 0;
    for (int p : pins)
        if (p > 0) m |= std::uint64_t{1} << (48 - p);
    return m;
}

// Block range and reservoir cursor of the running operation.
int NandBlkFirst = 0, NandBlkLast = -1, NandReplaceNext = 0;

// Socket scheme of the logic by the package's pin count; -1 for a package it
// has none for (the operations then refuse before power-up).
int SchemeOfPackage() {
    switch (PinInfo(CurDev.PinStyle).PinCount) {
        case 44:
            return 2;
        case 48:
            return 0;
        case 63:
            return 2;
        case 107:
        case 137:
            return 3;
        case 225:
            return 2;
        default:
            return -1;
    }
}

int Blocks() { return NandGeomOf(SubAlgo).blocks; }

void SetDefMarkColsNand389() {
    for (std::uint32_t i = 0; i < svNandMarkOffset.count; ++i) svNandMarkOffset[i].Set(-1);
    const int page = NandGeomOf(SubAlgo).page;
    const bool wide = CurDev.DataWidth == 16;
    if (page == 2048 || page == 4096) {
        svNandMarkOffset[0].Set(page);
        if (!wide && pg.MfgId == kMfgIdMicron) svNandMarkOffset[1].Set(page + 5);
    } else if (!wide) {
        svNandMarkOffset[0].Set(page + 5);
    } else {
        svNandMarkOffset[0].Set(page);
        svNandMarkOffset[1].Set(page + 5);
    }
}

// The common start: -2 refused before power-up, -1 failed after it, 1 ready.
int SetupNand389(int opType) {
    const NandGeomRow geom = NandGeomOf(SubAlgo);
    if (SubAlgo == 0 || SubAlgo == 1 || SubAlgo == 3 || !geom.Valid()) {
        LogMsgNo(kMsgWrongSetting);
        return kSetupRefused;
    }
    if (svNandBlockEnd.Get() < svNandBlockStart.Get()) {
        LogMsgNo(kMsgStartEnd);
        return kSetupRefused;
    }
    // A range outside the chip would address blocks it does not have.
    if (svNandBlockStart.Get() < 0 || svNandBlockEnd.Get() >= geom.blocks) {
        LogMsgNo(kMsgWrongSetting);
        return kSetupRefused;
    }
    NandBlkFirst = svNandBlockStart.Get();
    NandBlkLast = svNandBlockEnd.Get();
    if (svNandAlgorithm.Get() == kMethodReservoir) {
        const int reservoir = svNandReservoirStart.Get();
        if (NandBlkLast >= reservoir - 1) NandBlkLast = reservoir - 1;
        if (geom.blocks - svNandMaxBadBlock.Get() - 1 < NandBlkLast || reservoir <= 0 || reservoir >= geom.blocks ||
            NandBlkLast < NandBlkFirst) {
            LogMsgNo(kMsgReservoirStart);
            return kSetupRefused;
        }
        NandReplaceNext = reservoir;
    }
    if (!nandf.SetGeometry(geom, svNandSpareUsage.Get() == 0)) {
        LogMsgNo(kMsgWrongSetting);
        return kSetupRefused;
    }
    if (HwBusEngine != 1) {
        SchNo = SchemeOfPackage();
        if (SchNo < 0) {
            LogPrintf("Wrong pin info");
            return kSetupRefused;
        }
    }
    DbgPrintf("DownNo:%d SubAlgo:%d", CurDev.DownNo, SubAlgo);
    nandf.TimeRead = 120;
    nandf.TimePgm = 2000;
    nandf.TimeErase = 20000;
    if (nandf.Init(opType) != 1) return kSetupRefused;  // no pin map: nothing was powered
    if (opType == kOpIdOnly) return 1;
    return nandf.ScanBadBlocks(svNandMaxBadBlock.Get(), RunStepNo == 0) == 1 ? 1 : -1;
}

// Holds the chip's power for one operation: every exit powers it down.
class NandSession {
public:
    explicit NandSession(int opType) : result_(SetupNand389(opType)) {}
    ~NandSession() {
        if (result_ != kSetupRefused) nandf.PowerDown();
    }
    NandSession(const NandSession&) = delete;
    NandSession& operator=(const NandSession&) = delete;
    // 1 ready, else the operation's result (-1).
    int Result() const { return result_ == 1 ? 1 : -1; }

private:
    int result_;
};

NandWalk RangeWalk() {
    NandWalk w;
    w.first = NandBlkFirst;
    w.last = NandBlkLast;
    const int method = svNandAlgorithm.Get();
    w.policy = method == kMethodReservoir  ? NandPolicy::Reservoir
               : method == kMethodPhysical ? NandPolicy::Physical
                                           : NandPolicy::Skip;
    w.reservoirNext = NandReplaceNext;
    w.addrStep = static_cast<std::uint32_t>(nandf.SoBlock);
    w.isBad = [](int b) { return nandf.IsBad(b); };
    w.nextGood = [](int from) { return nandf.NextGoodBlock(from); };
    w.onSkip = [](int b) { nandf.CheckBadBlock(b); };
    return w;
}

// Buffer address of the current cell.
std::uint64_t BufPos() {
    const std::uint64_t cell = static_cast<std::uint64_t>(BufPage) * kBufPageSize +
                               static_cast<std::uint64_t>(OpState.Cur) * (CurDev.DataWidth == 16 ? 2u : 1u);
    return cell;
}

// After a walk that skipped blocks: the image data meant for the range's last
// blocks were neither written nor compared, so they must be blank.
int CheckDroppedData(std::uint64_t start, int skipped, const char* what) {
    if (skipped == 0) return 1;
    const std::uint64_t end =
        start + static_cast<std::uint64_t>(NandBlkLast - NandBlkFirst + 1) * nandf.BlockBufBytes();
    const std::int64_t at = NandDroppedData(BufPos(), end);
    if (at < 0) return 1;
    LogPrintf("-%d bad block(s) skipped: the image data from %llXh on lie past the block range and were not %s.",
              skipped, static_cast<unsigned long long>(at), what);
    return -1;
}

int ReadNand389(int type) {
    NandSession s(kCmdRead);
    if (s.Result() != 1) return -1;
    HwFunc.WrReg(3, 15);
    NandWalk w = RangeWalk();
    const std::uint64_t start = BufPos();
    int skipped = 0;
    int r = WalkNandBlocks(
        w, [type](int b) { return nandf.VfyBlock(b, type); }, &skipped);
    if (r == 1 && (type == kCmdVerify || type == kRdCompare)) r = CheckDroppedData(start, skipped, "verified");
    return r;
}

int PgmNand389() {
    if (svNandAlgorithm.Get() == kMethodPhysical) {
        LogPrintf(" Can not program with read physical mode.");
        return -1;
    }
    NandSession s(kCmdProgram);
    if (s.Result() != 1) return -1;
    HwFunc.WrReg(3, 15);
    NandWalk w = RangeWalk();
    const std::uint64_t start = BufPos();
    int skipped = 0;
    int r = WalkNandBlocks(
        w, [](int b) { return nandf.PgmBlock(b); }, &skipped);
    if (r == 1) r = CheckDroppedData(start, skipped, "programmed");
    return r;
}

int EraNand389() {
    NandSession s(kCmdProgram);  // the set-up of a program also scans the marks
    if (s.Result() != 1) return -1;
    HwFunc.WrReg(3, 15);
    for (int b = 0; b < nandf.NoBlock; ++b) {
        OpState.CurAddr = static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(nandf.SoBlock);
        const int check = AddrModCheck(OpState.CurAddr);
        if (check != 1) return check;
        if (!nandf.IsBad(b)) nandf.EraseBlock(b);
    }
    return 1;
}

int RdIdNand389() {
    NandSession s(kOpIdOnly);
    if (s.Result() != 1) return -1;
    return nandf.ReadId();
}

void RegDevNand389(cSelDevSetup& setup) {
    for (const NandDev& d : kDevices) {
        for (int entry = 0; entry < 2; ++entry) {
            if (entry == 1 && std::string(d.name).find("K9GAG08U0E") != std::string::npos) continue;
            DevRow row;
            row.Mfg = kMfgMacronix;
            row.Name = d.name;
            row.SubAlgo = d.sub;
            row.Size = d.size;
            row.Vccp = kVccp;
            row.MfgId = kMfgIdMacronix;
            row.DevId = d.devId;
            row.Note = d.note;
            row.TestInsData = entry == 0 ? TestMask(kTsopTestPins) : TestMask(kBgaTestPins);
            row.PinStyle = static_cast<std::int16_t>(entry == 0 ? kPkgTsop48 : kPkgBga63);
            row.AdtNo = entry == 0 ? kAdtTsop : kAdtBga;
            setup.AddDev(row, 0, 0, kAlgo, kReserved, entry == 0 ? kLogicTsop : kLogicBga, kOps, kFileType, kPollMode,
                         kDataWidth, static_cast<std::uint16_t>(NandGeomOf(d.sub).page), 0, kTpwp);
        }
    }
}

}  // namespace

void Init_Nand389(int action) {
    if (action == 1) {
        SetDefMarkColsNand389();
        PrcStr.Mask = 1;
        svAreaMask411.Set(1);
        svNandAlgorithm.Set(kMethodSkip);
        svNandSpareUsage.Set(0);
        const int blocks = Blocks();
        svNandReservoirStart.Set(blocks / 10 * 9);
        svNandMaxBadBlock.Set(kDefaultMaxBad);
        svNandBlockStart.Set(0);
        svNandBlockEnd.Set(std::max(blocks - 1, 0));
        svNandUserMarkPage.Set(0);
        svNandUserMarkSpare.Set(0);
    } else if (action == 2) {
        PrcStr.Mask = svAreaMask411.Get();
    } else if (action == 3) {
        svAreaMask411.Set(static_cast<std::uint8_t>(PrcStr.Mask));
    }
    AreaNames.fill("");
    AreaNames[0] = "Flash";
    AreaCount = 1;
    SchNo = SchemeOfPackage();
    if (SchNo >= 0) HwFunc.WrReg(14, SchNo);
    DbgPrintf("SchNo:%d", SchNo);
}

int ShowBadBlocksNand389() {
    // Called from the option dialog, outside an operation: the device's logic first.
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
    int r;
    {
        NandSession s(kCmdRead);
        r = s.Result();
        if (r == 1) LogNandBadBlocks(nandf.BadTbl, static_cast<std::uint32_t>(nandf.SoBlock), nandf.BadCnt);
    }
    HwFunc.Reset();
    BeepResult(r);
    return r;
}

void RegisterNandMx30lf() {
    AlgoRecord r;
    r.Group = 5;
    r.ReadId = RdIdNand389;
    r.Read = ReadNand389;
    r.Program = PgmNand389;
    r.Erase = EraNand389;
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Usb, kAlgo, r);
    SetRegistration("RegDevNand389", RegDevNand389);
}

}  // namespace fennick
