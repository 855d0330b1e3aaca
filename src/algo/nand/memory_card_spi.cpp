// Memory cards in serial command mode with a region header. A command frame
// is FFh, the command byte, the 32-bit argument (high byte first), the check
// byte and FFh; the card's response follows. Data blocks open with the start
// token FEh. Every wait is bounded and a time-out fails the operation.
//
// The header block (at card byte address 1D600200h) holds the region count
// at byte 16 and, for each region j, its start in blocks at 24 + 12 j and its
// length in bytes at 28 + 12 j (little-endian). A buffer whose first byte is
// "F" already holds the header; otherwise the card's header is read first.
#include "algo/nand/memory_card_spi.h"

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kAlgo = 498;
constexpr std::uint32_t kHeaderAddr = 0x1D600200;
constexpr std::uint8_t kHeaderInBuffer = 'F';
constexpr std::size_t kCountAt = 16, kTableAt = 24, kEntryBytes = 12;

constexpr std::uint8_t kCmdGoIdle = 0x40, kCmdInit = 0x41, kCmdSendCid = 0x4A, kCmdReadBlock = 0x51,
                       kCmdWriteBlock = 0x58;
constexpr std::uint8_t kCheckGoIdle = 0x95, kCheckOther = 0xFF;
constexpr std::uint8_t kIdle = 0x01, kReady = 0x00, kStartToken = 0xFE;
constexpr std::uint8_t kDataAccepted = 0x05, kDataResponseMask = 0x1F;

constexpr int kWakeBytes = 1000;
constexpr int kGoIdleTries = 1000, kInitTries = 40000, kCmdTries = 1000, kTokenTries = 2000, kBusyTries = 50000;
constexpr int kCidBytes = 3;

std::uint32_t PageSize498 = kMaxBlock498;
RegionTable498 Regions498;
std::array<std::uint8_t, kMaxBlock498> Header498{};

MemoryCardByteLayer gLayer;

std::uint32_t Le32(std::span<const std::uint8_t> h, std::size_t at) {
    return static_cast<std::uint32_t>(h[at]) | (static_cast<std::uint32_t>(h[at + 1]) << 8) |
           (static_cast<std::uint32_t>(h[at + 2]) << 16) | (static_cast<std::uint32_t>(h[at + 3]) << 24);
}

void ByteOut498(std::uint8_t b) { gLayer.Out(b); }
std::uint8_t ByteIn498() { return gLayer.In(); }

// One frame and its response byte.
std::uint8_t Cmd498(std::uint8_t command, std::uint32_t argument, std::uint8_t check) {
    ByteOut498(0xFF);
    ByteOut498(command);
    for (int shift = 24; shift >= 0; shift -= 8) ByteOut498(static_cast<std::uint8_t>(argument >> shift));
    ByteOut498(check);
    ByteOut498(0xFF);
    return ByteIn498();
}

// Repeats the frame until the response is the one expected; -1 on time-out.
int CmdWait498(std::uint8_t command, std::uint32_t argument, std::uint8_t check, std::uint8_t expected, int tries) {
    for (int i = 0; i < tries; ++i)
        if (Cmd498(command, argument, check) == expected) return 1;
    LogPrintf("-Memory card: no answer %02Xh to command %02Xh.", expected, command);
    return -1;
}

int WaitToken498(std::uint8_t token) {
    for (int i = 0; i < kTokenTries; ++i) {
        if (ByteIn498() == token) return 1;
        HwFunc.Delay(5);
    }
    LogPrintf("-Memory card: no data token.");
    return -1;
}

// The card holds its data line low while it writes a block.
int WaitNotBusy498() {
    for (int i = 0; i < kBusyTries; ++i)
        if (ByteIn498() == 0xFF) return 1;
    LogPrintf("-Memory card: still busy after a block write.");
    return -1;
}

int Init498() {
    for (int i = 0; i < kWakeBytes; ++i) ByteOut498(0xFF);
    gLayer.Select(true);
    HwFunc.DelayMs(10);
    if (CmdWait498(kCmdGoIdle, 0, kCheckGoIdle, kIdle, kGoIdleTries) != 1) return -1;
    return CmdWait498(kCmdInit, 0, kCheckOther, kReady, kInitTries);
}

int PowerOn498() {
    PageSize498 = static_cast<std::uint32_t>(std::max(pg.Page, 0));
    if (PageSize498 == 0 || PageSize498 > kMaxBlock498) {
        LogPrintf("-Memory card: block length %u is not supported (1 to %u bytes).", PageSize498, kMaxBlock498);
        return -1;
    }
    OpState.VCCP = OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(200);
    return 1;
}

void PowerDown498() {
    if (gLayer.Select) gLayer.Select(false);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
}

// Refuses before power-up while the byte layer is missing.
bool LayerPresent() {
    if (gLayer.Present()) return true;
    LogLine(NotAvailableText("Memory card byte layer"));
    return false;
}

int ReadBlock498(std::uint32_t address, std::span<std::uint8_t> into) {
    if (CmdWait498(kCmdReadBlock, address, kCheckOther, kReady, kCmdTries) != 1) return -1;
    if (WaitToken498(kStartToken) != 1) return -1;
    for (auto& b : into) b = ByteIn498();
    ByteIn498();  // the two check bytes
    ByteIn498();
    return 1;
}

int WriteBlock498(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (CmdWait498(kCmdWriteBlock, address, kCheckOther, kReady, kCmdTries) != 1) return -1;
    ByteOut498(0xFF);
    ByteOut498(0xFF);
    ByteOut498(kStartToken);
    for (std::uint8_t b : data) ByteOut498(b);
    ByteOut498(0xFF);
    ByteOut498(0xFF);
    if ((ByteIn498() & kDataResponseMask) != kDataAccepted) {
        LogPrintf("-Memory card: block at %Xh not accepted.", address);
        return -1;
    }
    return WaitNotBusy498();
}

// The header from the buffer, or from the card when the buffer has none.
int LoadHeader498() {
    for (std::uint32_t i = 0; i < kMaxBlock498; ++i) Header498[i] = GetBufByte(i);
    SetBufPage(0);
    if (Header498[0] != kHeaderInBuffer &&
        ReadBlock498(kHeaderAddr, std::span<std::uint8_t>(Header498).first(PageSize498)) != 1)
        return -1;
    if (!DecodeRegionHeader498(Header498, Regions498)) {
        LogPrintf("-Memory card: the header names %d regions; at most %zu are supported.", Header498[kCountAt],
                  kMaxRegions498);
        return -1;
    }
    return 1;
}

// Blocks of a region: its length rounded up to whole blocks.
std::uint32_t RegionBlocks(int i) {
    return (Regions498.length[static_cast<std::size_t>(i)] + PageSize498 - 1) / PageSize498;
}

// Walks the header block and every region: work(card address, buffer address).
int Walk498(const std::function<int(std::uint32_t, std::uint32_t)>& work) {
    int r = work(kHeaderAddr, 0);
    std::uint32_t buf = PageSize498;
    for (int i = 0; r == 1 && i < Regions498.count; ++i) {
        const std::uint32_t start = Regions498.start[static_cast<std::size_t>(i)] * PageSize498;
        for (std::uint32_t k = 0; r == 1 && k < RegionBlocks(i); ++k) {
            OpState.CurAddr = start + k * PageSize498;
            r = CheckEvent(OpState.CurAddr);
            if (r == 1) r = work(OpState.CurAddr, buf + k * PageSize498);
        }
        buf += Regions498.length[static_cast<std::size_t>(i)];
    }
    return r;
}

class Session498 {
public:
    Session498() : power_([] { PowerDown498(); }) {
        result_ = PowerOn498();
        if (result_ == 1) result_ = Init498();
    }
    int Result() const { return result_; }

private:
    PowerScope power_;
    int result_ = -1;
};

int Id498() {
    if (!LayerPresent()) return kNotAvailable;
    Session498 s;
    if (s.Result() != 1) return -1;
    if (CmdWait498(kCmdSendCid, 0, kCheckOther, kReady, kCmdTries) != 1) return -1;
    for (int i = 0; i < kCidBytes; ++i) ByteIn498();
    IdRd2 = 0;
    return LoadHeader498();
}

int Rd498(int type) {
    if (!LayerPresent()) return kNotAvailable;
    Session498 s;
    if (s.Result() != 1 || LoadHeader498() != 1) return -1;
    std::vector<std::uint8_t> block(PageSize498);
    return Walk498([&](std::uint32_t card, std::uint32_t buf) {
        // The header's own block is compared or stored like the others.
        if (ReadBlock498(card, block) != 1) return -1;
        SetBufPage(buf);
        OpState.Cur = static_cast<int>(buf % kBufPageSize);
        for (std::uint8_t b : block) {
            OpState.read_d = b;
            if (BlkRdVfy8(type) != 1) return -1;
            if (OpState.Cur > 0xFFFF && NextBufPageIf(1) != 1) return -1;
        }
        return 1;
    });
}

int Pgm498() {
    if (!LayerPresent()) return kNotAvailable;
    Session498 s;
    if (s.Result() != 1 || LoadHeader498() != 1) return -1;
    std::vector<std::uint8_t> block(PageSize498);
    return Walk498([&](std::uint32_t card, std::uint32_t buf) {
        for (std::uint32_t k = 0; k < PageSize498; ++k) block[k] = GetBufByte(buf + k);
        return WriteBlock498(card, block);
    });
}

// The card has no erase of its own in this mode: it is initialised, and the
// erase is reported as not available.
int Era498() {
    if (!LayerPresent()) return kNotAvailable;
    {
        Session498 s;
        if (s.Result() != 1) return -1;
    }
    LogLine(NotAvailableText("Memory card erase"));
    return kNotAvailable;
}

}  // namespace

MemoryCardByteLayer& CardByteLayer498() { return gLayer; }

bool DecodeRegionHeader498(std::span<const std::uint8_t> header, RegionTable498& table) {
    table = {};
    if (header.size() <= kCountAt) return false;
    const std::size_t count = header[kCountAt];
    if (count > kMaxRegions498 || header.size() < kTableAt + count * kEntryBytes) return false;
    for (std::size_t j = 0; j < count; ++j) {
        table.start[j] = Le32(header, kTableAt + kEntryBytes * j);
        table.length[j] = Le32(header, kTableAt + kEntryBytes * j + 4);
    }
    table.count = static_cast<int>(count);
    return true;
}

void RegisterMemoryCardSpi() {
    AlgoRecord r;
    r.Group = 5;
    r.ReadId = Id498;
    r.Read = Rd498;
    r.Program = Pgm498;
    r.Erase = Era498;
    // The parallel-port models run it; the device rows offer it on no USB
    // model. (A USB record without operations would also refuse the rows
    // on the parallel-port models.)
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
