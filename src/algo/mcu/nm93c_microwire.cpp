// NM93C06/46/56/66/86A in 16-bit organisation. Every instruction is a start
// bit, two opcode bits and the address (SubAlgo bits), most significant bit
// first, framed by chip select high; a read answers a dummy 0 first.
#include "algo/mcu/nm93c_microwire.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "core/device_entry.h"
#include "core/log.h"
#include "engine/algo_registry.h"
#include "engine/bus/clocked_shift.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo = 591;
constexpr int kCs = 21, kSk = 22, kDi = 23, kDo = 24;
constexpr int kOrgPin = 26;  // the chip's pin 6, held high
constexpr int kPollReady = 7;
constexpr std::uint32_t kWriteTimeoutUs = 20000, kEraseTimeoutUs = 100000;
constexpr std::uint32_t kPollStepUs = 100;

// Opcodes after the start bit.
constexpr std::uint32_t kRead = 0b10, kWrite = 0b01, kExtended = 0b00;
constexpr std::uint32_t kEwen = 0b11, kEral = 0b10;  // the two bits after an extended opcode

const ShiftLines kLines{.clock = kSk, .dataOut = kDi, .dataIn = kDo, .pulse = 3, .msbFirst = true};

int AddrBits() { return SubAlgo; }

// One bit: data in, 1 us, clock high, 1 us, clock low, 1 us.
void Bit(int bit) {
    HwFunc.SetPin(kDi, bit ? 1 : 0);
    HwFunc.DelayUs(1);
    HwFunc.SetPin(kSk, 1);
    HwFunc.DelayUs(1);
    HwFunc.SetPin(kSk, 0);
    HwFunc.DelayUs(1);
}

void Bits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) Bit(static_cast<int>((value >> i) & 1));
}

// Start bit, opcode and the following bits, chip select high around it.
void Instruction(std::uint32_t opcode, std::uint32_t following, int count) {
    HwFunc.DelayUs(1);
    HwFunc.SetPin(kCs, 1);
    Bit(1);
    Bits(opcode, 2);
    Bits(following, count);
}

void Ewen() {
    Instruction(kExtended, kEwen << (AddrBits() - 2), AddrBits());
    HwFunc.SetPin(kCs, 0);
}

// The end of a write or erase: the ready signal on data out with chip select
// high again, or the device's fixed write time. A wait that runs out simply
// ends; the verify finds a word that did not take.
void CompletionWait(std::uint32_t timeoutUs) {
    if (CurDev.PollMode != kPollReady) {
        HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
        return;
    }
    Bit(0);
    HwFunc.SetPin(kCs, 1);
    Bit(0);
    if (LptDirect)
        PollPin(kDo, 1, kPollStepUs, static_cast<int>(timeoutUs / kPollStepUs));
    else
        UsbQueueWaitPin(kDo, 1, timeoutUs);
    HwFunc.SetPin(kCs, 0);
}

int ReadWord() {
    Instruction(kRead, OpState.CurAddr, AddrBits());
    Bit(0);  // past the dummy 0
    ShiftIn(kLines, 16);
    HwFunc.SetPin(kCs, 0);
    return 1;
}

int WriteWord() {
    Instruction(kWrite, OpState.CurAddr, AddrBits());
    Bits(OpState.pgm_d & 0xFFFF, 16);
    HwFunc.SetPin(kCs, 0);
    CompletionWait(kWriteTimeoutUs);
    return 1;
}

void PowerDown() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayUs(100);
    HwFunc.GndOnOff(0);
    HwFunc.DelayUs(100);
    UsbFlush();
    PowerDownSocket();
}

// Power-up for an operation (1 program, else read); an address width the
// instructions cannot carry is refused before any supply.
PowerScope PowerUp(int op, int& result) {
    result = -1;
    if (AddrBits() < 2 || AddrBits() > 16) {
        LogLine("Wrong setting!");
        return PowerScope([] {});
    }
    USB_Func.ReadFunc = ShiftDecoder(kLines, 16);
    USB_Func.VfyPage = USB_Func.PgmPage = 16;
    OpState.AddrMod = 16;
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
    OpState.VCCP = op == 1 ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kCs, 0);
    HwFunc.SetPin(kDi, 0);
    HwFunc.SetPin(kSk, 0);
    HwFunc.SetPin(kOrgPin, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    UsbFlush();
    result = 1;
    return PowerScope(PowerDown);
}

struct Nm93cRow {
    const char* name;
    std::uint8_t addrBits;
    std::uint32_t words;
    std::uint64_t mask;
};
constexpr std::array<Nm93cRow, 5> kParts = {{
    {"NM93C06", 6, 16, 0x000000000F900000},
    {"NM93C46", 6, 64, 0x000000000F900000},
    {"NM93C56", 8, 128, 0x000000000F900000},
    {"NM93C66", 8, 256, 0x000000000F900000},
    {"NM93C86A", 10, 1024, 0x000000000FD00000},
}};
// Each name in DIP8, on the SOIC8 adapter and on the TSSOP8 adapter.
constexpr std::array<std::array<int, 2>, 3> kPackages = {{{1, 0}, {401, 253}, {584, 73}}};
constexpr std::uint8_t kFairchild = 72;
constexpr std::uint16_t kOps = 1071;  // blank check, program, read, verify, erase, auto

}  // namespace

int RdNM93C_591(int type) {
    int r = 0;
    PowerScope power = PowerUp(2, r);
    if (r != 1) return -1;
    return RdLoop16(ChipStart, ChipEnd, ReadWord, type);
}

int PgmNM93C_591() {
    int r = 0;
    PowerScope power = PowerUp(1, r);
    if (r != 1) return -1;
    Ewen();
    return PgmLoop16(ChipStart, ChipEnd, WriteWord);
}

int EraNM93C_591() {
    int r = 0;
    PowerScope power = PowerUp(1, r);
    if (r != 1) return -1;
    Ewen();
    Instruction(kExtended, kEral << (AddrBits() - 2), AddrBits());
    HwFunc.SetPin(kCs, 0);
    CompletionWait(kEraseTimeoutUs);
    return UsbFlush() == 1 || LptDirect ? 1 : -1;
}

void RegDevNM93C06(cSelDevSetup& setup) {
    for (const Nm93cRow& part : kParts)
        for (const auto& [package, adapter] : kPackages) {
            const DevRow row{kFairchild, part.name, part.addrBits, part.words, 500, 0, 0, "6.3c", part.mask,
                             static_cast<std::int16_t>(package), static_cast<std::uint16_t>(adapter)};
            setup.AddDev(row, 0, kKindProm, kAlgo, 99, 47, kOps, 31, kPollReady, 16, 0, 0, 10000);
        }
}

void RegisterNm93cMicrowire() {
    AlgoRecord r;
    r.Read = RdNM93C_591;
    r.Program = PgmNM93C_591;
    r.Erase = EraNM93C_591;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo, r);
    SetRegistration("RegDevNM93C06", RegDevNM93C06);
}

}  // namespace fennick
