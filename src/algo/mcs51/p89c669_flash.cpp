#include "algo/mcs51/p89c669_flash.h"

#include <array>

#include "algo/mcs51/mcs51_erase.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetVerify = 3;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2, kEntryLowGroup = 3, kEntryHighGroup = 4;

// Socket pins of the PLCC44 (package pin n on socket pin n + 2).
constexpr int kPackagePins = 44;
constexpr std::array<int, 17> kAddrPins{4, 5, 6, 7, 8, 9, 10, 11, 26, 27, 28, 29, 30, 31, 18, 19, 20};
constexpr std::array<int, 8> kDataPins{45, 44, 43, 42, 41, 40, 39, 38};
constexpr std::array<int, 4> kModePins{13, 15, 21, 32};
constexpr std::array<int, 8> kEntryHighPins{26, 27, 28, 29, 30, 31, 32, 33};  // A8..A13, mode line 3, OE
constexpr int kReset = 12, kCe = 17, kOe = 33, kVppPin = 37, PinProg_377 = 35, PinPsen_377 = 34, kClock = 23;

// Mode codes.
constexpr int kModeRead = 0, kModeProgram = 1, kModeSpecialWrite = 2, kModeSpecialRead = 15, kModeErasePrep = 4,
              kModeErase7 = 7, kModeErase9 = 9, kModeEraseVerify = 10, kModeClose12 = 12, kModeClose14 = 14;
// Special cells (A13..A16).
constexpr int kCellStatus = 0, kCellI2c = 1, kCellBoot0 = 2, kCellBoot1 = 3, kCellConfig = 4, kCellSecurity = 5,
              kCellId0 = 6, kCellId1 = 7, kCellId2 = 8, kCellArea = 9, kAreaSelect = 15;
constexpr int kSpecialCells = 10;
constexpr std::uint8_t kConfigProgrammed = 0x80;
constexpr std::array<std::uint8_t, 3> kSecurityStatus{2, 6, 14};  // after lock bits 1, 1-2, 1-2-3
constexpr int kSecNone = 3;
constexpr std::uint32_t kSpecialBase = 0x18000, kSpecialBytes = 0x2000;
constexpr int kCellTries = 30, kEraseRounds = 250;
constexpr std::uint32_t kErasePulseUs = 15000, kFirstEraseUs = 190000, kCloseUs = 290000;
constexpr int kRestLevel = 50;

std::uint8_t SavedByte_377 = 0xFF;

// The buffer byte at 18000h, read or set without moving the buffer window
// the loops work in.
std::uint8_t AreaByte() {
    const int page = BufPage;
    const std::uint8_t v = GetBufByte(kSpecialBase);
    SetBufPage(static_cast<std::uint32_t>(page) << 16);
    return v;
}
void SetAreaByte(std::uint8_t v) {
    const int page = BufPage;
    SetBufByte(kSpecialBase, v);
    SetBufPage(static_cast<std::uint32_t>(page) << 16);
}

void SetGroupPins(int g, std::span<const int> list) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    for (std::size_t i = 0; i < list.size(); ++i) group[i] = static_cast<std::uint8_t>(list[i]);
}
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void Cell(int cell) { HwFunc.SetGroup(kAddrGroup, 13, 16, static_cast<std::uint64_t>(cell)); }

std::uint32_t RdDataUsb_377() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}
void RdData_377() {
    HwFunc.SetPin(kOe, 0);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kOe, 1);
}
void RdDataCe_377() {
    HwFunc.SetPin(kCe, 0);
    RdData_377();
    HwFunc.SetPin(kCe, 1);
}
// A read taken at once on both kinds of programmer: the byte, or -1.
int RdDataCeQ_377() {
    RdDataCe_377();
    if (!LptDirect && UsbRdData(RdDataUsb_377) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}
void PgmPulse_377(std::uint8_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value);
    PinPulseUs(PinProg_377, 2, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}
void CePulse_377(std::uint32_t us) {
    HwFunc.SetPin(kCe, 0);
    PinPulseUs(PinProg_377, 2, us);
    HwFunc.SetPin(kCe, 1);
}
void ErasePulse_377(int mode) {
    Mode(mode);
    HwFunc.SetGroup(kAddrGroup, 1, 3, 2);
    CePulse_377(kErasePulseUs);
}

// A special cell written until the cell read back gives the expected value:
// 1, or -1 after 30 rounds or a failed transfer.
int WrCell_377(int cell, int readcell, std::uint8_t value, std::uint8_t expect) {
    for (int i = 0; i < kCellTries; ++i) {
        Mode(kModeSpecialWrite);
        Cell(cell);
        HwFunc.SetPin(kCe, 0);
        PgmPulse_377(value);
        HwFunc.SetPin(kCe, 1);
        Mode(kModeSpecialRead);
        Cell(readcell);
        const int v = RdDataCeQ_377();
        if (v < 0) return -1;
        if (v == expect) return 1;
    }
    return -1;
}

// The ten special cells of the chip in the socket into OptBuf8[0..9]: 1, or
// -1 on a failed transfer.
int ReadSpecialCells() {
    Mode(kModeSpecialRead);
    for (int cell = 0; cell < kSpecialCells - 1; ++cell) {
        Cell(cell);
        HwFunc.SetPin(kCe, 0);
        RdData_377();
        if (LptDirect) OptBuf8[cell] = static_cast<std::uint8_t>(OpState.read_d);
        HwFunc.SetPin(kCe, 1);
    }
    HwFunc.SetGroup(kAddrGroup, 0, 12, 0);
    Cell(kAreaSelect);
    RdDataCe_377();
    if (LptDirect) {
        OptBuf8[kCellArea] = static_cast<std::uint8_t>(OpState.read_d);
    } else {
        if (UsbExecute() != 1) return -1;
        for (int cell = 0; cell < kSpecialCells; ++cell) OptBuf8[cell] = static_cast<std::uint8_t>(RdDataUsb_377());
    }
    for (int cell = 0; cell < kSpecialCells; ++cell) DbgPrintf("ReadSpecialCells() %d %02x", cell, OptBuf8[cell]);
    return 1;
}

bool Package_377() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == kPackagePins) return true;
    LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
    return false;
}

void PowerOff_377() {
    HwFunc.SetPin(kCe, 1);
    HwFunc.VppOnOff(0, kRestLevel);
    HwFunc.SetPin(kReset, 0);
    HwFunc.Delay(200);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(200);
    HwFunc.GndOnOff(0);
    SetClkPin(kClock, 0);
    PowerDownSocket();
    SetAreaByte(SavedByte_377);
}

// Set-up and entry; the buffer byte at 18000h is borrowed (the chip's own
// first special-area byte for a verify, FFh otherwise) until the power-down.
void InitP89C669_377(int type, std::uint8_t areaByte) {
    USB_Func.ReadFunc = RdDataUsb_377;
    USB_Func.VfyPage = OpState.Page = USB_Func.PgmPage = 256;
    SavedByte_377 = AreaByte();
    SetAreaByte(type == kSetVerify ? areaByte : 0xFF);
    SetGroupPins(kAddrGroup, kAddrPins);
    SetGroupPins(kDataGroup, kDataPins);
    SetGroupPins(kModeGroup, kModePins);
    SetGroupPins(kEntryLowGroup, std::span<const int>(kAddrPins).first(8));
    SetGroupPins(kEntryHighGroup, kEntryHighPins);
    OpState.VCCP = type == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    ReleasePins(1, 48);
    for (int p : {kCe, kOe, PinProg_377, PinPsen_377, kReset, kVppPin}) HwFunc.SetPin(p, 1);
    SetClkPin(kClock, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    // The entry pattern.
    HwFunc.SetGroup(kEntryLowGroup, 0, 7, 0x55);
    HwFunc.SetGroup(kEntryHighGroup, 0, 7, 0xA5);
    HwFunc.SetPin(PinPsen_377, 0);
    HwFunc.SetPin(PinPsen_377, 1);
    HwFunc.SetGroup(kEntryLowGroup, 0, 7, 0xAA);
    HwFunc.SetGroup(kEntryHighGroup, 0, 7, 0x15);
    HwFunc.SetPin(PinPsen_377, 0);
    HwFunc.GndPin(PinPsen_377, 1);
    HwFunc.SetPin(kOe, 1);
}

// The end of a program or read loop: the special area follows the code when
// the range reaches the code's end; a range that ends inside the code stays
// there, so that no byte outside it is written or read.
std::uint32_t LoopEnd() { return ChipEnd + 1 == CurDev.Size ? ChipEnd + kSpecialBytes : ChipEnd; }

// The region and high address of a 256-byte block (op 1 program, 2 read),
// set at every block and at a range's first address, by the address itself:
// the code below 18000h, the special area from it on.
void AddrHi_377(std::uint32_t address, int op) {
    if (address < kSpecialBase) {
        Mode(op == 1 ? kModeProgram : kModeRead);
        HwFunc.SetGroup(kAddrGroup, 8, 16, address >> 8);
    } else {
        Mode(op == 1 ? kModeSpecialWrite : kModeSpecialRead);
        Cell(kAreaSelect);
        HwFunc.SetGroup(kAddrGroup, 8, 12, ((address - kSpecialBase) >> 8) & 0x1F);
    }
}

int IdP89C669_377() {
    if (!Package_377()) return -1;
    {
        PowerScope power(PowerOff_377);
        InitP89C669_377(kSetRead, 0xFF);
        if (ReadSpecialCells() != 1) return -1;
    }
    IdRd = OptBuf8[kCellId1];
    IdRd2 = static_cast<std::uint32_t>(OptBuf8[kCellId0] << 8 | OptBuf8[kCellId2]);
    return 1;
}

// Program-loop callbacks: the region and high address, A0..A7 with CE low,
// the pulse, and the read of the cell with CE high after it.
void PgmHiCb_377(std::uint32_t a) { AddrHi_377(a, 1); }
void PgmLoCb_377(std::uint32_t a) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
    HwFunc.SetPin(kCe, 0);
}
int PgmPulseCb_377() {
    PgmPulse_377(static_cast<std::uint8_t>(OpState.pgm_d));
    return 1;
}
void PgmReadCb_377() {
    RdData_377();
    HwFunc.SetPin(kCe, 1);
}

// Read-loop callback: A0..A7 and the read with CE; the reader sets the high
// address at the first byte and at each 256-byte block.
int RdByteCb_377(std::uint32_t a) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
    RdDataCe_377();
    return 1;
}

// The erase's callbacks: one pulse with data 00h at each code byte, and the
// blank check's read, which is the read loop's.
int EraPgmCb_377(std::uint32_t a) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
    CePulse_377(static_cast<std::uint32_t>(pg.Tpwp));
    return 1;
}
int EraVfyCb_377(std::uint32_t a) { return RdByteCb_377(a); }

int PgmP89C669_377() {
    if (!Package_377()) return -1;
    PowerScope power(PowerOff_377);
    InitP89C669_377(kSetProgram, 0xFF);
    PulseSteps s;
    s.BatchSetup = PgmHiCb_377;
    s.CellSetup = PgmLoCb_377;
    s.Pulse = PgmPulseCb_377;
    s.AfterPulse = PgmReadCb_377;
    int r = PgmLoop8Pulse(ChipStart, LoopEnd(), s);
    if (r != 1) return r;
    const auto status = static_cast<std::uint8_t>(svSecModeOpts[1].Get());
    const auto i2c = static_cast<std::uint8_t>(svSecModeOpts[2].Get());
    const auto boot0 = static_cast<std::uint8_t>(svSecModeOpts[3].Get());
    const auto boot1 = static_cast<std::uint8_t>(svSecModeOpts[4].Get());
    r = WrCell_377(kCellStatus, kCellStatus, status, status);
    if (r == 1) r = WrCell_377(kCellI2c, kCellI2c, i2c, i2c);
    if (r == 1) r = WrCell_377(kCellBoot0, kCellBoot0, boot0, boot0);
    if (r == 1) r = WrCell_377(kCellBoot1, kCellBoot1, boot1, boot1);
    if (r == 1 && svSecModeOpts[5].Get() != 0) r = WrCell_377(kCellConfig, kCellConfig, 0x00, kConfigProgrammed);
    return r;
}

int RdP89C669_377(int type) {
    if (!Package_377()) return -1;
    PowerScope power(PowerOff_377);
    // The special cells of the chip being read: the verify's first
    // special-area byte and the options a good read stores come from it.
    InitP89C669_377(kSetRead, 0xFF);
    if (ReadSpecialCells() != 1) return -1;
    SetAreaByte(type == kSetVerify ? OptBuf8[kCellArea] : 0xFF);
    CellReader rd;
    rd.SetAddress = [](std::uint32_t a) { AddrHi_377(a, 2); };
    rd.addrBlock = 256;
    rd.Issue = RdByteCb_377;
    const int r = WalkRead({ChipStart, LoopEnd()}, rd, type);
    if (r != 1) return r;
    if (type == 2) {
        for (int i = 0; i < 4; ++i) svSecModeOpts[static_cast<std::uint32_t>(1 + i)].Set(OptBuf8[i]);
        svSecModeOpts[5].Set(OptBuf8[kCellConfig] != 0 ? 1 : 0);
    } else if (type == kSetVerify) {
        for (int i = 0; i < 4; ++i)
            if (OptBuf8[i] != svSecModeOpts[static_cast<std::uint32_t>(1 + i)].Get()) return -1;
        const std::uint8_t cfg = OptBuf8[kCellConfig];
        if (cfg != (svSecModeOpts[5].Get() ? kConfigProgrammed : 0)) return -1;
    }
    return 1;
}

int SecP89C669_377() {
    const int mode = svSecModeOpts[6].Get();
    if (mode >= kSecNone) return 1;
    if (!Package_377()) return -1;
    PowerScope power(PowerOff_377);
    InitP89C669_377(kSetProgram, 0xFF);
    HwFunc.SetGroup(kAddrGroup, 0, 16, 0);
    int r = WrCell_377(kCellSecurity, kCellSecurity, 0, kSecurityStatus[0]);
    if (r == 1 && mode >= 1) r = WrCell_377(kCellSecurity + 1, kCellSecurity, 0, kSecurityStatus[1]);
    if (r == 1 && mode >= 2) r = WrCell_377(kCellSecurity + 2, kCellSecurity, 0, kSecurityStatus[2]);
    return r;
}

// Reads cells until all read 0, pulsing the erase mode between: 1, or -1
// after 250 rounds or a failed transfer. retryLine is the debug line of a
// round that pulsed (its %d the round).
int CellsBlank(std::span<const int> cells, int pulseMode, const char* retryLine) {
    for (int round = 0; round < kEraseRounds; ++round) {
        Mode(kModeSpecialRead);
        bool blank = true;
        for (int c : cells) {
            Cell(c);
            const int v = RdDataCeQ_377();
            if (v < 0) return -1;
            if (v != 0) blank = false;
        }
        if (blank) return 1;
        ErasePulse_377(pulseMode);
        DbgPrintf(retryLine, round);
    }
    return -1;
}

int Era89C669() {
    if (!Package_377()) return -1;
    PowerScope power(PowerOff_377);
    InitP89C669_377(kSetProgram, 0xFF);
    // 1. Every code byte to 0.
    Mode(kModeProgram);
    HwFunc.SetGroup(kDataGroup, 0, 7, 0x00);
    M51ZeroFillSteps z;
    z.SetAddress = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 16, a >> 8); };
    z.Cell = EraPgmCb_377;
    int r = M51ZeroFill({0, CurDev.Size - 1}, z);
    if (r != 1) return r;
    // 2. The special cells 0..7 (cell 1 to 00h, the others FFh).
    Mode(kModeSpecialWrite);
    for (int cell = 0; cell < 8; ++cell) {
        Cell(cell);
        HwFunc.SetGroup(kDataGroup, 0, 7, cell == kCellI2c ? 0x00 : 0xFF);
        CePulse_377(static_cast<std::uint32_t>(pg.Tpwp));
    }
    // 3. The special area to 0, then its second preparation pass.
    HwFunc.SetGroup(kDataGroup, 0, 7, 0x00);
    Cell(kAreaSelect);
    for (int mode : {kModeSpecialWrite, kModeErasePrep}) {
        Mode(mode);
        for (std::uint32_t a = 0; a < kSpecialBytes; ++a) {
            if (const int e = CheckEvent(a); e != 1) return e;
            HwFunc.SetGroup(kAddrGroup, 0, 12, a);
            CePulse_377(static_cast<std::uint32_t>(pg.Tpwp));
        }
    }
    DbgPrintf("Era89C669() Program all ok!");
    ResetStatus();
    // 4. The two first erase pulses.
    for (int mode : {kModeErase7, kModeErase9}) {
        Mode(mode);
        HwFunc.SetGroup(kAddrGroup, 1, 3, 0);
        CePulse_377(kFirstEraseUs);
    }
    // 5., 6. Data block and special cells until blank, read with the data
    // lines let go (a read against our own drivers would always see 00h).
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    constexpr std::array<int, 2> kDataBlockCells{kCellSecurity, kCellConfig};
    constexpr std::array<int, 3> kBlankCells{kCellStatus, kCellBoot0, kCellBoot1};
    if (CellsBlank(kDataBlockCells, kModeErase7, "Era89C669() Data Block Blank Retry:%d") != 1) return -1;
    if (CellsBlank(kBlankCells, kModeErase9, "Era89C669() Speical Cells Blank Retry:%d") != 1) return -1;
    // 7. Pulse and blank check, resuming at the failing byte; an abort inside
    // a check ends the erase with 3.
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    M51EraseSteps e;
    e.passes = kEraseRounds;
    e.resume = M51Resume::AtCell;
    e.reader.SetAddress = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 16, a >> 8); };
    e.reader.addrBlock = 256;
    e.reader.Issue = EraVfyCb_377;
    e.Pulse = [] {
        ErasePulse_377(kModeErase7);
        Mode(kModeEraseVerify);
        return 1;
    };
    e.Retried = [](int pass, std::uint32_t) { DbgPrintf("Era89C669() Erase Verifly Retry:%d", pass); };
    Mode(kModeEraseVerify);
    r = M51EraseUntilBlank({0, CurDev.Size - 1}, e);
    if (r != 1) return r;
    // 8. The two closing pulses.
    Mode(kModeClose12);
    CePulse_377(kCloseUs);
    Mode(kModeClose14);
    CePulse_377(kCloseUs);
    return 1;
}

}  // namespace

void RegisterP89c669Flash() {
    AlgoRecord r;
    r.ReadId = IdP89C669_377;
    r.Read = RdP89C669_377;
    r.Program = PgmP89C669_377;
    r.Erase = Era89C669;
    r.Security = SecP89C669_377;
    r.Option = [] { return ShowDevOptionOf(kAlgoP89c669); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoP89c669, r);
}

}  // namespace fennick
