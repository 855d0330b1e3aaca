#include "algo/serial/classic/config_device_new_usb.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "algo/serial/classic/config_device.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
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

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kCmdLoadAddress = 1, kCmdRead = 3, kCmdLoadData = 4, kCmdPulse = 6, kCmdOption = 7;
constexpr int kTypeBlank = 0, kTypeRead = 2, kTypeVerify = 3;
constexpr int kSetupProgram = -1;
constexpr int kMsgWrongId = 208;
constexpr char kIdText[] = "ALTERA9";
constexpr int kIdBytes = 10;
constexpr int kTries = 200;
constexpr int kQueueFlushAt = 32567;
constexpr std::uint32_t kChunk = 4;

struct NewDiePins {
    int data, dclk, oe, ncs, ncasc;
};

std::optional<NewDiePins> PinsOf() {
    switch (PinInfo(CurDev.PinStyle).PinCount) {
        case 8: return NewDiePins{21, 22, 23, 24, 26};
        case 20: return NewDiePins{16, 18, 22, 23, 26};
        case 32: return NewDiePins{10, 13, 18, 21, 26};
        default: return std::nullopt;
    }
}

NewDiePins pins{};

// Every pin step waits 1 us first.
void Step(int pin, int level) {
    HwFunc.DelayUs(1);
    HwFunc.SetPin(pin, level);
}

void Dclk() {
    HwFunc.DelayUs(1);
    HwFunc.SetPin(pins.dclk, kHigh);
    HwFunc.SetPin(pins.dclk, kLow);
}

// DCLK pulses with DATA held at the level.
void Pulses(int count, int level) {
    HwFunc.SetPin(pins.data, level);
    for (int i = 0; i < count; ++i) Dclk();
}

void Command(int code, bool keepLow = false) {
    Step(pins.ncs, kLow);
    HwFunc.DelayUs(1);
    for (int i = 2; i >= 0; --i) {
        Step(pins.data, (code >> i) & 1);
        Step(pins.ncs, kHigh);
        Step(pins.ncs, kLow);
        HwFunc.DelayUs(1);
    }
    if (!keepLow) Step(pins.ncs, kHigh);
}

void LoadAddress(std::uint32_t a, std::uint32_t b) {
    Command(kCmdLoadAddress);
    Step(pins.ncs, kHigh);
    for (int i = 0; i < 10; ++i) Pulses(1, static_cast<int>((a >> i) & 1));
    for (int i = 0; i < SubAlgo + 4; ++i) Pulses(1, static_cast<int>((b >> i) & 1));
    Step(pins.ncs, kLow);
}

// The chunk address of a byte, split as the address load takes it.
void LoadChunkOf(std::uint32_t byteAddress) {
    const std::uint32_t chunk = byteAddress / kChunk;
    LoadAddress(chunk & 0x3FF, chunk >> 10);
}

std::uint32_t RdBack() {
    std::uint32_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint32_t>(HwFunc.GetPin(pins.data) & 1) << i;
    return v;
}

// One byte clocked out, least significant bit first.
void ReadByte() {
    std::uint32_t v = 0;
    for (int i = 0; i < 8; ++i) {
        Dclk();
        v |= static_cast<std::uint32_t>(HwFunc.RdPin(pins.data) & 1) << i;
    }
    if (LptDirect) OpState.read_d = v;
}

int SupplyChannel() { return HwModel == 4 ? 5 : 4; }

void SetSupply(int level) {
    HwFunc.SetLevel(SupplyChannel(), level);
    HwFunc.DelayUs(10);
}

int LevelFor(int op) {
    switch (op) {
        case kSetupProgram: return HwModel == 4 ? 65 : 67;
        case kTypeRead: return 50;
        case kTypeVerify: return OpState.VCCV;
        case kTypeBlank: return 40;
        default: return 50;
    }
}

void PowerDownNewDie() {
    HwFunc.SetPin(pins.ncasc, kLow);
    HwFunc.SetPin(pins.ncs, kLow);
    HwFunc.DelayUs(10);
    HwFunc.VppOnOff(0, 50);
    HwFunc.DelayUs(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
    PowerDownSocket();
}

// The identification text; -1 with message 208 when it is not the family's.
int Identify() {
    if (SubAlgo == 0) return 1;
    LoadAddress(SubAlgo == 1 ? 1023 : 863, 0);
    Command(kCmdRead);
    Step(pins.ncs, kHigh);
    Step(pins.ncasc, kHigh);
    Step(pins.data, kFloat);
    HwFunc.DelayUs(20);
    PinSampler s;
    for (int i = 0; i < kIdBytes * 8; ++i) {
        Dclk();
        s.Sample(pins.data);
    }
    if (s.Collect() != 1) return -1;
    std::array<char, kIdBytes + 1> text{};
    for (int i = 0; i < kIdBytes; ++i) {
        int v = 0;
        for (int b = 0; b < 8; ++b) v = (v << 1) | s.Next();
        text[static_cast<std::size_t>(i)] = static_cast<char>(v);
    }
    Step(pins.ncasc, kLow);
    Step(pins.ncs, kLow);
    for (int i = 0; i < kIdBytes; ++i) {
        const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        DbgPrintf("%02x %c", c, c >= 0x20 && c < 0x7F ? c : '.');
    }
    std::string shown(text.data(), kIdBytes - 1);
    DbgPrintf("%s", shown.c_str());
    DbgPrintf("%02x", static_cast<unsigned char>(text[kIdBytes - 1]));
    if (std::memcmp(text.data(), kIdText, 7) != 0) {
        LogMsgNo(kMsgWrongId);
        return -1;
    }
    return 1;
}

// Set-up, power-up and identification; op is the read type or kSetupProgram.
int PowerUpNewDie(int op) {
    USB_Func.ReadFunc = RdBack;
    OpState.Page = kChunk;
    USB_Func.PgmPage = static_cast<std::int32_t>(kChunk);
    USB_Func.VfyPage = 1024;
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.SetPull(0, 50);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(pins.ncs, kHigh);
    HwFunc.SetPin(pins.oe, kHigh);
    HwFunc.SetPin(pins.ncasc, kLow);
    HwFunc.SetPin(pins.dclk, kLow);
    OpState.VCCP = 50;
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.DelayUs(500);
    if (Identify() != 1) return -1;
    OpState.VCCP = LevelFor(op);
    SetSupply(OpState.VCCP);
    DbgPrintf("VCCP:%d, SubAlgo:%d", OpState.VCCP, SubAlgo);
    return 1;
}

std::uint32_t OptionIndex() { return BufStart + (ChipEnd - ChipStart); }

std::uint32_t ExpectedOption() {
    const std::uint32_t b = GetBufByte(OptionIndex());
    return SubAlgo == 0 ? b : (b | 0xF0);
}

// 0xF0 with the four option bits, or -1 when the transfer failed.
int ReadOptionBits() {
    Command(kCmdOption);
    Step(pins.ncs, kHigh);
    Pulses(1, 1);
    Pulses(33, 0);
    Pulses(4, 1);
    Command(kCmdRead);
    Command(kCmdOption);
    Step(pins.ncs, kHigh);
    Step(pins.data, kFloat);
    HwFunc.DelayUs(30);
    Step(pins.ncasc, kHigh);
    PinSampler s;
    for (int i = 1; i <= 37; ++i) {
        Dclk();
        if (i >= 34) s.Sample(pins.data);
    }
    if (s.Collect() != 1) return -1;
    int v = 0xF0;
    for (int bit = 3; bit >= 0; --bit) v |= s.Next() << bit;
    Step(pins.ncasc, kLow);
    Pulses(34, 0);
    Pulses(4, 1);
    DbgPrintf("RdOptionBits() read_d:%02x", v);
    Step(pins.ncs, kLow);
    return v;
}

void ProgramPulse() {
    if (UsbQueueLen > kQueueFlushAt) UsbFlush();
    Command(kCmdPulse);
    Step(pins.ncs, kHigh);
    HwFunc.DelayUs(100);
    Step(pins.ncs, kLow);
    HwFunc.DelayUs(1);
}

// 1 when the chunk just loaded reads back verified, 0 when not, -1 when the
// transfer failed.
int ChunkVerified() {
    Command(kCmdLoadData, true);
    Step(pins.data, kFloat);
    HwFunc.DelayUs(1);
    Step(pins.ncasc, kHigh);
    HwFunc.DelayUs(3);
    PinSampler s;
    s.Sample(pins.data);
    Step(pins.ncasc, kLow);
    HwFunc.DelayUs(1);
    Step(pins.ncs, kHigh);
    HwFunc.DelayUs(1);
    Step(pins.ncs, kLow);
    if (s.Collect() != 1) return -1;
    const int v = s.Next();
    OpState.read_d = static_cast<std::uint32_t>(v);
    return v;
}

// One 4-byte chunk from CurAddr. The range's first chunk also loads its
// address; the part steps on by itself at every later load. Bytes of the
// chunk outside the range are sent blank.
int ProgramChunk() {
    const std::uint32_t a = OpState.CurAddr, base = a & ~(kChunk - 1);
    const int n = CurPageCells();
    std::array<std::uint32_t, kChunk> bytes{};
    bool blank = true;
    for (std::uint32_t j = 0; j < kChunk; ++j) {
        const std::uint32_t at = base + j;
        bytes[j] = at >= a && at < a + static_cast<std::uint32_t>(n) ? PageCell(8, static_cast<int>(at - a)) & 0xFF : 0xFF;
        blank = blank && bytes[j] == 0xFF;
    }
    Command(kCmdLoadData);
    Step(pins.ncs, kHigh);
    for (std::uint32_t v : bytes)
        for (int i = 0; i < 8; ++i) Pulses(1, static_cast<int>((v >> i) & 1));
    Step(pins.ncs, kLow);
    if (a == ChipStart) LoadChunkOf(a);
    if (blank) return 1;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        ProgramPulse();
        const int v = ChunkVerified();
        if (v < 0) return -1;
        if (v == 1) return 1;
        DbgPrintf("Addr:%X Retry:%d read_d:%d", a, attempt, v);
    }
    return -1;
}

int ProgramOptionBits() {
    const std::uint32_t want = ExpectedOption();
    for (int attempt = 0;; ++attempt) {
        SetSupply(OpState.VCCV);
        const int v = ReadOptionBits();
        SetSupply(LevelFor(kSetupProgram));
        if (v < 0) return -1;
        if (static_cast<std::uint32_t>(v) == want) return 1;
        if (attempt >= kTries) {
            OpState.CurAddr = ChipEnd;
            OpState.read_d = static_cast<std::uint32_t>(v);
            OpState.pgm_d = want;
            return -1;
        }
        Command(kCmdOption);
        Step(pins.ncs, kHigh);
        Pulses(1, 1);
        Pulses(33, 0);
        for (int bit = 3; bit >= 0; --bit) Pulses(1, static_cast<int>((want >> bit) & 1));
        ProgramPulse();
        Pulses(34, 0);
        Pulses(4, 1);
    }
}

bool SelectPins() {
    const auto p = PinsOf();
    if (!p) {
        LogLine("Wrong setting!");
        return false;
    }
    pins = *p;
    return true;
}

}  // namespace

int RdVfyNewDieUsb(int type) {
    if (!SelectPins()) return -1;
    PowerScope power(PowerDownNewDie);
    if (PowerUpNewDie(type) != 1) return -1;
    // The read starts at the range's chunk; the bytes before it in the chunk
    // are clocked past.
    LoadChunkOf(ChipStart);
    Command(kCmdRead);
    Step(pins.ncs, kHigh);
    Step(pins.data, kFloat);
    HwFunc.DelayUs(20);
    Step(pins.ncasc, kHigh);
    for (std::uint32_t i = 0; i < ChipStart % kChunk * 8; ++i) Dclk();
    int r = ChipEnd > ChipStart ? RdLoop8(ChipStart, ChipEnd - 1, [] { ReadByte(); return 1; }, type) : 1;
    Step(pins.ncasc, kLow);
    Step(pins.ncs, kLow);
    if (r != 1) return r;
    const int v = ReadOptionBits();
    if (v < 0) return -1;
    OpState.CurAddr = ChipEnd;
    OpState.read_d = static_cast<std::uint32_t>(v);
    switch (type) {
        case kTypeRead:
            SetBufByte(OptionIndex(), static_cast<std::uint8_t>(v));
            break;
        case kTypeVerify:
            OpState.pgm_d = ExpectedOption();
            if (static_cast<std::uint32_t>(v) != OpState.pgm_d) r = -1;
            break;
        case kTypeBlank:
            OpState.pgm_d = 0xFF;
            if (v != 0xFF) r = -1;
            break;
        default:
            break;
    }
    return r;
}

int PgmNewDieUsb() {
    if (!SelectPins()) return -1;
    PowerScope power(PowerDownNewDie);
    if (PowerUpNewDie(kSetupProgram) != 1) return -1;
    const int r = ChipEnd > ChipStart ? PgmLoop8Page(ChipStart, ChipEnd - 1, ProgramChunk) : 1;
    if (r != 1) return r;
    return ProgramOptionBits();
}

void RegisterConfigDeviceNewUsb() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = RdVfyNewDieUsb;
    r.Program = PgmNewDieUsb;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoConfigDeviceNewDie, r);
    NewDieUsb().read = RdVfyNewDieUsb;
    NewDieUsb().program = PgmNewDieUsb;
}

}  // namespace fennick
