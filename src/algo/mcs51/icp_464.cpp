#include "algo/mcs51/icp_464.h"

#include <algorithm>
#include <array>
#include <optional>

#include "algo/mcs51/lsb_two_wire.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_power.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

int IcpPinRst_464 = 0, IcpPinClk_464 = 0, IcpPinData_464 = 0;
int IcpCount_464 = 0;

namespace {

constexpr int kProgramSupply = 1;
// Link commands.
constexpr std::uint8_t kCmdAddrLow = 8, kCmdAddrHigh = 10, kCmdControl = 14, kIcpStatus = 15, kCmdPageData = 20,
                       kCmdResult = 5;
// Control bytes.
constexpr std::uint8_t kCtlLoad = 0x00, kCtlExtArea = 0x09, kCtlProgram = 0x48;
constexpr std::uint32_t kIcpBusy = 0x80;
constexpr std::uint8_t kSyncAnswer = 0x7C;
constexpr int kSyncTries = 100, kEntryPulses = 7;
constexpr int kPageDelay = 10, kPageTries = 1000;
constexpr int kMsgSyncFail = 185;  // "SYNC Fail."
// A status read whose transfer failed: busy, and never the sync answer.
constexpr int kLost = 0x100 | static_cast<int>(kIcpBusy);

struct IcpPins {
    int pinCount, rst, clk, data;
};
constexpr std::array<IcpPins, 2> kPins{{{40, 13, 38, 39}, {44, 12, 40, 41}}};

const LsbTwoWire& Link() {
    static const LsbTwoWire link{
        [](int bit) { HwFunc.SetPin(IcpPinData_464, bit); },
        IcpClock_464,
        [] { HwFunc.SetPin(IcpPinData_464, kLvFloat); },
        [] { HwFunc.DelayQ(3); },
        // Each bit is sampled before its clock.
        [] {
            const int bit = HwFunc.RdPin(IcpPinData_464) & 1;
            IcpClock_464();
            return bit;
        },
    };
    return link;
}

// Sector selection by this algorithm's own area count; a count of 0 (or a
// part smaller than its count) selects every sector.
int SectorSel464(std::uint32_t address) {
    if (svLpc9SectorSel.Get() == 0 || IcpCount_464 <= 0) return kSuccess;
    const std::uint32_t size = CurDev.Size / static_cast<std::uint32_t>(IcpCount_464);
    if (size == 0) return kSuccess;
    // The mask has a bit for each of the first eight sectors; an address past
    // them (the extra area of a part with small sectors) has no bit set.
    const std::uint32_t sector = address / size;
    if (sector >= 8) return kFailure;
    return (svLpc9SectorMask.Get() >> sector) & 1 ? kSuccess : kFailure;
}

int PgmPage(bool extArea) {
    const std::uint32_t addr = OpState.CurAddr;
    if (SectorSel464(addr) == kFailure) return kSuccess;  // the page of an unchosen sector stays as it is
    IcpSendCmd_464(kCmdControl, kCtlLoad);
    IcpSendCmd_464(kCmdAddrLow, 0x00);
    IcpSendByte_464(kCmdPageData);
    // The latch fills from its first byte on: a page that the range enters
    // or leaves part-way is padded with 00h (which programs nothing), so that
    // every byte lands at its own address.
    const int page = std::max(pg.Page, 1);
    const int lead = static_cast<int>(addr % static_cast<std::uint32_t>(page));
    const int cells = CurPageCells();
    for (int i = 0; i < page; ++i) {
        const int k = i - lead;
        OpState.pgm_d = k >= 0 && k < cells ? PageCell(8, k) : 0x00;
        IcpSendByte_464(static_cast<std::uint8_t>(OpState.pgm_d));
    }
    if (extArea) IcpSendCmd_464(kCmdControl, kCtlExtArea);
    IcpSendCmd_464(kCmdAddrLow, addr & 0xFF);
    IcpSendCmd_464(kCmdAddrHigh, (addr >> 8) & 0xFF);
    IcpSendCmd_464(kCmdControl, kCtlProgram);
    return IcpPollReady_464(kPageDelay, kPageTries);
}

}  // namespace

void IcpClock_464() {
    HwFunc.SetPin(IcpPinClk_464, kLvHigh);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(IcpPinClk_464, kLvLow);
    HwFunc.DelayQ(3);
}

void IcpSendByte_464(std::uint8_t byte) {
    HwFunc.SetPin(IcpPinData_464, kLvLow);
    LsbSendByte(Link(), byte);
}

void IcpSendCmd_464(std::uint8_t command, std::uint32_t operand) {
    IcpSendByte_464(command);
    IcpSendByte_464(static_cast<std::uint8_t>(operand));
}

int IcpRdByte_464(std::uint8_t command) {
    IcpSendByte_464(command);
    int v = 0;
    for (int i = 0; i < 8; ++i) v |= Link().Sample() << i;
    OpState.read_d = static_cast<std::uint32_t>(v);
    return v;
}

int IcpDecodeByte_464() {
    return LsbByteOfSamples([] { return HwFunc.GetPin(IcpPinData_464); });
}

int IcpRdByteQ_464(std::uint8_t command) {
    int v = IcpRdByte_464(command);
    if (!LptDirect) v = UsbExecute() == 1 ? IcpDecodeByte_464() : kLost;
    OpState.read_d = static_cast<std::uint32_t>(v);
    return v;
}

std::uint32_t IcpRd32_464() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(IcpRdByte_464(kCmdResult) & 0xFF) << (8 * k);
    if (LptDirect) return v;
    if (UsbExecute() != 1) return 0xFFFFFFFFu;
    v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(IcpDecodeByte_464() & 0xFF) << (8 * k);
    return v;
}

int IcpPollReady_464(int delay, int count) {
    for (int i = 0; i < count; ++i) {
        if (!(static_cast<std::uint32_t>(IcpRdByteQ_464(kIcpStatus)) & kIcpBusy)) return kSuccess;
        HwFunc.Delay(static_cast<std::uint32_t>(delay));
    }
    return kFailure;
}

int IcpInit_464(int action) {
    OpState.Page = static_cast<std::uint32_t>(pg.Page);
    USB_Func.PgmPage = pg.Page;
    OpState.blankchar = 0;  // blank checks expect 00h
    IcpCount_464 = SubAlgo;
    const int count = PinInfo(CurDev.PinStyle).PinCount;
    const auto* p = std::find_if(kPins.begin(), kPins.end(), [count](const IcpPins& r) { return r.pinCount == count; });
    if (p == kPins.end()) {
        // Nothing is powered on the pins of a package the link does not know.
        LogPrintfRed("-%s: no in-circuit programming pins for a %d-pin package.", CurDevName, count);
        return kFailure;
    }
    IcpPinRst_464 = p->rst, IcpPinClk_464 = p->clk, IcpPinData_464 = p->data;
    OpState.VCCP = action == kProgramSupply ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(IcpPinRst_464, kLvLow);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    for (int i = 0; i < kEntryPulses; ++i) {
        HwFunc.SetPin(IcpPinRst_464, kLvHigh);
        HwFunc.DelayQ(3);
        HwFunc.SetPin(IcpPinRst_464, kLvLow);
        HwFunc.DelayQ(3);
    }
    HwFunc.Delay(100);
    for (int i = 0; i < kSyncTries; ++i)
        if (IcpRdByteQ_464(kIcpStatus) == kSyncAnswer) return kSuccess;
    LogMsgNo(kMsgSyncFail);
    return kFailure;
}

void IcpPowerOff_464() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

int IcpPgmPage_464() { return PgmPage(false); }
int IcpPgmExtPage_464() { return PgmPage(true); }

}  // namespace fennick
