#include "engine/bus/spi_common.h"

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/loops.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

using namespace busreg;

constexpr std::uint32_t kLargeDevice = 0x100000;
constexpr std::uint32_t kLargeAddrMod = 4096;
constexpr int kSecondSupplyChannel = 2;
constexpr int kSecondSupplyPin8 = 28;
constexpr int kSecondSupplyPinOther = 18;
// Sample bytes fetched in one ROM read; a longer read goes in pieces.
constexpr int kSamplePiece = 0x40000;

}  // namespace

int EngineRead(int n) {
    if (n % 2) ++n;
    const int len = n - 1;
    HwFunc.WrReg(kReadLen, len & 0xFF);
    HwFunc.WrReg(kReadLen, (len >> 8) & 0xFF);
    HwFunc.WrReg(kReadLen, (len >> 16) & 0xFF);
    HwFunc.WrReg(kReadStart, kReadStartNormal);
    return USB_RdRomNext(n) == 1 ? 1 : -1;
}

unsigned DecodeSamples(std::span<const std::uint8_t> samples, int width, std::uint16_t dataInMask) {
    auto word = [&](std::size_t k) -> unsigned {
        return 2 * k + 1 < samples.size() ? samples[2 * k] | (samples[2 * k + 1] << 8) : 0;
    };
    if (width == 4) return ((word(0) << 4) | word(1)) & 0xFF;
    unsigned value = 0;
    for (std::size_t k = 0; k < 8; ++k)
        if (word(k) & dataInMask) value |= 0x80u >> k;
    return value;
}

int BitBangRead(int n, int width, std::uint16_t dataInMask, int skip) {
    const int per = width == 4 ? kSampleBytesPerByte4 : kSampleBytesPerByte1;
    const int total = skip + n;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(total));
    const int perPiece = kSamplePiece / per;
    for (int done = 0; done < total;) {
        const int count = std::min(perPiece, total - done);
        if (USB_RdRom(count * per) != 1) return -1;
        const auto data = UsbRbData();
        if (data.size() < static_cast<std::size_t>(count * per)) return -1;
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<std::uint8_t>(DecodeSamples(
                data.subspan(static_cast<std::size_t>(i * per), static_cast<std::size_t>(per)), width, dataInMask)));
        done += count;
    }
    // Decoded bytes go to the start of the read-back, as the engine's do.
    if (UsbRbBuf.size() < UsbRbPtr + static_cast<std::size_t>(n))
        UsbRbBuf.resize(UsbRbPtr + static_cast<std::size_t>(n));
    std::copy(bytes.begin() + skip, bytes.end(), UsbRbBuf.begin() + static_cast<std::ptrdiff_t>(UsbRbPtr));
    if (UsbRbLen < n) UsbRbLen = n;
    return 1;
}

void WriteWord32(int reg, std::uint32_t value) {
    for (int i = 0; i < kWordBytes; ++i) HwFunc.WrReg(reg, static_cast<int>((value >> (8 * i)) & 0xFF));
}

void BitBangPowerUp(int vccp) {
    HwFunc.WrReg(kBbCsLatch, kCsPowerUp);
    HwFunc.WrReg(kBbLatch4, kLatch4Off);
    HwFunc.VccOnOff(1, vccp);
    HwFunc.WrReg(kBbLatch4, kLatch4On);
    HwFunc.WrReg(kBbLatch5, kLatch5Arm);
    HwFunc.DelayMs(kLatch5SettleMs);
    HwFunc.WrReg(kBbLatch5, kLatch5On);
    HwFunc.DelayMs(kPowerUpSettleMs);
}

void BitBangPowerDownLatches() {
    HwFunc.WrReg(kBbCsLatch, kCsPowerDown);
    HwFunc.WrReg(kBbLatch4, kLatch4Off);
    HwFunc.WrReg(kBbLatch5, kLatch5Off);
}

void SecondSupply(int on, int level, int packagePins) {
    HwFunc.SetLevel(kSecondSupplyChannel, on ? level : 0);
    HwFunc.VppPin(packagePins == 8 ? kSecondSupplyPin8 : kSecondSupplyPinOther, on);
}

bool HwLinkDown() { return HwLinkFailed(); }

int PollReady(std::uint32_t time, int progress, std::uint8_t mask, const std::function<int()>& readStatus, bool trace) {
    const std::uint32_t tries = time / 2 + 1;
    for (std::uint32_t i = 0; i < tries; ++i) {
        if (progress && ProgressAbort95(static_cast<int>(static_cast<std::uint64_t>(i) * 100 / tries)) != 1) return 3;
        const int status = readStatus();
        if (status < 0) return -1;
        if ((status & mask) == 0) {
            if (trace) DbgPrintf("%d STATUS:0x%02X PollingMask:0x%02X", i, status, mask);
            return 1;
        }
        HwFunc.Delay(kPollDelay);
    }
    return -1;
}

std::uint32_t SpiAddrMod(std::uint32_t size) {
    if (size > kLargeDevice) return kLargeAddrMod;
    return std::max<std::uint32_t>(size >> 7, 1);
}

}  // namespace fennick
