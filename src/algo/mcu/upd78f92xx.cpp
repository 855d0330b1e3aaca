// Each byte on the data line is a frame of a start bit, eight data bits
// (least significant first), an even parity bit and a stop bit, 9 us a bit;
// the host lets the line go after every stop bit so that the chip can
// answer. A receive waits for the chip's start bit with the programmer's
// pin wait (its time-out the longest the chip may take), then samples the
// middle of each data bit. A silent chip leaves the line high, which reads
// as the status FFh and fails like any status other than 06h.
#include "algo/mcu/upd78f92xx.h"

#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kSetupProgram = 1, kSetupRead = 2;
constexpr int kTypeBlank = 0, kTypeVerify = 3;

// Socket pins of the 30-pin package.
constexpr int kPinReset = 19, kPinClock = 17, kPinData = 18, kPinOne = 1;
constexpr int kPackagePins = 30;
constexpr int kClockKHz = 6000;
constexpr std::uint32_t kBlock = 256;

// Serial timing, microseconds.
constexpr int kBitUs = 9, kByteGapUs = 40, kFirstSampleUs = 13, kTailUs = 18;

// Commands, and the time-outs of their extra status bytes.
constexpr std::uint8_t kCmdBlankCheck = 0x32, kCmdProgram = 0x40, kCmdVerify = 0x19, kCmdChipErase = 0x20,
                       kCmdEraseStep2 = 0x30, kCmdChecksum = 0xB0;
constexpr std::uint32_t kFrameStatusUs = 12, kBlankStatusUs = 1000, kDataStatusUs = 300, kVerifyStatusUs = 12000,
                        kEraseStatusUs = 20000, kEraseStep2StatusUs = 32000, kChecksumStatusUs = 16000,
                        kChecksumByteUs = 4;
constexpr std::uint8_t kSecurityArea = 0x80;  // the parameter that addresses the security byte
constexpr std::uint8_t kAck = 0x06;

struct StatusText {
    std::uint8_t code;
    const char* text;
};
constexpr StatusText kStatusTexts[] = {
    {0x01, "Unknown error Error!"},
    {0x15, "Negative acknowledgement (NACK)!"},
    {0x1A, "MRG10 error Erase verify error!"},
    {0x1B, "MRG11 error Internal verify error!"},
    {0x1C, "Write error Write error!"},
    {0x1D, "Write data received but write error Error!"},
    {0x1E, "Write data received error and write error Error!"},
    {0x1F, "Write data received error but write OK Error!"},
    {0xFF, "Processing in progress (BUSY)!"},
};

PinSampler sampler;

// The read-back routine: eight samples of the data line, least significant first.
std::uint32_t RdValueUpd78f92xx() {
    OpState.read_d = static_cast<std::uint32_t>(sampler.NextBits(8));
    return OpState.read_d;
}

void SendByte(std::uint8_t b) {
    int ones = 0;
    for (int i = 0; i < 8; ++i) ones += (b >> i) & 1;
    HwFunc.SetPin(kPinData, kLow);  // start bit
    HwFunc.Delay(kBitUs);
    for (int i = 0; i < 8; ++i) {
        HwFunc.SetPin(kPinData, (b >> i) & 1 ? kHigh : kLow);
        HwFunc.Delay(kBitUs);
    }
    HwFunc.SetPin(kPinData, ones & 1 ? kHigh : kLow);  // even parity
    HwFunc.Delay(kBitUs);
    HwFunc.SetPin(kPinData, kHigh);  // stop bit
    HwFunc.Delay(kBitUs);
    HwFunc.SetPin(kPinData, kFloat);
}

// Queues one status or data byte from the chip; it is decoded after the
// next execute. Parity and stop bit are not looked at.
void QueueReceive(std::uint32_t timeoutUs) {
    PollPin(kPinData, kLow, timeoutUs, 1);
    HwFunc.Delay(kFirstSampleUs);
    for (int i = 0; i < 8; ++i) {
        sampler.Sample(kPinData);
        HwFunc.Delay(kBitUs);
    }
    HwFunc.Delay(kTailUs);
}

// A command frame and the receive of its status.
void SendFrame(std::uint8_t cmd, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
    const std::uint8_t bytes[] = {cmd, p1, p2, p3};
    for (std::size_t i = 0; i < 4; ++i) {
        if (i) HwFunc.Delay(kByteGapUs);
        SendByte(bytes[i]);
    }
    QueueReceive(kFrameStatusUs);
}

// Runs the queue and takes n received bytes; false when the transfer failed.
bool Collect(std::vector<std::uint8_t>& out, int n) {
    out.clear();
    if (sampler.Collect() != 1) return false;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(RdValueUpd78f92xx()));
    sampler.Clear();
    return true;
}

// Every status must be 06h; the first other one goes to the debug trace.
bool AllAcknowledged(const std::vector<std::uint8_t>& statuses) {
    for (std::uint8_t s : statuses) {
        if (s == kAck) continue;
        for (const StatusText& t : kStatusTexts)
            if (t.code == s) DbgPrintf("%s", t.text);
        return false;
    }
    return true;
}

// Collects n statuses and checks them.
int Statuses(int n) {
    std::vector<std::uint8_t> s;
    if (!Collect(s, n)) return kFailure;
    return AllAcknowledged(s) ? kSuccess : kFailure;
}

std::uint8_t LastBlock() { return static_cast<std::uint8_t>((CurDev.Size - 1) / kBlock); }

bool PackageListed() {
    if (PinInfo(CurDev.PinStyle).PinCount == kPackagePins && CurDev.Size > 0) return true;
    LogPrintf("Wrong setting!");
    return false;
}

void PowerUp(int op) {
    USB_Func.ReadFunc = RdValueUpd78f92xx;
    USB_Func.VfyPage = USB_Func.PgmPage = kBlock;
    OpState.Page = kBlock;
    OpState.DataMask = 0xFF;
    OpState.blankchar = 0xFF;
    sampler.Clear();
    OpState.VCCP = op == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    UsbSetClk(kClockKHz);
    HwFunc.DelayMs(10);
    ReleasePins(1, 48);
    HwFunc.SetPin(kPinReset, kLow);
    HwFunc.SetPin(kPinClock, kHigh);
    HwFunc.SetPin(kPinData, kHigh);
    HwFunc.SetPin(kPinOne, kLow);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayUs(10000);
    HwFunc.SetPin(kPinClock, kLow);
    HwFunc.Delay(2);
    HwFunc.SetPin(kPinClock, kHigh);
    HwFunc.Delay(2);
    // Five pulses on the data line select the single-wire mode.
    for (int i = 0; i < 5; ++i) {
        HwFunc.SetPin(kPinData, kLow);
        HwFunc.Delay(2);
        HwFunc.SetPin(kPinData, kHigh);
        HwFunc.Delay(2);
    }
    HwFunc.Delay(2);
    HwFunc.SetPin(kPinReset, kHigh);
    HwFunc.Delay(2000);
    SetClkPin(kPinClock, 1);
    HwFunc.Delay(4);
    UsbFlush();
}

void PowerDown() {
    SetClkPin(kPinClock, 0);
    HwFunc.SetPin(kPinClock, kHigh);
    HwFunc.Delay(10);
    HwFunc.SetPin(kPinReset, kLow);
    HwFunc.DelayMs(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.SetPin(kPinClock, kLow);
    UsbFlush();
}

template <typename Body>
int Operation(int op, Body body) {
    if (!PackageListed()) return kFailure;
    PowerScope power([] {
        PowerDown();
        PowerDownSocket();
    });
    PowerUp(op);
    return body();
}

// One 256-byte block: the programming frame, the bytes with a status each,
// then the chip's internal verify of the block.
int PgmPageLoop() {
    const std::uint32_t a = OpState.CurAddr;
    const auto block = static_cast<std::uint8_t>(a / kBlock);
    sampler.Clear();
    SendFrame(kCmdProgram, block, 0x00, 0xFF);
    HwFunc.Delay(2);
    const int step = OpState.BuffInc > 0 ? OpState.BuffInc : 1;
    for (std::uint32_t i = 0; i < kBlock; ++i) {
        OpState.pgm_d = Buffer8[(OpState.Cur + static_cast<int>(i) * step) & 0xFFFF];
        SendByte(static_cast<std::uint8_t>(OpState.pgm_d));
        QueueReceive(kDataStatusUs);
        UsbFlush();
    }
    HwFunc.Delay(kDataStatusUs);
    DbgPrintf("PgmPageLoop() Addr:%X", a);
    if (Statuses(1 + static_cast<int>(kBlock)) != kSuccess) return kFailure;
    DbgPrintf("PgmPageLoop() Internal Verify");
    SendFrame(kCmdVerify, block, 0x00, 0xFF);
    QueueReceive(kVerifyStatusUs);
    return Statuses(2);
}

int BlankCheck() {
    DbgPrintf("RdUPD78F92xxY2() Blank Check Addr:%X", ChipStart);
    return RdLoop8Blk(
        ChipStart, ChipEnd,
        [] {
            // Every block the step's cells lie in is checked by the chip.
            const std::uint32_t a = OpState.CurAddr;
            const std::uint32_t last = std::min<std::uint32_t>(ChipEnd, a + kBlock - 1);
            for (std::uint32_t b = a / kBlock; b <= last / kBlock; ++b) {
                sampler.Clear();
                SendFrame(kCmdBlankCheck, static_cast<std::uint8_t>(b), 0x00, 0xFF);
                QueueReceive(kBlankStatusUs);
                if (Statuses(2) != kSuccess) return kFailure;
            }
            ReserveCmpBuf(kBlock);
            std::fill_n(CmpBuf.begin(), kBlock, std::uint8_t{0xFF});
            return kSuccess;
        },
        kTypeBlank);
}

int Verify() {
    std::vector<std::uint8_t> image(CurDev.Size);
    for (std::uint32_t i = 0; i < CurDev.Size; ++i) image[i] = GetBufByte(BufStart + i);
    const std::uint16_t sum = Upd78f92xxChecksum(image);
    DbgPrintf("RdUPD78F92xxY2() Verify");
    sampler.Clear();
    SendFrame(kCmdChecksum, LastBlock(), 0x00, 0xFF);
    QueueReceive(kChecksumStatusUs);
    QueueReceive(kChecksumByteUs);
    QueueReceive(kChecksumByteUs);
    std::vector<std::uint8_t> in;
    if (!Collect(in, 4)) return kFailure;
    if (!AllAcknowledged({in[0], in[1]})) return kFailure;
    DbgPrintf("sum:%04X sum2+sum1:%02X%02X", sum, in[3], in[2]);
    return sum == (in[2] | in[3] << 8) ? kSuccess : kFailure;
}

}  // namespace

std::uint16_t Upd78f92xxChecksum(std::span<const std::uint8_t> bytes) {
    std::uint16_t c = 0;
    for (std::uint8_t b : bytes) c = static_cast<std::uint16_t>((c >> 1) ^ b ^ ((c & 1) ? 0x1B00 : 0));
    return c;
}

std::uint8_t Upd78f92xxSecurityByte() {
    std::uint8_t s = 0xFF;
    if (svUpd78F92xxWrProt.Get()) s &= 0xCF;
    if (svUpd78F92xxChipEraProt.Get()) s &= 0xF3;
    if (svUpd78F92xxBlkEraProt.Get()) s &= 0xFC;
    return s;
}

int RdUPD78F92xxY2(int type) {
    return Operation(kSetupRead, [type] {
        if (type == kTypeBlank) return BlankCheck();
        if (type == kTypeVerify) return Verify();
        // The flash cannot be read out: nothing reaches the buffer.
        return kNotAvailable;
    });
}

int PgmUPD78F92xxY2() {
    // A block is written whole from its first byte: a range that starts
    // inside one would put the buffer's bytes into the wrong cells.
    if (ChipStart % kBlock != 0) {
        DbgPrintf("PgmUPD78F92xxY2() start %X is not on a block", ChipStart);
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    return Operation(kSetupProgram, [] { return PgmLoop8Page(ChipStart, ChipEnd, PgmPageLoop); });
}

int EraUPD78F92xxY2() {
    return Operation(kSetupProgram, [] {
        sampler.Clear();
        SendFrame(kCmdChipErase, LastBlock(), 0x00, 0xFF);
        QueueReceive(kEraseStatusUs);
        UsbFlush();
        SendFrame(kCmdEraseStep2, LastBlock(), 0x00, 0xFF);
        QueueReceive(kEraseStep2StatusUs);
        UsbFlush();
        SendFrame(kCmdBlankCheck, kSecurityArea, 0x00, 0xFF);
        QueueReceive(kBlankStatusUs);
        return Statuses(6);
    });
}

int SecUPD78F92xxY2() {
    const std::uint8_t s = Upd78f92xxSecurityByte();
    DbgPrintf("SecUPD78F92xxY2() secdata:%02X", s);
    if ((s & 0x3F) == 0x3F) return kSuccess;  // nothing to protect: the chip is left alone
    return Operation(kSetupProgram, [s] {
        sampler.Clear();
        SendFrame(kCmdProgram, kSecurityArea, 0x00, 0x00);
        HwFunc.Delay(2);
        SendByte(s);
        QueueReceive(kDataStatusUs);
        QueueReceive(kDataStatusUs);
        UsbFlush();
        SendFrame(kCmdVerify, kSecurityArea, 0x00, 0x00);
        QueueReceive(kVerifyStatusUs);
        DbgPrintf("SecUPD78F92xxY2()");
        return Statuses(5);
    });
}

void RegisterUpd78f92xx() {
    AlgoRecord r;
    r.Group = 1;
    r.Read = RdUPD78F92xxY2;
    r.Program = PgmUPD78F92xxY2;
    r.Erase = EraUPD78F92xxY2;
    r.Security = SecUPD78F92xxY2;
    r.Option = DevOptionRoutine(kAlgoUpd78f92xx);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoUpd78f92xx, r);
}

}  // namespace fennick
