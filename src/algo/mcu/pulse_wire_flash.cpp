// The link has no acknowledge: a write is sent and executed, and only a
// read shows what the part holds. Program and Erase do not read back; the
// sequencer's verify finds a byte that did not take. The flash is written a
// 64-byte page at a time with the programming supply on the power-control
// line: PGM, then HVEN, the bytes, then PGM off before HVEN off, as the
// part's flash timing asks.
#include "algo/mcu/pulse_wire_flash.h"

#include <vector>

#include "algo/mcu/hcs08_bdm.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kSetupProgram = 1, kSetupRead = 2, kSetupErase = 5;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;

// Socket pins of the 8-pin package and the programmer's debug input.
constexpr int kPinPower = 21, kPinData = 22, kPinInput = 49;
constexpr int kPackagePins = 8;

// Programmer registers: the pulse generator's slot width, the receiver
// set-up, the socket scheme.
constexpr int kRegPulse = 9, kRegReceive = 10, kRegScheme = 14;
constexpr int kPulseOne = 50, kPulseZero = 130, kPulseRead = 160;
constexpr int kReceiveSetup = 100, kScheme = 0;
constexpr int kClockKHz = 6000;
constexpr int kVppRest = 20;  // level of the programming channel when off, 0.1 V

// The part's registers.
constexpr std::uint16_t kRegPage = 0x001F, kRegSetup0 = 0x0200, kRegSetup1 = 0x0201;
constexpr std::uint16_t kRegIdHigh = 0x0206, kRegIdLow = 0x0207, kRegStatus = 0x0210, kRegControl = 0x0211;
constexpr std::uint16_t kLockByte = 0x3FFC, kEraseAddr = 0x3FFF;
constexpr std::uint8_t kStatusUnprotected = 0x01;
// Control register values.
constexpr std::uint8_t kCtlIdle = 0, kCtlBeginWrite = 1, kCtlEndWrite = 8, kCtlWriteEnable = 9;
constexpr std::uint8_t kCtlBeginErase = 4, kCtlEraseStart = 12;
constexpr int kMsgSecured = 193;

// Bits as widths of the generator's pulse: register 9 sets the width and
// raising the data line sends it. A read slot is the widest; the line is
// released and the debug input sampled inside it.
class PulseWidthBits : public BdmBitLayer {
public:
    void Tx(std::uint8_t byte) override {
        for (int b = 7; b >= 0; --b) {
            HwFunc.WrReg(kRegPulse, (byte >> b) & 1 ? kPulseOne : kPulseZero);
            HwFunc.SetPin(kPinData, kHigh);
            HwFunc.Delay(1);
        }
    }
    int Rx(int count, std::vector<std::uint8_t>& out) override {
        for (int i = 0; i < count * 8; ++i) {
            HwFunc.WrReg(kRegPulse, kPulseRead);
            HwFunc.SetPin(kPinData, kFloat);
            HwFunc.Delay(1);
            HwFunc.RdPin(kPinInput);
            HwFunc.SetPin(kPinData, kHigh);
            HwFunc.Delay(1);
        }
        return CollectSampledBits(kPinInput, count, out);
    }
    void EndWrite() override { UsbExecute(); }
};

PulseWidthBits bits;
BdmLink link(bits);

const PulseWireArea* area = nullptr;

void WriteReg(std::uint16_t address, std::uint8_t value) { link.WriteByte(bdm::kWriteByte, address, value); }
int ReadReg(std::uint16_t address) { return link.ReadByte(bdm::kReadByte, address); }

// The sub-algorithm's row and the 8-pin package, or a refusal before any
// supply is switched.
bool Choose() {
    if (SubAlgo >= std::size(kPulseWireAreas) || PinInfo(CurDev.PinStyle).PinCount != kPackagePins) {
        LogPrintf("Wrong setting!");
        return false;
    }
    area = &kPulseWireAreas[SubAlgo];
    return true;
}

void PowerUp(int op) {
    OpState.VCCP = op == kSetupProgram || op == kSetupErase ? pg.Vccp / 10 : OpState.VCCV;
    OpState.blankchar = 0xFF;
    OpState.DataMask = 0xFF;
    SetBufPage(0);
    OpState.Cur = static_cast<int>(area->FirstAddr);
    HwFunc.WrReg(kRegScheme, kScheme);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.DelayMs(10);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    UsbSetClk(kClockKHz);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    // Released from reset with the data line low, the part stays in its
    // debug mode.
    HwFunc.SetPin(kPinPower, kLow);
    HwFunc.SetPin(kPinData, kLow);
    HwFunc.DelayMs(1);
    HwFunc.SetPin(kPinPower, kHigh);
    HwFunc.Delay(5);
    HwFunc.SetPin(kPinData, kHigh);
    HwFunc.DelayMs(1);
    UsbClkOut(kPinData, 1);
    HwFunc.WrReg(kRegReceive, kReceiveSetup);
    UsbFlush();
    // Link set-up: page register, control idle, the two set-up registers.
    WriteReg(kRegPage, area->FirstPage);
    WriteReg(kRegControl, kCtlIdle);
    WriteReg(kRegSetup0, 0x80);
    WriteReg(kRegSetup1, 0x02);
    const int status = ReadReg(kRegStatus);
    if (status >= 0 && (status & kStatusUnprotected) == 0) LogMsgNo(kMsgSecured);
    HwFunc.Delay(10);
}

void PowerDown() {
    UsbFlush();
    HwFunc.SetPin(kPinPower, kLow);
    HwFunc.Delay(100);
    HwFunc.VppOnOff(0, kVppRest);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbClkOut(kPinData, 0);
    UsbFlush();
}

template <typename Body>
int Operation(int op, Body body) {
    if (!Choose()) return kFailure;
    PowerScope power([] {
        PowerDown();
        PowerDownSocket();
    });
    PowerUp(op);
    return body();
}

int Progress(std::uint32_t address) {
    const std::uint32_t first = area->FirstAddr;
    const int percent = ChipEnd > first ? static_cast<int>((address - first) * 100 / (ChipEnd - first)) : 0;
    return ShowProgressAt(address, percent);
}

// Walks the pages of the area: body(address, page value) per page; a user
// break at a page's progress returns 3.
template <typename Body>
int EachPage(Body body) {
    std::uint8_t page = area->FirstPage;
    for (std::uint32_t a = area->FirstAddr; a < area->EndAddr; a += area->PageSize, ++page) {
        if (Progress(a) == kUserBreak) return kUserBreak;
        if (const int r = body(a, page); r != kSuccess) return r;
    }
    return kSuccess;
}

void ProgrammingSupplyOn() {
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(1);
}

void ProgrammingSupplyOff() { HwFunc.VppOnOff(0, kVppRest); }

}  // namespace

int RdId_505() {
    return Operation(kSetupRead, [] {
        const int high = ReadReg(kRegIdHigh);
        const int low = ReadReg(kRegIdLow);
        IdRd = high < 0 ? 0 : high & 0x0F;
        IdRd2 = low < 0 ? 0 : low;
        return kSuccess;
    });
}

int Rd_505(int type) {
    return Operation(kSetupRead, [type] {
        return EachPage([type](std::uint32_t a, std::uint8_t) {
            for (std::uint32_t i = 0; i < area->PageSize; ++i) {
                const int v = ReadReg(static_cast<std::uint16_t>(a + i));
                if (v < 0) return kFailure;
                OpState.CurAddr = a + i;
                OpState.read_d = static_cast<std::uint32_t>(v);
                if (BlkRdVfy8(type) != kSuccess) return kFailure;
            }
            return kSuccess;
        });
    });
}

int Pgm_505() {
    return Operation(kSetupProgram, [] {
        const int step = OpState.BuffInc > 0 ? OpState.BuffInc : 1;
        return EachPage([step](std::uint32_t a, std::uint8_t page) {
            ProgrammingSupplyOn();
            WriteReg(kRegControl, kCtlBeginWrite);
            WriteReg(kRegPage, page);
            HwFunc.Delay(5);
            WriteReg(kRegControl, kCtlWriteEnable);
            HwFunc.Delay(10);
            for (std::uint32_t i = 0; i < area->PageSize; ++i) {
                OpState.CurAddr = a + i;
                OpState.pgm_d = Buffer8[OpState.Cur & 0xFFFF];
                WriteReg(static_cast<std::uint16_t>(a + i), static_cast<std::uint8_t>(OpState.pgm_d));
                HwFunc.Delay(40);
                OpState.Cur += step;
            }
            WriteReg(kRegControl, kCtlEndWrite);
            HwFunc.Delay(5);
            WriteReg(kRegControl, kCtlIdle);
            HwFunc.Delay(1);
            ProgrammingSupplyOff();
            return kSuccess;
        });
    });
}

int Era_505() {
    return Operation(kSetupProgram, [] {
        return EachPage([](std::uint32_t, std::uint8_t page) {
            ProgrammingSupplyOn();
            WriteReg(kRegControl, kCtlBeginErase);
            WriteReg(kRegPage, page);
            WriteReg(kEraseAddr, 0xFF);
            HwFunc.Delay(5);
            WriteReg(kRegControl, kCtlEraseStart);
            HwFunc.DelayMs(500);
            WriteReg(kRegControl, kCtlEndWrite);
            HwFunc.Delay(100);
            WriteReg(kRegControl, kCtlIdle);
            HwFunc.Delay(1);
            ProgrammingSupplyOff();
            return kSuccess;
        });
    });
}

int Sec_505() {
    return Operation(kSetupProgram, [] {
        ProgrammingSupplyOn();
        WriteReg(kRegControl, kCtlBeginWrite);
        WriteReg(kRegPage, area->LockValue);
        HwFunc.Delay(5);
        WriteReg(kRegControl, kCtlWriteEnable);
        HwFunc.Delay(10);
        WriteReg(kLockByte, 0x00);
        HwFunc.Delay(40);
        WriteReg(kRegControl, kCtlEndWrite);
        HwFunc.Delay(5);
        HwFunc.Delay(1);
        ProgrammingSupplyOff();
        return kSuccess;
    });
}

void RegisterPulseWireFlash() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = RdId_505;
    r.Read = Rd_505;
    r.Program = Pgm_505;
    r.Erase = Era_505;
    r.Security = Sec_505;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoPulseWire, r);
}

}  // namespace fennick
