// GMS34xx 4-bit one-time-programmable microcontrollers (algorithms 171 and
// 174) through their clocked parallel programming port: four mode lines,
// six data lines carrying a 5-bit address half or a 4-bit data nibble, and
// bursts of clock pulses that move the chip through each step. The
// parallel-port models drive the port through a burst engine in the
// programmer's logic; the USB models drive it pin by pin.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kAlgoGms34xx171 = 171, kAlgoGms34xx174 = 174;

// The USB pin map by package pin count.
struct Gms34xxPins {
    int pinCount;
    int mode[4];
    int data[6];
    int clock, reset;
};
std::optional<Gms34xxPins> Gms34xxPinsOf(int pinCount);

// The two algorithms differ in burst lengths, clock speed and the pin-1
// toggles between clock edges.
struct Gms34xxTiming {
    int algo;
    int afterVcc, afterVpp, afterAddress, afterNibble, afterRelease;
    int pgmRounds, pgmBursts, pgmBurst;  // rounds x bursts of the given length
    bool pgmWait;                        // 10 us before each program burst
    int readBefore, readBetween, readAfter;      // reads inside Program
    int loopBefore, loopBetween, loopAfter;      // the read loop
    bool readLoadsFF;                            // a data load of FFh before each read
    int speed;                                   // register 5
    int toggles;                                 // pin-1 toggles per clock half (USB)
};
const Gms34xxTiming& Gms34xxTimingOf(int algo);

inline constexpr int kGms34xxModeSecurity = 4, kGms34xxModeSecurityCheck = 5, kGms34xxModeProgramRead = 6;
inline constexpr int kGms34xxModeAddress = 0, kGms34xxModeData = 8, kGms34xxModeRead = 13,
                     kGms34xxModeProgram = 14, kGms34xxModeFuse = 12;

// The byte as it travels: bit 0 and bit 7 exchanged, and so on.
std::uint8_t Gms34xxReverse(std::uint8_t b);

int RdGMS34xx_171(int type);
int PgmGMS34xx_171();
int SecGMS34xx_171();
int RdGMS34xx_174(int type);
int PgmGMS34xx_174();
int SecGMS34xx_174();
int RdGMS34xxUsb_171(int type);
int PgmGMS34xxUsb_171();
int SecGMS34xxUsb_171();
int RdGMS34xxUsb_174(int type);
int PgmGMS34xxUsb_174();
int SecGMS34xxUsb_174();

void RegisterGms34xx();

}  // namespace fennick
