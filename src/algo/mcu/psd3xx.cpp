// PSD3xx programmable peripherals on the USB programmers, through two pin
// groups: group 0 the address lines (socket pins 25-35 and 37-45), group 1
// the data lines (socket pins 23 down to 16). The part is programmed with the
// programming voltage on pin 4; a pulse of the same voltage on pin 3 latches
// an area code from the data lines (and a sub-code from the low address
// byte), which chooses the EPROM, the PAD, the PORT bytes, the ACR bytes or
// the silicon ID. Pin 24 low reads a cell, a high pulse on pin 45 programs
// it, and pin 15 low selects the configuration registers for their pulses.
#include "algo/mcu/psd3xx.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/makers.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kTypeBlank = 0, kTypeProgram = 1, kTypeRead = 2, kTypeCompare = 4;
constexpr int kPinStrobe = 3, kPinVpp = 4, kPinReset = 5, kPinSelect = 15, kPinRead = 24, kPinPulse = 45;
constexpr int kGroupAddr = 0, kGroupData = 1;
constexpr int kMfgSt = 49;
constexpr std::uint32_t kConfigPulseUs = 50000;

// Area codes, latched with the area strobe.
constexpr std::uint8_t kAreaEprom = 1, kAreaPad = 2, kAreaAcr = 4, kAreaPort = 8, kAreaId = 16;
constexpr std::uint8_t kAreaPadEnable = 128, kAreaPadEnd = 0;
constexpr std::uint8_t kIdNewPad1 = 0xF9, kIdNewPad2 = 0xF3;

constexpr PsdLayout kLayout150 = {0x7FFF, 0x8040, 24, 8, 0x81D0, 0x81E0, 5, 1};
constexpr PsdLayout kLayout151 = {0xFFFF, 0x10000, 32, 9, 0x10250, 0x10260, 6, 2};

constexpr std::uint8_t kAcrMask[2][2][4] = {{{0x07, 0x07, 0x0B, 0x05}, {0x05, 0x07, 0x0B, 0x05}},
                                            {{0x0F, 0x0F, 0x0B, 0x07}, {0x0D, 0x0F, 0x0B, 0x07}}};
constexpr std::uint8_t kAcrBlank[2][2][4] = {{{0x07, 0x07, 0x03, 0x07}, {0x05, 0x07, 0x03, 0x07}},
                                             {{0x0F, 0x0F, 0x03, 0x07}, {0x0D, 0x0F, 0x03, 0x07}}};

struct Run {
    int algo = kAlgoPsd32K;
    const PsdLayout* l = &kLayout150;
    int siliconId = -1;
    bool Is151() const { return algo == kAlgoPsd64K; }
};
Run run;
PinSampler sampler;

int Idx(int algo) { return algo == kAlgoPsd64K ? 1 : 0; }

// ---- Lines ----

void Settle() { HwFunc.DelayQ(3); }

// EPROM address: the low byte on entries 0-7; the high bits on entries 8-15
// (32 KB parts: bits 8-11 and 12-14 in their bits 0-3 and 5-7; 64 KB parts:
// bits 8-12 and 13 in bits 0-4 and 7) and bits 14-15 of the 64 KB parts on
// entries 16-18.
void EpromAddress(std::uint32_t a, bool high) {
    HwFunc.SetGroup(kGroupAddr, 0, 7, a & 0xFF);
    if (!high) return;
    std::uint32_t h;
    if (run.Is151()) {
        h = ((a >> 8) & 0x1F) | (((a >> 13) & 1) << 7);
        HwFunc.SetGroup(kGroupAddr, 16, 18, (a >> 14) & 3);
    } else {
        h = ((a >> 8) & 0x0F) | (((a >> 12) & 7) << 5);
    }
    HwFunc.SetGroup(kGroupAddr, 8, 15, h);
}

void LinesAddress(std::uint32_t lo, std::uint32_t mid, std::uint32_t hi) {
    HwFunc.SetGroup(kGroupAddr, 0, 7, lo);
    HwFunc.SetGroup(kGroupAddr, 8, 15, mid);
    HwFunc.SetGroup(kGroupAddr, 16, 18, hi);
}

void AddressZero() { HwFunc.SetGroup(kGroupAddr, 0, 18, 0); }

void VppOn(int pin) { HwFunc.VppPin(pin, 1); }
void VppOff(int pin) { HwFunc.VppPin(pin, 0); }

// Pin 4 back on the programming voltage: the driver released.
void Pin4ToVpp() {
    VppOn(kPinVpp);
    HwFunc.SetPin(kPinVpp, 2);
}

// Queues the read of the addressed cell (pin 24 low).
void ReadStrobe() {
    HwFunc.SetPin(kPinRead, 0);
    HwFunc.Delay(1);
    static constexpr int kData[] = {23, 22, 21, 20, 19, 18, 17, 16};
    sampler.SampleBus(kData);
    HwFunc.SetPin(kPinRead, 1);
}

void AreaSelect(std::uint8_t code, std::uint8_t sub) {
    AddressZero();
    HwFunc.SetPin(kPinVpp, 1);
    VppOff(kPinVpp);
    HwFunc.SetGroup(kGroupData, 0, 7, code);
    HwFunc.SetGroup(kGroupAddr, 0, 7, static_cast<std::uint32_t>(sub) * 2);
    VppOn(kPinStrobe);
    Settle();
    VppOff(kPinStrobe);
    Settle();
    AddressZero();
    HwFunc.FloatGroup(kGroupData, 0, 7);
    Pin4ToVpp();
    Settle();
}

// A pulse on pin 45 with the value on the data lines; a value of FFh
// programs nothing and is not sent.
void ProgramPulse(std::uint8_t v, std::uint32_t us, bool select) {
    if (v == 0xFF) return;
    HwFunc.SetGroup(kGroupData, 0, 7, v);
    if (select) HwFunc.SetPin(kPinSelect, 0);
    PinPulseUs(kPinPulse, kPulseHighLow, us);
    if (select) HwFunc.SetPin(kPinSelect, 1);
    HwFunc.FloatGroup(kGroupData, 0, 7);
}

// The supplies of a step: channel 1 and channel 2 (the programming voltage
// of pins 3 and 4) and the programming channel.
enum class Step { Program, Blank, ReadConfig, ReadEprom };
void Levels(Step s, bool eprom) {
    const int pch = HwModel == 4 ? 5 : 4;
    HwFunc.SetLevel(1, 127);
    int ch2 = 127, pv = 56;
    switch (s) {
        case Step::Program: pv = 62; break;
        case Step::Blank:
            pv = 45;
            if (run.Is151() && eprom) ch2 = 45;
            break;
        case Step::ReadConfig: break;
        case Step::ReadEprom:
            ch2 = 56;
            if (run.Is151()) pv = 54;
            break;
    }
    HwFunc.SetLevel(2, ch2);
    HwFunc.SetLevel(pch, pv);
    HwFunc.DelayMs(1);
}

Step ReadStep(int type, bool eprom) {
    if (type == kTypeBlank) return Step::Blank;
    return eprom ? Step::ReadEprom : Step::ReadConfig;
}

// ---- Power ----

void Init(int type) {
    run.l = run.Is151() ? &kLayout151 : &kLayout150;
    USB_Func.VfyPage = 2048;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    OpState.blankchar = 0xFF;
    OpState.DataMask = 0xFF;
    sampler.Clear();
    SetPinGroup(kGroupAddr, {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42, 43, 44, 45});
    SetPinGroup(kGroupData, {23, 22, 21, 20, 19, 18, 17, 16});
    OpState.VCCP = type == kTypeProgram ? pg.Vccp / 10 : OpState.VCCV;
    DbgPrintf("VCCP:%d", OpState.VCCP);
    const bool low = run.Is151() || CurDevEntry.Mfg == kMfgSt;
    HwFunc.SetPull(0, low ? 33 : OpState.VCCP);
    HwFunc.SetLevels(127, 127, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {kPinStrobe, kPinReset, kPinSelect, kPinRead}) HwFunc.SetPin(pin, 1);
    for (int pin : {kPinVpp, kPinPulse}) HwFunc.SetPin(pin, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    Pin4ToVpp();
    Settle();
    HwFunc.SetPin(kPinReset, 0);
    Settle();
    HwFunc.SetPin(kPinReset, 1);
    Settle();
    VppOn(kPinStrobe);
    Settle();
    HwFunc.SetGroup(kGroupAddr, 0, 7, 6);
    HwFunc.SetGroup(kGroupData, 0, 7, 0);
    Settle();
    VppOff(kPinStrobe);
    Settle();
    AddressZero();
    HwFunc.FloatGroup(kGroupData, 0, 7);
    Settle();
}

void PowerOff() {
    HwFunc.SetPin(kPinPulse, 0);
    HwFunc.FloatGroup(kGroupData, 0, 7);
    HwFunc.SetPin(kPinVpp, 1);
    VppOff(kPinVpp);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, 0);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
}

template <typename Body>
int Operation(int algo, int type, Body body) {
    run.algo = algo;
    PowerScope power([] {
        PowerOff();
        PowerDownSocket();
    });
    Init(type);
    const int r = body();
    // A queued wait or transfer that failed makes the whole operation fail.
    if (r == kSuccess && USB_PollingErrCheck() != 1) return kFailure;
    return r;
}

// ---- Configuration cells ----

// One configuration cell: buffer address, mask, blank value, and how the
// chip holds it.
struct Cell {
    std::uint32_t buf;
    std::uint8_t mask, blank;
    bool invertBit3 = false;  // ACR byte 2
    bool readBit1 = false;    // 32 KB parts' ACR byte 3 reads with bit 1 set
    bool writeBit1 = false;   // 64 KB parts' ACR byte 3 writes with bit 1 set
};

std::uint8_t FromChip(const Cell& c, std::uint8_t raw) {
    std::uint32_t v = raw & c.mask;
    if (c.invertBit3) XorDword(v, 0x08);
    if (c.readBit1) v |= 0x02;
    return static_cast<std::uint8_t>(v);
}

std::uint8_t ToChip(const Cell& c) {
    std::uint32_t v = (GetBufByte(c.buf) | static_cast<std::uint8_t>(~c.mask)) & 0xFF;
    if (c.invertBit3) XorDword(v, 0x08);
    if (c.writeBit1) v |= 0x02;
    return static_cast<std::uint8_t>(v);
}

// The data step of a configuration cell: blank wants the blank value, read
// keeps the masked bits, verify and compare look at the masked bits only.
int CellStep(const Cell& c, std::uint8_t value, int type) {
    OpState.CurAddr = c.buf;
    const std::uint8_t want = GetBufByte(c.buf) & c.mask;
    switch (type) {
        case kTypeBlank: return value == c.blank ? kSuccess : kFailure;
        case kTypeRead: SetBufByte(c.buf, value & c.mask); return kSuccess;
        case kTypeCompare:
            if ((value & c.mask) != want) LogPrintf("%08lXh:(%02X)-(%02X)", static_cast<unsigned long>(c.buf), want, value & c.mask);
            return kSuccess;
        default: return (value & c.mask) == want ? kSuccess : kFailure;
    }
}

std::vector<Cell> PadCells() {
    std::vector<Cell> cells;
    for (std::uint32_t r = 0; r < run.l->padRows; ++r)
        for (int b = 0; b < 16; ++b) {
            const std::uint8_t m = b < run.l->padWideBytes ? 0x07 : 0x03;
            cells.push_back({run.l->pad + r * 16 + static_cast<std::uint32_t>(b), m, m});
        }
    return cells;
}

std::vector<Cell> PortCells() {
    std::vector<Cell> cells;
    for (int i = 0; i < run.l->portBytes; ++i) {
        const std::uint8_t m = i >= run.l->portBytes - run.l->portNarrow ? 0x07 : 0xFF;
        cells.push_back({run.l->port + static_cast<std::uint32_t>(i), m, m});
    }
    return cells;
}

std::vector<Cell> AcrCells() {
    std::vector<Cell> cells;
    const int sub = SubAlgo ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        Cell c{run.l->acr + static_cast<std::uint32_t>(i), PsdAcrMask(run.algo, sub, i), PsdAcrBlank(run.algo, sub, i)};
        c.invertBit3 = i == 2;
        c.readBit1 = i == 3 && !run.Is151();
        c.writeBit1 = i == 3 && run.Is151();
        cells.push_back(c);
    }
    return cells;
}

// The address lines of PAD row r (buffer row) and byte b.
void PadAddress(std::uint32_t r, int b) {
    std::uint32_t row = r + 4, lo = b >= 8 ? 2 : 0;
    if (run.Is151()) {
        row = (r + 4) % 32;
        if (r >= 28) lo |= 4;
    }
    LinesAddress(lo, row * 8, static_cast<std::uint32_t>(b) & 7);
}

void CellAddress(std::uint8_t area, std::size_t i) {
    if (area == kAreaPad)
        PadAddress(static_cast<std::uint32_t>(i / 16), static_cast<int>(i % 16));
    else
        LinesAddress(area == kAreaAcr ? 2 * static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(i), 0, 0);
}

// Reads an area in one batch, then steps each cell.
int ReadArea(std::uint8_t area, const std::vector<Cell>& cells, int type, const char* error) {
    AreaSelect(area, 0);
    Levels(ReadStep(type, false), false);
    sampler.Clear();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        CellAddress(area, i);
        ReadStrobe();
    }
    AddressZero();
    if (sampler.Collect() != kSuccess) return kFailure;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::uint8_t raw = static_cast<std::uint8_t>(sampler.NextBits(8));
        const std::uint8_t v = FromChip(cells[i], raw);
        if (area == kAreaPort)
            DbgPrintf("RdPORT() %X Mask:%02X read_d:%02X pgm_d:%02X read_d&Mask:%02x", cells[i].buf, cells[i].mask, raw,
                      GetBufByte(cells[i].buf), v & cells[i].mask);
        if (area == kAreaAcr)
            DbgPrintf("RdACR() %X Mask:%02X read_d:%02X pgm_d:%02X read_d&Mask:%02x", cells[i].buf, cells[i].mask, raw,
                      GetBufByte(cells[i].buf), v & cells[i].mask);
        if (CellStep(cells[i], v, type) != kSuccess) {
            if (area == kAreaPad)
                DbgPrintf("RdPAD() %d %d %X pgm_d:%02X read_d:%02X", static_cast<int>(i / 16), static_cast<int>(i % 16),
                          cells[i].buf, GetBufByte(cells[i].buf), v);
            if (!run.Is151()) DbgPrintf("%s", error);
            sampler.Clear();
            return kFailure;
        }
    }
    sampler.Clear();
    return kSuccess;
}

int SiliconID() {
    AreaSelect(kAreaId, 1);
    sampler.Clear();
    LinesAddress(1, 0, 0);
    ReadStrobe();
    AddressZero();
    if (sampler.Collect() != kSuccess) return kFailure;
    run.siliconId = static_cast<int>(sampler.NextBits(8));
    sampler.Clear();
    DbgPrintf("SiliconID() ID:%02X", run.siliconId);
    return kSuccess;
}

bool NewPad() { return run.Is151() || run.siliconId == kIdNewPad1 || run.siliconId == kIdNewPad2; }

// Up to count pulses of the cell's value with a read-back after each; one
// attempt never fails.
int ProgramWithVerify(const Cell& c, std::size_t i, int count, std::uint32_t us) {
    const std::uint8_t v = ToChip(c);
    if (v == 0xFF) return kSuccess;
    for (int n = 0; n < count; ++n) {
        CellAddress(kAreaPad, i);
        ProgramPulse(v, us, false);
        sampler.Clear();
        ReadStrobe();
        if (sampler.Collect() != kSuccess) return kFailure;
        const auto got = static_cast<std::uint8_t>(sampler.NextBits(8));
        sampler.Clear();
        if ((got & c.mask) == (v & c.mask)) return kSuccess;
    }
    OpState.CurAddr = c.buf;
    return count > 1 ? kFailure : kSuccess;
}

int ProgramPad() {
    const bool fresh = NewPad();
    if (fresh) AreaSelect(kAreaPadEnable, 2);
    AreaSelect(kAreaPad, 0);
    Levels(Step::Program, false);
    const std::vector<Cell> cells = PadCells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (const int e = CheckEvent(cells[i].buf); e != kSuccess) return e;
        const int r = fresh ? ProgramWithVerify(cells[i], i, 250, 200) : ProgramWithVerify(cells[i], i, 1, kConfigPulseUs);
        if (r != kSuccess) return r;
    }
    if (fresh) AreaSelect(kAreaPadEnd, 2);
    return kSuccess;
}

int ProgramSelected(std::uint8_t area, const std::vector<Cell>& cells) {
    AreaSelect(area, 0);
    Levels(Step::Program, false);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        ShowStatusAddr(cells[i].buf);
        if (const int e = CheckEvent(cells[i].buf); e != kSuccess) return e;
        CellAddress(area, i);
        ProgramPulse(ToChip(cells[i]), kConfigPulseUs, true);
    }
    return UsbFlush() == kSuccess ? kSuccess : kFailure;
}

// ---- EPROM ----

int ReadEprom(int type) {
    AreaSelect(kAreaEprom, 0);
    Levels(ReadStep(type, true), true);
    SetBufPage(0);
    OpState.Cur = BufStartCell();
    CellReader reader;
    reader.samples = &sampler;
    reader.addrBlock = 256;
    reader.SetAddress = [](std::uint32_t a) { EpromAddress(a, true); };
    reader.Issue = [](std::uint32_t a) {
        EpromAddress(a, false);
        ReadStrobe();
        return kSuccess;
    };
    reader.Value = [] { return static_cast<std::uint32_t>(sampler.NextBits(8)); };
    reader.batch = USB_Func.VfyPage;
    sampler.Clear();
    const AddrRange r{ChipStart, std::min(ChipEnd, run.l->epromEnd)};
    if (ChipStart > run.l->epromEnd) return kSuccess;
    const int res = WalkRead(r, reader, type);
    sampler.Clear();
    return res;
}

int ProgramEprom() {
    AreaSelect(kAreaEprom, 0);
    Levels(Step::Program, true);
    if (!run.Is151()) pg.Retry = 30;
    SetBufPage(0);
    OpState.Cur = BufStartCell();
    if (ChipStart > run.l->epromEnd) return kSuccess;
    PulseSteps s;
    s.samples = &sampler;
    s.BatchSetup = [](std::uint32_t a) { EpromAddress(a, true); };
    s.CellSetup = [](std::uint32_t a) {
        EpromAddress(a, false);
        HwFunc.SetGroup(kGroupData, 0, 7, OpState.pgm_d);
    };
    s.Pulse = [] {
        PinPulseUs(kPinPulse, kPulseHighLow, static_cast<std::uint32_t>(pg.Tpwp));
        return kSuccess;
    };
    s.AfterPulse = [] {
        HwFunc.FloatGroup(kGroupData, 0, 7);
        ReadStrobe();
    };
    s.ReadBack = [] { return static_cast<std::uint32_t>(sampler.NextBits(8)); };
    sampler.Clear();
    const int r = PgmLoop8Pulse(ChipStart, std::min(ChipEnd, run.l->epromEnd), s);
    sampler.Clear();
    return r;
}

// The configuration areas take part when the device range reaches them.
bool ConfigInRange() { return ChipEnd > run.l->epromEnd; }

int ReadAll(int algo, int type) {
    return Operation(algo, kTypeRead, [type] {
        if (ReadEprom(type) != kSuccess) {
            if (!run.Is151()) DbgPrintf("Error in RdEPROM");
            return kFailure;
        }
        if (!ConfigInRange()) return kSuccess;
        if (SiliconID() != kSuccess) return kFailure;
        OpState.AddrMod = 1;
        if (ReadArea(kAreaPad, PadCells(), type, "Error in RdPAD") != kSuccess) return kFailure;
        if (ReadArea(kAreaPort, PortCells(), type, "Error in RdPORT") != kSuccess) return kFailure;
        return ReadArea(kAreaAcr, AcrCells(), type, "Error in RdACR");
    });
}

int ProgramAll(int algo) {
    return Operation(algo, kTypeProgram, [] {
        int r = ProgramEprom();
        if (r != kSuccess || !ConfigInRange()) return r;
        if (SiliconID() != kSuccess) return kFailure;
        OpState.AddrMod = 1;
        if ((r = ProgramPad()) != kSuccess) return r;
        if ((r = ProgramSelected(kAreaPort, PortCells())) != kSuccess) return r;
        return ProgramSelected(kAreaAcr, AcrCells());
    });
}

// Clears ACR byte 3 bit 1, the security bit.
int SecureAll(int algo) {
    return Operation(algo, kTypeProgram, [] {
        Levels(Step::Program, false);
        AreaSelect(kAreaAcr, 0);
        LinesAddress(6, 0, 0);
        ProgramPulse(0xFD, kConfigPulseUs, true);
        return UsbFlush() == kSuccess ? kSuccess : kFailure;
    });
}

std::uint32_t Sum(int algo) {
    const PsdLayout& l = PsdLayoutOf(algo);
    std::uint32_t sum = 0;
    for (std::uint32_t a = 0; a <= l.epromEnd; ++a) sum += GetBufByte(a);
    if (algo == kAlgoPsd32K) {
        // Only the PAD bytes from 8140h: what users have on record.
        for (std::uint32_t a = 0x8140; a <= 0x81BF; ++a) sum += GetBufByte(a) & ((a & 8) ? 0x03 : 0x07);
    } else {
        for (std::uint32_t o = 0; o < 512; ++o) sum += GetBufByte(l.pad + o) & ((o & 15) > 8 ? 0x03 : 0x07);
    }
    static constexpr std::uint8_t kSumAcr[2][4] = {{0x05, 0x07, 0x0B, 0x05}, {0x0D, 0x0F, 0x0B, 0x05}};
    const int k = Idx(algo);
    for (int i = 0; i < 4; ++i) {
        std::uint8_t m = kSumAcr[k][i];
        if (i == 0 && SubAlgo == 0) m = k ? 0x0F : 0x07;
        sum += GetBufByte(l.acr + static_cast<std::uint32_t>(i)) & m;
    }
    for (int i = 0; i < l.portBytes; ++i)
        sum += GetBufByte(l.port + static_cast<std::uint32_t>(i)) & (i >= l.portBytes - l.portNarrow ? 0x07 : 0xFF);
    SetBufPage(0);
    return sum;
}

// ---- Parallel-port models: the programmer's registers ----
//
// The same areas, cells and masks through the adapter's register logic:
// registers 0-2 the address lines, 4 the read strobe (bit 0), the select
// line (bit 1) and pin 5 (bit 2), 5 the line drivers (19 idle, 3 data lines
// in, 1 driven, 129 driven with the program pulse), 9 the data. The register
// writes take effect at once, so each cell is read where it is addressed.

constexpr int kRegAddr0 = 0, kRegAddr1 = 1, kRegAddr2 = 2, kRegStrobes = 4, kRegDrivers = 5, kRegData = 9;
constexpr int kStrobesIdle = 31, kStrobesRead = 30, kStrobesSelect = 29, kStrobesReset = 27;
constexpr int kDriversIdle = 19, kDriversIn = 3, kDriversOut = 1, kDriversPulse = 129;

void RegAddress(std::uint32_t lo, std::uint32_t mid, std::uint32_t hi) {
    HwFunc.WrReg(kRegAddr0, static_cast<int>(lo & 0xFF));
    HwFunc.WrReg(kRegAddr1, static_cast<int>(mid & 0xFF));
    HwFunc.WrReg(kRegAddr2, static_cast<int>(hi & 0xFF));
}

// The EPROM's high address bits in register 1 (and register 2 on the 64 KB
// parts), placed as on the USB models' lines.
void RegEpromHigh(std::uint32_t a) {
    if (run.Is151()) {
        HwFunc.WrReg(kRegAddr1, static_cast<int>(((a >> 8) & 0x1F) | (((a >> 13) & 1) << 7)));
        HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 14) & 3));
    } else {
        HwFunc.WrReg(kRegAddr1, static_cast<int>(((a >> 8) & 0x0F) | (((a >> 12) & 7) << 5)));
    }
}

std::uint8_t RegRead() {
    HwFunc.WrReg(kRegStrobes, kStrobesRead);
    const int v = HwFunc.RdReg(kRegData);
    HwFunc.WrReg(kRegStrobes, kStrobesIdle);
    return static_cast<std::uint8_t>(v);
}

// The pulse lasts from the driver write that raises it to the one that
// ends it.
void RegPulse(std::uint8_t v, std::uint32_t us, bool select) {
    if (v == 0xFF) return;
    HwFunc.WrReg(kRegData, v);
    HwFunc.WrReg(kRegDrivers, kDriversOut);
    if (select) HwFunc.WrReg(kRegStrobes, kStrobesSelect);
    HwFunc.WrReg(kRegDrivers, kDriversPulse);
    HwFunc.DelayUs(us);
    HwFunc.WrReg(kRegDrivers, kDriversOut);
    if (select) HwFunc.WrReg(kRegStrobes, kStrobesIdle);
    HwFunc.WrReg(kRegDrivers, kDriversIn);
}

void RegAreaSelect(std::uint8_t code, std::uint8_t sub) {
    RegAddress(0, 0, 0);
    VppOff(kPinVpp);
    HwFunc.WrReg(kRegData, code);
    HwFunc.WrReg(kRegDrivers, kDriversOut);
    HwFunc.WrReg(kRegAddr0, sub * 2);
    VppOn(kPinStrobe);
    VppOff(kPinStrobe);
    RegAddress(0, 0, 0);
    HwFunc.WrReg(kRegDrivers, kDriversIn);
    VppOn(kPinVpp);
}

// Supplies of a step: program 5.1, blank check 3.4, other reads 4.5 on
// channel 4 (the relays add about a volt); the EPROM reads with channel 2
// at 5.6 (32 KB parts at 4.5, 64 KB parts at 4.3 and blank-checked at 3.4
// with channel 2 at 4.5).
void RegLevels(int type, bool eprom) {
    int ch2 = 127, l = 45;
    if (type == kTypeProgram) {
        l = 51;
    } else if (!eprom) {
        l = type == kTypeBlank ? 34 : 45;
    } else if (!run.Is151()) {
        ch2 = 56;
        l = 45;
    } else if (type == kTypeBlank) {
        ch2 = 45;
        l = 34;
    } else {
        ch2 = 56;
        l = 43;
    }
    HwFunc.SetLevels(127, ch2, 0, l);
}

void RegPowerUp() {
    run.l = run.Is151() ? &kLayout151 : &kLayout150;
    OpState.blankchar = 0xFF;
    OpState.DataMask = 0xFF;
    OpState.VCCP = 50;
    HwFunc.SetPull(0, 50);
    HwFunc.SetLevels(127, 127, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    RegAddress(0, 0, 0);
    HwFunc.WrReg(kRegStrobes, kStrobesIdle);
    HwFunc.WrReg(kRegDrivers, kDriversIdle);
    HwFunc.VccOnOff(1, 50);
    HwFunc.DelayMs(1);
    HwFunc.WrReg(kRegDrivers, kDriversIn);
    // Mode entry: address 6, a pulse on pin 5, and code 0 latched by pin 3.
    HwFunc.WrReg(kRegAddr0, 6);
    VppOn(kPinVpp);
    HwFunc.WrReg(kRegStrobes, kStrobesReset);
    HwFunc.WrReg(kRegStrobes, kStrobesIdle);
    VppOn(kPinStrobe);
    HwFunc.WrReg(kRegData, 0);
    HwFunc.WrReg(kRegDrivers, kDriversOut);
    VppOff(kPinStrobe);
    HwFunc.WrReg(kRegAddr0, 0);
}

void RegPowerDown() {
    HwFunc.WrReg(kRegDrivers, kDriversIdle);
    VppOff(kPinVpp);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    OpState.read_d &= 0xFF;
    OpState.pgm_d &= 0xFF;
    SetBufPage(0);
}

bool RegNewPad() { return run.Is151() || run.siliconId == kIdNewPad1 || run.siliconId == kIdNewPad2; }

// The cell addressed once, then up to count pulses with a read-back after
// each; the 32 KB parts then get one 6 us pulse more unless the kept silicon
// ID is a newer die's. One attempt never fails.
int RegProgramWithVerify(const Cell& c, std::uint8_t v, const std::function<void()>& address, int count,
                         std::uint32_t us) {
    address();
    if (v == 0xFF) return kSuccess;
    bool ok = false;
    for (int n = 0; n < count && !ok; ++n) {
        RegPulse(v, us, false);
        OpState.read_d = RegRead();
        ok = (OpState.read_d & c.mask) == (v & c.mask);
    }
    if (!ok && count > 1) return kFailure;
    if (!run.Is151() && !RegNewPad()) RegPulse(v, 6, false);
    return kSuccess;
}

int RegEprom(int type) {
    RegAreaSelect(kAreaEprom, 0);
    RegLevels(type, true);
    if (ChipStart > run.l->epromEnd) return kSuccess;
    const AddrRange range{ChipStart, std::min(ChipEnd, run.l->epromEnd)};
    SetBufPage(0);
    OpState.Cur = BufStartCell();
    if (type != kTypeProgram) {
        CellReader reader;
        reader.addrBlock = 256;
        reader.SetAddress = [](std::uint32_t a) { RegEpromHigh(a); };
        reader.Issue = [](std::uint32_t a) {
            HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
            OpState.read_d = RegRead();
            return kSuccess;
        };
        reader.Value = [] { return OpState.read_d; };
        return WalkRead(range, reader, type);
    }
    // The high address at the first byte and at every 256 addresses.
    return PgmLoop8(range.first, range.last, [] {
        const std::uint32_t a = OpState.CurAddr;
        if (a == ChipStart || (a & 0xFF) == 0) RegEpromHigh(a);
        const Cell cell{0, 0xFF, 0xFF};
        return RegProgramWithVerify(
            cell, static_cast<std::uint8_t>(OpState.pgm_d),
            [a] { HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF)); }, run.Is151() ? 25 : 30, 100);
    });
}

void RegPadAddress(std::uint32_t r, int b) {
    std::uint32_t row = r + 4, lo = b >= 8 ? 2 : 0;
    if (run.Is151()) {
        row = (r + 4) % 32;
        if (r >= 28) lo |= 4;
    }
    RegAddress(lo, row * 8, static_cast<std::uint32_t>(b));
}

int RegPad(int type) {
    const bool fresh = RegNewPad();
    if (type == kTypeProgram && fresh) RegAreaSelect(kAreaPadEnable, 2);
    RegAreaSelect(kAreaPad, 0);
    RegLevels(type, false);
    const std::vector<Cell> cells = PadCells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (const int e = CheckEvent(cells[i].buf); e != kSuccess) return e;
        const auto address = [i] { RegPadAddress(static_cast<std::uint32_t>(i / 16), static_cast<int>(i % 16)); };
        int r;
        if (type == kTypeProgram) {
            const std::uint8_t v = ToChip(cells[i]);
            r = fresh ? RegProgramWithVerify(cells[i], v, address, 250, 200)
                      : RegProgramWithVerify(cells[i], v, address, 1, kConfigPulseUs);
            if (r != kSuccess) OpState.CurAddr = cells[i].buf;
        } else {
            address();
            r = CellStep(cells[i], FromChip(cells[i], RegRead()), type);
        }
        if (r != kSuccess) return r;
    }
    if (fresh) RegAreaSelect(kAreaPadEnd, 2);
    return kSuccess;
}

// The PORT and ACR bytes: one pulse a byte with the select line when
// programming, a read and the data step otherwise.
int RegSelected(std::uint8_t area, const std::vector<Cell>& cells, int type) {
    RegAreaSelect(area, 0);
    RegLevels(type, false);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (const int e = CheckEvent(cells[i].buf); e != kSuccess) return e;
        const auto at = static_cast<std::uint32_t>(area == kAreaAcr ? 2 * i : i);
        RegAddress(at, 0, 0);
        if (type == kTypeProgram) {
            RegPulse(ToChip(cells[i]), kConfigPulseUs, true);
        } else if (CellStep(cells[i], FromChip(cells[i], RegRead()), type) != kSuccess) {
            return kFailure;
        }
    }
    return kSuccess;
}

int RegSiliconId() {
    RegAreaSelect(kAreaId, 1);
    RegAddress(1, 0, 0);
    run.siliconId = RegRead();
    RegAddress(0, 0, 0);
    DbgPrintf("SiliconID() ID:%02X", run.siliconId);
    return kSuccess;
}

template <typename Body>
int RegOperation(int algo, Body body) {
    run.algo = algo;
    PowerScope power([] {
        RegPowerDown();
        PowerDownSocket();
    });
    RegPowerUp();
    return body();
}

int RdPgmAll(int algo, int type) {
    return RegOperation(algo, [type] {
        int r = RegEprom(type);
        if (r != kSuccess || !ConfigInRange()) return r;
        RegSiliconId();
        OpState.AddrMod = 1;
        if (run.Is151()) SetBufPage(run.l->pad);
        if ((r = RegPad(type)) != kSuccess) return r;
        if ((r = RegSelected(kAreaPort, PortCells(), type)) != kSuccess) return r;
        return RegSelected(kAreaAcr, AcrCells(), type);
    });
}

int RegSecure(int algo) {
    return RegOperation(algo, [] {
        RegLevels(kTypeProgram, false);
        RegAreaSelect(kAreaAcr, 0);
        RegAddress(6, 0, 0);
        RegPulse(0xFD, kConfigPulseUs, true);
        return kSuccess;
    });
}

}  // namespace

const PsdLayout& PsdLayoutOf(int algo) { return algo == kAlgoPsd64K ? kLayout151 : kLayout150; }
std::uint8_t PsdAcrMask(int algo, int subAlgo, int i) { return kAcrMask[Idx(algo)][subAlgo ? 1 : 0][i & 3]; }
std::uint8_t PsdAcrBlank(int algo, int subAlgo, int i) { return kAcrBlank[Idx(algo)][subAlgo ? 1 : 0][i & 3]; }

void XorDword(std::uint32_t& value, std::uint32_t mask) { value ^= mask; }

int RdEPROM_150(int type) { return ReadAll(kAlgoPsd32K, type); }
int RdEPROM_151(int type) { return ReadAll(kAlgoPsd64K, type); }
int Pgm_Psd_150() { return ProgramAll(kAlgoPsd32K); }
int Pgm_Psd_151() { return ProgramAll(kAlgoPsd64K); }
int SecUsb_Psd_150() { return SecureAll(kAlgoPsd32K); }
int SecUsb_Psd_151() { return SecureAll(kAlgoPsd64K); }
int RdPgm_Psd_150(int type) { return RdPgmAll(kAlgoPsd32K, type); }
int RdPgm_Psd_151(int type) { return RdPgmAll(kAlgoPsd64K, type); }
int Sec_Psd_150() { return RegSecure(kAlgoPsd32K); }
int Sec_Psd_151() { return RegSecure(kAlgoPsd64K); }
std::uint32_t SumMcu_150() { return Sum(kAlgoPsd32K); }
std::uint32_t SumMcu_151() { return Sum(kAlgoPsd64K); }

void RegisterPsd3xx() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = RdEPROM_150;
    r.Program = Pgm_Psd_150;
    r.Security = SecUsb_Psd_150;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoPsd32K, r);
    r.Read = RdEPROM_151;
    r.Program = Pgm_Psd_151;
    r.Security = SecUsb_Psd_151;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoPsd64K, r);
    AlgoRecord a;
    a.Group = 99;
    a.Read = RdPgm_Psd_150;
    a.Program = [] { return RdPgm_Psd_150(kTypeProgram); };
    a.Security = Sec_Psd_150;
    AddAlgoRecord(AlgoTableId::Main, kAlgoPsd32K, a);
    a.Read = RdPgm_Psd_151;
    a.Program = [] { return RdPgm_Psd_151(kTypeProgram); };
    a.Security = Sec_Psd_151;
    AddAlgoRecord(AlgoTableId::Main, kAlgoPsd64K, a);
    DevSumSlots()[static_cast<int>(DevSumSlot::Mcu_150)] = SumMcu_150;
    DevSumSlots()[static_cast<int>(DevSumSlot::Mcu_151)] = SumMcu_151;
}

}  // namespace fennick
