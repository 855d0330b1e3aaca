#include "algo/mcs51/p89c51rx_flash.h"

#include <array>
#include <string_view>

#include "algo/mcs51/mcs51_erase.h"
#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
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
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;
constexpr int kRestLevel = 50;

// The mode codes of a generation (bit 0 P3.0, bit 1 P3.1, bit 2 P3.7, bit 3
// P2.6); -1 where the generation has no such mode.
struct RxModes {
    int codeProgram, codeRead, programVerify, erase, blankCheck, lockProgram, optionProgram, clockProgram, optionRead,
        optionErase, signature, idLockRead, lockErase, zeroFill, zeroFill2, zeroFill3, closingErase, closingOption;
};
// Device addresses of the identification bytes and of the lock and option cells.
struct RxAddrs {
    std::array<std::uint32_t, 7> id;
    std::array<std::uint32_t, 3> lockProgram;
    std::uint32_t lockRead;
    std::array<std::uint32_t, 3> optionProgram;  // status byte, boot vector, clock bit
    std::array<std::uint32_t, 3> optionRead;
};
struct RxGeneration {
    RxModes mode;
    RxAddrs addr;
    int eraseTries;  // blank-check passes of the erase
};
constexpr std::array<RxGeneration, 2> kGenerations{{
    {{3, 0, 5, 1, 4, 6, 10, 13, 11, 8, 15, 11, 14, 3, -1, -1, -1, -1},
     {{0, 1, 2, 0, 1, 2, 3}, {0, 1, 2}, 0, {0, 1, 1}, {1, 2, 3}},
     100},
    {{1, 0, 1, 7, 10, 2, 2, 2, 15, 9, 15, 15, -1, 3, 4, 5, 12, 14},
     {{0x5000, 0x6000, 0x4000, 0x3000, 0, 0x1000, 0x2000},
      {0x3000, 0x4000, 0x5000},
      0x3000,
      {0, 0x1000, 0x2000},
      {0, 0x1000, 0x2000}},
     256},
}};

// Identification bytes: manufacturer, device id low and high, lock byte,
// status byte, boot vector, clock byte (bit 7 the clock bit).
constexpr std::size_t kIdLock = 3, kIdStatus = 4, kIdBoot = 5, kIdClock = 6;
constexpr std::string_view kIdFact = "89C51Rx identification";
constexpr std::uint8_t kLockMask = 0x0E;
constexpr std::array<std::uint8_t, 3> kLockBytes{2, 6, 14};  // lock bits 1; 1, 2; 1, 2, 3
constexpr std::array<const char*, 3> kLockLines{"-%s (Lock Bit 1)", "-%s (Lock Bits 1,2)", "-%s (Lock Bits 1,2,3)"};
constexpr int kSecNone = 3;

constexpr std::uint32_t kExtraFlag = 0x100, kCloseFlag = 0x200;
constexpr std::uint32_t kExtraBase = 0x7000, kExtraBytes = 4096;
constexpr std::uint32_t kEraseUs0 = 500000, kEraseUsOther = 320000, kEraseUsGen1 = 190000;
constexpr std::uint32_t kOptionRetryUs = 15000, kClosingUs = 290000;
constexpr int kOptionEraseTries = 10, kOptionTries = 20, kClosingPulses = 5;
constexpr std::uint32_t kBlankCheckAddr = 4;  // the address of the erase and option-erase pulses

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 4> kModeLines{M51::P3_0, M51::P3_1, M51::P3_7, M51::P2_6};
constexpr M51 kCe = M51::P3_3, kOe = M51::P2_7;
constexpr std::array<int, 1> kDipCounts{40};

M51Layout layout = M51Layout::Dip40;
const RxGeneration* gen = &kGenerations[0];
std::uint32_t eraseUs = kEraseUs0;
// While the extra region is read: its first byte reads as the buffer's own.
bool extraRule = false;

int Pin(M51 line) { return M51Pin(line, layout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void Addr(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }
bool Extra() { return (CurDev.DevFlags & kExtraFlag) != 0; }

// The extra region's image follows the code in the buffer; its first byte,
// which the chip keeps for itself, reads as the buffer's own byte (0xFF in a
// blank check).
std::uint32_t ExtraBufAddr() { return BufStart + (ChipEnd - ChipStart + 1); }
std::int64_t extraFirstCell = -1;  // the walk's buffer cell of that byte
bool AtExtraFirstByte() {
    return extraRule && static_cast<std::int64_t>(OpState.BankNo) * OpState.BankSize + OpState.Cur == extraFirstCell;
}
std::uint32_t ExtraRule(std::uint32_t v) {
    if (!AtExtraFirstByte()) return v;
    return OpType == 0 ? 0xFF : GetBufByte(ExtraBufAddr());
}

std::uint32_t RdBack89C51Rx_192() {
    return ExtraRule(static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF));
}

void Off89C51Rx_192() {
    SupplyPinSwitch(1, Pin(M51::Ea), 0, kRestLevel);
    HwFunc.Delay(200);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    UsbFlush();
    PowerDownSocket();
}

// The socket layout of the package; none for a package without the 40- or
// 44-pin wiring, which is refused before any supply.
bool Layout89C51Rx() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins != 40 && pins != 44) return false;
    M51LayoutOf(pins, {kDipCounts, true}, layout);
    return true;
}

int Init89C51Rx_192(int op) {
    USB_Func.ReadFunc = RdBack89C51Rx_192;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    extraRule = false;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    gen = &kGenerations[SubAlgo1 == 1 ? 1 : 0];
    eraseUs = SubAlgo1 == 1 ? kEraseUsGen1 : SubAlgo == 0 ? kEraseUs0 : kEraseUsOther;
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 0;  // the erase checks for itself
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    Mode(0);
    for (M51 line : {kCe, kOe, M51::Rst, M51::Ale}) HwFunc.SetPin(Pin(line), 1);
    if (SubAlgo1 == 0) {
        HwFunc.SetPin(Pin(M51::Psen), 0);
        HwFunc.GndPin(Pin(M51::Psen), 1);
    } else {
        HwFunc.SetPin(Pin(M51::Psen), 1);
    }
    HwFunc.DelayMs(100);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    SupplyPinSwitch(1, Pin(M51::Ea), 1, pg.Vpp / 10);
    if (SubAlgo1 == 1) {
        // The later generation enters its programming mode on PSEN falling
        // after the programming voltage is up.
        HwFunc.SetPin(Pin(M51::Psen), 0);
        HwFunc.GndPin(Pin(M51::Psen), 1);
    }
    return 1;
}

void RdStrobe89C51Rx_192() {
    HwFunc.SetPin(Pin(kCe), 0);
    HwFunc.SetPin(Pin(kOe), 0);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(kOe), 1);
    HwFunc.SetPin(Pin(kCe), 1);
}

// A strobe read executed now on both kinds of programmer; -1 when the
// transfer failed.
int ReadNow() {
    RdStrobe89C51Rx_192();
    if (!LptDirect &&
        UsbRdData([] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }) < 0)
        return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

void WrStrobe89C51Rx_192(std::uint32_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value & 0xFF);
    HwFunc.SetPin(Pin(kCe), 0);
    PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.SetPin(Pin(kCe), 1);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

void PulseMode89C51Rx_192(int mode, std::uint32_t width) {
    Mode(mode);
    HwFunc.SetPin(Pin(kCe), 0);
    PinPulseUs(Pin(M51::Ale), 2, width);
    HwFunc.SetPin(Pin(kCe), 1);
}

// The seven identification bytes from the chip (powered, in any mode).
int ReadIdBytes(SocketChip::Bytes& out) {
    out.assign(7, 0);
    Mode(gen->mode.signature);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i == kIdLock) Mode(gen->mode.idLockRead);
        Addr(gen->addr.id[i]);
        HwFunc.Delay(100);
        const int v = ReadNow();
        if (v < 0) return -1;
        out[i] = static_cast<std::uint8_t>(v);
    }
    return 1;
}
int IdBytes(SocketChip::Bytes& id) { return SocketChip::Fact(kIdFact, id, ReadIdBytes); }

int Id89C51Rx_192() {
    if (!Layout89C51Rx()) return RefusePinMap("8051 socket");
    SocketChip::Bytes id;
    {
        PowerScope power(Off89C51Rx_192);
        Init89C51Rx_192(kSetRead);
        if (ReadIdBytes(id) != 1) return -1;
    }
    SocketChip::Note(kIdFact, id);
    DbgPrintf("%02x %02x %02x %02x %02x %02x %02x ", id[0], id[1], id[2], id[3], id[4], id[5], id[6]);
    IdRd = id[0];
    IdRd2 = id[2] << 8 | id[1];
    const int op = CurOp;
    if (op != kCmdErase && op != kCmdSecurity && op != kCmdAuto) {
        for (std::size_t i = 0; i < kLockBytes.size(); ++i)
            if ((id[kIdLock] & kLockMask) == kLockBytes[i]) LogPrintf(kLockLines[i], MsgText(193).c_str());
    }
    return 1;
}

// The code range through the engine's read walk, high address at the first
// cell and at 256-byte blocks.
int ReadRange(AddrRange range, std::uint32_t chipBase, int type) {
    CellReader rd;
    rd.SetAddress = [chipBase, first = range.first](std::uint32_t a) { AddrHigh(chipBase + (a - first)); };
    rd.addrBlock = 256;
    rd.Issue = [chipBase, first = range.first](std::uint32_t a) {
        AddrLow(chipBase + (a - first));
        RdStrobe89C51Rx_192();
        if (LptDirect) OpState.read_d = ExtraRule(OpState.read_d);
        return 1;
    };
    return WalkRead(range, rd, type);
}

void ShowOptBytes89C51Rx_192(const SocketChip::Bytes& id) {
    svRxStatusByte.Set(id[kIdStatus]);
    svRxBootVector.Set(id[kIdBoot]);
    const int bit = id[kIdClock] >> 7 & 1;
    svRxClock.Set(static_cast<std::uint16_t>(bit));
    LogPrintf(" Status Byte : %02Xh", id[kIdStatus]);
    LogPrintf(" Boot Vector Byte : %02Xh", id[kIdBoot]);
    if (SubAlgo != 0) LogPrintf(" Clock : %s", (SubAlgo1 == 1) == (bit == 1) ? "6x Clock " : "12x Clock");
}

int Rd89C51Rx_192(int type) {
    if (!Layout89C51Rx()) return RefusePinMap("8051 socket");
    PowerScope power(Off89C51Rx_192);
    Init89C51Rx_192(kSetRead);
    Mode(gen->mode.codeRead);
    int r = ReadRange({ChipStart, ChipEnd}, ChipStart, type);
    if (r == 1 && Extra()) {
        Mode(gen->mode.optionRead);
        extraRule = true;
        extraFirstCell = static_cast<std::int64_t>(OpState.BankNo) * OpState.BankSize + OpState.Cur;
        const std::uint32_t first = ChipEnd + 1;
        r = ReadRange({first, first + kExtraBytes - 1}, kExtraBase, type);
        extraRule = false;
    }
    if (r != 1 || type != 2) return r;
    // The option bytes shown and kept are this chip's, not an earlier one's.
    SocketChip::Bytes id;
    if (IdBytes(id) != 1) return -1;
    ShowOptBytes89C51Rx_192(id);
    return 1;
}

int PamOptionBytesLoop(std::size_t index, int mode) {
    if (index == 2 && (SubAlgo == 0 || svRxClock.Get() == 0)) return 1;
    const std::uint32_t want = OpState.pgm_d & 0xFF;
    for (int i = 0; i < kOptionTries; ++i) {
        Addr(gen->addr.optionProgram[index]);
        Mode(mode);
        WrStrobe89C51Rx_192(want);
        Addr(gen->addr.optionRead[index]);
        Mode(gen->mode.optionRead);
        int v = ReadNow();
        if (v < 0) return -1;
        if (index == 2) v &= 0x80;
        DbgPrintf("PamOptionBytesLoop() addr:%d, i:%02d, pgm_d:%02x, read_d:%02x", static_cast<int>(index), i, want, v);
        if (static_cast<std::uint32_t>(v) == want) return 1;
    }
    return -1;
}

int ProgramOptionBytes() {
    if (SubAlgo1 == 1) {
        Addr(0);
        PulseMode89C51Rx_192(gen->mode.optionErase, eraseUs);
        bool erased = false;
        for (int i = 0; i < kOptionEraseTries && !erased; ++i) {
            Mode(gen->mode.signature);
            Addr(gen->addr.id[kIdStatus]);
            const int sb = ReadNow();
            Addr(gen->addr.id[kIdBoot]);
            const int bv = ReadNow();
            if (sb < 0 || bv < 0) return -1;
            DbgPrintf("ProgramOptionBytes() i:%03d, SB:%02x BV:%02x", i, sb, bv);
            erased = sb == 0 && bv == 0;
            if (erased) break;
            Addr(kBlankCheckAddr);
            PulseMode89C51Rx_192(gen->mode.optionErase, kOptionRetryUs);
        }
        if (!erased) return -1;
        PulseMode89C51Rx_192(gen->mode.closingOption, kClosingUs);
    } else {
        PulseMode89C51Rx_192(gen->mode.optionErase, eraseUs);
    }
    const std::array<std::uint32_t, 3> values{svRxStatusByte.Get() & 0xFFu, svRxBootVector.Get() & 0xFFu,
                                              (svRxClock.Get() & 1u) << 7};
    for (std::size_t i = 0; i < values.size(); ++i) {
        OpState.pgm_d = values[i];
        if (PamOptionBytesLoop(i, i == 2 ? gen->mode.clockProgram : gen->mode.optionProgram) != 1) return -1;
    }
    SocketChip::Forget(kIdFact);
    return 1;
}

// One code byte: CE low, the program mode, a PROG pulse; the read in the
// program-verify mode ends the cycle.
PulseSteps CodeSteps(std::uint32_t chipBase, std::uint32_t first, bool setMode) {
    PulseSteps s;
    s.BatchSetup = [=](std::uint32_t a) { AddrHigh(chipBase + (a - first)); };
    s.CellSetup = [=](std::uint32_t a) { AddrLow(chipBase + (a - first)); };
    s.Pulse = [setMode] {
        HwFunc.SetPin(Pin(kCe), 0);
        if (setMode) Mode(gen->mode.codeProgram);
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
        PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        return 1;
    };
    s.AfterPulse = [setMode] {
        if (setMode) Mode(gen->mode.programVerify);
        HwFunc.SetPin(Pin(kOe), 0);
        const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
        if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
        HwFunc.SetPin(Pin(kOe), 1);
        HwFunc.SetPin(Pin(kCe), 1);
    };
    return s;
}

int Pgm89C51Rx_192() {
    if (!Layout89C51Rx()) return RefusePinMap("8051 socket");
    PowerScope power(Off89C51Rx_192);
    Init89C51Rx_192(kSetProgram);
    int r = PgmLoop8Pulse(ChipStart, ChipEnd, CodeSteps(ChipStart, ChipStart, true));
    if (r == 1 && Extra()) {
        Mode(gen->mode.clockProgram);
        Addr(kExtraBase);
        // The region's first byte belongs to the chip: never programmed.
        const std::uint32_t keep = ExtraBufAddr();
        const std::uint8_t saved = GetBufByte(keep);
        SetBufByte(keep, 0xFF);
        const std::uint32_t first = ChipEnd + 1;
        r = PgmLoop8Pulse(first, first + kExtraBytes - 1, CodeSteps(kExtraBase, first, false));
        SetBufByte(keep, saved);
    }
    if (r == 1) r = ProgramOptionBytes();
    return r;
}

int Sec89C51Rx_192() {
    const int level = svRxSecMode.Get();
    if (level == kSecNone) return 1;
    if (level < 0 || level > 2) {
        LogPrintf("-Lock level %d is not one this part offers", level);
        return -1;
    }
    if (!Layout89C51Rx()) return RefusePinMap("8051 socket");
    PowerScope power(Off89C51Rx_192);
    Init89C51Rx_192(kSetProgram);
    const std::uint8_t expected = kLockBytes[static_cast<std::size_t>(level)];
    Mode(gen->mode.lockProgram);
    M51LockSteps(level, 3, [](int i) {
        Addr(gen->addr.lockProgram[static_cast<std::size_t>(i)]);
        WrStrobe89C51Rx_192(0);
        return 1;
    });
    SocketChip::Forget(kIdFact);
    Mode(gen->mode.optionRead);
    Addr(gen->addr.lockRead);
    const int v = ReadNow();
    if (v < 0) return -1;
    return (v & kLockMask) == expected ? 1 : -1;
}

// Every code cell (or cell of a second area) to 0 in the given mode, the
// buffer left alone.
int ZeroFill89C51Rx_192(std::uint32_t first, std::uint32_t end, int mode) {
    Mode(mode);
    Addr(first);
    M51ZeroFillSteps z;
    z.SetAddress = AddrHigh;
    z.Cell = [](std::uint32_t a) {
        AddrLow(a);
        WrStrobe89C51Rx_192(0);
        return 1;
    };
    const int r = M51ZeroFill({first, end - 1}, z);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    ResetStatus();
    return r;
}

int EraBlankCheck(std::uint32_t size, int tries) {
    M51EraseSteps e;
    e.passes = tries;
    e.resume = M51Resume::AtBlock;
    e.reader.SetAddress = AddrHigh;
    e.reader.addrBlock = 256;
    e.reader.Issue = [](std::uint32_t a) {
        AddrLow(a);
        RdStrobe89C51Rx_192();
        return 1;
    };
    e.Pulse = [] {
        Addr(kBlankCheckAddr);
        PulseMode89C51Rx_192(gen->mode.erase, eraseUs);
        Mode(gen->mode.blankCheck);
        return 1;
    };
    e.Retried = [](int pass, std::uint32_t) { DbgPrintf("EraBlankCheck() Erase Retry:%d", pass); };
    Mode(gen->mode.blankCheck);
    return M51EraseUntilBlank({0, size - 1}, e);
}

int Era89C51Rx_192() {
    if (!Layout89C51Rx()) return RefusePinMap("8051 socket");
    PowerScope power(Off89C51Rx_192);
    Init89C51Rx_192(kSetProgram);
    int r = 1;
    if (SubAlgo1 == 1) {
        r = ZeroFill89C51Rx_192(0, CurDev.Size, gen->mode.zeroFill);
        if (r == 1) r = ZeroFill89C51Rx_192(1, kExtraBytes, gen->mode.zeroFill2);
        if (r == 1) r = ZeroFill89C51Rx_192(2, kExtraBytes, gen->mode.zeroFill3);
        if (r != 1) return r;
        Addr(0);
        PulseMode89C51Rx_192(gen->mode.erase, eraseUs);
        r = EraBlankCheck(CurDev.Size, gen->eraseTries);
        if (r == 1) PulseMode89C51Rx_192(gen->mode.closingErase, kClosingUs);
    } else {
        // The lock state that decides the lock erase is the chip's own.
        std::uint8_t lock = 0;
        if (SocketChip::Byte(kIdFact, kIdLock, lock, ReadIdBytes) != 1) return -1;
        if ((lock & kLockMask) != 0) PulseMode89C51Rx_192(gen->mode.lockErase, eraseUs);
        r = ZeroFill89C51Rx_192(0, CurDev.Size, gen->mode.zeroFill);
        if (r != 1) return r;
        r = EraBlankCheck(CurDev.Size, gen->eraseTries);
        if (r == 1 && (CurDev.DevFlags & kCloseFlag) != 0) {
            // Five closing pulses in the erase mode, then five more with
            // mode code 0 (the part gives the second five no mode of their own).
            for (int i = 0; i < kClosingPulses; ++i) PulseMode89C51Rx_192(gen->mode.erase, eraseUs);
            for (int i = 0; i < kClosingPulses; ++i) PulseMode89C51Rx_192(0, eraseUs);
        }
    }
    SocketChip::Forget(kIdFact);
    return r;
}

int Option89C51Rx_192() { return ShowDevOptionOf(kAlgo89C51Rx); }

}  // namespace

void Register89C51RxFlash() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id89C51Rx_192;
    r.Read = Rd89C51Rx_192;
    r.Program = Pgm89C51Rx_192;
    r.Erase = Era89C51Rx_192;
    r.Security = Sec89C51Rx_192;
    r.Option = Option89C51Rx_192;
    AddAlgoRecord(AlgoTableId::Main, kAlgo89C51Rx, r);
}

}  // namespace fennick
