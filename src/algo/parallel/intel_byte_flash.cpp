#include "algo/parallel/intel_byte_flash.h"

#include <array>
#include <initializer_list>
#include <vector>

#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_engine.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "engine/algo_registry.h"
#include "engine/bus/parallel_engine.h"
#include "engine/dumps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

// ---- Pins ----

constexpr int kTsop = 4;  // package kind of the TSOP rows

struct ByteMap {
    bool module016;  // 28F016SAY3 (56 pins) or 28F008SAY3
    int pins;
    bool tsopOnly;  // pins assigned only for the TSOP kind
    std::initializer_list<int> addr;
    std::array<std::uint8_t, 8> data;
    std::uint8_t ce, oe, we, rp, ryBy, wp, vpp, die1, die2;  // 0: none
};

const ByteMap kMaps[] = {
    {true,
     56,
     true,
     {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 14, 13, 12, 11},
     {23, 22, 21, 20, 19, 18, 17, 16},
     6,
     24,
     43,
     0,
     0,
     7,
     5,
     10,
     9},
    {false,
     40,
     true,
     {28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 12, 11, 10, 9, 8, 7, 6, 5},
     {29, 30, 31, 32, 36, 37, 38, 39},
     13,
     41,
     42,
     16,
     40,
     0,
     15,
     0,
     0},
    {false,
     44,
     false,
     {18, 17, 16, 15, 12, 11, 10, 9, 8, 7, 6, 5, 44, 43, 42, 41, 40, 39, 38, 37},
     {19, 20, 21, 22, 26, 27, 28, 29},
     45,
     31,
     32,
     4,
     30,
     0,
     3,
     0,
     0},
};

// ---- Family values ----

constexpr int kOpProgram = 1, kOpRead = 2, kOpErase = 5;
constexpr int kReadBlockBytes = 0x4000;
constexpr int kIdWords = 16;
constexpr std::uint32_t kBlockBytes = 0x10000;
constexpr int kEraseReads = 100;
constexpr std::uint32_t kEraseReadMs = 100;

struct Family {
    bool module016 = false;
    bool dualDie = false;
    int die = 0;  // the die selected: 0 first, 1 second
};
Family fam;

// Selects the die that holds the address (the two-die part only). Also at
// the first address of every walk, so that a range that starts in the second
// die does not work on the first.
void DieCheck(std::uint32_t addr) {
    if (!fam.dualDie) return;
    const int die = addr >= CurDev.Size / 2 ? 1 : 0;
    if (die == fam.die) return;
    fam.die = die;
    IntelSetCtrl(kCtrlSpare1, die == 0 ? kParFuncLow : kParFuncHigh);
    IntelSetCtrl(kCtrlSpare2, die == 0 ? kParFuncHigh : kParFuncLow);
}

void PowerDown() {
    if (fam.module016) {
        IntelSetCtrl(kCtrlWp, kParFuncLow);
        IntelSetCtrl(kCtrlSpare1, kParFuncHigh);
        IntelSetCtrl(kCtrlSpare2, kParFuncHigh);
    }
    IntelEnginePowerDown();
}

int FillMap() {
    ClearParPinMap();
    const PinInfoRow& row = PinInfo(CurDev.PinStyle);
    const auto m = IntelByteFlashPinMap(fam.module016, row.PinCount, row.PkgKind);
    if (!m) {
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName);
        return -1;
    }
    ParPinMap = *m;
    return 1;
}

int SetUp(int algo, int op) {
    fam.module016 = algo != kAlgoIntelByteFlash008;
    fam.dualDie = fam.module016 && DevNameHas("DD28F032SA");
    fam.die = 0;
    DbgPrintf(fam.module016 ? "----------------> 28F016SAY3" : "----------------> 28F008SAY3");
    if (FillMap() != 1) return -1;
    if (IntelLoadMap() != 1) return -1;
    HwFunc.WrReg(kParRegBusSpeed, 5);
    DbgPrintf("lcBusSpeed:%d", 5);
    SetPollingMode(bmPolD7_H);
    SetParPollTime(100);
    DbgPrintf("pg.Tpwp:%d pg.Page:%d", pg.Tpwp, pg.Page);
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    const int vcc = op == kOpProgram || op == kOpErase ? pg.Vccp / 10 : IntelReadVcc();
    OpState.VCCP = vcc;
    HwFunc.SetPull(fam.module016 ? 0 : 1, 25);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    if (fam.module016) {
        IntelSetCtrl(kCtrlCe, kParFuncHigh);
        IntelSetCtrl(kCtrlSpare1, kParFuncHigh);
        IntelSetCtrl(kCtrlSpare2, kParFuncHigh);
        IntelSetCtrl(kCtrlVpp, kParFuncHigh);
        IntelSetCtrl(kCtrlWp, kParFuncLow);
        HwFunc.VccOnOff(1, vcc);
        HwFunc.DelayMs(10);
        IntelSetCtrl(kCtrlCe, kParFuncLow);
        IntelSetCtrl(kCtrlSpare1, kParFuncLow);
        IntelSetCtrl(kCtrlSpare2, kParFuncHigh);
        if (op == kOpProgram || op == kOpErase) IntelSetCtrl(kCtrlWp, kParFuncHigh);
    } else {
        IntelSetCtrl(kCtrlReset, kParFuncHigh);
        IntelSetCtrl(kCtrlCe, kParFuncHigh);
        IntelSetCtrl(kCtrlVpp, kParFuncHigh);
        HwFunc.VccOnOff(1, vcc);
        HwFunc.DelayMs(10);
        IntelSetCtrl(kCtrlCe, kParFuncLow);
    }
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    HwFunc.DelayMs(1);
    return UsbFlush() == 1 ? 1 : -1;
}

// The programming supply on, the VPP position released to it; the scope's
// end puts the position back high and the supply off.
class ProgrammingSupply {
public:
    ProgrammingSupply() {
        vpp_.On();
        IntelSetCtrl(kCtrlVpp, kParFuncFloat);
        HwFunc.Delay(100);
    }
    ~ProgrammingSupply() {
        IntelSetCtrl(kCtrlVpp, kParFuncHigh);
        vpp_.Off();
    }
    ProgrammingSupply(const ProgrammingSupply&) = delete;
    ProgrammingSupply& operator=(const ProgrammingSupply&) = delete;

private:
    IntelVppScope vpp_;
};

// ---- Entries ----

template <int Algo>
int ReadId() {
    PowerScope power(PowerDown);
    if (SetUp(Algo, kOpRead) != 1) return -1;
    WrAddr16Data8(0, kIntelReadId);
    SetAddr32(0);
    ReserveCmpBuf(2 * kIdWords);
    if (RdParBlock(kIdWords) != 1) return -1;
    const auto data = UsbRbData();
    HexDump(data.first(std::min<std::size_t>(data.size(), 2 * kIdWords)), true);
    IdRd = UsbRbWord(0) & 0xFF;
    IdRd2 = UsbRbWord(1) & 0xFF;
    DbgPrintf("MfgIdRd:0x%04x DevIdRd:0x%04X", IdRd, IdRd2);
    return 1;
}

template <int Algo>
int Read(int type) {
    PowerScope power(PowerDown);
    if (SetUp(Algo, kOpRead) != 1) return -1;
    OpState.Page = kReadBlockBytes;
    IntelSetCtrl(kCtrlOe, kParFuncLow);
    ReserveCmpBuf(kReadBlockBytes);
    return RdLoopChunk8(
        [] {
            const std::uint32_t a = OpState.CurAddr;
            const auto n = static_cast<std::uint32_t>(CurPageCells());
            // A block that the range's start leaves across the middle of the
            // two-die part is read up to the second die and from there.
            const std::uint32_t half = CurDev.Size / 2;
            const std::uint32_t first = fam.dualDie && a < half && a + n > half ? half - a : n;
            DieCheck(a);
            SetAddr32(a);
            if (RdParBlock(static_cast<int>(first), CmpBuf) != 1) return -1;
            if (first == n) return 1;
            DieCheck(half);
            SetAddr32(half);
            return RdParBlock(static_cast<int>(n - first), std::span(CmpBuf).subspan(first));
        },
        type);
}

template <int Algo>
int Program() {
    PowerScope power(PowerDown);
    if (SetUp(Algo, kOpProgram) != 1) return -1;
    ProgrammingSupply vpp;
    return PgmLoopByte([] {
        const std::uint32_t a = OpState.CurAddr;
        DieCheck(a);
        if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
        WrAddr16Data8(a, kIntelProgram);
        WrAddr16Data8(a, static_cast<std::uint8_t>(OpState.pgm_d));
        HwFunc.WrReg(kParRegOverPgm, 0);  // the engine polls the ready bit
        return 1;
    });
}

// One 64 KB block: 20h, D0h, then the status every 100 ms until ready.
int EraseBlock(std::uint32_t block) {
    SetAddr32(block);
    WrAddr16Data8(block, kIntelEraseSetup);
    WrAddr16Data8(block, kIntelConfirm);
    for (int i = 0; i < kEraseReads; ++i) {
        HwFunc.DelayMs(kEraseReadMs);
        WrAddr16Data8(block, kIntelReadStatus);
        SetAddr32(block);
        if (RdParBlock(2) != 1) return -1;
        const std::uint16_t st = UsbRbWord(0);
        DbgPrintf("addr:%x, i=%d, data=%04x", block, i, st);
        if (st & kIntelReady) {
            if (!IntelEraseFailed(st)) return 1;
            DbgPrintf("Erase error Addr:%X Status:%02X", block, st);
            WrAddr16Data8(block, kIntelClearStatus);
            return -1;
        }
    }
    return -1;
}

template <int Algo>
int Erase() {
    PowerScope power(PowerDown);
    if (SetUp(Algo, kOpErase) != 1) return -1;
    ProgrammingSupply vpp;
    // Whole blocks: the first is the one that holds ChipStart.
    for (std::uint64_t b = ChipStart & ~(kBlockBytes - 1); b <= ChipEnd; b += kBlockBytes) {
        const auto block = static_cast<std::uint32_t>(b);
        DieCheck(block);
        if (const int e = AddrModCheck(block); e != 1) return e;
        if (const int r = EraseBlock(block); r != 1) return r;
    }
    return 1;
}

template <int Algo>
AlgoRecord Record() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = ReadId<Algo>;
    r.Read = Read<Algo>;
    r.Program = Program<Algo>;
    r.Erase = Erase<Algo>;
    return r;
}

}  // namespace

std::optional<ParPinMapData> IntelByteFlashPinMap(bool module016, int pinCount, int kind) {
    for (const ByteMap& b : kMaps) {
        if (b.module016 != module016 || b.pins != pinCount) continue;
        ParPinMapData m;
        m.Addr.fill(kParNoLine);
        m.Data.fill(kParNoLine);
        m.Ctrl.fill(kParNoCtrl);
        // Another kind of that pin count is taken but gets no pins.
        if (b.tsopOnly && kind != kTsop) return std::nullopt;
        std::size_t i = 0;
        for (int pin : b.addr) m.Addr[i++] = static_cast<std::uint8_t>(pin);
        std::copy(b.data.begin(), b.data.end(), m.Data.begin());
        auto ctrl = [](std::uint8_t pin) { return pin ? pin : kParNoCtrl; };
        m.C(kCtrlCe) = b.ce;
        m.C(kCtrlOe) = b.oe;
        m.C(kCtrlWe) = b.we;
        m.C(kCtrlReset) = ctrl(b.rp);
        m.C(kCtrlRyBy) = ctrl(b.ryBy);
        m.C(kCtrlWp) = ctrl(b.wp);
        m.C(kCtrlVpp) = ctrl(b.vpp);
        m.C(kCtrlSpare1) = ctrl(b.die1);
        m.C(kCtrlSpare2) = ctrl(b.die2);
        return m;
    }
    return std::nullopt;
}

void RegisterIntelByteFlash() {
    AddAlgoRecord(AlgoTableId::Bus, kAlgoIntelByteFlash016, Record<kAlgoIntelByteFlash016>());
    AddAlgoRecord(AlgoTableId::Bus, kAlgoIntelByteFlash032, Record<kAlgoIntelByteFlash032>());
    AddAlgoRecord(AlgoTableId::Bus, kAlgoIntelByteFlash008, Record<kAlgoIntelByteFlash008>());
}

}  // namespace fennick
