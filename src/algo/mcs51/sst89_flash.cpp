#include "algo/mcs51/sst89_flash.h"

#include <array>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;
constexpr int kGangModel = 3;

// Mode codes (bit 0 P3.7, bit 1 P3.6, bit 2 P2.7, bit 3 P2.6).
constexpr int kModeSignature = 0, kModeRead = 3, kModeProgram = 7, kModeErase0 = 14, kModeErase1 = 8;
// SFST bits 7, 6, 5 and RB bits 0, 1 of the later generation, in the order written.
constexpr std::array<int, 3> kSfstModes{15, 12, 10};
constexpr std::array<int, 2> kRbModes{1, 9};
// SFST[7:5] items "000", "100", "110", "101", "010", "001", "111" as masks
// over (bit 7, bit 6, bit 5) = bit 0, 1, 2; RB[1:0] items "00", "01", "10",
// "11" as masks over (RB0, RB1).
constexpr std::array<std::uint8_t, 7> kSfstMasks{0b000, 0b001, 0b011, 0b101, 0b010, 0b100, 0b111};
constexpr std::array<std::uint8_t, 4> kRbMasks{0b00, 0b01, 0b10, 0b11};
// Lock bytes of the first generation, written at FFFFh: hard lock, block 1
// lock, soft lock.
constexpr std::array<std::uint8_t, 3> kProtectBytes{0x55, 0xF5, 0x05};

constexpr std::uint32_t kLockAddr = 0xFFFF;
constexpr std::uint32_t kBlock1First = 0xF000, kBlock1Last = 0xFFFF, kBlock1ProgramLast = 0xFFFE;
constexpr std::uint32_t kSignatureAddr = 0x30;
constexpr std::uint32_t kWritePulseUs = 10, kReadyDelayUs = 10;
constexpr int kReadyPolls = 20, kUsbReadyPolls = 100, kEraseReadyPolls = 10000;
constexpr int kNoSocket = 0xFF;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 4> kModeLines{M51::P3_7, M51::P3_6, M51::P2_7, M51::P2_6};
constexpr M51 kReady = M51::P3_3, kReadEnable = M51::P2_7;
constexpr std::array<int, 1> kDipCounts{40};

M51Layout layout = M51Layout::Dip40;

int Pin(M51 line) { return M51Pin(line, layout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void Addr(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }
bool Gang() { return HwModel == kGangModel; }
int SocketMask(int socket) { return ~(1 << socket) & 0xFF; }
std::uint32_t RawRead() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

bool LayoutSst89() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins != 40 && pins != 44) return false;
    M51LayoutOf(pins, {kDipCounts, true}, layout);
    return true;
}

// Output enable: the socket-select register on the eight-socket programmer
// (active low, one bit a socket), the read-enable line on the others.
void SelSST89_118(int mask, int level) {
    if (Gang())
        HwFunc.SelSocket(mask);
    else
        HwFunc.SetPin(Pin(kReadEnable), level);
}

void RdByteSST89_118(int mask) {
    SelSST89_118(mask, 0);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    SelSST89_118(kNoSocket, 1);
}

// A byte read now on both kinds of programmer; -1 when the transfer failed.
int ReadNow(int mask) {
    RdByteSST89_118(mask);
    if (!LptDirect && UsbRdData(RawRead) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

void OffSST89_118() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    if (SubAlgo == 0) SetClkPin(Pin(M51::Xtal1), 0);
    HwFunc.Reset();
    PowerDownSocket();
}

int InitSST89_118(int op) {
    USB_Func.ReadFunc = RawRead;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (M51 line : {M51::Psen, M51::Ale, M51::Ea, M51::Rst}) HwFunc.SetPin(Pin(line), 1);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    if (SubAlgo == 0) SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.DelayMs(100);
    Mode(kModeSignature);
    Addr(kSignatureAddr);
    const int m = ReadNow(SocketMask(0));
    Addr(kSignatureAddr + 1);
    const int d = ReadNow(SocketMask(0));
    if (m < 0 || d < 0) return -1;
    IdRd = m;
    IdRd2 = d;
    return 1;
}

void WrByteSST89_118(std::uint32_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value & 0xFF);
    PinPulseUs(Pin(M51::Ale), 2, kWritePulseUs);
}

// The ready line after a write, on the parallel-port models: 1, or -1 when
// it never comes high.
int WaitReadyLpt() {
    for (int i = 0; i < kReadyPolls; ++i) {
        HwFunc.Delay(kReadyDelayUs);
        if (HwFunc.RdPin(Pin(kReady)) == 1) return 1;
    }
    return -1;
}

int PgmByteSST89_118() {
    const std::uint32_t want = OpState.pgm_d & 0xFF;
    if (want == 0xFF) return 1;
    WrByteSST89_118(want);
    if (WaitReadyLpt() != 1) return -1;
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    bool all = true;
    for (int j = 0; j <= (Gang() ? GangIdx : 0); ++j) {
        RdByteSST89_118(SocketMask(j));
        if ((OpState.read_d & 0xFF) != want) all = false;
    }
    return all ? 1 : -1;
}

// The queued form: the write, a hardware wait for RDY, then the verify read.
int PgmByteSST89Usb_118() {
    WrByteSST89_118(OpState.pgm_d);
    PollPin(Pin(kReady), 1, kReadyDelayUs, kUsbReadyPolls);
    return 1;
}
void VerifyReadUsb() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(Pin(kReadEnable), 0);
    HwFunc.DelayQ(2);
    HwFunc.RdGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(Pin(kReadEnable), 1);
}

// Positions the buffer on an absolute buffer address (the 4 KB block lies
// at F000h of the image, whatever the main range).
int BufferAt(std::uint32_t address) {
    if (SetBufPage(address) != 1) return -1;
    OpState.Cur = static_cast<int>(address - static_cast<std::uint32_t>(BufPage) * kBufPageSize);
    return 1;
}

int ProgramRange(std::uint32_t first, std::uint32_t last) {
    if (LptDirect) {
        CellWriter w;
        w.SetAddress = AddrHigh;
        w.addrBlock = 256;
        w.Cell = [](std::uint32_t a) {
            AddrLow(a);
            return PgmByteSST89_118();
        };
        return WalkProgram({first, last}, w);
    }
    PulseSteps s;
    s.BatchSetup = AddrHigh;
    s.CellSetup = AddrLow;
    s.Pulse = PgmByteSST89Usb_118;
    s.AfterPulse = VerifyReadUsb;
    return PgmLoop8Vfy(first, last, s);
}

int PgmSST89_118() {
    if (!LayoutSst89()) return RefusePinMap("8051 socket");
    PowerScope power(OffSST89_118);
    if (InitSST89_118(kSetProgram) != 1) return -1;
    Mode(kModeProgram);
    int r = ProgramRange(ChipStart, ChipEnd);
    // Block 1 without its last byte, FFFFh, which holds the lock settings.
    if (r == 1 && BufferAt(kBlock1First) == 1) r = ProgramRange(kBlock1First, kBlock1ProgramLast);
    return r;
}

int RdSST89_118(int type) {
    if (!LayoutSst89()) return RefusePinMap("8051 socket");
    PowerScope power(OffSST89_118);
    if (InitSST89_118(kSetRead) != 1) return -1;
    Mode(kModeRead);
    CellReader rd;
    rd.SetAddress = AddrHigh;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        AddrLow(a);
        RdByteSST89_118(SocketMask(OpState.SocketNo));
        return 1;
    };
    int r = WalkRead(DeviceRange(), rd, type);
    if (r == 1 && BufferAt(kBlock1First) == 1) r = WalkRead({kBlock1First, kBlock1Last}, rd, type);
    return r;
}

int IdSST89_118() {
    if (!LayoutSst89()) return RefusePinMap("8051 socket");
    PowerScope power(OffSST89_118);
    if (InitSST89_118(kSetRead) != 1) return -1;
    Mode(kModeSignature);
    Addr(kSignatureAddr);
    const int m = ReadNow(SocketMask(0));
    Addr(kSignatureAddr + 1);
    const int d = ReadNow(SocketMask(0));
    if (m < 0 || d < 0) return -1;
    IdRd = m;
    IdRd2 = d;
    return 1;
}

// The verdict of the queued ready waits since the last one.
int QueuedReady() { return LptDirect ? 1 : (UsbFlush() == 1 && USB_PollingErrCheck() == 1 ? 1 : -1); }

int EraSST89_118() {
    if (!LayoutSst89()) return RefusePinMap("8051 socket");
    OpState.BlankChkAfterEra = 1;
    PowerScope power(OffSST89_118);
    if (InitSST89_118(kSetProgram) != 1) return -1;
    Mode(SubAlgo == 0 ? kModeErase0 : kModeErase1);
    PinPulseUs(Pin(M51::Ale), 2, kWritePulseUs);
    if (PollPin(Pin(kReady), 1, kReadyDelayUs, kEraseReadyPolls) != 1) return -1;
    return QueuedReady();
}

// One lock write: the write and its ready wait; what the cell reads back
// afterwards is not the value written, so only the wait is judged.
int LockWrite(std::uint32_t value) {
    WrByteSST89_118(value);
    if (LptDirect) {
        if (WaitReadyLpt() != 1) return -1;
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        for (int j = 0; j <= (Gang() ? GangIdx : 0); ++j) RdByteSST89_118(SocketMask(j));
        return 1;
    }
    PollPin(Pin(kReady), 1, kReadyDelayUs, kUsbReadyPolls);
    VerifyReadUsb();
    return QueuedReady();
}

int SecSST89_118() {
    if (SubAlgo > 1) return -1;
    if (!LayoutSst89()) return RefusePinMap("8051 socket");
    PowerScope power(OffSST89_118);
    if (InitSST89_118(kSetProgram) != 1) return -1;
    Mode(kModeProgram);
    Addr(kLockAddr);
    if (SubAlgo == 0) {
        const int choice = svSstProtect.Get();
        const std::uint8_t v =
            choice >= 0 && choice < 2 ? kProtectBytes[static_cast<std::size_t>(choice)] : kProtectBytes[2];
        return LockWrite(v);
    }
    const int sfst = svSstSfst.Get(), rb = svSstRb.Get();
    const std::uint8_t sfstMask = sfst >= 0 && sfst < 7 ? kSfstMasks[static_cast<std::size_t>(sfst)] : 0;
    const std::uint8_t rbMask = rb >= 0 && rb < 4 ? kRbMasks[static_cast<std::size_t>(rb)] : 0;
    for (std::size_t i = 0; i < kSfstModes.size(); ++i) {
        Mode(kSfstModes[i]);
        if ((sfstMask >> i & 1) != 0 && LockWrite(0) != 1) return -1;
    }
    for (std::size_t i = 0; i < kRbModes.size(); ++i) {
        Mode(kRbModes[i]);
        if ((rbMask >> i & 1) != 0 && LockWrite(0) != 1) return -1;
    }
    return 1;
}

int OptionSST89_118() { return ShowDevOptionOf(kAlgoSst89); }

}  // namespace

void RegisterSst89Flash() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = IdSST89_118;
    r.Read = RdSST89_118;
    r.Program = PgmSST89_118;
    r.Erase = EraSST89_118;
    r.Security = SecSST89_118;
    r.Option = OptionSST89_118;
    AddAlgoRecord(AlgoTableId::Main, kAlgoSst89, r);
}

}  // namespace fennick
