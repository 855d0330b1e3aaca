#include "algo/mcs51/xa_flash.h"

#include <array>
#include <string_view>

#include "algo/mcs51/mcs51_erase.h"
#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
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

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5, kSetSecurity = 6, kSetId = 20;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;
constexpr int kRestLevel = 50;

// Mode codes (bit 0 P3.0, bit 1 P3.1, bit 2 P3.7, bit 3 P2.6).
constexpr int kModeUnlock = 15, kModeId = 8, kModeProgram = 4, kModeVerify = 6, kModeRead = 0, kModeBlank = 3,
              kModeOptionErase = 9, kModeOptionProgram = 7, kModeLockErase = 14, kModeErase1 = 1, kModeErase2 = 12;
constexpr std::uint32_t kUnlockAddr1 = 0x5555, kUnlockAddr2 = 0xAAAA;
constexpr std::uint32_t kUnlockData1 = 0xAA, kUnlockData2 = 0x55;
constexpr std::uint32_t kUnlockPulseUs = 10, kLongPulseUs = 250000;
constexpr int kVerifyTries = 5, kErasePasses = 30;

// Identification bytes (16, addresses 0..15 in the identification mode).
constexpr std::size_t kIdBytes = 16, kIdBpsw = 0, kIdBpc = 2, kIdStatus = 4, kIdMaker = 6, kIdDevice = 7, kIdLock = 10;
constexpr std::string_view kIdFact = "89C51XA identification";
constexpr std::uint8_t kLockMask = 0x0E;
constexpr std::array<std::uint8_t, 3> kLockBytes{2, 6, 14};
constexpr std::array<const char*, 3> kLevelLines{"-%s (Level 2)", "-%s (Level 3)", "-%s (Level 4)"};
constexpr std::uint32_t kLockBase = 10;  // lock bit i at 10 + 2i
constexpr int kSecNone = 3;
constexpr int kOptionBytes = 5;

// The part sits in its PLCC44 socket: package pin n on socket pin n + 2.
constexpr M51Layout kLayout = M51Layout::Plcc44;
constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 4> kModeLines{M51::P3_0, M51::P3_1, M51::P3_7, M51::P2_6};
constexpr M51 kChipEnable = M51::P3_3, kReadStrobe = M51::P2_7;

int Pin(M51 line) { return M51Pin(line, kLayout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void Addr(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }
std::uint32_t RawRead() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

void Off89C51XA_188() {
    HwFunc.SetPin(Pin(kChipEnable), 1);
    SupplyPinSwitch(1, Pin(M51::Ea), 0, kRestLevel);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    HwFunc.Reset();
    PowerDownSocket();
}

void Init89C51XA_188(int kind) {
    USB_Func.ReadFunc = RawRead;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    M51PinGroup(kAddrGroup, kAddrLines, kLayout);
    M51PinGroup(kDataGroup, kDataLines, kLayout);
    M51PinGroup(kModeGroup, kModeLines, kLayout);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 0;
    const bool program = kind == kSetProgram || kind == kSetErase || kind == kSetSecurity;
    OpState.VCCP = program ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    Mode(0);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.SetPin(Pin(M51::Rst), 0);
    for (M51 line : {kChipEnable, kReadStrobe, M51::Ale}) HwFunc.SetPin(Pin(line), 1);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    SupplyPinSwitch(1, Pin(M51::Ea), 1, pg.Vpp / 10);
    HwFunc.Delay(10);
    HwFunc.SetPin(Pin(kChipEnable), 0);
    HwFunc.Delay(10);
}

void Unlock89C51XA_188() {
    Mode(kModeUnlock);
    for (auto [a, d] : {std::pair{kUnlockAddr1, kUnlockData1}, std::pair{kUnlockAddr2, kUnlockData2}}) {
        Addr(a);
        HwFunc.SetGroup(kDataGroup, 0, 7, d);
        PinPulseUs(Pin(M51::Ale), 2, kUnlockPulseUs);
        HwFunc.DelayQ(3);
    }
}

void RdStrobe89C51XA_188() {
    HwFunc.SetPin(Pin(kReadStrobe), 0);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(kReadStrobe), 1);
}

// A strobe read executed now on both kinds of programmer; -1 when the
// transfer failed.
int ReadNow() {
    RdStrobe89C51XA_188();
    if (!LptDirect && UsbRdData(RawRead) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

void WrPulse89C51XA_188(std::uint32_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value & 0xFF);
    PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.DelayQ(3);
}

void LongPulse89C51XA_188(int mode) {
    Mode(mode);
    PinPulseUs(Pin(M51::Ale), 2, kLongPulseUs);
    HwFunc.DelayQ(3);
}

// Program and verify one byte: programmode and verifymode are the mode codes
// of the write and of the read that checks it.
int PgmVfy89C51XA_188(int programmode, int verifymode) {
    const std::uint32_t want = OpState.pgm_d & 0xFF;
    if (want == static_cast<std::uint32_t>(OpState.blankchar)) return 1;
    for (int i = 0; i < kVerifyTries; ++i) {
        Mode(programmode);
        WrPulse89C51XA_188(want);
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        Mode(verifymode);
        const int v = ReadNow();
        if (v < 0) return -1;
        if (static_cast<std::uint32_t>(v) == want) return 1;
    }
    return -1;
}

int ReadIdBytes(SocketChip::Bytes& out) {
    out.assign(kIdBytes, 0);
    Mode(kModeId);
    if (LptDirect) {
        for (std::size_t i = 0; i < kIdBytes; ++i) {
            Addr(static_cast<std::uint32_t>(i));
            RdStrobe89C51XA_188();
            out[i] = static_cast<std::uint8_t>(OpState.read_d);
        }
        return 1;
    }
    // Queued: the sixteen reads go out in one exchange.
    for (std::size_t i = 0; i < kIdBytes; ++i) {
        Addr(static_cast<std::uint32_t>(i));
        RdStrobe89C51XA_188();
    }
    if (UsbExecute() != 1) return -1;
    for (auto& b : out) b = static_cast<std::uint8_t>(RawRead());
    return 1;
}
int IdBytes(SocketChip::Bytes& id) { return SocketChip::Fact(kIdFact, id, ReadIdBytes); }

int Id89C51XA() {
    SocketChip::Bytes id;
    {
        PowerScope power(Off89C51XA_188);
        Init89C51XA_188(kSetId);
        if (ReadIdBytes(id) != 1) return -1;
    }
    SocketChip::Note(kIdFact, id);
    IdRd = id[kIdMaker];
    IdRd2 = id[kIdDevice];
    DbgPrintf("Id89C51XA() *(ID+0x06):%02X", id[kIdMaker]);
    DbgPrintf("Id89C51XA() *(ID+0x07):%02X", id[kIdDevice]);
    DbgPrintf("Id89C51XA() *(ID+0x0a):%02X", id[kIdLock]);
    const int op = CurOp;
    if (op != kCmdErase && op != kCmdSecurity && op != kCmdAuto) {
        for (std::size_t i = 0; i < kLockBytes.size(); ++i)
            if ((id[kIdLock] & kLockMask) == kLockBytes[i]) LogPrintf(kLevelLines[i], MsgText(193).c_str());
    }
    return 1;
}

CellReader CodeReader() {
    CellReader rd;
    rd.SetAddress = AddrHigh;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        AddrLow(a);
        RdStrobe89C51XA_188();
        return 1;
    };
    return rd;
}

int Rd89C51XA_188(int type) {
    PowerScope power(Off89C51XA_188);
    Init89C51XA_188(kSetRead);
    Mode(type == 0 ? kModeBlank : type == 3 ? kModeVerify : kModeRead);
    const int r = WalkRead(DeviceRange(), CodeReader(), type);
    if (r != 1 || type != 2) return r;
    // The option bytes kept for the next Program are this chip's own.
    SocketChip::Bytes id;
    if (IdBytes(id) != 1) return -1;
    svXaBpsw.Set(static_cast<std::uint16_t>(id[kIdBpsw + 1] << 8 | id[kIdBpsw]));
    svXaBpc.Set(static_cast<std::uint16_t>(id[kIdBpc + 1] << 8 | id[kIdBpc]));
    svXaStatusByte.Set(id[kIdStatus]);
    DbgPrintf("Status Byte : %02Xh", svXaStatusByte.Get());
    DbgPrintf("BPC         : %04Xh", svXaBpc.Get());
    DbgPrintf("BPSW        : %04Xh", svXaBpsw.Get());
    return 1;
}

int Pgm89C51XA_188() {
    PowerScope power(Off89C51XA_188);
    Init89C51XA_188(kSetProgram);
    Unlock89C51XA_188();
    PulseSteps s;
    s.BatchSetup = AddrHigh;
    s.CellSetup = AddrLow;
    s.Pulse = [] {
        Mode(kModeProgram);
        WrPulse89C51XA_188(OpState.pgm_d);
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        return 1;
    };
    s.AfterPulse = [] {
        Mode(kModeVerify);
        RdStrobe89C51XA_188();
    };
    if (const int r = PgmLoop8Pulse(ChipStart, ChipEnd, s); r != 1) return r;
    for (std::uint32_t i = 0; i < kOptionBytes; ++i) {
        Addr(i);
        LongPulse89C51XA_188(kModeOptionErase);
    }
    const std::uint32_t bpsw = svXaBpsw.Get(), bpc = svXaBpc.Get();
    const std::array<std::uint32_t, kOptionBytes> values{bpsw & 0xFF, bpsw >> 8 & 0xFF, bpc & 0xFF, bpc >> 8 & 0xFF,
                                                         svXaStatusByte.Get() & 0xFFu};
    SocketChip::Forget(kIdFact);
    for (std::uint32_t i = 0; i < kOptionBytes; ++i) {
        OpState.pgm_d = values[i];
        Addr(i);
        if (PgmVfy89C51XA_188(kModeOptionProgram, kModeId) != 1) return -1;
    }
    return 1;
}

int Sec89C51XA() {
    const int level = svXaSecMode.Get();
    if (level == kSecNone) return 1;
    if (level < 0 || level > 2) {
        LogPrintf("-Lock level %d is not one this part offers", level);
        return -1;
    }
    PowerScope power(Off89C51XA_188);
    Init89C51XA_188(kSetSecurity);
    Unlock89C51XA_188();
    const std::uint8_t expected = kLockBytes[static_cast<std::size_t>(level)];
    Mode(kModeOptionProgram);
    std::uint32_t last = kLockBase;
    M51LockSteps(level, 3, [&last](int i) {
        last = kLockBase + 2 * static_cast<std::uint32_t>(i);
        Addr(last);
        WrPulse89C51XA_188(0);
        return 1;
    });
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    SocketChip::Forget(kIdFact);
    Mode(kModeId);
    Addr(last);
    const int v = ReadNow();
    if (v < 0) return -1;
    DbgPrintf("Sec89C51XA() LockBitKey:%d read_d:%02X vfy:%02X", level, v, expected);
    return (v & kLockMask) == expected ? 1 : -1;
}

int Era89C51XA() {
    PowerScope power(Off89C51XA_188);
    Init89C51XA_188(kSetErase);
    // Whether the lock erase comes first is the chip's own lock state, read
    // before the unlock cycles so that no read comes between them and the
    // writes.
    std::uint8_t lock = 0;
    if (SocketChip::Byte(kIdFact, kIdLock, lock, ReadIdBytes) != 1) return -1;
    Unlock89C51XA_188();
    if ((lock & kLockMask) != 0) LongPulse89C51XA_188(kModeLockErase);
    M51ZeroFillSteps z;
    z.SetAddress = AddrHigh;
    z.Cell = [](std::uint32_t a) {
        AddrLow(a);
        OpState.pgm_d = 0;
        if (LptDirect) return PgmVfy89C51XA_188(kModeProgram, kModeVerify);
        Mode(kModeProgram);
        WrPulse89C51XA_188(0);
        return 1;
    };
    if (const int r = M51ZeroFill({0, CurDev.Size - 1}, z); r != 1) return r;
    ResetStatus();
    DbgPrintf("Era89C51XA() Program all ok!");
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    M51EraseSteps e;
    e.passes = kErasePasses;
    e.resume = M51Resume::AtBlock;
    e.reader = CodeReader();
    e.Checked = [](int pass, bool, std::uint32_t at) {
        DbgPrintf("Era89C51XA() Addr:%X Erase count:%d %02X", at, pass, OpState.read_d & 0xFF);
    };
    e.Pulse = [] {
        LongPulse89C51XA_188(kModeErase1);
        LongPulse89C51XA_188(kModeErase2);
        Mode(kModeBlank);
        return 1;
    };
    Mode(kModeBlank);
    const int r = M51EraseUntilBlank({0, CurDev.Size - 1}, e);
    SocketChip::Forget(kIdFact);
    return r;
}

int Option89C51XA_188() { return ShowDevOptionOf(kAlgo89C51Xa); }

}  // namespace

void Register89C51XaFlash() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id89C51XA;
    r.Read = Rd89C51XA_188;
    r.Program = Pgm89C51XA_188;
    r.Erase = Era89C51XA;
    r.Security = Sec89C51XA;
    r.Option = Option89C51XA_188;
    AddAlgoRecord(AlgoTableId::Main, kAlgo89C51Xa, r);
}

}  // namespace fennick
