#include "algo/parallel/firmware_hub_flash.h"

#include <array>
#include <span>

#include "algo/parallel/fwh_block_table.h"
#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_engine.h"
#include "algo/parallel/jedec_commands.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/bus/parallel_engine.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// ---- Pins ----

// Socket pins of the parallel mode; 0: no pin. C12 is the mode pin (IC,
// high for the parallel mode), C13 R/C#, on which the engine multiplexes
// the address.
struct HubMap {
    int algo, pins;
    std::array<std::uint8_t, 11> addr;  // A0..A10
    std::array<std::uint8_t, 8> data;
    std::uint8_t oe, we, reset, ryBy, vpp, c11, c12, c13, vcc, gnd;
};
constexpr HubMap kHubMaps[] = {
    {kAlgoHubJedec,
     32,
     {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 38},
     {21, 22, 23, 25, 26, 27, 28, 29},
     32,
     31,
     10,
     0,
     0,
     30,
     37,
     39,
     33,
     24},
    {kAlgoHubJedec,
     40,
     {28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 11},
     {29, 30, 31, 32, 36, 37, 38, 39},
     41,
     42,
     16,
     0,
     0,
     18,
     6,
     13,
     14,
     33},
    {kAlgoHubIntel,
     32,
     {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 38},
     {21, 22, 23, 25, 26, 27, 28, 29},
     32,
     31,
     10,
     30,
     9,
     0,
     37,
     39,
     33,
     24},
    {kAlgoHubIntel,
     40,
     {28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 11},
     {29, 30, 31, 32, 36, 37, 38, 39},
     41,
     42,
     16,
     40,
     0,
     18,
     6,
     13,
     15,
     33},
};

// ---- Family values ----

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kBusSpeedJedec = 7, kBusSpeedIntel = 6;
constexpr int kPollTimeExtra = 200;  // us beyond pg.Tpwp
constexpr std::uint32_t kCsOffset = 0x20000;
constexpr int kPollModeD7 = 7, kPollModeToggle = 17;
constexpr std::uint32_t kReadPage = 0x4000;
constexpr std::uint32_t k64K = 0x10000;
constexpr int kEraseTriesSst = 1000, kEraseTriesWinbond = 20000, kEraseTries = 10000;
constexpr int kBlockEraseTries = 6000;
constexpr int kMfgIntel = 0x89, kMfgSst = 0xBF, kMfgWinbond = 0xDA, kMfgSt = 0x20, kDevSt = 0x30;
constexpr int kVppOffLevel = 20;
constexpr std::uint32_t kUnlockAddr1 = 0x5555, kUnlockAddr2 = 0x2AAA;

struct Family {
    std::uint32_t csIdx = 0;
    bool st = false;
};
Family fam;

// The map of the record for the device's package: 1, or -1 with "Wrong pin
// info" and nothing switched on.
int FillMap(int algo) {
    ClearParPinMap();
    const auto m = FirmwareHubPinMap(algo, PinInfo(CurDev.PinStyle).PinCount);
    if (!m) {
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName);
        return -1;
    }
    ParPinMap = *m;
    return 1;
}

void PowerDown() {
    IntelSetCtrl(kCtrlOe, kParFuncHigh);
    HwFunc.WrReg(kParRegEngine, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

void PowerUp(int op, int pull, std::uint32_t settleMs) {
    const int vcc = op == kOpProgram ? pg.Vccp / 10 : IntelReadVcc();
    OpState.VCCP = vcc;
    HwFunc.SetPull(pull, vcc);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(settleMs);
}

// ---- 49LF00xY3: JEDEC commands ----

// A polling mode other than D7 (7) or toggle (17) is D7: never the previous
// device's choice.
int JedecPollMode() { return CurDev.PollMode == kPollModeToggle ? bmPolToggle : bmPolD7; }

int SetUpJedec(int op) {
    DbgPrintf("----------------> 49LF00xY3");
    if (FillMap(kAlgoHubJedec) != 1) return -1;
    if (IntelLoadMap() != 1) return -1;
    HwFunc.WrReg(kParRegBusTiming, 0);
    fam.csIdx = SubAlgo == 1 ? kCsOffset : 0;
    DbgPrintf("CsIdx:0x%X", fam.csIdx);
    HwFunc.WrReg(kParRegBusSpeed, kBusSpeedJedec);
    DbgPrintf("lcBusSpeed:%d", kBusSpeedJedec);
    SetPollingMode(JedecPollMode());
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + kPollTimeExtra));
    IntelSetCtrl(kCtrlReset, kParFuncLow);
    IntelSetCtrl(kCtrlSpare2, kParFuncHigh);
    PowerUp(op, 0, 5);
    IntelSetCtrl(kCtrlReset, kParFuncHigh);
    HwFunc.DelayMs(1);
    SetAddr32(fam.csIdx);
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    return 1;
}

void Unlock(std::uint8_t cmd) {
    WrAddr16Data8(kUnlockAddr1, kJedecUnlockData1);
    WrAddr16Data8(kUnlockAddr2, kJedecUnlockData2);
    WrAddr16Data8(kUnlockAddr1, cmd);
}

int ReadIdJedecHub() {
    PowerScope power(PowerDown);
    if (SetUpJedec(kOpRead) != 1) return -1;
    Unlock(kJedecAutoselect);
    SetAddr32(fam.csIdx);
    if (RdParBlock(2) != 1) return -1;
    IdRd = UsbRbWord(0) & 0xFF;
    IdRd2 = UsbRbWord(1) & 0xFF;
    Unlock(kJedecReset);
    return 1;
}

// A block read of the step's bytes into CmpBuf from the step's address.
int ReadPage(std::uint32_t offset) {
    const int n = CurPageCells();
    ReserveCmpBuf(static_cast<std::size_t>(n));
    SetAddr32(offset + OpState.CurAddr);
    return RdParBlock(n, std::span(CmpBuf).first(static_cast<std::size_t>(n)));
}

int ReadJedecHub(int type) {
    PowerScope power(PowerDown);
    if (SetUpJedec(kOpRead) != 1) return -1;
    OpState.Page = kReadPage;
    return RdLoopChunk8([] { return ReadPage(fam.csIdx); }, type);
}

int ProgramJedecHub() {
    PowerScope power(PowerDown);
    if (SetUpJedec(kOpProgram) != 1) return -1;
    return PgmLoopByte([] {
        const std::uint32_t a = OpState.CurAddr;
        // The high lines with the offset: at the first byte and at every 64 K,
        // blank or not.
        if (a == ChipStart || a % k64K == 0) SetAddr32(fam.csIdx + a);
        if (OpState.pgm_d == static_cast<std::uint32_t>(OpState.blankchar)) return 1;
        Unlock(kJedecProgram);
        WrAddr16Data8(a, static_cast<std::uint8_t>(OpState.pgm_d));
        HwFunc.WrReg(kParRegOverPgm, 0);
        return 1;
    });
}

int EraseJedecHub() {
    const int tries = pg.MfgId == kMfgSst ? kEraseTriesSst : pg.MfgId == kMfgWinbond ? kEraseTriesWinbond : kEraseTries;
    PowerScope power(PowerDown);
    if (SetUpJedec(kOpProgram) != 1) return -1;
    Unlock(kJedecEraseSetup);
    Unlock(kJedecChipErase);
    return PollParReady(tries, true);
}

int OptionJedecHub() { return ShowDevOptionOf(kAlgoHubJedec); }

// ---- 82802Y3: Intel commands ----

int SetUpIntel(int op) {
    DbgPrintf("----------------> 82802Y3");
    if (FillMap(kAlgoHubIntel) != 1) return -1;
    if (IntelLoadMap() != 1) return -1;
    HwFunc.WrReg(kParRegBusTiming, 0);
    fam.st = pg.MfgId == kMfgSt && pg.DevId == kDevSt;
    HwFunc.WrReg(kParRegBusSpeed, kBusSpeedIntel);
    DbgPrintf("lcBusSpeed:%d", kBusSpeedIntel);
    SetPollingMode(pg.MfgId == kMfgIntel ? bmPolRyBy : bmPolD7_H);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + kPollTimeExtra));
    IntelSetCtrl(kCtrlReset, kParFuncLow);
    IntelSetCtrl(kCtrlSpare2, kParFuncHigh);
    IntelSetCtrl(kCtrlRyBy, kParFuncFloat);
    PowerUp(op, 1, 5);
    IntelSetCtrl(kCtrlVpp, kParFuncHigh);
    IntelSetCtrl(kCtrlReset, kParFuncHigh);
    HwFunc.DelayMs(5);
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    return 1;
}

// The programming supply for as long as the object lives.
class HubVpp {
public:
    HubVpp() {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        HwFunc.Delay(10);
    }
    ~HubVpp() {
        HwFunc.VppOnOff(0, kVppOffLevel);
        HwFunc.Delay(10);
    }
    HubVpp(const HubVpp&) = delete;
    HubVpp& operator=(const HubVpp&) = delete;
};

int ReadIdIntelHub() {
    PowerScope power(PowerDown);
    if (SetUpIntel(kOpRead) != 1) return -1;
    SetAddr32(0);
    WrAddr16Data8(0, kIntelReadId);
    if (RdParBlock(2) != 1) return -1;
    IdRd = UsbRbWord(0) & 0xFF;
    IdRd2 = UsbRbWord(1) & 0xFF;
    WrAddr16Data8(0, kJedecReset);
    return 1;
}

int ReadIntelHub(int type) {
    PowerScope power(PowerDown);
    if (SetUpIntel(kOpRead) != 1) return -1;
    OpState.Page = kReadPage;
    return RdLoopChunk8([] { return ReadPage(0); }, type);
}

int ProgramIntelHub() {
    PowerScope power(PowerDown);
    if (SetUpIntel(kOpProgram) != 1) return -1;
    HubVpp vpp;
    return PgmLoopByte([] {
        const std::uint32_t a = OpState.CurAddr;
        if (OpState.pgm_d == 0xFF) return 1;
        SetAddr32(a);
        // The engine's program cycle: 40h and the byte, then its poll.
        HwFunc.WrReg(kParRegPgmCycle, static_cast<int>(OpState.pgm_d));
        if ((a & 0xFF) == 0 && USB_PollingErrCheck() != 1) return -1;
        return 1;
    });
}

// The size of the block at a: the sector table for the ST part, the
// AT49LL040's small blocks at the top, else 64 KB; -1 when the table has none.
std::int64_t BlockSizeAt(std::uint32_t a) {
    if (fam.st) return SectorSizeAt(a);
    if (DevNameHas("AT49LL040") && a > 0x6FFFF) return a > 0x77FFF ? 0x8000 : a > 0x73FFF ? 0x2000 : 0x4000;
    return k64K;
}

// Every block that holds a cell of the range, from the one at ChipStart.
int EraseIntelHub() {
    PowerScope power(PowerDown);
    if (SetUpIntel(kOpProgram) != 1) return -1;
    HubVpp vpp;
    int r = 1;
    for (std::uint32_t a = 0; a < CurDev.Size && a <= ChipEnd;) {
        const std::int64_t size = BlockSizeAt(a);
        if (size <= 0) return -1;
        if (a + static_cast<std::uint32_t>(size) > ChipStart) {
            if (const int e = CheckEvent(a); e != 1) return e;
            SetAddr32(a);
            HwFunc.WrReg(kParRegDataLow, kIntelEraseSetup);
            HwFunc.WrReg(kParRegDataLow, kIntelConfirm);
            r = PollParReady(kBlockEraseTries, false);
            if (r != 1) return r;
            // A ready status with the erase-error bit fails the block.
            if (IntelEraseFailed(UsbRbWord(0))) {
                DbgPrintf("Erase error Addr:%X Status:%02X", a, UsbRbWord(0));
                return -1;
            }
        }
        a += static_cast<std::uint32_t>(size);
    }
    return r;
}

// ---- 49LF016CY3: the 4-bit firmware-hub and LPC interface ----

// Socket pins by package: the 4-bit bus on D0-D3, the engine's two strobes
// on the CE# and WE# positions, RESET#, C4, RY/BY#, C11, and the pins held
// at a level: P5 (low during a nibble-stream write), P6, P8 high, P10-P13 low.
struct LpcMap {
    int pins;
    std::array<std::uint8_t, 4> data;
    std::uint8_t ce, we, reset, c4, ryBy, c11, vcc, gnd;
    std::uint8_t p5, p6, p8;
    std::array<std::uint8_t, 4> p10;
};
constexpr LpcMap kLpcMaps[] = {
    {32, {21, 22, 23, 25}, 31, 39, 10, 15, 14, 26, 33, 24, 13, 16, 32, {20, 19, 18, 17}},
    {40, {29, 30, 31, 32}, 42, 13, 16, 23, 22, 20, 43, 33, 21, 24, 41, {28, 27, 26, 25}},
};
constexpr int kPackageLpc32 = 176;  // takes the 32-pin column whatever its pin count

// The engine's memory cycles, each after the 32-bit address: kind A (the
// firmware-hub cycles, 28-bit addresses) and kind B (the LPC cycles).
constexpr int kRegReadA = 118, kRegWriteA = 119, kRegReadB = 123, kRegWriteB = 124;
constexpr int kRegStream = 125;     // 0: the next nibble starts a cycle, 1: nibbles of a stream
constexpr int kRegReadReset = 126;  // 0: the read-back starts empty
constexpr std::uint32_t kArrayB = 0xFFE00000, kArrayA = 0x0FE00000;
constexpr std::uint32_t kLockRegister = 0xFFA00002, kIdRegisters = 0xFFBC0000;
constexpr int kBusSpeedLpc = 1;
constexpr int kLpcReadBytes = 8192, kFwhReadBytes = 128;
constexpr std::uint8_t kFwhWriteStart = 0x0E;
constexpr std::uint32_t kUnlockMs = 1, kBlockEraseMs = 25;

const LpcMap* LpcMapOf() {
    const int pins = CurDev.PinStyle == kPackageLpc32 ? 32 : PinInfo(CurDev.PinStyle).PinCount;
    for (const LpcMap& m : kLpcMaps)
        if (m.pins == pins) return &m;
    return nullptr;
}

struct LpcFamily {
    const LpcMap* map = nullptr;
    std::vector<std::uint32_t> blocks;
};
LpcFamily lpc;

bool KindB() { return SubAlgo == 1 || SubAlgo == 2; }

// The part's blocks: a row of the boot-sector layouts (the block table the
// hub parts of every transport share), the blocks below the part's end.
std::vector<std::uint32_t> BootSectorTbl(int row) { return FwhBlockStarts(row, CurDev.Size); }

// What the set-up decides before any supply: the package's map, a
// sub-algorithm of the four, and a block layout with blocks in it.
int DecideLpc() {
    ClearParPinMap();
    lpc.map = LpcMapOf();
    if (!lpc.map) {
        DbgPrintf("Wrong pin info");
        LogPrintf("%s: no pin map for this package", CurDevName);
        return -1;
    }
    if (SubAlgo > 3) {
        LogPrintf("%s: no bus cycles for sub-algorithm %d", CurDevName, SubAlgo);
        return -1;
    }
    lpc.blocks = BootSectorTbl(SubAlgo1);
    if (lpc.blocks.empty()) {
        LogPrintf("%s: no block layout in row %d", CurDevName, SubAlgo1);
        return -1;
    }
    const LpcMap& m = *lpc.map;
    for (std::size_t i = 0; i < m.data.size(); ++i) ParPinMap.Data[i] = m.data[i];
    ParPinMap.C(kCtrlCe) = m.ce;
    ParPinMap.C(kCtrlWe) = m.we;
    ParPinMap.C(kCtrlReset) = m.reset;
    ParPinMap.C(kCtrlWp) = m.c4;
    ParPinMap.C(kCtrlRyBy) = m.ryBy;
    ParPinMap.C(kCtrlSpare1) = m.c11;
    ParPinMap.C(kCtrlVcc) = m.vcc;
    ParPinMap.C(kCtrlGnd) = m.gnd;
    return 1;
}

int SetUpLpc(int op) {
    DbgPrintf("----------------> 49LF016CY3");
    if (DecideLpc() != 1) return -1;
    if (IntelLoadMap() != 1) return -1;
    const LpcMap& m = *lpc.map;
    HwFunc.WrReg(kParRegBusTiming, 0);
    HwFunc.WrReg(kParRegBusSpeed, kBusSpeedLpc);
    DbgPrintf("lcBusSpeed:%d", kBusSpeedLpc);
    SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp + kPollTimeExtra));
    for (std::uint8_t pin : m.p10) SetParPinFunc(pin, kParFuncLow);
    IntelSetCtrl(kCtrlReset, kParFuncLow);
    SetParPinFunc(m.p8, kParFuncHigh);
    SetParPinFunc(m.p6, kParFuncHigh);
    IntelSetCtrl(kCtrlWp, kParFuncHigh);
    SetParPinFunc(m.p5, kParFuncHigh);
    IntelSetCtrl(kCtrlRyBy, kParFuncFloat);
    if (op == kOpProgram) {
        OpState.Page = pg.Page;
        USB_Func.PgmPage = pg.Page;
    } else {
        OpState.Page = kLpcReadBytes;
        USB_Func.VfyPage = kLpcReadBytes;
    }
    PowerUp(op, 1, 5);
    IntelSetCtrl(kCtrlReset, kParFuncHigh);
    HwFunc.WrReg(kParRegEngine, 1);
    HwFunc.WrReg(kParRegClearError, 0);
    HwFunc.DelayMs(10);
    return 1;
}

void PowerDownLpc() {
    HwFunc.WrReg(kParRegEngine, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

void CycleWrite(std::uint32_t a, std::uint8_t d, bool kindB) {
    SetAddr32(a);
    HwFunc.WrReg(kindB ? kRegWriteB : kRegWriteA, d);
}
void CycleRead(std::uint32_t a, bool kindB) {
    SetAddr32(a);
    HwFunc.WrReg(kindB ? kRegReadB : kRegReadA, 0);
}

// Each byte comes back as two nibbles, each in the low bits of a 16-bit
// read-back word.
void AssembleNibbles(std::span<std::uint8_t> out) {
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = static_cast<std::uint8_t>((UsbRbWord(static_cast<int>(2 * k)) & 0x0F) |
                                           ((UsbRbWord(static_cast<int>(2 * k + 1)) & 0x0F) << 4));
}

// A write of 0 to every block's locking register.
void UnlockAllLpc() {
    for (std::uint32_t block : lpc.blocks) {
        CycleWrite(kLockRegister + block, 0, KindB());
        HwFunc.DelayMs(kUnlockMs);
    }
}

int ReadIdLpc() {
    {
        PowerScope power(PowerDownLpc);
        if (SetUpLpc(kOpRead) != 1) return -1;
        HwFunc.WrReg(kRegReadReset, 0);
        if (SubAlgo == 2) {
            CycleRead(kIdRegisters, true);
            HwFunc.WrReg(kRegReadReset, 0);
            for (std::uint32_t i = 0; i < kFwhReadBytes; ++i) CycleRead(kIdRegisters + i, true);
        } else {
            CycleWrite(0, kIntelReadId, false);
            CycleRead(kIdRegisters, false);
        }
    }
    if (USB_RdRom(4 * kFwhReadBytes) != 1) return -1;
    std::array<std::uint8_t, kFwhReadBytes> id{};
    AssembleNibbles(id);
    IdRd = id[0];
    IdRd2 = id[1];
    return 1;
}

int ReadLpc(int type) {
    PowerScope power(PowerDownLpc);
    if (SetUpLpc(kOpRead) != 1) return -1;
    ReserveCmpBuf(kLpcReadBytes);
    return RdLoop8Blk(
        ChipStart, ChipEnd,
        [] {
            const std::uint32_t at = OpState.CurAddr;
            HwFunc.WrReg(kRegReadReset, 0);
            if (KindB()) {
                for (std::uint32_t k = 0; k < kLpcReadBytes; ++k) CycleRead((at + k) | kArrayB, true);
            } else {
                for (std::uint32_t i = 0; i < kLpcReadBytes / kFwhReadBytes; ++i)
                    CycleRead((at + kFwhReadBytes * i) | kArrayB, false);
            }
            if (USB_RdRom(4 * kLpcReadBytes) != 1) return -1;
            AssembleNibbles(std::span(CmpBuf).first(kLpcReadBytes));
            return 1;
        },
        type);
}

// Sub-algorithms 1 and 3: a byte at a time, 40h and the byte in
// firmware-hub write cycles, then the byte's program time.
int ProgramBytesLpc() {
    UnlockAllLpc();
    return PgmLoop8(ChipStart, ChipEnd, [] {
        if (OpState.pgm_d == 0xFF) return 1;
        const std::uint32_t a = OpState.CurAddr | kArrayA;
        CycleWrite(a, kIntelProgram, false);
        CycleWrite(a, static_cast<std::uint8_t>(OpState.pgm_d), false);
        HwFunc.Delay(static_cast<std::uint32_t>(pg.Tpwp));
        return 1;
    });
}

// Sub-algorithms 0 and 2: a page as one nibble stream: the start nibble of
// a firmware-hub write, the chip select 0, the address in seven nibbles
// (most significant first), the size 0, then each byte low nibble first.
int PageStream() {
    if (IsBufBlankChunk8()) return 1;
    const LpcMap& m = *lpc.map;
    SetParPinFunc(m.p5, kParFuncLow);
    HwFunc.WrReg(kRegStream, 0);
    HwFunc.WrReg(kParRegDataLow, kFwhWriteStart);
    HwFunc.Delay(1);
    HwFunc.WrReg(kRegStream, 1);
    HwFunc.WrReg(kParRegDataLow, 0);
    const std::uint32_t a = OpState.CurAddr | kArrayA;
    for (int shift = 24; shift >= 0; shift -= 4) HwFunc.WrReg(kParRegDataLow, static_cast<int>((a >> shift) & 0x0F));
    HwFunc.WrReg(kParRegDataLow, 0);
    for (int k = 0, n = CurPageCells(); k < n; ++k) {
        const auto b = static_cast<int>(PageCell(8, k));
        HwFunc.WrReg(kParRegDataLow, b);
        HwFunc.WrReg(kParRegDataLow, b >> 4);
        HwFunc.Delay(1);
    }
    SetParPinFunc(m.p5, kParFuncHigh);
    HwFunc.WrReg(kParRegOverPgm, 0);
    return 1;
}

int ProgramLpc() {
    PowerScope power(PowerDownLpc);
    if (SetUpLpc(kOpProgram) != 1) return -1;
    if (SubAlgo == 1 || SubAlgo == 3) return ProgramBytesLpc();
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    const int r = PgmLoop8Page(ChipStart, ChipEnd, PageStream);
    HwFunc.VppOnOff(0, 0);
    HwFunc.Delay(10);
    return r;
}

// Every block that holds a cell of the range: the part reports no status,
// so each block gets its fixed erase time.
int EraseLpc() {
    PowerScope power(PowerDownLpc);
    if (SetUpLpc(kOpProgram) != 1) return -1;
    UnlockAllLpc();
    int r = 1;
    for (std::size_t n = 0; n < lpc.blocks.size(); ++n) {
        const std::uint32_t block = lpc.blocks[n];
        const std::uint32_t next = n + 1 < lpc.blocks.size() ? lpc.blocks[n + 1] : CurDev.Size;
        if (next <= ChipStart || block > ChipEnd) continue;
        r = CheckEvent(block);
        if (r != 1) return r;
        const std::uint32_t at = block + (KindB() ? kArrayB : kArrayA);
        CycleWrite(at, kIntelEraseSetup, KindB());
        CycleWrite(at, kIntelConfirm, KindB());
        HwFunc.DelayMs(kBlockEraseMs);
        UsbFlush();
    }
    return r;
}

}  // namespace

std::optional<ParPinMapData> FirmwareHubPinMap(int algo, int pinCount) {
    for (const HubMap& h : kHubMaps) {
        if (h.algo != algo || h.pins != pinCount) continue;
        ParPinMapData m;
        m.Addr.fill(kParNoLine);
        m.Data.fill(kParNoLine);
        m.Ctrl.fill(kParNoCtrl);
        for (std::size_t i = 0; i < h.addr.size(); ++i) m.Addr[i] = h.addr[i];
        for (std::size_t i = 0; i < h.data.size(); ++i) m.Data[i] = h.data[i];
        auto ctrl = [](std::uint8_t pin) { return pin ? pin : kParNoCtrl; };
        m.C(kCtrlOe) = h.oe;
        m.C(kCtrlWe) = h.we;
        m.C(kCtrlReset) = h.reset;
        m.C(kCtrlRyBy) = ctrl(h.ryBy);
        m.C(kCtrlVpp) = ctrl(h.vpp);
        m.C(kCtrlSpare1) = ctrl(h.c11);
        m.C(kCtrlSpare2) = ctrl(h.c12);
        m.C(kCtrlFourth) = ctrl(h.c13);
        m.C(kCtrlVcc) = h.vcc;
        m.C(kCtrlGnd) = h.gnd;
        return m;
    }
    return std::nullopt;
}

void RegisterFirmwareHubFlash() {
    AlgoRecord j;
    j.Group = 99;
    j.ReadId = ReadIdJedecHub;
    j.Read = ReadJedecHub;
    j.Program = ProgramJedecHub;
    j.Erase = EraseJedecHub;
    j.Option = OptionJedecHub;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoHubJedec, j);

    AlgoRecord i;
    i.Group = 99;
    i.ReadId = ReadIdIntelHub;
    i.Read = ReadIntelHub;
    i.Program = ProgramIntelHub;
    i.Erase = EraseIntelHub;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoHubIntel, i);

    AlgoRecord l;
    l.Group = 99;
    l.ReadId = ReadIdLpc;
    l.Read = ReadLpc;
    l.Program = ProgramLpc;
    l.Erase = EraseLpc;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoHubLpc, l);
    AddAlgoRecord(AlgoTableId::Bus, kAlgoHubLpc2, l);
}

}  // namespace fennick
