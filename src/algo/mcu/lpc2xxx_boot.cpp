#include "algo/mcu/lpc2xxx_boot.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "algo/mcu/hc_loader.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// Socket pins.
constexpr int kPinReset = 36, kPinFrame = 13, kPinSerial = 14, kPinStrobe = 16, kPinBootEntry = 31;
constexpr int kBus = 0;  // pin group of D0-D7
constexpr std::uint32_t kBitUs = 103;

// Loader commands and their parameters.
constexpr std::uint32_t kCmdPartId = 54, kCmdPartIdRead = 0x200, kCmdRead = 0x300, kCmdPrepare = 50, kCmdCopy = 51,
                        kCmdErase = 52;
constexpr std::uint32_t kRamBuffer = 0x40000514, kBlock = 1024, kClockKHz = 40000;
constexpr std::uint32_t kFlashBytes = 128 * 1024;

void SerialByte(std::uint8_t b) {
    HwFunc.SetPin(kPinSerial, kLvLow);  // start bit
    HwFunc.DelayUs(kBitUs);
    for (int i = 0; i < 8; ++i) {
        HwFunc.SetPin(kPinSerial, (b >> i) & 1 ? kLvHigh : kLvLow);
        HwFunc.DelayUs(kBitUs);
    }
    HwFunc.SetPin(kPinSerial, kLvHigh);  // stop bit
    HwFunc.DelayUs(kBitUs);
}

void SerialText(const std::string& text, bool crlf) {
    for (char c : text) SerialByte(static_cast<std::uint8_t>(c));
    if (crlf) {
        SerialByte(13);
        SerialByte(10);
    }
}

void BusByte(std::uint8_t b) {
    HwFunc.SetGroup(kBus, 0, 7, b);
    HwFunc.SetPin(kPinStrobe, kLvLow);
    HwFunc.DelayUs(10);
    HwFunc.SetPin(kPinStrobe, kLvHigh);
    HwFunc.DelayUs(10);
}

void BusWord(std::uint32_t w) {
    for (int i = 0; i < 4; ++i) BusByte(static_cast<std::uint8_t>(w >> (8 * i)));
}

void FrameOpen() {
    HwFunc.SetPin(kPinFrame, kLvLow);
    HwFunc.DelayUs(5);
}
void FrameClose(std::uint32_t waitUs) {
    HwFunc.SetPin(kPinFrame, kLvHigh);
    HwFunc.DelayUs(waitUs);
}
void Frame(std::initializer_list<std::uint32_t> words, std::uint32_t waitUs) {
    FrameOpen();
    for (auto w : words) BusWord(w);
    FrameClose(waitUs);
}

// One byte from the loader: queued; USB_Func.ReadFunc or GetGroup decodes it.
int BusRead() {
    HwFunc.FloatGroup(kBus, 0, 7);
    HwFunc.SetPin(kPinStrobe, kLvLow);
    HwFunc.DelayUs(10);
    HwFunc.RdGroup(kBus, 0, 7);
    HwFunc.DelayUs(5);
    HwFunc.SetPin(kPinStrobe, kLvHigh);
    HwFunc.DelayUs(5);
    return kSuccess;
}

std::uint8_t Decoded() { return static_cast<std::uint8_t>(HwFunc.GetGroup(kBus, 0, 7) & 0xFF); }

void PowerDown() {
    HwFunc.DelayMs(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    UsbFlush();
    PowerDownSocket();
}

// Boot-loader entry and the dialogue that uploads and starts the bus loader.
int EnterLoader(const std::vector<std::uint8_t>& loader) {
    HwFunc.SetPin(kPinReset, kLvLow);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(kPinReset, kLvHigh);
    HwFunc.SetPin(kPinBootEntry, kLvLow);
    HwFunc.DelayMs(5);
    HwFunc.SetPin(kPinSerial, kLvHigh);
    const auto lines = Lpc2xxxDialogue(loader);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SerialText(lines[i].text, i != 0);
        HwFunc.DelayUs(lines[i].waitUs);
        if (UsbFlush() != kSuccess) return kFailure;
    }
    HwFunc.SetPin(kPinFrame, kLvHigh);
    HwFunc.SetPin(kPinSerial, kLvFloat);
    return UsbFlush() == kSuccess ? kSuccess : kFailure;
}

// Every entry: the loader item, power-up, boot-loader entry and dialogue.
template <typename F>
int Session(F body) {
    auto loader = OpenLoaderItem(kItemLpc2xxxLoader, kLpc2xxxLoaderBytes, "LPC2xxx bus loader");
    if (!loader) return kFailure;
    PowerScope power(PowerDown);
    if (InitLpc2xxx() != kSuccess) return kFailure;
    if (EnterLoader(*loader) != kSuccess) return kFailure;
    return body();
}

char UuChar(unsigned v) { return v == 0 ? '`' : static_cast<char>(32 + v); }

}  // namespace

std::string Lpc2xxxUuLine(const std::uint8_t* bytes, std::size_t n) {
    std::string s(1, UuChar(static_cast<unsigned>(n)));
    for (std::size_t i = 0; i < n; i += 3) {
        const unsigned b0 = bytes[i], b1 = i + 1 < n ? bytes[i + 1] : 0, b2 = i + 2 < n ? bytes[i + 2] : 0;
        const unsigned w = b0 << 16 | b1 << 8 | b2;
        for (int k = 3; k >= 0; --k) s += UuChar((w >> (6 * k)) & 0x3F);
    }
    return s;
}

std::vector<Lpc2xxxLine> Lpc2xxxDialogue(const std::vector<std::uint8_t>& loader) {
    std::vector<Lpc2xxxLine> out{{"?", 20000}, {"Synchronized", 15000}, {"10000", 15000}, {"U 23130", 20000},
                                 {"W 1073742336 " + std::to_string(loader.size()), 12000}};
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < loader.size(); i += 45) {
        const std::size_t n = std::min<std::size_t>(45, loader.size() - i);
        out.push_back({Lpc2xxxUuLine(loader.data() + i, n), 10000});
    }
    for (auto b : loader) sum += b;
    out.push_back({std::to_string(sum), 20000});
    out.push_back({"G 1073743036 A", 16000});
    return out;
}

std::uint32_t Lpc2xxxSectorBlocks(int sector) { return sector < 8 ? 4 : 32; }

int InitLpc2xxx() {
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(Decoded()); };
    USB_Func.VfyPage = 256;
    SetPinGroup(kBus, {25, 26, 27, 28, 29, 30, 31, 32});
    OpState.VCCP = OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    ReleasePins(1, 48);
    HwFunc.DelayUs(10);
    HwFunc.SetPin(kPinSerial, kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    return kSuccess;
}

int RdIdLpc2xxx() {
    return Session([] {
        Frame({kCmdPartId}, 20);
        Frame({kCmdPartIdRead}, 5);
        for (int i = 0; i < 8; ++i) BusRead();
        if (UsbExecute() != kSuccess) return kFailure;
        std::array<std::uint8_t, 8> b{};
        for (auto& v : b) v = Decoded();
        IdRd2 = b[4] | b[5] << 8;
        IdRd = b[6] | b[7] << 8;
        return kSuccess;
    });
}

int RdLpc2xxx(int type) {
    return Session([type] {
        Frame({kCmdRead, 0}, 6);
        DbgPrintf("Cs : %x , Ce : %x , blankchar : %x , Cur : %x", ChipStart, ChipEnd, OpState.blankchar, OpState.Cur);
        DbgPrintf("DataMask : %x", OpState.DataMask);
        // The loader streams from flash address 0: the bytes below the range
        // are read and dropped, so that every byte lands at its own address.
        for (std::uint32_t a = 0; a < ChipStart; ++a) {
            BusRead();
            if ((a + 1) % 256 != 0) continue;
            if (UsbExecute() != kSuccess) return kFailure;
            if (AbortRequested()) return kUserBreak;
        }
        if (ChipStart % 256 != 0 && UsbExecute() != kSuccess) return kFailure;
        return RdLoop8(ChipStart, ChipEnd, BusRead, type);
    });
}

int PgmLpc2xxx() {
    return Session([] {
        DbgPrintf("BuffInc : %d", OpState.BuffInc);
        const auto step = static_cast<std::uint32_t>(std::max(OpState.BuffInc, 1));
        std::uint32_t addr = 0;
        for (int i = 0; i < kLpc2xxxSectors; ++i) {
            DbgPrintf("########## % 2d", i);
            for (std::uint32_t j = 0; j < Lpc2xxxSectorBlocks(i); ++j) {
                DbgPrintf("Addr j % 2d : % 8X", static_cast<int>(j), addr);
                ShowProgress(static_cast<int>(static_cast<std::uint64_t>(addr) * 100 / kFlashBytes));
                Frame({kCmdPrepare, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i)}, 500);
                FrameOpen();
                for (auto w : {kCmdCopy, addr, kRamBuffer, kBlock, kClockKHz}) BusWord(w);
                for (std::uint32_t k = 0; k < kBlock; ++k, ++addr) {
                    OpState.CurAddr = addr;
                    if (const int e = CheckEvent(addr); e != kSuccess) return e;
                    OpState.pgm_d = GetBufByte(BufStart + addr * step);
                    BusByte(static_cast<std::uint8_t>(OpState.pgm_d));
                }
                FrameClose(21000);
                if (UsbFlush() != kSuccess) return kFailure;
            }
        }
        return kSuccess;
    });
}

int EraLpc2xxx() {
    return Session([] {
        Frame({kCmdPrepare, 0, 10}, 500);
        Frame({kCmdErase, 0, 10, kClockKHz}, 500000);
        BusRead();
        if (UsbExecute() != kSuccess) return kFailure;
        DbgPrintf("Status : % 4X", Decoded());
        return kSuccess;
    });
}

void SetAutoRunSumLpc2xxx() {
    SetBufPage(0);
    std::uint32_t sum = 0;
    for (int i = 0; i < 8; ++i) {
        if (i == 5) continue;
        const std::uint32_t w = Buffer32[i];
        DbgPrintf(" 32bit % 2d : 0x% 3X", i, w);
        sum += w;
    }
    Buffer32[5] = 0u - sum;
    DbgPrintf("autorun 32bit addr0x14 : 0x% 3X", Buffer32[5]);
    LogLine("data changed at addr 0x14 - 0x17");
    LogLine("set 'Auto-Run After Reset'");
}

void RegisterLpc2xxxBoot() {
    AlgoRecord d;
    d.Group = 99;
    d.ReadId = RdIdLpc2xxx;
    d.Read = RdLpc2xxx;
    d.Program = PgmLpc2xxx;
    d.Erase = EraLpc2xxx;
    d.Option = DevOptionRoutine(kAlgoLpc2xxx);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoLpc2xxx, d);
}

}  // namespace fennick
