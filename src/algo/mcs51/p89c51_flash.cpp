#include "algo/mcs51/p89c51_flash.h"

#include <array>
#include <deque>
#include <string_view>

#include "algo/mcs51/mcs51_socket.h"
#include "algo/mcs51/p89c51_steps.h"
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

using namespace p89c51;

constexpr std::uint32_t kSignatureAddr = 0x30;
constexpr std::string_view kSignatureFact = "89C51 signature";
M51Layout layout = M51Layout::Dip40;

int Pin(M51 line) { return M51Pin(line, layout); }
void SetLevels(const Levels& l) {
    HwFunc.SetPin(Pin(M51::P2_6), l.p26);
    HwFunc.SetPin(Pin(M51::P2_7), l.p27);
    HwFunc.SetPin(Pin(M51::P3_6), l.p36);
    HwFunc.SetPin(Pin(M51::P3_7), l.p37);
}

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

int ProgPin() { return Pin(M51::Ale); }
// The blank pass reads byte by byte, without the strobe's closing wait.
void EraPulse89C51_196(std::uint32_t widthUs);
constexpr Socket kSingle{SetLevels, Off89C51_196, Init89C51_196, ProgPin, ReadEnablePulse, EraPulse89C51_196, false};
// One erase pulse in the chip-erase mode at the programming level.
void EraPulse89C51_196(std::uint32_t widthUs) { ErasePulse(kSingle, widthUs); }

void PgmPulses89C51_196(int count) { Pulses(kSingle, count); }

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
    return M51DecodedRead(
        AddrHigh,
        [](std::uint32_t a) {
            AddrLow(a);
            RdStrobe89C51_196();
        },
        RdBack89C51_196, M51DecodeByte, type);
}

int Pgm89C51_196() {
    if (!Layout89C51()) return RefusePinMap("8051 socket");
    PowerScope power(Off89C51_196);
    Init89C51_196(kSetProgram);
    SetLevels(kCodeProgram);
    return PgmLoop8Page(ChipStart, ChipEnd, PgmPage89C51_196);
}

int Sec89C51_196() {
    if (!Layout89C51()) return RefusePinMap("8051 socket");
    OpState.pgm_d = 0xFF;
    PowerScope power(Off89C51_196);
    Init89C51_196(kSetProgram);
    LockBits(kSingle, svSecMode.Get());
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

int Era89C51_196() {
    if (!Layout89C51()) return RefusePinMap("8051 socket");
    PowerScope power(Off89C51_196);
    Init89C51_196(kSetProgram);
    const int r = Erase(kSingle);
    if (r == 3) return r;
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
