// Firmware-hub/LPC flash through the USB models' 4-bit bus image. Register
// 1 takes one nibble out with one bus clock, and a queued read of it gives
// one nibble in (the low four bits of its read-back word), also with a
// clock; register 4 drives the bus (7) or leaves it to the part (5);
// register 6 holds the frame line (bit 6: 1 released) and the write control
// (bit 7: 1 high). A byte read back is the low nibble of one word and the
// high nibble of the next.
#include "algo/parallel/firmware_hub_usb.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "algo/parallel/fwh_block_table.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kRegNibble = 1, kRegBus = 4, kRegLines = 6, kRegScheme = 14;
constexpr int kBusDrive = 7, kBusRelease = 5;
constexpr int kFrameLow = 128, kIdle = 192, kStreamStart = 0, kStreamData = 64;
constexpr std::uint32_t kFwhWindow = 0x0FE00000, kLpcWindow = 0xFFE00000, kLockRegOffset = 0x5FFFFE,
                        kLpcEraseOffset = 0x200000, kIdAddr = 0xFFBC0000;
constexpr std::uint32_t kFwhBlock = 128, kReadBlock = 0x4000;
constexpr std::uint8_t kBlockErase = 0x20, kConfirm = 0xD0, kReadId = 0x90, kByteProgram = 0x40;

void W(int reg, int value) { HwFunc.WrReg(reg, value); }

// n nibbles of value, most significant first.
void NibblesFwhUsb(std::uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) W(kRegNibble, static_cast<int>((value >> (4 * i)) & 0xF));
}

// The data byte, low nibble first, then the turn-around, the part's SYNC
// and the bus taken back, ended with the idle nibble given.
void WriteTailUsb(std::uint8_t data, int idle) {
    W(kRegNibble, data & 0xF);
    W(kRegNibble, data >> 4);
    W(kRegNibble, 0xF);
    W(kRegBus, kBusRelease);
    W(kRegNibble, 0);
    W(kRegNibble, 0);
    W(kRegNibble, 0xF);
    W(kRegBus, kBusDrive);
    W(kRegNibble, idle);
}

void RdBlkFwhUsb(std::uint32_t address) {
    W(kRegBus, kBusDrive);
    W(kRegLines, kFrameLow);
    W(kRegNibble, 0xD);
    W(kRegLines, kIdle);
    W(kRegNibble, 0);
    NibblesFwhUsb(address, 7);
    W(kRegNibble, 7);
    W(kRegNibble, 0xF);
    W(kRegBus, kBusRelease);
    W(kRegNibble, 0);
    W(kRegNibble, 0);
    for (std::uint32_t i = 0; i < 2 * kFwhBlock; ++i) HwFunc.RdReg(kRegNibble);
    W(kRegNibble, 0xF);
    W(kRegBus, kBusDrive);
    W(kRegNibble, 0xF);
}

void WrFwhUsb(std::uint32_t address, std::uint8_t data) {
    W(kRegBus, kBusDrive);
    W(kRegLines, kFrameLow);
    W(kRegNibble, 0xE);
    W(kRegLines, kIdle);
    W(kRegNibble, 0);
    NibblesFwhUsb(address, 7);
    W(kRegNibble, 0);
    WriteTailUsb(data, 0);
}

void RdLpcUsb(std::uint32_t address) {
    W(kRegBus, kBusDrive);
    W(kRegLines, kFrameLow);
    W(kRegNibble, 0);
    W(kRegLines, kIdle);
    W(kRegNibble, 4);
    NibblesFwhUsb(address, 8);
    W(kRegNibble, 0xF);
    W(kRegNibble, 0);
    W(kRegBus, kBusRelease);
    W(kRegNibble, 0);
    HwFunc.RdReg(kRegNibble);
    HwFunc.RdReg(kRegNibble);
    W(kRegNibble, 0xF);
    W(kRegBus, kBusDrive);
    W(kRegNibble, 0xF);
}

void WrLpcUsb(std::uint32_t address, std::uint8_t data) {
    W(kRegBus, kBusDrive);
    W(kRegLines, kFrameLow);
    W(kRegNibble, 0);
    W(kRegLines, kIdle);
    W(kRegNibble, 6);
    NibblesFwhUsb(address, 8);
    WriteTailUsb(data, 0xF);
}

// Bytes of the last execute into CmpBuf: byte k from read-back words 2k
// (low nibble) and 2k + 1.
void DecodeNibbles(std::size_t bytes) {
    ReserveCmpBuf(bytes);
    for (std::size_t k = 0; k < bytes; ++k)
        CmpBuf[k] = static_cast<std::uint8_t>((UsbRbWord(static_cast<int>(2 * k)) & 0xF) |
                                              ((UsbRbWord(static_cast<int>(2 * k + 1)) & 0xF) << 4));
}

bool LpcReads() { return SubAlgo == 1 || SubAlgo == 2; }
bool LpcIds() { return SubAlgo == 2; }
bool ByteProgram() { return SubAlgo == 1 || SubAlgo == 3; }

// The socket scheme of the package; -1 for a package the image has none for.
int SchemeOf(int pins) {
    switch (pins) {
        case 32:
        case 176:
            return 2;
        case 40:
            return 3;
        default:
            return -1;
    }
}

PowerScope SetupFwhUsb(int operation, int& ok) {
    ok = -1;
    const int scheme = SchemeOf(PackagePinCount());
    if (scheme < 0) {
        RefusePinMap("firmware hub");
        return PowerScope([] {});
    }
    if (operation == 1) {
        OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
        USB_Func.PgmPage = std::max(pg.Page, 1);
    } else {
        OpState.Page = kReadBlock;
        USB_Func.VfyPage = static_cast<std::int32_t>(kReadBlock);
    }
    W(kRegScheme, scheme);
    DbgPrintf("DownNo:%d SchNo:%d pg.Page:%d SubAlgo:%d", static_cast<int>(CurDev.DownNo), scheme, pg.Page,
              static_cast<int>(SubAlgo));
    OpState.VCCP = operation == 1 ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    W(kRegLines, kIdle);
    PowerOnPar();
    ok = 1;
    return PowerScope([] {
        // PowerDownFwhUsb
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, OpState.VCCP);
        UsbFlush();
        PowerDownSocket();
    });
}

// The start of block i of a FwhBlockTbl row.
std::uint32_t BlockAddrFwhUsb(int i, int row) { return FwhBlockAddr(i, row); }

// The blocks of the SubAlgo1 row that start inside the part.
std::vector<std::uint32_t> Blocks() {
    std::vector<std::uint32_t> out;
    const auto starts = FwhBlockStarts(SubAlgo1, CurDev.Size);
    for (std::size_t i = 0; i < starts.size(); ++i) out.push_back(BlockAddrFwhUsb(static_cast<int>(i), SubAlgo1));
    return out;
}

void UnlockAllFwhUsb(const std::vector<std::uint32_t>& blocks) {
    for (std::uint32_t a : blocks) {
        if (LpcReads())
            WrLpcUsb(a - kLockRegOffset, 0);
        else
            WrFwhUsb((a - kLockRegOffset) & 0x0FFFFFFF, 0);
        HwFunc.DelayMs(1);
    }
}

int RdBlockFwhUsb() {
    const std::uint32_t base = OpState.CurAddr;
    for (std::uint32_t i = 0; i < kReadBlock / kFwhBlock; ++i) {
        if (LpcReads())
            for (std::uint32_t j = 0; j < kFwhBlock; ++j) RdLpcUsb((base + kFwhBlock * i + j) | kLpcWindow);
        else
            RdBlkFwhUsb(((base + kFwhBlock * i) | kLpcWindow) & 0x0FFFFFFF);
    }
    if (UsbExecute() != 1) return -1;
    DecodeNibbles(kReadBlock);
    return 1;
}

int PgmByteFwhUsb() {
    if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
    const std::uint32_t a = (OpState.CurAddr | kFwhWindow) & 0x0FFFFFFF;
    WrFwhUsb(a, kByteProgram);
    WrFwhUsb(a, static_cast<std::uint8_t>(OpState.pgm_d));
    HwFunc.Delay(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    return 1;
}

int PgmPageFwhUsb() {
    if (IsBufBlankChunk8()) return 1;
    const int n = CurPageCells();
    W(kRegLines, kStreamStart);
    W(kRegNibble, 0xE);
    W(kRegLines, kStreamData);
    W(kRegNibble, 0);
    NibblesFwhUsb((OpState.CurAddr | kFwhWindow) & 0x0FFFFFFF, 7);
    W(kRegNibble, 0);
    for (int k = 0; k < n; ++k) {
        const std::uint32_t b = PageCell(8, k);
        OpState.pgm_d = b;
        W(kRegNibble, static_cast<int>(b & 0xF));
        W(kRegNibble, static_cast<int>(b >> 4));
        HwFunc.Delay(1);
        PulseE0(10);
    }
    W(kRegLines, kIdle);
    PulseE0(200);
    return 1;
}

}  // namespace

// No exit command follows the identifier read.
int IdFwhUsb() {
    int ok = 0;
    PowerScope power = SetupFwhUsb(2, ok);
    if (ok != 1) return -1;
    if (LpcIds()) {
        for (std::uint32_t i = 0; i < kFwhBlock; ++i) RdLpcUsb(kIdAddr + i);
    } else {
        WrFwhUsb(0, kReadId);
        RdBlkFwhUsb(kIdAddr & 0x0FFFFFFF);
    }
    if (UsbExecute() != 1) return -1;
    DecodeNibbles(kFwhBlock);
    IdRd = CmpBuf[0];
    IdRd2 = CmpBuf[1];
    return 1;
}

// Reads go by 0x4000 bytes whatever the operation.
int RdFwhUsb(int type) {
    int ok = 0;
    PowerScope power = SetupFwhUsb(2, ok);
    if (ok != 1) return -1;
    return RdLoop8Blk(ChipStart, ChipEnd, RdBlockFwhUsb, type);
}

int PgmFwhUsb() {
    if (!ByteProgram() && pg.Page < 1) {
        LogPrintf("-%s: no page size", CurDevName.c_str());
        return -1;
    }
    int ok = 0;
    PowerScope power = SetupFwhUsb(1, ok);
    if (ok != 1) return -1;
    if (ByteProgram()) {
        UnlockAllFwhUsb(Blocks());
        return PgmLoop8(ChipStart, ChipEnd, PgmByteFwhUsb);
    }
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    const int r = PgmLoop8Page(ChipStart, ChipEnd, PgmPageFwhUsb);
    HwFunc.VppOnOff(0, 0);
    HwFunc.Delay(10);
    return r;
}

// A layout row without blocks erases nothing and fails before any supply.
int EraFwhUsb() {
    const auto blocks = Blocks();
    if (blocks.empty()) {
        LogPrintf("-No erase block layout for this device (row %d).", static_cast<int>(SubAlgo1));
        return -1;
    }
    int ok = 0;
    PowerScope power = SetupFwhUsb(1, ok);
    if (ok != 1) return -1;
    UnlockAllFwhUsb(blocks);
    for (std::uint32_t a : blocks) {
        OpState.CurAddr = a;
        if (const int r = AddrModCheck(a); r != 1) return r;
        if (LpcReads()) {
            WrLpcUsb(a - kLpcEraseOffset, kBlockErase);
            WrLpcUsb(a - kLpcEraseOffset, kConfirm);
        } else {
            WrFwhUsb((a + kFwhWindow) & 0x0FFFFFFF, kBlockErase);
            WrFwhUsb((a + kFwhWindow) & 0x0FFFFFFF, kConfirm);
        }
        HwFunc.DelayMs(25);
    }
    return UsbFlush() == -1 ? -1 : 1;
}

void RegisterFirmwareHubUsb() {
    AlgoRecord r;
    r.ReadId = IdFwhUsb;
    r.Read = RdFwhUsb;
    r.Program = PgmFwhUsb;
    r.Erase = EraFwhUsb;
    AddAlgoRecord(AlgoTableId::Usb, 401, r);
    AddAlgoRecord(AlgoTableId::Usb, 405, r);
}

}  // namespace fennick
