#include "algo/mcs51/rx2_gang.h"

#include <array>

#include "algo/mcs51/mcs51_erase.h"
#include "algo/mcs51/mcs51_gang.h"
#include "algo/mcs51/mcs51_socket.h"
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
#include "engine/operations.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/socket_chip.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5, kSetIdentify = 6, kSetOther = 8;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

// Mode codes on P3.0, P3.1, P3.7, P2.6 (bit 0 to bit 3).
constexpr int kModeRead = 0, kModeErase = 1, kModeProgram = 3, kModeEraseVerify = 4, kModeProgramVerify = 5,
              kModeLock = 6, kModeOptionBytes = 11, kModeSignature = 15;

constexpr int kSocketPin2 = 2;  // high from set-up to power-down
constexpr int kRestLevel = 50;
constexpr int kByteTries = 20;
constexpr int kMaxExtraErasePulses = 100;
constexpr std::uint32_t kErasePulseUs = 500000, kErasePulseShortUs = 320000;
constexpr std::uint32_t kSignatureDelay = 100;

// The security byte: bits 1..3 are the lock bits, 2, 6 or 14 for levels 0..2.
constexpr std::uint8_t kLockMask = 0x0E;
constexpr std::array<std::uint8_t, 3> kLockBytes{2, 6, 14};
constexpr std::array<const char*, 3> kLockTexts{" Device secured!(Lock Bit 1)", " Device secured!(Lock Bits 1,2)",
                                                " Device secured!(Lock Bits 1,2,3)"};
constexpr int kSecNone = 3;
// Under mode 11: security byte, status byte, boot vector, clock byte (bit 7).
constexpr std::string_view kOptionBytesFact = "rx2-option-bytes";
constexpr std::size_t kSecurityByte = 0, kStatusByte = 1, kBootVectorByte = 2, kClockByte = 3;
constexpr std::uint8_t kClockBit = 0x80;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 4> kModeLines{M51::P3_0, M51::P3_1, M51::P3_7, M51::P2_6};
constexpr M51Layout kLayout = M51Layout::Dip40;  // the eight sockets take the 40-pin DIP only

int Pin(M51 line) { return M51Pin(line, kLayout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }
void Addr(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF); }

std::uint32_t eraseWidthUs = kErasePulseUs;

// The eight sockets take the 40-pin DIP only: another package is refused
// before any supply.
bool Layout192() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == 40) return true;
    LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
    return false;
}

std::uint8_t RdSocket89C51Rx2Gang_192(int mask) {
    OpState.read_d = GangReadData(kDataGroup, mask);
    return static_cast<std::uint8_t>(OpState.read_d);
}

// Mode 11's four bytes of one socket: the chip is powered.
int ReadOptionBytes(int socket, SocketChip::Bytes& out) {
    Mode(kModeOptionBytes);
    out.assign(4, 0);
    for (std::size_t a = 0; a < out.size(); ++a) {
        Addr(static_cast<std::uint32_t>(a));
        out[a] = RdSocket89C51Rx2Gang_192(GangOnly(socket));
    }
    Mode(kModeRead);
    Addr(0);
    return 1;
}

int OptionByte(int socket, std::size_t index, std::uint8_t& out) {
    return SocketChip::Byte(
        kOptionBytesFact, index, out, [socket](SocketChip::Bytes& b) { return ReadOptionBytes(socket, b); }, socket);
}

// The lock test of a set-up, on the chip in each socket it names.
int RefuseSecured(int first, int last) {
    for (int s = first; s <= last; ++s) {
        std::uint8_t sec = 0;
        if (OptionByte(s, kSecurityByte, sec) != 1) return -1;
        const std::uint8_t bits = sec & kLockMask;
        for (std::size_t i = 0; i < kLockBytes.size(); ++i)
            if (bits == kLockBytes[i]) LogPrintf("%s", kLockTexts[i]);
        if (bits != 0) return -1;
    }
    return 1;
}

void Off89C51Rx2Gang_192() {
    HwFunc.SetPin(Pin(M51::P3_3), 1);
    SupplyPinSwitch(1, Pin(M51::Ea), 0, kRestLevel);
    HwFunc.Delay(200);
    HwFunc.VccOnOff(0, OpState.VCCP);
    GangClock(false);
    HwFunc.SetPin(kSocketPin2, 0);
    HwFunc.SetPin(Pin(M51::P3_2), 0);
    PowerDownSocket();
}

// Set-up and power-up under the caller's power scope: op 6 ReadId and
// Security, 1 program, 2 read. Except for op 6 a chip that shows lock bits
// is refused; Read looks at its own socket, the others at every socket in use.
int Init89C51Rx2Gang_192(int op) {
    M51PinGroup(kAddrGroup, kAddrLines, kLayout);
    M51PinGroup(kDataGroup, kDataLines, kLayout);
    M51PinGroup(kModeGroup, kModeLines, kLayout);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 0;
    eraseWidthUs = SubAlgo == 0 ? kErasePulseUs : kErasePulseShortUs;
    OpState.VCCP = op == kSetProgram || op == kSetErase || op == kSetOther ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(3, 47);
    HwFunc.SetPin(Pin(M51::P3_2), 0);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    Mode(kModeRead);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.SetPin(Pin(M51::P3_3), 1);
    GangSelect(kGangLinesHigh);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    GangClock(true);
    HwFunc.SetPin(Pin(M51::P3_2), 1);
    HwFunc.DelayMs(10);
    SupplyPinSwitch(1, Pin(M51::Ea), 1, pg.Vpp / 10);
    HwFunc.SetPin(Pin(M51::P3_3), 0);
    if (op != kSetIdentify) {
        const bool one = op == kSetRead;
        if (RefuseSecured(one ? GangSocketNo() : 0, one ? GangSocketNo() : GangLast()) != 1) return -1;
    }
    HwFunc.SetPin(kSocketPin2, 1);
    return 1;
}

int Pulse89C51Rx2Gang_192(std::uint32_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value & 0xFF);
    PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    return 1;
}

std::uint8_t ReadSocket(int socket) { return RdSocket89C51Rx2Gang_192(GangOnly(socket)); }

// The byte in pgm_d at the address on the lines, on every socket at once;
// a socket that does not take it within the tries drops out of the step.
int PgmByte89C51Rx2Gang_192(int programMode, int verifyMode) {
    const std::uint32_t value = OpState.pgm_d & 0xFF;
    if (value == static_cast<std::uint32_t>(OpState.blankchar)) return 1;
    return GangByte(
        static_cast<std::uint8_t>(value), kByteTries,
        [&] {
            Mode(programMode);
            Pulse89C51Rx2Gang_192(value);
            Mode(verifyMode);
            return 1;
        },
        ReadSocket);
}

void EraPulse89C51Rx2Gang_192(int mode) {
    Mode(mode);
    PinPulseUs(Pin(M51::Ale), 2, eraseWidthUs);
}

// The option bytes of the chip being read (its own socket), logged.
int ShowStatus89C51Rx2Gang_192() {
    std::uint8_t status = 0, boot = 0, clock = 0;
    const int s = OpState.SocketNo;
    if (OptionByte(s, kStatusByte, status) != 1 || OptionByte(s, kBootVectorByte, boot) != 1 ||
        OptionByte(s, kClockByte, clock) != 1)
        return -1;
    LogPrintf(" Status Byte      : %02Xh", status);
    LogPrintf(" Boot Vector Byte : %02Xh", boot);
    if (SubAlgo != 0) LogPrintf(" Clock            : %s", (clock & kClockBit) ? "12x Clock" : "6x Clock ");
    return 1;
}

int Id89C51Rx2Gang_192() {
    GangBegin();
    if (!Layout192()) return -1;
    PowerScope power(Off89C51Rx2Gang_192);
    if (Init89C51Rx2Gang_192(kSetIdentify) != 1) return -1;
    Mode(kModeSignature);
    std::array<std::uint8_t, 3> signature{};
    for (std::size_t a = 0; a < signature.size(); ++a) {
        Addr(static_cast<std::uint32_t>(a));
        HwFunc.Delay(kSignatureDelay);
        signature[a] = static_cast<std::uint8_t>(RdSocket89C51Rx2Gang_192(GangOnly(0)));
    }
    SocketChip::Bytes option;
    ReadOptionBytes(0, option);
    SocketChip::Note(kOptionBytesFact, option, 0);
    power.Off();
    IdRd = signature[0];
    IdRd2 = signature[1];
    return 1;
}

int Rd89C51Rx2Gang_192(int type) {
    GangBegin();
    if (!Layout192()) return -1;
    PowerScope power(Off89C51Rx2Gang_192);
    if (Init89C51Rx2Gang_192(kSetRead) != 1) return -1;
    Mode(kModeRead);
    int r = GangWalkRead(DeviceRange(), {AddrHigh, AddrLow}, RdSocket89C51Rx2Gang_192, false, type);
    if (r == 1 && type == kRdStore) r = ShowStatus89C51Rx2Gang_192();
    return r;
}

int Pgm89C51Rx2Gang_192() {
    GangBegin();
    if (!Layout192()) return -1;
    PowerScope power(Off89C51Rx2Gang_192);
    if (Init89C51Rx2Gang_192(kSetProgram) != 1) return -1;
    return GangResult(GangWalkProgram(DeviceRange(), {AddrHigh, AddrLow},
                                      [] { return PgmByte89C51Rx2Gang_192(kModeProgram, kModeProgramVerify); }));
}

int Era89C51Rx2Gang_192() {
    GangBegin();
    if (!Layout192()) return -1;
    int r = 1;
    {
        PowerScope power(Off89C51Rx2Gang_192);
        if (Init89C51Rx2Gang_192(kSetProgram) != 1) return -1;
        // Every byte of every socket to 0x00 first.
        const AddrRange range = DeviceRange();
        M51ZeroFillSteps fill;
        fill.SetAddress = AddrHigh;
        fill.Cell = [](std::uint32_t a) {
            AddrLow(a);
            OpState.pgm_d = 0;
            return PgmByte89C51Rx2Gang_192(kModeProgram, kModeProgramVerify);
        };
        r = M51ZeroFill(range, fill);
        if (r != 1) return r;
        LogPrintf(" Program all ok!");
        ResetStatus();
        Mode(kModeEraseVerify);
        // The scan reads every socket in use at each address; one erase pulse
        // for each socket that is not blank there, then the address is read
        // again, until every socket is blank or the extra pulses run out.
        unsigned failing = 0;
        int extra = 0;
        M51EraseSteps erase;
        erase.passes = kMaxExtraErasePulses + 1;  // the check after the last pulse too
        erase.pulseFirst = false;
        erase.resume = M51Resume::AtCell;
        erase.Check = [&](std::uint32_t from, std::uint32_t& failAt) {
            for (std::uint32_t a = from;; ++a) {
                OpState.CurAddr = a;
                if (const int e = AddrModCheck(a); e != 1) return e;
                if (a == from || (a & 0xFF) == 0) AddrHigh(a);
                AddrLow(a);
                failing = 0;
                for (int j = 0; j <= GangLast(); ++j)
                    if (GangLive(j) && ReadSocket(j) != 0xFF) failing |= 1u << j;
                if (failing != 0) {
                    failAt = a;
                    return 0;
                }
                if (a >= range.last) return 1;
            }
        };
        erase.Pulse = [&] {
            for (int j = 0; j <= GangLast(); ++j) {
                if (!((failing >> j) & 1u)) continue;
                if (++extra > kMaxExtraErasePulses) return -1;
                EraPulse89C51Rx2Gang_192(kModeErase);
                Mode(kModeEraseVerify);
            }
            return 1;
        };
        r = M51EraseUntilBlank(range, erase);
    }
    // The pulses cleared the lock bits along with the array.
    for (int s = 0; s <= GangLast(); ++s) SocketChip::Forget(kOptionBytesFact, s);
    return GangResult(r);
}

int Sec89C51Rx2Gang_192() {
    const int level = svRx2SecMode.Get();
    if (level == kSecNone) return 1;
    GangBegin();
    if (level < 0 || level > kSecNone) {
        LogPrintf("-Security level %d is not offered", level);
        return -1;
    }
    if (!Layout192()) return -1;
    int r = 1;
    {
        PowerScope power(Off89C51Rx2Gang_192);
        if (Init89C51Rx2Gang_192(kSetIdentify) != 1) return -1;
        Mode(kModeLock);
        for (int i = 0; i <= level; ++i) {
            Addr(static_cast<std::uint32_t>(i));
            Pulse89C51Rx2Gang_192(0);
        }
        Addr(0);
        Mode(kModeOptionBytes);
        // Every socket in use must show the level, not only the first; a
        // chip that does not fails its own socket.
        const std::uint8_t want = kLockBytes[static_cast<std::size_t>(level)];
        for (int j = 0; j <= GangLast(); ++j) {
            OpState.read_d = ReadSocket(j) & kLockMask;
            if (OpState.read_d != want && !GangDrop(j, want)) r = -1;
        }
    }
    for (int s = 0; s <= GangLast(); ++s) SocketChip::Forget(kOptionBytesFact, s);
    return GangResult(r);
}

int Option89C51Rx2Gang_192() { return ShowDevOptionOf(kAlgoRx2Gang); }

}  // namespace

void RegisterRx2Gang() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id89C51Rx2Gang_192;
    r.Read = Rd89C51Rx2Gang_192;
    r.Program = Pgm89C51Rx2Gang_192;
    r.Erase = Era89C51Rx2Gang_192;
    r.Security = Sec89C51Rx2Gang_192;
    r.Option = Option89C51Rx2Gang_192;
    AddAlgoRecord(AlgoTableId::M3, kAlgoRx2Gang, r);
}

}  // namespace fennick
