#include "algo/mcs51/p89c51_flash.h"

#include <array>
#include <deque>
#include <string_view>

#include "algo/mcs51/mcs51_erase.h"
#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/socket_chip.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5;
constexpr int kAddrGroup = 0, kDataGroup = 1;
constexpr int kRestLevel = 50, kProgramPull = 30;

// Levels of P2.6, P2.7 (the read enable), P3.6 and P3.7. In the read modes
// P2.7 stays high until a read strobe pulls it low.
struct Levels {
    int p26, p27, p36, p37;
};
constexpr Levels kCodeProgram{0, 1, 1, 1}, kCodeRead{0, 1, 1, 1}, kSignature{0, 1, 0, 0}, kEncTable{0, 1, 0, 1},
    kChipErase{1, 0, 0, 0};
constexpr std::array<Levels, 3> kLockBits{{{1, 1, 1, 1}, {1, 1, 0, 0}, {1, 0, 1, 0}}};
constexpr int kLockPulses = 10, kEncPulses = 10;

constexpr std::uint32_t kSignatureAddr = 0x30;
constexpr std::string_view kSignatureFact = "89C51 signature";
constexpr std::uint32_t kEraseUs = 80000, kFinalEraseUs = 240000;
constexpr std::uint32_t kZeroFillEnd = 0x1FFF;  // the pre-programming covers 8 KB whatever the part's size
constexpr int kZeroFillEncBytes = 32, kErasePasses = 50;

constexpr std::array<M51, 14> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5, M51::P1_6,
                                         M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3, M51::P2_4, M51::P2_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<int, 1> kDipCounts{40};

M51Layout layout = M51Layout::Dip40;
int vppLevel = 0;  // the programming level of channel 1 during pulses

int Pin(M51 line) { return M51Pin(line, layout); }
void SetLevels(const Levels& l) {
    HwFunc.SetPin(Pin(M51::P2_6), l.p26);
    HwFunc.SetPin(Pin(M51::P2_7), l.p27);
    HwFunc.SetPin(Pin(M51::P3_6), l.p36);
    HwFunc.SetPin(Pin(M51::P3_7), l.p37);
}
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 13, (a >> 8) & 0x3F); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

std::uint32_t RdBack89C51_196() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

bool Layout89C51() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins != 40 && pins != 44) return false;
    M51LayoutOf(pins, {kDipCounts, true}, layout);
    return true;
}

void Off89C51_196() {
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.VppPin(Pin(M51::Ea), 0);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    for (int p = 1; p <= 48; ++p) HwFunc.SetPin(p, 0);
    HwFunc.DelayMs(10);
    HwFunc.Reset();
    PowerDownSocket();
}

int Init89C51_196(int kind) {
    USB_Func.ReadFunc = RdBack89C51_196;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    OpState.BlankChkAfterEra = 1;
    vppLevel = pg.Vpp / 10;
    OpState.VCCP = kind == kSetProgram || kind == kSetErase ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, kind == kSetProgram ? kProgramPull : OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(kRestLevel, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(1);
    HwFunc.VppPin(Pin(M51::Ea), 1);  // channel 1, still at 5.0 V
    HwFunc.Delay(100);
    return 1;
}

// The read enable pulled low for one read (direct models: into read_d).
void ReadEnablePulse() {
    HwFunc.SetPin(Pin(M51::P2_7), 0);
    HwFunc.Delay(20);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
}

void RdStrobe89C51_196() {
    ReadEnablePulse();
    HwFunc.Delay(10);
}

// The byte at a 14-bit address, executed now; -1 when the transfer failed.
int RdByte89C51_196(std::uint32_t address) {
    HwFunc.SetGroup(kAddrGroup, 0, 13, address & 0x3FFF);
    ReadEnablePulse();
    if (!LptDirect && UsbRdData(RdBack89C51_196) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

void PgmPulses89C51_196(int count) {
    HwFunc.SetLevel(1, vppLevel);
    HwFunc.Delay(10);
    for (int i = 0; i < count; ++i) {
        PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.Delay(10);
    }
    HwFunc.SetLevel(1, kRestLevel);
    HwFunc.Delay(10);
}

void EraPulse89C51_196(std::uint32_t width) {
    SetLevels(kChipErase);
    HwFunc.SetLevel(1, vppLevel);
    HwFunc.Delay(20);
    PinPulseUs(Pin(M51::Ale), 2, width);
    HwFunc.SetLevel(1, kRestLevel);
    HwFunc.Delay(10);
}

// One page: a pulse for every byte that is not blank, each read back at
// once, the reads compared when the page is done.
int PgmPage89C51_196() {
    const std::uint32_t first = OpState.CurAddr;
    const int n = CurPageCells();
    ReserveCmpBuf(static_cast<std::size_t>(n));
    // The high address at every page, also the first one of a range that
    // starts inside a 256-byte block.
    AddrHigh(first);
    for (int i = 0; i < n; ++i) {
        const auto want = static_cast<std::uint8_t>(PageCell(8, i));
        if (want == 0xFF) continue;
        AddrLow(first + static_cast<std::uint32_t>(i));
        HwFunc.SetGroup(kDataGroup, 0, 7, want);
        PgmPulses89C51_196(1);
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        RdStrobe89C51_196();
        if (LptDirect) CmpBuf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(OpState.read_d);
    }
    if (!LptDirect) {
        if (UsbExecute() != 1) return -1;
        for (int i = 0; i < n; ++i)
            if (PageCell(8, i) != 0xFF)
                CmpBuf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(RdBack89C51_196());
    }
    for (int i = 0; i < n; ++i) {
        const auto want = static_cast<std::uint8_t>(PageCell(8, i));
        if (want == 0xFF || CmpBuf[static_cast<std::size_t>(i)] == want) continue;
        const std::uint32_t at = first + static_cast<std::uint32_t>(i);
        DbgPrintf("%02x %02x %02x", at, CmpBuf[static_cast<std::size_t>(i)], want);
        OpState.CurAddr = at;
        OpState.Cur += i * OpState.BuffInc;
        OpState.MismatchAt = static_cast<std::int64_t>(OpState.BankNo) * OpState.BankSize + OpState.Cur;
        return -1;
    }
    return 1;
}

int ReadSignature(SocketChip::Bytes& out) {
    SetLevels(kSignature);
    out.assign(3, 0);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const int v = RdByte89C51_196(kSignatureAddr + i);
        if (v < 0) return -1;
        out[i] = static_cast<std::uint8_t>(v);
    }
    return 1;
}

int Id89C51_196() {
    if (!Layout89C51()) return RefusePinMap("8051 socket");
    SocketChip::Bytes sig;
    {
        PowerScope power(Off89C51_196);
        Init89C51_196(kSetRead);
        if (ReadSignature(sig) != 1) return -1;
    }
    SocketChip::Note(kSignatureFact, sig);
    IdRd = sig[0];
    IdRd2 = sig[1];
    return 1;
}

int Rd89C51_196(int type) {
    if (!Layout89C51()) return RefusePinMap("8051 socket");
    PowerScope power(Off89C51_196);
    Init89C51_196(kSetRead);
    SetLevels(kCodeRead);
    std::deque<std::uint32_t> issued;
    CellReader rd;
    rd.SetAddress = AddrHigh;
    rd.addrBlock = 256;
    rd.Issue = [&](std::uint32_t a) {
        AddrLow(a);
        RdStrobe89C51_196();
        issued.push_back(a);
        return 1;
    };
    // Code reads are decoded on both kinds of programmer, each by its own
    // device address.
    rd.Value = [&] {
        const std::uint32_t a = issued.empty() ? 0 : issued.front();
        if (!issued.empty()) issued.pop_front();
        const std::uint32_t raw = LptDirect ? (OpState.read_d & 0xFF) : RdBack89C51_196();
        return static_cast<std::uint32_t>(M51DecodeRead(static_cast<std::uint8_t>(raw), a));
    };
    return WalkRead(DeviceRange(), rd, type);
}

int Pgm89C51_196() {
    if (!Layout89C51()) return RefusePinMap("8051 socket");
    PowerScope power(Off89C51_196);
    Init89C51_196(kSetProgram);
    SetLevels(kCodeProgram);
    return PgmLoop8Page(ChipStart, ChipEnd, PgmPage89C51_196);
}

void LockBits(int level) {
    HwFunc.SetGroup(kDataGroup, 0, 7, 0xFF);
    SetLevels(kLockBits[0]);
    PgmPulses89C51_196(kLockPulses);
    if (level != 0) {
        SetLevels(kLockBits[1]);
        PgmPulses89C51_196(kLockPulses);
    }
    if (level == 2) {
        SetLevels(kLockBits[2]);
        PgmPulses89C51_196(kLockPulses);
    }
}

int Sec89C51_196() {
    if (!Layout89C51()) return RefusePinMap("8051 socket");
    OpState.pgm_d = 0xFF;
    PowerScope power(Off89C51_196);
    Init89C51_196(kSetProgram);
    LockBits(svSecMode.Get());
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    return UsbFlush() == 1 ? 1 : -1;
}

int PgmEnc_196() {
    if (!Layout89C51()) return RefusePinMap("8051 socket");
    PowerScope power(Off89C51_196);
    Init89C51_196(kSetProgram);
    SetLevels(kEncTable);
    M51WriteEncTable([](int i, std::uint8_t key) {
        UpdateProgress(static_cast<std::uint32_t>(i));
        HwFunc.SetGroup(kAddrGroup, 0, 13, static_cast<std::uint64_t>(i));
        HwFunc.SetGroup(kDataGroup, 0, 7, key);
        PgmPulses89C51_196(kEncPulses);
    });
    return UsbFlush() == 1 ? 1 : -1;
}

// Every code cell up to 8 KB, 32 table bytes and the lock bits to 0, so
// that the erase starts from an evenly programmed array.
int ProgramAllZero() {
    SetLevels(kCodeProgram);
    HwFunc.SetGroup(kDataGroup, 0, 7, 0);
    M51ZeroFillSteps z;
    z.SetAddress = AddrHigh;
    z.Cell = [](std::uint32_t a) {
        AddrLow(a);
        PgmPulses89C51_196(1);
        return 1;
    };
    if (const int r = M51ZeroFill({ChipStart, kZeroFillEnd}, z); r != 1) return r;
    SetLevels(kEncTable);
    for (int i = 0; i < kZeroFillEncBytes; ++i) {
        HwFunc.SetGroup(kAddrGroup, 0, 13, static_cast<std::uint64_t>(i));
        PgmPulses89C51_196(kEncPulses);
    }
    for (const Levels& l : kLockBits) {
        SetLevels(l);
        PgmPulses89C51_196(kLockPulses);
    }
    DbgPrintf(" Program all ok!");
    ResetStatus();
    return 1;
}

int Era89C51_196() {
    if (!Layout89C51()) return RefusePinMap("8051 socket");
    PowerScope power(Off89C51_196);
    Init89C51_196(kSetProgram);
    EraPulse89C51_196(kEraseUs);
    if (const int r = ProgramAllZero(); r != 1) return r;
    EraPulse89C51_196(kEraseUs);
    M51EraseSteps e;
    e.passes = kErasePasses;
    e.pulseFirst = true;
    e.resume = M51Resume::AtCell;
    // Each pass is a pulse and a fresh power-up with the read supply of an erase.
    e.Pulse = [] {
        EraPulse89C51_196(kEraseUs);
        Off89C51_196();
        Init89C51_196(kSetErase);
        SetLevels(kCodeProgram);
        return 1;
    };
    e.reader.SetAddress = AddrHigh;
    e.reader.addrBlock = 256;
    // The blank pass reads byte by byte, without the strobe's closing wait.
    e.reader.Issue = [](std::uint32_t a) {
        AddrLow(a);
        ReadEnablePulse();
        return 1;
    };
    const int r = M51EraseUntilBlank({0, ChipEnd}, e);
    if (r == 3) return r;
    EraPulse89C51_196(kFinalEraseUs);
    SocketChip::Forget(kSignatureFact);
    return r;
}

int Option89C51_196() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

void Register89C51Flash() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id89C51_196;
    r.Read = Rd89C51_196;
    r.Program = Pgm89C51_196;
    r.Erase = Era89C51_196;
    r.Security = Sec89C51_196;
    r.Option = Option89C51_196;
    AddAlgoRecord(AlgoTableId::Main, kAlgo89C51, r);
    RegisterEncryptRoutine(kAlgo89C51, false, PgmEnc_196);
}

}  // namespace fennick
