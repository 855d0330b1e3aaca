// The page-programmed microcontroller with status polling. A command
// sequence runs while the command-mode pin is high: the first byte written
// is the command, the 128 data bytes of a page follow it without further
// addresses (the chip takes the page's place from the address bus at the
// command), and the status byte is then read from the data bus. Blank pages
// are not sent. No programming voltage is used.
#include "algo/mcu/page_status_mcu.h"

#include <cstdint>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr int kReset = 6, kReadStrobe = 24, kWriteStrobe = 7, kCmdMode = 8;
constexpr std::uint8_t kCmdPage = 0x40, kCmdErase = 0x20;
constexpr std::uint32_t kStatusReady = 0x80, kStatusOk = 0x40;
constexpr int kPage = 128, kVerifyPage = 256, kAddrMod = 16;
constexpr int kProgram = 1, kRead = 2;

std::uint32_t DecodeData() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

void PowerOff_182() {
    HwFunc.SetPin(kReset, kLvHigh);
    HwFunc.DelayQ(5);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

void Init_182(int type, std::optional<PowerScope>& power) {
    USB_Func.ReadFunc = DecodeData;
    OpState.Page = kPage;
    USB_Func.PgmPage = kPage;
    USB_Func.VfyPage = kVerifyPage;
    OpState.AddrMod = kAddrMod;
    OpState.VCCP = type == kProgram ? pg.Vccp / 10 : OpState.VCCV;
    SetPinGroup(kDataGroup, {23, 22, 21, 20, 19, 18, 17, 16});
    SetPinGroup(kAddrGroup, {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 14, 13, 12});
    power.emplace([] {
        PowerOff_182();
        PowerDownSocket();
    });
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {kReset, kReadStrobe, kWriteStrobe}) HwFunc.SetPin(pin, kLvHigh);
    HwFunc.SetPin(kCmdMode, kLvLow);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(kReset, kLvLow);
    HwFunc.DelayMs(100);
}

void WrCycle_182(std::uint32_t value) {
    HwFunc.DelayQ(5);
    HwFunc.SetGroup(kDataGroup, 0, 7, value);
    HwFunc.DelayQ(5);
    HwFunc.SetPin(kWriteStrobe, kLvLow);
    HwFunc.DelayQ(5);
    HwFunc.SetPin(kWriteStrobe, kLvHigh);
    HwFunc.DelayQ(5);
}

void RdCycle_182() {
    HwFunc.DelayQ(5);
    HwFunc.SetPin(kReadStrobe, kLvLow);
    HwFunc.DelayQ(5);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kReadStrobe, kLvHigh);
    HwFunc.DelayQ(5);
}

// Up to n status reads, ms apart, until the ready bit; then one more read
// for the success bit.
int WaitStatus_182(int n, std::uint32_t ms) {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.DelayMs(1);
    bool ready = false;
    for (int i = 0; i < n && !ready; ++i) {
        HwFunc.DelayMs(ms);
        RdCycle_182();
        if (UsbRdData(DecodeData) == -1) return -1;
        ready = (OpState.read_d & kStatusReady) != 0;
    }
    if (!ready) return -1;
    RdCycle_182();
    if (UsbRdData(DecodeData) == -1) return -1;
    return (OpState.read_d & kStatusOk) ? 1 : -1;
}

// The high address lines: at every 256-byte boundary and at the range's
// first address, so that a range starting inside a 256-byte block does not
// run on the lines of an earlier operation.
bool highSet = false;
void HighAddress(std::uint32_t addr) {
    if (highSet && (addr & 0xFF) != 0) return;
    HwFunc.SetGroup(kAddrGroup, 8, 20, addr >> 8);
    highSet = true;
}

int ProgramPage() {
    const std::uint32_t addr = OpState.CurAddr;
    HighAddress(addr);
    if (IsBufBlankChunk8()) return 1;
    HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF);
    HwFunc.DelayQ(5);
    HwFunc.SetPin(kCmdMode, kLvHigh);
    WrCycle_182(kCmdPage);
    const int n = CurPageCells();
    // The chip fills its page from the command's address: the cells of a
    // short first or last page are the ones the range holds.
    for (int k = 0; k < n; ++k) {
        OpState.pgm_d = PageCell(8, k);
        WrCycle_182(OpState.pgm_d);
    }
    const int r = WaitStatus_182(3000, 1);
    HwFunc.DelayQ(5);
    HwFunc.SetPin(kCmdMode, kLvLow);
    HwFunc.DelayQ(5);
    return r;
}

int ReadCell() {
    HighAddress(OpState.CurAddr);
    HwFunc.SetGroup(kAddrGroup, 0, 7, OpState.CurAddr & 0xFF);
    RdCycle_182();
    return 1;
}

}  // namespace

int Rd_182(int type) {
    std::optional<PowerScope> power;
    Init_182(kRead, power);
    highSet = false;
    return RdLoop8(ChipStart, ChipEnd, ReadCell, type);
}

int Pgm_182() {
    std::optional<PowerScope> power;
    Init_182(kProgram, power);
    highSet = false;
    return PgmLoop8Page(ChipStart, ChipEnd, ProgramPage);
}

int Era_182() {
    std::optional<PowerScope> power;
    Init_182(kProgram, power);
    HwFunc.SetPin(kCmdMode, kLvHigh);
    HwFunc.DelayQ(5);
    WrCycle_182(kCmdErase);
    WrCycle_182(kCmdErase);
    const int r = WaitStatus_182(400, 100);
    HwFunc.DelayQ(5);
    HwFunc.SetPin(kCmdMode, kLvLow);
    HwFunc.DelayQ(5);
    return r;
}

void RegisterPageStatusMcu() {
    AlgoRecord r;
    r.Group = 9;
    r.Read = Rd_182;
    r.Program = Pgm_182;
    r.Erase = Era_182;
    AddAlgoRecord(AlgoTableId::Main, kAlgoPageStatus, r);
}

}  // namespace fennick
