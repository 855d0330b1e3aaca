// Register-window flash disks. A register write puts the register's byte
// address (A1..A12) and the value on the pins and pulses WE#; a read drops
// OE# and samples the data pins; the data window is read again with another
// OE# pulse alone. The NAND behind it has pages of 528 words in the window
// and 32 pages a block; program writes the 16 spare words of each page of
// the block, read takes whole pages.
//
// The program takes each page's spare words from where a read of the block
// leaves them in the buffer (528 words a page, the spare words last), so a
// block read, saved and programmed back verifies. Ready waits that run out
// fail the program and the erase; algorithm 391 reads the block through the
// same page read as 370 (without 370's mode-register writes).
#include "algo/nand/register_window_disk.h"

#include <cstdint>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {
namespace {

constexpr int kAlgo370 = 370, kAlgo391 = 391;
constexpr int kGroup = 5;
constexpr int kOpWrite = 1;

constexpr int kGroupAddr = 0, kGroupData = 1;
constexpr int kWe = 10, kOe = 28, kCe = 26, kReset = 9;

// Registers (byte addresses).
constexpr std::uint32_t kRegId = 0x1000, kRegDummy = 0x1002, kRegScratch = 0x1004, kRegMode = 0x1006,
                        kRegPreRead = 0x1008, kReg391a = 0x100C, kReg391b = 0x101A, kReg391c = 0x1072,
                        kRegConfig = 0x1076, kRegReady = 0x1020, kRegControl = 0x1022, kRegCommand = 0x1024,
                        kRegAddress = 0x1026, kRegWindow = 0x1028, kRegPipe = 0x102A, kRegStatus = 0x102C,
                        kRegEnd = 0x102E, kRegProbe = 0x1FFF;
constexpr std::uint32_t kControlRead = 0xC0, kControlWrite = 0x80;
constexpr std::uint32_t kId370 = 0x40, kId391 = 0x0200;
constexpr std::uint32_t kReadyBit = 0x40;
constexpr int kReadyPolls = 100;

constexpr std::uint8_t kNandRead = 0x00, kNandSpare = 0x50, kNandInput = 0x80, kNandProgram = 0x10,
                       kNandStatus = 0x70, kNandErase = 0x60, kNandConfirm = 0xD0, kNandId = 0x90,
                       kNandReset = 0xFF;

constexpr std::uint32_t kBlock = 1000, kBlockBytes = 16384, kPages = 32, kPageUnits = 512;
constexpr std::uint32_t kPageWords = 528, kSpareWords = 16;

void Strobe() { PinPulse(kWe, 2); }
void SelectReg(std::uint32_t reg) { HwFunc.SetGroup(kGroupAddr, 1, 12, reg >> 1); }
std::uint32_t SampleData() {
    HwFunc.SetPin(kOe, kLvLow);
    const auto v = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, 15) & 0xFFFF);
    HwFunc.SetPin(kOe, kLvHigh);
    OpState.read_d = v;
    return v;
}
void Twice(std::uint32_t reg) {
    RegWriteDisk370(reg, 0);
    RegWriteDisk370(reg, 0);
}
void Command(std::uint32_t c) {
    RegWriteDisk370(kRegCommand, c);
    Twice(kRegEnd);
}
void FullAddress(std::uint32_t a) {
    RegWriteDisk370(kRegAddress, a & 0xFF);
    RegWriteDisk370(kRegAddress, (a >> 9) & 0xFF);
    RegWriteDisk370(kRegAddress, (a >> 17) & 0xFF);
    Twice(kRegEnd);
}
void RowAddress(std::uint32_t a) {
    RegWriteDisk370(kRegAddress, (a >> 9) & 0xFF);
    RegWriteDisk370(kRegAddress, (a >> 17) & 0xFF);
    Twice(kRegEnd);
}
void Dummies(int n) {
    for (int i = 0; i < n; ++i) RegWriteDisk370(kRegDummy, 0);
}

// The status after a program or erase: 70h, two pipeline reads, bit 0 of
// the status register a failure.
int StatusDisk() {
    Command(kNandStatus);
    RegReadDisk370(kRegPipe);
    RegReadDisk370(kRegPipe);
    return (RegReadDisk370(kRegStatus) & 1) ? kFailure : kSuccess;
}

void PowerUp(int t) {
    SetPinGroup(kGroupAddr, {1, 23, 22, 21, 20, 19, 18, 17, 8, 7, 6, 5, 4});
    SetPinGroup(kGroupData, {29, 32, 34, 36, 39, 41, 43, 46, 30, 33, 35, 37, 40, 42, 45, 47});
    OpState.VCCP = t == kOpWrite ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, 27);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kWe, kLvHigh);
    HwFunc.SetPin(kCe, kLvHigh);
    HwFunc.SetPin(kOe, kLvHigh);
    HwFunc.SetPin(kReset, kLvLow);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.SetPin(kReset, kLvHigh);
    HwFunc.DelayMs(1);
    HwFunc.SetPin(kCe, kLvLow);
}

int Identify370() {
    for (int i = 0; i < 4; ++i) RegReadDisk370(kRegProbe);
    RegWriteDisk370(kRegMode, 0x1C);
    RegWriteDisk370(kRegConfig, 0xE3);
    RegWriteDisk370(kRegMode, 0x1D);
    RegWriteDisk370(kRegConfig, 0xE2);
    bool ok = (RegReadDisk370(kRegMode) & 1) != 0;
    ok = ok && RegReadDisk370(kRegId) == kId370;
    for (std::uint32_t v : {0x55u, 0xAAu}) {
        if (!ok) break;
        RegWriteDisk370(kRegScratch, v);
        ok = RegReadDisk370(kRegScratch) == v;
    }
    if (!ok) {
        LogPrintf("-Flash disk not found.");
        return kFailure;
    }
    RegWriteDisk370(kRegControl, kControlRead);
    Command(kNandReset);
    return kSuccess;
}

int Identify391() {
    RegReadDisk370(kRegId);
    RegWriteDisk370(kReg391a, 0x0505);
    RegWriteDisk370(kReg391c, 0xFAFA);
    RegWriteDisk370(kReg391b, 0x1000);
    const std::uint32_t id = RegReadDisk370(kRegId);
    LogPrintf("%04x", id);
    return id == kId391 ? kSuccess : kFailure;
}

// A page read without the first generation's mode registers.
int ReadPage(std::uint32_t a) {
    RegWriteDisk370(kRegControl, kControlRead);
    Command(kNandRead);
    FullAddress(a);
    RegWriteDisk370(kRegReady, 0);
    Dummies(2);
    if (!ReadyDisk370()) return kFailure;
    RegReadDisk370(kRegPipe);
    RegReadDisk370(kRegPipe);
    SelectReg(kRegWindow);
    return kSuccess;
}

std::uint16_t BufWord(std::uint32_t i) {
    const std::uint32_t at = BufStart + 2 * i;
    return static_cast<std::uint16_t>(GetBufByte(at) | GetBufByte(at + 1) << 8);
}

constexpr std::uint32_t BlockAddress() { return kBlock * kBlockBytes; }

// Read, verify or blank check of the block: each page read, then its 528
// words through the data step.
int ReadBlock(bool firstGeneration, int type) {
    OpState.CurAddr = BlockAddress();
    if (const int e = CheckEvent(0); e != kSuccess) return e;
    const auto page = [firstGeneration](std::uint32_t p) {
        const std::uint32_t a = BlockAddress() + p * kPageUnits;
        return firstGeneration ? PageReadDisk370(a) : ReadPage(a);
    };
    return RdLoop16(0, kPages * kPageWords - 1, [&page] {
        const std::uint32_t i = OpState.CurAddr;
        if (i % kPageWords == 0 && page(i / kPageWords) != kSuccess) {
            LogPrintf("-Flash disk not ready.");
            return kFailure;
        }
        SampleData();
        return kSuccess;
    }, type);
}

int ProgramBlock() {
    OpState.CurAddr = BlockAddress();
    if (const int e = CheckEvent(0); e != kSuccess) return e;
    for (std::uint32_t p = 0; p < kPages; ++p) {
        std::uint16_t words[kSpareWords];
        for (std::uint32_t k = 0; k < kSpareWords; ++k) words[k] = BufWord(p * kPageWords + kPageUnits + k);
        if (SparePgmDisk370(BlockAddress() + p * kPageUnits, words) != kSuccess) {
            OpState.CurAddr = p * kPageWords + kPageUnits;
            return kFailure;
        }
    }
    return kSuccess;
}

}  // namespace

void RegWriteDisk370(std::uint32_t reg, std::uint32_t value) {
    SelectReg(reg);
    HwFunc.SetGroup(kGroupData, 0, 15, value & 0xFFFF);
    Strobe();
    HwFunc.FloatGroup(kGroupData, 0, 15);
}

std::uint32_t RegReadDisk370(std::uint32_t reg) {
    SelectReg(reg);
    return SampleData();
}

int ReadyDisk370() {
    SelectReg(kRegReady);
    for (int n = 0; n < kReadyPolls; ++n)
        if (SampleData() & kReadyBit) return 1;
    return 0;
}

int PageReadDisk370(std::uint32_t a) {
    RegWriteDisk370(kRegPreRead, 0);
    RegWriteDisk370(kRegMode, 0x1D);
    RegWriteDisk370(kRegConfig, 0xE2);
    return ReadPage(a);
}

int SparePgmDisk370(std::uint32_t a, const std::uint16_t (&words)[16]) {
    RegWriteDisk370(kRegControl, kControlWrite);
    RegWriteDisk370(kRegCommand, kNandSpare);
    RegWriteDisk370(kRegCommand, kNandInput);
    Twice(kRegEnd);
    FullAddress(a);
    SelectReg(kRegWindow);
    for (std::uint16_t w : words) {
        HwFunc.SetGroup(kGroupData, 0, 15, w);
        Strobe();
    }
    HwFunc.FloatGroup(kGroupData, 0, 15);
    Twice(kRegEnd);
    Command(kNandProgram);
    Dummies(3);
    if (!ReadyDisk370()) {
        LogPrintf("-Flash disk program time out!");
        return kFailure;
    }
    return StatusDisk();
}

int EraBlockDisk370(std::uint32_t a) {
    RegWriteDisk370(kRegControl, kControlWrite);
    Command(kNandErase);
    RowAddress(a);
    Command(kNandConfirm);
    Dummies(3);
    if (!ReadyDisk370()) {
        LogPrintf("-Flash disk erase time out!");
        return kFailure;
    }
    return StatusDisk();
}

void PowerDownDisk370() {
    HwFunc.SetPin(kCe, kLvHigh);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.GndOnOff(0);
}
void PowerDownDisk391() { PowerDownDisk370(); }

int SetupDisk370(int t) {
    PowerUp(t);
    return Identify370();
}
int SetupDisk391(int t) {
    PowerUp(t);
    return Identify391();
}

int RdIdDisk370() {
    PowerScope p(PowerDownDisk370);
    const int r = SetupDisk370(2);
    if (r != kSuccess) return r;
    RegWriteDisk370(kRegControl, kControlRead);
    Command(kNandId);
    RegWriteDisk370(kRegAddress, 0);
    Twice(kRegEnd);
    RegWriteDisk370(kRegReady, 0);
    Dummies(2);
    LogPrintf("%d", ReadyDisk370());
    RegReadDisk370(kRegPipe);
    RegReadDisk370(kRegPipe);
    IdRd = static_cast<int>(RegReadDisk370(kRegWindow));
    LogPrintf("%04x", IdRd);
    IdRd2 = static_cast<int>(SampleData());
    LogPrintf("%04x", IdRd2);
    return r;
}
int RdIdDisk391() {
    PowerScope p(PowerDownDisk391);
    return SetupDisk391(2);
}

int ReadDisk370(int type) {
    PowerScope p(PowerDownDisk370);
    if (SetupDisk370(type) != kSuccess) return kFailure;
    return ReadBlock(true, type);
}
int ReadDisk391(int type) {
    PowerScope p(PowerDownDisk391);
    if (SetupDisk391(type) != kSuccess) return kFailure;
    return ReadBlock(false, type);
}

int PgmDisk370() {
    PowerScope p(PowerDownDisk370);
    if (SetupDisk370(kOpWrite) != kSuccess) return kFailure;
    return ProgramBlock();
}
int PgmDisk391() {
    PowerScope p(PowerDownDisk391);
    if (SetupDisk391(kOpWrite) != kSuccess) return kFailure;
    return ProgramBlock();
}

int EraDisk370() {
    PowerScope p(PowerDownDisk370);
    if (SetupDisk370(kOpWrite) != kSuccess) return kFailure;
    return EraBlockDisk370(BlockAddress());
}
int EraDisk391() {
    PowerScope p(PowerDownDisk391);
    if (SetupDisk391(kOpWrite) != kSuccess) return kFailure;
    return EraBlockDisk370(BlockAddress());
}

void RegisterRegisterWindowDisk() {
    AlgoRecord r;
    r.Group = kGroup;
    r.ReadId = RdIdDisk370;
    r.Read = ReadDisk370;
    r.Program = PgmDisk370;
    r.Erase = EraDisk370;
    AddAlgoRecord(AlgoTableId::Main, kAlgo370, r);
    r.ReadId = RdIdDisk391;
    r.Read = ReadDisk391;
    r.Program = PgmDisk391;
    r.Erase = EraDisk391;
    AddAlgoRecord(AlgoTableId::Main, kAlgo391, r);
}

}  // namespace fennick
