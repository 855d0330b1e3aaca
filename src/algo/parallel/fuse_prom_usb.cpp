// Bipolar fuse PROMs that read 1 in every bit when blank, driven pin by pin:
// every bit that must read 0 has its fuse blown, one bit at a time, and is
// read back at once before the next.
//   93427 (256 x 4) and 93436 (512 x 4): outputs disabled, the bit's output
//     lifted to VPP; each blown bit is checked at VCC 4.4 V, eight pulses at
//     most.
//   TBP28L22 (256 x 8): VCC switched onto its pin only for a read; to blow,
//     VCC at 6.0 V, the enable lifted to 10 V and the output to VPP; four
//     pulses at most.
#include "algo/parallel/fuse_prom_usb.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo574 = 574, kAlgo575 = 575;
constexpr int kAddrGroup = 0, kDataGroup = 1;
constexpr std::uint32_t kBatch = 16;
constexpr std::uint32_t kProgressStep = 16;

// 93427 / 93436.
constexpr int kTries574 = 8;
constexpr int kVerifyVcc574 = 44, kRestVcc574 = 50;  // 0.1 V
constexpr int kDeviceVcc574 = 32;
constexpr int kPin30 = 30;  // CE2 of the 93427, A8 of the 93436

// TBP28L22.
constexpr int kTries575 = 4;
constexpr int kVccPin575 = 34;
constexpr int kCe1Pin575 = 29, kCe2Pin575 = 30;
constexpr int kReadVcc575 = 50, kBlowVcc575 = 60, kEnableHv575 = 100;  // 0.1 V
constexpr int kVccChannel575 = 4;

// The map of the running operation.
struct PromMap {
    std::vector<int> addr, data, ce;
};
PromMap map;

int DataBits() { return static_cast<int>(map.data.size()); }
int AddrBits() { return static_cast<int>(map.addr.size()); }
int DataPin(int bit) { return map.data[static_cast<std::size_t>(bit)]; }
std::uint32_t Ones() { return (1u << DataBits()) - 1; }

void InstallGroups() {
    PinGroups[kAddrGroup].fill(0);
    PinGroups[kDataGroup].fill(0);
    for (std::size_t i = 0; i < map.addr.size(); ++i) PinGroups[kAddrGroup][i] = static_cast<std::uint8_t>(map.addr[i]);
    for (std::size_t i = 0; i < map.data.size(); ++i) PinGroups[kDataGroup][i] = static_cast<std::uint8_t>(map.data[i]);
}

// The read-back decoder of both families: the next queued read of the
// running map's data lines.
std::uint32_t RdBackProm() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, DataBits() - 1));
    return OpState.read_d;
}
std::uint32_t RdBack574() { return RdBackProm(); }  // four data bits
std::uint32_t RdBack575() { return RdBackProm(); }  // eight data bits

void ReadBackSettings(std::uint32_t (*rdBack)()) {
    USB_Func.ReadFunc = rdBack;
    USB_Func.VfyPage = USB_Func.PgmPage = static_cast<std::int32_t>(std::min<std::uint32_t>(kBatch, CurDev.Size));
    OpState.AddrMod = kProgressStep;
    OpState.VCCP = OpState.VCCV;
}

// The data group after the reads queued so far (run first on the USB models).
int DataNow(std::uint64_t direct, std::uint32_t& value) {
    if (LptDirect) {
        value = static_cast<std::uint32_t>(direct);
        return 1;
    }
    if (UsbExecute() != 1) return -1;
    value = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, DataBits() - 1));
    return 1;
}

// The enables of the running map: both of the 93427 and the TBP28L22, the
// one of the 93436.
void CeCtl(int level) {
    for (int p : map.ce) HwFunc.SetPin(p, level);
    HwFunc.Delay(5);
}
void CeCtl574(int level) { CeCtl(level); }
void CeCtl575(int level) { CeCtl(level); }

void SetAddress(std::uint32_t addr) { HwFunc.SetGroup(kAddrGroup, 0, AddrBits() - 1, addr); }

PowerScope Refused(int& result) {
    result = -1;
    DbgPrintf("%s() Error! Wrong setting", "Init");
    RefusePinMap("fuse PROM");
    return PowerScope([] {});
}

// Blows every bit that the value wants 0 and that still reads 1; -1 when a
// fuse stays after its pulses. The check is the family's own read.
template <typename Read, typename Blow>
int ProgramCell(std::uint32_t addr, Read read, Blow blow) {
    SetAddress(addr);
    const std::uint32_t want = OpState.pgm_d & Ones();
    for (int bit = 0; bit < DataBits(); ++bit) {
        if ((want >> bit) & 1) continue;
        std::uint32_t now = 0;
        if (read(now) != 1) return -1;
        if (!((now >> bit) & 1)) continue;  // already blown
        if (blow(bit) != 1) return -1;
    }
    return 1;
}

int ReadCell(std::uint32_t addr) {
    SetAddress(addr);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, DataBits() - 1);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v);
    return 1;
}

int WalkReadEnabled(int type, const std::function<void()>& after) {
    CeCtl(kLvLow);
    CellReader rd;
    rd.Issue = ReadCell;
    const int r = WalkRead(DeviceRange(), rd, type);
    CeCtl(kLvHigh);
    after();
    return r;
}

// VCC off alone; the ground follows with the programmer's idle state.
void PowerDownProm() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
    PowerDownSocket();
}
void PowerDown574() { PowerDownProm(); }
void PowerDown575() { PowerDownProm(); }

// The common power-up of both families once the supply levels are set: the
// pins released, ground, the enables high, then VCC and its settle time.
PowerScope PromPowerUp(std::uint32_t vccMs, void (*powerDown)(), int& result) {
    ReleasePins(1, 48);
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    CeCtl(kLvHigh);
    HwFunc.DelayMs(1);
    if (HwLinkFailed()) return PowerScope([] { PowerDownSocket(); });
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(vccMs);
    result = 1;
    return PowerScope(powerDown);
}

// ---------------------------------------------------------------- 93427

PowerScope Setup574(int mode, int& result) {
    result = -1;
    switch (SubAlgo) {
        case 1:
            map = {{21, 22, 23, 20, 19, 18, 17, 31}, {28, 27, 26, 25}, {29, kPin30}};
            break;
        case 2:
            map = {{21, 22, 23, 20, 19, 18, 17, 31, kPin30}, {28, 27, 26, 25}, {29}};
            break;
        default:
            return Refused(result);
    }
    ReadBackSettings(RdBack574);
    OpState.blankchar = 15;
    InstallGroups();
    DbgPrintf("pg.Tpwp:%d pg.Vpp:%d", pg.Tpwp, pg.Vpp);
    const int vpp = mode == 1 ? pg.Vpp / 10 : 0;
    HwFunc.SetLevels(vpp, vpp, 0, 0);
    return PromPowerUp(10, PowerDown574, result);
}

// VCC of the device pin: channel 3 feeds the odd pins, channel 4 the even.
void SetVcc574(int level) {
    HwFunc.SetLevel(kDeviceVcc574 % 2 ? 3 : 4, level);
    HwFunc.Delay(100);
}

int RdLowVcc574(std::uint32_t& value) {
    HwFunc.FloatGroup(kDataGroup, 0, DataBits() - 1);
    SetVcc574(kVerifyVcc574);
    CeCtl574(kLvLow);
    const auto direct = HwFunc.RdGroup(kDataGroup, 0, DataBits() - 1);
    CeCtl574(kLvHigh);
    const int r = DataNow(direct, value);
    SetVcc574(kRestVcc574);
    OpState.read_d = value;
    return r;
}

int BlowBit574(int bit) {
    const int pin = DataPin(bit);
    for (int pulse = 0; pulse < kTries574; ++pulse) {
        HwFunc.Delay(10);
        HwFunc.SetGroup(kDataGroup, 0, DataBits() - 1, Ones());
        HwFunc.VppPin(pin, 1);
        HwFunc.Delay(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
        HwFunc.VppPin(pin, 0);
        HwFunc.Delay(50);
        std::uint32_t now = 0;
        if (RdLowVcc574(now) != 1) return -1;
        if (!((now >> bit) & 1)) return 1;
    }
    return -1;
}

// ---------------------------------------------------------------- TBP28L22

PowerScope Setup575(int& result) {
    result = -1;
    if (SubAlgo != 1) return Refused(result);
    map = {{15, 16, 17, 18, 19, 31, 32, 33}, {20, 21, 22, 23, 25, 26, 27, 28}, {kCe1Pin575, kCe2Pin575}};
    ReadBackSettings(RdBack575);
    OpState.blankchar = 255;
    InstallGroups();
    DbgPrintf("pg.Tpwp:%d pg.Vpp:%d", pg.Tpwp, pg.Vpp);
    HwFunc.SetLevels(0, 0, 0, 0);
    return PromPowerUp(1, PowerDown575, result);
}

void VccPinOff575() {
    HwFunc.SetLevel(kVccChannel575, 0);
    HwFunc.VccPin(kVccPin575, 0);
    HwFunc.SetPin(kVccPin575, kLvLow);
    HwFunc.Delay(100);
}

int RdByte575(std::uint32_t& value) {
    HwFunc.VccPin(kVccPin575, 1);
    HwFunc.SetLevel(kVccChannel575, kReadVcc575);
    HwFunc.Delay(20);
    CeCtl575(kLvLow);
    const auto direct = HwFunc.RdGroup(kDataGroup, 0, DataBits() - 1);
    CeCtl575(kLvHigh);
    HwFunc.Delay(5);
    VccPinOff575();
    const int r = DataNow(direct, value);
    OpState.read_d = value;
    return r;
}

void BlowBit575(int bit) {
    const int pin = DataPin(bit);
    HwFunc.SetLevels(0, 0, kEnableHv575, 0);
    HwFunc.VccPin(kVccPin575, 1);
    HwFunc.SetLevel(kVccChannel575, kReadVcc575);
    HwFunc.Delay(20);
    HwFunc.SetLevel(kVccChannel575, kBlowVcc575);
    HwFunc.Delay(5);
    HwFunc.SetPin(pin, kLvLow);
    HwFunc.VccPin(kCe1Pin575, 1);
    HwFunc.Delay(5);
    VppPinSwitch(pin, 1, pg.Vpp / 10);
    HwFunc.Delay(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    VppPinSwitch(pin, 0, 0);
    HwFunc.Delay(5);
    HwFunc.VccPin(kCe1Pin575, 0);
    HwFunc.SetPin(pin, kLvFloat);
    HwFunc.Delay(5);
    VccPinOff575();
}

int PgmBit575(int bit) {
    HwFunc.FloatGroup(kDataGroup, 0, DataBits() - 1);
    for (int pulse = 0; pulse < kTries575; ++pulse) {
        BlowBit575(bit);
        std::uint32_t now = 0;
        if (RdByte575(now) != 1) return -1;
        if (!((now >> bit) & 1)) return 1;
    }
    return -1;
}

// ---------------------------------------------------------------- devices

constexpr std::array<DevRow, 2> kDevices574 = {{
    {72, "93427", 1, 256, 500, 0, 0, "6.1d", 0x0000FFFF0000, 93, 0},
    {72, "93436", 2, 512, 500, 0, 0, "6.1d", 0x0000FFFF0000, 93, 0},
}};
constexpr std::array<DevRow, 1> kDevices575 = {{
    {58, "TBP28L22", 1, 256, 500, 0, 0, "6.1h", 0x0003FFFFC000, 4, 0},
}};
constexpr std::uint16_t kOps = 0x41F;  // blank check, program, read, verify, compare, auto

}  // namespace

int Rd574(int type) {
    int r = 0;
    PowerScope power = Setup574(2, r);
    if (r != 1) return -1;
    return WalkReadEnabled(type, [] {});
}

int Pgm574() {
    int r = 0;
    PowerScope power = Setup574(1, r);
    if (r != 1) return -1;
    CellWriter w;
    w.Cell = [](std::uint32_t addr) { return ProgramCell(addr, RdLowVcc574, BlowBit574); };
    return WalkProgram(DeviceRange(), w);
}

int Rd575(int type) {
    int r = 0;
    PowerScope power = Setup575(r);
    if (r != 1) return -1;
    return WalkReadEnabled(type, [] {});
}

int Pgm575() {
    int r = 0;
    PowerScope power = Setup575(r);
    if (r != 1) return -1;
    CellWriter w;
    w.Cell = [](std::uint32_t addr) { return ProgramCell(addr, RdByte575, PgmBit575); };
    return WalkProgram(DeviceRange(), w);
}

void RegDev93427(cSelDevSetup& setup) {
    for (const DevRow& row : kDevices574)
        setup.AddDev(row, 0, kKindProm, kAlgo574, 99, 47, kOps, 31, 0, 4, 0, 2050, 180);
}

void RegDevTBP28L22(cSelDevSetup& setup) {
    for (const DevRow& row : kDevices575)
        setup.AddDev(row, 0, kKindProm, kAlgo575, 99, 47, kOps, 31, 0, 8, 0, 1600, 20);
}

void RegisterFusePromUsb() {
    AlgoRecord r;
    r.Read = Rd574;
    r.Program = Pgm574;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo574, r);
    r.Read = Rd575;
    r.Program = Pgm575;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo575, r);
    SetRegistration("RegDev93427", RegDev93427);
    SetRegistration("RegDevTBP28L22", RegDevTBP28L22);
}

}  // namespace fennick
