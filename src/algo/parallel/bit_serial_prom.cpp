// Bit-serial PROMs: every bit is programmed with its own programming-voltage
// pulse on the pulse pin and read back at once; there is no retry. Reading
// clocks the bits out of the data pin with read enable low.
#include "algo/parallel/bit_serial_prom.h"

#include <cstdint>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo = 35;
constexpr std::uint8_t kChangeAlgoGroup = 6;

// Socket pins.
constexpr int kData = 21;        // driven with the bit to program, floated to read
constexpr int kReadEnable = 22;  // low to read, high otherwise
constexpr int kHeldHigh = 23;
constexpr int kPulse = 25;      // program pulse, high for pg.Tpwp us
constexpr int kBitClock = 26;   // steps to the next bit
constexpr int kAddrReset = 27;  // back to bit 0 of byte 0
constexpr int kSpare = 28;      // left floating

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kPullDown = 0;
constexpr int kRestVpp = 50;  // 5.0 V on the programming supply between pulses
constexpr int kReadBatch = 16;
constexpr int kBits = 8;

int VppLevel() { return pg.Vpp / 10; }

void SerPromStrobe_35(int pin) {
    HwFunc.Delay(5);
    HwFunc.SetPin(pin, kHigh);
    HwFunc.Delay(5);
    HwFunc.SetPin(pin, kLow);
    HwFunc.Delay(5);
}

// The queued models' decoder: the eight data-pin samples of one byte.
std::uint32_t SerPromReadBack_35() {
    OpState.read_d = 0;
    for (int i = 0; i < kBits; ++i) OpState.read_d |= static_cast<std::uint32_t>(HwFunc.GetPin(kData) & 1) << i;
    return OpState.read_d;
}

void SerPromPowerOn_35(int operation) {
    USB_Func.ReadFunc = SerPromReadBack_35;
    USB_Func.VfyPage = kReadBatch;
    OpState.AddrMod = kReadBatch;
    OpState.VCCP = operation == 1 ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(kPullDown, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(kData, kFloat);
    HwFunc.SetPin(kSpare, kFloat);
    HwFunc.SetPin(kReadEnable, kHigh);
    HwFunc.SetPin(kBitClock, kLow);
    HwFunc.SetPin(kAddrReset, kLow);
    HwFunc.SetPin(kHeldHigh, kHigh);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
}

void SerPromPowerOff_35() {
    HwFunc.SetPin(kReadEnable, kHigh);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
}

// The family's power-down, then the programmer's idle state, on every exit.
PowerScope Powered(int operation) {
    SerPromPowerOn_35(operation);
    return PowerScope([] {
        SerPromPowerOff_35();
        PowerDownSocket();
    });
}

// The chip's address counter starts at 0 after a reset; a range that starts
// elsewhere clocks past the bits before it, so that the first cell is the
// one at ChipStart.
void ResetToChipStart() {
    SerPromStrobe_35(kAddrReset);
    for (std::uint64_t b = 0; b < static_cast<std::uint64_t>(ChipStart) * kBits; ++b) SerPromStrobe_35(kBitClock);
}

void SerPromRdByte_35() {
    OpState.read_d = 0;
    for (int i = 0; i < kBits; ++i) {
        HwFunc.Delay(10);
        OpState.read_d |= static_cast<std::uint32_t>(HwFunc.RdPin(kData) & 1) << i;
        SerPromStrobe_35(kBitClock);
    }
}

int SerPromRdCell_35() {
    SerPromRdByte_35();
    return 1;
}

// Programs pgm_d bit by bit; a bit that does not read back ends with -1 with
// the cell left in CurAddr and pgm_d.
int SerPromPgmByte_35() {
    for (int i = 0; i < kBits; ++i) {
        const int bit = static_cast<int>((OpState.pgm_d >> i) & 1);
        HwFunc.SetPin(kData, bit);
        HwFunc.VppOnOff(1, VppLevel());
        HwFunc.Delay(5);
        if (OpState.CurAddr == 0 && i == 0) SerPromStrobe_35(kAddrReset);
        HwFunc.Delay(5);
        HwFunc.SetPin(kPulse, kHigh);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.SetPin(kPulse, kLow);
        HwFunc.VppOnOff(0, kRestVpp);
        HwFunc.Delay(5);
        HwFunc.SetPin(kData, kFloat);
        HwFunc.SetPin(kReadEnable, kLow);
        HwFunc.Delay(10);
        int level = HwFunc.RdPin(kData);
        if (!LptDirect) {
            if (UsbExecute() != 1) return -1;
            level = HwFunc.GetPin(kData);
        }
        // The chip drives the data pin while read enable is low: it goes high
        // again before the next bit is driven onto the same pin.
        HwFunc.SetPin(kReadEnable, kHigh);
        if ((level & 1) != bit) return -1;
        SerPromStrobe_35(kBitClock);
    }
    return 1;
}

}  // namespace

int SerPromRd_35(int type) {
    PowerScope power = Powered(2);
    HwFunc.SetPin(kReadEnable, kLow);
    CellReader reader;
    reader.SetAddress = [](std::uint32_t) { ResetToChipStart(); };
    reader.Issue = [](std::uint32_t) { return SerPromRdCell_35(); };
    reader.batch = kReadBatch;
    return WalkRead(DeviceRange(), reader, type);
}

int SerPromPgm_35() {
    PowerScope power = Powered(1);
    CellWriter writer;
    // From 0 the first bit's pulse resets the address itself.
    writer.SetAddress = [](std::uint32_t addr) {
        if (addr != 0) ResetToChipStart();
    };
    writer.Cell = [](std::uint32_t) { return SerPromPgmByte_35(); };
    return WalkProgram(DeviceRange(), writer);
}

void RegisterBitSerialProm() {
    AlgoRecord r;
    r.Group = kChangeAlgoGroup;
    r.Read = SerPromRd_35;
    r.Program = SerPromPgm_35;
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
