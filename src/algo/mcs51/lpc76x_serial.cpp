#include "algo/mcs51/lpc76x_serial.h"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "algo/mcs51/lsb_two_wire.h"
#include "buffer/algo_file_traits.h"
#include "buffer/device_buffer.h"
#include "buffer/file_out.h"
#include "buffer/hex_records.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kGroup = 8;
constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kRestVpp = 50;  // the programming channel back to 5.0 V
constexpr int kAreaPage = 32, kCfgPage = 2, kCodePage = 256;

// Data and clock line by package pin count.
struct Lpc76xWires {
    int pinCount;
    int data, clock;
};
constexpr Lpc76xWires kWires[] = {{20, 31, 30}, {16, 30, 29}, {8, 28, 27}, {44, 40, 39}};

std::optional<Lpc76xWires> WiresOf(int pinCount) {
    for (const auto& w : kWires)
        if (w.pinCount == pinCount) return w;
    return std::nullopt;
}

Lpc76xWires wires{};
int highByte = -1;  // last high address byte sent; -1 none in this operation

const LsbTwoWire kLink{
    [](int bit) { HwFunc.SetPin(wires.data, bit); },
    [] { PinPulse(wires.clock, 2); },
    [] { HwFunc.SetPin(wires.data, kLvFloat); },
    [] { HwFunc.Delay(2); },
    [] {
        HwFunc.SetPin(wires.clock, kLvLow);
        const int bit = HwFunc.RdPin(wires.data);
        HwFunc.SetPin(wires.clock, kLvHigh);
        return bit;
    },
};

std::uint32_t RdBack87LPC76x_189() {
    OpState.read_d = LsbByteOfSamples([] { return HwFunc.GetPin(wires.data); });
    return OpState.read_d;
}

void SendByte87LPC76x_189(std::uint8_t b) { LsbSendByte(kLink, b); }

// Direct models: the byte, also in read_d; queued models: the read queued.
std::uint8_t RdByte87LPC76x_189() {
    SendByte87LPC76x_189(kLpc76xRead);
    const std::uint8_t v = LsbReadByte(kLink);
    if (LptDirect) OpState.read_d = v;
    return v;
}

void SetAddr87LPC76x_189(std::uint32_t address) { Lpc76xSetAddr(kLink, highByte, address); }

int PgmByte87LPC76x_189() {
    Lpc76xPulseByte(kLink, static_cast<std::uint32_t>(pg.Tpwp));
    return kSuccess;
}

void Off87LPC76x_189() {
    HwFunc.VppOnOff(0, kRestVpp);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    PowerDownSocket();
}

// The wires of the package, or the refusal before any supply is on.
bool Wires87LPC76x() {
    const auto w = WiresOf(PinInfo(CurDev.PinStyle).PinCount);
    if (!HavePinMap(w, "87LPC76x serial programming")) return false;
    wires = *w;
    return true;
}

// The programming voltage is on in every operation, reads included.
void Init87LPC76x_189(int op) {
    USB_Func.ReadFunc = RdBack87LPC76x_189;
    USB_Func.VfyPage = kCodePage;
    USB_Func.PgmPage = kCodePage;
    OpState.Page = kCodePage;
    highByte = -1;
    Lpc76xPowerUp(op);
}

// Buffer position and page size of an area kept behind the code range.
void EnterArea(std::uint32_t first, int page) {
    SetBufPage(0);
    OpState.Cur = static_cast<int>(first);
    OpState.CellsBehindRange = true;
    OpState.Page = static_cast<std::uint32_t>(page);
    USB_Func.PgmPage = page;
    USB_Func.VfyPage = page;
    SetAddr87LPC76x_189(first);
}

int PgmArea(std::uint32_t first, std::uint32_t last) {
    PulseRow row = PulseRowOf(kAlgo87LPC76x);
    row.overFactor = 0;
    PulseSteps s;
    s.BatchSetup = SetAddr87LPC76x_189;
    s.CellSetup = SetAddr87LPC76x_189;  // every byte's address goes before its pulses
    s.Pulse = PgmByte87LPC76x_189;
    s.AfterPulse = [] { RdByte87LPC76x_189(); };
    s.CellEnd = [] { SendByte87LPC76x_189(kLpc76xNext); };
    return PulseProgram(first, last, row, s);
}

int RdArea(std::uint32_t first, std::uint32_t last, int type) {
    return RdLoop8(
        first, last,
        [] {
            RdByte87LPC76x_189();
            SendByte87LPC76x_189(kLpc76xNext);
            return kSuccess;
        },
        type);
}

int Id87LPC76x_189() {
    if (!Wires87LPC76x()) return kFailure;
    PowerScope power(Off87LPC76x_189);
    Init87LPC76x_189(kSetRead);
    std::array<int, 3> b{};
    for (std::size_t i = 0; i < b.size(); ++i) {
        SetAddr87LPC76x_189(std::array{kLpc76xSig0, kLpc76xSig1, kLpc76xSig2}[i]);
        b[i] = RdByte87LPC76x_189();
    }
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        for (int& v : b) v = static_cast<int>(RdBack87LPC76x_189());
    }
    IdRd = b[0];
    IdRd2 = b[1];
    DbgPrintf("read_d:%02x", b[2]);
    return kSuccess;
}

int Pgm87LPC76x_189() {
    if (!Wires87LPC76x()) return kFailure;
    PowerScope power(Off87LPC76x_189);
    Init87LPC76x_189(kSetProgram);
    SetAddr87LPC76x_189(ChipStart);
    int r = PgmArea(ChipStart, ChipEnd);
    if (r != kSuccess) return r;
    EnterArea(kLpc76xAreaFirst, kAreaPage);
    r = PgmArea(kLpc76xAreaFirst, kLpc76xAreaLast);
    if (r == kSuccess) OpState.CellsBehindRange = false;
    return r;
}

// Verify and blank check cover the code and the 32-byte area; a read also
// takes UCFG0 and UCFG1 into the buffer.
int Rd87LPC76x_189(int type) {
    if (!Wires87LPC76x()) return kFailure;
    PowerScope power(Off87LPC76x_189);
    Init87LPC76x_189(kSetRead);
    // The read stream starts where the range does.
    SetAddr87LPC76x_189(ChipStart);
    int r = RdArea(ChipStart, ChipEnd, type);
    if (r != kSuccess) return r;
    EnterArea(kLpc76xAreaFirst, kAreaPage);
    r = RdArea(kLpc76xAreaFirst, kLpc76xAreaLast, type);
    if (r != kSuccess || type != 2) {
        if (r == kSuccess) OpState.CellsBehindRange = false;
        return r;
    }
    EnterArea(kLpc76xUcfg0, kCfgPage);
    r = RdArea(kLpc76xUcfg0, kLpc76xUcfg1, 2);
    if (r != kSuccess) return r;
    OpState.CellsBehindRange = false;
    DbgPrintf("FD00:%02x", GetBufByte(kLpc76xUcfg0));
    DbgPrintf("FD01:%02x", GetBufByte(kLpc76xUcfg1));
    return r;
}

// UCFG0 and UCFG1 from the buffer, pulse and verify.
int Sec87LPC76x_189() {
    if (!Wires87LPC76x()) return kFailure;
    PowerScope power(Off87LPC76x_189);
    Init87LPC76x_189(kSetProgram);
    EnterArea(kLpc76xUcfg0, kCfgPage);
    const int r = PgmArea(kLpc76xUcfg0, kLpc76xUcfg1);
    if (r == kSuccess) OpState.CellsBehindRange = false;
    return r;
}

// A data record of `count` buffer bytes from `first`.
void HexRecord(TextFileOut& out, std::uint32_t first, std::uint32_t count) {
    std::string line = fmt::format(":{:02X}{:04X}00", count, first);
    for (std::uint32_t a = first; a < first + count; ++a) line += fmt::format("{:02X}", GetBufByte(a));
    out.Write(AddHexLineSum(line, 1));
}

// The record of the two configuration bytes UCFG0 and UCFG1.
void UcfgRecord(TextFileOut& out) {
    const std::string line = FormatTemp(":02%04X00%02X%02X", kLpc76xUcfg0, static_cast<int>(GetBufByte(kLpc76xUcfg0)),
                                        static_cast<int>(GetBufByte(kLpc76xUcfg1)));
    out.Write(AddHexLineSum(line, 1));
}

}  // namespace

void Lpc76xSetAddr(const LsbTwoWire& link, int& highByte, std::uint32_t address) {
    const int high = static_cast<int>((address >> 8) & 0xFF);
    if (high != highByte) {
        highByte = high;
        LsbSendByte(link, kLpc76xAddrHigh);
        LsbSendByte(link, static_cast<std::uint8_t>(high));
    }
    LsbSendByte(link, kLpc76xAddrLow);
    LsbSendByte(link, static_cast<std::uint8_t>(address & 0xFF));
}

void Lpc76xPulseByte(const LsbTwoWire& link, std::uint32_t widthUs) {
    LsbSendByte(link, kLpc76xLoadData);
    LsbSendByte(link, static_cast<std::uint8_t>(OpState.pgm_d));
    LsbSendByte(link, kLpc76xPulseOn);
    HwFunc.DelayUs(widthUs);
    LsbSendByte(link, kLpc76xPulseOff);
}

void Lpc76xPowerUp(int op) {
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(100);
}

bool SaveHex87LPC76x_189(TextFileOut& out) {
    HexRecord(out, kLpc76xAreaFirst, 16);
    HexRecord(out, kLpc76xAreaFirst + 16, 16);
    UcfgRecord(out);
    return !out.Failed();
}

void Register87LPC76x() {
    AlgoRecord r;
    r.Group = kGroup;
    r.ReadId = Id87LPC76x_189;
    r.Read = Rd87LPC76x_189;
    r.Program = Pgm87LPC76x_189;
    r.Security = Sec87LPC76x_189;
    r.Option = DevOptionRoutine(kAlgo87LPC76x);
    AddAlgoRecord(AlgoTableId::Main, kAlgo87LPC76x, r);
    FileTraitsSlot(kAlgo87LPC76x).hexHook = [](TextFileOut& out, const FileDevice&) {
        return SaveHex87LPC76x_189(out);
    };
}

}  // namespace fennick
