#include "hw/service/supply_measure.h"

#include <fmt/printf.h>

#include "core/log.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

std::uint8_t TwLineImage = 0x18;

namespace {

constexpr int kCmdLines = 30;    // the controller port that carries both lines
constexpr int kCmdSample = 97;   // the programmer samples the data line into its receive byte
constexpr int kCmdReceive = 58;  // fetch the receive byte
constexpr int kLineWait = 7;
constexpr int kByteWait = 30;
constexpr std::uint8_t kClock = 0x08, kData = 0x10;
constexpr int kWriteAddress = 0xA0, kReadAddress = 0xA1;
// Measuring channel i reads this word of the chip.
constexpr int kChannelWord[8] = {7, 1, 2, 3, 4, 0, 5, 6};
constexpr int kFirstMeasured = 14;  // 1.4 V

// The factors between the levels the measuring chain was characterised at
// are interpolated linearly.
constexpr std::array<std::uint16_t, kVoutLevels> BuildTable() {
    struct Point {
        int level, factor;
    };
    constexpr Point kPoints[] = {{14, 257}, {15, 263}, {50, 318}, {100, 332}, {150, 338}, {200, 341}, {250, 344}};
    std::array<std::uint16_t, kVoutLevels> t{};
    for (int l = kFirstMeasured; l < kVoutLevels; ++l)
        for (std::size_t i = 1; i < std::size(kPoints); ++i)
            if (l <= kPoints[i].level) {
                const Point a = kPoints[i - 1], b = kPoints[i];
                const int num = (b.factor - a.factor) * (l - a.level);
                const int den = b.level - a.level;
                t[static_cast<std::size_t>(l)] = static_cast<std::uint16_t>(a.factor + (2 * num + den) / (2 * den));
                break;
            }
    return t;
}

void Lines(std::uint8_t image) {
    TwLineImage = image;
    UsbWrReg(kCmdLines, image);
    HwFunc.Delay(kLineWait);
}
void Clock(bool high) { Lines(static_cast<std::uint8_t>(high ? TwLineImage | kClock : TwLineImage & ~kClock)); }
void Data(bool high) { Lines(static_cast<std::uint8_t>(high ? TwLineImage | kData : TwLineImage & ~kData)); }
void ClockPulse() {
    Clock(true);
    Clock(false);
}

void TwStart() {
    Data(true);
    Clock(true);
    Data(false);
    Clock(false);
}

void TwStop() {
    Data(false);
    Clock(true);
    Data(true);
    Clock(false);
    Data(false);
}

void TwWriteByte(int b) {
    for (int bit = 7; bit >= 0; --bit) {
        Data((b >> bit) & 1);
        ClockPulse();
    }
    Data(true);  // the acknowledge is clocked, not read
    ClockPulse();
    HwFunc.Delay(kByteWait);
}

int TwReadByte(int ack) {
    for (int i = 0; i < 8; ++i) {
        UsbWrReg(kCmdSample, 0);
        ClockPulse();
    }
    Data(ack != 0);
    ClockPulse();
    Data(true);
    if (UsbCmdRead(kCmdReceive) != 1) return -1;
    return UsbRbWord(0) & 0xFF;
}

int TwReadReg(int reg) {
    TwStart();
    TwWriteByte(kWriteAddress);
    TwWriteByte(reg);
    TwStart();
    TwWriteByte(kReadAddress);
    const int v = TwReadByte(1);
    TwStop();
    return v;
}

int TwReadWord(int n) {
    const int low = TwReadReg(2 * n);
    const int high = TwReadReg(2 * n + 1);
    if (low < 0 || high < 0) return -1;
    return low | (high << 8);
}

}  // namespace

const std::array<std::uint16_t, kVoutLevels> VoutCalTable = BuildTable();

int AdcReadChannel(int channel) {
    if (channel < 0 || channel > 7) return -1;
    return TwReadWord(kChannelWord[channel]);
}

int MeasureLevel(int channel, int level) {
    if (channel < 0 || channel > 3 || level < 0 || level >= kVoutLevels) return -1;
    const int raw = AdcReadChannel(channel);
    if (raw < 0) return -1;
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(raw) * VoutCalTable[static_cast<std::size_t>(level)] / 1000);
}

int CheckVoutLevels(int tolerance, const std::function<void(const std::string&)>& log) {
    auto line = [&](const std::string& text) {
        if (log)
            log(text);
        else
            DbgPrintf("%s", text);
    };
    int result = 1;
    for (int c = 1; c <= 4 && result == 1; ++c) {
        for (int level = 0; level <= 250; level += 50) {
            if (level < kFirstMeasured) continue;
            HwFunc.SetLevel(c, level);
            HwFunc.DelayMs(1);
            UsbFlush();
            const int m = MeasureLevel(c - 1, level);
            line(fmt::sprintf("V%d Vout:%3d Vmes:%3d offset:%d", c, level, m, level - m));
            if (m < level - tolerance || m > level + tolerance) {
                result = -1;
                break;
            }
        }
        HwFunc.SetLevel(c, 0);
        UsbFlush();
    }
    line("------------------------");
    return result;
}

}  // namespace fennick
