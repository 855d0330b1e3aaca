#include "engine/bus/spi_nand.h"

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/spi2.h"
#include "engine/bus/spi_common.h"
#include "engine/loops.h"
#include "engine/nand_geometry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

cSpiNand spinand;

namespace {

using namespace busreg;

constexpr int kCmdGetFeature = 0x0F, kCmdSetFeature = 0x1F;
constexpr int kCmdWrEn = 0x06;
constexpr int kCmdReadId = 0x9F;
constexpr int kCmdPageRead = 0x13;   // page into the device's cache
constexpr int kCmdCacheNext = 0x31;  // next page into the cache while the last is read out
constexpr int kCmdCacheEnd = 0x3F;   // end of the cache read sequence
constexpr int kCmdProgramExecute = 0x10;
constexpr int kCmdBlockErase = 0xD8;
constexpr int kFeatureStatus = 0xC0;
constexpr std::uint8_t kBusy = 0x01;
constexpr int kTransferBytes = 0x8000;  // bytes of one page-reader transfer
constexpr int kEndReadBytes = 2;

struct ReadMode {
    std::uint16_t mode;
    std::uint8_t readCmd, dummy, loadCmd;
};
constexpr ReadMode kReadModes[] = {
    {0x112, 0x3B, 2, 0x32},
    {0x122, 0xBB, 1, 0x32},
    {0x114, 0x6B, 4, 0x32},
    {0x144, 0xEB, 2, 0x32},
};
constexpr ReadMode kSingle{0x111, 0x03, 1, 0x02};

int AddrLines() { return (spi2.iMode >> 4) & 0xF; }
int DataLines() { return spi2.iMode & 0xF; }
std::uint32_t Row(int block, int page) {
    return static_cast<std::uint32_t>(block) * static_cast<std::uint32_t>(ndapi.iBlock) +
           static_cast<std::uint32_t>(page);
}

// The pages of the last RdPages, kept whole however many were read.
std::vector<std::uint8_t> gPages;

}  // namespace

void cSpiNand::WrCmd(int cmd, int last) {
    HwFunc.Delay(1);
    spi2.WrCmdW(1, cmd, last);
}

void cSpiNand::WrAddrW(int lines, std::uint32_t address, int last) { spi2.WrAddrW(lines, address, 3, last); }
void cSpiNand::WrRowAddr(std::uint32_t row, int last) { spi2.WrAddrW(AddrLines(), row, 3, last); }
void cSpiNand::WrColAddr(std::uint32_t column, int last) { spi2.WrAddrW(AddrLines(), column, 2, last); }

int cSpiNand::GetFeature(int feature) {
    WrCmd(kCmdGetFeature, 0);
    spi2.WrByteW(1, feature, 0);
    if (spi2.RdBytesW(1, 0, 2) != 1) return -1;
    const auto rb = UsbRbData();
    return rb.empty() ? -1 : rb[0];
}

void cSpiNand::SetFeature(int feature, int value) {
    WrCmd(kCmdSetFeature, 0);
    spi2.WrByteW(1, feature, 0);
    spi2.WrByteW(1, value, 1);
}

void cSpiNand::StartHwPoll() {
    WrCmd(kCmdGetFeature, 0);
    spi2.WrByteW(1, kFeatureStatus, 0);
    HwFunc.WrReg(kPollStart, kPollStartValue);
    UsbFlush();
}

int cSpiNand::WaitReady(std::uint32_t time, int progress) {
    return PollReady(time, progress, kBusy, [this] { return GetFeature(kFeatureStatus); });
}

int cSpiNand::ReadId() {
    WrCmd(kCmdReadId, 0);
    spi2.WrByteW(1, 0, 0);  // the dummy byte
    if (spi2.RdBytesW(1, 0, 3) != 1) return -1;
    const auto id = UsbRbData();
    if (id.size() < 3) return -1;
    IdRd = id[0];
    IdRd2 = id[1];
    if (DevNameHas("24A")) IdRd2 |= id[2] << 8;
    DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
    return 1;
}

void cSpiNand::SetHwRdParams(int readCmd, int dummy, int mode, int column, int length) {
    const int params[7] = {readCmd,
                           mode & 0xFF,
                           (dummy - 1) * 16 + ((mode >> 8) & 0xFF),
                           column & 0xFF,
                           (column >> 8) & 0xFF,
                           (length - 1) & 0xFF,
                           ((length - 1) >> 8) & 0xFF};
    for (int p : params) HwFunc.WrReg(kPollType, p & 0xFF);
}

void cSpiNand::RdCache(int column, int length) {
    WrCmd(RdCmd, 0);
    WrColAddr(static_cast<std::uint32_t>(column), 0);
    spi2.SetBusWidth(DataLines());
    spi2.SetDummy(Dummy);
    spi2.SetRdLen(length);
}

int cSpiNand::RdPages(int block, int firstPage, int count, int column, int length, bool hardware) {
    gPages.clear();
    if (count <= 0 || length <= 0) return -1;
    WrCmd(kCmdPageRead, 0);
    WrAddrW(1, Row(block, firstPage), 1);
    StartHwPoll();
    const int bytes = count * length;
    int r;
    if (hardware) {
        SetHwRdParams(RdCmd, Dummy, spi2.iMode, column, length);
        HwFunc.WrReg(kNandPages, count - 1);
        r = USB_RdRomNext(bytes);
    } else {
        spi2.StartRd();
        for (int i = 0; i < count; ++i) {
            WrCmd(kCmdCacheNext, 1);
            StartHwPoll();
            RdCache(column, length);
        }
        r = count == 1 ? USB_RdRomNext(bytes) : USB_RdRom(bytes);
    }
    const auto rb = UsbRbData();
    if (r == 1 && rb.size() >= static_cast<std::size_t>(bytes)) gPages.assign(rb.begin(), rb.begin() + bytes);
    WrCmd(kCmdCacheEnd, 1);
    StartHwPoll();
    RdCache(0, kEndReadBytes);
    // The two bytes of the closing cache read are fetched here, so that they
    // do not lead the next read.
    const int end = USB_RdRomNext(kEndReadBytes);
    return r == 1 && end == 1 && !gPages.empty() ? 1 : -1;
}

std::span<const std::uint8_t> SpiNandPages() { return gPages; }

int cSpiNand::RdBlock(int block) {
    const int pageBytes = ndapi.iPageSize;
    const int perTransfer = std::max(1, kTransferBytes / std::max(ndapi.iPage, 1));
    ReserveCmpBuf(static_cast<std::size_t>(ndapi.iBlock) * static_cast<std::size_t>(pageBytes));
    for (int page = 0; page < ndapi.iBlock; page += perTransfer) {
        // The last transfer stops at the end of the block.
        const int count = std::min(perTransfer, ndapi.iBlock - page);
        if (RdPages(block, page, count, 0, pageBytes, true) != 1) return -1;
        std::copy(gPages.begin(), gPages.end(), CmpBuf.begin() + static_cast<std::ptrdiff_t>(page) * pageBytes);
    }
    return 1;
}

bool IsBlankData(std::span<const std::uint8_t> data) {
    return std::all_of(data.begin(), data.end(),
                       [](std::uint8_t b) { return b == static_cast<std::uint8_t>(OpState.blankchar); });
}

int cSpiNand::PgmPage(int block, int page, std::span<const std::uint8_t> data) {
    if (IsBlankData(data)) return 1;
    WrCmd(kCmdWrEn, 1);
    WrCmd(LoadCmd, 0);
    WrColAddr(0, 0);
    spi2.WrData(data, 1);
    WrCmd(kCmdProgramExecute, 0);
    WrAddrW(1, Row(block, page), 1);
    StartHwPoll();
    return HwLinkFailed() ? -1 : 1;
}

int cSpiNand::PgmBlock(int block) {
    const int pageBytes = ndapi.iPageSize;
    for (int page = 0; page < ndapi.iBlock; ++page) {
        const int cur = OpState.Cur;
        if (cur < 0 || cur + pageBytes > static_cast<int>(kBufWindowSize)) return -1;
        if (PgmPage(block, page, std::span<const std::uint8_t>(Buffer8 + cur, static_cast<std::size_t>(pageBytes))) !=
            1)
            return -1;
        OpState.Cur += pageBytes;
        if (OpState.Cur > 0xFFFF && NextBufPage() != 1) return -1;
    }
    return 1;
}

int cSpiNand::EraseBlock(int block) {
    WrCmd(kCmdWrEn, 1);
    WrCmd(kCmdBlockErase, 0);
    WrRowAddr(Row(block, 0), 1);
    return WaitReady(spi2.TeraBlock, 0);
}

void cSpiNand::SetRdCmd() {
    ReadMode m = kSingle;
    for (const auto& r : kReadModes)
        if (r.mode == spi2.iMode) m = r;
    RdCmd = m.readCmd;
    Dummy = m.dummy;
    LoadCmd = m.loadCmd;
    DbgPrintf("spi2.iMode:%03x", spi2.iMode);
}

int cSpiNand::SetMode(int mode, int divider) {
    HwFunc.WrReg(kClockDiv, divider & 0xFF);
    const int r = spi2.SetPinMap(mode);
    SetRdCmd();
    return r;
}

int cSpiNand::RunBlockLoop(int op) {
    int r;
    if (op == kCmdProgram) {
        r = SetMode(spi2.iModeWr, spi2.iDivClkWr);
        if (r == 1) r = ndapi.BlockLoop(SpiNandPgmBlockCb, op);
    } else {
        r = SetMode(spi2.iModeRd, spi2.iDivClkRd);
        if (r == 1) r = ndapi.BlockLoop(SpiNandRdBlockCb, op);
    }
    SetMode(kMode111, 0);
    return r;
}

int SpiNandPgmBlockCb(int block) { return spinand.PgmBlock(block); }
int SpiNandRdBlockCb(int block) { return spinand.RdBlock(block); }

}  // namespace fennick
