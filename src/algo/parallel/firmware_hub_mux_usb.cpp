// Firmware-hub flash in its address-multiplexed programming mode on the USB
// models. The hub image takes the address in registers 8, 9 and 10 and
// latches it into the part by register 6 = 1, 5, 7, 3 (row, then column);
// a write of register 1 is then one data write cycle there. Register 6 = 19
// makes the ROM read a block read of consecutive bytes, one byte in the low
// half of each read-back word; a block read ends with register 6 = 3.
#include "algo/parallel/firmware_hub_mux_usb.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kAlgoJedec = 94, kAlgoIntel = 82;
constexpr int kOpProgram = 1, kOpRead = 2;

// Register 6 of the hub image.
constexpr int kLinesReg = 6;
constexpr int kIdle = 3, kBlockRead = 19;
constexpr int kLatchSteps[] = {1, 5, 7, 3};
constexpr int kReadMode = 111;
constexpr int kResetHeld = 54, kResetRun = 55;

constexpr int kSchemePlcc32 = 0, kSchemeTsop40 = 1;
constexpr std::uint32_t kHighAddrStrap = 0x20000;
constexpr std::uint32_t kBlockWords = 0x4000, kBlockBytes = 2 * kBlockWords;
constexpr int kIdReadBytes = 512;

constexpr int kMfgIntel = 27, kMfgSst = 56, kMfgWinbond = 62, kMfgAmic = 86;
constexpr int kMakerSst = 0xBF;

// Waveform bytes of the USB controller.
constexpr int kWaveformA = 0xE402, kWaveformB = 0xE403, kWaveformPoll = 0xE425;

constexpr int kPollDq7 = 128, kPollWholeByte = 255;
constexpr std::uint32_t kProgramPollUs = 200, kPollUs = 100000;
constexpr int kBlockErasePolls = 50;
constexpr std::uint32_t kPlainBlock = 0x10000;

void W(int reg, int value) { HwFunc.WrReg(reg, value); }

std::uint32_t HighAddr94 = 0;
std::uint8_t St82 = 0;

// The socket scheme of the package; none for another pin count.
std::optional<int> SchemeOf(int pinCount) {
    if (pinCount == 32) return kSchemePlcc32;
    if (pinCount == 40) return kSchemeTsop40;
    return std::nullopt;
}

// 1, or a refusal before anything is powered: the bus-engine models have
// records of their own (not available), and a package without a scheme
// gets nothing of the previous device's (-1).
int Resolve() {
    if (HwBusEngine) {
        LogPrintf("-%s", NotAvailableText("This algorithm on the bus-engine programmers").c_str());
        return kNotAvailable;
    }
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    const auto scheme = SchemeOf(pins);
    if (!scheme) {
        LogPrintf("-%s: no socket scheme for a %d-pin package", CurDevName.c_str(), pins);
        return -1;
    }
    SchNo = *scheme;
    return 1;
}

void LatchSequence() {
    for (int v : kLatchSteps) W(kLinesReg, v);
}

void SupplyLevel(int operation) { OpState.VCCP = operation == kOpProgram ? pg.Vccp / 10 : OpState.VCCV; }

// The block read of n bytes from the latched address.
int BlockRead(int bytes) {
    W(reg::kCtl4, kReadMode);
    W(kLinesReg, kBlockRead);
    const int r = USB_RdRom(bytes);
    W(kLinesReg, kIdle);
    return r == 1 ? 1 : -1;
}

// The identifiers in the low bytes of the first two words read back.
void TakeIds() {
    IdRd = UsbRbWord(0) & 0xFF;
    IdRd2 = UsbRbWord(1) & 0xFF;
}

// The block's bytes into CmpBuf for the read loop.
int TakeBlock() {
    const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(CurPageCells()), kBlockWords);
    for (std::uint32_t i = 0; i < n; ++i) CmpBuf[i] = static_cast<std::uint8_t>(UsbRbWord(static_cast<int>(i)) & 0xFF);
    return 1;
}

// ---- JEDEC command set ----

void LatchAddr94(std::uint32_t address) {
    W(reg::kAddr0, static_cast<int>(address & 0xFF));
    W(reg::kAddr8, static_cast<int>((address >> 8) & 0xFF));
    LatchSequence();
}

void WrLatched94(std::uint32_t address, std::uint8_t data) {
    LatchAddr94(address);
    W(reg::kDataLo, data);
}

void Command94(std::uint8_t command) {
    WrLatched94(0x5555, 0xAA);
    WrLatched94(0x2AAA, 0x55);
    WrLatched94(0x5555, command);
}

void Setup94(int operation) {
    HighAddr94 = SubAlgo == 1 ? kHighAddrStrap : 0;
    W(reg::kScheme, SchNo);
    DbgPrintf("SchNo:%d HighAddr:%X", SchNo, HighAddr94);
    SupplyLevel(operation);
    const bool lifted = (HwModel == 5 || HwModel == 6 || HwModel == 7) && pg.MfgId == kMakerSst;
    HwFunc.SetPull(1, lifted ? OpState.VCCP + 2 : OpState.VCCP);
    SetAddr32(HighAddr94);
    W(kLinesReg, kIdle);
    PowerOnPar();
    UsbPokeXdata(kWaveformA, 45);
    UsbPokeXdata(kWaveformPoll, 45);
    UsbPokeXdata(kWaveformB, 10);
}

int Id94() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup94(kOpRead);
    Command94(0x90);
    SetAddr32(HighAddr94);
    LatchAddr94(0);
    const int r = BlockRead(kIdReadBytes);
    Command94(0xF0);
    if (r != 1) return -1;
    TakeIds();
    return 1;
}

int Rd94(int type) {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup94(type);
    OpState.Page = kBlockWords;
    // The lines stay in block-read mode until the next latch; idle once, at
    // the end.
    const int r = RdLoopChunk8(
        [] {
            SetAddr32(OpState.CurAddr | HighAddr94);
            LatchAddr94(OpState.CurAddr);
            W(reg::kCtl4, kReadMode);
            W(kLinesReg, kBlockRead);
            if (USB_RdRom(static_cast<int>(kBlockBytes)) != 1) return -1;
            return TakeBlock();
        },
        type);
    W(kLinesReg, kIdle);
    return r;
}

int PgmCell94() {
    // The high lines of each 64K page carry the strap offset, also where
    // the page's first byte is blank, and from the range's first byte on
    // (the loop's own address write there has no offset).
    if ((OpState.CurAddr & 0xFFFF) == 0 || OpState.CurAddr == ChipStart) SetAddr32(OpState.CurAddr | HighAddr94);
    if (OpState.pgm_d == 0xFF) return 1;
    Command94(0xA0);
    WrLatched94(OpState.CurAddr, static_cast<std::uint8_t>(OpState.pgm_d));
    if (CurMfgNo == kMfgAmic) LatchSequence();
    PulseWrData(kPollDq7, kProgramPollUs);
    return 1;
}

int Pgm94() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup94(kOpProgram);
    return PgmLoopByte(PgmCell94);
}

// The polls of PulseUntilPoll with the address latched again before each.
int PulseUntilPollLatch94(int kind, int tries, bool progress) {
    for (int i = 0; i < tries; ++i) {
        if (progress) {
            if (const int r = ProgressAbort95(i * 100 / tries); r != 1) return r;
        }
        LatchSequence();
        PulseWrData(kind, kPollUs);
        if (USB_PollingErrCheck() == 1) return 1;
    }
    return -1;
}

int Era94() {
    if (const int r = Resolve(); r != 1) return r;
    const int budget = CurMfgNo == kMfgSst ? 10 : CurMfgNo == kMfgWinbond ? 200 : 100;
    PowerScope power(PowerOffPar);
    Setup94(kOpProgram);
    Command94(0x80);
    Command94(0x10);
    OpState.pgm_d = 0xFF;
    if (CurMfgNo == kMfgAmic) return PulseUntilPollLatch94(kPollWholeByte, budget, true);
    return PulseUntilPoll(kPollWholeByte, budget, true);
}

// ---- Intel command set ----

void LatchAddr82(std::uint32_t address) {
    W(reg::kAddr0, static_cast<int>(address & 0xFF));
    W(reg::kAddr8, static_cast<int>((address >> 8) & 0xFF));
    W(reg::kAddr16, static_cast<int>((address >> 16) & 0xFF));
    LatchSequence();
}

void WrLatched82(std::uint32_t address, std::uint8_t data) {
    LatchAddr82(address);
    W(reg::kDataLo, data);
}

void Setup82(int operation) {
    OpState.Page = kBlockWords;
    St82 = pg.MfgId == 0x20 && pg.DevId == 0x30 ? 1 : 0;
    W(reg::kScheme, SchNo);
    DbgPrintf("SchNo:%d St:%d", SchNo, St82);
    SupplyLevel(operation);
    HwFunc.SetPull(1, OpState.VCCP);
    W(kLinesReg, kIdle);
    PowerOnPar();
    UsbPokeXdata(kWaveformB, 10);
    UsbPokeXdata(kWaveformPoll, 35);
}

// The programming supply on for program and erase; off again, with the
// socket powered down, on every way out.
PowerScope VppSession() {
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    return PowerScope([] {
        HwFunc.VppOnOff(0, 20);
        HwFunc.Delay(10);
        PowerOffPar();
    });
}

int Id82() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup82(kOpRead);
    SetAddr32(0);
    WrLatched82(0, 0x90);
    LatchAddr82(0);
    const int r = BlockRead(kIdReadBytes);
    WrLatched82(0, 0xF0);
    if (r != 1) return -1;
    TakeIds();
    return 1;
}

// One read block at CurAddr: the address, latched, then the block's bytes.
int RdChunk82() {
    SetAddr32(OpState.CurAddr);
    LatchAddr82(OpState.CurAddr);
    W(reg::kCtl4, kReadMode);
    W(kLinesReg, kBlockRead);
    if (USB_RdRom(static_cast<int>(kBlockBytes)) != 1) return -1;
    return TakeBlock();
}

int Rd82(int type) {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup82(type);
    // A reset pulse returns the part to its array from a status read.
    W(reg::kCtl5, kResetHeld);
    HwFunc.Delay(10);
    W(reg::kCtl5, kResetRun);
    HwFunc.Delay(100);
    const int r = RdLoopChunk8(RdChunk82, type);
    W(kLinesReg, kIdle);
    return r;
}

int PgmCell82() {
    if (OpState.pgm_d == 0xFF) return 1;
    LatchAddr82(OpState.CurAddr);
    W(reg::kDataLo, 0x40);
    W(reg::kDataLo, static_cast<int>(OpState.pgm_d));
    HwFunc.Delay(1);
    if (CurMfgNo == kMfgIntel)
        PulseE0(200);
    else
        PulseC4(200);
    if (St82) HwFunc.Delay(1);
    return 1;
}

int Pgm82() {
    if (const int r = Resolve(); r != 1) return r;
    Setup82(kOpProgram);
    PowerScope power = VppSession();
    return PgmLoopByte(PgmCell82);
}

int Era82() {
    if (const int r = Resolve(); r != 1) return r;
    Setup82(kOpProgram);
    PowerScope power = VppSession();
    int r = 1;
    for (std::uint32_t a = 0; a < CurDev.Size;) {
        OpState.CurAddr = a;
        if (AddrModCheck(a) == 3) return 3;
        SetAddr32(a);
        LatchAddr82(a);
        W(reg::kDataLo, 0x20);
        W(reg::kDataLo, 0xD0);
        OpState.pgm_d = 0x80;
        r = PulseUntilPoll(kPollDq7, kBlockErasePolls, false);
        if (r != 1) return r;
        std::int64_t step = kPlainBlock;
        if (St82) step = SectorSizeAt(a);
        if (step <= 0) return -1;
        a += static_cast<std::uint32_t>(step);
    }
    return r;
}

}  // namespace

void RegisterFirmwareHubMuxUsb() {
    AlgoRecord j;
    j.ReadId = Id94;
    j.Read = Rd94;
    j.Program = Pgm94;
    j.Erase = Era94;
    j.Option = DevOptionRoutine(kAlgoJedec);
    j.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoJedec, j);

    AlgoRecord i;
    i.ReadId = Id82;
    i.Read = Rd82;
    i.Program = Pgm82;
    i.Erase = Era82;
    i.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIntel, i);
}

}  // namespace fennick
