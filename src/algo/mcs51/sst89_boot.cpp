#include "algo/mcs51/sst89_boot.h"

#include <algorithm>
#include <array>
#include <string>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "engine/socket_chip.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// ---- What both record kinds share ----

constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

// Mode codes (bit 0 P3.7, bit 1 P3.6, bit 2 P2.7, bit 3 P2.6).
constexpr int kModeId = 0, kModeClockDouble = 1, kModeRead = 3, kModeProgram = 7, kModeChipErase = 8, kModeBlockCmd = 9,
              kModeBlockErase = 11;
// The three lock steps, SFST bit 0, 1, 2 of a lock-table entry.
constexpr std::array<int, 3> kLockModes{15, 12, 10};
// Block command bytes on A8..A15.
constexpr std::uint32_t kCmdMainBlock = 0x55, kCmdBootBlock = 0xA5, kCmdSc0 = 0x5A, kCmdSc1 = 0xAA;
// The clock-double write carries this byte on A8..A15.
constexpr std::uint32_t kClockDoubleHigh = 0x55;
// Lock choices "000", "100", "011", "101", "010", "110", "001", "111":
// the lock steps of each as bits.
constexpr std::array<std::uint8_t, 8> kSfstSteps{0x00, 0x01, 0x06, 0x05, 0x02, 0x03, 0x04, 0x07};

constexpr std::uint32_t kMfgIdAddr = 0x30, kDevIdAddr = 0x31, kSbAddr = 0x60, kEdcAddr = 0x61;
constexpr std::uint8_t kSbSecured = 0x1F;  // any SFST or SC bit set
constexpr int kSbScShift = 3;
constexpr int kEdcClockDoubleBit = 1;

constexpr std::uint32_t kStrobeUs = 2, kReadyDelayUs = 10;
constexpr int kEraseReadyPolls = 15000;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 4> kModeLines{M51::P3_7, M51::P3_6, M51::P2_7, M51::P2_6};
constexpr M51 kReady = M51::P3_3, kReadStrobe = M51::P2_7;
constexpr std::array<int, 1> kDipCounts{40};

// Facts of the chip in the socket: its security byte (SB) and EDC byte.
constexpr std::string_view kSbFact = "sst89-boot-sb", kEdcFact = "sst89-boot-edc";

M51Layout layout = M51Layout::Dip40;
int pinCount = 40;

int Pin(M51 line) { return M51Pin(line, layout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void Addr(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF); }
void AddrHigh(std::uint32_t high) { HwFunc.SetGroup(kAddrGroup, 8, 15, high & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }
std::uint32_t RawData() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// The 40-pin DIP or the 44-pin PLCC placement; false for another package.
bool Layout() {
    pinCount = PinInfo(CurDev.PinStyle).PinCount;
    if (pinCount != 40 && pinCount != 44) return false;
    M51LayoutOf(pinCount, {kDipCounts, true}, layout);
    return true;
}

void Groups() {
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
}

// P2.7 low, the data lines read, P2.7 high; the value on the direct models.
std::uint32_t StrobeRead() {
    HwFunc.SetPin(Pin(kReadStrobe), 0);
    HwFunc.DelayQ(5);
    const auto v = static_cast<std::uint32_t>(HwFunc.RdGroup(kDataGroup, 0, 7) & 0xFF);
    HwFunc.SetPin(Pin(kReadStrobe), 1);
    if (LptDirect) OpState.read_d = v;
    return v;
}

// A byte at the address read now on both kinds of programmer; -1 when the
// transfer failed.
int ReadAt(std::uint32_t a) {
    Addr(a);
    StrobeRead();
    if (!LptDirect && UsbRdData(RawData) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

void WritePulse(std::uint32_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value & 0xFF);
    PinPulseUs(Pin(M51::Ale), 2, kStrobeUs);
}

// The verdict of the queued ready waits since the last one.
int QueuedReady() { return LptDirect ? 1 : (UsbFlush() == 1 && USB_PollingErrCheck() == 1 ? 1 : -1); }

// A PROG pulse that carries no data (a block command, an erase) and its
// ready wait, judged at once on both kinds; the data lines stay as they are.
int StrobeReady(int polls) {
    PinPulseUs(Pin(M51::Ale), 2, kStrobeUs);
    if (PollPin(Pin(kReady), 1, kReadyDelayUs, polls) != 1) return -1;
    return QueuedReady();
}

// Mode 9 with the command byte on A8..A15, a PROG pulse and the ready wait.
int BlockCommand(std::uint32_t command, int polls) {
    Mode(kModeBlockCmd);
    AddrHigh(command);
    return StrobeReady(polls);
}

bool PhilipsOrNxp() { return CurMfgNo == 52 || CurMfgNo == 117; }
bool SstOrMicrochip() { return CurMfgNo == 56 || CurMfgNo == 32; }

// The lock steps of a choice, or -1 for a choice outside the table.
int SfstSteps() {
    const int i = svP89V51SFST.Get();
    return i >= 0 && i < static_cast<int>(kSfstSteps.size()) ? kSfstSteps[static_cast<std::size_t>(i)] : -1;
}

// ---- Algorithm 331: P89V51RD2 and SST89 with a boot block ----

constexpr int kKind331Program = 1, kKind331Read = 2, kKind331Erase = 5, kKind331Security = 6, kKind331Id = 20;
constexpr int kByteReadyPolls331 = 300;
constexpr std::uint32_t kBootBytes = 0x2000;
constexpr std::uint32_t kBootHighLines = 0xE0;  // SubAlgo 3: A13..A15 forced high in the boot block
constexpr int kSocketPin25 = 25;                // held high in the 44-pin socket
constexpr int kLowVccModel = 4;
constexpr std::string_view kLowVccPrefix = "P89V51RD2FA";
constexpr int kLowVccDrop = 50;

std::uint32_t RdBackP89V51_331() { return RawData(); }
void WrPulseP89V51_331(std::uint32_t b) { WritePulse(b); }
std::uint32_t RdDataP89V51_331() { return StrobeRead(); }
int RdAtP89V51_331(std::uint32_t a) { return ReadAt(a); }
int PulseCbP89V51_331() {
    WrPulseP89V51_331(OpState.pgm_d);
    return PollPin(Pin(kReady), 1, kReadyDelayUs, kByteReadyPolls331);
}
int BlockCmdP89V51_331(std::uint32_t c) { return BlockCommand(c, kByteReadyPolls331); }
void PowerDownP89V51_331() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    PowerDownSocket();
}

void AddrHiP89V51_331(std::uint32_t a) { AddrHigh(a >> 8); }
void AddrHiBootP89V51_331(std::uint32_t a) { AddrHigh((a >> 8) | (SubAlgo == 3 ? kBootHighLines : 0)); }
void AddrLoP89V51_331(std::uint32_t a) { AddrLow(a); }
void RdVfyCbP89V51_331() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    RdDataP89V51_331();
}
int RdCbP89V51_331(std::uint32_t a) {
    AddrLoP89V51_331(a);
    RdDataP89V51_331();
    return 1;
}
int RdCbBootP89V51_331(std::uint32_t a) { return RdCbP89V51_331(a); }

int ReadSb(SocketChip::Bytes& out) {
    Mode(kModeId);
    const int sb = RdAtP89V51_331(kSbAddr);
    if (sb < 0) return -1;
    out = {static_cast<std::uint8_t>(sb)};
    return 1;
}

int SetupP89V51_331(int kind) {
    USB_Func.ReadFunc = RdBackP89V51_331;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    Groups();
    const bool programLevel = kind == kKind331Program || kind == kKind331Erase || kind == kKind331Security;
    OpState.VCCP = programLevel ? pg.Vccp / 10 : OpState.VCCV;
    if (HwModel == kLowVccModel && CurDevName.starts_with(kLowVccPrefix)) OpState.VCCP = (pg.Vccp - kLowVccDrop) / 10;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (M51 line : {M51::Psen, M51::Ale, M51::Ea, M51::Rst, M51::P2_7}) HwFunc.SetPin(Pin(line), 1);
    if (pinCount == 44) HwFunc.SetPin(kSocketPin25, 1);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.DelayUs(3);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.DelayUs(40);
    Mode(kModeId);
    for (std::uint32_t a : {kMfgIdAddr, kDevIdAddr}) {
        const int v = RdAtP89V51_331(a);
        if (v < 0) return -1;
        DbgPrintf("Init() %02X", v);
    }
    if (kind != kKind331Erase && kind != kKind331Id) {
        SocketChip::Bytes sb;
        if (ReadSb(sb) != 1) return -1;
        SocketChip::Note(kSbFact, sb);
        if ((sb[0] & kSbSecured) != 0) LogMsgNo(193);
    }
    return 1;
}

// Main block ChipStart .. Size - 2001h, boot block Size - 2000h .. ChipEnd,
// each cut to the range asked for (empty: first > last). The boot block
// follows the main block in the buffer, so the buffer position runs on.
AddrRange MainBlock331() {
    const std::uint32_t end = CurDev.Size > kBootBytes ? CurDev.Size - kBootBytes - 1 : 0;
    return {ChipStart, std::min(ChipEnd, end)};
}
AddrRange BootBlock331() { return {std::max(ChipStart, CurDev.Size - kBootBytes), ChipEnd}; }
bool Empty(AddrRange r) { return r.first > r.last; }
bool BootBlockOn() { return svP89V51BootBlock.Get() != 0; }

int ProgramBlock331(AddrRange range, void (*high)(std::uint32_t)) {
    if (Empty(range)) return 1;
    PulseSteps s;
    s.BatchSetup = high;
    s.CellSetup = AddrLoP89V51_331;
    s.Pulse = PulseCbP89V51_331;
    s.AfterPulse = RdVfyCbP89V51_331;
    return PgmLoop8Vfy(range.first, range.last, s);
}

int ReadBlock331(AddrRange range, void (*high)(std::uint32_t), int (*cell)(std::uint32_t), int type) {
    if (Empty(range)) return 1;
    CellReader rd;
    rd.SetAddress = high;
    rd.addrBlock = 256;
    rd.Issue = cell;
    return WalkRead(range, rd, type);
}

int IdP89V51_331() {
    if (!Layout()) return RefusePinMap("8051 socket");
    int m = -1, d = -1, sb = -1, edc = -1;
    {
        PowerScope power(PowerDownP89V51_331);
        if (SetupP89V51_331(kKind331Id) != 1) return -1;
        Mode(kModeId);
        m = RdAtP89V51_331(kMfgIdAddr);
        d = RdAtP89V51_331(kDevIdAddr);
        sb = RdAtP89V51_331(kSbAddr);
        edc = RdAtP89V51_331(kEdcAddr);
        if (m < 0 || d < 0 || sb < 0 || edc < 0) return -1;
    }
    IdRd = m;
    IdRd2 = d;
    SocketChip::Note(kSbFact, {static_cast<std::uint8_t>(sb)});
    SocketChip::Note(kEdcFact, {static_cast<std::uint8_t>(edc)});
    DbgPrintf("ReadId() MfgIdRd:%02X", m);
    DbgPrintf("ReadId() DevIdRd:%02X", d);
    DbgPrintf("ReadId() SB:%02x", sb);
    DbgPrintf("ReadId() EDC:%02x", edc);
    return 1;
}

int PgmP89V51_331() {
    if (!Layout()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownP89V51_331);
    if (SetupP89V51_331(kKind331Program) != 1) return -1;
    if (BlockCmdP89V51_331(kCmdMainBlock) != 1) return -1;
    Mode(kModeProgram);
    int r = ProgramBlock331(MainBlock331(), AddrHiP89V51_331);
    if (r == 1 && BootBlockOn()) {
        if (BlockCmdP89V51_331(kCmdBootBlock) != 1) return -1;
        Mode(kModeProgram);
        r = ProgramBlock331(BootBlock331(), AddrHiBootP89V51_331);
    }
    if (r == 1 && (svP89V51ClockDouble.Get() & 1) != 0) {
        AddrHigh(kClockDoubleHigh);
        Mode(kModeClockDouble);
        r = PulseCbP89V51_331() == 1 ? QueuedReady() : -1;
        SocketChip::Forget(kEdcFact);
    }
    return r;
}

int RdP89V51_331(int type) {
    if (!Layout()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownP89V51_331);
    if (SetupP89V51_331(kKind331Read) != 1) return -1;
    if (BlockCmdP89V51_331(kCmdMainBlock) != 1) return -1;
    Mode(kModeRead);
    int r = ReadBlock331(MainBlock331(), AddrHiP89V51_331, RdCbP89V51_331, type);
    if (r == 1 && BootBlockOn()) {
        if (BlockCmdP89V51_331(kCmdBootBlock) != 1) return -1;
        Mode(kModeRead);
        r = ReadBlock331(BootBlock331(), AddrHiBootP89V51_331, RdCbBootP89V51_331, type);
    }
    if (r == 1 && type == kRdStore) {
        Mode(kModeId);
        const int sb = RdAtP89V51_331(kSbAddr);
        const int edc = RdAtP89V51_331(kEdcAddr);
        if (sb < 0 || edc < 0) return -1;
        if (SstOrMicrochip()) svP89V51SC.Set(static_cast<std::uint16_t>((sb >> kSbScShift) & (SubAlgo == 3 ? 3 : 1)));
        svP89V51ClockDouble.Set(static_cast<std::uint16_t>((edc >> kEdcClockDoubleBit) & 1));
    }
    return r;
}

int EraP89V51_331() {
    if (!Layout()) return RefusePinMap("8051 socket");
    OpState.BlankChkAfterEra = 1;
    // The boot block goes with the chip erase when the chip in the socket is
    // secured or the option asks for it.
    bool boot = BootBlockOn();
    if (!boot) {
        std::uint8_t sb = 0;
        const auto read = [](SocketChip::Bytes& out) {
            PowerScope power(PowerDownP89V51_331);
            if (SetupP89V51_331(kKind331Id) != 1) return -1;
            return ReadSb(out);
        };
        if (const int r = SocketChip::Byte(kSbFact, 0, sb, read); r != 1) return r;
        boot = (sb & kSbSecured) != 0;
    }
    if (boot && CurOp != kCmdAuto && AskYesNo(MsgText(204) + "\n" + MsgText(198)) == 1) return 3;
    PowerScope power(PowerDownP89V51_331);
    if (SetupP89V51_331(kKind331Erase) != 1) return -1;
    int r;
    if (boot) {
        Mode(kModeChipErase);
        r = StrobeReady(kEraseReadyPolls);
    } else {
        if (BlockCmdP89V51_331(kCmdMainBlock) != 1) return -1;
        Mode(kModeBlockErase);
        r = StrobeReady(kEraseReadyPolls);
    }
    SocketChip::Forget(kSbFact);
    SocketChip::Forget(kEdcFact);
    return r;
}

int SecP89V51_331() {
    if (!Layout()) return RefusePinMap("8051 socket");
    const int steps = SfstSteps();
    if (SstOrMicrochip() && steps < 0) return -1;
    PowerScope power(PowerDownP89V51_331);
    if (SetupP89V51_331(kKind331Security) != 1) return -1;
    int r = 0;
    if (PhilipsOrNxp()) {
        Mode(kLockModes[1]);
        r = PulseCbP89V51_331() == 1 ? QueuedReady() : -1;
    } else if (SstOrMicrochip()) {
        // Each write must finish: the first that times out ends Security.
        const int sc = svP89V51SC.Get();
        if ((sc & 1) != 0 && (r = BlockCmdP89V51_331(kCmdSc0)) != 1) return -1;
        if (SubAlgo == 3 && (sc & 2) != 0 && (r = BlockCmdP89V51_331(kCmdSc1)) != 1) return -1;
        OpState.pgm_d = 0x00;
        for (std::size_t i = 0; i < kLockModes.size(); ++i) {
            if ((steps >> i & 1) == 0) continue;
            Mode(kLockModes[i]);
            r = PulseCbP89V51_331() == 1 ? QueuedReady() : -1;
            if (r != 1) break;
        }
    }
    SocketChip::Forget(kSbFact);
    return r;
}

int OptionP89V51_331() { return ShowDevOptionOf(kAlgoP89v51Boot); }

// ---- Algorithm 415: SST89 with block commands, parallel-port models ----

constexpr int kType415Program = 1, kType415Read = 2;
constexpr int kByteReadyPolls415 = 100;
constexpr std::uint32_t kBlock1First = 0x10000, kBlock1Last = 0x11FFF;
constexpr M51 PinPsen_415 = M51::Psen, PinProg_415 = M51::Ale, PinClk_415 = M51::Xtal1, PinRdy_415 = kReady;

std::uint32_t RdDataUsb_415() { return RawData(); }
void WrData_415(std::uint32_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value & 0xFF);
    PinPulseUs(Pin(PinProg_415), 2, kStrobeUs);
}
std::uint32_t RdData_415() { return StrobeRead(); }
int RdAt_415(std::uint32_t address) { return ReadAt(address); }
int BlockCmd_415(std::uint32_t command) { return BlockCommand(command, kByteReadyPolls415); }
void AddrHiCb_415(std::uint32_t address) { AddrHigh(address >> 8); }
void AddrHiBlk1Cb_415(std::uint32_t address) { AddrHigh(address >> 8); }
void AddrLoCb_415(std::uint32_t address) { AddrLow(address); }
int PulseCb_415() {
    WrData_415(OpState.pgm_d);
    return PollPin(Pin(PinRdy_415), 1, kReadyDelayUs, kByteReadyPolls415);
}
void VfyCb_415() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    RdData_415();
}
int RdCb_415(std::uint32_t address) {
    AddrLow(address);
    RdData_415();
    return 1;
}
int RdBlk1Cb_415(std::uint32_t address) { return RdCb_415(address); }
void PowerOff_415() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(PinClk_415), 0);
    PowerDownSocket();
}

int InitSst_415(int type) {
    USB_Func.ReadFunc = RdDataUsb_415;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    Groups();
    OpState.VCCP = type == kType415Program ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (M51 line : {PinPsen_415, PinProg_415, M51::Ea, M51::Rst}) HwFunc.SetPin(Pin(line), 1);
    SetClkPin(Pin(PinClk_415), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.SetPin(Pin(M51::Rst), 0);
    HwFunc.Delay(100);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(PinPsen_415), 0);
    HwFunc.GndPin(Pin(PinPsen_415), 1);
    HwFunc.DelayMs(10);
    Mode(kModeId);
    if (RdAt_415(kMfgIdAddr) < 0 || RdAt_415(kDevIdAddr) < 0) return -1;
    return 1;
}

int ProgramBlock415(AddrRange range, void (*high)(std::uint32_t)) {
    PulseSteps s;
    s.BatchSetup = high;
    s.CellSetup = AddrLoCb_415;
    s.Pulse = PulseCb_415;
    s.AfterPulse = VfyCb_415;
    return PgmLoop8Vfy(range.first, range.last, s);
}
int ReadBlock415(AddrRange range, void (*high)(std::uint32_t), int (*cell)(std::uint32_t), int type) {
    CellReader rd;
    rd.SetAddress = high;
    rd.addrBlock = 256;
    rd.Issue = cell;
    return WalkRead(range, rd, type);
}

int IdSst_415() {
    if (!Layout()) return RefusePinMap("8051 socket");
    int m = -1, d = -1, sb = -1, edc = -1;
    {
        PowerScope power(PowerOff_415);
        if (InitSst_415(kType415Read) != 1) return -1;
        Mode(kModeId);
        m = RdAt_415(kMfgIdAddr);
        d = RdAt_415(kDevIdAddr);
        sb = RdAt_415(kSbAddr);
        edc = RdAt_415(kEdcAddr);
        if (m < 0 || d < 0 || sb < 0 || edc < 0) return -1;
    }
    IdRd = m;
    IdRd2 = d;
    DbgPrintf("ReadId() MfgIdRd:%02x", m);
    DbgPrintf("ReadId() DevIdRd:%02x", d);
    DbgPrintf("ReadId() SB:%02x", sb);
    DbgPrintf("ReadId() EDC:%02x", edc);
    return 1;
}

int PgmSst_415() {
    if (!Layout()) return RefusePinMap("8051 socket");
    PowerScope power(PowerOff_415);
    if (InitSst_415(kType415Program) != 1) return -1;
    BlockCmd_415(kCmdMainBlock);
    Mode(kModeProgram);
    int r = ProgramBlock415(DeviceRange(), AddrHiCb_415);
    if (r == 1) {
        // The second block follows the first one in the buffer.
        BlockCmd_415(kCmdBootBlock);
        Mode(kModeProgram);
        r = ProgramBlock415({kBlock1First, kBlock1Last}, AddrHiBlk1Cb_415);
    }
    if (r == 1 && (svP89V51ClockDouble.Get() & 1) != 0) {
        AddrHigh(kClockDoubleHigh);
        Mode(kModeClockDouble);
        r = PulseCb_415() == 1 ? QueuedReady() : -1;
    }
    return r;
}

int RdSst_415(int type) {
    if (!Layout()) return RefusePinMap("8051 socket");
    PowerScope power(PowerOff_415);
    if (InitSst_415(kType415Read) != 1) return -1;
    BlockCmd_415(kCmdMainBlock);
    Mode(kModeRead);
    int r = ReadBlock415(DeviceRange(), AddrHiCb_415, RdCb_415, type);
    if (r == 1) {
        BlockCmd_415(kCmdBootBlock);
        Mode(kModeRead);
        r = ReadBlock415({kBlock1First, kBlock1Last}, AddrHiBlk1Cb_415, RdBlk1Cb_415, type);
    }
    if (r == 1 && type == kRdStore) {
        Mode(kModeId);
        const int edc = RdAt_415(kEdcAddr);
        if (edc < 0) return -1;
        svP89V51ClockDouble.Set(static_cast<std::uint16_t>((edc >> kEdcClockDoubleBit) & 1));
    }
    return r;
}

int EraSst_415() {
    if (!Layout()) return RefusePinMap("8051 socket");
    OpState.BlankChkAfterEra = 1;
    PowerScope power(PowerOff_415);
    if (InitSst_415(kType415Program) != 1) return -1;
    Mode(kModeChipErase);
    PinPulseUs(Pin(PinProg_415), 2, kStrobeUs);
    if (PollPin(Pin(PinRdy_415), 1, kReadyDelayUs, kEraseReadyPolls) != 1) return -1;
    return QueuedReady();
}

int SecSst_415() {
    if (!Layout()) return RefusePinMap("8051 socket");
    const int steps = SfstSteps();
    if (steps < 0) return -1;
    PowerScope power(PowerOff_415);
    if (InitSst_415(kType415Program) != 1) return -1;
    OpState.pgm_d = 0x00;
    int r = 0;
    // Lock-table bit 0 is no step of these parts; the first write that
    // times out ends Security.
    for (std::size_t i = 1; i < kLockModes.size() && r != -1; ++i) {
        if ((steps >> i & 1) == 0) continue;
        Mode(kLockModes[i]);
        r = PulseCb_415() == 1 ? QueuedReady() : -1;
    }
    return r;
}

int OptionSst_415() { return ShowDevOptionOf(kAlgoSst89Block); }

}  // namespace

void RegisterSst89Boot() {
    AlgoRecord r;
    r.Group = 9;
    r.ReadId = IdP89V51_331;
    r.Read = RdP89V51_331;
    r.Program = PgmP89V51_331;
    r.Erase = EraP89V51_331;
    r.Security = SecP89V51_331;
    r.Option = OptionP89V51_331;
    AddAlgoRecord(AlgoTableId::Main, kAlgoP89v51Boot, r);

    AlgoRecord b;
    b.Group = 9;
    b.ReadId = IdSst_415;
    b.Read = RdSst_415;
    b.Program = PgmSst_415;
    b.Erase = EraSst_415;
    b.Security = SecSst_415;
    b.Option = OptionSst_415;
    AddAlgoRecord(AlgoTableId::Main, kAlgoSst89Block, b);
}

}  // namespace fennick
