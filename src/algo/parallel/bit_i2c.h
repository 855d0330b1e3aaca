// A two-wire (I2C-like) link bit-banged on fixed socket pins: data on pin 25,
// clock on pin 26. The families that use it open and close the link and frame
// their own commands with these routines.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kBitI2cData = 25;
inline constexpr int kBitI2cClock = 26;
// Device flag: the clock stays high only as long as the pin writes take.
inline constexpr std::uint32_t kBitI2cFastClock = 0x1000;

void BitI2cStart();
void BitI2cStop();
// Eight bits, most significant first, then one clock for the acknowledge,
// which is not read.
void BitI2cWrByte(int value);
// Eight data-pin reads (direct models: the value; queued models: 0, and
// BitI2cRdCb takes the value from the read-back), then the acknowledge bit
// (1 when ack is not 0) with its clock.
std::uint32_t BitI2cRdByte(int ack);
// Read-back decoder of the queued models: the eight data-pin reads of one
// BitI2cRdByte, most significant first, into the read value.
std::uint32_t BitI2cRdCb();
void BitI2cPowerOff();

// The same link on other pins. fastClock: the device flag may shorten the
// clock's high time (the fixed-pin routines above honour it).
struct BitI2cPins {
    int data = kBitI2cData;
    int clock = kBitI2cClock;
    bool fastClock = true;
};
void BitI2cStartOn(const BitI2cPins& p);
void BitI2cStopOn(const BitI2cPins& p);
void BitI2cWrByteOn(const BitI2cPins& p, int value);
std::uint32_t BitI2cRdByteOn(const BitI2cPins& p, int ack);
std::uint32_t BitI2cRdCbOn(const BitI2cPins& p);

}  // namespace fennick
