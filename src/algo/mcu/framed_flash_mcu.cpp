// The host side of the framed serial protocol. Bytes go most significant bit
// first: the host sets its data line and pulses the clock (idle high); the
// chip's answer bits are read after each clock pulse. Every command is
// followed by a fixed wait before its status is asked for; there is no busy
// polling. All texts of the module go to the debug trace.
#include "algo/mcu/framed_flash_mcu.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// Pin roles of the 80-pin row.
constexpr int kPackagePins = 80;
constexpr int kReset = 15, kMode = 30, kClock = 28, kToDevice = 27, kFromDevice = 26;

constexpr std::uint8_t kCmdReset = 0x00, kCmdVerify = 0x13, kCmdBlockErase = 0x22, kCmdBlankCheck = 0x32,
                       kCmdProgram = 0x40, kCmdStatus = 0x70, kCmdSignature = 0xC0, kCmdVersion = 0xC5;
constexpr std::uint8_t kStatusOk = 0x06;
constexpr int kSetupProgram = 1, kSetupId = 2;
constexpr int kTypeBlank = 0, kTypeVerify = 3;
constexpr std::uint32_t kDataFrame = 256;
constexpr int kSignatureLen = 19, kVersionLen = 6;

PinSampler sampler;

void ClockPulse_457() {
    HwFunc.SetPin(kClock, 0);
    HwFunc.Delay(8);
    HwFunc.SetPin(kClock, 1);
    HwFunc.Delay(8);
}

void SendByte_457(std::uint8_t value) {
    for (int bit = 7; bit >= 0; --bit) {
        HwFunc.SetPin(kToDevice, (value >> bit) & 1);
        ClockPulse_457();
    }
}

// Queues the eight readings of one byte (taken back with NextByte).
void RecvByte_457() {
    for (int bit = 0; bit < 8; ++bit) {
        ClockPulse_457();
        sampler.Sample(kFromDevice);
    }
}

std::uint8_t NextByte() {
    std::uint8_t v = 0;
    for (int bit = 0; bit < 8; ++bit) v = static_cast<std::uint8_t>(v << 1 | sampler.Next());
    return v;
}

void SendCmd_457(std::uint8_t com) {
    for (std::uint8_t b : CmdFrame_457(com)) {
        SendByte_457(b);
        HwFunc.DelayUs(11);
    }
}

enum FrameKind { kAddressFrame = 0, kDataLast = 1, kDataMore = 2 };

void SendFrame_457(FrameKind kind, std::span<const std::uint8_t> data) {
    SendByte_457(kind == kAddressFrame ? kSoh : kStx);
    HwFunc.DelayUs(11);
    SendByte_457(static_cast<std::uint8_t>(data.size()));  // 256 goes as 0
    HwFunc.DelayUs(11);
    for (std::uint8_t b : data) {
        SendByte_457(b);
        HwFunc.DelayUs(11);
    }
    SendByte_457(FrameSum_457(data));
    HwFunc.DelayUs(11);
    SendByte_457(kind == kDataMore ? kEtb : kEtx);
    SendByte_457(kEtx);
    HwFunc.DelayUs(11);
}

std::array<std::uint8_t, 7> AddrData(std::uint8_t com, std::uint32_t start, std::uint32_t end) {
    return {com,
            static_cast<std::uint8_t>(start >> 16),
            static_cast<std::uint8_t>(start >> 8),
            static_cast<std::uint8_t>(start),
            static_cast<std::uint8_t>(end >> 16),
            static_cast<std::uint8_t>(end >> 8),
            static_cast<std::uint8_t>(end)};
}

void SendAddrCmd_457(std::uint8_t com, std::uint32_t start, std::uint32_t end) {
    const auto data = AddrData(com, start, end);
    for (std::size_t i = 0; i < data.size(); ++i) CmpBuf[i] = data[i];
    SendFrame_457(kAddressFrame, data);
}

// A reply frame of len data bytes into CmpBuf (data from CmpBuf[2]). The
// bytes are evaluated only once every reading has come back.
int RecvFrame_457(int len) {
    const int total = len + 4;
    sampler.Clear();
    for (int i = 0; i < total; ++i) {
        RecvByte_457();
        HwFunc.Delay(8);
    }
    if (sampler.Collect() != kSuccess) {
        sampler.Clear();
        return kFailure;
    }
    for (int i = 0; i < total; ++i) {
        CmpBuf[static_cast<std::size_t>(i)] = NextByte();
        const std::uint8_t b = CmpBuf[static_cast<std::size_t>(i)];
        DbgPrintf("%3X %02X %c", i, b, b >= 0x20 && b < 0x7F ? b : '.');
    }
    sampler.Clear();
    DbgPrintf("---------------");
    if (CmpBuf[0] != kStx) {
        DbgPrintf("STX error!");
        return kFailure;
    }
    if (CmpBuf[1] != static_cast<std::uint8_t>(len)) {
        DbgPrintf("LEN error!");
        return kFailure;
    }
    const std::span<const std::uint8_t> data(CmpBuf.data() + 2, static_cast<std::size_t>(len));
    const std::uint8_t sum = FrameSum_457(data), got = CmpBuf[static_cast<std::size_t>(len) + 2];
    if (sum != got) {
        DbgPrintf("Checksum error! Sum:%02x Device:%02x", sum, got);
        return kFailure;
    }
    if (CmpBuf[static_cast<std::size_t>(len) + 3] != kEtx) {
        DbgPrintf("ETX error!");
        return kFailure;
    }
    return len;
}

int GetStatus_457(int n) {
    SendCmd_457(kCmdStatus);
    HwFunc.DelayUs(20);
    if (RecvFrame_457(n) < 0) return kFailure;
    const std::uint8_t st1 = CmpBuf[2];
    if (n == 1) {
        if (st1 == kStatusOk) return kSuccess;
        if (const char* t = StatusText_457(st1, false)) DbgPrintf("%s", t);
        return kFailure;
    }
    const std::uint8_t st2 = CmpBuf[3];
    if (st1 == kStatusOk && st2 == kStatusOk) return kSuccess;
    if (const char* t = StatusText_457(st2, true)) DbgPrintf("%s", t);
    return kFailure;
}

// The pin roles exist only for the 80-pin row: any other package is refused
// before a supply is switched.
bool PackageFits() {
    if (PinInfo(CurDev.PinStyle).PinCount == kPackagePins) return true;
    LogLine("Wrong setting!");
    return false;
}

void PowerOff_457() {
    HwFunc.SetPin(kReset, 0);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(10);
    UsbFlush();
}

int Init_457(int type) {
    if (type == 0 || type == 3) {
        OpState.Page = kFramedBlock;
        USB_Func.VfyPage = static_cast<int>(kFramedBlock);
    }
    if (type == kSetupProgram) {
        OpState.Page = kFramedBlock;
        USB_Func.PgmPage = static_cast<int>(kFramedBlock);
    }
    ReserveCmpBuf(kFramedBlock);
    sampler.Clear();
    OpState.VCCP = type == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kReset, 0);
    HwFunc.SetPin(kMode, 0);
    HwFunc.SetPin(kClock, 1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayUs(1000);
    HwFunc.SetPin(kMode, 1);
    HwFunc.DelayUs(2000);
    HwFunc.SetPin(kReset, 1);
    HwFunc.DelayUs(7415);
    // Eight pulses on the mode pin choose the three-wire link.
    for (int i = 0; i < 8; ++i) {
        HwFunc.SetPin(kMode, 0);
        HwFunc.Delay(600);
        HwFunc.SetPin(kMode, 1);
        HwFunc.Delay(600);
    }
    HwFunc.DelayUs(55557);
    SendCmd_457(kCmdReset);
    HwFunc.DelayUs(21);
    return GetStatus_457(1);
}

template <typename Body>
int Session(Body body) {
    if (!PackageFits()) return kFailure;
    PowerScope power([] {
        PowerOff_457();
        PowerDownSocket();
    });
    return body();
}

// Four 256-byte data frames of one block, each followed by its wait and a
// two-byte status.
int SendBlockData(std::span<const std::uint8_t> block, std::uint32_t addr, const char* trace, std::uint32_t waitUs,
                  bool traceAfter) {
    for (std::uint32_t i = 0; i < kFramedBlock / kDataFrame; ++i) {
        if (!traceAfter) DbgPrintf(trace, addr + kDataFrame * i);
        HwFunc.DelayUs(20);
        const bool last = i + 1 == kFramedBlock / kDataFrame;
        SendFrame_457(last ? kDataLast : kDataMore, block.subspan(kDataFrame * i, kDataFrame));
        HwFunc.DelayUs(waitUs);
        if (traceAfter) DbgPrintf(trace, addr + kDataFrame * i);
        if (GetStatus_457(2) != kSuccess) return kFailure;
    }
    return kSuccess;
}

// The block of buffer bytes at the walker's position; a block that passes
// the range's end carries the buffer bytes that follow.
std::vector<std::uint8_t> BufferBlock() {
    std::vector<std::uint8_t> v(kFramedBlock);
    const int step = std::max(OpState.BuffInc, 1);
    for (std::uint32_t i = 0; i < kFramedBlock; ++i) v[i] = Buffer8[OpState.Cur + static_cast<int>(i) * step];
    return v;
}

int BlankBlock() {
    const std::uint32_t block = OpState.CurAddr;
    DbgPrintf("Blank Check %X", block);
    HwFunc.DelayUs(8);
    SendAddrCmd_457(kCmdBlankCheck, block, block + kFramedBlock - 1);
    HwFunc.DelayUs(5729);
    if (GetStatus_457(1) != kSuccess) return kFailure;
    std::fill(CmpBuf.begin(), CmpBuf.begin() + kFramedBlock, 0xFF);
    return kSuccess;
}

// The chip compares; the host trusts its status and hands the data step its
// own bytes.
int VerifyBlock() {
    const std::uint32_t block = OpState.CurAddr;
    HwFunc.DelayUs(8);
    SendAddrCmd_457(kCmdVerify, block, block + kFramedBlock - 1);
    HwFunc.DelayUs(85);
    if (GetStatus_457(1) != kSuccess) return kFailure;
    const auto data = BufferBlock();
    if (SendBlockData(data, block, "Verify %X", 1603, false) != kSuccess) return kFailure;
    std::copy(data.begin(), data.end(), CmpBuf.begin());
    return kSuccess;
}

int ProgramBlock() {
    const std::uint32_t block = OpState.CurAddr;
    HwFunc.DelayUs(8);
    SendAddrCmd_457(kCmdProgram, block, block + kFramedBlock - 1);
    HwFunc.DelayUs(168);
    if (GetStatus_457(1) != kSuccess) return kFailure;
    if (SendBlockData(BufferBlock(), block, "Program Check Status Addr:%X", 8514, true) != kSuccess) return kFailure;
    HwFunc.DelayUs(50200);
    DbgPrintf("Program Internal verify");
    return GetStatus_457(1);
}

}  // namespace

std::uint8_t FrameSum_457(std::span<const std::uint8_t> data) {
    const unsigned sum = std::accumulate(data.begin(), data.end(), static_cast<unsigned>(data.size()));
    return static_cast<std::uint8_t>(0u - sum);
}

std::vector<std::uint8_t> CmdFrame_457(std::uint8_t com) {
    const std::uint8_t data[] = {com};
    return {kSoh, 0x01, com, FrameSum_457(data), kEtx};
}

std::vector<std::uint8_t> AddrCmdFrame_457(std::uint8_t com, std::uint32_t start, std::uint32_t end) {
    const auto data = AddrData(com, start, end);
    std::vector<std::uint8_t> v(data.size() + 5);
    v[0] = kSoh;
    v[1] = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), v.begin() + 2);
    v[data.size() + 2] = FrameSum_457(data);
    v[data.size() + 3] = kEtx;
    v[data.size() + 4] = kEtx;
    return v;
}

const char* StatusText_457(std::uint8_t code, bool second) {
    if (second) {
        if (code == 0x0F) return "The verify has failed, or another error has occurred.";
        if (code == 0x1C) return "A write error has occurred.";
        return nullptr;
    }
    switch (code) {
        case 0x05: return "Parameter error.";
        case 0x07: return "Checksum error.";
        case 0x15: return "Command frame data is abnormal (such as invalid data length(LEN) or no ETX).";
        case 0x1B: return "The specified block in the flash memory is not blank.";
        case 0x10: return "Write is prohibited in the security setting.";
        case 0x1A: return "An erase error has occurred.";
        default: return nullptr;
    }
}

int RdId_457() {
    return Session([] {
        Init_457(kSetupId);  // the identifier check below is the engine's
        HwFunc.DelayUs(8);
        SendCmd_457(kCmdSignature);
        HwFunc.DelayUs(154);
        if (GetStatus_457(1) == kSuccess) {
            HwFunc.DelayUs(40);
            DbgPrintf("Sillicon Signature");
            if (RecvFrame_457(kSignatureLen) == kSignatureLen) {
                IdRd = CmpBuf[2];
                IdRd2 = CmpBuf[2 + 13] << 8 | CmpBuf[2 + 14];
            }
        }
        HwFunc.DelayUs(8);
        SendCmd_457(kCmdVersion);
        HwFunc.DelayUs(30);
        if (GetStatus_457(1) == kSuccess) {
            HwFunc.DelayUs(40);
            DbgPrintf("Version Get");
            RecvFrame_457(kVersionLen);
        }
        return kSuccess;
    });
}

int Rd_457(int type) {
    // The chip offers no way to send its flash out: a read or a data compare
    // would hand the data step whatever the compare buffer held.
    if (type != kTypeBlank && type != kTypeVerify) {
        LogPrintf("-This operation is not available.");
        return kFailure;
    }
    return Session([type] {
        const int r = Init_457(type);
        if (r != kSuccess) return r;
        return RdLoop8Blk(ChipStart, ChipEnd, type == kTypeBlank ? BlankBlock : VerifyBlock, type);
    });
}

int Pgm_457() {
    return Session([] {
        const int r = Init_457(kSetupProgram);
        if (r != kSuccess) return r;
        return PgmLoop8Page(ChipStart, ChipEnd, ProgramBlock);
    });
}

int Era_457() {
    return Session([] {
        const int r = Init_457(kSetupProgram);
        if (r != kSuccess) return r;
        for (std::uint32_t block = 0; block < CurDev.Size; block += kFramedBlock) {
            const int ev = CheckEvent(block);
            if (ev != kSuccess) return ev;
            DbgPrintf("Erase Block No.:%2Xh(%3d) Addr:%5X", block / kFramedBlock, block / kFramedBlock, block);
            HwFunc.DelayUs(8);
            SendAddrCmd_457(kCmdBlockErase, block, block + kFramedBlock - 1);
            HwFunc.DelayUs(32359);
            if (GetStatus_457(1) != kSuccess) return kFailure;
        }
        return kSuccess;
    });
}

void RegisterFramedFlashMcu() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = RdId_457;
    r.Read = Rd_457;
    r.Program = Pgm_457;
    r.Erase = Era_457;
    AddAlgoRecord(AlgoTableId::Main, kAlgoFramedFlash, r);
}

}  // namespace fennick
