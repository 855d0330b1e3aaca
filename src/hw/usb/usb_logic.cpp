#include "hw/usb/usb_logic.h"

#include <algorithm>

#include "core/log.h"
#include "core/services.h"
#include "hw/connection.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "hw/hw_texts.h"
#include "hw/maker_values.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "platform/host_clock.h"

namespace fennick {
namespace {

constexpr std::size_t kLogicPiece = 32768;
constexpr int kLedLatch = 52;

std::uint16_t Reverse16(std::uint16_t v) {
    std::uint16_t r = 0;
    for (int k = 0; k < 16; ++k)
        if (v & (1u << k)) r = static_cast<std::uint16_t>(r | (1u << (15 - k)));
    return r;
}

int DownLogic(int n, int itemBase, bool gen3) {
    if (n == CurLogic) return 1;
    const int item = n + itemBase;
    auto image = ReadHwItem(item);
    if (!image) {
        LogLine("Not Ready!");
        return -1;
    }
    if (!MaySendImage(item, *image, "logic configuration", TheUsbPort().IsReal())) return -1;
    const auto stream = gen3 ? LogicStreamGen3(*image) : LogicStreamGen2(*image);
    DbgPrintf("DownNo:%d", n);
    // From here on the FPGA may hold part of a configuration: whatever the
    // outcome, the old one is gone.
    CurLogic = -1;
    const int result = LogicStreamSend(stream);
    SleepMs(gen3 ? 100 : 10);
    if (result == 1) CurLogic = n;
    return result;
}

}  // namespace

std::vector<std::uint8_t> LogicStreamGen2(std::span<const std::uint8_t> image) {
    std::vector<std::uint8_t> s(image.size() * 16, 0);
    for (std::size_t i = 0; i < image.size(); ++i)
        for (int j = 0; j < 8; ++j) s[i * 16 + 2 * static_cast<std::size_t>(j)] = (image[i] >> j) & 1;
    return s;
}

std::vector<std::uint8_t> LogicStreamGen3(std::span<const std::uint8_t> image) {
    std::vector<std::uint8_t> s(image.begin(), image.end());
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const auto w = Reverse16(static_cast<std::uint16_t>(s[i] | (s[i + 1] << 8)));
        s[i] = static_cast<std::uint8_t>(w);
        s[i + 1] = static_cast<std::uint8_t>(w >> 8);
    }
    return s;
}

int LogicStreamSend(std::span<const std::uint8_t> stream) {
    if (!UsbHandle) return -1;
    if (USB_Func.UserRequest(kReqMode, kModeLogicLoad, 0) != 1) return -1;
    SleepMs(20);
    std::vector<std::uint8_t> piece;
    for (std::size_t at = 0; at < stream.size(); at += kLogicPiece) {
        piece.assign(stream.begin() + static_cast<std::ptrdiff_t>(at),
                     stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + kLogicPiece)));
        if (USB_Func.BulkTransfer(kEpQueueOut, 1, piece) != 1) return -1;
    }
    std::uint8_t status = 0;
    if (UsbReadStatus(&status) == 1 && (status & USB_Func.CfgMask)) return 1;
    LogLine(kMsgFpgaFail);
    if (Svc().BeepResult) Svc().BeepResult(-1);
    return -1;
}

int DownLogicY2(int n) { return DownLogic(n, 3000, false); }
int DownLogicY3(int n) { return DownLogic(n, 4000, true); }

int RdIdentUsb(int) { return IdBuf[0] == static_cast<std::uint8_t>(Maker().makerTag[0]) ? 1 : -1; }

void ResultLedUsb(int result) {
    // Latch 52: output 7 is the pass LED, output 6 the fail LED.
    if (result == 1)
        UsbWrReg(kLedLatch, 15);
    else if (result == -1)
        UsbWrReg(kLedLatch, 0xFE);
    else
        return;
    UsbFlush();
}

// Models 8 and 9 light their LEDs through the same latch 52 outputs.
namespace {
void ResultLedY3(int result) { ResultLedUsb(result); }
}  // namespace

void RegisterUsbLogicRoutines() {
    for (int model = 4; model <= 9; ++model) {
        HwFuncTable& t = BindSlots(BindStep::ModelRoutines, model);
        t.DownLogic = model >= 8 ? DownLogicY3 : DownLogicY2;
        t.RdIdent = RdIdentUsb;
        t.ResultLed = model >= 8 ? ResultLedY3 : ResultLedUsb;
    }
}

}  // namespace fennick
