// The word-organised microcontroller. A byte is latched into the chip by a
// high pulse on pin 41 with the mode on M0/M1, and pin 10 marks the high
// byte of a 16-bit quantity. Program words go into the page buffer by a
// pulse of the write strobe (the second one, with pin 10 high, takes the
// whole word); the page is written by the start pulse that follows the high
// byte of its word index. Extra-area bytes are written one at a time.
#include "algo/mcu/word_mode_mcu.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {

WordMode155 Mod155;

namespace {

constexpr int kDataGroup = 0, kModeGroup = 1;
constexpr int kLatch = 41, kWriteStrobe = 42, kHighByte = 10, kStart = 9, kReadStrobe = 8, kReady = 7, kLow13 = 13;
constexpr int kModeAddr = 0, kModeData = 1, kModeCmd = 2;
constexpr std::uint32_t kCmdProgramCode = 0x10, kCmdProgramExtra = 0x11, kCmdReadCode = 0x02, kCmdReadExtra = 0x03;
constexpr std::uint32_t kCmdErase = 0x80, kCmdReadId = 0x08, kCmdReadConfig = 0x04, kCmdWriteConfig = 0x20;
constexpr std::uint32_t kSecureConfig = 0xF9, kSecureBits = 0x06;
constexpr int kPageWait = 15, kEraseWait = 30;
constexpr int kProgram = 1, kRead = 2, kSupply = 5;
constexpr int kPulseLow = 2;

void LatchCmd_155(int mode, std::uint32_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value & 0xFF);
    HwFunc.SetGroup(kModeGroup, 0, 1, static_cast<std::uint64_t>(mode));
    PinPulse(kLatch, kPulseHighLow);
    HwFunc.SetGroup(kModeGroup, 0, 1, 0);
}

void LatchHi_155(int mode, std::uint32_t value) {
    HwFunc.SetPin(kHighByte, kLvHigh);
    LatchCmd_155(mode, value);
    HwFunc.SetPin(kHighByte, kLvLow);
}

void SetWordAddr_155(std::uint32_t addr) {
    LatchCmd_155(kModeAddr, addr & 0xFF);
    HwFunc.SetPin(kHighByte, kLvHigh);
    LatchCmd_155(kModeAddr, (addr >> 8) & 0xFF);
    HwFunc.SetPin(kHighByte, kLvLow);
}

void WrWord_155() {
    LatchCmd_155(kModeData, OpState.pgm_d & 0xFF);
    PinPulse(kWriteStrobe, kPulseHighLow);
    LatchHi_155(kModeData, (OpState.pgm_d >> 8) & 0xFF);
    HwFunc.SetPin(kHighByte, kLvHigh);
    PinPulse(kWriteStrobe, kPulseHighLow);
    HwFunc.SetPin(kHighByte, kLvLow);
}

std::uint32_t ReadBus() { return static_cast<std::uint32_t>(HwFunc.RdGroup(kDataGroup, 0, 7) & 0xFF); }

void RdByte_155() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(kReadStrobe, kLvLow);
    OpState.read_d = ReadBus();
    HwFunc.SetPin(kReadStrobe, kLvHigh);
}

void RdWord_155() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(kReadStrobe, kLvLow);
    std::uint32_t v = ReadBus();
    HwFunc.SetPin(kHighByte, kLvHigh);
    v |= ReadBus() << 8;
    HwFunc.SetPin(kReadStrobe, kLvHigh);
    HwFunc.SetPin(kHighByte, kLvLow);
    OpState.read_d = v;
}

// The start pulse, then up to n rounds of 1 ms until the ready pin is high.
int WaitReady_155(int n) {
    PinPulse(kStart, kPulseLow);
    for (int i = 0; i < n; ++i) {
        HwFunc.DelayMs(1);
        if (HwFunc.RdPin(kReady)) return 1;
    }
    return -1;
}

void PowerOff_155() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Reset();
}

// The extra-area size of the device, or "Wrong setting!" before any supply
// for a SubAlgo1 without one (the size of an earlier device would be used).
bool TakeExtraSize() {
    const auto size = ExtraSize155(SubAlgo1);
    if (!size) {
        LogLine("Wrong setting!");
        return false;
    }
    Mod155.extraBytes = *size;
    return true;
}

void Init_155(int type, std::optional<PowerScope>& power) {
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    Mod155.pageWords = 128;
    SetPinGroup(kDataGroup, {33, 34, 35, 36, 37, 38, 39, 40});
    SetPinGroup(kModeGroup, {11, 12});
    OpState.VCCP = type == kProgram || type == kSupply ? pg.Vccp / 10 : OpState.VCCV;
    power.emplace([] {
        PowerOff_155();
        PowerDownSocket();
    });
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kHighByte, kLvLow);
    HwFunc.SetPin(kStart, kLvHigh);
    HwFunc.SetPin(kReadStrobe, kLvHigh);
    for (int pin : {kLatch, kWriteStrobe, kLow13}) HwFunc.SetPin(pin, kLvLow);
    HwFunc.SetGroup(kModeGroup, 0, 1, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.SetGroup(kDataGroup, 0, 7, 0xFF);
}

std::uint32_t ExtraBase() { return ChipEnd + 1; }

// The loops' buffer position for the extra area: buffer address ChipEnd + 1,
// from where they step as over the code area.
void ExtraCursor() {
    SetBufPage(ExtraBase());
    OpState.Cur = static_cast<int>(ExtraBase() % 65536);
}

// The identifier bytes and the configuration word, inside a powered
// operation.
void ReadIdBody() {
    LatchCmd_155(kModeCmd, kCmdReadId);
    for (std::uint32_t i = 0; i < 3; ++i) {
        SetWordAddr_155(i);
        RdByte_155();
        Mod155.id[i] = static_cast<std::uint8_t>(OpState.read_d);
    }
    LatchCmd_155(kModeCmd, kCmdReadConfig);
    RdWord_155();
    Mod155.config = static_cast<std::uint16_t>(OpState.read_d);
}

// Writes the page that holds word index a.
int WritePage(std::uint32_t a) {
    LatchHi_155(kModeAddr, a >> 8);
    return WaitReady_155(kPageWait);
}

}  // namespace

std::optional<int> ExtraSize155(int subAlgo1) {
    switch (subAlgo1) {
        case 0: return 64;
        case 1: return 128;
        case 2: return 256;
        case 3: return 512;
        case 10: return 0;
        default: return std::nullopt;
    }
}

int RdId_155() {
    if (!TakeExtraSize()) return -1;
    {
        std::optional<PowerScope> power;
        Init_155(kSupply, power);
        ReadIdBody();
    }
    IdRd = Mod155.id[0];
    IdRd2 = Mod155.id[1];
    return 1;
}

// The word index starts at ChipStart's word, and a range that ends inside a
// page still writes that last page.
int Pgm_155() {
    if (!TakeExtraSize()) return -1;
    std::optional<PowerScope> power;
    Init_155(kProgram, power);
    LatchCmd_155(kModeCmd, kCmdProgramCode);
    // The loop hands over the bytes; each word goes out with its high byte
    // (a byte of the first or last word outside the range goes out as FFh,
    // which leaves the cell as it is).
    bool loaded = false;
    std::uint32_t low = 0xFF;
    const int r = PgmLoop8(ChipStart, ChipEnd, [&] {
        const std::uint32_t addr = OpState.CurAddr, a = addr / 2;
        std::uint32_t high = 0xFF;
        if (addr % 2 == 0) {
            low = OpState.pgm_d & 0xFF;
            if (addr != ChipEnd) return 1;
        } else {
            if (addr == ChipStart) low = 0xFF;
            high = OpState.pgm_d & 0xFF;
        }
        LatchCmd_155(kModeAddr, a & 0xFF);
        OpState.pgm_d = low | (high << 8);
        WrWord_155();
        loaded = true;
        if (a % 128 != 127) return 1;
        loaded = false;
        return WritePage(a);
    });
    if (r != 1) return r;
    if (loaded && WritePage(ChipEnd / 2) != 1) return -1;
    if (Mod155.extraBytes == 0) return 1;
    LatchCmd_155(kModeCmd, kCmdProgramExtra);
    const std::uint32_t base = ExtraBase();
    ExtraCursor();
    return PgmLoop8(base, base + static_cast<std::uint32_t>(Mod155.extraBytes) - 1, [base] {
        SetWordAddr_155(OpState.CurAddr - base);
        LatchCmd_155(kModeData, OpState.pgm_d);
        return WaitReady_155(kPageWait);
    });
}

// The code words as byte cells (the high byte from the word just read),
// then the extra area from buffer address ChipEnd + 1.
int Rd_155(int type) {
    if (!TakeExtraSize()) return -1;
    std::optional<PowerScope> power;
    Init_155(kRead, power);
    LatchCmd_155(kModeCmd, kCmdReadCode);
    std::uint32_t word = 0;
    int r = RdLoop8(ChipStart, ChipEnd,
                    [&word] {
                        if (OpState.CurAddr % 2 == 0 || OpState.CurAddr == ChipStart) {
                            SetWordAddr_155(OpState.CurAddr / 2);
                            RdWord_155();
                            word = OpState.read_d;
                        }
                        OpState.read_d = OpState.CurAddr % 2 ? word >> 8 : word & 0xFF;
                        return 1;
                    },
                    type);
    if (r != 1 || Mod155.extraBytes == 0) return r;
    ExtraCursor();
    LatchCmd_155(kModeCmd, kCmdReadExtra);
    const std::uint32_t base = ExtraBase();
    return RdLoop8(base, base + static_cast<std::uint32_t>(Mod155.extraBytes) - 1,
                   [base] {
                       SetWordAddr_155(OpState.CurAddr - base);
                       RdByte_155();
                       return 1;
                   },
                   type);
}

int Era_155() {
    if (!TakeExtraSize()) return -1;
    int r = -1;
    {
        std::optional<PowerScope> power;
        Init_155(kSupply, power);
        LatchCmd_155(kModeCmd, kCmdErase);
        r = WaitReady_155(kEraseWait);
    }
    RdId_155();
    return r;
}

// The configuration byte is written, then read back by a ReadId of its own
// (which also refreshes the identifier bytes).
int Sec_155() {
    if (!TakeExtraSize()) return -1;
    OpState.pgm_d = kSecureConfig;
    int r = -1;
    {
        std::optional<PowerScope> power;
        Init_155(kSupply, power);
        LatchCmd_155(kModeCmd, kCmdWriteConfig);
        LatchCmd_155(kModeData, kSecureConfig);
        r = WaitReady_155(kPageWait);
    }
    if (r != 1) return -1;
    RdId_155();
    return (Mod155.config & kSecureBits) == 0 ? 1 : -1;
}

int Opt_155() { return 1; }

void RegisterWordModeMcu() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = RdId_155;
    r.Read = Rd_155;
    r.Program = Pgm_155;
    r.Erase = Era_155;
    r.Security = Sec_155;
    r.Option = Opt_155;
    // The parallel-port models only: its device rows offer it on no USB model.
    AddAlgoRecord(AlgoTableId::Main, kAlgoWordMode, r);
}

}  // namespace fennick
