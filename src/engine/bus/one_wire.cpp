#include "engine/bus/one_wire.h"

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "engine/algo_helpers.h"
#include "engine/dumps.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

COneWire onewire;

namespace {

[[maybe_unused]] constexpr int kLow = 0;
constexpr int kHigh = 1, kRelease = 2;
constexpr int kProgramOp = 1;
constexpr int kVerifyType = 3;
constexpr std::uint32_t kSampleOverhead = 30;
constexpr std::uint32_t kMaxReadBatch = 256;
constexpr std::uint32_t kSettleMs = 10;
constexpr std::uint32_t kFactoryByte = 133;

// Commands.
constexpr int kReadRom = 0x33, kSkipRom = 0xCC, kReadMemory = 0xF0;
constexpr int kWriteScratchpad = 0x0F, kReadScratchpad = 0xAA, kCopyScratchpad = 0x55;
constexpr int kCopyDone = 0xAA;  // the pattern a finished copy sends
constexpr int kCopyTries = 10;

// The packages whose adapter leads the data line to socket pin 23.
bool OneWirePackage(int row) { return row >= 987 && row <= 989; }

std::uint32_t Minus(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

}  // namespace

void COneWire::Pulse(std::uint32_t low, std::uint32_t after) {
    HwFunc.GndPin(Pin, 1);
    HwFunc.Delay(low);
    HwFunc.GndPin(Pin, 0);
    HwFunc.Delay(after);
}

void COneWire::Reset() { Pulse(ResetLow, ResetHigh); }

bool COneWire::SamplePresence() {
    HwFunc.SetPin(Pin, kRelease);
    HwFunc.Delay(Minus(PresenceAt, kSampleOverhead));
    samples_.Clear();
    samples_.Sample(Pin);
    HwFunc.Delay(PresenceAfter);
    HwFunc.SetPin(Pin, kHigh);
    if (samples_.Collect() != 1) return true;
    return samples_.Next() != 0;
}

int COneWire::ResetPresence() {
    Reset();
    if (SamplePresence()) {
        DbgPrintf("ERROR! Presence fail!");
        return -1;
    }
    return 1;
}

void COneWire::WrByte(int byte) {
    for (int bit = 0; bit < 8; ++bit) {
        if ((byte >> bit) & 1)
            Pulse(Write1Low, Minus(Slot, Write1Low));
        else
            Pulse(Write0Low, Minus(Slot, Write0Low));
    }
}

void COneWire::WrBytes(std::span<const std::uint8_t> data) {
    for (std::uint8_t b : data) WrByte(b);
}

void COneWire::WrWord(int value) {
    WrByte(value & 0xFF);
    WrByte((value >> 8) & 0xFF);
}

// Read slots; each sample goes to the sampler, or, without one, is a plain
// pin read whose level the direct models give at once.
void COneWire::ReadSlots(int bytes, PinSampler* samples) {
    for (int n = 0; n < bytes; ++n) {
        std::uint32_t value = 0;
        for (int bit = 0; bit < 8; ++bit) {
            Pulse(ReadLow, 1);
            HwFunc.SetPin(Pin, kRelease);
            HwFunc.Delay(1);
            if (samples)
                samples->Sample(Pin);
            else
                value |= static_cast<std::uint32_t>(HwFunc.RdPin(Pin) & 1) << bit;
            HwFunc.SetPin(Pin, kHigh);
            HwFunc.Delay(Minus(Slot, ReadLow + 2) + PresenceAfter);
        }
        if (!samples && LptDirect) OpState.read_d = value;
    }
    UsbFlush();
}

void COneWire::QueueRdByte() { ReadSlots(1, nullptr); }

std::uint32_t OneWireRdByteCb() {
    std::uint32_t value = 0;
    for (int bit = 0; bit < 8; ++bit) value |= static_cast<std::uint32_t>(HwFunc.GetPin(onewire.Pin) & 1) << bit;
    if ((DevNameHas("DS2431") || DevNameHas("DS28E07")) && OpType == kVerifyType &&
        OpState.Cur == static_cast<int>(kFactoryByte))
        return Buffer8[kFactoryByte];
    return value;
}

int COneWire::RdBytes(std::span<std::uint8_t> out) {
    samples_.Clear();
    ReadSlots(static_cast<int>(out.size()), &samples_);
    if (samples_.Collect() != 1) return -1;
    for (auto& b : out) b = static_cast<std::uint8_t>(samples_.NextBits(8));
    return 1;
}

int COneWire::WaitByte(int expected, int tries) {
    std::uint8_t last = 0;
    for (int i = 0; i < tries; ++i) {
        if (RdBytes(std::span(&last, 1)) != 1) return -1;
        if (last == expected) return 1;
    }
    DbgPrintf("Data:0x%02X", last);
    return -1;
}

int COneWire::WrScratchpad(std::uint32_t address, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> sent{static_cast<std::uint8_t>(kWriteScratchpad), static_cast<std::uint8_t>(address),
                                   static_cast<std::uint8_t>(address >> 8)};
    sent.insert(sent.end(), data.begin(), data.end());
    WrBytes(sent);
    std::array<std::uint8_t, 2> crc{};
    if (RdBytes(crc) != 1) return -1;
    const std::uint16_t calc = Crc16Lsb(sent, 0xA001, 0);
    const std::uint16_t read = static_cast<std::uint16_t>(crc[0] | (crc[1] << 8));
    if (static_cast<std::uint16_t>(~calc) != read) {
        DbgPrintf("calc /CRC16:0x%04X", calc);
        DbgPrintf("read /CRC16:0x%04X", read);
        DbgPrintf("ERROR! CRC16 not matched!");
        return -1;
    }
    return 1;
}

int COneWire::RdScratchpad(std::span<std::uint8_t> out) {
    WrByte(kReadScratchpad);
    return RdBytes(out);
}

void COneWire::CopyScratchpad(int ta1, int ta2, int es) {
    WrByte(kCopyScratchpad);
    WrByte(ta1);
    WrByte(ta2);
    WrByte(es);
}

int COneWire::PgmPage() {
    const int page = static_cast<int>(OpState.Page);
    const int step = std::max(OpState.BuffInc, 1);
    std::vector<std::uint8_t> data;
    for (int i = 0; i < page; ++i) {
        const long long at = OpState.Cur + static_cast<long long>(i) * step;
        if (at < 0 || at >= static_cast<long long>(kBufWindowSize)) return -1;
        data.push_back(Buffer8[at]);
    }
    return PgmRow(OpState.CurAddr, data);
}

int COneWire::PgmRow(std::uint32_t address, std::span<const std::uint8_t> data) {
    WrByte(kSkipRom);
    const int written = WrScratchpad(address, data);
    if (ResetPresence() != 1 || written != 1) return -1;

    std::vector<std::uint8_t> pad(data.size() + 3);
    WrByte(kSkipRom);
    if (RdScratchpad(pad) != 1 || ResetPresence() != 1) return -1;

    WrByte(kSkipRom);
    CopyScratchpad(pad[0], pad[1], pad[2]);
    HwFunc.Delay(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    const int copied = WaitByte(kCopyDone, kCopyTries);
    if (ResetPresence() != 1) return -1;
    return copied;
}

int COneWire::RdMemory(std::uint32_t address, std::span<std::uint8_t> out) {
    WrByte(kSkipRom);
    WrByte(kReadMemory);
    WrWord(static_cast<int>(address));
    const int r = RdBytes(out);
    return ResetPresence() == 1 ? r : -1;
}

int COneWire::ReadRom() {
    WrByte(kReadRom);
    if (RdBytes(RomId) != 1) return -1;
    IdRd = 0;
    IdRd2 = RomId[0];
    HexDumpTitled("READ ID", RomId, true);
    const std::uint8_t crc = Crc8Lsb(std::span(RomId).first(7), 0x8C, 0);
    DbgPrintf("CRC8:0x%02X", crc);
    if (crc != RomId[7]) DbgPrintf("ERROR! CRC not matched!");
    return 1;
}

int COneWire::Init(int op) {
    if (!OneWirePackage(CurDev.PinStyle)) {
        // Without the adapter's data pin the line could be any pin: nothing
        // is switched on.
        LogPrintf("ERROR! %s Wrong package!", "COneWire::Init");
        return -1;
    }
    Pin = 23;
    USB_Func.ReadFunc = OneWireRdByteCb;
    USB_Func.VfyPage = static_cast<std::int32_t>(std::min<std::uint32_t>(CurDev.Size, kMaxReadBatch));
    OpState.AddrMod = 64;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 0));
    USB_Func.PgmPage = pg.Page;
    OpState.VCCP = op == kProgramOp ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    for (int pin = 1; pin <= 48; ++pin) HwFunc.SetPin(pin, kRelease);
    HwFunc.DelayMs(kSettleMs);
    HwFunc.GndOnOff(1);
    if (HwLinkFailed()) return -1;
    HwFunc.SetPin(Pin, kHigh);
    HwFunc.DelayMs(kSettleMs);
    const int presence = ResetPresence();
    DbgPrintf("pg.Page:%d Page:0x%X", pg.Page, OpState.Page);
    return HwLinkFailed() ? -1 : presence;
}

void COneWire::PowerOff() {
    HwFunc.GndOnOff(0);
    HwFunc.SetPin(Pin, kRelease);
}

}  // namespace fennick
