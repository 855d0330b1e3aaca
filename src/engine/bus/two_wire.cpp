#include "engine/bus/two_wire.h"

#include <algorithm>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

CI2c i2c;

namespace {

constexpr int kLow = 0, kHigh = 1, kRelease = 2;
constexpr int kDeviceWrite = 0xA0, kDeviceRead = 0xA1;
constexpr int kProgramOp = 1;
constexpr int kMaxReadBatch = 1024;
constexpr std::uint32_t kSettleMs = 10;

// The device byte of the parts that keep address bits 8-10 in it.
int BlockByte(std::uint32_t address) { return kDeviceWrite | static_cast<int>(((address >> 8) & 7) << 1); }

}  // namespace

void CI2c::SetPin(int pin, int level) {
    HwFunc.SetPin(pin, level);
    HwFunc.Delay(BitDelay);
}

void CI2c::Clock() {
    SetPin(Scl, kHigh);
    SetPin(Scl, kLow);
}

void CI2c::Start() {
    SetPin(Sda, kHigh);
    SetPin(Scl, kHigh);
    SetPin(Sda, kLow);
    SetPin(Scl, kLow);
    SetPin(Sda, kRelease);
}

void CI2c::Stop() {
    SetPin(Sda, kLow);
    SetPin(Scl, kHigh);
    SetPin(Sda, kHigh);
    SetPin(Scl, kLow);
    SetPin(Sda, kRelease);
}

void CI2c::WrByte(int byte) {
    for (int bit = 7; bit >= 0; --bit) {
        SetPin(Sda, (byte >> bit) & 1);
        Clock();
    }
    SetPin(Sda, kRelease);
    Clock();  // the acknowledge slot
}

void CI2c::RdByte(bool last) {
    std::uint32_t value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        value = (value << 1) | static_cast<std::uint32_t>(HwFunc.RdPin(Sda) & 1);
        Clock();
    }
    if (LptDirect) OpState.read_d = value;
    SetPin(Sda, last ? kHigh : kLow);
    Clock();
    SetPin(Sda, kRelease);
}

std::uint32_t I2cRdByteCb() {
    std::uint32_t value = 0;
    for (int bit = 0; bit < 8; ++bit) value = (value << 1) | static_cast<std::uint32_t>(HwFunc.GetPin(i2c.Sda) & 1);
    return value;
}

void CI2c::SetRdAddr(std::uint32_t address) {
    switch (SubAlgo) {
        case 0:
            // The command byte carries the address: a read command at the
            // address itself, so that a range may start anywhere.
            Start();
            WrByte(static_cast<int>(((address & 0x7F) << 1) | 1));
            return;
        case 1:
            Start();
            WrByte(BlockByte(address));
            WrByte(static_cast<int>(address & 0xFF));
            Start();
            WrByte(BlockByte(address) | 1);
            return;
        case 2:
        case 3:
        case 4:
            // Sub-algorithm 4 parts are written with two address bytes and
            // are read back the same way.
            Start();
            WrByte(kDeviceWrite);
            WrByte(static_cast<int>((address >> 8) & 0xFF));
            WrByte(static_cast<int>(address & 0xFF));
            Start();
            WrByte(kDeviceRead);
            return;
        default:
            return;
    }
}

int CI2c::PgmPage(std::uint32_t address) {
    Start();
    switch (SubAlgo) {
        case 0:
            WrByte(static_cast<int>((address & 0x7F) << 1));
            break;
        case 1:
            WrByte(BlockByte(address));
            WrByte(static_cast<int>(address & 0xFF));
            break;
        case 2:
        case 3:
        case 4:
            WrByte(kDeviceWrite);
            WrByte(static_cast<int>((address >> 8) & 0xFF));
            WrByte(static_cast<int>(address & 0xFF));
            break;
        default:
            break;
    }
    const int step = std::max(OpState.BuffInc, 1);
    // The cells of the running page step: a range that starts or ends inside
    // a page sends only its own cells.
    const int cells = CurPageCells();
    for (int i = 0; i < cells; ++i) {
        const long long at = OpState.Cur + static_cast<long long>(i) * step;
        if (at < 0 || at >= static_cast<long long>(kBufWindowSize)) break;  // the loop moves the window first
        WrByte(Buffer8[at]);
    }
    Stop();
    HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    return HwLinkFailed() ? -1 : 1;
}

int CI2c::Init(int op) {
    Scl = 26;
    Sda = 25;
    Wp = 27;
    A0 = 21;
    A1 = 22;
    A2 = 23;
    Vcc = 28;
    Gnd = 24;
    BitDelay = 4;
    USB_Func.ReadFunc = I2cRdByteCb;
    USB_Func.VfyPage = static_cast<std::int32_t>(std::min<std::uint32_t>(CurDev.Size, kMaxReadBatch));
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 0));
    USB_Func.PgmPage = pg.Page;
    OpState.VCCP = op == kProgramOp ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(kSettleMs);
    for (int pin = 1; pin <= 48; ++pin) HwFunc.SetPin(pin, kRelease);
    SetPin(Wp, kLow);
    SetPin(Scl, kLow);
    SetPin(A0, kLow);
    SetPin(A1, kLow);
    SetPin(A2, SubAlgo == 4 ? kHigh : kLow);
    // A package without a ground rule has been refused: no VCC then.
    if (HwLinkFailed()) return -1;
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(kSettleMs);
    DbgPrintf(" SubAlgo:%d pg.Page:%d", static_cast<int>(SubAlgo), pg.Page);
    DbgPrintf(" VCCP:%d AddrMod:0x%X", OpState.VCCP, OpState.AddrMod);
    return HwLinkFailed() ? -1 : 1;
}

void CI2c::PowerOff() {
    HwFunc.VccOnOff(0, 0);
    HwFunc.DelayMs(kSettleMs);
    HwFunc.GndOnOff(0);
}

}  // namespace fennick
