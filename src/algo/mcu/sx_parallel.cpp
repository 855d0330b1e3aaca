// SX parts in the parallel programming mode. Every operation latches a
// 12-bit command word with the strobe, raises VPP, and after two clocks the
// chip works on its memory: reads present the next word at each rising clock,
// programming takes the word on the bus while the strobe is held low, and a
// clock moves to the next word. The chip's word counter starts at the FUSE
// word (reads show it at once, programming skips it with one clock), then
// program memory from word 0, then the user ID region.
#include "algo/mcu/sx_parallel.h"

#include <fmt/format.h>

#include <array>
#include <string>

#include "buffer/algo_file_traits.h"
#include "buffer/device_buffer.h"
#include "buffer/file_out.h"
#include "buffer/hex_records.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// The 28-pin DIP layout: RTCC strobes, OSC1 clocks, RA0-RA3 and RB0-RB7
// carry the 12-bit word (bit 0 on socket pin 16).
constexpr int kPackagePins = 28;
constexpr int kStrobe = 11;
constexpr int kClock = 37;
constexpr int kDataGroup = 0;
constexpr int kDataFirst = 16;
constexpr int kDataBits = 12;
constexpr std::uint16_t kWordMask = 0xFFF;

// Command words.
constexpr std::uint16_t kCmdReadId = 0x001;
constexpr std::uint16_t kCmdReadFuseX = 0x002;
constexpr std::uint16_t kCmdPgmFuseX = 0x003;
constexpr std::uint16_t kCmdRead = 0x004;
constexpr std::uint16_t kCmdProgram = 0xFFE;
constexpr std::uint16_t kCmdErase = 0x010;

constexpr std::uint32_t kCmdVppMs = 70;
constexpr std::uint32_t kEraseMs = 300;
constexpr std::uint32_t kBetweenFusesMs = 100;
constexpr int kTypeBlank = 0, kTypeRead = 2, kTypeVerify = 3;

PinSampler sampler;
// Words the chip's counter has moved past program word 0 (reads and
// programming step it to ChipStart before the first cell).
std::uint32_t chipAt = 0;

std::array<int, kDataBits> DataPins() {
    std::array<int, kDataBits> pins{};
    for (int i = 0; i < kDataBits; ++i) pins[static_cast<std::size_t>(i)] = kDataFirst + i;
    return pins;
}

void DriveBus(std::uint32_t value) { HwFunc.SetGroup(kDataGroup, 0, kDataBits - 1, value & kWordMask); }
void FloatBus() { HwFunc.FloatGroup(kDataGroup, 0, kDataBits - 1); }
void SampleBus() {
    const auto pins = DataPins();
    sampler.SampleBus(pins);
}
std::uint16_t NextWord() { return static_cast<std::uint16_t>(sampler.NextBits(kDataBits) & kWordMask); }

// The bus as it is now (queued models: what is queued runs first).
std::uint16_t ReadBusNow() {
    sampler.Clear();
    SampleBus();
    const std::uint16_t w = sampler.Collect() == kSuccess ? NextWord() : 0;
    sampler.Clear();
    return w;
}

void OscPulse_462() {
    HwFunc.DelayQ(2);
    HwFunc.SetPin(kClock, 1);
    HwFunc.DelayQ(2);
    HwFunc.SetPin(kClock, 0);
}

void RdWord_462() {
    HwFunc.DelayQ(2);
    HwFunc.SetPin(kClock, 1);
    HwFunc.DelayQ(2);
    SampleBus();
    HwFunc.SetPin(kClock, 0);
}

void WrWord_462(std::uint32_t us) {
    DriveBus(OpState.pgm_d);
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.DelayUs(us);
    HwFunc.SetPin(kStrobe, 1);
    FloatBus();
    HwFunc.DelayQ(2);
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.DelayQ(2);
    HwFunc.SetPin(kStrobe, 1);
    HwFunc.DelayQ(2);
    OscPulse_462();
}

void SxCmd_462(std::uint16_t cmd) {
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.DelayQ(2);
    HwFunc.SetPin(kStrobe, 1);
    HwFunc.DelayQ(2);
    DriveBus(cmd);
    HwFunc.DelayQ(2);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.DelayMs(kCmdVppMs);
    FloatBus();
    HwFunc.DelayQ(2);
    OscPulse_462();
    OscPulse_462();
    HwFunc.DelayQ(2);
}

// The pin roles exist only for the 28-pin DIP row; any other package is
// refused before a supply is switched.
bool PackageFits() {
    const PinInfoRow& row = PinInfo(CurDev.PinStyle);
    if (row.PinCount == kPackagePins && row.PkgKind == 0) return true;
    LogLine("Wrong setting!");
    return false;
}

void Init_462() {
    USB_Func.VfyPage = 256;
    OpState.AddrMod = 16;
    OpState.blankcharxx = kWordMask;
    SetPinGroup(kDataGroup, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27});
    sampler.Clear();
    chipAt = 0;
    OpState.VCCP = OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(20);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(20);
}

void PowerOff_462() {
    HwFunc.VppOnOff(0, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    AllPinsLow();
}

// One power cycle around body; the scope runs the power-down on every exit.
template <typename Body>
int Session(Body body) {
    if (!PackageFits()) return kFailure;
    PowerScope power([] {
        PowerOff_462();
        PowerDownSocket();
    });
    Init_462();
    return body();
}

// A word the chip shows after its command and a strobe (device word, FUSEX).
std::uint16_t StrobedWord(std::uint16_t cmd) {
    SxCmd_462(cmd);
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.DelayQ(2);
    return ReadBusNow();
}

// The counter moves one word a clock: from where it is to program word addr.
void StepTo(std::uint32_t addr) {
    for (; chipAt < addr; ++chipAt) OscPulse_462();
}

std::uint16_t BufWord(std::uint32_t word) {
    SetBufPage(0);
    return static_cast<std::uint16_t>(GetBufByte(2 * word) | GetBufByte(2 * word + 1) << 8);
}

// The user ID region after program memory: stored by read, checked by blank
// check and verify. The first failing word fails the operation.
int IdRegion(int type) {
    StepTo(CurDev.Size);
    sampler.Clear();
    for (std::uint32_t i = 0; i < kSxIdWords; ++i) RdWord_462();
    if (sampler.Collect() != kSuccess) return kFailure;
    const std::uint32_t mask = OpState.DataMask;
    for (std::uint32_t i = 0; i < kSxIdWords; ++i) {
        const std::uint16_t w = NextWord();
        if (type == kTypeRead) {
            SetSxBufferWord(kSxIdWord + i, w);
        } else if (type == kTypeBlank) {
            if ((w & mask) != kWordMask) {
                LogLine("Not Blank User ID region");
                return kFailure;
            }
        } else if (type == kTypeVerify) {
            OpState.pgm_d = BufWord(kSxIdWord + i);
            SwapWrDataOpt();
            if ((w & mask) != (OpState.pgm_d & mask)) {
                LogLine("Not Same User ID region and Buffer");
                return kFailure;
            }
        }
    }
    sampler.Clear();
    return kSuccess;
}

}  // namespace

std::uint16_t SxBufferWord(std::uint32_t word) { return static_cast<std::uint16_t>(BufWord(word) & kWordMask); }

void SetSxBufferWord(std::uint32_t word, std::uint16_t value) {
    SetBufPage(0);
    SetBufByte(2 * word, static_cast<std::uint8_t>(value));
    SetBufByte(2 * word + 1, static_cast<std::uint8_t>(value >> 8));
}

int RdId_462() {
    return Session([] {
        const std::uint16_t id = StrobedWord(kCmdReadId);
        DbgPrintf(" Dev ID = %Xh", id);
        HwFunc.DelayQ(2);
        IdRd = 0;
        IdRd2 = id;
        return kSuccess;
    });
}

int RdFuseX_462() {
    return Session([] {
        const std::uint16_t w = StrobedWord(kCmdReadFuseX);
        LogPrintf(" FUSEX : %Xh", w);
        SetSxBufferWord(kSxFuseXWord, w);
        return kSuccess;
    });
}

int RdFuse_462() {
    return Session([] {
        SxCmd_462(kCmdRead);
        const std::uint16_t w = ReadBusNow();
        SetSxBufferWord(kSxFuseWord, w);
        LogPrintf(" FUSE : %Xh", w);
        return kSuccess;
    });
}

int PgmFuse_462() {
    return Session([] {
        SxCmd_462(kCmdProgram);
        OpState.pgm_d = BufWord(kSxFuseWord);
        WrWord_462(static_cast<std::uint32_t>(pg.Tpwp));
        return UsbFlush() == kSuccess ? kSuccess : kFailure;
    });
}

int PgmFuseX_462() {
    return Session([] {
        SxCmd_462(kCmdPgmFuseX);
        OpState.pgm_d = BufWord(kSxFuseXWord);
        WrWord_462(static_cast<std::uint32_t>(pg.Tpwp));
        return UsbFlush() == kSuccess ? kSuccess : kFailure;
    });
}

int RdFuseSX_462() {
    if (RdFuse_462() != kSuccess) return kFailure;
    HwFunc.DelayMs(kBetweenFusesMs);
    if (RdFuseX_462() != kSuccess) return kFailure;
    LogLine("Read FUSES OK");
    return kSuccess;
}

int PgmFuseSX_462() {
    if (PgmFuse_462() != kSuccess) return kFailure;
    HwFunc.DelayMs(kBetweenFusesMs);
    if (PgmFuseX_462() != kSuccess) return kFailure;
    LogLine("Program FUSES OK");
    return kSuccess;
}

int Rd_462(int type) {
    const int r = Session([type] {
        SxCmd_462(kCmdRead);
        if (type == kTypeRead) {
            const std::uint16_t fuse = ReadBusNow();
            SetSxBufferWord(kSxFuseWord, fuse);
            LogPrintf(" FUSE : %Xh", fuse);
        }
        CellReader reader;
        reader.width = 16;
        reader.SetAddress = [](std::uint32_t addr) { StepTo(addr); };
        reader.Issue = [](std::uint32_t) {
            RdWord_462();
            ++chipAt;
            return kSuccess;
        };
        reader.Value = [] { return static_cast<std::uint32_t>(NextWord()); };
        reader.samples = &sampler;
        int res = WalkRead(DeviceRange(), reader, type);
        if (res == kSuccess) res = IdRegion(type);
        return res;
    });
    if (r == kSuccess && type == kTypeRead) {
        HwFunc.DelayMs(kBetweenFusesMs);
        if (RdFuseX_462() != kSuccess) return kFailure;
    }
    return r;
}

int Pgm_462() {
    return Session([] {
        SxCmd_462(kCmdProgram);
        OscPulse_462();  // past the FUSE word
        CellWriter writer;
        writer.width = 16;
        writer.SetAddress = [](std::uint32_t addr) { StepTo(addr); };
        writer.Cell = [](std::uint32_t) {
            WrWord_462(static_cast<std::uint32_t>(pg.Tpwp));
            ++chipAt;
            return kSuccess;
        };
        int r = WalkProgram(DeviceRange(), writer);
        if (r != kSuccess) return r;
        StepTo(CurDev.Size);
        for (std::uint32_t i = 0; i < kSxIdWords; ++i) {
            OpState.pgm_d = BufWord(kSxIdWord + i);
            WrWord_462(static_cast<std::uint32_t>(pg.Tpwp));
        }
        return UsbFlush() == kSuccess ? kSuccess : kFailure;
    });
}

int Era_462() {
    return Session([] {
        SxCmd_462(kCmdErase);
        HwFunc.DelayMs(kEraseMs);
        return UsbFlush() == kSuccess ? kSuccess : kFailure;
    });
}

bool SaveHexSX_462(TextFileOut& out) {
    auto record = [&out](std::uint32_t at, std::uint32_t n) {
        std::string line = fmt::format(":{:02X}{:04X}00", n, at);
        for (std::uint32_t i = 0; i < n; ++i) line += fmt::format("{:02X}", GetBufByte(at + i));
        out.Write(AddHexLineSum(line, 1));
    };
    SetBufPage(0);
    record(0x2000, 16);
    record(0x2010, 16);
    record(0x2020, 4);
    return !out.Failed();
}

void RegisterSxParallel() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = RdId_462;
    r.Read = Rd_462;
    r.Program = Pgm_462;
    r.Erase = Era_462;
    r.Security = PgmFuseSX_462;
    r.Option = DevOptionRoutine(kAlgoSx);
    AddAlgoRecord(AlgoTableId::Main, kAlgoSx, r);
    FileTraitsSlot(kAlgoSx).hexHook = [](TextFileOut& out, const FileDevice&) { return SaveHexSX_462(out); };
}

}  // namespace fennick
