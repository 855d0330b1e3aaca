// The 8-pin AT90S parts (AT90S2323, AT90S2343) in socket pins 21-28. Flash,
// EEPROM, erase and lock bits go through the low-voltage serial
// instructions (four bytes on MOSI, the fourth answered on MISO, with the
// programmer's clock on XTAL1); the signature, the fuse byte and the lock
// state through the high-voltage serial frame, clocked with a delay on each
// edge. The lock state is only reported: a secured part is still read or
// programmed, and then fails its read-back.
#include <algorithm>
#include <array>
#include <optional>

#include "algo/mcu/avr_hvpp.h"
#include "algo/mcu/avr_hvsp.h"
#include "algo/mcu/avr_tiny_hvsp.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "core/sv_fields_avr.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kModeProgram = 1;
constexpr int kStore = 2;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;

// Serial programming pins.
constexpr int kReset = 21, kXtal1 = 22, kMosi = 25, kMiso = 26, kSck = 27;
// High-voltage serial pins: RESET 21, SCI 22, SDI 25, SII 26, SDO 27.
constexpr HvspPins kHvPins = {21, 22, 25, 26, 27};
constexpr std::uint32_t kAt90sEepromBytes = 128;
constexpr int kVpp12 = 120, kVpp2 = 20;

// Serial instructions.
constexpr std::uint8_t kProgEnable1 = 0xAC, kProgEnable2 = 0x53, kChipErase2 = 0x80, kWriteFlashLow = 0x40,
                       kWriteFlashHigh = 0x48, kWriteEeprom = 0xC0, kReadFlashLow = 0x20, kReadFlashHigh = 0x28,
                       kReadEeprom = 0xA0;
// Lock values: lock bit 1, lock bits 1 and 2.
constexpr std::uint8_t kLock1 = 0xFD, kLock12 = 0xF9;

// The flash and EEPROM byte kinds of SpiWrite_119.
constexpr int kFlashLow = 0, kFlashHigh = 1, kEeprom = 2;

std::array<std::uint8_t, 3> signature{};
std::uint8_t FUSEtp = 0xFF;
PinSampler samples;
AvrHvsp hv;

// The EEPROM bytes lie in the buffer from the device's size on, whatever
// part of the flash the range covers.
void CursorToEeprom() {
    SetBufPage(0);
    OpState.Cur = static_cast<int>(CurDev.Size) * std::max(OpState.BuffInc, 1) + OpState.BuffOfs;
}

void SckStrobe() {
    HwFunc.SetPin(kSck, kHigh);
    HwFunc.Delay(1);
    HwFunc.SetPin(kSck, kLow);
    HwFunc.Delay(1);
}

void SpiOut_119(std::uint8_t b) {
    for (int i = 7; i >= 0; --i) {
        HwFunc.SetPin(kMosi, (b >> i) & 1);
        SckStrobe();
    }
}

void SpiSend4_119(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4) {
    SpiOut_119(b1);
    SpiOut_119(b2);
    SpiOut_119(b3);
    SpiOut_119(b4);
}

// Three bytes out, then the fourth clocked in from MISO (sampled before
// each strobe).
void SpiXfer_119(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    SpiOut_119(b1);
    SpiOut_119(b2);
    SpiOut_119(b3);
    for (int i = 0; i < 8; ++i) {
        samples.Sample(kMiso);
        SckStrobe();
    }
}

void SpiPowerOff_119() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(kXtal1, 0);
    HwFunc.DelayMs(100);
}

int SpiInit_119(int type, std::optional<PowerScope>& power) {
    if (PackagePinCount() != 8 || SubAlgo > 1) {
        LogLine("Wrong setting!");
        return -1;
    }
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.AddrMod = 16;
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.VCCP = type == kModeProgram ? pg.Vccp / 10 : OpState.VCCV;
    power.emplace([] {
        SpiPowerOff_119();
        PowerDownSocket();
    });
    samples.Clear();
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(AvrHvsp::Byte(samples)); };
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kSck, kLow);
    SetClkPin(kXtal1, 1);
    HwFunc.SetPin(kReset, kLow);
    if (HwLinkFailed()) return -1;
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(20);
    SpiSend4_119(kProgEnable1, kProgEnable2, 0, 0);
    return HwLinkFailed() ? -1 : 1;
}

// Writes the byte in pgm_d (a value FFh is left as erased). The direct
// models read it back at once.
int SpiWrite_119(int kind) {
    const auto v = static_cast<std::uint8_t>(OpState.pgm_d);
    if (v == 0xFF) return 1;
    const std::uint32_t a = OpState.CurAddr;
    std::array<std::uint8_t, 3> read{};
    if (kind == kEeprom) {
        SpiSend4_119(kWriteEeprom, 0, static_cast<std::uint8_t>(a), v);
        read = {kReadEeprom, 0, static_cast<std::uint8_t>(a)};
    } else {
        const auto high = static_cast<std::uint8_t>(a / 512), low = static_cast<std::uint8_t>(a / 2);
        SpiSend4_119(kind == kFlashHigh ? kWriteFlashHigh : kWriteFlashLow, high, low, v);
        read = {kind == kFlashHigh ? kReadFlashHigh : kReadFlashLow, high, low};
    }
    HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    if (!LptDirect) return 1;
    samples.Clear();
    SpiXfer_119(read[0], read[1], read[2]);
    return AvrHvsp::Byte(samples) == v ? 1 : -1;
}

void HvPowerOff_119() {
    VppPinSwitch(kReset, 1, kVpp2);
    HwFunc.SetPin(kReset, kLow);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, 50);
    HwFunc.DelayMs(100);
}

int HvInit_119(std::optional<PowerScope>& power) {
    if (PackagePinCount() != 8 || SubAlgo > 1) {
        LogLine("Wrong setting!");
        return -1;
    }
    hv.pins = kHvPins;
    hv.pulses = 1;
    hv.delayed = true;
    power.emplace([] {
        HvPowerOff_119();
        PowerDownSocket();
    });
    samples.Clear();
    HwFunc.SetPull(0, pg.Vccp / 10);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(hv.pins.sdi, kLow);
    HwFunc.SetPin(hv.pins.sci, kLow);
    HwFunc.SetPin(hv.pins.reset, kLow);
    if (HwLinkFailed()) return -1;
    HwFunc.VccOnOff(1, 50);
    HwFunc.DelayMs(20);
    hv.Clocks(20);
    VppPinSwitch(kReset, 1, kVpp12);
    HwFunc.SetPin(kReset, kFloat);
    return HwLinkFailed() ? -1 : 1;
}

void HvFrame_119(std::uint8_t sdi, std::uint8_t sii) { hv.DataBits(sdi, sii); }
void HvClocks_119(int n) { hv.Clocks(n); }
void HvRead_119() { hv.ReadBits(samples); }

// " Device Secured!" when the last high-voltage read found lock bits; the
// operation goes on.
void LockReport_119() {
    if ((FUSEtp & 0xC0) == 0x40)
        LogLine(" Device Secured!(Lock bit 1)");
    else if (FUSEtp < 0x40)
        LogLine(" Device Secured!(Lock bit 1 and 2)");
}

int PgmFuse_119() {
    const auto value = static_cast<std::uint8_t>(svAt90sFuse.Get() | 0xDE);
    DbgPrintf("FUSE:%x", value);
    if (RdId_119() != 1) return -1;
    {
        std::optional<PowerScope> power;
        if (HvInit_119(power) != 1) return -1;
        HvClocks_119(1);
        HvFrame_119(0x40, kSiiLoadCommand);
        HvClocks_119(3);
        HvFrame_119(value, kSiiDataLow);
        HvClocks_119(3);
        HvFrame_119(0x00, kSiiWriteLow);
        HvClocks_119(2);
        HwFunc.DelayMs(1);
        HvClocks_119(1);
        HvFrame_119(0x00, kSiiIdle);
        HvClocks_119(2);
        if (FinishWithWaits(1) != 1) return -1;
    }
    if (RdId_119() != 1) return -1;
    return (value & 0x21) == (FUSEtp & 0x21) ? 1 : -1;
}

}  // namespace

std::uint8_t At90sFuseLockRead() { return FUSEtp; }

int RdId_119() {
    std::optional<PowerScope> power;
    if (HvInit_119(power) != 1) return -1;
    HvClocks_119(1);
    HvFrame_119(0x08, kSiiLoadCommand);
    for (std::uint8_t i = 0; i < 3; ++i) {
        HvClocks_119(3);
        HvFrame_119(i, kSiiAddrLow);
        HvClocks_119(3);
        HvFrame_119(0x00, kSiiReadLow);
        HvClocks_119(2);
        HvRead_119();
        HvClocks_119(4);
        HvFrame_119(0x00, kSiiIdle);
    }
    HvClocks_119(2);
    HvClocks_119(1);
    HvFrame_119(0x04, kSiiLoadCommand);
    HvClocks_119(3);
    HvFrame_119(0x00, kSiiReadHigh);
    HvClocks_119(2);
    HvRead_119();
    HvClocks_119(4);
    HvFrame_119(0x00, kSiiIdleBs1);
    HvClocks_119(2);
    if (samples.Collect() != 1) return -1;
    for (auto& b : signature) b = AvrHvsp::Byte(samples);
    FUSEtp = AvrHvsp::Byte(samples);
    power.reset();
    DbgPrintf("ID[0]:%02x ID[1]:%02x ID[2]:%02x FUSEtp:%02x", signature[0], signature[1], signature[2], FUSEtp);
    IdRd = signature[0];
    IdRd2 = signature[1];
    return 1;
}

int Rd_119(int type) {
    // The lock state and fuse byte come from the chip in the socket, not
    // from an earlier run's read.
    if (RdId_119() != 1) return -1;
    LockReport_119();
    int r;
    {
        std::optional<PowerScope> power;
        if (SpiInit_119(2, power) != 1) return -1;
        CellReader flash;
        flash.Issue = [](std::uint32_t addr) {
            SpiXfer_119(addr % 2 ? kReadFlashHigh : kReadFlashLow, static_cast<std::uint8_t>(addr / 512),
                        static_cast<std::uint8_t>(addr / 2));
            return 1;
        };
        flash.Value = [] { return static_cast<std::uint32_t>(AvrHvsp::Byte(samples)); };
        flash.samples = &samples;
        r = WalkRead(DeviceRange(), flash, type);
        if (r == 1) {
            CellReader eeprom = flash;
            eeprom.Issue = [](std::uint32_t addr) {
                SpiXfer_119(kReadEeprom, 0, static_cast<std::uint8_t>(addr));
                return 1;
            };
            CursorToEeprom();
            r = WalkRead({0, kAt90sEepromBytes - 1}, eeprom, type);
        }
        r = FinishWithWaits(r);
    }
    if (r == 1 && type == kStore) svAt90sFuse.Set(FUSEtp);
    return r;
}

int Pgm_119() {
    if (RdId_119() != 1) return -1;
    LockReport_119();
    int r;
    {
        std::optional<PowerScope> power;
        if (SpiInit_119(kModeProgram, power) != 1) return -1;
        SpiSend4_119(kProgEnable1, kProgEnable2, 0, 0);
        r = PgmLoop8(ChipStart, ChipEnd, [] { return SpiWrite_119(OpState.CurAddr & 1 ? kFlashHigh : kFlashLow); });
        if (r == 1) {
            CursorToEeprom();
            r = PgmLoop8(0, kAt90sEepromBytes - 1, [] { return SpiWrite_119(kEeprom); });
        }
        r = FinishWithWaits(r);
    }
    return r == 1 ? PgmFuse_119() : r;
}

int Era_119() {
    {
        std::optional<PowerScope> power;
        if (SpiInit_119(kModeProgram, power) != 1) return -1;
        SpiSend4_119(kProgEnable1, kChipErase2, 0, 0);
        HwFunc.DelayMs(20);
        if (FinishWithWaits(1) != 1) return -1;
    }
    RdId_119();
    return 1;
}

int Sec_119() {
    const int selection = svAt90sLock117.Get();
    if (selection == 0) return 1;
    if (selection > 2) {
        LogLine("Wrong setting!");
        return -1;
    }
    {
        std::optional<PowerScope> power;
        if (SpiInit_119(kModeProgram, power) != 1) return -1;
        SpiSend4_119(kProgEnable1, selection == 1 ? kLock1 : kLock12, 0, 0);
        HwFunc.DelayMs(4);
        if (FinishWithWaits(1) != 1) return -1;
    }
    if (RdId_119() != 1) return -1;
    return (FUSEtp & 0xC0) == 0xC0 ? -1 : 1;
}

void RegisterAt90sSerial() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = RdId_119;
    r.Read = Rd_119;
    r.Program = Pgm_119;
    r.Erase = Era_119;
    r.Security = Sec_119;
    r.Option = DevOptionRoutine(kAlgoAt90s8Pin);  // "ShowOptAT90Sxx"
    AddAlgoRecord(AlgoTableId::Main, kAlgoAt90s8Pin, r);
}

}  // namespace fennick
