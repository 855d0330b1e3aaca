// Register numbers and values of the programmer's serial and bus-engine logic
// configurations, as written through HwFunc.WrReg (register, value). On the USB
// models a register number is also a command byte of the queue. What a number
// means depends on the configuration loaded for the device, so the numbers are
// grouped by configuration: the bit-banged serial one, the byte-wide bus
// engine (models 8, 9, 10), and the parallel bus, which reuses 112 to 122.
//
// Common conventions: a value wider than a byte is written as successive writes
// of the same register, least significant byte first. Socket pins 1..48 are
// written as pin - 1; the engine's data input k is written as 48 + k.
#pragma once

#include <cstdint>

namespace fennick::busreg {

// ---- Bit-banged serial configuration (HwBusEngine == 0) ----
inline constexpr int kBbData = 1;     // one clocked bit (or nibble in 4-bit mode) per write
inline constexpr int kBbCsLatch = 3;  // chip-select latch
inline constexpr int kBbLatch4 = 4;   // supply latch, power sequencing
inline constexpr int kBbLatch5 = 5;   // output-enable latch, power sequencing
inline constexpr int kBbScheme = 14;  // socket scheme SchNo

// Values of the latches.
inline constexpr int kCsSelect = 0xFC;   // chip select low
inline constexpr int kCsRelease = 0xFD;  // chip select high
inline constexpr int kCsPowerUp = 255;   // before the supply is switched on
inline constexpr int kCsPowerDown = 31;
inline constexpr int kLatch4Off = 46;       // before supply on, and at power-down
inline constexpr int kLatch4On = 47;        // right after supply on
inline constexpr int kLatch5Arm = 54;       // after register 4 took 47
inline constexpr int kLatch5On = 55;        // 10 ms later
inline constexpr int kLatch5Off = 52;       // at power-down
inline constexpr int kLatch5SettleMs = 10;  // between 54 and 55
inline constexpr int kPowerUpSettleMs = 15;

// Pin samples of one data byte in the read-back: one 16-bit word per bit in
// 1-bit mode, one word per nibble in 4-bit mode.
inline constexpr int kSampleBytesPerByte1 = 16;
inline constexpr int kSampleBytesPerByte4 = 4;

// ---- Byte-wide bus engine (HwBusEngine == 1) ----
inline constexpr int kHbDataLow = 1;    // HyperBus: low byte of a data word, performs the write
inline constexpr int kHbDataHigh = 2;   // HyperBus: high byte of a data word
inline constexpr int kHbAddr24 = 7;     // HyperBus word address bits 24-31
inline constexpr int kHbAddr0 = 8;      // bits 0-7
inline constexpr int kHbAddr8 = 9;      // bits 8-15
inline constexpr int kHbAddr16 = 10;    // bits 16-23
inline constexpr int kEngineOn = 100;   // 1 on, 0 off (HyperBus and octal only)
inline constexpr int kPinSelect = 112;  // pin - 1, or 48 + k for data input k
inline constexpr int kPinFunc = 113;    // function code of the selected pin
inline constexpr int kBusMode = 114;    // width or interface mode, meaning per class
inline constexpr int kClockDiv = 115;   // bus clock divider, 0 fastest
inline constexpr int kReadLen = 116;    // read length - 1, three writes
inline constexpr int kReadStart = 117;  // starts the read given by 116
inline constexpr int kOutLast = 118;    // output byte that ends the transfer
inline constexpr int kOutMore = 119;    // output byte with more to follow
inline constexpr int kPollLimit = 121;  // status-polling limit, four writes
inline constexpr int kPollStart = 122;  // 0: start status polling after a program command
inline constexpr int kReadPhase = 123;  // 1: start a read phase (multi-line class)
inline constexpr int kDummy = 124;      // dummy bytes - 1, written only for a count above 0
inline constexpr int kPollType = 125;   // CSpi polling type; SPI NAND page-reader parameters
inline constexpr int kNandPages = 126;  // SPI NAND pages - 1; starts the page reader

inline constexpr int kDataInput0 = 48;  // written value of data input 0 (pseudo-pin 49)
inline constexpr int kReadLenBytes = 3;
inline constexpr int kWordBytes = 4;
inline constexpr int kReadStartNormal = 0;
inline constexpr int kReadStartOctalData = 1;
inline constexpr int kPollStartValue = 0;
inline constexpr int kReadPhaseValue = 1;

// Pin-table entry meaning "not used": no register is written for it.
inline constexpr std::uint8_t kNoPin = 255;
// Source written for a data input whose feeding pin is not in the table.
inline constexpr std::uint8_t kNoSource = 254;

// Register 114 values of CSpi.
inline constexpr int kModeSingle = 0;
inline constexpr int kModeQuad = 1;
// Register 114 values of the octal class: DTR * 2 + OPI.
inline constexpr int kModeOctalSpi = 0;
inline constexpr int kModeOctalStr = 1;
inline constexpr int kModeOctalDtr = 3;

// Pin function codes (register 113) of the serial classes.
inline constexpr int kFnLow = 0;
inline constexpr int kFnHigh = 1;
inline constexpr int kFnSpare = 2;
inline constexpr int kFnClock = 3;
inline constexpr int kFnDevOut = 4;  // SO: serial data out of the device
inline constexpr int kFnDevIn = 5;   // SI: serial data into the device
inline constexpr int kFnCs = 6;
inline constexpr int kFnIo0 = 7;  // IO0..IO7 are 7..14
inline constexpr int FnIo(int k) { return kFnIo0 + k; }

// Pin function codes of HyperBus and octal.
inline constexpr int kFnDq0 = 3;  // DQ0..DQ3 are 3..6
inline constexpr int kFnDq4 = 7;  // DQ4..DQ7 are 7..10
inline constexpr int FnDq(int k) { return k < 4 ? kFnDq0 + k : kFnDq4 + (k - 4); }
inline constexpr int kFnHbCtl0 = 11;  // 11, 12, 13: bus clock and control pins
inline constexpr int kFnHbCtl1 = 12;
inline constexpr int kFnHbCtl2 = 13;

// ---- Parallel-bus configuration (same numbers, other meanings) ----
inline constexpr int kParPinSelect = 112;
inline constexpr int kParPinFunc = 113;
inline constexpr int kParReadyPin = 114;   // socket pin of the ready/busy input - 1
inline constexpr int kParWordCount = 116;  // 16-bit word count, two writes, not minus one
inline constexpr int kParReadStart = 117;  // 0
inline constexpr int kParPollMode = 120;
inline constexpr int kParPollTime = 121;     // 32 bits, four writes
inline constexpr int kParOverPgmTime = 122;  // pg.Topwp, 32 bits, four writes
inline constexpr int kParWordCountBytes = 2;

// Polling modes of register 120.
inline constexpr int kParPollD7 = 0;
inline constexpr int kParPollToggle = 1;
inline constexpr int kParPollD7High = 2;
inline constexpr int kParPollData = 3;
inline constexpr int kParPollRyBy = 4;

// Status-read commands the engine polls with.
inline constexpr int kSpiReadStatus = 0x05;

}  // namespace fennick::busreg
