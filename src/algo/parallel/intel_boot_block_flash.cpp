#include "algo/parallel/intel_boot_block_flash.h"

#include <array>
#include <initializer_list>
#include <vector>

#include "algo/parallel/intel_block_tables.h"
#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_engine.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/bus/parallel_engine.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

// ---- Pins ----

constexpr int kTsop = 4;
constexpr int kAdapter54 = 54;

struct Line {
    ParCtrl ctrl;
    int pin;
};
struct BootMap {
    std::initializer_list<int> addr;  // A0 upwards
    std::initializer_list<int> data;  // D0 upwards
    std::initializer_list<Line> ctrl;
};

const BootMap kTsop40{
    {25, 24, 23, 22, 21, 20, 19, 18, 12, 11, 40, 10, 9, 8, 7, 6, 5, 44, 17, 41, 42},
    {29, 30, 31, 32, 36, 37, 38, 39},
    {{kCtrlCe, 26},
     {kCtrlOe, 28},
     {kCtrlWe, 13},
     {kCtrlReset, 14},
     {kCtrlWp, 16},
     {kCtrlVpp, 15},
     {kCtrlVcc, 34},
     {kCtrlGnd, 27},
     {kCtrlSpare1, 33}},
};
const BootMap k44{
    {13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5},
    {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33},
    {{kCtrlCe, 14},
     {kCtrlOe, 16},
     {kCtrlWe, 45},
     {kCtrlReset, 46},
     {kCtrlVpp, 3},
     {kCtrlByte, 35},
     {kCtrlVcc, 25},
     {kCtrlGnd, 34},
     {kCtrlWp, 4}},
};
const BootMap k48{
    {25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 15, 10, 9},
    {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
    {{kCtrlCe, 26},
     {kCtrlOe, 28},
     {kCtrlWe, 11},
     {kCtrlReset, 12},
     {kCtrlWp, 14},
     {kCtrlVpp, 13},
     {kCtrlVcc, 37},
     {kCtrlGnd, 27}},
};
const BootMap k56Adapter54{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 46, 47, 48, 3},
    {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
    {{kCtrlCe, 6}, {kCtrlOe, 24}, {kCtrlWe, 4}, {kCtrlVpp, 5}, {kCtrlVcc, 44}, {kCtrlGnd, 34}, {kCtrlSpare1, 2}},
};
const BootMap k56Other{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 4, 3, 2, 47, 45, 1},
    {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
    {{kCtrlCe, 6}, {kCtrlOe, 24}, {kCtrlWe, 43}, {kCtrlWp, 48}, {kCtrlVpp, 5}, {kCtrlVcc, 44}, {kCtrlGnd, 34}},
};
const BootMap k64{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 46, 47, 48, 3, 2, 1},
    {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
    {{kCtrlCe, 6}, {kCtrlOe, 24}, {kCtrlWe, 4}, {kCtrlVpp, 5}, {kCtrlVcc, 44}, {kCtrlGnd, 34}},
};

ParPinMapData Build(const BootMap& b) {
    ParPinMapData m;
    m.Addr.fill(kParNoLine);
    m.Data.fill(kParNoLine);
    m.Ctrl.fill(kParNoCtrl);
    std::size_t i = 0;
    for (int p : b.addr) m.Addr[i++] = static_cast<std::uint8_t>(p);
    i = 0;
    for (int p : b.data) m.Data[i++] = static_cast<std::uint8_t>(p);
    for (const Line& l : b.ctrl) m.C(l.ctrl) = static_cast<std::uint8_t>(l.pin);
    return m;
}

// ---- Family values ----

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kReadBlockCells = 0x4000;
constexpr int kEraseTries = 3000;
constexpr int kNvClearTries = 100;
constexpr std::uint32_t kNvClearAddr = 0xC0;
constexpr std::uint8_t kNvProtectSetup = 0xC6, kNvProtectConfirm = 0xFE;

struct Family {
    bool byteWide = false;
    bool resetVhh = false;
    std::vector<std::uint32_t> blocks;  // cell addresses of the row's blocks
};
Family fam;

void PowerDown() { IntelEnginePowerDown(); }

// Every command cycle: the address lines above the device's size are driven
// high (register 10 takes the two's complement of the size with the address).
void SetAddr(std::uint32_t a) {
    HwFunc.WrReg(kParRegAddr0, static_cast<int>(a & 0xFF));
    HwFunc.WrReg(kParRegAddr8, static_cast<int>((a >> 8) & 0xFF));
    HwFunc.WrReg(kParRegAddr24, static_cast<int>((a >> 24) & 0xFF));
    const std::uint32_t high = (a | (0u - CurDev.Size)) >> 16;
    HwFunc.WrReg(kParRegAddr16, static_cast<int>(high & 0xFF));
}
void Cycle(std::uint32_t a, std::uint8_t cmd) {
    SetAddr(a);
    HwFunc.WrReg(kParRegDataLow, cmd);
}

int Decide() {
    ClearParPinMap();
    const PinInfoRow& row = PinInfo(CurDev.PinStyle);
    const auto m = IntelBootBlockPinMap(row.PinCount, row.PkgKind, CurDev.AdtNo, CurDevEntry.DownNo, CurDevName);
    if (!m) {
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName);
        return -1;
    }
    ParPinMap = *m;
    const auto blocks = BootBlockTbl(SubAlgo);
    if (!blocks) {
        ClearParPinMap();
        DbgPrintf("Wrong setting");
        LogPrintf("%s: no block table for sub-algorithm %d", CurDevName, SubAlgo);
        return -1;
    }
    fam.byteWide = CurDev.DataWidth <= 8;
    fam.blocks.clear();
    for (std::uint32_t u : *blocks) fam.blocks.push_back((u << 12) * (fam.byteWide ? 2 : 1));
    fam.resetVhh = SubAlgo1 == 2 && row.PinCount == 44;
    return 1;
}

int SetUp(int op) {
    DbgPrintf("----------------> 28Fx00Y3");
    if (Decide() != 1) return -1;
    if (IntelLoadMap() != 1) return -1;
    HwFunc.WrReg(kParRegBusTiming, 0);
    DbgPrintf("DownNo:%d DownNoOrg:%d", CurDev.DownNo, CurDevEntry.DownNo);
    DbgPrintf("ResetVHH:%d, pVPP:%d, pnRESET:%d", fam.resetVhh ? 1 : 0, IntelCtrlPin(kCtrlVpp),
              IntelCtrlPin(kCtrlReset));
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    HwFunc.WrReg(kParRegBusSpeed, 4);
    DbgPrintf("lcBusSpeed:%d", 4);
    SetPollingMode(bmPolD7_H);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + 200));
    IntelSetCtrl(kCtrlReset, kParFuncLow);
    IntelSetCtrl(kCtrlWp, kParFuncLow);
    IntelSetCtrl(kCtrlByte, fam.byteWide ? kParFuncLow : kParFuncHigh);
    const int vcc = op == kOpProgram ? pg.Vccp / 10 : IntelReadVcc();
    OpState.VCCP = vcc;
    HwFunc.SetPull(0, vcc > 36 ? 33 : vcc);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(5);
    IntelSetCtrl(kCtrlVpp, kParFuncHigh);
    IntelSetCtrl(kCtrlReset, kParFuncHigh);
    IntelSetCtrl(kCtrlWp, kParFuncHigh);
    HwFunc.Delay(100);
    IntelSetCtrl(kCtrlCe, kParFuncLow);
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    return 1;
}

// The programming supply on the VPP pin (and RESET# for the 44-pin boot
// block) for as long as the object lives.
class Supplies {
public:
    Supplies() {
        level_ = pg.Vpp / 10;
        VppPinSwitch(IntelCtrlPin(kCtrlVpp), 1, level_);
        if (fam.resetVhh) VppPinSwitch(IntelCtrlPin(kCtrlReset), 1, level_);
        HwFunc.Delay(50);
    }
    ~Supplies() {
        if (fam.resetVhh) VppPinSwitch(IntelCtrlPin(kCtrlReset), 0, level_);
        VppPinSwitch(IntelCtrlPin(kCtrlVpp), 0, level_);
        HwFunc.Delay(50);
    }
    Supplies(const Supplies&) = delete;
    Supplies& operator=(const Supplies&) = delete;

private:
    int level_ = 0;
};

void UnlockBlocks() {
    for (std::uint32_t b : fam.blocks) {
        Cycle(b, kIntelLockSetup);
        HwFunc.WrReg(kParRegDataLow, kIntelUnlock);
        HwFunc.Delay(100);
    }
    SetAddr(ChipStart);
}

// Up to n status reads until it reads 80h (ready, no error).
int StatusWait(int n) {
    for (int i = 0; i < n; ++i) {
        HwFunc.WrReg(kParRegDataLow, kIntelReadStatus);
        std::uint16_t st = 0;
        if (IntelReadWords(std::span(&st, 1)) != 1) return -1;
        if ((st & 0xFF) == kIntelReady) return 1;
        HwFunc.DelayMs(1);
        HwFunc.Delay(1);
    }
    DbgPrintf("Status            Error - i:% 2d", n);
    return -1;
}

// ---- Entries ----

int ReadId() {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    std::uint16_t w = 0;
    for (int i = 0; i < 2; ++i) {
        WrAddr32Data16(0, kIntelReadId);
        if (IntelReadWords(std::span(&w, 1)) != 1) return -1;
        WrAddr32Data16(0, kIntelReadArray);
    }
    IdRd = w;
    WrAddr32Data16(1, kIntelReadId);
    if (IntelReadWords(std::span(&w, 1)) != 1) return -1;
    WrAddr32Data16(0, kIntelReadArray);
    IdRd2 = w;
    if (fam.byteWide) {
        IdRd &= 0xFF;
        IdRd2 &= 0xFF;
    }
    DbgPrintf("MfgIdRd:0x%04x DevIdRd:0x%04X", IdRd, IdRd2);
    return 1;
}

int Read(int type) {
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    OpState.Page = kReadBlockCells;
    ReserveCmpBuf(2 * kReadBlockCells);
    auto block = [] {
        SetAddr32(OpState.CurAddr);
        return RdParBlock(CurPageCells(), CmpBuf);
    };
    return fam.byteWide ? RdLoopChunk8(block, type) : RdLoopChunk16(block, type);
}

int Program() {
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    Supplies supplies;
    if (SubAlgo1 == 1) UnlockBlocks();
    const std::uint32_t skip = fam.byteWide ? 0xFF : 0xFFFF;
    auto cell = [skip] {
        const std::uint32_t a = OpState.CurAddr;
        if ((a & 0xFF) == 0 && USB_PollingErrCheck() != 1) return -1;
        if (OpState.pgm_d == skip) return 1;
        SetAddr(a);
        HwFunc.WrReg(kParRegDataLow, kIntelProgram);
        if (!fam.byteWide) HwFunc.WrReg(kParRegDataHigh, static_cast<int>((OpState.pgm_d >> 8) & 0xFF));
        HwFunc.WrReg(kParRegDataLow, static_cast<int>(OpState.pgm_d & 0xFF));
        HwFunc.WrReg(kParRegOverPgm, 0);
        return 1;
    };
    return fam.byteWide ? PgmLoopByte(cell) : PgmLoopWordAll(cell);
}

int Erase() {
    PowerScope power(PowerDown);
    if (SetUp(kOpProgram) != 1) return -1;
    int r = 1;
    {
        Supplies supplies;
        if (SubAlgo1 == 1) UnlockBlocks();
        for (std::uint32_t b : fam.blocks) {
            if (const int e = CheckEvent(b); e != 1) {
                r = e;
                break;
            }
            SetAddr(b);
            HwFunc.WrReg(kParRegDataLow, kIntelEraseSetup);
            HwFunc.WrReg(kParRegDataLow, kIntelConfirm);
            r = PollParReady(kEraseTries, true);
            if (r == 1 && IntelEraseFailed(UsbRbWord(0))) {
                DbgPrintf("Erase error Addr:%X Status:%02X", b, UsbRbWord(0));
                r = -1;
            }
            if (r != 1) break;
        }
    }
    HwFunc.DelayMs(10);
    return r;
}

// The protection write of the block-protection dialog: clear every
// non-volatile protection bit, then protect the marked blocks.
int PgmBlockLockM28WY3() {
    int cleared = -1;
    {
        PowerScope power(PowerDown);
        if (SetUp(kOpRead) != 1) return -1;
        Cycle(kNvClearAddr, kIntelClearNvProtect);
        HwFunc.WrReg(kParRegDataLow, kIntelConfirm);
        cleared = StatusWait(kNvClearTries);
        DbgPrintf(cleared == 1 ? "ClearAllNVMP PASS" : " ---------------> ClearAllNVMP FAIL");
    }
    // A failed clear leaves the old protection: the write has failed.
    if (cleared != 1) return -1;
    HwFunc.DelayMs(100);
    PowerScope power(PowerDown);
    if (SetUp(kOpRead) != 1) return -1;
    HwFunc.WrReg(kParRegDataHigh, 0);
    const auto marks = SectorProtByte.Get();
    int count = 0;
    for (std::size_t i = 0; i < fam.blocks.size() && i < marks.size(); ++i) {
        if (!marks[i]) continue;
        SetAddr(fam.blocks[i] + 3);
        HwFunc.Delay(10);
        HwFunc.WrReg(kParRegDataLow, kNvProtectSetup);
        HwFunc.Delay(10);
        HwFunc.WrReg(kParRegDataLow, kNvProtectConfirm);
        HwFunc.Delay(10);
        HwFunc.DelayMs(1);
        ++count;
    }
    DbgPrintf("Protected blocks : % 3d", count);
    return 1;
}

int Option() { return ShowDevOptionOf(kAlgoIntelBootBlock); }

}  // namespace

std::optional<ParPinMapData> IntelBootBlockPinMap(int pinCount, int kind, int adapter, int downNoOrg,
                                                  std::string_view name) {
    switch (pinCount) {
        case 40:
            if (kind != kTsop) return std::nullopt;
            return Build(kTsop40);
        case 44: {
            ParPinMapData m = Build(k44);
            if (name.find("28F800") != std::string_view::npos) {
                m.Addr[18] = 4;
                m.C(kCtrlWp) = kParNoCtrl;
            }
            return m;
        }
        case 48: {
            ParPinMapData m = Build(k48);
            if (downNoOrg == 385) {
                m.Addr[19] = 9;
                m.Addr[20] = 10;
                m.Addr[21] = kParNoLine;
                m.C(kCtrlByte) = 47;
                m.C(kCtrlSpare1) = 15;
            }
            return m;
        }
        case 56:
            return Build(adapter == kAdapter54 ? k56Adapter54 : k56Other);
        case 64:
            return Build(k64);
        default:
            return std::nullopt;
    }
}

std::vector<std::pair<const char*, std::function<int()>>> IntelBootBlockOptionRoutines() {
    return {{"PgmBlockLockM28WY3", PgmBlockLockM28WY3}};
}

void RegisterIntelBootBlockFlash() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Option = Option;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoIntelBootBlock, r);
}

}  // namespace fennick
