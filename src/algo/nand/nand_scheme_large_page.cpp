#include "algo/nand/nand_scheme_large_page.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "algo/nand/nand_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/nand_geometry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/result_sound.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpIdOnly = 20;
constexpr int kRefused = -2;
constexpr int kRegData = 1, kRegDataHigh = 2, kRegCtrl = 3, kRegScheme = 14;
constexpr int kCtrlIdle = 15, kCtrlCeHigh = 31, kCtrlAle = 47, kCtrlCle = 79;
constexpr int kSchemeWait = 0x80, kSchemeBlockRead = 0x40;
constexpr int kCmdRead00 = 0x00, kCmdRead30 = 0x30, kCmdPgm80 = 0x80, kCmdPgm10 = 0x10, kCmdErase60 = 0x60,
              kCmdEraseD0 = 0xD0, kCmdReadStatus = 0x70, kCmdId = 0x90, kCmdReset = 0xFF;
constexpr int kMsgAbort = 198, kMsgInvalidImage = 305;

// Socket scheme by the package's pin count; -1 for a package without one
// (refused before any supply).
int SchemeOf(std::initializer_list<std::pair<int, int>> pinsToScheme) {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    for (const auto& [p, s] : pinsToScheme)
        if (p == pins) return s;
    return -1;
}

// ---- Algorithm 506: the first two blocks ----------------------------------------

constexpr int kAlgo506 = 506;
constexpr int kBadLimit506 = 40;
constexpr int kFirstBlock506 = 0, kLastBlock506 = 1;

struct Variant506 {
    int geometryRow;
    std::uint32_t divisor;  // device bytes, for the progress
};
constexpr std::array<Variant506, 2> kVariants506{{{74, 536870912u}, {77, 1073741824u}}};
std::uint32_t Divisor506 = 0;

// The factory marks in the first spare byte of the first and the second page:
// these parts mark a bad block in either of them (the mark columns and pages
// of the user's settings belong to another family and stay as they are).
int ScanMarks506() {
    std::array<int, 5> saved{};
    for (std::uint32_t i = 0; i < svNandMarkOffset.count; ++i) saved[i] = svNandMarkOffset[i].Get();
    const std::uint8_t pages = svNandBadBlockPage.Get();
    for (std::uint32_t i = 0; i < svNandMarkOffset.count; ++i) svNandMarkOffset[i].Set(i == 0 ? nandf.Page : -1);
    svNandBadBlockPage.Set(1);
    const int r = nandf.ScanBadBlocks(kBadLimit506, false);
    for (std::uint32_t i = 0; i < svNandMarkOffset.count; ++i) svNandMarkOffset[i].Set(saved[i]);
    svNandBadBlockPage.Set(pages);
    return r == 1 ? 1 : -1;
}

int SetupNand506(int t) {
    if (static_cast<std::size_t>(SubAlgo) >= kVariants506.size()) {
        LogPrintf("-No geometry for this device (SubAlgo %d).", SubAlgo);
        return kRefused;
    }
    const Variant506& v = kVariants506[static_cast<std::size_t>(SubAlgo)];
    const int scheme = SchemeOf({{48, 0}, {63, 1}});
    if (scheme < 0) {
        LogPrintf("Wrong pin info");
        return kRefused;
    }
    nandf.Clear();
    if (!nandf.SetGeometry(NandGeomOf(v.geometryRow), false)) return kRefused;
    Divisor506 = v.divisor;
    SchNo = scheme;
    HwFunc.WrReg(kRegScheme, SchNo);
    OpState.VCCP = t == kCmdProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    SetAddr32(0);
    PowerOnPar();
    UsbPokeXdata(0xE403, 20);
    UsbPokeXdata(0xE402, 20);
    HwFunc.WrReg(kRegCtrl, kCtrlCeHigh);
    HwFunc.DelayMs(10);
    nandf.WrCmd(kCmdReset);
    HwFunc.DelayMs(500);
    if (t == kOpIdOnly) return 1;
    return ScanMarks506();
}

// Holds the socket's power for one operation of either family.
class SchemeSession {
public:
    SchemeSession(int (*setup)(int), void (*down)(), int t) : down_(down), result_(setup(t)) {}
    ~SchemeSession() {
        if (result_ != kRefused) down_();
    }
    SchemeSession(const SchemeSession&) = delete;
    SchemeSession& operator=(const SchemeSession&) = delete;
    int Result() const { return result_ == 1 ? 1 : -1; }

private:
    void (*down_)();
    int result_;
};

void PowerDownNand506() { nandf.PowerDown(); }

int PollCheckNand506(std::uint32_t address) {
    if (AbortReq.exchange(0) != 0 && AskYesNo(MsgText(kMsgAbort)) == 1) return 3;
    const int percent = static_cast<int>(address / std::max<std::uint32_t>(Divisor506 / 100, 1));
    ShowProgressBar(percent);
    ShowProgressAddr(percent, address);
    if (USB_PollingErrCheck() != 1) {
        DbgPrintf("Polling Error! AddrMod:%x addr:%x", OpState.AddrMod, address);
        return -1;
    }
    return 1;
}

int RdIdNand506() {
    SchemeSession s(SetupNand506, PowerDownNand506, kOpIdOnly);
    if (s.Result() != 1) return -1;
    return nandf.ReadId();
}

std::uint64_t BufPos506() {
    return static_cast<std::uint64_t>(BufPage) * kBufPageSize + static_cast<std::uint64_t>(OpState.Cur);
}

// The buffer bytes of the two blocks: a bad block among them takes none, so
// the last good block's worth of the image is never written or compared.
std::uint64_t RangeBytes506() { return 2ull * nandf.BlockBufBytes(); }

int DroppedData506(std::uint64_t start, const char* what) {
    const std::int64_t at = NandDroppedData(BufPos506(), start + RangeBytes506());
    if (at < 0) return 1;
    LogPrintf("-Bad blocks pushed the image data from %llXh on past the last block: they were not %s.",
              static_cast<unsigned long long>(at), what);
    return -1;
}

// A block whose first or second page in the image holds something other than
// 0xFF in the factory-mark column would read as bad from then on, so that
// every read and verify passed over it: refused before anything is written.
int ImageMarksOk506(std::uint64_t start) {
    const auto window = static_cast<std::uint32_t>(BufPage) * kBufPageSize;
    std::uint64_t at = start;
    bool ok = true;
    for (int b = kFirstBlock506; b <= kLastBlock506 && ok; ++b) {
        if (nandf.IsBad(b)) continue;
        for (int p = 0; p < 2 && ok; ++p) {
            const std::uint64_t mark = at + static_cast<std::uint64_t>(p) * static_cast<std::uint64_t>(nandf.PageLen) +
                                       static_cast<std::uint64_t>(nandf.Page);
            ok = ReadBufByte(static_cast<std::uint32_t>(mark)) == 0xFF;
        }
        at += nandf.BlockBufBytes();
    }
    // The walk goes on from the window it started in.
    if (SetBufPage(window) != 1) return -1;
    if (!ok) LogPrintf("-%s", MsgText(kMsgInvalidImage).c_str());
    return ok ? 1 : -1;
}

int ReadNand506(int type) {
    SchemeSession s(SetupNand506, PowerDownNand506, kCmdRead);
    if (s.Result() != 1) return -1;
    HwFunc.WrReg(kRegCtrl, kCtrlIdle);
    const std::uint64_t start = BufPos506();
    for (int b = kFirstBlock506; b <= kLastBlock506; ++b) {
        OpState.CurAddr = static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(nandf.SoBlock);
        const int check = AddrModCheck(OpState.CurAddr);
        if (check != 1) return check;
        if (nandf.CheckBadBlock(b) != 1) continue;
        const int r = nandf.VfyBlock(b, type);
        if (r != 1) return r;
    }
    if (type == kRdVerify || type == kRdCompare) return DroppedData506(start, "verified");
    return 1;
}

int PgmNand506() {
    SchemeSession s(SetupNand506, PowerDownNand506, kCmdProgram);
    if (s.Result() != 1) return -1;
    const std::uint64_t start = BufPos506();
    if (ImageMarksOk506(start) != 1) return -1;
    HwFunc.WrReg(kRegCtrl, kCtrlIdle);
    for (int b = kFirstBlock506; b <= kLastBlock506; ++b) {
        if (nandf.CheckBadBlock(b) != 1) continue;
        for (int p = 0; p < nandf.Block; ++p) {
            // Every page is written, blank or not.
            for (int i = 0; i < nandf.PageLen; ++i) {
                nandf.PageBuf[static_cast<std::size_t>(i)] = Buffer8[OpState.Cur];
                OpState.Cur += OpState.BuffInc;
                if (OpState.Cur > 0xFFFF && NextBufPage() != 1) return -1;
            }
            if (nandf.PgmPage(b, p, nandf.PageLen) != 1) return -1;
        }
    }
    if (DroppedData506(start, "programmed") != 1) return -1;
    return FinalPollingCheck(OpState.CurAddr);
}

int EraNand506() {
    SchemeSession s(SetupNand506, PowerDownNand506, kCmdProgram);
    if (s.Result() != 1) return -1;
    HwFunc.WrReg(kRegCtrl, kCtrlIdle);
    for (int b = 0; b < nandf.NoBlock; ++b) {
        OpState.CurAddr = static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(nandf.SoBlock);
        const int check = PollCheckNand506(OpState.CurAddr);
        if (check != 1) return check;
        if (!nandf.IsBad(b)) nandf.EraseBlock(b);
    }
    return 1;
}

// ---- Algorithm 508: whole parts, no bad-block handling ---------------------------

constexpr int kAlgo508 = 508;
constexpr int kPagesPerBlock508 = 64;

struct State508 {
    int blocks = 0;
    int page = 0, spare = 0;  // bus units
    int blockUnits = 0;
    int windowLimit = 0;
    bool wide = false;
    std::vector<std::uint8_t> blockTable;  // one byte a block; allocated for the operation only
};
State508 nd508;

int BlocksOf508(int sub) {
    switch (sub) {
        case 0:
        case 10:
            return 512;
        case 1:
        case 11:
            return 1024;
        case 2:
        case 12:
            return 2048;
        default:
            return 0;
    }
}

void WrCmdNand508(int command) {
    HwFunc.WrReg(kRegCtrl, kCtrlCle);
    HwFunc.WrReg(kRegDataHigh, 0);
    HwFunc.WrReg(kRegData, command);
    HwFunc.WrReg(kRegCtrl, kCtrlIdle);
}

// A = byte address (twice the unit address). The erase sends the row cycles
// only, and on parts of 2048 blocks a third one, without which their upper
// half would never be erased.
void WrAddrNand508(std::uint64_t a, int mode) {
    HwFunc.WrReg(kRegCtrl, kCtrlAle);
    auto out = [](std::uint64_t v) { HwFunc.WrReg(kRegData, static_cast<int>(v & 0xFF)); };
    const int row = nd508.wide ? 11 : 12;
    if (mode == kCmdErase) {
        out(a >> row);
        out(a >> (row + 8));
        if (nd508.blocks > 1024) out(a >> (row + 16));
    } else {
        if (nd508.wide) HwFunc.WrReg(kRegDataHigh, 0);
        out(a);
        out((a >> 8) & (nd508.wide ? 0x07 : 0x0F));
        out(a >> row);
        out(a >> (row + 8));
        out(a >> (row + 16));
    }
    HwFunc.WrReg(kRegCtrl, kCtrlIdle);
}

void WaitReadyNand508() {
    HwFunc.WrReg(kRegScheme, SchNo | kSchemeWait);
    HwFunc.WrReg(kRegScheme, SchNo);
}

int RdStatusNand508() {
    HwFunc.WrReg(kRegCtrl, kCtrlIdle);
    WrCmdNand508(kCmdReadStatus);
    HwFunc.DelayQ(10);
    const int r = USB_RdRom(512);
    HwFunc.WrReg(kRegCtrl, kCtrlCeHigh);
    if (r != 1) return -1;
    return UsbRbWord(0);
}

int SetupNand508(int t) {
    nd508.blocks = BlocksOf508(SubAlgo);
    if (nd508.blocks == 0) {
        LogPrintf("-No geometry for this device (SubAlgo %d).", SubAlgo);
        return kRefused;
    }
    const int scheme = SchemeOf({{48, 0}});
    if (scheme < 0) {
        LogPrintf("Wrong pin info");
        return kRefused;
    }
    nd508.wide = CurDev.DataWidth == 16;
    nd508.page = nd508.wide ? 1024 : 2048;
    nd508.spare = nd508.wide ? 32 : 64;
    nd508.blockUnits = nd508.page * kPagesPerBlock508;
    nd508.windowLimit = nd508.wide ? 0x8000 : 0x10000;
    nd508.blockTable.assign(static_cast<std::size_t>(nd508.blocks), 0);
    SchNo = scheme;
    HwFunc.WrReg(kRegScheme, SchNo);
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    DbgPrintf("DonwNo:%d SchNo:%d", CurDev.DownNo, SchNo);
    // The part's own supplies, as every other family takes them: a fixed
    // level would lie outside the operating range of the 3.3 V parts and of
    // the 1.8 V ones alike.
    OpState.VCCP = t == kCmdProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    SetAddr32(0);
    PowerOnPar();
    HwFunc.WrReg(kRegCtrl, kCtrlCeHigh);
    HwFunc.DelayMs(10);
    WrCmdNand508(kCmdReset);
    HwFunc.DelayMs(10);
    return 1;
}

void PowerDownNand508() {
    HwFunc.WrReg(kRegCtrl, kCtrlCeHigh);
    PowerOffPar();
    UsbFlush();
    nd508.blockTable.clear();
    nd508.blockTable.shrink_to_fit();
}

int RdIdNand508() {
    SchemeSession s(SetupNand508, PowerDownNand508, kOpIdOnly);
    if (s.Result() != 1) return -1;
    HwFunc.WrReg(kRegCtrl, kCtrlIdle);
    WrCmdNand508(kCmdId);
    HwFunc.WrReg(kRegCtrl, kCtrlAle);
    HwFunc.WrReg(kRegData, 0);
    HwFunc.WrReg(kRegCtrl, kCtrlIdle);
    HwFunc.Delay(100);
    const int r = USB_RdRom(512);
    WrCmdNand508(kCmdReset);
    HwFunc.WrReg(kRegCtrl, kCtrlCeHigh);
    if (r != 1) return -1;
    IdRd = UsbRbWord(0);
    IdRd2 = UsbRbWord(1);
    if (CurDev.DataWidth <= 8) {
        IdRd &= 0xFF;
        IdRd2 &= 0xFF;
    }
    return 1;
}

std::uint64_t ByteAddr508(int block, int page) {
    return 2ull * (static_cast<std::uint64_t>(block) * static_cast<std::uint64_t>(nd508.blockUnits) +
                   static_cast<std::uint64_t>(page) * static_cast<std::uint64_t>(nd508.page));
}

int RdVfyBlockNand508(int block, int type) {
    SetAddr32(static_cast<std::uint32_t>(block) * static_cast<std::uint32_t>(nd508.blockUnits));
    WrCmdNand508(kCmdRead00);
    WrAddrNand508(ByteAddr508(block, 0), kCmdRead);
    WrCmdNand508(kCmdRead30);
    HwFunc.WrReg(kRegScheme, SchNo | kSchemeBlockRead);
    const int units = nd508.page + nd508.spare;
    const int r = USB_RdRom(units * kPagesPerBlock508 * 2);
    HwFunc.WrReg(kRegScheme, SchNo);
    if (r != 1) return -1;
    // The block reader streams one word a data cycle, and one word more at
    // each page end as it turns to the next row.
    const int stride = units + 1;
    for (int p = 0; p < kPagesPerBlock508; ++p) {
        for (int i = 0; i < nd508.page; ++i) {
            OpState.read_d = UsbRbWord(p * stride + i) & OpState.DataMask;
            const int v = nd508.wide ? BlkRdVfy16(type) : BlkRdVfy8(type);
            if (v != 1) return v;
            if (OpState.Cur >= nd508.windowLimit && type != kRdBlank && NextBufPage() != 1) return -1;
        }
    }
    return 1;
}

// Every block of the part through `work`, with the progress point of each.
int EachBlockNand508(const std::function<int(int block)>& work) {
    HwFunc.WrReg(kRegCtrl, kCtrlIdle);
    for (int b = 0; b < nd508.blocks; ++b) {
        OpState.CurAddr = static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(nd508.blockUnits);
        const int check = AddrModCheck(OpState.CurAddr);
        if (check != 1) return check;
        const int r = work(b);
        if (r != 1) return r;
    }
    return 1;
}

int ReadNand508(int type) {
    SchemeSession s(SetupNand508, PowerDownNand508, kCmdRead);
    if (s.Result() != 1) return -1;
    return EachBlockNand508([type](int b) { return RdVfyBlockNand508(b, type); });
}

int PgmPageNand508(int block, int page, std::span<const std::uint16_t> units) {
    WrCmdNand508(kCmdPgm80);
    WrAddrNand508(ByteAddr508(block, page), kCmdProgram);
    for (std::uint16_t u : units) {
        OpState.pgm_d = u;
        if (nd508.wide) HwFunc.WrReg(kRegDataHigh, u >> 8);
        HwFunc.WrReg(kRegData, u & 0xFF);
    }
    WrCmdNand508(kCmdPgm10);
    WaitReadyNand508();
    return 1;
}

int PgmBlockNand508(int block) {
    std::vector<std::uint16_t> page(static_cast<std::size_t>(nd508.page));
    const std::uint16_t blank = nd508.wide ? 0xFFFF : 0xFF;
    for (int p = 0; p < kPagesPerBlock508; ++p) {
        bool allBlank = true;
        for (auto& u : page) {
            u = nd508.wide ? Buffer16[OpState.Cur] : Buffer8[OpState.Cur];
            allBlank = allBlank && u == blank;
            OpState.Cur += OpState.BuffInc;
            if (OpState.Cur >= nd508.windowLimit && NextBufPage() != 1) return -1;
        }
        if (allBlank) continue;
        if (PgmPageNand508(block, p, page) != 1) return -1;
    }
    return 1;
}

int PgmNand508() {
    SchemeSession s(SetupNand508, PowerDownNand508, kCmdProgram);
    if (s.Result() != 1) return -1;
    const int r = EachBlockNand508([](int b) { return PgmBlockNand508(b) == 1 ? 1 : -1; });
    return r == 1 ? FinalPollingCheck(OpState.CurAddr) : r;
}

int EraBlockNand508(int block) {
    WrCmdNand508(kCmdErase60);
    WrAddrNand508(ByteAddr508(block, 0), kCmdErase);
    WrCmdNand508(kCmdEraseD0);
    WaitReadyNand508();
    const int status = RdStatusNand508();
    if (status >= 0 && (status & 1) == 0) return 1;
    DbgPrintf("BlockNo = %04d, Addr = %08x, read_d = %02x", block, static_cast<std::uint32_t>(ByteAddr508(block, 0)),
              status);
    return -1;
}

int EraNand508() {
    SchemeSession s(SetupNand508, PowerDownNand508, kCmdProgram);
    if (s.Result() != 1) return -1;
    return EachBlockNand508(EraBlockNand508);
}

}  // namespace

int ShowBadBlocksNand506() {
    if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
    int r;
    {
        SchemeSession s(SetupNand506, PowerDownNand506, kCmdRead);
        r = s.Result();
        if (r == 1) LogNandBadBlocks(nandf.BadTbl, static_cast<std::uint32_t>(nandf.SoBlock), nandf.BadCnt);
    }
    HwFunc.Reset();
    BeepResult(r);
    return r;
}

void RegisterNandSchemeLargePage() {
    AlgoRecord a;
    a.Group = 5;
    a.NotOnBusEngine = true;
    a.ReadId = RdIdNand506;
    a.Read = ReadNand506;
    a.Program = PgmNand506;
    a.Erase = EraNand506;
    a.Option = ShowBadBlocksNand506;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo506, a);

    AlgoRecord b;
    b.Group = 5;
    b.NotOnBusEngine = true;
    b.ReadId = RdIdNand508;
    b.Read = ReadNand508;
    b.Program = PgmNand508;
    b.Erase = EraNand508;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo508, b);
}

}  // namespace fennick
