#include "algo/mcs51/p89c51_steps.h"

#include "algo/mcs51/mcs51_erase.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "hw/hw_func.h"

namespace fennick::p89c51 {

int vppLevel = 0;

void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 13, (a >> 8) & 0x3F); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

void Pulses(const Socket& s, int count) { M51PulseTrain(s.prog(), vppLevel, count); }

void ErasePulse(const Socket& s, std::uint32_t widthUs) {
    s.setLevels(kChipErase);
    HwFunc.SetLevel(1, vppLevel);
    HwFunc.Delay(20);
    PinPulseUs(s.prog(), 2, widthUs);
    HwFunc.SetLevel(1, kRestLevel);
    HwFunc.Delay(10);
}

void LockBits(const Socket& s, int level) {
    HwFunc.SetGroup(kDataGroup, 0, 7, 0xFF);
    for (std::size_t i = 0; i < kLockBits.size(); ++i) {
        if ((i == 1 && level == 0) || (i == 2 && level != 2)) break;
        s.setLevels(kLockBits[i]);
        Pulses(s, kLockPulses);
    }
}

namespace {

// Every code cell up to 8 KB, the table bytes and the lock bits to 0, so
// that the erase starts from an evenly programmed array.
int ProgramAllZero(const Socket& s) {
    s.setLevels(kCodeProgram);
    if (s.gang) OpState.pgm_d = 0;
    HwFunc.SetGroup(kDataGroup, 0, 7, 0);
    M51ZeroFillSteps fill;
    fill.SetAddress = AddrHigh;
    fill.Cell = [&s](std::uint32_t a) {
        AddrLow(a);
        Pulses(s, 1);
        return 1;
    };
    if (const int r = M51ZeroFill({ChipStart, kZeroFillEnd}, fill); r != 1) return r;
    if (s.gang) HwFunc.SetGroup(kDataGroup, 0, 7, 0);
    s.setLevels(kEncTable);
    for (std::uint32_t i = 0; i < kEncAreaBytes; ++i) {
        HwFunc.SetGroup(kAddrGroup, 0, 13, i);
        Pulses(s, kEncPulses);
    }
    for (const Levels& l : kLockBits) {
        s.setLevels(l);
        Pulses(s, kLockPulses);
    }
    if (s.gang)
        LogPrintf(" Program all ok!");
    else
        DbgPrintf(" Program all ok!");
    ResetStatus();
    return 1;
}

}  // namespace

int Erase(const Socket& s) {
    s.erasePulse(kEraseUs);
    if (const int r = ProgramAllZero(s); r != 1) return r;
    s.erasePulse(kEraseUs);
    M51EraseSteps e;
    e.passes = kErasePasses;
    e.pulseFirst = true;
    e.resume = M51Resume::AtCell;
    // Each pass is a pulse and a fresh power-up with the read supply of an erase.
    e.Pulse = [&s] {
        s.erasePulse(kEraseUs);
        s.off();
        s.init(kSetErase);
        s.setLevels(kCodeProgram);
        return 1;
    };
    e.reader.SetAddress = AddrHigh;
    e.reader.addrBlock = 256;
    e.reader.Issue = [&s](std::uint32_t a) {
        AddrLow(a);
        s.blankRead();
        return 1;
    };
    const int r = M51EraseUntilBlank({0, ChipEnd}, e);
    if (r == 3) return r;
    // The closing pulse follows the last pass, blank or not.
    s.erasePulse(kFinalEraseUs);
    return r;
}

}  // namespace fennick::p89c51
