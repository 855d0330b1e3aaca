#include "algo/mcs51/p89c5xx2_flash.h"

#include <array>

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
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 6;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

// Mode codes on P3.0, P3.1, P3.7, P2.6 (bit 0 to bit 3).
constexpr int kModeRead = 0x00, kModeProgram = 0x03, kModeClock = 0x0A, kModeLock = 0x06, kModeId = 0x0F,
              kModeErasePrep = 0x0B, kModeErasePulse = 0x01, kModeEraseStatus = 0x09, kModeEraseVerify = 0x04,
              kModeEraseClose = 0x07;
// Identification reads in order: manufacturer, device bytes 1 and 2, lock
// byte, clock byte.
constexpr std::array<std::uint32_t, 5> kIdAddrs{0x05, 0x06, 0x04, 0x00, 0x03};
constexpr std::size_t kIdLock = 3, kIdClock = 4;
constexpr std::uint32_t kEraseStatusAddr = 3;
constexpr std::array<int, 4> kEraseStatus{0, 122, 118, 114};  // by SubAlgo1 (0 not used)
constexpr int kProtectNone = 3;
constexpr int kBitTries = 30, kEraseRounds = 256;
constexpr std::uint32_t kPrepAddrs = 0x1000;
constexpr std::uint32_t kFirstEraseUs = 190000, kEraseUs = 150000, kCloseUs = 290000;
constexpr std::uint8_t kSixClockBit = 0x80;
constexpr int kVppChannel = 1;
constexpr int kRestLevel = 50;
constexpr int kMsgSecured = 193, kMsgSelected = 184;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 4> kModeLines{M51::P3_0, M51::P3_1, M51::P3_7, M51::P2_6};
constexpr std::array<int, 1> kDipCounts{40};
constexpr M51 kCe = M51::P3_3, kOe = M51::P2_7, kProg = M51::Ale, kVpp = M51::Ea;

M51Layout layout = M51Layout::Dip40;
// The five identification bytes as the last ReadId read them.
std::array<int, 5> IdBytes_340{};

int Pin(M51 line) { return M51Pin(line, layout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

std::uint32_t RdDataUsb_340() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

void RdData_340() {
    HwFunc.SetPin(Pin(kOe), 0);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(kOe), 1);
}

// A read taken now on both kinds of programmer: the value, or -1.
int ReadNow() {
    RdData_340();
    if (!LptDirect && UsbRdData(RdDataUsb_340) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

void PgmPulse_340(std::uint8_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value);
    PinPulseUs(Pin(kProg), 2, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

void ModePulse_340(std::uint32_t bits, int mode, std::uint32_t us) {
    HwFunc.SetGroup(kAddrGroup, 1, 3, bits);
    Mode(mode);
    PinPulseUs(Pin(kProg), 2, us);
}

// Only the 40- and 44-pin packages have this wiring: any other is refused
// before any supply is on.
bool Package_340() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins != 40 && pins != 44) {
        LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
        return false;
    }
    M51LayoutOf(pins, {kDipCounts, true}, layout);
    return true;
}

void PowerOff_340() {
    HwFunc.SetPin(Pin(kCe), 1);
    SupplyPinSwitch(kVppChannel, Pin(kVpp), 0, kRestLevel);
    HwFunc.Delay(200);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(200);
    HwFunc.GndOnOff(0);
    SetClkPin(Pin(M51::Xtal1), 0);
    UsbFlush();
    PowerDownSocket();
}

void Init89C5xX2_340(int type) {
    USB_Func.ReadFunc = RdDataUsb_340;
    USB_Func.VfyPage = OpState.Page = USB_Func.PgmPage = 256;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 0;
    OpState.VCCP = type == kSetProgram || type == 5 || type == 8 ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    ReleasePins(1, 48);
    SetClkPin(Pin(M51::Xtal1), 0);
    Mode(0);
    for (M51 l : {kCe, kOe, M51::Rst, kProg, M51::Psen}) HwFunc.SetPin(Pin(l), 1);
    HwFunc.DelayMs(100);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    SupplyPinSwitch(kVppChannel, Pin(kVpp), 1, pg.Vpp / 10);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.SetPin(Pin(kCe), 0);
}

// Pulses in the current mode with CE low until the bit reads set: 1, -1
// after 30 pulses, or -1 on a failed transfer.
int PulseUntilBit(std::uint8_t bit) {
    HwFunc.SetPin(Pin(kCe), 0);
    int r = -1;
    for (int i = 0; i < kBitTries; ++i) {
        PgmPulse_340(0);
        const int v = ReadNow();
        if (v < 0) break;
        if (v & bit) {
            r = 1;
            break;
        }
    }
    HwFunc.SetPin(Pin(kCe), 1);
    return r;
}

// Program-loop callbacks: A8..A15, A0..A7, the pulse with CE low, and the
// read of the cell with CE high after it.
void AddrHiCb_340(std::uint32_t a) { AddrHigh(a); }
void AddrLoCb_340(std::uint32_t a) { AddrLow(a); }
int PulseCb_340() {
    HwFunc.SetPin(Pin(kCe), 0);
    PgmPulse_340(static_cast<std::uint8_t>(OpState.pgm_d));
    return 1;
}
void ReadCb_340() {
    RdData_340();
    HwFunc.SetPin(Pin(kCe), 1);
}

// Read-loop callback: A0..A7 and the read; the reader sets A8..A15 at the
// first address and at each 256-byte block.
int RdByteCb_340(std::uint32_t a) {
    AddrLow(a);
    RdData_340();
    return 1;
}

CellReader ByteReader() {
    CellReader rd;
    rd.SetAddress = AddrHiCb_340;
    rd.addrBlock = 256;
    rd.Issue = RdByteCb_340;
    return rd;
}

int Id89C5xX2() {
    if (!Package_340()) return -1;
    {
        PowerScope power(PowerOff_340);
        Init89C5xX2_340(kSetRead);
        Mode(kModeId);
        AddrHigh(0);
        for (std::size_t i = 0; i < kIdAddrs.size(); ++i) {
            HwFunc.SetGroup(kAddrGroup, 0, 15, kIdAddrs[i]);
            RdData_340();
            if (LptDirect) IdBytes_340[i] = static_cast<int>(OpState.read_d & 0xFF);
        }
        if (!LptDirect) {
            if (UsbExecute() != 1) return -1;
            for (auto& b : IdBytes_340) b = static_cast<int>(RdDataUsb_340());
        }
    }
    DbgPrintf("Id89C5xX2() %02x %02x %02x %02x %02x", IdBytes_340[0], IdBytes_340[1], IdBytes_340[2], IdBytes_340[3],
              IdBytes_340[4]);
    IdRd = static_cast<std::uint32_t>(IdBytes_340[0]);
    IdRd2 = static_cast<std::uint32_t>(IdBytes_340[2] << 8 | IdBytes_340[1]);
    if (CurOp != kCmdErase && CurOp != kCmdAuto) {
        const std::string secured = MsgText(kMsgSecured);
        switch (IdBytes_340[kIdLock] & 7) {
            case 1:
                LogPrintf("-%s (Lock Bit 1)", secured.c_str());
                break;
            case 3:
                LogPrintf("-%s (Lock Bits 1,2)", secured.c_str());
                break;
            case 7:
                LogPrintf("-%s (Lock Bits 1,2,3)", secured.c_str());
                break;
            default:
                break;
        }
    }
    return 1;
}

int Rd89C5xX2_340(int type) {
    if (!Package_340()) return -1;
    PowerScope power(PowerOff_340);
    Init89C5xX2_340(kSetRead);
    Mode(kModeRead);
    const int r = WalkRead(DeviceRange(), ByteReader(), type);
    if (r == 1 && type == 2 && SubAlgo == 1) {
        // The clock byte of the chip being read, not of an earlier read id.
        Mode(kModeId);
        HwFunc.SetGroup(kAddrGroup, 0, 15, kIdAddrs[kIdClock]);
        const int clock = ReadNow();
        if (clock < 0) return -1;
        IdBytes_340[kIdClock] = clock;
        LogPrintf((clock & kSixClockBit) ? " 6-CLK %s" : " 12-CLK %s", MsgText(kMsgSelected).c_str());
    }
    return r;
}

int Pgm89C5xX2_340() {
    if (!Package_340()) return -1;
    PowerScope power(PowerOff_340);
    Init89C5xX2_340(kSetProgram);
    Mode(kModeProgram);
    PulseSteps s;
    s.BatchSetup = AddrHiCb_340;
    s.CellSetup = AddrLoCb_340;
    s.Pulse = PulseCb_340;
    s.AfterPulse = ReadCb_340;
    int r = PgmLoop8Pulse(ChipStart, ChipEnd, s);
    if (r == 1 && SubAlgo == 1 && svClockSel340.Get() == 1) {
        Mode(kModeClock);
        r = PulseUntilBit(kSixClockBit);
    }
    return r;
}

int Sec89C5xX2_340() {
    const int choice = svProtect340.Get();
    if (choice >= kProtectNone) return 1;
    if (!Package_340()) return -1;
    PowerScope power(PowerOff_340);
    Init89C5xX2_340(kSetRead);
    Mode(kModeLock);
    return M51LockSteps(choice, 3, [](int j) {
        HwFunc.SetGroup(kAddrGroup, 0, 15, static_cast<std::uint32_t>(j));
        return PulseUntilBit(static_cast<std::uint8_t>(1u << j));
    });
}

int Era89C5xX2() {
    if (!Package_340()) return -1;
    // An erase-status kind without a value is refused before any supply.
    if (SubAlgo1 >= kEraseStatus.size()) {
        LogPrintf("-%s: no erase status for sub-algorithm %d", CurDevName.c_str(), SubAlgo1);
        return -1;
    }
    PowerScope power(PowerOff_340);
    Init89C5xX2_340(kSetErase);
    // 1. Every byte to 0, no read-back.
    Mode(kModeProgram);
    HwFunc.SetGroup(kDataGroup, 0, 7, 0x00);
    M51ZeroFillSteps z;
    z.SetAddress = AddrHigh;
    z.Cell = [](std::uint32_t a) {
        AddrLow(a);
        PinPulseUs(Pin(kProg), 2, static_cast<std::uint32_t>(pg.Tpwp));
        return 1;
    };
    int r = M51ZeroFill(DeviceRange(), z);
    if (r != 1) return r;
    DbgPrintf("Era89C5xX2() Program all done.");
    // 2. The second preparation pass over 0..FFFh.
    Mode(kModeErasePrep);
    for (std::uint32_t a = 0; a < kPrepAddrs; ++a) {
        if ((a & 0xFF) == 0) AddrHigh(a);
        PinPulseUs(Pin(kProg), 2, static_cast<std::uint32_t>(pg.Tpwp));
    }
    ResetStatus();
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    ModePulse_340(0, kModeErasePulse, kFirstEraseUs);
    // 3. Erase pulses until the status reads done.
    const int sub1 = SubAlgo1;
    bool erased = false;
    for (int count = 0; count < kEraseRounds && !erased; ++count) {
        Mode(kModeEraseStatus);
        HwFunc.SetGroup(kAddrGroup, 0, 15, 0);
        const int v = ReadNow();
        if (v < 0) return -1;
        if (v == 0) {
            if (sub1 == 0) {
                erased = true;
                break;
            }
            HwFunc.SetGroup(kAddrGroup, 0, 15, kEraseStatusAddr);
            const int status = ReadNow();
            if (status < 0) return -1;
            if (status == kEraseStatus[static_cast<std::size_t>(sub1)]) {
                erased = true;
                break;
            }
        }
        ModePulse_340(2, kModeErasePulse, kEraseUs);
        DbgPrintf("Era89C5xX2() ChipEraseMode count:%d read_d:%02x", count, v);
    }
    if (!erased) return -1;
    // 4. Pulse and blank check, resuming at the failing 256-byte block; an
    // abort inside a check ends the erase with 3.
    M51EraseSteps e;
    e.passes = kEraseRounds;
    e.resume = M51Resume::AtBlock;
    e.reader = ByteReader();
    e.Pulse = [] {
        ModePulse_340(2, kModeErasePulse, kEraseUs);
        Mode(kModeEraseVerify);
        return 1;
    };
    // The round counts from 0, as the erase rounds before it.
    e.Retried = [](int pass, std::uint32_t) { DbgPrintf("Era89C5xX2() EraseVerifyMode count:%d", pass - 1); };
    Mode(kModeEraseVerify);
    r = M51EraseUntilBlank({0, CurDev.Size - 1}, e);
    if (r != 1) return r;
    ModePulse_340(0, kModeEraseClose, kCloseUs);
    IdBytes_340[kIdLock] = 0;
    return 1;
}

}  // namespace

void RegisterP89c5xX2Flash() {
    AlgoRecord r;
    r.ReadId = Id89C5xX2;
    r.Read = Rd89C5xX2_340;
    r.Program = Pgm89C5xX2_340;
    r.Erase = Era89C5xX2;
    r.Security = Sec89C5xX2_340;
    r.Option = [] { return ShowDevOptionOf(kAlgoP89c5xX2); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoP89c5xX2, r);
}

}  // namespace fennick
