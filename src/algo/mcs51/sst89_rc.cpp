#include "algo/mcs51/sst89_rc.h"

#include <array>

#include "algo/mcs51/mcs51_option_lists.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

std::uint16_t SstRcOptBits() {
    std::uint16_t bits = 0;
    for (int i = 0; i < kOptListBootVector - kOptListFirstFlag; ++i)
        if (OptList89CSSTRC[static_cast<std::size_t>(kOptListFirstFlag + i)])
            bits |= static_cast<std::uint16_t>(1u << i);
    return bits;
}
std::uint8_t SstRcBootVector() { return static_cast<std::uint8_t>(OptList89CSSTRC[kOptListBootVector]); }

namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;
constexpr int kGangModel = 3;
constexpr int kPackagePins = 44;

constexpr int PinProg_131 = 34, PinRdEn_131 = 20, PinRdy_131 = 17, kPinReset = 12;
constexpr int kPinHigh13 = 13, kPinLow15 = 15, kPinLow35 = 35, kPinHigh37 = 37;

// Operation codes on the mode lines.
constexpr int kModeId = 0, kModeErase = 1, kModeSecurePage = 3, kModeBlockSwitch = 5, kModeBootOption = 8,
              kModeBootVector = 9, kModeRead = 12, kModeProgram = 14;
constexpr std::uint32_t kBlockSwitchAddr = 0xD100, kBootVectorAddr = 0xF000;

// One write a set flag, in the order of the form's check boxes.
struct OptWrite {
    int mode;
    std::uint32_t address;
};
constexpr std::array<OptWrite, 12> kOptWrites{{
    {kModeSecurePage, 0x9000},   // Secure-Page0
    {kModeSecurePage, 0x9100},   // Secure-Page1
    {kModeSecurePage, 0x9200},   // Secure-Page2
    {kModeSecurePage, 0x9300},   // Secure-Page3
    {kModeSecurePage, 0x9400},   // Secure-Page4
    {kModeBlockSwitch, 0xB000},  // Disable-Extern-IAP
    {kModeBlockSwitch, 0xB100},  // Disable-Extern-Boot
    {kModeBlockSwitch, 0xB200},  // Disable-Extern-MOVC
    {kModeBlockSwitch, 0xB300},  // Disable-Extern-Host-Cmd
    {kModeBootOption, 0xE000},   // Enable-Clock-Double
    {kModeBootOption, 0xE100},   // Boot-From-User-Vector
    {kModeBootOption, 0xE200},   // Boot-From-Zero
}};

constexpr std::uint32_t kMainLast = 0x7FFF;
constexpr std::uint32_t kBlock1Image = 0xF800, kBlock1ImageLast = 0xFFFE, kBlock1Bytes = 0x800;
constexpr std::uint32_t kWriteUs = 10, kOptionUs = 100, kOptionSettleUs = 1000, kEraseMs = 30;
constexpr int kReadyRounds = 20;
constexpr std::uint32_t kReadyDelay = 10, kUsbByteDelay = 100;
constexpr int kMfgAddr = 0x30, kDevAddr = 0x31;
constexpr int kSocket0 = 0xFE;

bool Gang() { return HwModel == kGangModel; }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void Addr(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF); }

bool Has44Pins() { return PinInfo(CurDev.PinStyle).PinCount == kPackagePins; }

std::uint32_t RdDataUsb_131() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

void RdEnable_131(int mask, int level) {
    if (Gang())
        HwFunc.SelSocket(mask);
    else
        HwFunc.SetPin(PinRdEn_131, level);
}
std::uint32_t RdSock_131(int mask) {
    RdEnable_131(mask, 1);
    const auto v = static_cast<std::uint32_t>(HwFunc.RdGroup(kDataGroup, 0, 7) & 0xFF);
    if (LptDirect) OpState.read_d = v;
    RdEnable_131(mask, 0);
    return v;
}
// The same, the value at once on both kinds (-1: the transfer failed).
int RdSockQ_131(int mask) {
    RdSock_131(mask);
    if (!LptDirect && UsbRdData(RdDataUsb_131) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}
void AddrCb_131(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void WrData_131(std::uint32_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value & 0xFF);
    PinPulseUs(PinProg_131, 2, kWriteUs);
}

int PgmByte_131() {
    const std::uint32_t want = OpState.pgm_d & 0xFF;
    if (want == 0xFF) return 1;
    Mode(kModeProgram);
    WrData_131(want);
    bool ready = false;
    for (int i = 0; i < kReadyRounds && !ready; ++i) {
        HwFunc.Delay(kReadyDelay);
        ready = HwFunc.RdPin(PinRdy_131) == 1;
    }
    if (!ready) return -1;
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Mode(kModeRead);
    bool all = true;
    for (int j = 0; j <= (Gang() ? GangIdx : 0) && all; ++j) all = RdSock_131(~(1 << j) & 0xFF) == want;
    Mode(kModeProgram);
    return all ? 1 : -1;
}

void PowerOff_131() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Reset();
    PowerDownSocket();
}

int InitSstRc_131(int type) {
    USB_Func.ReadFunc = RdDataUsb_131;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    SetPinGroup(kAddrGroup, {4, 5, 6, 7, 8, 9, 10, 11, 26, 27, 28, 29, 30, 31, 32, 33});
    SetPinGroup(kDataGroup, {45, 44, 43, 42, 41, 40, 39, 38});
    SetPinGroup(kModeGroup, {16, 18, 19, 21});
    OpState.VCCP = type == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kPinHigh13, 1);
    HwFunc.SetPin(kPinLow15, 0);
    HwFunc.SetPin(PinRdEn_131, 0);
    HwFunc.SetPin(PinRdy_131, 1);
    HwFunc.SetPin(PinProg_131, 1);
    HwFunc.SetPin(kPinLow35, 0);
    HwFunc.SetPin(kPinHigh37, 1);
    HwFunc.SetPin(kPinReset, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    Mode(kModeId);
    Addr(kMfgAddr);
    const int m = RdSockQ_131(kSocket0);
    Addr(kDevAddr);
    const int d = RdSockQ_131(kSocket0);
    if (m < 0 || d < 0) return -1;
    IdRd = m;
    IdRd2 = d;
    return 1;
}

// The block switch: mode 5 at D100h and a PROG pulse.
void BlockSwitch(bool settle) {
    Mode(kModeBlockSwitch);
    Addr(kBlockSwitchAddr);
    PinPulseUs(PinProg_131, 2, kOptionUs);
    if (settle) {
        HwFunc.DelayUs(kOptionSettleUs);
        HwFunc.SetPin(PinProg_131, 1);
    }
}

int BufferAt(std::uint32_t address) {
    if (SetBufPage(address) != 1) return -1;
    OpState.Cur = static_cast<int>(address - static_cast<std::uint32_t>(BufPage) * kBufPageSize);
    return 1;
}

int ProgramRange(AddrRange range) {
    CellWriter w;
    w.SetAddress = AddrHigh;
    w.addrBlock = 256;
    if (LptDirect) {
        w.Cell = [](std::uint32_t a) {
            AddrCb_131(a);
            return PgmByte_131();
        };
    } else {
        // Every byte goes out, FFh too, without a ready poll or read-back.
        w.Cell = [](std::uint32_t a) {
            AddrCb_131(a);
            WrData_131(OpState.pgm_d);
            HwFunc.Delay(kUsbByteDelay);
            return 1;
        };
    }
    return WalkProgram(range, w);
}

int ReadRange(AddrRange range, int type) {
    CellReader rd;
    rd.SetAddress = AddrHigh;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        AddrCb_131(a);
        RdSock_131(~(1 << OpState.SocketNo) & 0xFF);
        return 1;
    };
    return WalkRead(range, rd, type);
}

int IdSstRc_131() {
    if (!Has44Pins()) return RefusePinMap("SST89 44-pin socket");
    PowerScope power(PowerOff_131);
    if (InitSstRc_131(kSetRead) != 1) return -1;
    Mode(kModeId);
    Addr(kMfgAddr);
    const int m = RdSockQ_131(kSocket0);
    Addr(kDevAddr);
    const int d = RdSockQ_131(kSocket0);
    if (m < 0 || d < 0) return -1;
    IdRd = m;
    IdRd2 = d;
    return 1;
}

int PgmSstRc_131() {
    if (!Has44Pins()) return RefusePinMap("SST89 44-pin socket");
    PowerScope power(PowerOff_131);
    if (InitSstRc_131(kSetProgram) != 1) return -1;
    Mode(kModeProgram);
    const std::uint32_t first = ChipStart;
    if (first <= kMainLast) {
        if (const int r = ProgramRange({first, kMainLast}); r != 1) return r;
    }
    if (BufferAt(kBlock1Image) != 1) return -1;
    if (LptDirect) return ProgramRange({kBlock1Image, kBlock1ImageLast});
    BlockSwitch(false);
    Mode(kModeProgram);
    const int r = ProgramRange({0, kBlock1Bytes - 1});
    return r == 1 ? (UsbFlush() == 1 ? 1 : -1) : r;
}

int RdSstRc_131(int type) {
    if (!Has44Pins()) return RefusePinMap("SST89 44-pin socket");
    PowerScope power(PowerOff_131);
    if (InitSstRc_131(kSetRead) != 1) return -1;
    Mode(kModeRead);
    if (ChipStart <= kMainLast) {
        if (const int r = ReadRange({ChipStart, kMainLast}, type); r != 1) return r;
    }
    BlockSwitch(true);
    Mode(kModeRead);
    if (BufferAt(kBlock1Image) != 1) return -1;
    return ReadRange({0, kBlock1Bytes - 1}, type);
}

int EraSstRc_131() {
    if (!Has44Pins()) return RefusePinMap("SST89 44-pin socket");
    OpState.BlankChkAfterEra = 1;
    PowerScope power(PowerOff_131);
    if (InitSstRc_131(kSetProgram) != 1) return -1;
    Mode(kModeErase);
    PinPulseUs(PinProg_131, 2, kWriteUs);
    HwFunc.DelayMs(kEraseMs);
    power.Off();
    DbgPrintf("return:%04x", 1);
    return 1;
}

int SecSstRc_131() {
    if (!Has44Pins()) return RefusePinMap("SST89 44-pin socket");
    PowerScope power(PowerOff_131);
    if (InitSstRc_131(kSetProgram) != 1) return -1;
    for (std::size_t i = 0; i < kOptWrites.size(); ++i) {
        if ((SstRcOptBits() >> i & 1) == 0) continue;
        Mode(kOptWrites[i].mode);
        Addr(kOptWrites[i].address);
        PinPulseUs(PinProg_131, 2, kOptionUs);
        HwFunc.DelayUs(kOptionSettleUs);
    }
    Mode(kModeBootVector);
    Addr(kBootVectorAddr);
    HwFunc.SetGroup(kDataGroup, 0, 7, SstRcBootVector());
    PinPulseUs(PinProg_131, 2, kOptionUs);
    return 1;
}

int OptionSstRc_131() { return ShowDevOptionOf(kAlgoSst89Rc); }

}  // namespace

void RegisterSst89Rc() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = IdSstRc_131;
    r.Read = RdSstRc_131;
    r.Program = PgmSstRc_131;
    r.Erase = EraSstRc_131;
    r.Security = SecSstRc_131;
    r.Option = OptionSstRc_131;
    AddAlgoRecord(AlgoTableId::Main, kAlgoSst89Rc, r);
}

}  // namespace fennick
