// Software-store nonvolatile SRAM on the pin-map bus of the USB programmers.
// The part is an ordinary byte-wide SRAM; six reads at fixed addresses copy
// the SRAM into the nonvolatile cells (STORE) or the cells back into the SRAM
// (RECALL). A read recalls before it reads, so what it shows is what the cells
// hold; a program writes the SRAM byte by byte and stores it whatever the
// loop's result, so that an aborted or failed program still keeps the bytes
// written so far.
#include "algo/mcu/nv_sram_store.h"

#include <array>
#include <cstdint>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "core/device_entry.h"
#include "core/log.h"
#include "engine/algo_registry.h"
#include "engine/bus/pin_bus.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAlgo593 = 593;
constexpr std::uint16_t kOps = 1054;  // program, read, verify, compare, auto
constexpr std::uint16_t kAdapter542 = 542;
constexpr std::int32_t kVerifyBatch = 4096, kProgramPage = 256;

// The pins of one wiring: the bus map, output and write enable (pulsed low)
// and the two pins held high after power-up.
struct NvWiring {
    PinBusMap map;
    int oe, we;
    std::array<int, 2> held;
};

constexpr NvWiring Wiring(std::array<int, 15> addr, std::array<int, 8> data, int cs, int oe, int we,
                          std::array<int, 2> held, int supply) {
    NvWiring w{};
    for (std::size_t i = 0; i < addr.size(); ++i) w.map.Addr[i] = static_cast<std::uint8_t>(addr[i]);
    for (std::size_t i = 0; i < data.size(); ++i) w.map.Data[i] = static_cast<std::uint8_t>(data[i]);
    w.map.ActiveLow[0] = static_cast<std::uint8_t>(cs);
    w.map.Vpp = static_cast<std::uint8_t>(supply);
    w.map.AddrBits = 15;
    w.map.DataBits = 8;
    w.oe = oe;
    w.we = we;
    w.held = held;
    return w;
}

constexpr NvWiring kOnAdapter542 = Wiring({20, 19, 18, 17, 9, 7, 6, 5, 43, 42, 31, 40, 4, 44, 3},
                                          {16, 21, 22, 26, 27, 28, 33, 29}, 30, 32, 45, {1, 46}, 25);
constexpr NvWiring kWithoutAdapter = Wiring({5, 6, 7, 8, 9, 18, 19, 20, 21, 22, 27, 28, 29, 30, 31},
                                            {11, 12, 15, 16, 33, 34, 37, 38}, 10, 39, 17, {32, 46}, 35);

// The software sequences: five common reads, then the one that names the
// operation.
constexpr std::array<std::uint32_t, 5> kSequence = {0x0E38, 0x31C7, 0x03E0, 0x3C1F, 0x303F};
enum class NvCommand : std::uint32_t { Store = 0x0FC0, Recall = 0x0C63 };

const NvWiring* wiring = nullptr;

void ByteWrite(std::uint32_t value) {
    WrPinBusData(PinBus, value);
    SetPinBusCtrl(PinBus, true);
    HwFunc.SetPin(wiring->we, 0);
    HwFunc.SetPin(wiring->we, 1);
    SetPinBusCtrl(PinBus, false);
}

void ByteRead() {
    FloatPinBusData(PinBus);
    SetPinBusCtrl(PinBus, true);
    HwFunc.SetPin(wiring->oe, 0);
    const auto v = HwFunc.RdGroup(kPinBusDataGroup, 0, PinBus.DataBits - 1);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v) & 0xFF;
    HwFunc.SetPin(wiring->oe, 1);
    SetPinBusCtrl(PinBus, false);
}

void CommandSequence(NvCommand kind) {
    for (std::uint32_t a : kSequence) {
        WrPinBusAddr(PinBus, a);
        ByteRead();
    }
    WrPinBusAddr(PinBus, static_cast<std::uint32_t>(kind));
    ByteRead();
    UsbExecute();
    HwFunc.Delay(200);
}

void PowerOffNvSram() {
    PinBusPowerOff(PinBus);
    UsbFlush();
    PowerDownSocket();
}

// Set-up for an operation (1 program, 2 read); result 1, or -1 with nothing
// switched on when the adapter has no wiring or the power-up fails.
PowerScope SetupNvSram(int op, int& result) {
    result = -1;
    ClearPinBusMap(PinBus);
    PinBus.AddrBits = 15;
    PinBus.DataBits = 8;
    wiring = CurDev.AdtNo == kAdapter542 ? &kOnAdapter542 : CurDev.AdtNo == 0 ? &kWithoutAdapter : nullptr;
    if (!wiring) {
        // Without a wiring the map stays empty: nothing is switched on.
        DbgPrintf("%s() Error! Wrong setting", "Init");
        LogLine("Wrong setting!");
        return PowerScope([] {});
    }
    PinBus = wiring->map;
    if (PinBusPowerOn(PinBus, op) != 1) return PowerScope([] { PowerDownSocket(); });
    // Output and write enable rest high; they are pulsed low.
    HwFunc.SetPin(wiring->oe, 1);
    HwFunc.SetPin(wiring->we, 1);
    for (int pin : wiring->held) HwFunc.SetPin(pin, 1);
    USB_Func.VfyPage = kVerifyBatch;
    OpState.Page = kProgramPage;
    USB_Func.PgmPage = kProgramPage;
    HwFunc.DelayMs(30);
    UsbFlush();
    result = 1;
    return PowerScope(PowerOffNvSram);
}

int WriteCell(int, std::uint32_t value) {
    WrPinBusAddr(PinBus, OpState.CurAddr);
    ByteWrite(value & 0xFF);
    return 1;
}

int ReadCell(int, std::uint32_t) {
    WrPinBusAddr(PinBus, OpState.CurAddr);
    ByteRead();
    return 1;
}

constexpr std::uint8_t kCypress = 9;
constexpr std::array<DevRowB, 1> kRows593 = {{
    {kCypress, "CY14B256LA", 1, 0x8000, 0, 300, 300, 0, 0, 0, 0, "6.3o", 0xBE89FCFF917D, 1004, kAdapter542},
}};

}  // namespace

int PgmNvSram_593() {
    int r = 0;
    PowerScope power = SetupNvSram(1, r);
    if (r != 1) return -1;
    const int result = PinBusAddrLoop(ChipStart, ChipEnd, WriteCell, 1);
    // Whatever the loop gave, the SRAM written so far goes into the cells.
    CommandSequence(NvCommand::Store);
    HwFunc.DelayMs(18);
    UsbFlush();
    return result;
}

int RdNvSram_593(int type) {
    int r = 0;
    PowerScope power = SetupNvSram(2, r);
    if (r != 1) return -1;
    CommandSequence(NvCommand::Recall);
    HwFunc.DelayMs(30);
    return PinBusAddrLoop(ChipStart, ChipEnd, ReadCell, type);
}

void RegDevNvSram593(cSelDevSetup& setup) {
    for (const DevRowB& row : kRows593) setup.AddDevB(row, 0, kKindProm, kAlgo593, 99, 47, kOps, 31, 0, 8);
}

void RegisterNvSramStore() {
    AlgoRecord r;
    r.Read = RdNvSram_593;
    r.Program = PgmNvSram_593;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo593, r);
    SetRegistration("RegDevNvSram593", RegDevNvSram593);
}

}  // namespace fennick
