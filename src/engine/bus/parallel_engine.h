// The programmer's parallel-bus engine, as the flash and EPROM families of the
// bus-engine models drive it: every socket pin is given a signal function once
// (LoadParPinMap), then the engine performs bus write cycles from its address
// and data registers, reads blocks of words into the ROM read-back and polls
// the chip for completion by itself.
//
// Register numbers of the parallel-bus configuration; a value wider than a
// byte is written as successive writes of the same register, low byte first.
#pragma once

#include <cstdint>
#include <span>

#include "engine/bus/bus_engine_regs.h"
#include "engine/loops.h"
#include "engine/reg_engine.h"

namespace fennick {

inline constexpr int kParRegDataLow = 1;                        // low data byte; its write performs the bus write
inline constexpr int kParRegDataHigh = 2;                       // high data byte of a word write
inline constexpr int kParRegAddr24 = 7;                         // address bits 24-31
inline constexpr int kParRegAddr0 = 8;                          // address bits 0-7
inline constexpr int kParRegAddr8 = 9;                          // address bits 8-15
inline constexpr int kParRegAddr16 = 10;                        // address bits 16-23
inline constexpr int kParRegClearError = 21;                    // 0 clears the engine's error latch
inline constexpr int kParRegEngine = 100;                       // engine on (1) or off (0)
inline constexpr int kParRegPinSelect = busreg::kParPinSelect;  // socket pin - 1, or 48 + k for data input k
inline constexpr int kParRegPinFunc = busreg::kParPinFunc;      // function of the selected pin
inline constexpr int kParRegReadyPin = busreg::kParReadyPin;    // socket pin - 1 of the ready/busy input
inline constexpr int kParRegBusSpeed = 115;                     // lcBusSpeed
inline constexpr int kParRegReadCount = busreg::kParWordCount;  // words of the next block read, 16 bits
inline constexpr int kParRegReadStart = busreg::kParReadStart;  // 0 starts the block read
inline constexpr int kParRegPgmPrefix = 118;  // program prefix: four 32-bit (address << 16 | data) values
inline constexpr int kParRegPgmCycle = 119;   // low data byte: one prefixed program cycle at the address
inline constexpr int kParRegPollingMode = busreg::kParPollMode;  // lcPollingMode
inline constexpr int kParRegPollTime = busreg::kParPollTime;     // 32-bit polling limit or strobe width, us
inline constexpr int kParRegOverPgm =
    busreg::kParOverPgmTime;                // 32-bit over-program time; 0 right after a bus write starts status polling
inline constexpr int kParRegBytePgm = 123;  // byte: the engine programs it at the address
inline constexpr int kParRegErasePass = 124;  // 0: one erase-and-verify pass of the engine from the address
inline constexpr int kParRegEraseLast = 125;  // last address of the erase pass, three bytes
inline constexpr int kParRegPulseHigh = 126;  // 1: the program strobe is a high pulse
inline constexpr int kParRegBusTiming = 127;  // 1 flash cycles, 0 EPROM cycles

// Engine functions of register 113.
inline constexpr int kParFuncLow = 0;
inline constexpr int kParFuncHigh = 1;
inline constexpr int kParFuncFloat = 2;
inline constexpr int kParFuncAddr0 = 3;   // A0; An is 3 + n
inline constexpr int kParFuncData0 = 31;  // D0; Dn is 31 + n
inline constexpr int kParFuncCe = 47;
inline constexpr int kParFuncOe = 48;
inline constexpr int kParFuncWe = 49;
inline constexpr int kParFuncFourth = 50;
inline constexpr int kParDataInput0 = 49;  // "pin" 49 + n: the engine's data input n
inline constexpr int kParNoPin = 255;

// Polling modes (register 120).
inline constexpr int bmPolD7 = busreg::kParPollD7;
inline constexpr int bmPolToggle = busreg::kParPollToggle;
inline constexpr int bmPolD7_H = busreg::kParPollD7High;
inline constexpr int bmPolData = busreg::kParPollData;
inline constexpr int bmPolRyBy = busreg::kParPollRyBy;

// Register 112 = pin - 1, then 113 = function; pin 255 writes nothing.
void SetParPinFunc(int pin, int function);
// Writes the whole of ParPinMap to the engine and sends the queue. 1, or -1
// when a position holds no socket pin (nothing written) or the queue fails.
int LoadParPinMap();

void WrFpgaReg16(int reg, std::uint32_t value);
void WrFpgaReg32(int reg, std::uint32_t value);
void SetParPollTime(std::uint32_t time);
void SetParTopwp(std::uint32_t time);
void SetPollingMode(int mode);
// Register 116 = the word count (two writes), then 117 = 0: the block read starts.
void SetParRdCount(int words);

// Reads n words at the address registers into the ROM read-back (UsbRbWord).
// With a destination: all 2n bytes when the device is wider than 8 bits,
// else the low byte of each word. 1, or -1 when the read-back fails or the
// destination is too small.
int RdParBlock(int words, std::span<std::uint8_t> dest = {});
// The word-wide read loop of the flash families: the range in blocks of
// 16 K words, each addressed and read by the engine into the compare buffer,
// then handed to the data step of the type.
int RdParWords16(int type);
// Up to tries reads of two words until bit 7 of the first is set: 1 ready, -1
// never ready or a failed read, 3 when the user aborts (with progress only).
int PollParReady(int tries, bool progress);
// One word read: 1 when its bit 0 equals the value, else -1.
int ChkParStatus0(int value);

// The address and bus-write registers (SetAddr32, WrAddr16Data8 and the
// other bus writes) are the register engine's (engine/reg_engine.h), and the
// progress step of long waits is ProgressAbort95 (engine/loops.h).

}  // namespace fennick
