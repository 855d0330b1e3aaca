#include "hw/lpt/lpt_protocol.h"

#include <algorithm>

#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/maker_values.h"
#include "platform/host_clock.h"
#include "platform/port_io.h"

namespace fennick {
namespace {

constexpr int kMaxCount = 255;  // the timer count register has eight bits
constexpr std::uint64_t kTimerMarginUs = 1'000'000;
constexpr int kEepromReg = 13;

// The EEPROM lines as last written; the routines below own it.
std::uint8_t eepromLines = 0;
// Address bits of the identity EEPROM fitted: 10 for the larger chip, 6 for
// the smaller, as the last good read found. A write or erase addressed with
// more bits than the chip takes would land on another word.
int eepromAddressBits = 10;

void EepSet(std::uint8_t bits, bool on) {
    eepromLines = static_cast<std::uint8_t>(on ? eepromLines | bits : eepromLines & ~bits);
    LptWrReg(kEepromReg, eepromLines);
}

void EepClock(const EepromLines& l) {
    EepSet(l.sk, true);
    EepSet(l.sk, false);
}

void EepBits(const EepromLines& l, unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        EepSet(l.di, (value >> i) & 1);
        EepClock(l);
    }
}

// Start bit and opcode, then the address; DI is left low.
void EepInstruction(const EepromLines& l, unsigned group, unsigned address, int addrBits) {
    EepBits(l, group, 3);
    EepBits(l, address, addrBits);
    EepSet(l.di, false);
}

void EepWriteEnable(const EepromLines& l, bool enable) {
    EepSet(l.cs, true);
    EepInstruction(l, 4, enable ? 3u << (eepromAddressBits - 2) : 0, eepromAddressBits);
    EepSet(l.cs, false);
}

void EepProgramCycle(const EepromLines& l) {
    EepSet(l.cs, false);
    EepClock(l);
    EepSet(l.cs, true);
    for (int i = 0; i < 20; ++i) {
        EepClock(l);
        HwFunc.DelayMs(1);
    }
    EepSet(l.cs, false);
}

}  // namespace

void LptPace() {
    const std::uint32_t limit = svPortSpeed.Get();
    volatile std::uint32_t count = 0;
    while (count < limit) count = count + 1;
}

// An access that does not reach the port (an I/O error, an adapter that went
// away) marks the link, and a marked link sends nothing more: the chip is
// left where the lost access found it instead of being driven on by
// commands out of step, and the step cannot pass as done. The power-down
// clears the mark for its own accesses.
void LptWriteData(std::uint8_t value) {
    if (HwLinkFailed()) return;
    if (!ThePortIo().WriteData(value)) NoteLinkFailure();
    LptPace();
}

void LptWriteControl(std::uint8_t value) {
    if (HwLinkFailed()) return;
    if (!ThePortIo().WriteControl(value)) NoteLinkFailure();
    LptPace();
}

std::uint8_t LptReadStatus() {
    std::uint8_t v = 0x00;  // nothing answers: the lines read idle
    if (HwLinkFailed()) return v;
    if (!ThePortIo().ReadStatus(v)) NoteLinkFailure();
    LptPace();
    return v;
}

void LptWrReg(int reg, int value) {
    LptWriteData(static_cast<std::uint8_t>(kLptAddressPhase | (reg & 0x1F)));
    LptWriteData(static_cast<std::uint8_t>(kLptHighPhase | ((value >> 4) & 0x0F)));
    LptWriteData(static_cast<std::uint8_t>(value & 0x0F));
}

int LptRdReg(int reg) {
    LptWriteData(static_cast<std::uint8_t>(kLptAddressPhase | (reg & 0x1F)));
    LptWriteData(kLptHighPhase | kLptReadRequest);
    const int high = (LptReadStatus() >> 3) & 0x0F;
    LptWriteData(kLptReadRequest);
    const int low = (LptReadStatus() >> 3) & 0x0F;
    return (high << 4) | low;
}

void LptTimeBase(int prescalerReg, int a, int b) {
    LptWrReg(prescalerReg, 8 * a - 1);
    LptWrReg(kLptTimerDivider, b);
}

int LptTimerWait(int count, std::uint64_t countUs) {
    if (HwLinkFailed()) return -1;
    LptWrReg(kLptTimerCount, count);
    const std::uint64_t deadline = Clock().NowUs() + static_cast<std::uint64_t>(count) * countUs + kTimerMarginUs;
    while ((LptReadStatus() & kLptTimerDone) == 0) {
        if (HwLinkFailed()) return -1;
        if (Clock().NowUs() > deadline) {
            // A programmer that never reports its timer has gone (a pulled
            // cable reads like this): the step fails instead of hanging.
            NoteLinkFailure();
            LogLine("The programmer does not answer on the parallel port.", LogStyle::Red);
            return -1;
        }
    }
    return 1;
}

int LptDelayUnits10us(std::uint32_t us) {
    std::uint32_t counts = us / 10 + 1;
    int r = 1;
    while (counts > kMaxCount && r == 1) {
        r = LptTimerWait(kMaxCount, 10);
        counts -= kMaxCount;
    }
    return r == 1 ? LptTimerWait(static_cast<int>(counts), 10) : r;
}

int LptDelayMs(int prescalerReg, std::uint32_t ms) {
    const std::uint32_t n = ms + 1;
    int r = 1;
    if (n < 256) {
        LptTimeBase(prescalerReg, 10, 100);
        r = LptTimerWait(static_cast<int>(n), 1000);
    } else {
        LptTimeBase(prescalerReg, 10, 200);
        // Longer than the eight-bit count carries: several waits, none short.
        std::uint32_t counts = n / 2;
        while (counts > kMaxCount && r == 1) {
            r = LptTimerWait(kMaxCount, 2000);
            counts -= kMaxCount;
        }
        if (r == 1) r = LptTimerWait(static_cast<int>(counts), 2000);
    }
    LptTimeBase(prescalerReg, 1, 10);
    return r;
}

int LptSendLogicImage(std::span<const std::uint8_t> image, int bits) {
    if (image.size() * 8 < static_cast<std::size_t>(bits)) {
        LogPrintfRed("The logic image holds %d bytes, fewer than the %d it needs.", static_cast<int>(image.size()),
                     (bits + 7) / 8);
        return -1;
    }
    LptWriteData(0x80);
    LptWriteControl(1);
    SleepMs(10);
    LptWriteControl(0);
    SleepMs(10);
    for (int i = 0; i < bits; ++i) {
        if ((image[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1) {
            LptWriteData(0x81);
            LptWriteData(0x01);
            LptWriteData(0x80);
        } else {
            LptWriteData(0x00);
            LptWriteData(0x80);
        }
    }
    LptWriteData(0);
    return 1;
}

int LptEepRead(const EepromLines& l, int addrBits, std::span<std::uint8_t> out) {
    std::fill(out.begin(), out.begin() + std::min<std::size_t>(out.size(), 128), 0);
    for (int w = 0; w < 64; ++w) {
        EepSet(l.cs, true);
        EepInstruction(l, 6, static_cast<unsigned>(w), addrBits + 1);
        EepClock(l);
        unsigned word = 0;
        for (int b = 0; b < 16; ++b) {
            word = (word << 1) | (LptRdReg(kEepromReg) & 1);
            EepClock(l);
        }
        EepSet(l.cs, false);
        out[static_cast<std::size_t>(2 * w + 1)] = static_cast<std::uint8_t>(word >> 8);
        out[static_cast<std::size_t>(2 * w)] = static_cast<std::uint8_t>(word);
        if (w == 0 && out[0] != static_cast<std::uint8_t>(Maker().makerTag[0])) return -1;
    }
    eepromAddressBits = addrBits + 1;
    return 1;
}

void ResetLptProtocol() {
    eepromLines = 0;
    eepromAddressBits = 10;
}

void LptEepErase(const EepromLines& l, int first, int last) {
    EepWriteEnable(l, true);
    for (int a = first; a <= last; ++a) {
        EepSet(l.cs, true);
        EepInstruction(l, 5, static_cast<unsigned>(a), eepromAddressBits);
        EepProgramCycle(l);
    }
}

void LptEepWrite(const EepromLines& l, int first, int last, std::span<const std::uint8_t> record) {
    EepWriteEnable(l, true);
    for (int a = first; a <= last; ++a) {
        const std::size_t at = 2 * static_cast<std::size_t>(a);
        const unsigned word = at + 1 < record.size() ? (record[at + 1] << 8) | record[at] : 0xFFFF;
        EepSet(l.cs, true);
        EepBits(l, 5, 3);
        EepBits(l, static_cast<unsigned>(a), eepromAddressBits);
        EepBits(l, word, 16);
        EepSet(l.di, false);
        EepProgramCycle(l);
    }
    EepWriteEnable(l, false);
    HwFunc.DelayMs(10);
}

}  // namespace fennick
