// ATtiny parts on the high-voltage serial frame, in the programmer's socket
// pins 21-28 (8 pins) or 18-31 (14 pins). Three records: the paged ATtiny2x
// parts with three fuse bytes (454), the byte-wise ATtiny1x parts whose fuse
// byte goes with the lock bits in Security (154), and the ATtiny13 with its
// 13-bit fuse word (152). Buffer layout: flash bytes, low byte of a word
// first, then the EEPROM.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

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

constexpr int kModeProgram = 1, kModeRead = 2;
constexpr int kBlank = 0, kStore = 2;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr std::uint8_t kBlankByte = 0xFF;

// Commands.
constexpr std::uint8_t kCmdChipErase = 0x80, kCmdWriteFuse = 0x40, kCmdWriteLock = 0x20, kCmdWriteFlash = 0x10,
                       kCmdWriteEeprom = 0x11, kCmdReadSignature = 0x08, kCmdReadFuseLock = 0x04,
                       kCmdReadFlash = 0x02, kCmdReadEeprom = 0x03;

// Ready waits: SDO polled every 100 us.
constexpr std::uint32_t kPollUs = 100;
constexpr int kPageTries = 100, kWriteTries = 200;

// Pin maps: RESET, SCI, SDI, SII, SDO.
constexpr HvspPins kPins8 = {21, 22, 25, 26, 27};
constexpr HvspPins kPins14 = {21, 19, 24, 25, 26};
constexpr HvspPins kPins8Sci23 = {21, 23, 25, 26, 27};
// The 14-pin parts enter the mode only with PA0-PA2 low.
constexpr std::array<int, 3> kProgEnable14 = {30, 29, 28};

AvrHvsp hv;
PinSampler samples;
std::uint32_t eepromBytes = 0;

// The 11-clock frame of the three records, and the same frame with SDO read
// into the sampler.
void SendFrame_454(std::uint8_t sdi, std::uint8_t sii) { hv.SendFrame(sdi, sii); }
void XferFrame_454(std::uint8_t sdi, std::uint8_t sii) { hv.XferFrame(sdi, sii, samples); }

// The instruction set's steps, each one frame or two.
void LoadCommand(std::uint8_t c) { SendFrame_454(c, kSiiLoadCommand); }
void LoadAddrLow(std::uint8_t v) { SendFrame_454(v, kSiiAddrLow); }
void LoadAddrHigh(std::uint8_t v) { SendFrame_454(v, kSiiAddrHigh); }
void LoadDataLow(std::uint8_t v) { SendFrame_454(v, kSiiDataLow); }
void LoadDataHigh(std::uint8_t v) { SendFrame_454(v, kSiiDataHigh); }
void NoOperation() { SendFrame_454(0, kSiiLoadCommand); }
// The strobe instruction, then its idle form.
void Pair(std::uint8_t first, std::uint8_t second) {
    SendFrame_454(0, first);
    SendFrame_454(0, second);
}
// A read instruction, then the frame that shifts the byte out on SDO.
void IssueRead(std::uint8_t readSii, std::uint8_t idleSii) {
    SendFrame_454(0, readSii);
    XferFrame_454(0, idleSii);
}

// The shared power-up: supplies off, ground, every pin released, SDI, SCI
// and RESET low (and SII when asked), VCC, twenty clocks, then 12 V on RESET.
struct HvspPowerRow {
    bool fixedVcc;      // VCC at 5.0 V whatever the operation
    bool siiLow;
    bool progEnable;    // the 14-pin prog-enable pins low before the 12 V
    bool settleQ;       // settle time in HwFunc.DelayQ units, else HwFunc.Delay
    std::uint32_t settle;
};
constexpr HvspPowerRow kPower454 = {false, false, false, false, 100};
constexpr HvspPowerRow kPower454Pins14 = {false, false, true, false, 100};
constexpr HvspPowerRow kPower154 = {true, false, false, true, 50};
constexpr HvspPowerRow kPower152 = {true, true, false, false, 50};

int HvspPowerUp(const HvspPowerRow& row, int type, void (*powerOff)(), std::optional<PowerScope>& power) {
    USB_Func.VfyPage = 64;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    USB_Func.PgmPage = std::max(pg.Page, 1);
    OpState.VCCP = type == kModeProgram ? pg.Vccp / 10 : OpState.VCCV;
    const int pull = row.fixedVcc ? pg.Vccp / 10 : OpState.VCCP;
    power.emplace([powerOff] {
        powerOff();
        PowerDownSocket();
    });
    ClearQueuedWaitLatch();
    samples.Clear();
    HwFunc.SetPull(0, pull);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(hv.pins.sdi, kLow);
    HwFunc.SetPin(hv.pins.sci, kLow);
    HwFunc.SetPin(hv.pins.reset, kLow);
    if (row.siiLow) HwFunc.SetPin(hv.pins.sii, kLow);
    if (HwLinkFailed()) return -1;
    HwFunc.VccOnOff(1, row.fixedVcc ? 50 : OpState.VCCP);
    HwFunc.DelayMs(20);
    hv.Clocks(20);
    if (row.progEnable) {
        for (int p : kProgEnable14) HwFunc.SetPin(p, kLow);
        HwFunc.Delay(1);
    }
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.SetPin(hv.pins.reset, kFloat);  // the programming supply alone drives RESET
    if (row.settleQ)
        HwFunc.DelayQ(row.settle);
    else
        HwFunc.Delay(row.settle);
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(AvrHvsp::Byte(samples)); };
    return HwLinkFailed() ? -1 : 1;
}

// One byte through a read instruction, on every model. 1 or -1.
int ReadOne(std::uint8_t readSii, std::uint8_t idleSii, std::uint8_t& out) {
    samples.Clear();
    IssueRead(readSii, idleSii);
    if (samples.Collect() != 1) return -1;
    out = AvrHvsp::Byte(samples);
    return 1;
}

// Command 0x08 and the three signature bytes (address low 0, 1, 2).
int ReadSignature(std::span<std::uint8_t> out) {
    LoadCommand(kCmdReadSignature);
    samples.Clear();
    for (std::uint8_t i = 0; i < 3; ++i) {
        LoadAddrLow(i);
        IssueRead(kSiiReadLow, kSiiIdle);
    }
    if (samples.Collect() != 1) return -1;
    for (std::size_t i = 0; i < 3; ++i) out[i] = AvrHvsp::Byte(samples);
    return 1;
}

// The read of one flash byte once its address is loaded: the low byte of
// the word at an even address, the high byte at an odd one.
void IssueFlashByte(std::uint32_t addr) {
    if (addr % 2 == 0)
        IssueRead(kSiiReadLow, kSiiIdle);
    else
        IssueRead(kSiiReadHigh, kSiiIdleBs1);
}

// The reader of the flash and EEPROM loops: issue queues the frames and the
// SDO readings, the value comes back from the sampler.
CellReader Reader(std::function<int(std::uint32_t)> issue, int batch) {
    CellReader r;
    r.Issue = std::move(issue);
    r.Value = [] { return static_cast<std::uint32_t>(AvrHvsp::Byte(samples)); };
    r.samples = &samples;
    r.batch = batch;
    return r;
}

bool AllBlank(std::span<const std::uint32_t> values) {
    return std::all_of(values.begin(), values.end(), [](std::uint32_t v) { return (v & 0xFF) == kBlankByte; });
}

// The words of a flash page from byte address addr (a range may begin on an
// odd byte: the other byte of that word is sent as FFh, which leaves the
// cell as it is).
struct PageWords {
    std::uint32_t firstWord;
    std::vector<std::uint16_t> words;
};
PageWords WordsOf(std::uint32_t addr, std::span<const std::uint32_t> values) {
    const std::uint32_t first = addr & ~1u;
    const std::size_t lead = addr - first;
    const std::size_t n = (lead + values.size() + 1) / 2;
    auto byteAt = [&](std::size_t k) -> std::uint16_t {
        return k >= lead && k - lead < values.size() ? static_cast<std::uint16_t>(values[k - lead] & 0xFF) : 0xFF;
    };
    PageWords p{first / 2, {}};
    for (std::size_t i = 0; i < n; ++i) p.words.push_back(static_cast<std::uint16_t>(byteAt(2 * i) | byteAt(2 * i + 1) << 8));
    return p;
}

// ====================================================================
// ATtiny2x (454)
// ====================================================================

bool pins14 = false;

void PowerOff_454() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(hv.pins.sci, kLow);
    HwFunc.SetPin(hv.pins.reset, kHigh);
    HwFunc.VccOnOff(0, 50);
    HwFunc.DelayMs(10);
    HwFunc.Reset();
}

// SubAlgo 1 is the 8-pin map, any other the 14-pin one; the package must
// have the pins of the map.
int Init_454(int type, std::optional<PowerScope>& power) {
    pins14 = SubAlgo != 1;
    if (PackagePinCount() != (pins14 ? 14 : 8)) {
        LogLine("Wrong setting!");
        return -1;
    }
    hv.pins = pins14 ? kPins14 : kPins8;
    hv.pulses = 1;
    hv.delayed = false;
    eepromBytes = SubAlgo1 == 0 ? 128 : SubAlgo1 == 1 ? 256 : 512;
    OpState.AddrMod = 16;
    return HvspPowerUp(pins14 ? kPower454Pins14 : kPower454, type, PowerOff_454, power);
}

// A settings block that was never set up for these parts (fuse value 0)
// takes the factory fuses and no lock bits: fuse bytes of 0 would disable
// the reset pin and select an external clock.
void SetUpTiny2xDefaults() {
    if (svArTiny2xFuse.Get() != 0) return;
    svArTiny2xFuse.Set(kTiny2xFactoryFuses);
    if (svTiny2xLockBits.Get() == 0) svTiny2xLockBits.Set(3);
}

// Refuses a secured part. The check has its own power cycle, so the
// operation that follows enters programming mode afresh.
int ChkLock_454() {
    std::optional<PowerScope> power;
    if (Init_454(kModeRead, power) != 1) return -1;
    LoadCommand(kCmdReadFuseLock);
    std::uint8_t lock = 0;
    if (ReadOne(kSiiReadHigh, kSiiIdle, lock) != 1) return -1;
    switch (lock & 3) {
        case 2: LogLine(" Device Secured!(Lock bit 1)"); return -1;
        case 0: LogLine(" Device Secured!(Lock bit 1 and 2)"); return -1;
        default: return 1;
    }
}

int WriteTiny2xFuse(std::uint8_t value, std::uint8_t writeSii, std::uint8_t idleSii) {
    LoadCommand(kCmdWriteFuse);
    LoadDataLow(value);
    Pair(writeSii, idleSii);
    return hv.WaitReady(kPollUs, kWriteTries);
}

}  // namespace

int RdId_454() {
    std::optional<PowerScope> power;
    if (Init_454(kModeRead, power) != 1) return -1;
    if (ReadSignature(OptBuf8) != 1) return -1;
    power.reset();
    IdRd = OptBuf8[0];
    IdRd2 = OptBuf8[1];
    return 1;
}

int RdFuseTiny2x_454() {
    std::optional<PowerScope> power;
    if (Init_454(kModeRead, power) != 1) return -1;
    struct FuseRead {
        std::uint8_t read, idle;
    };
    constexpr FuseRead kReads[] = {{kSiiReadLow, kSiiIdle},
                                   {kSiiReadHighFuse, kSiiIdleBs1},
                                   {kSiiReadExtFuse, kSiiIdleBs2},
                                   {kSiiReadHigh, kSiiIdle}};  // the lock byte last
    samples.Clear();
    for (const FuseRead& f : kReads) {
        LoadCommand(kCmdReadFuseLock);
        IssueRead(f.read, f.idle);
    }
    LoadCommand(kCmdReadSignature);
    LoadAddrLow(0);
    IssueRead(kSiiReadHigh, kSiiIdleBs1);
    if (samples.Collect() != 1) return -1;
    std::uint32_t fuses = AvrHvsp::Byte(samples);
    fuses |= static_cast<std::uint32_t>(AvrHvsp::Byte(samples)) << 8;
    fuses |= static_cast<std::uint32_t>(AvrHvsp::Byte(samples)) << 16;
    const std::uint8_t lock = AvrHvsp::Byte(samples);
    const std::uint8_t calibration = AvrHvsp::Byte(samples);
    if (FinishWithWaits(1) != 1) return -1;
    svArTiny2xFuse.Set(fuses);
    DbgPrintf("AtTiny2xRdFuse = %06x", fuses);
    svTiny2xLockBits.Set(static_cast<std::uint16_t>(lock & 3));
    svTiny2xCalByte.Set(calibration);
    DbgPrintf("svTiny2xLockBits = %02x", svTiny2xLockBits.Get());
    return static_cast<int>(fuses);
}

int PgmFuseTiny2x_454() {
    if (ChkLock_454() != 1) return -1;
    std::optional<PowerScope> power;
    if (Init_454(kModeProgram, power) != 1) return -1;
    SetUpTiny2xDefaults();
    const std::uint32_t value = svArTiny2xFuse.Get();
    int r = WriteTiny2xFuse(static_cast<std::uint8_t>(value), kSiiWriteLow, kSiiIdle);
    if (r == 1) r = WriteTiny2xFuse(static_cast<std::uint8_t>(value >> 8), kSiiWriteHigh, kSiiIdleBs1);
    if (r == 1) r = WriteTiny2xFuse(static_cast<std::uint8_t>(value >> 16), kSiiWriteExt, kSiiIdleBs2);
    return FinishWithWaits(r);
}

int Rd_454(int type) {
    if (type == kStore && RdFuseTiny2x_454() < 0) return -1;
    if (ChkLock_454() != 1) return -1;
    std::optional<PowerScope> power;
    if (Init_454(kModeRead, power) != 1) return -1;
    const CellReader flash = Reader(
        [](std::uint32_t addr) {
            LoadCommand(kCmdReadFlash);
            LoadAddrLow(static_cast<std::uint8_t>(addr / 2));
            LoadAddrHigh(static_cast<std::uint8_t>(addr / 512));
            IssueFlashByte(addr);
            return 1;
        },
        USB_Func.VfyPage);
    int r = WalkRead(DeviceRange(), flash, type);
    if (r == 1) {
        const CellReader eeprom = Reader(
            [](std::uint32_t addr) {
                LoadCommand(kCmdReadEeprom);
                LoadAddrLow(static_cast<std::uint8_t>(addr));
                LoadAddrHigh(static_cast<std::uint8_t>(addr / 256));
                IssueRead(kSiiReadLow, kSiiIdle);
                return 1;
            },
            USB_Func.VfyPage);
        r = WalkRead({0, eepromBytes - 1}, eeprom, type);
    }
    return FinishWithWaits(r);
}

int Pgm_454() {
    if (ChkLock_454() != 1) return -1;
    int r;
    {
        std::optional<PowerScope> power;
        if (Init_454(kModeProgram, power) != 1) return -1;
        LoadCommand(kCmdWriteFlash);
        CellWriter flash;
        flash.pageCells = std::max(pg.Page, 1);
        flash.Page = [](std::uint32_t addr, std::span<const std::uint32_t> values) {
            if (AllBlank(values)) return 1;  // a blank page is not written
            const PageWords p = WordsOf(addr, values);
            for (std::size_t i = 0; i < p.words.size(); ++i) {
                const std::uint16_t w = p.words[i];
                if (w == 0xFFFF) continue;
                LoadAddrLow(static_cast<std::uint8_t>(p.firstWord + i));
                LoadDataLow(static_cast<std::uint8_t>(w));
                Pair(kSiiPagelLow, kSiiIdle);
                LoadDataHigh(static_cast<std::uint8_t>(w >> 8));
                Pair(kSiiPagelHigh, kSiiIdleBs1);
            }
            LoadAddrHigh(static_cast<std::uint8_t>(addr / 512));
            Pair(kSiiWriteLow, kSiiIdle);
            return hv.WaitReady(kPollUs, kPageTries);
        };
        r = WalkProgram(DeviceRange(), flash);
        if (r == 1) {
            NoOperation();
            LoadCommand(kCmdWriteEeprom);
            OpState.Page = 4;
            USB_Func.PgmPage = 4;
            CellWriter eeprom;
            eeprom.pageCells = 4;
            eeprom.Page = [](std::uint32_t addr, std::span<const std::uint32_t> values) {
                for (std::size_t i = 0; i < values.size(); ++i) {
                    if ((values[i] & 0xFF) == kBlankByte) continue;
                    const std::uint32_t a = addr + static_cast<std::uint32_t>(i);
                    LoadAddrLow(static_cast<std::uint8_t>(a));
                    LoadAddrHigh(static_cast<std::uint8_t>(a / 256));
                    LoadDataLow(static_cast<std::uint8_t>(values[i]));
                    Pair(kSiiPagelLow, kSiiIdle);
                }
                Pair(kSiiWriteLow, kSiiIdle);
                return hv.WaitReady(kPollUs, kPageTries);
            };
            r = WalkProgram({0, eepromBytes - 1}, eeprom);
            NoOperation();
        }
        r = FinishWithWaits(r);
    }
    return r == 1 ? PgmFuseTiny2x_454() : r;
}

int Era_454() {
    std::optional<PowerScope> power;
    if (Init_454(kModeProgram, power) != 1) return -1;
    LoadCommand(kCmdChipErase);
    Pair(kSiiWriteLow, kSiiIdle);
    HwFunc.DelayMs(2);
    const int r = hv.WaitReady(kPollUs, kWriteTries);
    if (r == 1) NoOperation();
    return FinishWithWaits(r);
}

int Sec_454() {
    DbgPrintf("SecTINY1xLockBits = %02x", svTiny2xLockBits.Get());
    std::optional<PowerScope> power;
    if (Init_454(kModeProgram, power) != 1) return -1;
    const int lock = svTiny2xLockBits.Get() & 3;
    if (lock == 1 || lock == 3) return 1;  // nothing to lock; the scope powers down
    LoadCommand(kCmdWriteLock);
    LoadDataLow(lock == 2 ? 0xFE : 0xFC);
    Pair(kSiiWriteLow, kSiiIdle);
    HwFunc.DelayQ(10);
    return FinishWithWaits(hv.WaitReady(kPollUs, kWriteTries));
}

// ====================================================================
// ATtiny1x (154)
// ====================================================================

namespace {

// By SubAlgo: EEPROM bytes, the lock bits in the lock read, the fuse read
// instruction, the bits Security forces and the bits its read-back compares.
struct Tiny1xRow {
    std::uint32_t eeprom;
    std::uint8_t lockMask;
    std::uint8_t lockBit1;  // the lock read with only lock bit 1 programmed
    std::uint8_t fuseRead;
    std::uint8_t fuseOr;
    std::uint8_t fuseMask;
};
constexpr std::array<Tiny1xRow, 4> kTiny1xRows = {{
    {0, 0x06, 0x04, kSiiReadLow, 0xE0, 0x1F},    // ATtiny10/11
    {64, 0x06, 0x04, kSiiReadLow, 0x00, 0xFF},   // ATtiny12
    {64, 0x06, 0x04, kSiiReadLow, 0x0C, 0xF3},   // ATtiny15
    {128, 0xC0, 0x40, kSiiReadHigh, 0xDE, 0x21}, // ATtiny22
}};

const Tiny1xRow* tiny1x = &kTiny1xRows[0];

void PowerOff_154() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.SetPin(hv.pins.reset, kFloat);
    HwFunc.VccOnOff(0, 50);
    HwFunc.Reset();
}

// SubAlgo picks the row, SubAlgo1 the clock pin (1: SCI on pin 23, sixteen
// pulses a clock); anything else, or a package without 8 pins, is refused.
int Init_154(int type, std::optional<PowerScope>& power) {
    if (SubAlgo >= kTiny1xRows.size() || SubAlgo1 > 1 || PackagePinCount() != 8) {
        LogLine("Wrong setting!");
        return -1;
    }
    tiny1x = &kTiny1xRows[SubAlgo];
    hv.pins = SubAlgo1 == 1 ? kPins8Sci23 : kPins8;
    hv.pulses = SubAlgo1 == 1 ? 16 : 1;
    hv.delayed = false;
    eepromBytes = tiny1x->eeprom;
    OpState.AddrMod = 16;
    return HvspPowerUp(kPower154, type, PowerOff_154, power);
}

// Lock state and calibration byte of the chip in the socket: command 0x04
// and the lock read, command 0x08 and the calibration byte.
int ReadLockCal_154() {
    samples.Clear();
    LoadCommand(kCmdReadFuseLock);
    IssueRead(kSiiReadHigh, kSiiIdleBs1);
    LoadCommand(kCmdReadSignature);
    LoadAddrLow(0);
    IssueRead(kSiiReadHigh, kSiiIdleBs1);
    if (samples.Collect() != 1) return -1;
    svTiny1xLockRead.Set(static_cast<std::uint8_t>(AvrHvsp::Byte(samples) & tiny1x->lockMask));
    svTiny1xCalibration.Set(AvrHvsp::Byte(samples));
    return 1;
}

// Refuses a secured part. The lock state and calibration byte are read from
// the chip in the socket first, so that neither is another chip's.
int ChkLock_154() {
    {
        std::optional<PowerScope> power;
        if (Init_154(kModeRead, power) != 1 || ReadLockCal_154() != 1) return -1;
    }
    const std::uint8_t lock = svTiny1xLockRead.Get();
    if (lock == tiny1x->lockBit1) {
        LogLine(" Device Secured!(Lock bit 1)");
        return -1;
    }
    if (lock == 0) {
        LogLine(" Device Secured!(Lock bit 1 and 2)");
        return -1;
    }
    return 1;
}

int RdFuse_154(std::uint8_t& fuse) {
    std::optional<PowerScope> power;
    if (Init_154(kModeRead, power) != 1) return -1;
    LoadCommand(kCmdReadFuseLock);
    if (ReadOne(tiny1x->fuseRead, kSiiIdle, fuse) != 1) return -1;
    return FinishWithWaits(1);
}

// With the calibration option on, the calibration byte read from the chip
// has its place in the buffer at the chosen flash address.
std::optional<std::uint32_t> CalibrationAddress() {
    if (svTiny1xCalInFlash.Get() == 0) return std::nullopt;
    const std::uint32_t a = svTiny1xCalAddress.Get();
    if (a >= CurDev.Size) return std::nullopt;
    return a;
}

}  // namespace

int RdId_154() {
    std::optional<PowerScope> power;
    if (Init_154(kModeRead, power) != 1) return -1;
    if (ReadSignature(OptBuf8) != 1) return -1;
    if (ReadLockCal_154() != 1) return -1;
    power.reset();
    IdRd = OptBuf8[0];
    IdRd2 = OptBuf8[1];
    return 1;
}

int Rd_154(int type) {
    if (ChkLock_154() != 1) return -1;
    const auto cal = CalibrationAddress();
    if (cal) Buffer8[*cal] = svTiny1xCalibration.Get();
    int r;
    {
        std::optional<PowerScope> power;
        if (Init_154(kModeRead, power) != 1) return -1;
        CellReader flash = Reader(
            [](std::uint32_t addr) {
                LoadCommand(kCmdReadFlash);
                LoadAddrHigh(static_cast<std::uint8_t>(addr / 512));
                LoadAddrLow(static_cast<std::uint8_t>(addr / 2));
                IssueFlashByte(addr);
                return 1;
            },
            USB_Func.VfyPage);
        if (cal && type != kBlank) {
            // The chip's byte at that address gives way to the saved one.
            std::uint32_t next = ChipStart;
            flash.Value = [cal, next]() mutable {
                const std::uint32_t v = AvrHvsp::Byte(samples);
                return next++ == *cal ? static_cast<std::uint32_t>(svTiny1xCalibration.Get()) : v;
            };
        }
        r = WalkRead(DeviceRange(), flash, type);
        if (r == 1 && eepromBytes != 0) {
            const CellReader eeprom = Reader(
                [](std::uint32_t addr) {
                    LoadCommand(kCmdReadEeprom);
                    LoadAddrLow(static_cast<std::uint8_t>(addr));
                    IssueRead(kSiiReadLow, kSiiIdle);
                    return 1;
                },
                USB_Func.VfyPage);
            r = WalkRead({0, eepromBytes - 1}, eeprom, type);
        }
        r = FinishWithWaits(r);
    }
    if (r == 1 && type == kStore) {
        std::uint8_t fuse = 0;
        r = RdFuse_154(fuse);
        if (r == 1) svTiny1xFuse.Set(fuse);
    }
    return r;
}

int Pgm_154() {
    if (ChkLock_154() != 1) return -1;
    if (const auto cal = CalibrationAddress()) Buffer8[*cal] = svTiny1xCalibration.Get();
    std::optional<PowerScope> power;
    if (Init_154(kModeProgram, power) != 1) return -1;
    CellWriter flash;
    flash.skipBlank = true;
    flash.Cell = [](std::uint32_t addr) {
        if ((OpState.pgm_d & 0xFF) == kBlankByte) return 1;
        const bool odd = addr % 2 == 1;
        for (int i = 0; i < 2; ++i) {
            LoadCommand(kCmdWriteFlash);
            LoadAddrHigh(static_cast<std::uint8_t>(addr / 512));
            LoadAddrLow(static_cast<std::uint8_t>(addr / 2));
        }
        if (odd) {
            LoadDataHigh(static_cast<std::uint8_t>(OpState.pgm_d));
            Pair(kSiiWriteHigh, kSiiIdleBs1);
        } else {
            LoadDataLow(static_cast<std::uint8_t>(OpState.pgm_d));
            Pair(kSiiWriteLow, kSiiIdle);
        }
        return hv.WaitReady(kPollUs, kPageTries);
    };
    int r = WalkProgram(DeviceRange(), flash);
    if (r == 1 && eepromBytes != 0) {
        CellWriter eeprom;
        eeprom.skipBlank = true;
        eeprom.Cell = [](std::uint32_t addr) {
            if ((OpState.pgm_d & 0xFF) == kBlankByte) return 1;
            LoadCommand(kCmdWriteFlash);
            LoadAddrHigh(static_cast<std::uint8_t>(addr / 256));
            LoadAddrLow(static_cast<std::uint8_t>(addr));
            LoadCommand(kCmdWriteEeprom);
            LoadAddrLow(static_cast<std::uint8_t>(addr));
            LoadDataLow(static_cast<std::uint8_t>(OpState.pgm_d));
            Pair(kSiiWriteLow, kSiiIdle);
            HwFunc.DelayQ(10);
            return hv.WaitReady(kPollUs, kPageTries);
        };
        r = WalkProgram({0, eepromBytes - 1}, eeprom);
    }
    return FinishWithWaits(r);
}

int Era_154() {
    int r;
    {
        std::optional<PowerScope> power;
        if (Init_154(kModeProgram, power) != 1) return -1;
        LoadCommand(kCmdChipErase);
        Pair(kSiiWriteLow, kSiiIdle);
        NoOperation();
        HwFunc.DelayMs(2);
        r = FinishWithWaits(hv.WaitReady(kPollUs, kWriteTries));
    }
    svTiny1xLockRead.Set(0xFF);
    return r;
}

int Sec_154() {
    if (ChkLock_154() != 1) return -1;
    const int selection = svTiny1xSecurity.Get();
    if (selection > 2) {
        LogLine("Wrong setting!");
        return -1;
    }
    const auto value = static_cast<std::uint8_t>(svTiny1xFuse.Get() | tiny1x->fuseOr);
    {
        std::optional<PowerScope> power;
        if (Init_154(kModeProgram, power) != 1) return -1;
        LoadCommand(kCmdWriteFuse);
        LoadDataLow(value);
        SendFrame_454(0, kSiiWriteLow);
        HwFunc.DelayMs(2);
        SendFrame_454(0, kSiiIdle);
        if (FinishWithWaits(1) != 1) return -1;
    }
    std::uint8_t fuse = 0;
    if (RdFuse_154(fuse) != 1) return -1;
    if ((fuse & tiny1x->fuseMask) != (value & tiny1x->fuseMask)) return -1;
    if (selection == 0) return 1;
    std::optional<PowerScope> power;
    if (Init_154(kModeProgram, power) != 1) return -1;
    LoadCommand(kCmdWriteLock);
    LoadDataLow(selection == 1 ? 0xFD : 0xF9);
    Pair(kSiiWriteLow, kSiiIdle);
    HwFunc.DelayQ(10);
    return FinishWithWaits(hv.WaitReady(kPollUs, kWriteTries));
}

// ====================================================================
// ATtiny13 (152)
// ====================================================================

namespace {

constexpr std::uint32_t kEeprom152 = 64;
constexpr std::uint32_t kFuseMask152 = 0x1FFF;

void PowerOff_152() {
    HwFunc.SetPin(hv.pins.reset, kHigh);
    HwFunc.VppOnOff(0, 50);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, 50);
}

int Init_152(int type, std::optional<PowerScope>& power) {
    if (PackagePinCount() != 8) {
        LogLine("Wrong setting!");
        return -1;
    }
    hv.pins = kPins8;
    hv.pulses = 1;
    hv.delayed = false;
    eepromBytes = kEeprom152;
    OpState.AddrMod = 64;
    return HvspPowerUp(kPower152, type, PowerOff_152, power);
}

// A settings block never set up for the part takes its factory fuses and
// no lock bits (a lock value of 0 would lock the part at Security).
void SetUpTiny13Defaults() {
    if ((svAvrFuse28732.Get() & kFuseMask152) != 0) return;
    svAvrFuse28732.Set(kTiny13FactoryFuses);
    if (svAvrLockBits.Get() == 0) svAvrLockBits.Set(0xFF);
}

// Fuse word into OptBuf16[16], lock bits into OptBuf8[1], calibration byte
// into OptBuf8[0].
int RdFuseLock_152() {
    std::optional<PowerScope> power;
    if (Init_152(kModeRead, power) != 1) return -1;
    samples.Clear();
    LoadCommand(kCmdReadFuseLock);
    IssueRead(kSiiReadLow, kSiiIdle);
    LoadCommand(kCmdReadFuseLock);
    IssueRead(kSiiReadHighFuse, kSiiIdleBs1Bs2);
    LoadCommand(kCmdReadFuseLock);
    IssueRead(kSiiReadHigh, kSiiIdleBs1);
    LoadCommand(kCmdReadSignature);
    LoadAddrLow(0);
    IssueRead(kSiiReadHigh, kSiiIdleBs1);
    if (samples.Collect() != 1) return -1;
    const std::uint8_t low = AvrHvsp::Byte(samples), high = AvrHvsp::Byte(samples);
    OptBuf16[16] = static_cast<std::uint16_t>(low | high << 8);
    OptBuf8[1] = static_cast<std::uint8_t>(AvrHvsp::Byte(samples) & 3);
    OptBuf8[0] = AvrHvsp::Byte(samples);
    return FinishWithWaits(1);
}

}  // namespace

int RdFuseAtMega_152() {
    if (RdFuseLock_152() != 1) return -1;
    svAvrFuse28732.Set(OptBuf16[16]);
    svAvrLockBits.Set(OptBuf8[1]);
    return 1;
}

int RdId_152() {
    std::optional<PowerScope> power;
    if (Init_152(kModeRead, power) != 1) return -1;
    std::array<std::uint8_t, 3> sig{};
    if (ReadSignature(sig) != 1) return -1;
    power.reset();
    IdRd = sig[0];
    IdRd2 = sig[1] * 256 + sig[2];
    return 1;
}

int Rd_152(int type) {
    int r;
    {
        std::optional<PowerScope> power;
        if (Init_152(kModeRead, power) != 1) return -1;
        LoadCommand(kCmdReadFlash);
        // The high address byte is loaded where it changes, and at the
        // range's first byte, so that a range from inside the flash reads
        // its own cells.
        const std::uint32_t first = ChipStart;
        const CellReader flash = Reader(
            [first](std::uint32_t addr) {
                LoadAddrLow(static_cast<std::uint8_t>(addr / 2));
                if ((addr & 0x1FE) == 0 || addr == first) LoadAddrHigh(static_cast<std::uint8_t>(addr / 512));
                IssueFlashByte(addr);
                return 1;
            },
            USB_Func.VfyPage);
        r = WalkRead(DeviceRange(), flash, type);
        if (r == 1) {
            LoadCommand(kCmdReadEeprom);
            const CellReader eeprom = Reader(
                [](std::uint32_t addr) {
                    LoadAddrLow(static_cast<std::uint8_t>(addr));
                    IssueRead(kSiiReadLow, kSiiIdle);
                    return 1;
                },
                USB_Func.VfyPage);
            r = WalkRead({0, kEeprom152 - 1}, eeprom, type);
        }
        r = FinishWithWaits(r);
    }
    if (r == 1 && type == kStore) r = RdFuseAtMega_152();
    return r;
}

int Pgm_152() {
    std::optional<PowerScope> power;
    if (Init_152(kModeProgram, power) != 1) return -1;
    LoadCommand(kCmdWriteFlash);
    CellWriter flash;
    flash.pageCells = std::max(pg.Page, 1);
    flash.Page = [](std::uint32_t addr, std::span<const std::uint32_t> values) {
        if (AllBlank(values)) return 1;
        const PageWords p = WordsOf(addr, values);
        for (std::size_t i = 0; i < p.words.size(); ++i) {
            const std::uint16_t w = p.words[i];
            if (w == 0xFFFF) continue;
            LoadAddrLow(static_cast<std::uint8_t>(p.firstWord + i));
            LoadDataLow(static_cast<std::uint8_t>(w));
            LoadDataHigh(static_cast<std::uint8_t>(w >> 8));
            Pair(kSiiPagelHigh, kSiiIdleBs1);
        }
        LoadAddrHigh(static_cast<std::uint8_t>(addr / 512));
        Pair(kSiiWriteLow, kSiiIdle);
        return hv.WaitReady(kPollUs, kPageTries);
    };
    int r = WalkProgram(DeviceRange(), flash);
    NoOperation();
    if (r == 1) {
        LoadCommand(kCmdWriteEeprom);
        OpState.Page = 4;
        USB_Func.PgmPage = 4;
        CellWriter eeprom;
        eeprom.pageCells = 4;
        eeprom.Page = [](std::uint32_t addr, std::span<const std::uint32_t> values) {
            for (std::size_t i = 0; i < values.size(); ++i) {
                if ((values[i] & 0xFF) == kBlankByte) continue;
                LoadAddrLow(static_cast<std::uint8_t>(addr + i));
                LoadDataLow(static_cast<std::uint8_t>(values[i]));
                Pair(kSiiPagelLow, kSiiIdle);
            }
            Pair(kSiiWriteLow, kSiiIdle);
            return hv.WaitReady(kPollUs, kPageTries);
        };
        r = WalkProgram({0, kEeprom152 - 1}, eeprom);
        NoOperation();
    }
    return FinishWithWaits(r);
}

int Era_152() {
    std::optional<PowerScope> power;
    if (Init_152(kModeProgram, power) != 1) return -1;
    LoadCommand(kCmdChipErase);
    Pair(kSiiWriteLow, kSiiIdle);
    const int r = PollPin(hv.pins.sdo, kHigh, 200, 100);
    NoOperation();
    return FinishWithWaits(r);
}

int Sec_152() {
    SetUpTiny13Defaults();
    const std::uint32_t value = svAvrFuse28732.Get() & kFuseMask152;
    {
        std::optional<PowerScope> power;
        if (Init_152(kModeProgram, power) != 1) return -1;
        LoadCommand(kCmdWriteFuse);
        LoadDataLow(static_cast<std::uint8_t>(value));
        Pair(kSiiWriteLow, kSiiIdle);
        int r = hv.WaitReady(kPollUs, kWriteTries);
        if (r == 1) {
            LoadCommand(kCmdWriteFuse);
            LoadDataLow(static_cast<std::uint8_t>(value >> 8));
            Pair(kSiiWriteHigh, kSiiIdleBs1);
            r = hv.WaitReady(kPollUs, kWriteTries);
        }
        const int lock = svAvrLockBits.Get() & 3;
        if (r == 1 && lock != 3) {
            LoadCommand(kCmdWriteLock);
            LoadDataLow(static_cast<std::uint8_t>(lock));
            Pair(kSiiWriteLow, kSiiIdle);
            r = hv.WaitReady(kPollUs, kWriteTries);
        }
        if (FinishWithWaits(r) != 1) return -1;
    }
    if (RdFuseLock_152() != 1) return -1;
    return (OptBuf16[16] & kFuseMask152) == value ? 1 : -1;
}

// ====================================================================

namespace {

void AddTinyRecord(int algo, std::function<int()> id, std::function<int(int)> rd, std::function<int()> pgm,
                   std::function<int()> era, std::function<int()> sec) {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = std::move(id);
    r.Read = std::move(rd);
    r.Program = std::move(pgm);
    r.Erase = std::move(era);
    r.Security = std::move(sec);
    r.Option = DevOptionRoutine(algo);
    AddAlgoRecord(AlgoTableId::Main, algo, r);
}

}  // namespace

void RegisterAvrSerialFamilies() {
    // Option forms: "ShowOptTiny2x" (454), "ShowOptTiny1x" (154) and
    // "ShowOptATmega" (152), found by algorithm number.
    AddTinyRecord(kAlgoTiny2x, RdId_454, Rd_454, Pgm_454, Era_454, Sec_454);
    AddTinyRecord(kAlgoTiny1x, RdId_154, Rd_154, Pgm_154, Era_154, Sec_154);
    AddTinyRecord(kAlgoTiny13, RdId_152, Rd_152, Pgm_152, Era_152, Sec_152);
    RegisterAt90sSerial();
}

}  // namespace fennick
