#include "algo/mcu/i2c_bit_usb.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "algo/parallel/bit_i2c.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "catalogue/packages.h"
#include "core/device_entry.h"
#include "core/log.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo11 = 11, kAlgo594 = 594;
constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kDeviceTypes = 5;
constexpr std::uint32_t kMaxVerifyBatch = 1024;
// Device flags of record 11.
constexpr std::uint32_t kPageSelect = 0x100;
constexpr int kSetPage0 = 0x6C, kSetPage1 = 0x6E;
constexpr int kAck = 0, kNoAck = 1;
constexpr int kControl = 0xA0, kReadBit = 0x01;

// The pins of one link: data and clock, write protect and A0, A1, A2.
struct I2cWiring {
    BitI2cPins link;
    int wp;
    std::array<int, 3> a;
};
constexpr I2cWiring kFixed11{{25, 26, true}, 27, {21, 22, 23}};
constexpr I2cWiring kSoic14_594{{26, 27, false}, 29, {19, 20, 22}};
constexpr I2cWiring kOther594{{25, 26, false}, 27, {21, 22, 23}};

const I2cWiring* wiring = &kFixed11;
int algo = kAlgo11;

bool PageSelectMode() { return algo == kAlgo11 && (CurDev.DevFlags & kPageSelect) != 0; }
// The address the chip sees: page-select parts take the address inside their
// 256-byte page, the page being chosen by its own command.
std::uint32_t Wire(std::uint32_t a) { return PageSelectMode() ? a % 256 : a; }

void Start() { BitI2cStartOn(wiring->link); }
void Stop() { BitI2cStopOn(wiring->link); }
void Send(std::uint32_t byte) { BitI2cWrByteOn(wiring->link, static_cast<int>(byte & 0xFF)); }

// The control byte of the device types with a device code.
std::uint32_t ControlOf(std::uint32_t a) {
    switch (SubAlgo) {
        case 1: return kControl | ((a / 256) * 2);
        case 3: return kControl | ((a / 65536) * 2);
        case 4: return kControl | ((a / 65536) * 8);
        default: return kControl;
    }
}

// The address part of a write or random-read header (without the read bit).
void SendAddress(std::uint32_t a) {
    switch (SubAlgo) {
        case 0:
            Send(a * 2);
            break;
        case 1:
            Send(ControlOf(a));
            Send(a & 0xFF);
            break;
        case 2:
        case 3:
        case 4:
            Send(ControlOf(a));
            Send((a >> 8) & 0xFF);
            Send(a & 0xFF);
            break;
        default:
            break;
    }
}

// Start, the address, start again and the read control byte: the chip
// reads on from the address.
void RandomRead(std::uint32_t a) {
    if (SubAlgo == 0) {
        Start();
        Send(a * 2 | kReadBit);
        return;
    }
    Start();
    SendAddress(a);
    Start();
    Send(ControlOf(a) | kReadBit);
}

void SetPage(int command) {
    Start();
    Send(static_cast<std::uint32_t>(command));
    Send(0x00);
    Send(0x00);
    Stop();
    HwFunc.DelayUs(1);
}

void PowerDownI2c() {
    BitI2cPowerOff();
    PowerDownSocket();
}

bool CheckType() {
    if (SubAlgo < kDeviceTypes) return true;
    LogLine("Wrong setting!");
    return false;
}

// The wiring of the record: 594 by its package.
void SelectWiring(int record) {
    algo = record;
    if (record == kAlgo11) {
        wiring = &kFixed11;
        return;
    }
    wiring = PinInfo(CurDev.PinStyle).PinCount == 14 ? &kSoic14_594 : &kOther594;
}

void PowerUpI2c(int op) {
    USB_Func.ReadFunc = [] { return BitI2cRdCbOn(wiring->link); };
    USB_Func.VfyPage = static_cast<std::int32_t>(std::min<std::uint32_t>(CurDev.Size, kMaxVerifyBatch));
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 0));
    USB_Func.PgmPage = pg.Page;
    if (algo == kAlgo11) {
        DbgPrintf("Option:0x%X pg.Page:%d", static_cast<unsigned>(CurDev.DevFlags), pg.Page);
        DbgPrintf("DeviceType(SubAlgo):%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    } else {
        DbgPrintf("pg.Page:%d", pg.Page);
        DbgPrintf("DeviceType(SubAlgo):%d", SubAlgo);
    }
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(wiring->wp, algo == kAlgo11 ? 0 : 1);
    HwFunc.SetPin(wiring->link.clock, 0);
    HwFunc.SetPin(wiring->a[0], 0);
    HwFunc.SetPin(wiring->a[1], 0);
    HwFunc.SetPin(wiring->a[2], SubAlgo == 4 ? 1 : 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    if (algo == kAlgo11 && SubAlgo1 == 2) {
        Start();
        HwFunc.SetPin(wiring->wp, 1);
    }
    HwFunc.DelayMs(10);
}

// One read pass over first..last: each address read with an acknowledge,
// but the last byte of a block of the types that address by blocks, which
// is left unacknowledged and followed by a stop (the next block opens with
// its own header).
int ReadPass(std::uint32_t first, std::uint32_t last, int type) {
    if (first > last) return 1;
    if (SubAlgo == 0 || SubAlgo == 2 || SubAlgo == 3) RandomRead(Wire(first));
    return RdLoop8(
        first, last,
        [first] {
            const std::uint32_t a = Wire(OpState.CurAddr);
            const std::uint32_t block = SubAlgo == 1 ? 0xFF : SubAlgo == 4 ? 0xFFFF : 0;
            if (block && ((a & block) == 0 || OpState.CurAddr == first)) RandomRead(a);
            if (block && (a & block) == block) {
                BitI2cRdByteOn(wiring->link, kNoAck);
                Stop();
            } else {
                BitI2cRdByteOn(wiring->link, kAck);
            }
            return 1;
        },
        type);
}

int ReadI2c(int record, int type) {
    SelectWiring(record);
    if (!CheckType()) return -1;
    PowerScope power(PowerDownI2c);
    PowerUpI2c(kSetRead);
    int r = 1;
    if (PageSelectMode()) {
        const std::uint32_t half = CurDev.Size / 2;
        SetPage(kSetPage0);
        r = ReadPass(ChipStart, std::min(ChipEnd, half - 1), type);
        if (r == 1) {
            SetPage(kSetPage1);
            r = ReadPass(std::max(ChipStart, half), ChipEnd, type);
        }
    } else {
        r = ReadPass(ChipStart, ChipEnd, type);
    }
    Stop();
    UsbFlush();
    return r;
}

// One page: the header of its first address, the page's bytes, stop, and
// the write time.
int WritePage() {
    Start();
    SendAddress(Wire(OpState.CurAddr));
    const int n = CurPageCells();
    for (int k = 0; k < n; ++k) {
        OpState.pgm_d = PageCell(8, k);
        Send(OpState.pgm_d);
    }
    Stop();
    HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    return 1;
}

int ProgramI2c(int record) {
    SelectWiring(record);
    if (!CheckType()) return -1;
    PowerScope power(PowerDownI2c);
    PowerUpI2c(kSetProgram);
    if (algo == kAlgo594) {
        HwFunc.SetPin(wiring->wp, 0);
        HwFunc.DelayUs(10);
    } else {
        HwFunc.SetPin(wiring->wp, SubAlgo1 != 0 ? 1 : 0);
    }
    int r = 1;
    if (PageSelectMode()) {
        // Page 0 takes the lower half of the buffer, page 1 the upper half.
        const std::uint32_t half = CurDev.Size / 2;
        if (ChipStart < half) {
            SetPage(kSetPage0);
            r = PgmLoop8Page(ChipStart, std::min(ChipEnd, half - 1), WritePage);
        }
        if (r == 1 && ChipEnd >= half) {
            SetPage(kSetPage1);
            r = PgmLoop8Page(std::max(ChipStart, half), ChipEnd, WritePage);
        }
    } else {
        r = PgmLoop8Page(ChipStart, ChipEnd, WritePage);
    }
    UsbFlush();
    return r;
}

constexpr std::uint8_t kMicrochip = 32;
constexpr std::array<DevRowB, 1> kRows594 = {{
    {kMicrochip, "24LC04", 1, 512, 8, 500, 500, 0, 5000, 0, 0, "6.3w", 0x00000000366C0000, 1007, 93},
}};

}  // namespace

int RdI2cBit_11(int type) { return ReadI2c(kAlgo11, type); }
int PgmI2cBit_11() { return ProgramI2c(kAlgo11); }
int RdI2cBit_594(int type) { return ReadI2c(kAlgo594, type); }
int PgmI2cBit_594() { return ProgramI2c(kAlgo594); }

void RegDev24LC04(cSelDevSetup& setup) {
    for (const DevRowB& row : kRows594) setup.AddDevB(row, 0, 0, kAlgo594, 99, 47, 1054, 31, 0, 8);
}

void RegisterI2cBitUsb() {
    const struct {
        int number;
        int (*read)(int);
        int (*program)();
    } records[] = {{kAlgo11, RdI2cBit_11, PgmI2cBit_11}, {kAlgo594, RdI2cBit_594, PgmI2cBit_594}};
    for (const auto& rec : records) {
        AlgoRecord r;
        r.Group = 4;
        r.Read = rec.read;
        r.Program = rec.program;
        AddAlgoRecord(AlgoTableId::Usb, rec.number, r);
    }
    SetRegistration("RegDev24LC04", RegDev24LC04);
}

}  // namespace fennick
